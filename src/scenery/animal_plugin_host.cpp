// The animal's side of its plug-in: binding the library at load, the exchange of each step and
// the release. What the plug-in writes back is checked before it moves the animal.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "platform/dynlib.h"
#include "scenery/animal.h"
#include "world/scene_proxie.h"

namespace {

// Positions beyond this (m) from the origin are no place for an animal near the camera.
constexpr float position_limit = 1e6f;
constexpr float time_limit = 1e6f;  // s of animation time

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

}  // namespace

void animal::bind_plugin(const std::string& type) {
  const std::string name = "animals\\" + type + "\\animal.so";
  const auto path = library_inside_program_folder(name);
  if (!path) return;
  std::string error;
  std::unique_ptr<platform::dynlib> library = platform::dynlib::open(*path, &error);
  if (!library) {
    g_app.log_message("Animal plug-in %.200s cannot be loaded: %.300s", name.c_str(), error.c_str());
    return;
  }
  const auto entry = [&](const char* symbol) {
    auto f = reinterpret_cast<animal_plugin_entry>(library->symbol(symbol));
    if (!f) g_app.log_message("Animal plug-in %.200s lacks \"%s\"; the animal moves by itself", name.c_str(), symbol);
    return f;
  };
  const animal_plugin_entry create = entry(ANIMAL_PLUGIN_CREATE);
  const animal_plugin_entry update = entry(ANIMAL_PLUGIN_UPDATE);
  const animal_plugin_entry remove = entry(ANIMAL_PLUGIN_DELETE);
  if (!create || !update || !remove) return;  // the library goes with `library`
  auto* block = new (std::nothrow) animal_plugin_state;
  if (!block) return;
  std::memset(block, 0, sizeof *block);

  plugin_module = std::move(library);
  plugin_state = block;
  create_entry = create, update_entry = update, delete_entry = remove;
  const scene_proxie& w = g_scene_proxie;
  if (w.camera_world) put3(block->camera_position, w.camera_world->position());
  put3(block->position, get_position());
  const animal_config& c = config;
  block->fps = c.fps;
  block->homing_constant = c.homing_constant;
  block->min_angle_flap = c.min_angle_flap;
  block->change_time = c.change_time;
  block->loiter_prob = c.loiter_prob;
  block->min_alt = c.min_alt;
  block->max_alt = c.max_alt;
  block->min_vel = c.min_vel;
  block->max_vel = c.max_vel;
  block->rmin = c.rmin;
  block->rmax = c.rmax;
  block->skinned = skinned ? 1 : 0;
  create_entry(block);
}

void animal::step_plugin(float dt) {
  scene_proxie& w = g_scene_proxie;
  animal_plugin_state& s = *plugin_state;
  enabled = true;
  s.hide = 0;
  w.terrain_height(get_x(), get_z(), ground_height);
  w.water_height(get_x(), get_z(), water_height);
  if (w.camera_world) put3(s.camera_position, w.camera_world->position());
  put3(s.position, get_position());
  s.frame_time = dt;
  s.time_of_day = w.time_of_day;
  s.night = w.night ? 1 : 0;
  vec3 flow{w.current_x, 0, w.current_z};
  if (get_y() > water_height) w.wind_at(flow, get_x(), get_y(), get_z());
  put3(s.flow, flow);
  s.water_height = water_height;
  s.terrain_height = ground_height;
  const float time_before = s.animation_time;

  update_entry(&s);

  // A pose or time that is no number (or far out of the world) keeps the last pose, hidden.
  bool sane = finite_within(s.animation_time, time_limit);
  for (float v : {s.pitch, s.heading, s.roll}) sane = sane && finite_within(v, 1000);
  for (float v : s.position) sane = sane && finite_within(v, position_limit);
  if (!sane) {
    if (!plugin_fault_logged)
      g_app.log_message("Animal plug-in of %.60s wrote a pose or time that is no number or out of range; the animal "
                        "keeps its last pose and is hidden for that step",
                        name.c_str());
    plugin_fault_logged = true;
    s.animation_time = time_before;
    enabled = false;
    return;
  }
  set_orientation(s.heading, s.pitch, s.roll);
  set_position(s.position[0], s.position[1], s.position[2]);
  // Only the three behaviours select a set.
  if (skinned && s.behaviour >= walk && s.behaviour <= loiter && s.behaviour != behaviour) {
    behaviour = s.behaviour;
    put_behaviour(behaviour);
  }
  animate(s.animation_time);
  if (s.play_call) g_sound_manager.play_once(sound);
  if (s.hide) enabled = false;
}

void animal::unbind_plugin() {
  if (plugin_state && delete_entry) delete_entry(plugin_state);
  delete plugin_state;
  plugin_state = nullptr;
  plugin_module.reset();
  create_entry = update_entry = delete_entry = nullptr;
}
