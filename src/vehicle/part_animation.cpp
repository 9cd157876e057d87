// Part animation: the named part frames of the model posed from the controls and the state, at
// most once every 30 ms of world time whatever the frame rate, and the animated models (gear,
// parachute, free animations, engine, wheels) advanced with them. Everything here is presentation
// except the gear contact heights, which follow the retracting gear. A missing part is skipped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "vehicle/element.h"
#include "vehicle/part_slots.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace ps = part_slot;

constexpr std::int32_t tick_ms = 30;
constexpr std::int32_t longest_tick_ms = 100;
constexpr float ten_degrees = 0.17453294f;
constexpr int afterburner_engine = 3;

float sign(float x) { return x < 0 ? -1.0f : 1.0f; }

// 0.03 - 0.06 n / 32767: a jitter of up to 0.03 either way.
float jitter() { return 0.03f - 0.06f * static_cast<float>(rand15()) / 32767.0f; }
// A fresh random factor 0.75 .. 1 of a flame's length.
float flicker() { return 0.75f + 0.25f * static_cast<float>(rand15()) / 32767.0f; }

mat4 with_position(mat4 m, const vec3& p) {
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  return m;
}

// An animated model's time moved by `delta` and kept inside its animation, the top winning.
float clamped_time(float time, const SHierarchy& model) {
  return std::min(model.anim_length - 0.001f, std::max(0.01f, time));
}

// A looping model's time wrapped back into its animation by one length.
float wrapped_time(float time, float length) {
  if (length <= 0) return time;
  if (time > length) time -= length;
  if (time < 0) time += length;
  return time;
}

// A door-like position moved by `rate` towards its open or closed end.
float door_step(float pos, float range, float rate, bool open) {
  return std::min(range, std::max(0.0f, open ? pos + rate : pos - rate));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The part transforms

void vehicle::rotate_part_x(int slot, float a) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_x(-a) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::rotate_part_y(int slot, float a) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_y(a) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::rotate_part_z(int slot, float a) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_z(a) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::rotate_part_x_signed(int slot, float a) {
  frame* f = part_frames[slot];
  // The side comes from the parent's place: a part at the model's root has none.
  if (!f || !f->parent) return;
  const float s = part_rest[slot].m[3][2] + f->parent->local.m[3][2] < 0 ? -1.0f : 1.0f;
  f->local = mat4::rotation_x(a * s) * part_rest[slot];
  f->update_world();
}

void vehicle::rotate_part_pitch_roll(int slot, float a, float b) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_yaw_pitch_roll(0, -a, b) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::orient_part(int slot, float a, float b, float yaw) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_y(yaw) * mat4::rotation_yaw_pitch_roll(0, -a, b) * part_rest[slot];
    f->enabled = true;
    f->update_world();
  }
}

void vehicle::rotate_part_jittered(int slot, float a, float b) {
  if (frame* f = part_frames[slot]) {
    const float j1 = jitter();
    const float j2 = jitter();
    f->local = mat4::rotation_yaw_pitch_roll(b + j1, -(a + j2), 0) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::rotate_scale_part_y(int slot, float a, float s) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::scaling(1, s, 1) * mat4::rotation_y(a) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::rotate_stretch_part_z(int slot, float a, float s) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::scaling(1, 1, s) * mat4::rotation_y(a) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::scale_part(int slot, float sx, float sy, float sz) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::scaling(sx, sy, sz) * part_rest[slot];
    f->update_world();
  }
}

void vehicle::translate_part(int slot, float x, float y, float z, bool from_current) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::translation(x, y, z) * (from_current ? f->local : part_rest[slot]);
    f->update_world();
  }
}

void vehicle::turn_part_z_further(int slot, float a) {
  if (frame* f = part_frames[slot]) {
    f->local = mat4::rotation_z(a) * f->local;
    f->update_world();
  }
}

void vehicle::tilt_part_x_and_lift(int slot, float a, float h) {
  if (frame* f = part_frames[slot]) {
    f->local = with_position(f->local * mat4::rotation_x(a), part_rest[slot].position() + vec3{0, h, 0});
    f->enabled = true;
    f->update_world();
  }
}

