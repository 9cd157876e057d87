// Motors: nine propulsion laws chosen by `motor_type`. Each keeps an engine speed that lags the
// throttle, burns fuel and pushes along the motor's forward axis (propellers also twist it back).
//
// An engine without power, a propeller without a diameter, or an rpm range that is empty gives
// no thrust: the laws would divide by them.
#include <cmath>

#include "vehicle/physics/element.h"
#include "vehicle/physics/element_laws.h"
#include "vehicle/physics/physics_world.h"

using element_laws::clamp_between;

namespace {

constexpr float watts_per_hp = 745.7f;
constexpr float rad_per_rpm = 0.10471976f;
constexpr float air_density = 1.225f;
constexpr float water_density = 1000;

// The efficiency of a propeller at axial speed a from its speed tables, with the speed it is
// taken at (the table's third entry at least, so that a propeller at rest has a finite thrust).
struct efficiency {
  float eta;
  float speed;
};

efficiency look_up(const element& e, float a) {
  int j = 20;
  if (a >= 0) {
    const float v = std::max(a, e.speed_table[2]);
    for (int i = 2; i < 20; ++i)
      if (v <= e.speed_table[i]) {
        j = i;
        break;
      }
    return {0.05f * static_cast<float>(j), v};
  }
  const float v = std::min(a, e.reverse_speed_table[2]);
  for (int i = 2; i < 20; ++i)
    if (e.reverse_speed_table[i] <= v) {
      j = i;
      break;
    }
  return {-0.05f * static_cast<float>(j), v};
}

// Full power at the rated density, none when the density is off by half or more.
float mixture_factor(const element& e) {
  const float r = e.density / std::max(air_density * e.rated_density, 0.01f);
  const float x = std::min(r - 1, 1.0f);
  // cos(pi x) is negative past |x| = 0.5; testing x itself keeps the rounding of pi out of it.
  if (!(std::fabs(x) < 0.5f)) return 0;
  return std::cos(pi * x);
}

bool has_power(const element& e) { return e.motor_hp > 0 && e.rpm_max > e.rpm_min; }
bool has_propeller(const element& e) { return has_power(e) && e.prop_diam > 0; }

}  // namespace

bool element::motor_may_run() const { return engine_on && fuel_left > 0 && !broken; }

void element::wind_down(float dt, bool air_propeller) {
  rpm -= rpm * dt;
  thrust = 0;
  engine_on = false;
  if (air_propeller && prop_wash > 0) get_root()->wash_speed = 0;
}

void element::lag_rpm(float rate, float dt) {
  const float target = rpm_min + std::fabs(throttle) * (rpm_max - rpm_min);
  rpm += rate * (target - rpm) * dt;
}

float element::power_fraction() const {
  const float span = rpm_max - rpm_min;
  return span > 0 ? std::max(rpm - rpm_min, 0.0f) / span : 0.0f;
}

void element::build_tables(float reference_density, bool air) {
  // Without power or a propeller there is nothing to build yet (the laws give no thrust); the
  // tables are built once the element has both.
  if (tables_ready || !has_propeller(*this)) return;
  tables_ready = true;
  const float p_max = watts_per_hp * motor_hp;
  const float disc = pi * prop_diam * prop_diam * reference_density;
  for (int i = 0; i < 20; ++i) {
    const float eta = 0.05f * static_cast<float>(i);
    speed_table[i] = eta * std::pow(2 * p_max / (disc * (1 - eta)), 0.33333f);
    if (air) reverse_speed_table[i] = -eta * std::pow(2 * p_max / (disc * (1 + eta)), 0.33333f);
  }
  if (motor_type == motor_kind::propvp)
    prop_pitch = 150 * std::pow(p_max / (pi * prop_diam * prop_diam), 0.33333f) / rpm_max;
}

void element::apply_profile() {
  if (!parent || !parent->has_profile) return;
  const float u = 10 * (throttle + 1);
  const float row = std::floor(u);
  const int i0 = row >= 20 ? 20 : row > 0 ? static_cast<int>(row) : 0;
  const int i1 = std::min(i0 + 1, 20);
  const float f = u - static_cast<float>(i0);
  thrust *= (1 - f) * parent->profile_thrust[i0] + f * parent->profile_thrust[i1];
}

void element::ceiling_and_water_rule() {
  if (altitude > max_altitude || in_water) engine_on = false;
}

