// The type routines of the aircraft and the balloon: their controls onto the standard slots of
// the builder's default tree, then the common frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "vehicle/control/vehicle_controls.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"

using namespace vehicle_controls;

namespace {

constexpr float half_pi = std::numbers::pi_v<float> / 2;
constexpr float rad_per_rpm = 0.10471976f;
constexpr float watts_per_hp = 745.7f;

void set_angle(element* e, float angle) {
  if (e) e->control_angle = angle;
}

// Steering of a nose wheel, turned the other way on a tail wheel.
float nose_steering(const vehicle& v) { return v.steer_angle * v.rudder * sign_of(v.nose_gear_z); }

// Hang gliders and trikes: the control bar moves with the lagged stick.
void map_control_bar(vehicle& v) {
  turn(v.frame_element, 0, 0.5f * v.stick_y_lag, 0.5f * v.stick_x_lag);
  set_angle(v.wing_left, -0.1f * v.stick_x_lag);
  set_angle(v.wing_right, 0.1f * v.stick_x_lag);
  set_angle(v.horiz_stab, 0.25f * v.stick_y_lag - v.trim);
}

// Para gliders and paraplanes: the brakes pull the wing halves, the trim moves the canopy, and a
// canopy that no longer lifts its load folds back over time.
void map_canopy(vehicle& v, float dt) {
  set_angle(v.wing_left, 0.25f * (v.stick_y_lag - v.stick_x_lag));
  set_angle(v.wing_right, 0.25f * (v.stick_y_lag + v.stick_x_lag));
  if (!v.frame_element) return;
  v.frame_element->set_position(0, v.wing_span, (v.trim - 0.1f) * v.wing_span);
  const float target = v.frame_element->force.y < 50 ? -half_pi : 0.0f;
  v.canopy_pitch += (target - v.canopy_pitch) * dt;
}

// The main rotor tilts with the lagged stick (autogyro and helicopter).
void tilt_main_rotor(vehicle& v) {
  v.rotor_tilt_pitch = v.rotor_tilt * v.stick_y_lag + v.trim;
  v.rotor_tilt_roll = v.rotor_tilt * v.stick_x_lag;
  turn(v.main_rotor, 0, -v.rotor_tilt_pitch, -v.rotor_tilt_roll);
}

void read_rotor(vehicle& v) {
  if (!v.main_rotor) return;
  v.rotor_speed = v.main_rotor->rotor_speed;
  v.rotor_torque = v.main_rotor->rotor_torque;
}

// Hang gliders, trikes, para gliders and paraplanes: the control bar or the canopy, the gear
// steered by `nose_yaw` (with the take-off push for the gliders), the motor, then the frame with
// the wing angles, read back from engine1.
void fly_light_aircraft(vehicle& v, physics_world& w, bool canopy, float nose_yaw, bool push) {
  if (canopy) map_canopy(v, w.real_frame_seconds());
  else map_control_bar(v);
  map_gear(v, nose_yaw, push, w.clock_ms());
  if (v.has_engine) map_motor(v, v.engine1, v.throttle);
  common_frame(v, w, {v.vert_stab, angles::wing, v.vert_stab, engines::single});
}

}  // namespace

void vehicle::control_hang_glider(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  fly_light_aircraft(*this, w, false, -stick_x, true);
}

void vehicle::control_trike(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  fly_light_aircraft(*this, w, false, nose_steering(*this), false);
}

void vehicle::control_para_glider(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  // The pilot's weight shift and speed bar move the centre of mass.
  root_element->dx = weight_shift_ctl;
  root_element->dz = speed_bar;
  fly_light_aircraft(*this, w, true, stick_x, true);
}

void vehicle::control_paraplane(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  fly_light_aircraft(*this, w, true, nose_steering(*this), false);
}

