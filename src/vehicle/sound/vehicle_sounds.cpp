// The vehicle's 33 positioned sounds: finding and loading their files, their volumes, and the
// frame's update that runs the looping sounds from the state, fires the event sounds and places
// every slot around the listener.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/sound/vehicle_sounds.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

namespace slot {
enum : int {
  wind = 0, wave = 1, walk = 2, engine = 3, stall = 4, breaking = 5, beep = 6, chute = 7, chuter = 8, turf = 9,
  explode = 10, skid = 11, bounce = 12, rotor = 13, flow = 14, splash = 15, stress = 16, bwave = 17, buzzer = 18,
  bang = 19, horn = 20, thrust = 21, thruster = 22, flutter = 23, winch = 24, start = 25, stop = 26, click = 27,
  check = 28, change = 29, inside = 30, outside = 31, warning = 32,
};
}  // namespace slot

// The minimum distance of a slot: the vehicle's size, the engine distance, or fixed metres.
constexpr float by_size = -1, by_engine = -2;

struct slot_file {
  int slot;
  const char* file;
  float min_distance;
};

// In the order they are loaded.
constexpr slot_file slot_files[] = {
    {slot::wind, "wind.wav", by_size},        {slot::wave, "wave.wav", by_size},
    {slot::walk, "walk.wav", by_size},        {slot::stall, "stall.wav", by_size},
    {slot::beep, "beep.wav", by_size},        {slot::turf, "turf.wav", by_size},
    {slot::stress, "stress.wav", by_size},    {slot::buzzer, "buzzer.wav", by_size},
    {slot::flutter, "flutter.wav", by_size},  {slot::winch, "winch.wav", by_size},
    {slot::warning, "warning.wav", by_size},  {slot::inside, "inside.wav", by_size},
    {slot::outside, "outside.wav", by_size},  {slot::engine, "engine.wav", by_engine},
    {slot::rotor, "rotor.wav", by_engine},    {slot::flow, "flow.wav", by_engine},
    {slot::start, "start.wav", by_engine},    {slot::stop, "stop.wav", by_engine},
    {slot::thrust, "thrust.wav", by_engine},  {slot::thruster, "thruster.wav", by_engine},
    {slot::chute, "chute.wav", 50},           {slot::chuter, "chuter.wav", 50},
    {slot::breaking, "break.wav", 50},        {slot::skid, "skid.wav", 50},
    {slot::bounce, "bounce.wav", 50},         {slot::splash, "splash.wav", 50},
    {slot::bwave, "bwave.wav", 50},           {slot::bang, "bang.wav", 50},
    {slot::horn, "horn.wav", 100},            {slot::explode, "explode.wav", 100},
    {slot::click, "click.wav", 100},          {slot::check, "check.wav", 100},
    {slot::change, "change.wav", 100},
};
static_assert(std::size(slot_files) == vehicle::sound_slots && vehicle::sound_slots == vehicle_sounds::slot_count);

// The shared files of the engine, start and stop slots by engine type.
const char* engine_variant(int slot_number, int engine_type) {
  static const char* const files[5][3] = {
      {"sounds\\prop_engine.wav", "sounds\\prop_start.wav", "sounds\\prop_stop.wav"},
      {"sounds\\jet_engine.wav", "sounds\\jet_start.wav", "sounds\\jet_stop.wav"},
      {"sounds\\rocket_engine.wav", "sounds\\rocket_start.wav", "sounds\\rocket_stop.wav"},
      {"sounds\\car_engine.wav", "sounds\\car_start.wav", "sounds\\car_stop.wav"},
      {"sounds\\engine.wav", "sounds\\start.wav", "sounds\\stop.wav"},
  };
  int row = 4;
  switch (engine_type) {
    case motor_kind::prop:
    case motor_kind::propvp: row = 0; break;
    case motor_kind::jet:
    case motor_kind::jetab: row = 1; break;
    case motor_kind::rocket: row = 2; break;
    case motor_kind::car:
    case motor_kind::amphib: row = 3; break;
    default: break;
  }
  const int column = slot_number == slot::engine ? 0 : slot_number == slot::start ? 1 : 2;
  return files[row][column];
}

constexpr float max_tone = 20000;

// A looping sound at a frequency, or stopped: what most of the laws come to.
void loop_if(sound_buffer* b, bool on, double hz) {
  sound_manager& m = g_sound_manager;
  if (!b) return;
  if (on) {
    m.set_frequency(b, hz);
    m.play_looping(b);
  } else {
    m.stop_sound(b);
  }
}

