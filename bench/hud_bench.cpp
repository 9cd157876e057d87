// The HUD and attitude indicator paints of a full vehicle state into their 640 x 480 canvas:
// every tape label, the waypoint off to a side with its arrow, the weapon and target, a flight
// path marker, every status line, and a rolled ladder. Goal: under 2 ms a paint.
#include <benchmark/benchmark.h>

#include "panels/hud_canvas.h"
#include "panels/hud_pictures.h"

namespace {

hud_values full_state() {
  hud_values v;
  v.pitch = 0.12f;
  v.heading = 1.3f;
  v.roll = 0.35f;
  v.fov = 1;
  v.wind_speed = 8;
  v.wind_direction = 4.3f;
  v.has_vehicle = true;
  hud_vehicle& h = v.vehicle;
  h.type = 8;
  h.altitude = 1234;
  h.speed = 61;
  h.vertical_speed = 3.2f;
  h.g_load = 1.4f;
  h.mach = 0.6f;
  h.path_pitch = 0.05f;
  h.path_yaw = -0.02f;
  h.next_waypoint = 3;
  h.waypoint_bearing = 2.9f;
  h.waypoint_distance = 5300;
  h.selected_station = 2;
  h.station_loaded = true;
  h.weapon_name = "cannon";
  h.rounds_left = 120;
  h.rotor_speed = 30;
  h.rotor_torque = 1800;
  h.gear_down = false;
  h.has_flaps = h.has_spoilers = true;
  h.flaps_step = 2;
  h.spoilers_step = 1;
  h.trim = 0.03f;
  h.has_engine = h.engine_on = true;
  h.throttle = 0.8f;
  h.fuel = 0.66f;
  h.stalled = h.autopilot_on = h.broken = true;
  h.temperature = 310;
  v.has_target = true;
  v.target_vertical = 0.1f;
  v.target_horizontal = -0.15f;
  return v;
}

hud_canvas::tools tools() {
  platform::font_desc f;
  f.height = 18;
  f.weight = 700;
  return {platform::font::create(f),
          std::make_shared<platform::brush>(platform::rgb(255, 255, 255)),
          std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(0, 0, 0)),
          std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(255, 255, 255)),
          std::make_shared<platform::brush>(platform::rgb(84, 52, 14)),
          std::make_shared<platform::brush>(platform::rgb(60, 92, 170))};
}

void BM_HudPaint(benchmark::State& state) {
  platform::canvas picture(640, 480);
  hud_canvas surface(picture, tools());
  const hud_values v = full_state();
  for (auto _ : state) {
    paint_hud_status(v, surface);
    benchmark::DoNotOptimize(picture.pixels());
  }
}
BENCHMARK(BM_HudPaint)->Unit(benchmark::kMicrosecond);

void BM_AttitudePaint(benchmark::State& state) {
  platform::canvas picture(640, 480);
  hud_canvas surface(picture, tools());
  const hud_values v = full_state();
  for (auto _ : state) {
    paint_attitude_status(v, surface);
    benchmark::DoNotOptimize(picture.pixels());
  }
}
BENCHMARK(BM_AttitudePaint)->Unit(benchmark::kMicrosecond);

}  // namespace
