// The rigid-body step: once per frame the root walks its tree in sub-steps. Each sub-step moves
// the root by the force and moment gathered in the previous one, carries every other element
// along, then runs each element's law and hands its force and moment up to its parent. After the
// sub-steps the step catches a numerical explosion and lets a sunk wreck come to rest.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void zero_if_not_finite(float& v) {
  if (!std::isfinite(v)) v = 0;
}
void zero_if_not_finite(vec3& v) {
  if (!finite(v)) v = {0, 0, 0};
}

// Below this a root's mass or inertia would divide the step into nonsense.
constexpr float least_mass = 0.01f;

}  // namespace

bool element::state_is_finite() const {
  return finite(velocity) && finite(angular_velocity) && finite(local.position());
}

void element::step(physics_world& w) {
  if (frozen) return;
  // A state that is not a number would reach the world's queries: set the tree upright first.
  if (!state_is_finite()) {
    refresh(w);
    return;
  }

  const vec3 p = local.position();
  float h = w.terrain_height(p.x, p.z);
  const float top = p.y;
  w.object_height_at(p.x, p.z, h, &top);
  altitude = h;
  const float still_water = w.water_level() - w.origin_height();
  const bool near_surface = p.y - std::max(h, still_water) < 50;
  const bool on_deck = near_surface && w.find_deck_under(p.x, p.z, altitude, true);

  const int n = w.sub_steps();
  const float dt = w.sub_step_seconds();
  if (dt > 0) {
    for (int i = 0; i < n; ++i) {
      sub_step(w, dt, i == 0, near_surface, on_deck, altitude);
      if (!state_is_finite()) break;
    }
  }

  const float v = length(velocity);
  const float turn = length(angular_velocity);
  if (turn > 150 || v > 15000 || !state_is_finite()) refresh(w);

  // (A state that was no number tells nothing about rest.)
  if (broken && (on_ground || on_wheels) && std::isfinite(v + turn)) {
    rest_measure += w.real_frame_seconds() * (v + turn - rest_measure);
    if (rest_measure < 0.25f) {
      frozen = true;
      ground_touch_event = wheel_touch_event = water_entry_event = false;
      bump_event = hit_event = crash_event = afterburner_event = skid_event = false;
      char text[name_size + 32];
      std::snprintf(text, sizeof text, "Body is frozen - %.127s", name);
      w.set_status(text);
    }
  }
}

void element::refresh(physics_world& w) {
  char text[name_size + 40];
  std::snprintf(text, sizeof text, "Refresh in body calculation - %.127s", name);
  w.set_status(text);

  const bool scrub = !state_is_finite() || !finite(force) || !finite(moment);
  velocity = {0, 0, 0};
  angular_velocity = {0, 0, 0};
  vec3 p = local.position();
  // A lost place has no ground to stand on: the floating origin, which follows the camera, is the
  // nearest place the world still knows.
  if (!std::isfinite(p.x)) p.x = 0;
  if (!std::isfinite(p.z)) p.z = 0;
  float ground = w.terrain_height(p.x, p.z);
  w.object_height_at(p.x, p.z, ground, nullptr);
  const float surface = w.water_height(p.x, p.z);
  const float lowest = std::max(ground, surface) + 5;
  p.y = std::isfinite(p.y) ? std::max(p.y, lowest) : lowest;
  local = mat4::translation(p);
  if (scrub) scrub_non_finite();
  update_world(nullptr);
}

void element::scrub_non_finite() {
  for (element* e = this; e; e = e->next_sibling) {
    for (vec3* v : {&e->acceleration, &e->velocity, &e->angular_acceleration, &e->angular_velocity,
                    &e->relative_velocity, &e->force, &e->moment, &e->external_force, &e->external_moment,
                    &e->contact_normal, &e->contact_velocity})
      zero_if_not_finite(*v);
    for (float* f : {&e->dx, &e->dy, &e->dz, &e->water_level, &e->ground_height, &e->angle_of_attack,
                     &e->wash_speed, &e->altitude, &e->rpm, &e->thrust, &e->rotor_speed, &e->rotor_phase,
                     &e->rotor_torque, &e->rotor_thrust, &e->rest_measure, &e->sink_level})
      zero_if_not_finite(*f);
    if (e->first_child) e->first_child->scrub_non_finite();
  }
}

