/*
 * Moves one creature around the camera and gives it a model, an animation and a call. Loading
 * reads the configuration, picks a model, places the animal in view and then tries to bind a
 * plug-in; afterwards frame_move runs either the plug-in's step or the built-in one. The built-in
 * step steers, wraps, tests the altitude band, moves, and last advances animation and behaviour,
 * each stage using heights and turn rates stored by earlier ones. Releasing unbinds the plug-in
 * before the models, sound and children go.
 */
#include "scenery/animal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <strings.h>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "world/scene_proxie.h"

namespace {

constexpr float half_turn = std::numbers::pi_v<float>;

float draw_unit() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

// Brings an angle into [-pi, pi] by one turn each way.
float wrap_once(float a) {
  // One turn is enough for the difference of two angles already in [-pi, pi]: 3.5 becomes 3.5 -
  // 6.283 = -2.783. Heading must therefore stay wrapped after each change.
  if (a > half_turn) return a - 2 * half_turn;
  if (a < -half_turn) return a + 2 * half_turn;
  return a;
}

std::string folder_file(const std::string& type, const char* file) { return "animals\\" + type + "\\" + file; }

bool model_exists(std::string name) { return g_file_util.file_exists(name, ".xx"); }

vec3 camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
}

}  // namespace

animal::animal() { type = type_animal; }

animal::~animal() { animal::release_children(); }

// Values are linear between the limits: a band of 50 to 100 m and a draw of 0.5 give 75 m. A speed
// of 2.5 with a max_vel of 5 animates at half of fps; a max_vel of 0 would divide by zero and
// takes the full fps.
void animal::draw_motion() {
  const animal_config& c = config;
  altitude = c.min_alt + (c.max_alt - c.min_alt) * draw_unit();
  speed = c.min_vel + (c.max_vel - c.min_vel) * draw_unit();
  homing_gain = 0.1f * c.homing_constant * draw_unit();
  anim_rate = c.max_vel != 0 ? c.fps * std::fabs(speed / c.max_vel) : c.fps;
}

bool animal::load(const std::string& type) {
  set_name(type.c_str());
  if (!animal_type_name_allowed(type)) {
    g_app.log_message("Animal %.60s: the name is not one folder of at most %zu characters; nothing is loaded",
                      type.c_str(), animal_type_name_limit);
    return false;
  }
  load_animal_config(type, config);
  const animal_config& c = config;

  draw_motion();
  // One negative limit makes an underwater animal, while a ground animal needs both limits at
  // exactly 0. These flags choose the formulas in fits_band.
  underwater = std::max(c.max_alt, c.min_alt) < 0;
  ground = c.max_alt == 0 && c.min_alt == 0;
  anim_time = 100 * draw_unit();
  change_timer = c.change_time * draw_unit();

  // The model: skinned, key-framed, or the morph pair.
  bool skin_loaded = false;
  if (model_exists(folder_file(type, "animal_s.x"))) {
    if (create_CSkinnedMesh(this, skinned_model) == gfx::ok) {
      skinned_model->receives_shadow = false;
      skin_loaded = skinned_model->load(folder_file(type, "animal_s.x")) == gfx::ok;
      if (select_animation()) {
        skinned = true;
        behaviour = walk;
        put_behaviour(walk);
      }
    }
  } else if (model_exists(folder_file(type, "animal_a.x"))) {
    if (create_SHierarchy(this, hierarchy_model) == gfx::ok) {
      hierarchy_model->receives_shadow = false;
      hierarchy = hierarchy_model->load(folder_file(type, "animal_a.x")) == gfx::ok;
    }
  } else if (new_mesh(morph_a) == gfx::ok && new_mesh(morph_b) == gfx::ok && create_mesh(this, morph_mesh) == gfx::ok) {
    const bool shown = morph_mesh->load(folder_file(type, "animal1.x"));
    const bool a = morph_a->load(folder_file(type, "animal1.x"));
    const bool b = morph_b->load(folder_file(type, "animal2.x"));
    morph = shown && a && b;
    morph_mesh->receives_shadow = false;
  }

  frame::scale(c.scale, c.scale, c.scale);

  // Somewhere within sight of the camera, in the band.
  const scene_proxie& w = g_scene_proxie;
  const vec3 k = camera_position();
  const float water = w.water_level - w.origin_y;
  // With an rmax of 100 and fog farther than 50 m, h is 50 and the offsets run from +50 to -50 m,
  // well inside the square that step_built_in wraps at.
  const float h = std::min(0.5f * c.rmax, underwater ? w.fog_sea : w.fog_air);
  const float x = k.x + h * (1 - 2 * draw_unit());
  const float z = k.z + h * (1 - 2 * draw_unit());
  float y = altitude + water;
  if (!underwater) {
    float terrain = 0;
    w.terrain_height(x, z, terrain);
    y = std::max(terrain, water) + altitude;
  }
  set_position(x, y, z);

  // The call.
  sound_manager& sm = g_sound_manager;
  // Without a sound device (none could be opened) there is nothing to load the call into.
  if (sm.sound_on && sm.ready && sm.load_wave(folder_file(type, "animal.wav"), sound)) {
    sound->set_volume(sm.volume_sounds);
    ::sound_3d* controls = nullptr;
    if (!g_app.check_result(sound->query_interface(sound_interface::buffer_3d, &controls), __FILE__, __LINE__))
      return false;
    sound_3d_controls = controls;
    if (!g_app.check_result(sound_3d_controls->set_min_distance(c.rmin, true), __FILE__, __LINE__)) return false;
  }

  // Must follow the model, configuration and position, because binding copies the skinned flag,
  // the limits and the place into the plug-in's block.
  bind_plugin(type);
  compute_radius();
  return skin_loaded || hierarchy || morph;
}

