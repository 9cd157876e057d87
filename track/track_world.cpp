#include "track/track_world.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace track {

namespace {
constexpr std::string_view refresh_text = "Refresh in body calculation";
}

struct track_world::saved_globals {
  physics_world* physics = nullptr;
  std::string folder;
  // world context
  std::function<float(float, float)> terrain_query, water_query;
  float water_level = 0, origin_x = 0, origin_y = 0, origin_z = 0;
  float wind_x = 0, wind_z = 0, wind_speed = 0, wind_beta = 0, current_x = 0, current_z = 0;
  std::int32_t now_ms = 0;
  float frame_seconds = 0, sim_seconds = 0, sim_rate = 1, sub_step_seconds = 0, frame_ms = 0, dampening = 0;
  int sub_steps = 1;
  bool waves_on = false, origin_unchanged = false;
  std::string status_text;
  frame** managed_group = nullptr;
  // settings
  bool paused = false, use_buffet = false, real_effects = false, check_collision = true;
};

track_world::track_world(const std::string& folder) : saved_(std::make_unique<saved_globals>()) {
  scene_proxie& w = g_scene_proxie;
  saved_globals& s = *saved_;
  s.physics = g_physics_world;
  s.folder = std::filesystem::current_path().string();
  s.terrain_query = w.terrain_query;
  s.water_query = w.water_query;
  s.water_level = w.water_level;
  s.origin_x = w.origin_x;
  s.origin_y = w.origin_y;
  s.origin_z = w.origin_z;
  s.wind_x = w.wind_x;
  s.wind_z = w.wind_z;
  s.wind_speed = w.wind_speed.load();
  s.wind_beta = w.wind_beta.load();
  s.current_x = w.current_x;
  s.current_z = w.current_z;
  s.now_ms = w.now_ms;
  s.frame_seconds = w.frame_seconds.load();
  s.sim_seconds = w.sim_seconds;
  s.sim_rate = w.sim_rate;
  s.sub_steps = w.sub_steps;
  s.sub_step_seconds = w.sub_step_seconds;
  s.frame_ms = w.frame_ms;
  s.dampening = w.dampening;
  s.waves_on = w.waves_on;
  s.origin_unchanged = w.origin_unchanged;
  s.status_text = w.status_text;
  s.managed_group = w.managed_group;
  s.paused = g_app.paused;
  s.use_buffet = g_app.use_buffet;
  s.real_effects = g_app.real_effects;
  s.check_collision = g_app.check_collision;

  std::error_code ec;
  std::filesystem::current_path(folder, ec);
  entered_ = !ec;
  platform::forget_listings();
  g_physics_world = this;
  w.terrain_query = [](float x, float) { return ground_at(x); };
  w.water_query = [](float, float) { return sea_level; };
  w.water_level = sea_level;
  w.origin_x = w.origin_y = w.origin_z = 0;
  w.current_x = w.current_z = 0;
  w.waves_on = false;
  w.origin_unchanged = true;
  w.dampening = dampening();
  w.sim_rate = 1;
  w.status_text.clear();
  // The track's vehicles stand alone, out of any scene.
  w.managed_group = nullptr;
  g_app.paused = false;
  g_app.use_buffet = false;
  g_app.real_effects = real_effects();
  g_app.check_collision = check_collision();
  set_wind({0, 0, 0});
  publish_clock();
}

track_world::~track_world() {
  scene_proxie& w = g_scene_proxie;
  const saved_globals& s = *saved_;
  g_physics_world = s.physics;
  w.terrain_query = s.terrain_query;
  w.water_query = s.water_query;
  w.water_level = s.water_level;
  w.origin_x = s.origin_x;
  w.origin_y = s.origin_y;
  w.origin_z = s.origin_z;
  w.wind_x = s.wind_x;
  w.wind_z = s.wind_z;
  w.wind_speed = s.wind_speed;
  w.wind_beta = s.wind_beta;
  w.current_x = s.current_x;
  w.current_z = s.current_z;
  w.now_ms = s.now_ms;
  w.frame_seconds = s.frame_seconds;
  w.sim_seconds = s.sim_seconds;
  w.sim_rate = s.sim_rate;
  w.sub_steps = s.sub_steps;
  w.sub_step_seconds = s.sub_step_seconds;
  w.frame_ms = s.frame_ms;
  w.dampening = s.dampening;
  w.waves_on = s.waves_on;
  w.origin_unchanged = s.origin_unchanged;
  w.status_text = s.status_text;
  w.managed_group = s.managed_group;
  g_app.paused = s.paused;
  g_app.use_buffet = s.use_buffet;
  g_app.real_effects = s.real_effects;
  g_app.check_collision = s.check_collision;
  std::error_code ec;
  std::filesystem::current_path(s.folder, ec);
  platform::forget_listings();
}

void track_world::set_wind(const vec3& wind) {
  wind_ = wind;
  scene_proxie& w = g_scene_proxie;
  w.wind_x = wind.x;
  w.wind_z = wind.z;
  w.wind_speed = std::hypot(wind.x, wind.z);
  w.wind_beta = std::atan2(wind.x, wind.z);
}

void track_world::advance() {
  now_ += static_cast<std::int32_t>(std::lround(frame_seconds * 1000));
  publish_clock();
}

void track_world::publish_clock() {
  scene_proxie& w = g_scene_proxie;
  w.now_ms = now_;
  w.last_tick = now_;
  w.frame_seconds = frame_seconds;
  w.frame_ms = frame_seconds * 1000;
  w.sim_seconds = frame_seconds;
  w.sub_steps = steps_per_frame;
  w.sub_step_seconds = step_seconds;
}

vec3 track_world::frame_position(const frame& node) const { return node.get_position(); }

void track_world::set_status(std::string_view text) {
  status_ = text;
  g_scene_proxie.status_text = text;
  if (text.substr(0, refresh_text.size()) == refresh_text) ++refreshes_;
}

}  // namespace track
