// The mapping by element: every listed element takes its control-dependent values by its control
// code, then the tree steps once and the record reads the stepped state back.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "vehicle/control/vehicle_controls.h"
#include "vehicle/control/water_line.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"

using namespace vehicle_controls;

namespace {

constexpr float half_pi = std::numbers::pi_v<float> / 2;
constexpr float rad_per_rpm = 0.1047198f;
constexpr float watts_per_hp = 745.7f;

bool steered_by_stick(std::int32_t type) {
  return type == vehicle_type::boat || type == vehicle_type::sub || type == vehicle_type::balloon;
}
bool para(std::int32_t type) { return type == vehicle_type::para_glider || type == vehicle_type::paraplane; }
// Twin engines: the first (right) engine lies right of the centre line; one on it is the left.
bool right_side(const element& e) { return e.local.m[3][0] > 0; }

// The main rotor: tilt by the lagged stick, collective or pre-rotation.
void map_main_rotor(vehicle& v, element& e) {
  v.rotor_tilt_pitch = v.rotor_tilt * v.stick_y_lag + v.trim;
  v.rotor_tilt_roll = v.rotor_tilt * v.stick_x_lag;
  e.set_yaw_pitch_roll(0, -v.rotor_tilt_pitch, -v.rotor_tilt_roll);
  if (e.rotor_powered) {
    e.engine_on = v.engine_on != 0;
    e.control_angle = v.rotor_alm * v.throttle;
  } else if (v.engine_on && v.on_ground && v.rotor_speed < v.spool_rpm * rad_per_rpm) {
    // Power over angular speed gives torque, with the lever counting for a tenth at most. The
    // floor of 1 rad/s bounds the division while the rotor stands: at 100 hp and half throttle the
    // torque is 0.1 * 100 * 745.7 / 1 = 7457, and at 20 rad/s it is 372.85.
    e.rotor_torque = std::min(v.throttle, 0.1f) * e.motor_hp * watts_per_hp / std::max(v.rotor_speed, 1.0f);
  } else {
    e.rotor_torque = 0;
  }
}

// Engines and vectored engines; a vectored nozzle turns, and its component's flames with it.
void map_engine(vehicle& v, element& e) {
  const float lever = v.twin_engines ? (right_side(e) ? v.throttle1 : v.throttle2) : v.throttle;
  const bool boat = v.type == vehicle_type::boat;
  e.engine_on = v.engine_on != 0;
  // A boat's lever works both ways from its middle: 0.75 gives 0.5 ahead, 0.5 gives nothing and
  // 0.25 gives 0.5 astern. engine_reverse acts on the other types only.
  e.throttle = boat ? 2 * lever - 1 : (v.engine_reverse ? -lever : lever);
  e.rated_density = v.mixture;
  e.pitch_control = v.prop_pitch;
  if (e.control == control_code::engine) {
    // The product is minus the square of (1 - lever), so the turn is 0 at full ahead, a quarter of
    // -prop_walk at the middle and the whole of it at full astern.
    if (boat && v.prop_walk != 0) e.set_yaw_pitch_roll((lever - 1) * (1 - lever) * v.prop_walk, 0, 0);
    return;
  }

  if (boat || v.type == vehicle_type::sub) {
    float yaw = -v.stick_x * v.thrust_angle;
    if (v.twin_engines && v.has_azipods) yaw = right_side(e) ? v.azipod1 : v.azipod2;
    else if (v.twin_engines && e.throttle < 0) yaw = 0;  // astern the twins push straight
    e.set_yaw_pitch_roll(yaw, 0, 0);
  } else {
    e.set_yaw_pitch_roll(0, -half_pi * v.flaps_pos, 0);
    // Set while the elements are being mapped and read right after that loop, so reaction control
    // acts in the same frame in which flaps_pos passes 0.9.
    v.has_rcs = v.flaps_pos > 0.9f ? 1 : 0;
  }
  // Runs after the nozzle has turned, so the flames take this frame's direction.
  if (v.component_count != 0)
    for (int i = 0; i < std::clamp(v.flame_count, 0, vehicle::max_effects); ++i)
      if (v.flames[i] && v.flame_component[i] == e.component) v.flames[i]->local = e.local;
}

void map_element(vehicle& v, element& e, float flap, float drag, bool& ballast_flag) {
  const float wing_alm = e.wing_alm;
  switch (e.control) {
    case control_code::wingl:
      // With flap at 0.2 and stick_x at 1 the left wing gets 0.3 and the right one 0.1. The para
      // types use the lagged stick and leave the flap angle out.
      e.control_angle = para(v.type) ? 0.25f * (v.stick_y_lag + v.stick_x_lag) : flap + 0.1f * v.stick_x;
      // This sideslip is the previous frame's; control_elements works out the new one after the
      // step.
      e.control_stall = flap - 0.1f * v.sideslip;
      e.control_drag = drag;
      break;
    case control_code::wingr:
      e.control_angle = para(v.type) ? 0.25f * (v.stick_y_lag - v.stick_x_lag) : flap - 0.1f * v.stick_x;
      e.control_stall = flap + 0.1f * v.sideslip;
      e.control_drag = drag;
      break;
    case control_code::aileronl: e.control_angle = wing_alm * v.stick_x; break;
    case control_code::aileronr: e.control_angle = -wing_alm * v.stick_x; break;
    // Elevons mix roll and pitch: with stick_x and stick_y both at 0.5 the two cancel on the left
    // and add up to -wing_alm on the right, before trim.
    case control_code::elevonl: e.control_angle = wing_alm * (v.stick_x - v.stick_y) - v.trim; break;
    case control_code::elevonr: e.control_angle = wing_alm * (-v.stick_x - v.stick_y) - v.trim; break;
    case control_code::vtaill: e.control_angle = wing_alm * (v.rudder - v.stick_y) - v.trim; break;
    case control_code::vtailr: e.control_angle = wing_alm * (-v.rudder - v.stick_y) - v.trim; break;
    case control_code::elevator: e.control_angle = -wing_alm * v.stick_y - v.trim; break;
    case control_code::canard: e.control_angle = wing_alm * v.stick_y + v.trim; break;
    case control_code::rudder: e.control_angle = wing_alm * (steered_by_stick(v.type) ? v.stick_x : v.rudder); break;
    case control_code::weight: e.set_yaw_pitch_roll(0, 0.5f * v.stick_y_lag, 0.5f * v.stick_x_lag); break;
    case control_code::parawing: e.set_position(0, v.wing_span, (v.trim - 0.1f) * v.wing_span); break;
    // Multiplying by the magnitude keeps the sign and softens the centre: half rudder turns the
    // wheel by a quarter of steer_angle. The tail wheel takes the opposite sign.
    case control_code::nosew: e.set_yaw_pitch_roll(v.steer_angle * v.rudder * std::abs(v.rudder), 0, 0); break;
    case control_code::tailw: e.set_yaw_pitch_roll(-v.steer_angle * v.rudder * std::abs(v.rudder), 0, 0); break;
    case control_code::steer: e.set_yaw_pitch_roll(v.steer_angle * v.stick_x * std::abs(v.stick_x), 0, 0); break;
    case control_code::flap: e.control_angle = wing_alm * v.flaps_pos; break;
    case control_code::spoiler: e.control_angle = wing_alm * v.spoilers_pos; break;
    case control_code::mrotor: map_main_rotor(v, e); break;
    case control_code::trotor:
      // The record's rotor_speed is what read_back_elements took from the main rotor after the
      // previous step, so the tail rotor runs at five times that.
      e.rotor_speed = 5 * v.rotor_speed;
      e.control_angle = v.rotor_alm * v.rudder;
      break;
    case control_code::engine:
    case control_code::vector: map_engine(v, e); break;
    case control_code::flow:
      e.throttle = -v.flow;
      ballast_flag = true;
      break;
    case control_code::ballast:
      // Uses the ballast from before integrate_ballast, which runs after the loop. Half ballast
      // gives an eighth of the weight.
      e.max_float = 0.25f * v.ballast * v.weight;
      ballast_flag = true;
      break;
    case control_code::brake: e.brake = v.brake; break;
    // A sail draws nothing with the wind from near the bow; the spinnaker only with it from astern.
    case control_code::main:
      e.set_yaw_pitch_roll(v.main_sail_angle, 0, half_pi);
      e.enabled = std::abs(v.wind_angle) > 0.25f;
      break;
    case control_code::jib:
      e.set_yaw_pitch_roll(v.jib_angle, 0, half_pi);
      e.enabled = std::abs(v.wind_angle) > 0.25f;
      break;
    case control_code::spin:
      e.set_yaw_pitch_roll(v.spin_angle, 0, half_pi);
      e.enabled = std::abs(v.wind_angle) > 2.5f && v.spinnaker;
      break;
    // A combined factor of 1 gives no control drag. At ref_speed hull_drag_factor is 4.5, so with
    // wave_factor 1 the result is 3.5 times wing_cd0. wave_factor dates from the previous frame's
    // follow_water_line.
    case control_code::hull: e.control_drag = e.wing_cd0 * (hull_drag_factor(v) * v.wave_factor - 1); break;
    default: break;
  }
}

// Engine, rotor and envelope state back into the record.
void read_back_elements(vehicle& v, int count) {
  // Cleared first because twin engines and a powered rotor join their flags by or. This has to
  // wait until after the step, as the mapping reads the old engine_on.
  v.afterburner_on = 0;
  v.engine_on = 0;
  for (int i = 0; i < count; ++i) {
    const element* e = v.elements[i];
    if (!e) continue;
    switch (e->control) {
      case control_code::mrotor:
        v.rotor_speed = e->rotor_speed;
        v.rotor_torque = e->rotor_torque;
        if (e->rotor_powered) {
          v.fuel = e->fuel_left;
          v.engine_on |= e->engine_on;
          v.rpm = 0.005f * e->rotor_speed * v.rotor_radius * v.rpm_max;
        }
        break;
      case control_code::engine:
      case control_code::vector:
        if (v.twin_engines) {
          (right_side(*e) ? v.rpm1 : v.rpm2) = e->rpm;
          v.fuel = e->fuel_left;
          v.engine_on |= e->engine_on;
          v.afterburner_on |= e->afterburner_on;
        } else {
          v.rpm = e->rpm;
          v.fuel = e->fuel_left;
          v.engine_on = e->engine_on;
          v.afterburner_on = e->afterburner_on;
        }
        break;
      case control_code::flow:
        v.body_temp = e->temp_gas;
        v.volume = e->volume;
        break;
      default: break;
    }
  }
}

}  // namespace