// Names match without regard to case, and of two sets with the same name the later one wins. Sets
// beyond behaviour_slots are not looked at.
bool animal::select_animation() {
  if (!skinned_model || !skinned_model->anim_controller) return false;
  const gfx::animation_controller& controller = *skinned_model->anim_controller;
  const int sets = static_cast<int>(std::min<std::size_t>(controller.set_count(), behaviour_slots));
  for (int i = 0; i < sets; ++i) {
    const gfx::animation_set& set = controller.set(static_cast<std::size_t>(i));
    for (int b = 0; b < 3; ++b)
      if (strcasecmp(set.name.c_str(), behaviour_names[b]) == 0)
        behaviours[b] = {static_cast<float>(i), static_cast<float>(set.period())};
  }
  return true;
}

void animal::put_behaviour(int b) {
  // A set the model lacks leaves the one playing.
  if (skinned_model && behaviours[b].set_index >= 0)
    skinned_model->select_animation_set(static_cast<int>(behaviours[b].set_index));
}

void animal::animate(float& time) {
  if (skinned) {
    const float period = behaviours[behaviour].period;
    if (time > period) time -= period;
    skinned_model->set_time(time);
  } else if (hierarchy) {
    if (time > hierarchy_model->anim_length) time -= hierarchy_model->anim_length;
    hierarchy_model->set_time(time);
  } else if (morph) {
    if (time > 1) time -= 1;
    // The weight of the first key swings once per unit of time: 0.5 at time 0, 0 at 0.25 (second
    // key alone) and 1 at 0.75 (first key alone).
    const float a = 0.5f * (1 - std::sin(2 * half_turn * time));
    gfx::mesh_data& shown = morph_mesh->model->data();
    const gfx::mesh_data& ka = morph_a->model->data();
    const gfx::mesh_data& kb = morph_b->model->data();
    // The smallest count bounds the loop, so meshes of unequal size are not read or written past
    // their end.
    const std::uint32_t n = std::min({shown.vertex_count(), ka.vertex_count(), kb.vertex_count()});
    // Positions lead every vertex record; the other components stay.
    for (std::uint32_t i = 0; i < n; ++i) {
      float p[3], pa[3], pb[3];
      std::memcpy(pa, ka.vertices().data() + std::size_t{i} * ka.stride(), sizeof pa);
      std::memcpy(pb, kb.vertices().data() + std::size_t{i} * kb.stride(), sizeof pb);
      for (int j = 0; j < 3; ++j) p[j] = a * pa[j] + (1 - a) * pb[j];
      std::memcpy(shown.vertices().data() + std::size_t{i} * shown.stride(), p, sizeof p);
    }
    morph_mesh->model->changed();
  }
  g_scene_proxie.camera_relative_motion(this, relative_position, relative_velocity);
  if (sound_3d_controls) {
    sound_3d_controls->set_position(relative_position, true);
    sound_3d_controls->set_velocity(relative_velocity, true);
  }
}