void element::integrate_root(physics_world& w, float dt) {
  angular_velocity -= (w.dampening() * dt) * angular_velocity;

  // The world moment in the root's own axes.
  mat4 inverse_world;
  const vec3 m = inverse(world, inverse_world) ? transform_normal(moment, inverse_world) : vec3{0, 0, 0};
  angular_acceleration = {m.x / std::max(i_xx, least_mass), m.y / std::max(i_yy, least_mass),
                          m.z / std::max(i_zz, least_mass)};
  angular_velocity += dt * angular_acceleration;

  acceleration = force / std::max(mass, least_mass);
  velocity += dt * acceleration;
  local.m[3][0] += dt * velocity.x;
  local.m[3][1] += dt * velocity.y;
  local.m[3][2] += dt * velocity.z;

  // The turn is applied in the root's own axes; the increment leaves the translation row alone.
  const vec3 turn = dt * angular_velocity;
  local = mat4::rotation_yaw_pitch_roll(turn.y, turn.x, turn.z) * local;
  world = local;
  position = world.position();
}

void element::sub_step(physics_world& w, float dt, bool first, bool near_surface, bool on_deck,
                       float surface_height) {
  // 1. Transform.
  if (parent) {
    const vec3 old_position = position;
    const vec3 old_velocity = velocity;
    world = local * parent->world;
    position = world.position();
    if (w.origin_unchanged()) {
      velocity = 0.5f * ((position - old_position) / dt + old_velocity);
      acceleration = 0.8f * acceleration + 0.2f * (velocity - old_velocity) / dt;
    }
  } else {
    integrate_root(w, dt);
  }

  // 2. The accumulators, with what another vehicle puts on this element.
  force = {0, 0, 0};
  moment = {0, 0, 0};
  if (w.clock_ms() < external_until) {
    force += external_force;
    moment += external_moment;
  }

  // 3. The events live for one frame.
  if (first) {
    ground_touch_event = wheel_touch_event = water_entry_event = false;
    bump_event = hit_event = crash_event = afterburner_event = skid_event = false;
  }

  // 4. The contact flags live for one sub-step.
  was_on_ground = on_ground;
  was_on_wheels = on_wheels;
  was_in_water = in_water;
  on_ground = on_wheels = in_water = false;

  // 5. Children, then the following siblings.
  if (first_child) first_child->sub_step(w, dt, first, near_surface, on_deck, surface_height);
  if (next_sibling) next_sibling->sub_step(w, dt, first, near_surface, on_deck, surface_height);

  // 6. The law. An element placed where no number is (the root's state went bad in this
  // sub-step; the step refreshes it next) never asks the world about its place.
  if (enabled && finite(position)) run_law(w, dt, first, near_surface, on_deck, surface_height);

  // 7. Up to the parent.
  if (parent) hand_up_to_parent();
}

void element::run_law(physics_world& w, float dt, bool first, bool near_surface, bool on_deck, float surface_height) {
  switch (kind) {
    case element_kind::body: step_body(dt); break;
    case element_kind::point:
    case element_kind::wheel:
      if (!near_surface && !on_deck) break;
      prepare_contact(w, first, on_deck, surface_height);
      if (kind == element_kind::point)
        step_point(w, dt, on_deck);
      else
        step_wheel(w, dt, on_deck);
      break;
    case element_kind::bumper:
      test_bumper(w, dt, first, near_surface);
      step_bumper(w, dt);
      break;
    case element_kind::wing: step_wing(w, dt); break;
    case element_kind::drag: step_drag(w, dt); break;
    case element_kind::motor: step_motor(w, dt); break;
    case element_kind::trotor: step_tail_rotor(w, dt); break;
    case element_kind::cable:
    case element_kind::hook: step_cable(w, dt); break;
    case element_kind::mrotor: step_main_rotor(w, dt); break;
    case element_kind::balloon: step_balloon(w, dt); break;
    case element_kind::mass: step_mass(dt); break;
    default: break;  // a frame or no kind: no law
  }
}

void element::hand_up_to_parent() {
  element& p = *parent;
  p.force += force;
  p.moment += moment + cross(position - p.position, force);
  if (on_ground) {
    p.on_ground = true;
    if (!was_on_ground) p.ground_touch_event = true;
  }
  if (on_wheels) {
    p.on_wheels = true;
    if (!was_on_wheels) p.wheel_touch_event = true;
  }
  if (in_water) {
    p.in_water = true;
    if (!was_in_water) p.water_entry_event = true;
  }
}
