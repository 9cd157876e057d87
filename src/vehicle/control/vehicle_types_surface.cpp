// The type routines of the land vehicle, the boat and the submarine: their controls onto the
// standard slots of the builder's default tree, the common frame, and the hulls' water line.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene_graph/frame.h"
#include "vehicle/control/vehicle_controls.h"
#include "vehicle/control/water_line.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"

using namespace vehicle_controls;

namespace {

constexpr float half_pi = std::numbers::pi_v<float> / 2;

void set_angle(element* e, float angle) {
  if (e) e->control_angle = angle;
}

// A boat's motor: its centred lever gives ahead and astern; no reverse switch.
void map_boat_motor(const vehicle& v, element* motor, float lever) {
  if (!motor) return;
  motor->throttle = 2 * lever - 1;
  motor->engine_on = v.engine_on != 0;
  motor->rated_density = v.mixture;
  motor->pitch_control = v.prop_pitch;
}

// Turned props steer with the stick; fixed ones walk the stern sideways, most when going astern.
float boat_motor_yaw(const vehicle& v, float lever) {
  if (v.attach_props) return -v.stick_x * v.thrust_angle;
  return -(1 - lever) * (1 - lever) * v.prop_walk;
}

// The eye point in the hull's own axes, where the root element's children sit: the view frame
// hangs under the body frame, which the builder moves off the centre of mass (down by the centre
// of mass's height, along by the model's middle). Its own place alone would put the crew that much
// too high, and a weight high up is what rolls a boat over.
vec3 eye_in_hull(const vehicle& v) {
  vec3 eye = v.view_frame->local.position();
  for (const frame* f = v.view_frame->parent; f != v.mass_frame; f = f->parent) {
    if (!f) return v.view_frame->local.position();  // not under the hull: as placed
    eye = transform_coord(eye, f->local);
  }
  return eye;
}

}  // namespace

void vehicle::control_auto(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  const float steer = steer_angle * stick_x * std::abs(stick_x);
  turn(gear_nose, steer, 0, 0);
  turn(gear_nose2, steer, 0, 0);
  set_angle(vert_body, wing_alm * stick_x);
  if (has_engine) map_motor(*this, engine1, throttle);
  for (element* wheel : {gear_left, gear_right, gear_nose, gear_nose2})
    if (wheel) wheel->brake = brake;
  common_frame(*this, w, {vert_body, angles::velocity, nullptr, engines::single});
}

void vehicle::control_boat(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  rudder_anim = -0.5f * stick_x_lag;
  set_angle(vert_stab, 0.5f * stick_x);
  if (has_catamaran) set_angle(vert_stab2, 0.5f * stick_x);
  brake = 0;
  parking_brake = 0;

  if (has_engine) {
    if (twin_engines) {
      map_boat_motor(*this, engine2, throttle1);
      map_boat_motor(*this, engine3, throttle2);
      if (has_azipods) {
        turn(engine2, azipod1, 0, 0);
        turn(engine3, azipod2, 0, 0);
      } else if (attach_props || prop_walk != 0) {
        turn(engine2, boat_motor_yaw(*this, throttle1), 0, 0);
        turn(engine3, boat_motor_yaw(*this, throttle2), 0, 0);
      }
    } else {
      map_boat_motor(*this, engine1, throttle);
      if (attach_props || prop_walk != 0) turn(engine1, boat_motor_yaw(*this, throttle), 0, 0);
    }
  }

  // The keel's drag climbs to the hull speed and stays higher past it.
  const float hull = hull_drag_factor(*this);
  for (element* keel : {vert_body, has_catamaran ? vert_body2 : nullptr})
    if (keel) keel->control_drag = keel->wing_cd0 * (hull * wave_factor - 1);

  apply_thrusters(*this, w.clock_ms());

  if (has_sails) {
    turn(main_sail_element, main_sail_angle, 0, half_pi);
    turn(jib_element, jib_angle, 0, half_pi);
    turn(spinnaker_element, spin_angle, 0, half_pi);
  }

  // The crew's weight follows the eye point.
  if (crew_mass_element && view_frame) {
    const vec3 at = crew_mass_element->local.position();
    const vec3 to = eye_in_hull(*this);
    crew_mass_element->set_position(at.x + (to.x - at.x) * lag_factor, at.y + (to.y - at.y) * lag_factor,
                                     at.z + (to.z - at.z) * lag_factor);
  }

  common_frame(*this, w, {vert_body, angles::velocity, nullptr, engines::single_or_twin});
  follow_water_line(*this, w, false);
}

void vehicle::control_sub(physics_world& w) {
  if (!root_element) return;
  clear_non_finite_controls(*this);
  rudder_anim = -0.5f * stick_x_lag;
  set_angle(vert_stab, 0.5f * stick_x);
  set_angle(horiz_stab, -0.5f * stick_y);
  brake = 0;
  parking_brake = 0;

  play_flow_sound(*this);
  integrate_ballast(*this, w.real_frame_seconds());
  // The twelve hull points carry up to three times the weight with full tanks of air.
  const float lift = 0.25f * ballast * weight;
  int points = 0;
  for (element* e = root_element->first_child; e && points < 12; e = e->next_sibling, ++points) e->max_float = lift;

  if (has_engine) map_motor(*this, engine1, throttle);
  common_frame(*this, w, {vert_body, angles::velocity, nullptr, engines::single});
  follow_water_line(*this, w, false);
}