void vehicle::rotate_part_axis(int slot, const vec3& axis, float a, float h) {
  if (frame* f = part_frames[slot]) {
    f->local = with_position(f->local * mat4::rotation_axis(axis, a), part_rest[slot].position() + vec3{0, h, 0});
    f->enabled = true;
    f->update_world();
  }
}

void vehicle::restore_part_matrices() {
  for (int i = 0; i < part_slots; ++i)
    if (part_frames[i]) part_frames[i]->local = part_rest[i];
}

// ---------------------------------------------------------------------------------------------
// The tick

void vehicle::animate_parts() {
  refresh_parts();

  // 1. At most one tick every 30 ms, either way; a long pause counts as 100 ms.
  const std::int32_t now = g_scene_proxie.now_ms;
  const std::int64_t since = static_cast<std::int64_t>(now) - anim_clock;
  if (std::llabs(since) < tick_ms) return;
  const float dt = 0.001f * static_cast<float>(std::min<std::int64_t>(since, longest_tick_ms));
  anim_clock = now;
  const float frame_time = g_scene_proxie.frame_seconds;
  const float sim_step = g_scene_proxie.sim_seconds;
  const float step = std::max(frame_time, dt);
  const float k = 5 * step;
  const float da = aileron_anim, de = elevator_anim, dr = rudder_anim;

  // 2. Elevators and ailerons.
  for (int s : {1, 0, 2, 3}) rotate_part_x_signed(s, de);
  rotate_part_x(ps::aileron_right, -da);
  rotate_part_x(ps::aileron_left, da);
  rotate_part_x(ps::aileron_right2, -da);
  rotate_part_x(ps::aileron_left2, da);

  // 3. Flaps, vectoring nozzles turning through a right angle.
  // The own simulation moves the flaps and spoilers every step, in view or not (they shape the
  // wing); a played-back vehicle's are moved here, for the eye only.
  const bool played_back = net_peer != 0 || replay_playing;
  if (played_back) flaps_pos += k * (0.25f * static_cast<float>(flaps % 5) - flaps_pos);
  const float flap_travel = has_vector ? pi / 2 : 0.7f;
  for (int s = ps::flaps; s < ps::flaps + 4; ++s) rotate_part_x(s, flap_travel * flaps_pos);
  rotate_part_x(ps::flap_handle, flaps_pos);

  // 4. Spoilers and air brakes, then the trim wheel.
  if (played_back) spoilers_pos += k * (0.166f * static_cast<float>(spoilers % 7) - spoilers_pos);
  rotate_part_x(ps::air_brake_left, spoilers_pos);
  rotate_part_x(ps::air_brake_right, spoilers_pos);
  translate_part(64, 0, 0.15f * spoilers_pos, 0, false);
  translate_part(65, 0, 0.15f * spoilers_pos, 0, false);
  translate_part(66, 0, -0.15f * spoilers_pos, 0, false);
  translate_part(67, 0, -0.15f * spoilers_pos, 0, false);
  rotate_part_x(ps::brake_handle, 0.7f * spoilers_pos);
  rotate_part_x(ps::trim_handle, 2 * trim);

  // 5. Cable handle: hook out, towing, or stowed.
  const float cable_target = hook_down ? 1.0f : towing ? 0.5f : 0.0f;
  cable_pos += k * (cable_target - cable_pos);
  rotate_part_x(ps::cable_handle, cable_pos);
  translate_part(ps::push_cable, 0, 0, 0.1f * cable_pos - 0.1f, false);

  // 6..10. Doors, sweeps, folding wings, reversers: the configured travel per tick.
  doors_pos = door_step(doors_pos, doors_angle, doors_angle * frame_time, doors_open != 0);
  rotate_part_x(ps::swing_door_left, doors_pos);
  rotate_part_x(ps::swing_door_right, doors_pos);
  {
    const float d = doors_move * frame_time;
    const float moved = pdoors_open ? pdoors_pos - d : pdoors_pos + d;
    pdoors_pos = std::min(0.0f, std::max(-doors_move, moved));
  }
  translate_part(ps::slide_door_left, 0, 0, pdoors_pos, false);
  translate_part(ps::slide_door_right, 0, 0, pdoors_pos, false);
  sweeps_pos = door_step(sweeps_pos, sweeps_angle, sweeps_angle * frame_time, sweeps_open != 0);
  rotate_part_y(ps::sweep_left, -sweeps_pos);
  rotate_part_y(ps::sweep_right, sweeps_pos);
  folds_pos = door_step(folds_pos, folds_angle, folds_angle * frame_time, folding_on != 0);
  rotate_part_z(ps::fold_left, -folds_pos);
  rotate_part_z(ps::fold_right, folds_pos);
  revs_pos = door_step(revs_pos, revs_angle, revs_angle * frame_time, engine_reverse != 0);
  rotate_part_x(ps::reverser_left, -revs_pos);
  rotate_part_x(ps::reverser_right, revs_pos);

  // 11. Rudders; azipods and rudder-mounted propellers turn with the helm.
  if (has_azipods) {
    rotate_part_y(4, azipod2);
    rotate_part_y(5, azipod1);
    rotate_part_y(6, -stick_x * thrust_angle);
    rotate_part_y(7, -stick_x * thrust_angle);
  } else {
    const float rho = attach_props ? -stick_x * thrust_angle : dr;
    for (int s = ps::rudders; s < ps::rudders + 4; ++s) rotate_part_y(s, rho);
  }

  // 12. Steered wheels: by the helm on the surface, by the rudder pedals on aircraft.
  {
    const bool surface = type == vehicle_type::land || type == vehicle_type::boat;
    const float x = surface ? stick_x_lag : rudder_lag;
    const float sigma = steer_angle * x * std::fabs(x) * (surface ? 1.0f : sign(nose_gear_z));
    for (int s = ps::steered; s < ps::steered + 4; ++s) rotate_part_y(s, sigma);
  }

  // 13. Road wheels roll at the ground speed; in the air they spin down.
  if (on_ground)
    wheel_speed = water_speed;
  else
    wheel_speed -= frame_time * wheel_speed;
  if (std::fabs(wheel_speed) > 0.01f) {
    for (int w = 0; w < wheel_parts; ++w) {
      const int s = first_wheel_part + w;
      frame* f = part_frames[s];
      if (!f) continue;
      const float r = std::max(0.2f, f->local_box_max.y);
      float lift = 0;
      if (const element* e = wheel_part_elements[w]) lift = std::min(e->radius, e->altitude - e->radius);
      tilt_part_x_and_lift(s, sim_step * wheel_speed / r, lift);
    }
  }

  // 14. Cockpit controls.
  rotate_part_pitch_roll(ps::stick_left, -0.5f * de, -0.5f * da);
  rotate_part_pitch_roll(ps::stick_right, -0.5f * de, -0.5f * da);
  rotate_part_x_signed(ps::yoke_column_left, 0.5f * de);
  rotate_part_x_signed(ps::yoke_column_right, 0.5f * de);
  rotate_part_z(ps::yoke_left, -da);
  rotate_part_z(ps::yoke_right, -da);
  for (int s : {ps::hand_wheel_left, ps::hand_wheel_right}) {
    rotate_part_z(s, -da);
    translate_part(s, 0, 0, 0.25f * de, true);
  }
  rotate_part_z(ps::helm, -2 * pi * da);
  rotate_part_z(ps::helm2, -2 * pi * da);
  rotate_part_x(ps::handle_left, de + 0.5f * da);
  rotate_part_x(ps::handle_right, de - 0.5f * da);
  rotate_part_x(45, -dr);
  rotate_part_x(44, dr);
  rotate_part_x(47, -dr);
  rotate_part_x(46, dr);
  rotate_part_x(ps::elevon_left, de + 0.5f * da);
  rotate_part_x(ps::elevon_right, de - 0.5f * da);
  rotate_part_x(ps::vtail_left, de + 0.5f * dr);
  rotate_part_x(ps::vtail_right, de - 0.5f * dr);
  rotate_part_x(ps::throttle_lever, -throttle);
  rotate_part_x(ps::throttle1_lever, -throttle1);
  rotate_part_x(ps::throttle2_lever, -throttle2);
  rotate_part_x(ps::collective, 0.5f * throttle);
  translate_part(ps::push_throttle, 0, 0, 0.1f * throttle, false);
  rotate_part_jittered(ps::yaw_string, -angle_of_attack, sideslip);
  if (engine_on) {
    rotate_part_axis(ps::radar_left, {0, 1, 0}, 4.5f * step, 0);
    rotate_part_axis(ps::radar_right, {0, 1, 0}, 4.5f * step, 0);
  }
  rotate_part_x(ps::pitch_lever, -prop_pitch);
  translate_part(ps::push_pitch, 0, 0, 0.1f * prop_pitch, false);
  rotate_part_x(ps::mixture_lever, -mixture);
  translate_part(ps::push_mixture, 0, 0, 0.1f * mixture, false);

  // 15. Gear: the model retracts and the contact elements rise with it.
  if (gear_model) {
    gear_pos = clamped_time(gear_down ? gear_pos - k : gear_pos + k, *gear_model);
    gear_model->set_time(gear_pos);
    rotate_part_x(ps::gear_handle, 1 - 0.1f * gear_pos);
    const float g = 1 - 0.05f * gear_pos;
    if (gear_left && gear_right && gear_nose) {
      gear_left->local.m[3][1] = g * main_gear_y;
      gear_right->local.m[3][1] = g * main_gear_y;
      gear_nose->local.m[3][1] = g * nose_gear_y;
    } else {
      for (int i = 0; i < std::clamp(element_count, 0, max_elements); ++i)
        if (element* e = elements[i]; e && e->kind == element_kind::wheel) e->local.m[3][1] = g * e->rest_y;
    }
  }

  // 16. Parachute: opens, and turns its canopy into the airflow.
  if (parachute_model && main_chute) {
    parachute_pos = std::min(parachute_pos + 0.5f, parachute_model->anim_length - 0.001f);
    parachute_model->set_time(parachute_pos);
    const vec3 v = main_chute->relative_velocity;
    const mat4& w = parachute_model->world;
    const float chute_pitch = std::atan2(dot(w.up(), v), dot(w.forward(), v));
    const float chute_yaw = std::atan2(dot(w.right(), v), dot(w.forward(), v));
    parachute_model->local = mat4::rotation_y(chute_yaw) * (mat4::rotation_x(-chute_pitch) * parachute_model->local);
    parachute_model->update_world();
  }

  // 17. Free animations run forward while switched on and back while off.
  for (int j = 0; j < anim_model_count; ++j) {
    SHierarchy* m = anim_models[j];
    if (!m) continue;
    anim_values[j] = clamped_time(animation_on[j] ? anim_values[j] + k : anim_values[j] - k, *m);
    m->set_time(anim_values[j]);
  }

  // 18, 19. Engine and wheels models loop with the engine level and the wheel speed.
  if (engine_model) {
    engine_anim_pos = wrapped_time(engine_anim_pos + engine_model->anim_length * engine_level * k,
                                   engine_model->anim_length);
    engine_model->set_time(engine_anim_pos);
  }
  if (wheels_model) {
    wheels_anim_pos = wrapped_time(wheels_anim_pos + wheel_speed * k, wheels_model->anim_length);
    wheels_model->set_time(wheels_anim_pos);
  }

  // 20. Propellers: right side 25, 27 (fast 29, 31), left side 24, 26 (fast 28, 30).
  struct side {
    int slow[2], fast[2];
    bool ccw;
    float rpm, throttle;
  };
  const side sides[2] = {
      {{25, 27}, {29, 31}, ccw_right != 0, twin_engines ? rpm1 : rpm, twin_engines ? throttle1 : throttle},
      {{24, 26}, {28, 30}, ccw_left != 0, twin_engines ? rpm2 : rpm, twin_engines ? throttle2 : throttle},
  };
  for (const side& sd : sides) {
    const float turn = sd.ccw ? -1.0f : 1.0f;
    if (has_fast_props) {
      // Slow enough to see the blades: the slow parts turn; otherwise the blurred disc spins.
      const bool slow = sd.rpm * sim_step < 5;
      const float a = slow ? -0.1f * sd.rpm * sim_step : 2 * pi * std::sin(0.001f * sd.rpm) * sim_step;
      for (int i = 0; i < 2; ++i) {
        const int shown = slow ? sd.slow[i] : sd.fast[i];
        const int hidden = slow ? sd.fast[i] : sd.slow[i];
        rotate_part_axis(shown, {0, 0, 1}, turn * a, 0);
        set_part_enabled(hidden, false);
      }
    } else {
      float amount = std::min(1.0f, 0.1f * sd.rpm * sim_step);
      if (type == vehicle_type::boat)
        amount *= sign(sd.throttle - 0.5f);
      else if (!twin_engines)
        amount *= sign(0.5f - static_cast<float>(engine_reverse));
      for (int s : sd.slow) turn_part_z_further(s, turn * amount);
    }
  }

  // 21. Rotors: the slow parts while the blades can be seen, else the blurred discs.
  {
    const float w = rotor_speed;
    const float p = std::clamp(-0.5f * de, -ten_degrees, ten_degrees);
    const float q = std::clamp(-0.5f * da, -ten_degrees, ten_degrees);
    const bool slow = w * sim_step < 0.5f;
    if (slow)
      rotor_angle -= w * sim_step;
    else
      rotor_angle += -2 * pi * std::sin(0.01f * w) * sim_step;
    const int slow_parts[3] = {40, 32, 36}, fast_parts[3] = {41, 33, 37};
    const bool ccw[3] = {ccw_rotor != 0, ccw_left != 0, ccw_right != 0};
    for (int i = 0; i < 3; ++i) {
      orient_part(slow ? slow_parts[i] : fast_parts[i], p, q, ccw[i] ? -rotor_angle : rotor_angle);
      set_part_enabled(slow ? fast_parts[i] : slow_parts[i], false);
    }
    const float x = 2 * w * sim_step;
    const bool tail_slow = x < 0.5f;
    const float a = tail_slow ? x : 2 * pi * std::sin(0.02f * w) * sim_step;
    const int tail_slow_parts[3] = {42, 34, 38}, tail_fast_parts[3] = {43, 35, 39};
    for (int i = 0; i < 3; ++i) {
      rotate_part_axis(tail_slow ? tail_slow_parts[i] : tail_fast_parts[i], {1, 0, 0}, ccw[i] ? -a : a, 0);
      set_part_enabled(tail_slow ? tail_fast_parts[i] : tail_slow_parts[i], false);
    }
  }

  // 22. Flex wing and para wing.
  rotate_part_pitch_roll(ps::flex_wing, -0.5f * stick_y_lag, 0.5f * stick_x_lag);
  rotate_part_x(ps::para_wing, -canopy_pitch);

  // 23. Burner or engine flames.
  if (is_hot_air) {
    const float f = fuel > 0 ? std::max(0.0f, -flow * (0.5f + 0.5f * static_cast<float>(rand15()) / 32767.0f)) : 0;
    for (int s = ps::flames; s < ps::flames + 5; ++s) scale_part(s, f, f, f);
    if (burner_lamp) burner_lamp->set_color(f, f, 0);
    translate_part(ps::burner_handle, 0, std::min(0.0f, 0.05f * flow), 0, false);
    translate_part(ps::canopy_handle, 0, std::min(0.0f, -0.05f * flow), 0, false);
  } else {
    const bool boat = type == vehicle_type::boat;
    auto lever = [boat](float v) { return boat ? 2 * (v - 0.5f) : v; };
    const bool afterburner = engine_type == afterburner_engine;
    const float f0 = (afterburner ? afterburner_on != 0 : engine_on != 0) ? lever(throttle) * flicker() : 0.0f;
    if (!twin_engines) {
      for (int s = ps::flames; s < ps::flames + 5; ++s) scale_part(s, f0, f0, f0);
    } else {
      auto engine = [&](float t) {
        const bool lit = afterburner ? engine_on && t > 0.85f : engine_on != 0;
        return lit ? t * flicker() : 0.0f;
      };
      const float f1 = engine(lever(throttle1));
      const float f2 = engine(lever(throttle2));
      for (int s = ps::flames; s < ps::flames + 5; ++s) {
        const float x = part_rest[s].m[3][0];
        const float f = x > 0.25f ? f1 : x < -0.25f ? f2 : f0;
        scale_part(s, f, f, f);
      }
    }
  }

  // 24. Sails.
  if (has_sails) animate_sails();
}

void vehicle::move_flaps_and_spoilers(float step) {
  // The lever's notch reached in about a fifth of a second; a long step lands on it.
  const float k = std::clamp(5 * step, 0.0f, 1.0f);
  flaps_pos += k * (0.25f * static_cast<float>(flaps % 5) - flaps_pos);
  spoilers_pos += k * (0.166f * static_cast<float>(spoilers % 7) - spoilers_pos);
}
