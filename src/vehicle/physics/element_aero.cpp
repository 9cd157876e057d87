// Aerodynamic and mass elements: lifting surfaces (and hydrofoils), drag bodies, the body's
// weight with its offset centre of mass, balloons, and point masses.
#include <algorithm>
#include <cmath>

#include "vehicle/physics/element.h"
#include "vehicle/physics/element_laws.h"
#include "vehicle/physics/physics_world.h"

using element_laws::clamp_between;

namespace {
// Colder gas than this has no density: the envelope stays one kelvin above absolute zero.
constexpr float coldest_gas = -272.15f;
}  // namespace

void element::step_wing(physics_world& w, float dt) {
  sample_medium(w);
  const vec3 X = world.right(), Y = world.up(), Z = world.forward();
  const vec3 v = relative_velocity;
  wing_vx = dot(v, X);
  wing_vy = dot(v, Y);
  wing_vz = dot(v, Z);
  // The propeller's slipstream blows over rudders and elevators only.
  if (prop_wash > 0 && (control == control_code::rudder || control == control_code::elevator))
    wing_vz += get_root()->wash_speed * prop_wash;

  const float V = std::sqrt(wing_vy * wing_vy + wing_vz * wing_vz);  // the span component does not count
  airspeed = V;
  const float q = 0.5f * density * V * V;
  if (V < 0.5f)
    angle_of_attack += (wing_al0 + control_angle - angle_of_attack) * dt;
  else
    angle_of_attack = std::atan2(-wing_vy, wing_vz) + wing_al0 + control_angle;

  if (altitude > 100000) {
    stalled = false;
    return;
  }

  const vec3 D = normalize(-v);
  const vec3 L = cross(X, D);
  const float s = std::sin(angle_of_attack);
  const float s2 = std::sin(2 * angle_of_attack);
  const float h = std::max(std::sin(wing_alm + control_stall), 0.1f);
  float cl = 0.5f * wing_cla * s2;
  const float cd = (wing_cdi * cl * cl + wing_cd0 + control_drag) * (1 - std::fabs(s)) + s * s;
  if (std::fabs(s) > h) {
    // Past the stall the lift blends toward a flat plate's.
    const float t = clamp_between((std::fabs(s) - h) / h, 0, 1);
    cl = t * s2 + (1 - t) * cl;
    stalled = true;
  } else {
    stalled = false;
  }
  if (positive_cl) cl = std::max(cl, 0.0f);
  force += (q * wing_sur * lift_factor) * (cl * L + cd * D);
}

void element::step_drag(physics_world& w, float) {
  sample_medium(w);
  // The angles are from the velocity over the ground, the force from the air's.
  drag_vx = dot(velocity, world.right());
  drag_vy = dot(velocity, world.up());
  drag_vz = dot(velocity, world.forward());
  angle_of_attack = std::atan2(-drag_vy, drag_vz);
  sideslip = std::atan2(drag_vx, drag_vz);
  const vec3 v = relative_velocity;
  airspeed = length(v);
  const float q = 0.5f * density * airspeed * airspeed;
  force += (q * wing_sur * wing_cd0) * normalize(-v);
}

void element::step_body(float) {
  force.y -= mass * gravity;
  const vec3 offset{dx, dy, dz};
  if (length(offset) > 0.1f) {
    const vec3 d = dx * world.right() + dy * world.up() + dz * world.forward();
    const vec3 f = -mass * acceleration - vec3{0, mass * gravity, 0};
    moment += cross(d, f);
  }
}

void element::step_balloon(physics_world& w, float dt) {
  sample_medium(w);
  const float rho = density;
  // A valve opens from shut: a lever below zero burns nothing (and makes no fuel).
  const float burned = std::max(throttle, 0.0f) * dt;
  if (is_hot_air) {
    if (fuel_left > 0) {
      temp_gas += (input_rate * throttle - output_rate) * dt;
      fuel_left -= burned;
    } else {
      temp_gas -= output_rate * dt;
    }
    temp_gas = std::max(temp_gas, coldest_gas);
    rho_gas = rho * temperature / (temp_gas + 273);  // air at the outside pressure
  } else {
    if (fuel_left > 0) {
      volume += (input_rate * throttle - output_rate) * dt;
      fuel_left -= burned;
    } else {
      volume -= output_rate * dt;
    }
    volume = std::max(volume, 0.0f);
  }
  const float buoyancy = volume * (rho - rho_gas) * gravity;
  const vec3 v = relative_velocity;
  airspeed = length(v);
  const float q = 0.5f * rho * airspeed * airspeed;
  force += (q * wing_sur * wing_cd0) * normalize(-v) + vec3{0, buoyancy, 0};
}

void element::step_mass(float) {
  force -= mass * acceleration;
  force.y -= mass * gravity;
}
