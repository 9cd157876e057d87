// Vehicles in the scene. Loading the launch: one vehicle::load of the bundled sample "launch" from
// the laid-out program folder on the record device, every file of its folder read and its models
// loaded, after a first load that filled the folder listings (the caches a running program has).
// Goal: under 50 ms.
// One frame of a scene holding 23 sample vehicles: scene::frame_move on the record device with the
// clock advancing at 60 frames a second, the terrain and the sky left out (their own benchmarks
// time them). Goal: under 4 ms.
// The same frame at 5 frames a second with one of every bundled vehicle: each 200 ms frame steps
// the vehicles twice (its own 100 ms and one catch-up of 100 ms) to keep real time. Goal: under
// 2 ms a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using bench::runtime_world;

void BM_LoadTheLaunch(benchmark::State& state) {
  runtime_world world(state);
  if (!world.ok) return;
  auto warm = std::make_unique<vehicle>();
  if (!warm->load("launch", 0)) {
    state.SkipWithError(("the launch does not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
    return;
  }
  for (auto _ : state) {
    auto v = std::make_unique<vehicle>();
    benchmark::DoNotOptimize(v->load("launch", 1));
    state.PauseTiming();
    v.reset();
    g_app.log_text.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTheLaunch)->Unit(benchmark::kMillisecond);

// A scene of its own on the record device, out of the menu and not paused, on a clock the
// benchmark moves; `fill` adds its vehicles, and `run` times it once `expected` of them loaded.
// The world's clock, menu and pause come back and the scene is cleared after.
template <class Fill, class Run>
void time_scene(benchmark::State& state, int expected, const char* what, Fill fill, Run run) {
  runtime_world world(state);
  if (!world.ok) return;
  scene_proxie& w = g_scene_proxie;
  std::int32_t now = 100000;
  const auto saved_clock = w.clock_source;
  const bool saved_menu = g_app.in_menu, saved_paused = g_app.paused;
  w.clock_source = [&now] { return now; };
  w.origin_x = w.origin_y = w.origin_z = 0;
  g_app.in_menu = g_app.paused = false;
  {
    auto s = std::make_unique<scene>();
    s->reset_frame_lists(true);
    s->frame_steps = {};
    w.managed_group = &s->managed;
    fill(*s);
    if (s->vehicle_count != expected)
      state.SkipWithError((std::string(what) + " do not load from " + QUELMAR_RUNTIME_DIR).c_str());
    else
      run(*s, now);
    s->clear(true);
    w.managed_group = &world.managed;
  }
  w.clock_source = saved_clock;
  g_app.in_menu = saved_menu;
  g_app.paused = saved_paused;
}

// The scene's last vehicle placed `x` metres east, on the water or, an aircraft, 300 m up.
vehicle& place_last(scene& s, float x) {
  vehicle& v = *s.vehicles[static_cast<std::size_t>(s.vehicle_count - 1)];
  if (v.mass_frame) v.mass_frame->set_position(x, v.is_surface_type() ? 0.0f : 300.0f, 0);
  return v;
}

void BM_FrameMoveWithTwentyThreeVehicles(benchmark::State& state) {
  static const char* const samples[] = {"launch", "sloop", "submarine", "car", "trainer", "helicopter", "autogyro", "balloon"};
  auto fill = [](scene& s) {
    for (int i = 0; i < scene::vehicle_limit; ++i) {
      if (!s.add_vehicle(samples[i % 8])) continue;
      place_last(s, static_cast<float>(i) * 60).sync_root_element();  // in a row 60 m apart
    }
  };
  time_scene(state, scene::vehicle_limit, "the samples", fill, [&state](scene& s, std::int32_t& now) {
    s.attach_camera_to_vehicle(0, 0);
    s.frame_move();
    // The trainer (slot 4) flies: how far it went shows the vehicles were simulated.
    const vec3 start = s.vehicles[4]->mass_frame->get_position();
    int frame = 0;
    for (auto _ : state) {
      now += ++frame % 3 == 0 ? 16 : 17;  // 60 frames a second
      s.frame_move();
    }
    state.counters["vehicles"] = s.vehicle_count;
    state.counters["trainer_moved_m"] = length(s.vehicles[4]->mass_frame->get_position() - start);
  });
}
BENCHMARK(BM_FrameMoveWithTwentyThreeVehicles)->Unit(benchmark::kMillisecond);

void BM_FrameMoveOfEveryBundledVehicleAtFiveFramesASecond(benchmark::State& state) {
  static const char* const bundled[] = {"autogyro", "balloon", "car",  "hang_glider", "helicopter", "jet",
                                        "launch",   "para_glider", "ship", "sloop", "submarine", "trainer"};
  auto fill = [](scene& s) {
    for (const char* folder : bundled) {
      if (!s.add_vehicle(folder)) continue;
      // In a row 80 m apart, engines on, the aircraft at their cruise speed.
      vehicle& v = place_last(s, static_cast<float>(s.vehicle_count) * 80);
      v.engine_on = 1;
      v.throttle = v.type == vehicle_type::boat ? 0.75f : 0.6f;
      v.velocity = v.is_surface_type() ? vec3{0, 0, 0} : vec3{0, 0, v.ref_speed};
      v.sync_root_element();
    }
  };
  time_scene(state, static_cast<int>(std::size(bundled)), "the bundled vehicles", fill,
             [&state](scene& s, std::int32_t& now) {
               s.attach_camera_to_vehicle(0, 1);
               // Settled at 5 frames a second: the clock's smoothing has reached its 100 ms.
               for (int i = 0; i < 50; ++i) {
                 now += 200;
                 s.frame_move();
               }
               int steps = 0;
               for (auto _ : state) {
                 now += 200;
                 s.frame_move();
                 steps += 1 + s.passes.catch_ups();
               }
               state.counters["vehicles"] = s.vehicle_count;
               state.counters["steps_per_frame"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
             });
}
BENCHMARK(BM_FrameMoveOfEveryBundledVehicleAtFiveFramesASecond)->Unit(benchmark::kMillisecond);

}  // namespace