void loop_if(sound_buffer* b, bool on) {
  if (!b) return;
  if (on) g_sound_manager.play_looping(b);
  else g_sound_manager.stop_sound(b);
}

void once_at(sound_buffer* b, double hz) {
  if (!b) return;
  g_sound_manager.set_frequency(b, hz);
  g_sound_manager.play_once(b);
}

}  // namespace

// ------------------------------------------------------------------ loading and volumes

namespace vehicle_sounds {

int engine_type(const vehicle& v) {
  if (v.engine1) return v.engine1->motor_type;
  if (v.engine2) return v.engine2->motor_type;
  return v.main_rotor ? motor_kind::jetab : 9;
}

bool load_sound(vehicle& v, const char* file, int slot_number, float min_distance) {
  if (slot_number < 0 || slot_number >= vehicle::sound_slots) return false;
  sound_buffer*& b = v.sounds[slot_number];
  ::sound_3d*& controls = v.sound_3d[slot_number];
  controls = nullptr;
  if (b) b->release();
  b = nullptr;

  std::string path;
  if (auto own = v.folder_path(file)) path = *own;
  if (path.empty() || !g_file_util.file_exists(path)) {
    const bool engine_slot = slot_number == slot::engine || slot_number == slot::start || slot_number == slot::stop;
    path = engine_slot ? engine_variant(slot_number, engine_type(v)) : std::string("sounds\\") + file;
    if (!g_file_util.file_exists(path)) {
      g_app.log_message("Failed to load %s", path.c_str());
      return false;
    }
  }
  if (!g_sound_manager.load_wave(path, b)) return false;  // logged by the loader
  if (!g_app.check_result(b->query_interface(sound_interface::buffer_3d, &controls), __FILE__, __LINE__) || !controls)
    return false;
  return g_app.check_result(controls->set_min_distance(min_distance, true), __FILE__, __LINE__);
}

void load_sounds(vehicle& v) {
  if (g_sound_manager.ready) {
    const float engine_distance = v.is_surface_type() ? 2 * v.size : 2 * std::sqrt(v.mass);
    for (const slot_file& s : slot_files) {
      const float d = s.min_distance == by_size     ? v.size
                      : s.min_distance == by_engine ? engine_distance
                                                    : s.min_distance;
      load_sound(v, s.file, s.slot, d);
    }
  }
  apply_volume(v);
}

void apply_volume(vehicle& v) {
  sound_manager& m = g_sound_manager;
  for (sound_buffer* b : v.sounds) m.set_volume(b, m.volume_sounds);
  m.set_volume(v.sounds[slot::wind], m.volume_wind);
  m.set_volume(v.sounds[slot::wave], m.volume_wave);
  for (int s : {slot::engine, slot::start, slot::stop}) m.set_volume(v.sounds[s], m.volume_engine);
  for (weapon_station* s : v.stations)
    if (s) s->apply_sound_volume();
}

void stop_sounds(vehicle& v) {
  for (sound_buffer* b : v.sounds) g_sound_manager.stop_sound(b);
}

}  // namespace vehicle_sounds

// ------------------------------------------------------------------ the frame's update

