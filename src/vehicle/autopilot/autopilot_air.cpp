// The automatic-pilot laws of the aircraft: fixed wings (normal flight, and the pursuit of an
// engaged target), para gliders and paraplanes, helicopters and autogyros. Each holds the altitude
// set point through pitch and power and the commanded heading through bank, and writes the same
// control values a pilot does, with their *_set flags.
#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"

using namespace autopilot;

namespace {

constexpr float pi = 3.14159265f;
constexpr float steepest_climb_pitch = 0.785f;  // of the rate-of-climb hold
constexpr float descent_pitch = -0.15f;         // above the altitude band, or gliding above it

float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// The speed the fixed-wing gains are shaped by: never below the reference speed, itself taken as
// at least 1 m/s so that a reference of 0 still gives finite gains.
struct speed_shape {
  float v;  // m/s
  float r;  // reference speed over v, in (0, 1]
};

speed_shape shape_of(const vehicle& v) {
  const float reference = std::max(v.ref_speed, 1.0f);
  const float speed = std::isfinite(v.forward_airspeed) ? std::max(reference, v.forward_airspeed) : reference;
  return {speed, reference / speed};
}

// The bank to fly is the heading error times w within +-limit; the lateral channel flies it. In
// the air a rudder the law held is given back.
//
// On the wheels a bank turns nothing: it only leans the aircraft over its gear, and a rudder
// that follows the roll correction steers it into its own lean until a wing tip digs in. So on
// the ground the stick holds the wings level and the rudder, with the nose wheel, steers the
// heading: twice what the stick would be given for that bank, damped by the turn rate.
void fly_bank(vehicle& v, float g, float w, float limit, float step) {
  const float target = clamp(w * wrap_angle(v.ap_heading - v.heading), -limit, limit);
  if (v.on_ground) {
    v.stick_x = controller_step(v, lateral, -v.bank, {2 * g, 2 * g, 0.1f * g}, step, limit);
    v.stick_x_set = 1;
    v.rudder = clamp(2 * (2 * g * target - 2 * g * w * v.turn_rate), -1, 1);
    v.rudder_set = 1;
    return;
  }
  v.stick_x = controller_step(v, lateral, target - v.bank, {2 * g, 2 * g, 0.1f * g}, step, limit);
  v.stick_x_set = 1;
  if (v.rudder_set) {
    v.rudder = 0;
    v.rudder_set = 0;
  }
}

// A weight-shift pilot pushes a bar, so both senses are reversed: what the law wrote this frame
// is negated. What it did not write stays as the pilot or an earlier frame left it, else a held
// value would flip sign every frame.
void finish_fixed_wing(vehicle& v, bool wrote_x, bool wrote_y) {
  if (v.weight_shift) {
    if (wrote_x && v.stick_x_set) v.stick_x = clamp(-v.stick_x, -1, 1);
    if (wrote_y && v.stick_y_set) v.stick_y = clamp(-v.stick_y, -1, 1);
  } else {
    v.stick_x = clamp(v.stick_x, -1, 1);
    v.stick_y = clamp(v.stick_y, -1, 1);
  }
  v.throttle = clamp(v.throttle, 0, 1);
}

// What the stick may do against the load the airframe carries, as a pilot flying by the g meter:
// a fifth of the way from 1 g to each limit is kept in hand. Past half way to a limit the stick
// may pull (or push) further than the last frame left it only by as much as the load still has
// in hand, and past the margin it is eased back by the excess, whatever the law asks; so it
// creeps up to the margin rather than overshooting it. The airframe answers the stick some
// frames late, so the load is read with its trend: the instant value ahead of the fast meter by
// twice as much as it leads it. On the wheels the load is the gear's, not the stick's.
constexpr float load_kept_in_hand = 0.2f;
constexpr float ease_rate = 3;  // stick travel per second and g in hand or in excess

float limit_load(const vehicle& v, float stick, float last_stick, float step) {
  if (v.on_ground || !(step > 0) || !std::isfinite(v.load_factor) || !std::isfinite(v.g_load)) return stick;
  const float load = v.load_factor + 2 * (v.load_factor - v.g_load);
  const float ease = ease_rate * step;
  const auto margin = [](float limit, float part) { return 1 + part * (limit - 1); };
  if (v.max_g > 1 && load > margin(v.max_g, 0.5f))
    stick = std::min(stick, last_stick + ease * (margin(v.max_g, 1 - load_kept_in_hand) - load));
  if (v.min_g < 1 && load < margin(v.min_g, 0.5f))
    stick = std::max(stick, last_stick - ease * (load - margin(v.min_g, 1 - load_kept_in_hand)));
  return stick;
}

// The stick as the law left it last frame, in the law's sense (a weight-shift bar is reversed).
float last_stick_y(const vehicle& v) {
  const float y = std::isfinite(v.stick_y) ? std::clamp(v.stick_y, -1.0f, 1.0f) : 0.0f;
  return v.weight_shift ? -y : y;
}

void fixed_wing_normal(vehicle& v, physics_world& w) {
  const float step = simulated_step(w);
  const auto [speed, r] = shape_of(v);
  const float g = v.auto_pilot_gain * std::sqrt(25 / speed);
  float heading_gain = 2 / r, bank_limit = std::max(0.5f, 0.7f * std::acos(r * r));
  float climb_pitch = 0.5f - 0.3f * r, glide_pitch = 0;
  const float flap_allowance = std::max(0.0f, 0.1f * static_cast<float>(v.flaps - 1));
  float descent_throttle = 0.5f - flap_allowance, cruise_throttle = 0.75f - flap_allowance;
  if (v.weight_shift) {
    heading_gain = 1;
    bank_limit = 0.5f;
    climb_pitch = 0.15f;
    glide_pitch = -0.05f;
    descent_throttle = 0;
    cruise_throttle = 1;
  }
  // Banked, the same stick gives less pitch change: the gains grow as the bank's cosine falls.
  const float k = g / std::max(std::cos(v.bank), 0.1f);
  bool wrote_y = false;
  const float last_stick = last_stick_y(v);
  const auto pitch_to = [&](float target) {
    const float stick = controller_step(v, longitudinal, target - v.pitch, {2 * k, -0.5f * k, 0.1f * k}, step);
    v.stick_y = limit_load(v, stick, last_stick, step);
    v.stick_y_set = 1;
    wrote_y = true;
  };

  const bool climb = v.avoid_terrain_ahead(w);
  if (!(v.ap_flags & hold_altitude) && !climb) {
    if ((v.ap_flags & hold_climb) && v.engine_on) {
      pitch_to(clamp(v.aproc / speed, -steepest_climb_pitch, steepest_climb_pitch));
      v.throttle = controller_step(v, third, v.aproc - v.velocity.y, {0.5f * g, 0.1f * g, 0.1f * g}, step);
      v.throttle_set = 1;
    }
  } else if (!v.engine_on) {
    pitch_to(v.altitude <= v.ap_speed ? glide_pitch : descent_pitch);
  } else {
    // The band around the set point is +-v metres: the speed in m/s taken as metres.
    if (v.altitude < v.ap_speed - speed || climb) {
      v.throttle = ramp(v.throttle, 1, step);
      pitch_to(climb_pitch);
    } else if (v.altitude <= v.ap_speed + speed) {
      v.throttle = ramp(v.throttle, cruise_throttle, step);
      pitch_to(0.25f * (v.ap_speed - v.altitude) / speed);
    } else {
      v.throttle = ramp(v.throttle, descent_throttle, step);
      pitch_to(descent_pitch);
    }
    v.throttle_set = 1;
  }

  const bool steer = aircraft_heading_chain(v, climb);
  if (steer) fly_bank(v, g, heading_gain, bank_limit, step);
  finish_fixed_wing(v, steer, wrote_y);
}

// Pursuit of the engaged target: full power, the glide path toward the target's height (or the
// ground's, whichever is higher) and the bank toward the commanded heading every frame, at gains
// lowered by the load the airframe already carries.
void fixed_wing_pursuit(vehicle& v, physics_world& w) {
  const float step = simulated_step(w);
  const auto [speed, r] = shape_of(v);
  // Past its load limit by more than 1 g the aircraft gets no stick rather than a reversed one.
  const float allowance = std::max(0.0f, (v.max_g - v.g_slow + 1) / std::max(v.max_g, 1.0f));
  const float g = allowance * v.auto_pilot_gain * std::sqrt(25 / speed);
  const float heading_gain = 2 / r, bank_limit = std::max(0.75f, 0.85f * std::acos(r * r));

  const float ground = v.ground_height + w.origin_height();
  float path = clamp(std::atan2(std::max(ground, v.engage_target_alt) - v.altitude, v.engage_target_dist), -0.5f,
                     0.5f);
  if (v.avoid_terrain_ahead(w)) path += 0.25f;

  v.throttle = ramp(v.throttle, 1, step);
  v.throttle_set = 1;
  const float last_stick = last_stick_y(v);
  v.stick_y = limit_load(v, controller_step(v, longitudinal, path - v.pitch, {5 * g, -0.5f * g, 0.5f * g}, step),
                         last_stick, step);
  v.stick_y_set = 1;
  fly_bank(v, g, heading_gain, bank_limit, step);
  finish_fixed_wing(v, true, true);
}

// Helicopters and autogyros: the collective (or the power) by the height error, the disc at a
// small nose-down attitude, the bank toward the commanded heading; the helicopter's pedals damp
// the turn while the rotor's torque acts on the body.
void fly_rotorcraft(vehicle& v, physics_world& w, bool helicopter) {
  const float step = simulated_step(w);
  const bool climb = v.avoid_terrain_ahead(w);
  if ((v.ap_flags & hold_altitude) || climb) {
    float error;
    if (helicopter) error = (v.engine_on ? -0.05f : 0.0f) - v.pitch;
    else if (v.engine_on) error = clamp((v.ap_speed - v.altitude) / 50, -0.1f, 0.2f) - v.pitch;
    else error = clamp(-0.1f - v.pitch, -1, 1);
    v.stick_y = controller_step(v, longitudinal, error, {5, -0.1f, 0.05f}, step);
    v.stick_y_set = 1;
    if (v.engine_on) {
      // 0.75 at the set point, 1 from 16.7 m below it, 0 from 50 m above it.
      v.throttle = 0.75f * (v.ap_speed - v.altitude + 50) / 50;
      v.throttle_set = 1;
    }
  }
  if (aircraft_heading_chain(v, climb)) {
    // An autogyro flies straight only with a steady stick against its propeller's torque: its
    // integral reaches the stick's whole throw (1 / 0.1), where the bank limit held it to a
    // fortieth of it and left the heading 0.2 rad off the set one.
    const float reach = helicopter ? 0.25f : 10.0f;
    v.stick_x = controller_step(v, lateral, heading_error(v, 0.25f) - v.bank, {1, 0.1f, 0.1f}, step, reach);
    v.stick_x_set = 1;
  }
  if (helicopter && w.real_effects()) {
    v.rudder = controller_step(v, third, clamp(-v.turn_rate, -pi, pi), {5, 0.5f, 0.5f}, step);
    v.rudder_set = 1;
  }
  v.stick_x = clamp(v.stick_x, -1, 1);
  v.stick_y = clamp(v.stick_y, -1, 1);
  if (helicopter) v.rudder = clamp(v.rudder, -1, 1);
  v.throttle = clamp(v.throttle, 0, 1);
}

}  // namespace

