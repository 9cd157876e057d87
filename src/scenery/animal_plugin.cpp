// The animal's side of its plug-in: binding it to its type's helper at load, the exchange of
// each step (asked on one frame, taken on a later one) and the release. What the plug-in writes
// back is held to sense before it moves the animal.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "scenery/animal.h"
#include "scenery/animal_plugin_host.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

constexpr float time_limit = 1e6f;   // s of animation time
constexpr float angle_limit = 1000;  // radians
constexpr std::int32_t call_gap_ms = 1000;

std::optional<std::string> real_path(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return std::nullopt;
  std::string out(r);
  std::free(r);
  return out;
}

// The library's real place, only when it lies inside the program folder: a link in the content
// must not load code from elsewhere.
std::optional<std::string> library_inside_program_folder(const std::string& name) {
  const auto native = g_file_util.resolve(name);
  if (!native) return std::nullopt;
  const auto where = real_path(*native);
  const auto root = real_path(".");
  if (!where || !root) return std::nullopt;
  if (where->compare(0, root->size() + 1, *root + "/") != 0) {
    g_app.log_message("Animal plug-in %.200s lies outside the program folder; it is not loaded", name.c_str());
    return std::nullopt;
  }
  return where;
}

void put3(float (&out)[3], const vec3& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

bool finite_within(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

vec3 camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
}

}  // namespace

bool animal::has_plugin() const { return plugin && plugin->running() && plugin_slot >= 0; }

animal_plugin_state* animal::plugin_block() const { return has_plugin() ? &plugin->block(plugin_slot) : nullptr; }

void animal::bind_plugin(const std::string& type) {
  const std::string name = "animals\\" + type + "\\animal.so";
  const auto path = library_inside_program_folder(name);
  if (!path) return;
  plugin = animal_plugin_host::acquire(type, *path);
  if (!plugin) return;
  plugin_slot = plugin->add_animal();
  if (plugin_slot < 0) {
    plugin.reset();
    return;
  }
  animal_plugin_state& block = plugin->block(plugin_slot);
  put3(block.camera_position, camera_position());
  put3(block.position, get_position());
  const animal_config& c = config;
  block.fps = c.fps;
  block.homing_constant = c.homing_constant;
  block.min_angle_flap = c.min_angle_flap;
  block.change_time = c.change_time;
  block.loiter_prob = c.loiter_prob;
  block.min_alt = c.min_alt;
  block.max_alt = c.max_alt;
  block.min_vel = c.min_vel;
  block.max_vel = c.max_vel;
  block.rmin = c.rmin;
  block.rmax = c.rmax;
  block.skinned = skinned ? 1 : 0;
  plugin_faults = plugin_steps = 0;
  called = false;
  plugin->create(plugin_slot);
}

bool animal::plugin_step_sane(const animal_plugin_state& s, std::int32_t now_ms) const {
  if (!finite_within(s.animation_time, time_limit)) return false;
  for (float v : {s.pitch, s.heading, s.roll})
    if (!finite_within(v, angle_limit)) return false;
  for (float v : s.position)
    if (!std::isfinite(v)) return false;
  // Within the band around the camera (wrapped to its far side, the animal stays within rmax;
  // twice that leaves room for the camera's own move since the step was asked).
  const vec3 k = camera_position();
  const float reach = 2 * config.rmax;
  if (std::fabs(s.position[0] - k.x) > reach || std::fabs(s.position[2] - k.z) > reach) return false;
  const float altitude = s.position[1] + g_scene_proxie.origin_y;
  if (altitude < ranges::altitude.low || altitude > ranges::altitude.high) return false;
  // A call at most once a second.
  if (s.play_call && called && std::llabs(static_cast<long long>(now_ms) - last_call_ms) < call_gap_ms) return false;
  return true;
}

void animal::step_plugin(float dt) {
  scene_proxie& w = g_scene_proxie;
  const std::int32_t now = w.now_ms;
  plugin->poll();
  if (!plugin->running()) {
    // Stopped, or its library could not serve: the built-in law takes over.
    step_built_in(dt);
    return;
  }
  animal_plugin_state& s = plugin->block(plugin_slot);

  // The answer to the step asked on an earlier frame.
  if (plugin->take_answer(plugin_slot)) {
    ++plugin_steps;
    if (plugin_step_sane(s, now)) {
      enabled = true;  // a hidden node's world placement is not kept up
      set_orientation(s.heading, s.pitch, s.roll);
      set_position(s.position[0], s.position[1], s.position[2]);
      // Only the three behaviours select a set.
      if (skinned && s.behaviour >= walk && s.behaviour <= loiter && s.behaviour != behaviour) {
        behaviour = s.behaviour;
        put_behaviour(behaviour);
      }
      animate(s.animation_time);
      if (s.play_call) {
        g_sound_manager.play_once(sound);
        last_call_ms = now;
        called = true;
      }
      enabled = s.hide == 0;
    } else {
      // The step is ignored: the animal keeps its last pose and time.
      if (!plugin_fault_logged)
        g_app.log_message("Animal plug-in of %.60s wrote a step no animal can take (no number, out of reach of the "
                          "camera, or a call within a second); the step is ignored",
                          name.c_str());
      plugin_fault_logged = true;
      s.animation_time = anim_time;
      if (++plugin_faults >= fault_limit) {
        plugin->stop(std::to_string(plugin_faults) + " of its last " + std::to_string(plugin_steps) +
                     " steps were none an animal can take");
        step_built_in(dt);
        return;
      }
    }
    if (plugin_steps >= fault_window) plugin_steps = plugin_faults = 0;
  }

  // The next step, asked now and taken on a later frame.
  if (plugin->loaded() && plugin->idle(plugin_slot)) {
    w.terrain_height(get_x(), get_z(), ground_height);
    w.water_height(get_x(), get_z(), water_height);
    put3(s.camera_position, camera_position());
    put3(s.position, get_position());
    s.frame_time = dt;
    s.time_of_day = w.time_of_day;
    s.night = w.night ? 1 : 0;
    vec3 flow{w.current_x, 0, w.current_z};
    if (get_y() > water_height) w.wind_at(flow, get_x(), get_y(), get_z());
    put3(s.flow, flow);
    s.water_height = water_height;
    s.terrain_height = ground_height;
    s.hide = 0;
    anim_time = s.animation_time;  // what an ignored step goes back to
    plugin->update(plugin_slot);
  }
}

void animal::unbind_plugin() {
  if (plugin && plugin_slot >= 0) plugin->remove(plugin_slot);
  plugin.reset();
  plugin_slot = -1;
}
