#include "scene/scene_nmea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The free camera as the own vessel, moving from where the last table had it.
void fill_camera_fix(nmea_vessel_table& table, const nmea_vessel_table& last, const camera& c, scene_proxie& w) {
  const vec3 p = c.get_position();
  nmea_vessel& r = table.camera;
  w.world_to_geo(r.east, r.north, p.x, p.z);
  std::snprintf(r.name, sizeof r.name, "%s", "camera");
  const float heading = c.get_heading();
  r.course_over_ground = wrap_angle(heading) * nmea::degrees_per_radian;
  // On the scenery's grid, where the moving origin moves nothing.
  table.camera_grid_x = p.x + w.origin_x;
  table.camera_grid_z = p.z + w.origin_z;
  const float seconds = 0.001f * static_cast<float>(platform::ticks_since(last.time_ms, table.time_ms)) * w.sim_rate;
  if (last.camera_fix && seconds > 0) {
    const float dx = table.camera_grid_x - last.camera_grid_x, dz = table.camera_grid_z - last.camera_grid_z;
    const float moved = std::hypot(dx, dz);
    // A jump (a move to another place) is no way made.
    if (moved < 500) {
      r.speed_over_ground = moved / seconds * nmea::knots_per_mps;
      if (moved > 0.1f) r.course_over_ground = std::atan2(dx, dz) * nmea::degrees_per_radian;
    }
  }
  if (r.course_over_ground < 0) r.course_over_ground += 360.0f;
  table.camera_fix = true;
  nmea_own_values& o = table.own_values;
  o.heading = heading;
  o.water_speed = r.speed_over_ground / nmea::knots_per_mps;
  float ground = 0, water = 0;
  w.terrain_height(p.x, p.z, ground);
  w.water_height(p.x, p.z, water);
  o.depth = water - ground;
}

}  // namespace

void fill_nmea_vessels(nmea_vessel_table& table, std::span<vehicle* const> vehicles, const vehicle* current,
                       scene_proxie& w, const camera* free_camera, std::int32_t since_clock_step_ms) {
  const nmea_vessel_table last = table;
  table = nmea_vessel_table{};
  table.time_ms = w.now_ms;
  const int count = static_cast<int>(std::min<std::size_t>(vehicles.size(), nmea::vessel_capacity));
  for (int i = 0; i < count; ++i) {
    const vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v) continue;
    nmea_vessel& r = table.records[i];
    if (const frame* root = v->mass_frame ? v->mass_frame : v->body_frame)
      w.world_to_geo(r.east, r.north, root->get_x(), root->get_z());
    const vec3& u = v->velocity;
    // Over the ground: a hull heaving on the waves at its mooring makes no way.
    r.speed_over_ground = std::hypot(u.x, u.z) * nmea::knots_per_mps;
    const float course = wrap_angle(std::atan2(u.x, u.z)) * nmea::degrees_per_radian;
    r.course_over_ground = course < 0 ? course + 360.0f : course;
    std::memcpy(r.name, v->name, std::min<std::size_t>(nmea::vessel_name_kept, strnlen(v->name, sizeof v->name)));
    if (v == current) table.own = i + 1;
  }
  table.count = count;

  nmea_own_values& o = table.own_values;
  o.wind_beta = w.wind_beta.load();
  o.wind_speed = w.wind_speed.load();
  o.relative_wind_beta = o.wind_beta;
  o.relative_wind_speed = o.wind_speed;
  if (table.own) {
    o.heading = current->heading;
    o.turn_rate = current->turn_rate;
    o.water_speed = current->speed;
    // The vehicle keeps where its own motion through the air comes from, against its heading;
    // the apparent wind blows the other way.
    o.relative_wind_beta = pi - current->wind_angle;
    o.relative_wind_speed = current->airspeed;
    o.depth = current->water_height - current->ground_height;
  }
  if (!table.own && free_camera) fill_camera_fix(table, last, *free_camera, w);
  system_time t;
  w.get_utc_date_time(t);
  o.year = t.year;
  o.month = t.month;
  o.day = t.day;
  // The moment of the fix: the clock's last step and what passed since, at most the second
  // until the next step; a fix in the day's last second stays in that day.
  constexpr std::int64_t day_ms = 24 * 3600 * 1000;
  const std::int64_t since = static_cast<std::int64_t>(
      static_cast<float>(std::clamp(since_clock_step_ms, 0, 1000)) * std::clamp(w.sim_rate, 0.0f, 1024.0f));
  std::int64_t ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.milliseconds + since;
  ms = std::min(ms, day_ms - 10);
  o.hour = static_cast<int>(ms / 3600000);
  o.minute = static_cast<int>(ms / 60000 % 60);
  o.second = static_cast<int>(ms / 1000 % 60);
  o.hundredths = static_cast<int>(ms % 1000 / 10);
  o.camera_east = w.camera_east;
}

void scene::apply_nmea_settings(int port) {
  g_nmea_server.set_switches(g_app.nmea_flags);
  g_app.nmea_port = port;
  stop_nmea_server();
  start_nmea_output(port);
}

void scene::stop_nmea_output() { stop_nmea_server(); }

void scene::collect_nmea_vessels() {
  nmea_server& server = g_nmea_server;
  const std::int32_t now = g_scene_proxie.now_ms;
  if (!server.running()) return;
  if (g_scene_proxie.time_of_day != server.clock_hours) {
    server.clock_hours = g_scene_proxie.time_of_day;
    server.clock_step_ms = now;
  }
  if (server.collection_timed && platform::ticks_between(server.next_collection_ms, now) < 0) return;
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  fill_nmea_vessels(g_nmea_vessels, std::span<vehicle* const>(vehicles.data(), static_cast<std::size_t>(count)),
                    current_vehicle, g_scene_proxie, &main_camera, platform::ticks_since(server.clock_step_ms, now));
  send_nmea_data();
  server.next_collection_ms = platform::tick_after(now, nmea::collection_interval_ms);
  server.collection_timed = true;
}