void vehicle::autopilot_fixed_wing(physics_world& w) {
  // A script's pursuit flies whether or not the pilot is engaged.
  if (engage_mode) fixed_wing_pursuit(*this, w);
  else if (auto_pilot) fixed_wing_normal(*this, w);
}

void vehicle::autopilot_para_glider(physics_world& w) {
  if (!auto_pilot) return;
  const float step = simulated_step(w);
  const bool climb = avoid_terrain_ahead(w);
  if (((ap_flags & hold_altitude) || climb) && engine_on) {
    // Power by the height error, less ten times the pitch so that the pilot swinging under the
    // canopy does not pump the throttle.
    const float error = clamp((ap_speed - altitude + 25) / 25, -2, 2) - 10 * pitch;
    throttle = controller_step(*this, longitudinal, error, {1, 1, 0.1f}, step);
    throttle_set = 1;
  }
  if (aircraft_heading_chain(*this, climb)) {
    stick_x = controller_step(*this, lateral, heading_error(*this, 0.5f) - bank, {1, 0.1f, 0.1f}, step, 0.5f);
    stick_x_set = 1;
  }
  stick_x = clamp(stick_x, -1, 1);
  stick_y = clamp(stick_y, -1, 1);
  throttle = clamp(throttle, 0, 1);
}

void vehicle::autopilot_helicopter(physics_world& w) {
  if (auto_pilot) fly_rotorcraft(*this, w, true);
}

void vehicle::autopilot_autogyro(physics_world& w) {
  if (auto_pilot) fly_rotorcraft(*this, w, false);
}