namespace {

// The laws both updates share; `remote` picks the played-back variants.
void update_slots(vehicle& v, bool remote) {
  sound_manager& m = g_sound_manager;
  sound_buffer* const* s = v.sounds;

  // 1. This frame's events.
  if (!remote && v.root_element) {
    const element& r = *v.root_element;
    if (r.water_entry_event) m.play_once(s[slot::bwave]);
    if (r.wheel_touch_event) m.play_once(s[slot::bounce]);
    if (r.ground_touch_event) m.play_once(s[slot::bang]);
    if (r.hit_event) m.play_once(s[slot::bang]);
    if (r.bump_event) m.play_once(s[slot::bounce]);
    if (r.afterburner_event) m.restart_sound(s[slot::explode]);
  }
  if (v.stalled) m.play_once(s[slot::stall]);
  if (!remote && v.g_exceeded) m.play_once(s[slot::stress]);

  // 2. Above Mach 1 the aircraft is heard only inside its cone behind it; entering it booms.
  const mat4* camera = g_scene_proxie.camera_world;
  if (v.mach > 1 && !v.cockpit_view && g_app.below_high_alt && v.mass_frame && camera) {
    const vec3 d = normalize(v.mass_frame->world.position() - camera->position());
    const bool inside = dot(v.mass_frame->world.forward(), d) > std::sqrt(v.mach * v.mach - 1) / v.mach;
    if (inside && !v.in_mach_cone) m.restart_sound(s[slot::explode]);
    v.in_mach_cone = inside;
  } else {
    v.in_mach_cone = 1;
  }
  const bool heard = v.in_mach_cone != 0;

  // 3. Ground roll, or a glider pilot's steps; wheels skidding.
  const bool glider = v.type == vehicle_type::hang_glider || v.type == vehicle_type::para_glider;
  const float roll = std::min(max_tone, 5000 * std::abs(v.water_speed));
  loop_if(s[glider ? slot::walk : slot::turf], v.on_ground && roll > 1000, roll);
  if (!glider) {
    if (!remote && v.root_element && v.root_element->skid_event) m.play_once(s[slot::skid]);
    else m.stop_sound(s[slot::skid]);
  }

  // 4. Wind: a boat's by its airspeed, the others' by the dynamic pressure over the reference.
  const float q = v.speed / v.ref_speed;
  const float wind = !remote && v.type == vehicle_type::boat ? std::min(max_tone, 1000 * v.airspeed)
                                                               : std::min(max_tone, 5000 * v.air_density * q * q);
  loop_if(s[slot::wind], (remote || g_scene_proxie.camera_above_water) && wind > 1000 && heard, wind);

  // 5. Water rushing past.
  const float water = std::min(max_tone, 1000 * std::abs(v.water_speed));
  loop_if(s[slot::wave], v.in_water && water > 1000, water);

  // 6. The engine's pitch follows its speed (a played-back vehicle's, its level).
  const float engine = remote ? 25000 * v.engine_level : v.rpm / v.rpm_max * 25000;
  loop_if(s[slot::engine], engine > 1000 && heard, engine);

  // 7. Afterburner or burner flame.
  loop_if(s[slot::flow], v.afterburner_on && heard);

  // 8. Variometer: a climb tone, else a sink tone, started again every frame while it lasts.
  const float climb = v.velocity.y;
  if (climb > v.vario_climb) once_at(s[slot::beep], std::clamp(15000 + 1000 * climb, 0.0f, max_tone));
  else if (climb < v.vario_sink) once_at(s[slot::buzzer], std::clamp(15000 - 1000 * climb, 0.0f, max_tone));

  // 9. Rotor of autogyros and helicopters, from about 30 turns a minute.
  if (v.type == vehicle_type::autogyro || v.type == vehicle_type::helicopter)
    loop_if(s[slot::rotor], v.rotor_speed > 3.1415927f, 350 * v.rotor_speed);

  // 10. Horn: until its time is up, then back to its start for the next blow.
  if (sound_buffer* horn = s[slot::horn]) {
    if (platform::ticks_between(g_scene_proxie.now_ms, v.horn_until) > 0) {
      m.play_looping(horn);
    } else if (horn->playing) {
      horn->set_position(0);
      m.stop_sound(horn);
    }
  }

  // 11. Engine start and stop, once per change.
  if (v.engine_sound_state != v.engine_on) {
    m.play_once(s[v.engine_on ? slot::start : slot::stop]);
    v.engine_sound_state = v.engine_on;
  }

  // 12. Placement: in the cockpit every sound is just ahead; outside, where the vehicle is.
  vec3 position{0, 0, 1}, velocity{0, 0, 0};
  if (v.cockpit_view) {
    if (!remote) {
      loop_if(s[slot::inside], true);
      loop_if(s[slot::outside], false);
    }
  } else {
    if (!remote) {
      loop_if(s[slot::inside], false);
      loop_if(s[slot::outside], true);
    }
    g_scene_proxie.camera_relative_motion(v.mass_frame, position, velocity);
  }
  for (::sound_3d* p : v.sound_3d) {
    if (!p) continue;
    p->set_position(position, true);
    p->set_velocity(velocity, true);
  }
}

bool sounds_wanted() { return g_sound_manager.ready && g_sound_manager.sound_on; }

}  // namespace

namespace vehicle_sounds {

void update_sounds(vehicle& v) {
  if (sounds_wanted()) update_slots(v, false);
}

void update_remote_sounds(vehicle& v) {
  if (sounds_wanted()) update_slots(v, true);
}

}  // namespace vehicle_sounds