void vehicle::control_autogyro(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  tilt_main_rotor(*this);
  set_angle(vert_stab, 0.5f * rudder);
  map_gear(*this, nose_steering(*this), false, w.clock_ms());
  if (has_engine) {
    map_motor(*this, engine1, throttle);
    // On the ground the engine may spin the rotor up with a tenth of its power.
    if (main_rotor) {
      const bool pre_rotate = engine_on && on_ground && rotor_speed < spool_rpm * rad_per_rpm;
      main_rotor->rotor_torque =
          pre_rotate ? std::min(throttle, 0.1f) * motor_hp * watts_per_hp / std::max(rotor_speed, 1.0f) : 0.0f;
    }
    turn(engine1, 0.5f * rudder, 0, 0);
  }
  common_frame(*this, w, {vert_stab, angles::stabiliser, nullptr, engines::single});
  read_rotor(*this);
}

void vehicle::control_helicopter(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  tilt_main_rotor(*this);
  if (main_rotor) {
    main_rotor->engine_on = engine_on != 0;
    main_rotor->control_angle = rotor_alm * throttle;  // collective
  }
  if (tail_rotor) {
    tail_rotor->rotor_speed = 5 * rotor_speed;
    tail_rotor->control_angle = rotor_alm * rudder;
  }
  map_gear(*this, nose_steering(*this), false, w.clock_ms());
  common_frame(*this, w, {vert_stab, angles::stabiliser, nullptr, engines::none});
  read_rotor(*this);
  if (main_rotor) {
    fuel = main_rotor->fuel_left;
    engine_on = main_rotor->engine_on;
    // The rotor's tip speed, 200 m/s showing rpm_max.
    rpm = 0.005f * main_rotor->rotor_speed * rotor_radius * rpm_max;
  }
}

void vehicle::control_airplane(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  const std::int32_t now = w.clock_ms();
  shape_controls(*this);
  const float lift = flap_angle(*this), drag = flap_drag(*this);
  set_angle(vert_stab, wing_alm * rudder);
  set_angle(horiz_stab, -trim - wing_alm * stick_y);
  if (wing_left && wing_right) {
    wing_left->control_angle = lift + 0.1f * stick_x;
    wing_right->control_angle = lift - 0.1f * stick_x;
    wing_left->control_stall = lift - 0.1f * sideslip;
    wing_right->control_stall = lift + 0.1f * sideslip;
    wing_left->control_drag = wing_right->control_drag = drag;
  }

  if (has_engine) {
    // The flap lever turns vectored thrust down.
    auto drive = [&](element* motor, float lever) {
      map_motor(*this, motor, lever);
      if (has_vector) turn(motor, 0, -half_pi * flaps_pos, 0);
    };
    if (twin_engines) {
      drive(engine2, throttle1);
      drive(engine3, throttle2);
    } else {
      drive(engine1, throttle);
    }
  }

  if (has_floats) {
    turn(gear_nose, nose_steering(*this), 0, half_pi);  // the water rudder
    brake = 0;
    parking_brake = 0;
  } else {
    map_gear(*this, nose_steering(*this), false, now);
  }

  // Reaction control above the atmosphere, or with vectored thrust turned down.
  if ((has_rcs && !g_app.below_high_alt) || (has_vector && flaps_pos > 0.9f))
    apply_reaction_control(*this, w.real_frame_seconds());

  common_frame(*this, w, {vert_body, angles::wing, vert_body, engines::single_or_twin});
  attach_hook_if_due(*this);
}

void vehicle::control_balloon(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  if (!is_hot_air) {
    // A gas balloon steers like an airship.
    rudder_anim = -0.5f * stick_x_lag;
    set_angle(vert_stab, wing_alm * stick_x);
    set_angle(horiz_stab, -wing_alm * stick_y);
  }
  play_flow_sound(*this);
  if (horiz_body) horiz_body->throttle = -flow;
  integrate_ballast(*this, w.real_frame_seconds());
  if (has_engine) map_motor(*this, engine1, throttle);
  common_frame(*this, w, {horiz_body, angles::velocity, nullptr, engines::single});
  if (horiz_body) {
    fuel = has_engine && engine1 ? engine1->fuel_left : horiz_body->fuel_left;
    body_temp = horiz_body->temp_gas;
    volume = horiz_body->volume;
  }
}
