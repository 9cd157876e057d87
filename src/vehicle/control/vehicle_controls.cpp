// The parts the control mappings share, and the choice of mapping for a vehicle.
#include "vehicle/control/vehicle_controls.h"

#include <algorithm>
#include <cmath>

#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "vehicle/control/water_line.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// A vehicle with listed elements goes by them whatever its type; the type routines serve only
// records without a list. A type with no case is left untouched, so its physics does not step
// here.
void vehicle::map_controls(physics_world& w) {
  if (element_count != 0) {
    control_elements(w);
    return;
  }
  switch (type) {
    case vehicle_type::hang_glider: control_hang_glider(w); break;
    case vehicle_type::para_glider: control_para_glider(w); break;
    case vehicle_type::ultra_light:
    case vehicle_type::glider:
    case vehicle_type::airplane: control_airplane(w); break;
    case vehicle_type::trike: control_trike(w); break;
    case vehicle_type::paraplane: control_paraplane(w); break;
    case vehicle_type::autogyro: control_autogyro(w); break;
    case vehicle_type::helicopter: control_helicopter(w); break;
    case vehicle_type::balloon: control_balloon(w); break;
    case vehicle_type::land: control_auto(w); break;
    case vehicle_type::boat: control_boat(w); break;
    case vehicle_type::sub: control_sub(w); break;
    default: break;
  }
}