// Underwater, the bed can push the animal up from its altitude: with water at 0, altitude -10,
// min_alt -5 and the bed at -8, the target is max(-10, -3) = -3. A bed at -3 gives 2, above the
// surface, so it does not fit. In the air the target clears the land by altitude and the water by
// min_alt. A ground animal leaves target_height alone.
bool animal::fits_band() {
  const scene_proxie& w = g_scene_proxie;
  w.terrain_height(get_x(), get_z(), ground_height);
  w.water_height(get_x(), get_z(), water_height);
  if (ground) return !(water_height > ground_height);
  if (underwater) {
    target_height = std::max(water_height + altitude, ground_height - config.min_alt);
    return !(target_height > water_height);
  }
  target_height = std::max(ground_height + altitude, water_height + config.min_alt);
  return !(water_height > target_height);
}

// Must come after draw_motion, whose speed, gain and rate it replaces. With no gain the turn rate
// dies away, and the loiter ends once its set has played through.
void animal::start_loiter() {
  speed = 0;
  homing_gain = 0;
  anim_rate = 0.5f * config.fps;
  anim_time = 0;
  behaviour = loiter;
  put_behaviour(loiter);
}

void animal::step_built_in(float dt) {
  scene_proxie& w = g_scene_proxie;
  const animal_config& c = config;
  enabled = true;

  // Steer for the camera.
  const vec3 k = camera_position();
  relative_position = k - get_position();
  const float dx = relative_position.x, dz = relative_position.z;
  const float error = wrap_once(std::atan2(dx, dz) - heading);
  // Eases the turn rate toward gain times error: with gain 0.02, error 1 and dt 0.1, a rate of 0
  // becomes 0.002. It is added to heading without dt, so it counts radians per step.
  turn_rate += dt * (homing_gain * error - turn_rate);
  horizontal_distance = std::sqrt(dx * dx + dz * dz);

  // Stay within the square around the camera.
  if (dx > c.rmax) move_by(2 * c.rmax, 0, 0);
  // The offset points from animal to camera: with rmax 100 and dx -110, moving by -200 leaves dx
  // at 90. Wrapping precedes fits_band, which reads the heights at the new place.
  if (dx < -c.rmax) move_by(-2 * c.rmax, 0, 0);
  if (dz > c.rmax) move_by(0, 0, 2 * c.rmax);
  if (dz < -c.rmax) move_by(0, 0, -2 * c.rmax);
  if (relative_position.y > 5 * c.rmax) enabled = false;

  if (!fits_band()) enabled = false;
  heading = wrap_once(heading + turn_rate);
  if (ground) {
    set_orientation(heading, 0, 0);
    move_local(0, ground_height - get_y(), speed * dt);
  } else {
    // A zero vector (no speed, on its height) stays zero.
    vec3 v{0, target_height - get_y(), speed};
    // A height gap of 3 and a speed of 4 have length 5 and give the direction (0, 0.6, 0.8): the
    // animal climbs at 2.4 m/s and advances at 3.2, so its own speed stays 4.
    const float n = length(v);
    v = n > 0 ? v * (1 / n) : vec3{0, 0, 0};
    relative_position = v;
    set_orientation(heading, -0.5f * v.y, -10 * turn_rate);
    if (underwater) {
      drift = vec3{w.current_x, 0, w.current_z} * dt;
    } else {
      w.wind_at(drift, get_x(), get_y(), get_z());
      drift = drift * dt;
    }
    move_by(drift.x, drift.y, drift.z);
    move_local(v.x * speed * dt, v.y * speed * dt, v.z * speed * dt);
  }

  // Animation and the random changes, only while not turning hard.
  if (std::fabs(turn_rate) < c.min_angle_flap) {
    anim_time += dt * anim_rate;
    // A finished pause or loiter returns to walk. Filling change_timer lets the next dt push it
    // past change_time in this same step, so draw_motion restores the zeroed speed and gain.
    if (skinned && behaviour != walk && anim_time > behaviours[behaviour].period) {
      anim_time = 0;
      change_timer = c.change_time;
      behaviour = walk;
      put_behaviour(walk);
    }
    animate(anim_time);
    change_timer += dt;
    if (change_timer > c.change_time) {
      draw_motion();
      change_timer = 0;
      // A probability of 1 loiters at every change, the highest draw too.
      const float u = draw_unit();
      if (skinned && (c.loiter_prob >= 1 || c.loiter_prob > u)) start_loiter();
    }
    if (w.night && !c.night) enabled = false;
  }

  // Scared by a camera close by on the same side of the water.
  if (c.rmin > horizontal_distance && (get_y() > water_height) == w.camera_above_water) {
    sound_manager& sm = g_sound_manager;
    if (!skinned) {
      sm.play_once(sound);
    } else if (w.now_ms > pause_until) {
      speed = 0;
      homing_gain = 0;
      anim_rate = 0.5f * c.fps;
      anim_time = 0;
      change_timer = 0;
      // Holds off another scare while the camera stays close: a change_time of 10 s gives 10000
      // ms.
      pause_until = w.now_ms + static_cast<std::int32_t>(1000 * c.change_time);
      behaviour = pause;
      put_behaviour(pause);
      sm.play_once(sound);
    }
  }
}

