// Contact elements: points and wheels are spring-damper contacts with the ground, object tops,
// other vehicles' decks and the water (wheels roll and brake along their own z axis); bumpers
// look ahead along their z axis for other vehicles and objects and push back.
#include <cmath>

#include "vehicle/physics/element.h"
#include "vehicle/physics/element_laws.h"
#include "vehicle/physics/physics_world.h"

using element_laws::clamp_between;
using element_laws::world_up;

namespace {

constexpr float no_contact = -1000000;

// A contact deeper than `max_land` gives the root a kick along the normal, one deeper than five
// times that lifts it out at once; the spring then takes `max_land`.
float limit_depth(element& e, float depth, const vec3& s, const vec3& n) {
  if (!(depth > e.max_land)) return depth;
  element* root = e.get_root();
  if (depth > 5 * e.max_land) {
    root->local.m[3][1] += depth - e.max_land;
    root->update_world(nullptr);
  } else {
    root->velocity += clamp_between(-0.25f * dot(s, n), 0, 5) * n;
  }
  return e.max_land;
}

// The slip offset of a point or wheel (kept in dx, dy, dz): the sliding of the last moments, at
// most 0.2 m long, so that a stopped contact is held.
vec3 advance_slip(element& e, const vec3& s, float dt) {
  vec3 slip = vec3{e.dx, e.dy, e.dz} + dt * s;
  const float l = length(slip);
  if (l > 0.2f) slip *= 0.2f / l;
  e.dx = slip.x;
  e.dy = slip.y;
  e.dz = slip.z;
  return slip;
}

void clear_slip(element& e) { e.dx = e.dy = e.dz = 0; }

// The smoothed water surface under the contact; a jump of more than 5 m is a new surface.
void follow_water(element& e, physics_world& w) {
  const float surface = w.water_height(e.position.x, e.position.z) + e.radius;
  if (std::fabs(surface - e.water_level) > 5)
    e.water_level = surface;
  else
    e.water_level += 0.1f * (surface - e.water_level);
}

// The water's push at depth: a broken element fills with water as it sinks.
float water_normal_force(element& e, float dt) {
  const float depth = e.water_level - e.position.y;
  float buoyancy;
  if (e.broken) {
    e.sink_level += dt;
    const float k = std::max(0.0f, 1 - 0.05f * e.sink_level);
    buoyancy = std::min(e.max_float, k * e.wkt * depth);
  } else {
    buoyancy = std::min(e.max_float, e.wkt * depth);
  }
  return std::max(0.0f, buoyancy - e.wkd * e.velocity.y);
}

// The ground height under a point or wheel, its surface's velocity, normal and friction share.
struct ground_contact {
  float height;
  vec3 s;  // velocity relative to the surface
  vec3 n;  // surface normal
  float friction;
};

ground_contact ground_under(element& e, physics_world& w, bool on_deck) {
  const vec3 p = e.position;
  float g = w.terrain_height(p.x, p.z);
  if (on_deck || e.full_bumper) g = std::max(g, e.ground_height);
  g += e.radius;
  if (!(g > p.y)) return {g, e.velocity, world_up, e.kf};
  if (on_deck) return {g, e.velocity - e.contact_velocity, e.contact_normal, 0.1f * e.kf};
  if (e.full_bumper) return {g, e.velocity, e.contact_normal, 0.1f * e.kf};
  return {g, e.velocity, w.terrain_normal(p.x, p.z), e.kf};
}

}  // namespace

void element::prepare_contact(physics_world& w, bool first, bool on_deck, float surface_height) {
  if (!first) return;
  if (on_deck) {
    ground_height = surface_height;
    contact_velocity = w.deck_velocity_at(position.x, position.z);
    contact_normal = world_up;
    return;
  }
  ground_height = w.terrain_height(position.x, position.z);
  const float top = position.y;
  full_bumper = w.object_height_at(position.x, position.z, ground_height, &top);
  // The object query gives no normal: the last hit's, when it points up at all, else straight up.
  const vec3 hit = w.last_hit_normal();
  contact_normal = hit.y > 0.01f ? hit : world_up;
  if (full_bumper && !(ground_height - position.y < 5)) full_bumper = false;
}

void element::step_point(physics_world& w, float dt, bool on_deck) {
  const ground_contact g = ground_under(*this, w, on_deck);
  follow_water(*this, w);

  if (g.height > position.y) {
    const float e = limit_depth(*this, g.height - position.y, g.s, g.n);
    const vec3 q = normalize(cross(g.n, g.s));
    const vec3 p = normalize(cross(q, g.n));
    const float n_force = clamp_between(kt * e - kd * dot(g.s, g.n), 0, max_thrust);
    const vec3 slip = advance_slip(*this, g.s, dt);
    const float m = clamp_between(5 * dot(g.s + slip, p), -1, 1);
    force += n_force * g.n - (n_force * g.friction * m) * p;
    on_ground = true;
  } else {
    clear_slip(*this);
  }

  if (water_level > position.y) {
    const vec3 v = velocity;
    const vec3 q = normalize(cross(world_up, v));
    const vec3 p = normalize(cross(q, world_up));
    const float n_force = water_normal_force(*this, dt);
    force += n_force * world_up - (n_force * wkf * dot(v - w.current(), p)) * p;
    in_water = true;
  }
}