void element::step_motor(physics_world& w, float dt) {
  switch (motor_type) {
    case motor_kind::prop: propel_prop(w, dt); break;
    case motor_kind::propvp: propel_prop_variable_pitch(w, dt); break;
    case motor_kind::jet: propel_jet(w, dt); break;
    case motor_kind::jetab: propel_jet_afterburner(w, dt); break;
    case motor_kind::rocket: propel_rocket(w, dt); break;
    case motor_kind::car: propel_car(w, dt); break;
    case motor_kind::boat:
    case motor_kind::waterjet: propel_water(w, dt); break;
    case motor_kind::amphib: propel_amphib(w, dt); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Air propellers

void element::propel_prop(physics_world& w, float dt) {
  build_tables(air_density, true);
  if (!motor_may_run()) {
    wind_down(dt, true);
    return;
  }
  sample_medium(w);
  const vec3 Z = world.forward();
  const efficiency e = look_up(*this, dot(Z, relative_velocity));
  const float m = mixture_factor(*this);
  if (m <= 0 && e.eta <= 0.5f) engine_on = false;  // quits unless windmilling fast
  rpm += 3 * (m * std::fabs(throttle) * (rpm_max - rpm_min) + rpm_min - rpm) * dt;
  if (!has_propeller(*this)) {
    thrust = 0;
    rotor_torque = 0;
    return;
  }
  const float n = power_fraction();
  const float power = watts_per_hp * motor_hp * n;
  thrust = power * e.eta / e.speed * sign_of(throttle);
  fuel_left -= n * dt;
  apply_profile();
  ceiling_and_water_rule();
  force += (static_cast<float>(num_props) * thrust) * Z;
  rotor_torque = power / std::max(rpm * rad_per_rpm, 50.0f);
  moment += rotor_torque * Z;
  if (prop_wash > 0 && throttle > 0) {
    const float area = 0.7853982f * prop_diam * prop_diam;
    get_root()->wash_speed = (std::sqrt(e.speed * e.speed + 2 * thrust / (density * area)) - e.speed) * prop_wash;
  }
}

void element::propel_prop_variable_pitch(physics_world& w, float dt) {
  build_tables(air_density, true);
  if (!motor_may_run()) {
    wind_down(dt, true);
    return;
  }
  sample_medium(w);
  if (!has_propeller(*this)) {
    rotor_torque = 0;
    return;
  }
  const vec3 Z = world.forward();
  const float a = dot(Z, relative_velocity);
  const float pitch_speed = rpm * prop_pitch * (1.65f - 0.65f * pitch_control) / 60;
  const float increment = 2 * (pitch_speed - a);
  const float t = density * (pi * prop_diam * prop_diam / 4) * pitch_speed * increment;
  const float m = mixture_factor(*this);
  const efficiency e = look_up(*this, a);
  const float p_max = watts_per_hp * motor_hp;
  float absorbed = t * e.speed / e.eta;
  const float available = p_max * m * std::fabs(throttle);
  if (absorbed < 0) absorbed += 0.1f * (rpm - rpm_min) * motor_hp;  // windmilling
  if (m <= 0) {
    absorbed += 0.25f * (rpm - rpm_min) * motor_hp;
    if (rpm <= rpm_min) engine_on = false;
  }
  const float r = (available - absorbed) / std::max(p_max, 1.0f);
  rpm = std::max(rpm_min, std::min(rpm_max, rpm + rpm_max * r * dt));
  // Fuel as the other propellers burn it: by the power fraction the engine runs at.
  fuel_left -= power_fraction() * dt;
  ceiling_and_water_rule();
  force += (sign_of(throttle) * static_cast<float>(num_props) * t) * Z;
  rotor_torque = absorbed / std::max(rpm * rad_per_rpm, 50.0f);
  moment += rotor_torque * Z;
  if (prop_wash > 0 && throttle > 0) get_root()->wash_speed = increment * prop_wash;
}

// ---------------------------------------------------------------------------------------------
// Jets and rockets

namespace {
// Thrust share of a jet at the air's density, temperature and the speed over the ground.
float ram_factor(const element& e) {
  const float mach = length(e.velocity) / std::sqrt(401.86996f * e.temperature);
  return (e.density / air_density) * std::sqrt(e.temperature / 288) / (1 + 0.2f * mach * mach);
}
}  // namespace

void element::propel_jet(physics_world& w, float dt) {
  if (!motor_may_run()) {
    wind_down(dt, false);
    return;
  }
  sample_medium(w);
  lag_rpm(1, dt);
  const float n = power_fraction();
  thrust = max_thrust * n * ram_factor(*this) * sign_of(throttle);
  fuel_left -= n * dt;
  ceiling_and_water_rule();
  force += (static_cast<float>(num_props) * thrust) * world.forward();
}

void element::propel_jet_afterburner(physics_world& w, float dt) {
  if (!motor_may_run()) {
    wind_down(dt, false);
    afterburner_on = false;
    return;
  }
  sample_medium(w);
  lag_rpm(1, dt);
  const float n = power_fraction();
  const bool was_lit = afterburner_on;
  afterburner_on = throttle > 0.85f;
  if (afterburner_on) {
    thrust = 1.65f * max_thrust * n * ram_factor(*this) * sign_of(throttle);
    fuel_left -= 3.5f * n * dt;
    if (!was_lit) get_root()->afterburner_event = true;
  } else {
    thrust = max_thrust * n * ram_factor(*this) * sign_of(throttle);
    fuel_left -= n * dt;
  }
  ceiling_and_water_rule();
  force += (static_cast<float>(num_props) * thrust) * world.forward();
}

void element::propel_rocket(physics_world&, float dt) {
  if (!motor_may_run()) {
    wind_down(dt, false);
    return;
  }
  lag_rpm(1, dt);
  thrust = max_thrust * std::fabs(throttle);
  // The motor burns as hard astern as ahead: a lever below zero makes no fuel.
  fuel_left -= std::fabs(throttle) * dt;
  force += (static_cast<float>(num_props) * thrust) * world.forward();
}

// ---------------------------------------------------------------------------------------------
// Road and water drives

namespace {
// The element is under the still water: its altitude below the world's water level.
void sample_still_water(element& e, physics_world& w) {
  e.altitude = e.position.y + w.origin_height();
  e.in_water = e.altitude < w.water_level();
}

// The root stood on its wheels in the last sub-step and this axis is not on its side or roof.
bool wheels_down(const element& e) { return e.get_root()->was_on_wheels && e.world.m[1][1] > 0.5f; }
}  // namespace

void element::propel_car(physics_world& w, float dt) {
  if (!motor_may_run()) {
    wind_down(dt, false);
    return;
  }
  const vec3 Z = world.forward();
  const float ground_speed = dot(Z, velocity);
  lag_rpm(3, dt);
  const float n = power_fraction();
  const float p_max = watts_per_hp * motor_hp;
  const float s = clamp_between((25 * n * sign_of(throttle) - ground_speed) / 5, -1, 1);
  thrust = has_power(*this) ? clamp_between(s * p_max / std::max(std::fabs(ground_speed), 1.0f), -max_thrust, max_thrust)
                            : 0.0f;
  fuel_left -= n * dt;
  sample_still_water(*this, w);
  if (wheels_down(*this)) force += thrust * Z;
}

void element::propel_water(physics_world& w, float dt) {
  build_tables(water_density, false);
  if (!motor_may_run()) {
    wind_down(dt, false);
    return;
  }
  const vec3 Z = world.forward();
  const float speed = std::max(std::fabs(dot(Z, velocity)), 1.0f);
  int j = 20;
  for (int i = 2; i < 20; ++i)
    if (speed <= speed_table[i]) {
      j = i;
      break;
    }
  const float eta = 0.05f * static_cast<float>(j);
  lag_rpm(3, dt);
  const float n = power_fraction();
  thrust = has_propeller(*this) ? watts_per_hp * motor_hp * n * eta / speed * sign_of(throttle) : 0.0f;
  fuel_left -= n * dt;
  apply_profile();
  sample_still_water(*this, w);
  if (!in_water) return;

  if (motor_type == motor_kind::boat) {
    force += thrust * Z;
    if (prop_wash > 0 && throttle > 0) {
      const float area = 0.7853982f * prop_diam * prop_diam;
      get_root()->wash_speed =
          0.5f * (std::sqrt(speed * speed + 2 * thrust / (water_density * area)) - speed) * prop_wash;
    }
  } else if (pitch_control > 0.5f) {
    thrust = clamp_between(thrust, -max_thrust, max_thrust);
    force += thrust * Z;
  } else {
    // The bucket turns the jet back along the hull, its sideways part mirrored.
    const element* root = get_root();
    const vec3 rx = root->world.right(), rz = root->world.forward();
    const float g = 0.5f * std::min(pitch_control - 0.5f, 0.0f);
    force += (g * thrust) * (rz - dot(Z, rx) * world.right());
  }
}

void element::propel_amphib(physics_world& w, float dt) {
  if (!motor_may_run()) {
    wind_down(dt, false);
    return;
  }
  const vec3 Z = world.forward();
  const float speed = std::max(std::fabs(dot(Z, velocity)), 1.0f);
  lag_rpm(3, dt);
  const float n = power_fraction();
  thrust = has_power(*this) ? std::min(max_thrust, n * watts_per_hp * motor_hp / speed) * sign_of(throttle) : 0.0f;
  fuel_left -= n * dt;
  sample_still_water(*this, w);
  if (in_water || wheels_down(*this)) force += thrust * Z;
}
