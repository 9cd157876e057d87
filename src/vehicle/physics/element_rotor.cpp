// Rotors: the main rotor of a helicopter or autogyro as twelve blade-element stations round the
// disc, with its speed from the drive and the air's torque, the induced inflow and its ground
// effect, the gyroscopic moment and the torque reaction; the tail rotor in closed form.
#include <cmath>

#include "vehicle/physics/element.h"
#include "vehicle/physics/element_laws.h"
#include "vehicle/physics/physics_world.h"

using element_laws::clamp_between;

namespace {
constexpr int stations = 12;
constexpr float watts_per_hp = 745.7f;
constexpr float coning = 0.1f;  // the blades rise this far (rad) above the disc
}  // namespace

void element::step_main_rotor(physics_world& w, float dt) {
  sample_medium(w);
  const float R = r_blade;
  const float station_area = static_cast<float>(num_blades) * R * c_blade / stations;
  const float r = 0.65f * R;
  const float inertia = std::max(i_yy, 0.01f);

  // Axis and precession.
  const vec3 s = world.up();
  const vec3 tilt_rate = (s - up) / dt;
  up = s;
  const vec3 gyro = (rotor_speed * inertia) * cross(s, tilt_rate);

  // Induced inflow (momentum theory, with the thrust of the last step), faded on the ground and
  // by speed across the disc.
  if (w.real_effects()) {
    const vec3 v = relative_velocity;
    const float a = dot(s, v);
    const float edgewise = length(v) - std::fabs(a);
    const float b = std::max(density * pi * R * R, 0.1f);
    const float vi = 0.5f * (std::sqrt(std::fabs(a * a + 2 * rotor_thrust / b)) - std::fabs(a));
    const float surface = std::max(w.terrain_height(position.x, position.z), w.water_height(position.x, position.z));
    const float ground = clamp_between(0.5f * (position.y - surface) / std::max(R, 1.0f), 0, 1);
    const float translational = std::max(1 - 0.5f * edgewise / std::max(vi, 1.0f), 0.0f);
    relative_velocity += (ground * translational * vi) * s;
  }

  // Blade stations.
  const vec3 v = relative_velocity;
  const mat4 cone = mat4::rotation_z(coning);
  float psi = rotor_phase;
  vec3 total_force{0, 0, 0};
  vec3 total_moment{0, 0, 0};
  for (int i = 0; i < stations; ++i) {
    const mat4 m = cone * mat4::rotation_y(psi) * world;
    vec3 chord = m.forward();
    const vec3 normal = m.up();
    vec3 span = m.right();
    if (rotor_ccw) {
      chord = -chord;
      span = -span;
    }
    const vec3 section = v + (rotor_speed * r) * chord;
    const vec3 arm = r * span;
    const float wn = dot(normal, section);
    const float wu = dot(chord, section);
    const float W = std::sqrt(wn * wn + wu * wu);
    const float q = 0.5f * density * W * W;
    if (W < 0.5f)
      angle_of_attack += (wing_al0 + control_angle - angle_of_attack) * dt;
    else
      angle_of_attack = std::atan2(-wn, wu) + wing_al0 + control_angle;
    const vec3 D = normalize(-section);
    const vec3 L = cross(span, D);
    const float sa = std::sin(angle_of_attack);
    const float cl = 0.5f * wing_cla * std::sin(2 * angle_of_attack);
    const float cd = (wing_cdi * cl * cl + wing_cd0) * (1 - std::fabs(sa)) + sa * sa;
    const vec3 f = (q * station_area) * (cl * L + cd * D);
    total_force += f;
    total_moment += cross(arm, f);
    psi += 2 * pi / stations;
  }
  force += total_force;
  const float air_torque = dot(up, total_moment);  // slows the rotor when positive
  rotor_thrust = dot(up, total_force);

  // Drive: a governor holds the tip at 200 m/s.
  if (rotor_powered && engine_on && fuel_left > 0 && !broken && R > 0) {
    const float target = 200 / R;
    const float share = clamp_between(100 * (target - rotor_speed) / target, 0, 1);
    rotor_torque = share * motor_hp * watts_per_hp / target;
    fuel_left -= share * dt;
    if (altitude > max_altitude || in_water) engine_on = false;
  } else {
    rpm -= dt * rpm;
    rotor_torque -= dt * rotor_torque;  // a pre-rotation torque acts at (1 - dt) of its value
    engine_on = false;
  }
  rotor_torque = std::min(rotor_torque, rotor_inertia_factor * i_yy + air_torque);
  rotor_speed += dt * (rotor_torque - air_torque) / inertia;
  rotor_phase += rotor_speed * dt;
  if (rotor_phase > 2 * pi) rotor_phase -= 2 * pi;

  moment -= gyro;
  if (w.real_effects()) moment += (rotor_ccw ? -rotor_torque : rotor_torque) * up;
}

void element::step_tail_rotor(physics_world& w, float) {
  sample_medium(w);
  const vec3 Z = world.forward();
  const float inflow = -dot(Z, relative_velocity);
  const float pitch = wing_al0 + control_angle;
  const float omega = rotor_speed;
  const float R = r_blade;
  const float t = static_cast<float>(num_blades) * (3 * omega * inflow * R + 2 * pitch * omega * omega * R * R) * R *
                  density * c_blade * wing_cla / 12;
  force += t * Z;
}
