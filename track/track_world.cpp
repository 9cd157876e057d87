/*
 * Puts a small fixed world in place of the program's globals for as long as a track_world lives,
 * and moves its clock by hand. The constructor swaps the track's values in, and the destructor
 * swaps the program's back, so worlds that overlap must be destroyed in reverse order. In between,
 * the setters keep two copies in step: the members, which answer the physics_world calls, and the
 * fields of g_scene_proxie and g_app, which other code reads directly. A new setting needs both,
 * and its global must be in the exchange list to be restored.
 */
#include "track/track_world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace track {

namespace {
constexpr std::string_view refresh_text = "Refresh in body calculation";
}

// What the track sets in the program's globals, listed once: exchange() swaps each with its global,
// so one call puts the track's values in and keeps the program's, and a second call puts them back.
struct track_world::saved_globals {
  physics_world* physics = nullptr;
  // world context
  std::function<float(float, float)> terrain_query = [](float x, float) { return ground_at(x); };
  std::function<float(float, float)> water_query = [](float, float) { return sea_level; };
  float water_level = sea_level, origin_x = 0, origin_y = 0, origin_z = 0;
  float wind_x = 0, wind_z = 0, wind_speed = 0, wind_beta = 0, current_x = 0, current_z = 0;
  std::int32_t now_ms = 0, last_tick = 0;
  float frame_seconds = 0, sim_seconds = 0, sim_rate = 1, sub_step_seconds = 0, frame_ms = 0, dampening = 0;
  int sub_steps = 1;
  bool waves_on = false, origin_unchanged = true;
  std::string status_text;
  frame** managed_group = nullptr;  // the track's vehicles stand alone, out of any scene
  // settings
  bool paused = false, use_buffet = false, real_effects = false, check_collision = true;

  // An atomic cannot be moved, so std::swap does not take it; the value is loaded and stored
  // instead.
  static void swap_atomic(std::atomic<float>& global, float& kept) {
    const float was = global.load();
    global = kept;
    kept = was;
  }
  // Works only in pairs: after an odd number of calls this object holds the program's values,
  // after an even number the track's. A global that is changed elsewhere but not listed here stays
  // changed.
  void exchange() {
    scene_proxie& w = g_scene_proxie;
    std::swap(physics, g_physics_world);
    std::swap(terrain_query, w.terrain_query);
    std::swap(water_query, w.water_query);
    std::swap(water_level, w.water_level);
    std::swap(origin_x, w.origin_x);
    std::swap(origin_y, w.origin_y);
    std::swap(origin_z, w.origin_z);
    std::swap(wind_x, w.wind_x);
    std::swap(wind_z, w.wind_z);
    swap_atomic(w.wind_speed, wind_speed);
    swap_atomic(w.wind_beta, wind_beta);
    std::swap(current_x, w.current_x);
    std::swap(current_z, w.current_z);
    std::swap(now_ms, w.now_ms);
    std::swap(last_tick, w.last_tick);
    swap_atomic(w.frame_seconds, frame_seconds);
    std::swap(sim_seconds, w.sim_seconds);
    std::swap(sim_rate, w.sim_rate);
    std::swap(sub_steps, w.sub_steps);
    std::swap(sub_step_seconds, w.sub_step_seconds);
    std::swap(frame_ms, w.frame_ms);
    std::swap(dampening, w.dampening);
    std::swap(waves_on, w.waves_on);
    std::swap(origin_unchanged, w.origin_unchanged);
    std::swap(status_text, w.status_text);
    std::swap(managed_group, w.managed_group);
    std::swap(paused, g_app.paused);
    std::swap(use_buffet, g_app.use_buffet);
    std::swap(real_effects, g_app.real_effects);
    std::swap(check_collision, g_app.check_collision);
  }
};

// The members must be filled before the exchange, and the globals written only after it; otherwise
// the wind and clock would overwrite the program's values before they were kept. The old working
// folder is read in the initializer list, before it changes.
track_world::track_world(const std::string& folder)
    : saved_(std::make_unique<saved_globals>()), folder_(std::filesystem::current_path().string()) {
  saved_->physics = this;
  saved_->dampening = dampening();
  saved_->real_effects = real_effects();
  saved_->check_collision = check_collision();
  saved_->exchange();
  std::error_code ec;
  std::filesystem::current_path(folder, ec);
  // On failure the working folder stays as it was, and the globals are swapped all the same.
  entered_ = !ec;
  platform::forget_listings();
  set_wind({0, 0, 0});
  publish_clock();
}

track_world::~track_world() {
  saved_->exchange();
  // The error code keeps a failed folder change from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::current_path(folder_, ec);
  platform::forget_listings();
}

void track_world::set_wind(const vec3& wind) {
  wind_ = wind;
  scene_proxie& w = g_scene_proxie;
  w.wind_x = wind.x;
  w.wind_z = wind.z;
  w.wind_speed = std::hypot(wind.x, wind.z);
  // The angle the wind blows towards, from +z round to +x: a wind of (-8, 0, 0) gives speed 8 and
  // -pi/2.
  w.wind_beta = std::atan2(wind.x, wind.z);
}

void track_world::advance() {
  // Whole milliseconds, 20 a frame, so no rounding error builds up; lround guards against a
  // product just under 20 being cut to 19.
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

void track_world::set_ridge(float crest_z, float height, float half_width) {
  ridge_z_ = crest_z;
  ridge_height_ = height;
  // ground() divides by this, so it is kept from reaching zero.
  ridge_half_width_ = std::max(half_width, 1.0f);
  // The world context's heights follow the same ground.
  g_scene_proxie.terrain_query = [this](float x, float z) { return ground(x, z); };
}

void track_world::set_real_effects(bool on) {
  real_effects_ = on;
  g_app.real_effects = on;  // the program's own comes back with the rest
}

float track_world::ground(float x, float z) const {
  const float base = ground_at(x);
  const float off = std::fabs(z - ridge_z_) / ridge_half_width_;
  // Past the half width the squared cosine would rise again, so the ridge ends here. With height
  // 100 and half width 1000, a point 500 from the crest has off 0.5, c * c 0.5, and ground at 2 +
  // 50 = 52.
  if (x >= 0 || ridge_height_ <= 0 || off >= 1) return base;
  const float c = std::cos(0.5f * 3.14159265f * off);
  return base + ridge_height_ * c * c;
}

vec3 track_world::frame_position(const frame& node) const { return node.get_position(); }

void track_world::set_status(std::string_view text) {
  status_ = text;
  g_scene_proxie.status_text = text;
  // Matches the start only, so text may follow it; a shorter text just compares unequal.
  if (text.substr(0, refresh_text.size()) == refresh_text) ++refreshes_;
}

}  // namespace track