namespace vehicle_controls {

// -------------------------------------------------------------------------- shared by both mappings

void clear_non_finite_controls(vehicle& v) {
  // Later clamps would not catch these values: every comparison with a NaN is false, so std::clamp
  // hands it back and it would go on into the elements and the step.
  for (float* c : {&v.stick_x, &v.stick_y, &v.rudder, &v.stick_x_lag, &v.stick_y_lag, &v.rudder_lag, &v.trim,
                   &v.flaps_pos, &v.spoilers_pos, &v.prop_pitch, &v.mixture, &v.flow, &v.ballast, &v.brake,
                   &v.main_sail_angle, &v.jib_angle, &v.spin_angle, &v.weight_shift_ctl, &v.speed_bar, &v.azipod1,
                   &v.azipod2, &v.bow_thruster, &v.stern_thruster})
    if (!std::isfinite(*c)) *c = 0;
  // At 0 a boat's throttle would be full astern.
  const float rest = v.type == vehicle_type::boat ? 0.5f : 0.0f;
  for (float* c : {&v.throttle, &v.throttle1, &v.throttle2})
    if (!std::isfinite(*c)) *c = rest;
}

// Softens the controls as speed and air density grow. With density 1.2, ref_speed 50 and airspeed
// 150, k is 180 / 90 = 2, so a stick at 0.5 becomes 0.25 / 2 = 0.125 and a full one 0.5.
void shape_controls(vehicle& v) {
  if (v.selected_control != 0 || v.auto_pilot) return;
  const float k = v.air_density * std::max(v.ref_speed, v.forward_airspeed) / (1.8f * v.ref_speed);
  // Written as a negation so that a NaN also leaves the controls as they are.
  if (!(k > 1)) return;
  // The power is taken of the magnitude and the sign put back, since a negative base with a
  // fractional exponent gives NaN.
  for (float* u : {&v.stick_x, &v.stick_y, &v.rudder}) *u = sign_of(*u) * std::pow(std::abs(*u), k) / k;
}

float flap_angle(const vehicle& v) { return v.flaps_pos * v.al_flaps + v.spoilers_pos * v.al_spoilers; }

float flap_drag(const vehicle& v) {
  const float gear = v.has_gear && v.gear_down ? v.cd_gear : 0.0f;
  return v.flaps_pos * v.cd_flaps + v.spoilers_pos * v.cd_spoilers + gear;
}

// Drag peaks as the speed nears ref_speed. The factor is about 1 at rest, 2.57 at 0.8 of
// ref_speed, 4.5 at ref_speed, where both branches meet, and settles at 2 well above it.
float hull_drag_factor(const vehicle& v) {
  const float r = std::abs(v.speed / v.ref_speed);
  const float bump = std::exp(-20 * (r - 1) * (r - 1));
  return r < 1 ? 1 + 3.5f * bump : 2 + 2.5f * bump;
}

void apply_thrusters(vehicle& v, std::int32_t now) {
  // One thruster beyond 0.1 is enough to go on, and then both count at their full values.
  if (!(std::abs(v.bow_thruster) > 0.1f || std::abs(v.stern_thruster) > 0.1f)) return;
  const float k = 0.01f * v.thruster_power * v.weight;
  const float fb = k * v.bow_thruster, fs = k * v.stern_thruster;
  // Without a model both lever arms are 0: the thrusters still push sideways but do not turn the
  // vehicle.
  const float z_min = v.model ? v.model->box_min.z : 0.0f, z_max = v.model ? v.model->box_max.z : 0.0f;
  const float z_mid = 0.5f * (z_min + z_max);
  const mat4& axes = body_axes(v);
  element& root = *v.root_element;
  // The arms are equal and opposite about the box's middle. With a box from -10 to 10, forces of
  // 100 and 100 give no moment, while 100 and -100 give 2000 and no sideways force.
  root.external_moment = (fb * (z_max - z_mid) + fs * (z_min - z_mid)) * axes.up();
  root.external_force = (fb + fs) * axes.right();
  // Renewed on each frame the thrusters are in use, so the push needs no explicit clearing once
  // they are released.
  root.external_until = now + 200;
  g_sound_manager.play_once(v.sounds[thruster_sound]);
}

void apply_reaction_control(vehicle& v, float dt) {
  vec3 t{0, 0, 0};
  if (v.stick_y < -0.2f) t.x = 0.2f;
  else if (v.stick_y > 0.2f) t.x = -0.2f;
  if (v.rudder < -0.2f) t.y = -0.2f;
  else if (v.rudder > 0.2f) t.y = 0.2f;
  if (v.stick_x < -0.2f) t.z = 0.2f;
  else if (v.stick_x > 0.2f) t.z = -0.2f;
  // An axis that fires contributes 0.2, so this returns only when all three controls lie within
  // their dead zone.
  if (!(length(t) > 0.1f)) return;
  g_sound_manager.play_once(v.sounds[thrust_sound]);
  // The rate grows with time held: half a second on one axis adds 0.1 to the angular velocity,
  // however far the stick is moved.
  v.root_element->angular_velocity += t * dt;
}

// Full flow takes the ballast from 0 to 1 in ten seconds; negative flow empties it at the same
// rate.
void integrate_ballast(vehicle& v, float dt) { v.ballast = std::clamp(v.ballast + 0.1f * v.flow * dt, 0.0f, 1.0f); }

// Sets the pitch of the sound but does not start it; the result tells the caller whether to play.
// The flow must exceed 0.04, where f reaches 1000.
bool tune_flow_sound(vehicle& v) {
  const float f = 25000 * std::abs(v.flow);
  if (!v.sounds[thrust_sound] || !(f > 1000)) return false;
  g_sound_manager.set_frequency(v.sounds[thrust_sound], static_cast<std::int32_t>(std::min(f, 200000.0f)));
  return true;
}

// Without a body frame the root element must exist, as it is read unchecked.
const mat4& body_axes(const vehicle& v) { return v.body_frame ? v.body_frame->world : v.root_element->world; }

float true_speed(const vehicle& v, const physics_world& w, float airspeed) {
  const vec3 forward = body_axes(v).forward();
  if (v.in_water) return dot(v.velocity - w.current(), forward);
  const bool surface_type = v.type == vehicle_type::land || v.type == vehicle_type::boat || v.type == vehicle_type::sub;
  if (surface_type || v.on_ground) return dot(v.velocity, forward);
  return airspeed;
}

// The mass frame takes the root's new placement at once, so what reads it later in the frame, such
// as follow_water_line, sees the stepped position.
void step_root(vehicle& v, physics_world& w) {
  v.root_element->step(w);
  if (!v.mass_frame) return;
  v.mass_frame->local = v.root_element->local;
  v.mass_frame->update_world();
}

void attach_hook_if_due(vehicle& v) {
  const element& root = *v.root_element;
  // The callback is tested last, just before its use, because it may be unset.
  if ((root.ground_touch_event || root.wheel_touch_event) && g_scene_proxie.deck_vehicle != 0 && v.hook_down &&
      g_scene_proxie.attach_hook)
    g_scene_proxie.attach_hook(v);
}

// With all_need_ballast a splash needs ballast above 0.5 on any type; without it only a sub does.
void follow_water_line(vehicle& v, physics_world& w, bool all_need_ballast) {
  if (v.crashed || !v.mass_frame) return;
  const frame& mass = *v.mass_frame;
  const frame& body = v.body_frame ? *v.body_frame : mass;
  const std::int32_t now = w.clock_ms();

  // The water at the bow, where last frame's water line ended (forward in plan).
  const float ahead = v.waterline_length;
  const float h = w.water_height(mass.get_x() + mass.local.m[2][0] * ahead, mass.get_z() + mass.local.m[2][2] * ahead);

  // How far up the hull's box the water stands, as one of the profile's 256 levels.
  const float scale = 255 / std::max(body.box_max.y - body.box_min.y, 1.0f);
  // With a box from -1 to 3, the body at height 0 and water at 1, the level is 2 * 63.75 = 127.5,
  // which picks profile entry 127.
  const float level = (h - body.get_y() - body.box_min.y) * scale;
  // Both limits are applied before the value is used as an index, and a NaN level fails the
  // comparison and gives 0.
  const int i = level >= 0 ? static_cast<int>(std::min(level, 255.0f)) : 0;
  const float reach = std::max(0.5f * (v.model ? v.model->box_max.z : 0.0f), v.profile[i]);
  // Closes only a share of the gap per frame: 2 short with a lag_factor of 0.1 moves it by 0.2.
  v.waterline_length += (reach - v.waterline_length) * v.lag_factor;

  // The depth of water over the bow's reference height, in hull depths; pitch times length
  // approximates how far the bow has risen.
  const float r = (h - (mass.get_y() + v.pitch * v.waterline_length - v.boat_cgy)) / v.hull_depth;
  // The bow spray and the hull wake leave the stem where the water meets it; the spray is thrown
  // harder with speed and lives longer the deeper the bow runs.
  const vehicle_effect_controls& effects = g_vehicle_effect_controls;
  if (v.sprinkle1 && effects.drive_bow_spray)
    effects.drive_bow_spray(*v.sprinkle1, v.waterline_length, std::max(std::min(25 * v.speed, 255.0f), 0.0f), r);
  if (v.wake1 && effects.set_wake_ahead) effects.set_wake_ahead(*v.wake1, v.waterline_length);
  // At r = 1 the factor is 1. With wave_resitance 0.5 an r of 1.4 gives 1.2, and a bow far out of
  // the water stops at 0.5.
  v.wave_factor = std::max(0.5f, 1 + v.wave_resitance * (r - 1));

  const bool ballast_ok = v.ballast > 0.5f || (!all_need_ballast && v.type != vehicle_type::sub);
  // A one-time request: it moves the next splash one spacing away and clears itself.
  if (v.splash_held) {
    v.splash_held = 0;
    v.splash_until = now + vehicle::splash_spacing_ms;
  }
  if (ballast_ok && r > v.splash_threshold && now > v.splash_until) {
    g_sound_manager.restart_sound(v.sounds[splash_sound]);
    v.splash_until = now + vehicle::splash_spacing_ms;
    if (v.sprinkle2 && v.visible && effects.burst_splash) {
      const float above = h - (v.smoke_frame ? v.smoke_frame->get_y() : 0.0f);
      effects.burst_splash(*v.sprinkle2, above, v.waterline_length, v.speed);
    }
  }
}

// -------------------------------------------------------------------------- the type routines' common parts

void turn(element* e, float yaw, float pitch, float roll) {
  if (e) e->set_yaw_pitch_roll(yaw, pitch, roll);
}

// Called every frame, this also silences the loop once the flow drops too low.
void play_flow_sound(vehicle& v) {
  if (tune_flow_sound(v)) g_sound_manager.play_looping(v.sounds[thrust_sound]);
  else g_sound_manager.stop_sound(v.sounds[thrust_sound]);
}

void map_motor(const vehicle& v, element* motor, float lever) {
  if (!motor) return;
  motor->engine_on = v.engine_on != 0;
  motor->throttle = v.engine_reverse ? -lever : lever;
  motor->rated_density = v.mixture;
  motor->pitch_control = v.prop_pitch;
}

void map_gear(vehicle& v, float nose_yaw, bool push, std::int32_t now) {
  // Without wheels the brakes are zeroed and the takeoff push is neither applied nor reset.
  if (v.has_skids || v.has_floats) {
    v.brake = 0;
    v.parking_brake = 0;
    return;
  }
  turn(v.gear_nose, nose_yaw, 0, 0);
  for (element* wheel : {v.gear_left, v.gear_right})
    if (wheel) wheel->brake = v.brake;
  if (!push) return;
  if (v.root_element->on_wheels && v.takeoff_push) {
    if (v.hook_element) {
      v.hook_element->external_force = body_axes(v).forward() * (0.25f * v.weight);
      v.hook_element->external_until = now + 200;
    }
  } else {
    // Once the wheels leave the ground the push is cancelled, so touching down again does not
    // restart it.
    v.takeoff_push = 0;
  }
}

// Steps the tree first and then fills the record from it, so the control inputs must already be on
// the elements when this is called.
void common_frame(vehicle& v, physics_world& w, const frame_readback& r) {
  step_root(v, w);
  const element& root = *v.root_element;
  const vec3 air = r.speed_element ? r.speed_element->relative_velocity : root.velocity - v.wind;
  const float airspeed = dot(air, body_axes(v).forward());
  v.load_factor = dot(root.force + vec3{0, v.weight, 0}, root.world.up()) / v.weight;

  switch (r.variant) {
    case angles::velocity: {
      // The velocity as the previous frame left it, in the new axes.
      const mat4& axes = v.mass_frame ? v.mass_frame->world : root.world;
      const float along = dot(axes.forward(), v.velocity);
      v.angle_of_attack = std::atan2(-dot(axes.up(), v.velocity), along);
      v.sideslip = std::atan2(dot(axes.right(), v.velocity), along);
      break;
    }
    case angles::stabiliser:
      // A missing stabiliser leaves the previous angle in the record.
      if (v.horiz_stab) v.angle_of_attack = v.horiz_stab->angle_of_attack - v.horiz_stab->wing_al0;
      if (v.vert_stab) v.sideslip = v.vert_stab->angle_of_attack - v.vert_stab->wing_al0;
      break;
    case angles::wing: {
      const bool para = v.type == vehicle_type::para_glider || v.type == vehicle_type::paraplane;
      if (para) {
        if (v.horiz_stab) v.angle_of_attack = v.horiz_stab->angle_of_attack - v.horiz_stab->wing_al0;
      } else if (v.wing_left && v.wing_right) {
        // The mean of both halves less the vehicle's wing_al0: 0.12 and 0.08 with -0.02 give 0.12.
        v.angle_of_attack = 0.5f * (v.wing_left->angle_of_attack + v.wing_right->angle_of_attack) - v.wing_al0;
      }
      if (v.wing_left && v.wing_right) v.stalled = v.wing_left->stalled || v.wing_right->stalled;
      if (r.sideslip_element) v.sideslip = r.sideslip_element->angle_of_attack;
      break;
    }
  }

  if (v.has_engine && r.motors != engines::none) {
    // A twin lacking one of its two engine elements keeps its old readings and does not fall back
    // to engine1.
    if (r.motors == engines::single_or_twin && v.twin_engines) {
      if (v.engine2 && v.engine3) {
        v.rpm1 = v.engine2->rpm;
        v.rpm2 = v.engine3->rpm;
        v.fuel = 0.5f * (v.engine2->fuel_left + v.engine3->fuel_left);
        v.engine_on = v.engine2->engine_on || v.engine3->engine_on;
        v.afterburner_on = v.engine2->afterburner_on || v.engine3->afterburner_on;
      }
    } else if (const element* m = v.engine1) {
      v.rpm = m->rpm;
      v.fuel = m->fuel_left;
      v.engine_on = m->engine_on;
      v.afterburner_on = m->afterburner_on;
    }
  }

  v.in_water = root.in_water;
  v.on_ground = root.on_ground || root.on_wheels;
  // Must stay below the velocity case above, which needs the old value, and ahead of true_speed,
  // which needs the new one.
  v.velocity = root.velocity;
  v.forward_airspeed = airspeed;
  v.speed = true_speed(v, w, airspeed);
}

}  // namespace vehicle_controls