void vehicle::control_elements(physics_world& w) {
  const int count = std::clamp(element_count, 0, max_elements);
  if (count < 2 || !root_element) return;
  clear_non_finite_controls(*this);
  const std::int32_t now = w.clock_ms();
  const float dt = w.real_frame_seconds();

  // Rewrites the stick and rudder in place, so it must come before the loop that hands them to the
  // elements.
  if (type == vehicle_type::airplane) shape_controls(*this);
  if (steered_by_stick(type)) {
    rudder_anim = -0.5f * stick_x_lag;
    apply_thrusters(*this, now);
  }
  if (type == vehicle_type::para_glider) {
    root_element->dx = weight_shift_ctl;
    root_element->dz = speed_bar;
  }

  const float flap = flap_angle(*this), drag = flap_drag(*this);
  bool ballast_flag = false;
  for (int i = 0; i < count; ++i)
    if (elements[i]) map_element(*this, *elements[i], flap, drag, ballast_flag);

  if (has_rcs) apply_reaction_control(*this, dt);
  if (ballast_flag) {
    integrate_ballast(*this, dt);
    if (tune_flow_sound(*this)) g_sound_manager.play_once(sounds[thrust_sound]);
  }

  step_root(*this, w);

  read_back_elements(*this, count);
  const element& root = *root_element;
  const mat4& axes = body_axes(*this);
  // velocity is still the previous frame's here, measured against the axes the step has just
  // produced; the new one is stored further down.
  const vec3 air = velocity - wind;
  const float along = dot(air, axes.forward());
  // Adding the weight back makes an upright vehicle with no net force read 1, and one falling
  // freely read 0.
  load_factor = dot(root.force + vec3{0, weight, 0}, axes.up()) / weight;
  angle_of_attack = std::atan2(-dot(air, axes.up()), along);
  sideslip = std::atan2(dot(air, axes.right()), along);
  // The speed condition keeps a vehicle that hardly moves, whose angle means little, from reading
  // as stalled.
  stalled = angle_of_attack > wing_alm && along > 1;
  in_water = root.in_water;
  on_ground = root.on_ground || root.on_wheels;
  velocity = root.velocity;
  forward_airspeed = along;
  // true_speed reads in_water, on_ground and velocity from the record, so those must be stored
  // before this call.
  speed = true_speed(*this, w, along);

  attach_hook_if_due(*this);

  if (crashed || (type != vehicle_type::boat && type != vehicle_type::sub)) return;
  follow_water_line(*this, w, true);
}
