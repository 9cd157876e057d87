// The automatic-pilot laws of the vehicles on and in the water, on land and in a balloon's
// basket: a speed by throttle and brakes and a heading by the helm, or an altitude by the burner
// or the elevator. A towed land vehicle follows what tows it, pilot or not.
#include <algorithm>
#include <cmath>

#include "scene_graph/frame.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using autopilot::controller_step;
using autopilot::gains;

namespace {

// The heading limit of every law here, and the bound of its integral.
constexpr float steer_limit = 1.5f;

// The helm toward `ap_heading` on the lateral channel; astern the error is measured the other way.
void steer(vehicle& v, gains k, float step, bool astern) {
  const float e = autopilot::heading_error(v, steer_limit, astern);
  v.stick_x = controller_step(v, autopilot::lateral, e, k, step, steer_limit);
  v.stick_x_set = 1;
}

void clamp_helm_and_throttle(vehicle& v) {
  v.stick_x = std::clamp(v.stick_x, -1.0f, 1.0f);
  v.throttle = std::clamp(v.throttle, 0.0f, 1.0f);
}

bool heading_held(const vehicle& v) { return (v.ap_flags & autopilot::hold_heading) != 0; }
bool speed_held(const vehicle& v) { return v.engine_on && (v.ap_flags & autopilot::hold_altitude); }

// A land vehicle on a tow steers toward what pulls it: the far end's bearing from the cable's end.
bool follow_tow(vehicle& v) {
  const element* cable = v.tow_element;
  if (!cable || !(cable->attached_frame || cable->attached_element)) return false;
  const vec3 target = cable->attached_frame ? cable->attached_frame->get_position() : cable->attached_element->position;
  const vec3 d = target - cable->position;
  const float e = wrap_angle(std::atan2(d.x, d.z) - v.heading);
  // Left unclamped: the mapping takes it as it is.
  v.stick_x = sign_of(e) * std::sqrt(std::fabs(e));
  v.stick_x_set = 1;
  return true;
}

}  // namespace

void vehicle::autopilot_boat(physics_world& w) {
  if (!auto_pilot) return;
  const float step = autopilot::simulated_step(w);
  const float g = auto_pilot_gain;
  if (avoid_ground(w) || limit_upwind() || take_target_heading() || heading_held(*this))
    steer(*this, {g, -0.1f * g, 0.1f * g}, step, speed < 0);
  if (speed_held(*this)) {
    // The integral is held where its term alone spans the throttle. Unbounded, a set point above
    // the top speed wound it up for as long as it was held, and a lower one set afterwards found
    // the throttle stuck full for minutes.
    const gains k{g, -0.01f * g, 0.1f * g};
    const float sum_limit = k.ki > 0 ? 1 / k.ki : autopilot::no_limit;
    autopilot::brake_and_throttle(
        *this, controller_step(*this, autopilot::longitudinal, ap_speed - speed, k, step, sum_limit));
  }
  clamp_helm_and_throttle(*this);
}

void vehicle::autopilot_auto(physics_world& w) {
  if (follow_tow(*this)) return;
  if (!auto_pilot) return;
  const float step = autopilot::simulated_step(w);
  // Gentler the faster it goes.
  const float k = 10 / std::max(speed, 10.0f);
  const bool on_road = auto_sail_road && g_scene_proxie.follow_road && g_scene_proxie.follow_road(*this);
  if (!on_road && (take_target_heading() || heading_held(*this))) steer(*this, {k, -0.1f * k, 0.1f * k}, step, speed < 0);
  if (speed_held(*this)) {
    // A negative set point drives astern: the gear is reversed and the error measured backwards.
    const bool astern = ap_speed < 0;
    engine_reverse = astern ? 1 : 0;
    const float e = astern ? water_speed - ap_speed : ap_speed - water_speed;
    autopilot::brake_and_throttle(
        *this, controller_step(*this, autopilot::longitudinal, e, {0.1f * k, -0.01f * k, 0.01f * k}, step));
  }
  clamp_helm_and_throttle(*this);
}

void vehicle::autopilot_sub(physics_world& w) {
  if (!auto_pilot) return;
  const float step = autopilot::simulated_step(w);
  // Large hulls answer the throttle slowly, fast ones the helm strongly.
  const float kt = 10 / std::max(size, 10.0f);
  const float ks = 10 / std::max(speed, 10.0f);
  if (avoid_ground(w) || take_target_heading() || heading_held(*this))
    steer(*this, {ks, -0.1f * ks, 0.1f * ks}, step, false);
  if (speed_held(*this))
    autopilot::brake_and_throttle(
        *this, controller_step(*this, autopilot::longitudinal, ap_speed - speed, {kt, -0.1f * kt, 0.1f * kt}, step));
  clamp_helm_and_throttle(*this);
}

void vehicle::autopilot_balloon(physics_world& w) {
  if (!auto_pilot) return;
  const float step = autopilot::simulated_step(w);
  if (avoid_ground(w) || take_target_heading() || heading_held(*this)) {
    steer(*this, {1, -0.1f, 0.1f}, step, false);
    stick_x = std::clamp(stick_x, -1.0f, 1.0f);
  }
  // Without fuel there is nothing to climb or hold height with.
  if (!(fuel > 0) || !(ap_flags & autopilot::hold_altitude)) return;
  if (is_hot_air) {
    // A climb rate of up to 5 m/s toward the set point, full 100 m from it; the burner is the
    // negative flow.
    const float e = 5 * std::clamp((ap_speed - altitude) / 100, -1.0f, 1.0f) - vertical_speed;
    flow = std::clamp(-controller_step(*this, autopilot::longitudinal, e, {0.2f, -0.02f, 0}, step), -1.0f, 1.0f);
    flow_set = 1;
  } else {
    // An airship: full power, and a pitch of up to 0.35 rad toward the set point, full 10 m from it.
    throttle = autopilot::ramp(throttle, 1, step);
    const float e = 0.35f * std::clamp((ap_speed - altitude) / 10, -1.0f, 1.0f) - pitch;
    stick_y = std::clamp(controller_step(*this, autopilot::longitudinal, e, {1, -0.1f, 0.1f}, step), -1.0f, 1.0f);
    stick_y_set = 1;
    throttle_set = 1;
    throttle = std::clamp(throttle, 0.0f, 1.0f);
  }
}