void animal::frame_move() {
  const float dt = g_scene_proxie.frame_seconds.load(std::memory_order_relaxed);
  if (has_plugin())
    step_plugin(dt);
  else
    step_built_in(dt);
}

// Repeats the built-in step's visibility tests where the animal stands, without moving it. With a
// plug-in, the last stored state stands.
bool animal::refresh_visibility() {
  if (has_plugin()) return enabled;
  const scene_proxie& w = g_scene_proxie;
  relative_position = camera_position() - get_position();
  bool fits = !(relative_position.y > 5 * config.rmax);
  if (!fits_band()) fits = false;
  if (w.night && !config.night) fits = false;
  enabled = fits;
  return enabled;
}

void animal::apply_sound_volume() {
  if (sound) sound->set_volume(g_sound_manager.volume_sounds);
}

void animal::stop_sounds() {
  frame::stop_sounds();
  if (g_sound_manager.sound_on && sound) sound->stop();
}

void animal::release_models() {
  // The morph keys are not children; the shown mesh and the other models go with the children.
  delete_frame(morph_a);
  delete_frame(morph_b);
  morph_mesh = nullptr;
  hierarchy_model = nullptr;
  skinned_model = nullptr;
  skinned = hierarchy = morph = false;
}

// Unbinding still needs the slot number, so it comes first. The model pointers are cleared before
// the base class releases the children they point to, so none is left dangling.
void animal::release_children() {
  unbind_plugin();
  release_models();
  // By the buffer itself: one loaded before the sound was switched off still needs its release.
  sound_3d_controls = nullptr;
  if (sound) sound->release();
  sound = nullptr;
  frame::release_children();
}

bool create_animal(frame* parent, animal*& out) { return create_owned_node(parent, out); }

// A failed load still returns the animal, only without a model. A null type becomes an empty name,
// which load refuses.
frame* make_animal(const char* type) {
  animal* a = nullptr;
  if (!create_animal(nullptr, a)) return nullptr;
  a->load(type ? type : "");
  return a;
}