void element::step_wheel(physics_world& w, float dt, bool on_deck) {
  if (on_deck) w.find_deck_under(position.x, position.z, ground_height, true);
  const ground_contact g = ground_under(*this, w, on_deck);
  follow_water(*this, w);
  const vec3 a = world.forward();

  if (g.height > position.y) {
    const float e = limit_depth(*this, g.height - position.y, g.s, g.n);
    altitude = e;  // the compression
    const vec3 q = normalize(cross(g.n, a));
    const vec3 p = normalize(cross(q, g.n));
    const float n_force = clamp_between(kt * e - kd * dot(g.s, g.n), 0, max_thrust);
    const vec3 t = g.s + advance_slip(*this, g.s, dt);
    const float vr = dot(t, p);
    const float vl = dot(t, q);
    const float slip_ratio = vl / std::max(std::fabs(vr), 1.0f);
    const float rolling = n_force * (kw + brake) * clamp_between(5 * vr, -1, 1);
    const float lateral = n_force * kf * clamp_between(5 * slip_ratio, -1, 1);
    force += n_force * g.n - rolling * p - lateral * q;
    on_wheels = true;
    if (std::fabs(slip_ratio) > 0.35f && std::fabs(vl) > 5) get_root()->skid_event = true;
  } else {
    clear_slip(*this);
    altitude = 0;
  }

  if (water_level > position.y) {
    const vec3 q = normalize(cross(world_up, a));
    const vec3 p = normalize(cross(q, world_up));
    const vec3 s = velocity - w.current();
    const float n_force = water_normal_force(*this, dt);
    force += n_force * world_up - (n_force * wkw * dot(s, p)) * p - (n_force * wkf * dot(s, q)) * q;
    in_water = true;
  }
}

void element::test_bumper(physics_world& w, float dt, bool first, bool near_surface) {
  const vec3 a = world.forward();
  const bool touching = ground_height > 0 && ground_height < bumper_length;
  if (!first || !(w.clock_ms() > next_bumper_test || touching)) {
    ground_height += dt * dot(velocity - contact_velocity, a);
    return;
  }
  const vec3 origin = position - bumper_length * a;
  float t = 0;
  if (w.ray_hit_vehicles(a, origin, t)) {
    ground_height = bumper_length + 1 - t;
    contact_normal = w.last_hit_normal();
    contact_velocity = w.last_hit_velocity();
    attached_element = w.last_hit_root();
    bumper_hit = true;
  } else if (w.check_collision() && near_surface && w.ray_hit_height_maps(a, origin, t)) {
    ground_height = bumper_length + 1 - t;
    contact_normal = w.last_hit_normal();
    contact_velocity = {0, 0, 0};
    attached_element = nullptr;
    bumper_hit = true;
  } else {
    ground_height = no_contact;
    attached_element = nullptr;
    bumper_hit = false;
  }
  next_bumper_test = w.clock_ms() + 200;
}

void element::step_bumper(physics_world& w, float) {
  if (!(ground_height > 0 && ground_height < bumper_length)) return;
  const float e = ground_height;
  const vec3 n = contact_normal;
  const vec3 r = velocity - contact_velocity;
  const float closing = dot(r, n);
  const vec3 t = normalize(cross(world_up, n));
  element* root = get_root();

  if (bumper_hit && attached_element) {
    element& other = *attached_element;
    const float k = max_thrust;
    const float cap = std::min(max_thrust, 25 * other.mass);
    const float n_force = clamp_between(k * e - 0.25f * k * closing, 0, cap);
    const float m = clamp_between(dot(r, t), -0.5f, 0.5f);
    force += n_force * n - (n_force * m) * t;
    // The other vehicle feels the opposite push for the next 200 ms.
    other.external_force = -force;
    other.external_moment = cross(other.position - position, force);
    other.external_until = w.clock_ms() + 200;
  } else if (bumper_hit) {
    const float k = 0.25f * max_thrust;
    force += clamp_between(k * (e - closing), 0, k) * n;
    const float into = dot(root->velocity, n);
    if (into < 0) root->velocity -= into * n;
  }

  if (e > 1 && bumper_hit) {
    root->hit_event = true;
    if (closing < -5) root->crash_event = true;
  } else if (closing < -0.5f) {
    root->hit_event = true;
  } else if (closing < -0.3f) {
    root->bump_event = true;
  }
}
