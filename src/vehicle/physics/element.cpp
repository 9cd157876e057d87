// The element record: creation, the tree links, transforms, picking, the broken state, the
// contact constants set over a tree, the surrounding medium and the release of attachments.
#include "vehicle/physics/element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/random.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/physics_world.h"

// Keeps the element tree linked and its matrices current, and applies settings and queries across
// it. Most walks recurse into the first child and then the next sibling, so a call on an inner
// element also reaches the siblings after it, while a call on the root covers the tree. World
// matrices derive from the parent's, so parents are updated before children. Medium sampling reads
// those positions and velocities and leaves density and relative velocity in the element.
element::element() {
  broken_wing_cla = 3.0f * static_cast<float>(rand15()) / 32767.0f;
}

element::~element() {
  delete first_child;
  first_child = nullptr;
  delete next_sibling;
  next_sibling = nullptr;
}

int delete_element(element*& e) {
  if (!e) return 0;
  // Detaching first hands the children and following siblings to the parent; the destructor would
  // otherwise delete them too. A root has no parent to take them, so deleting it takes the whole
  // tree.
  e->detach();
  delete e;
  e = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Tree links

element* element::add_child(std::int32_t child_kind, const char* child_name) {
  element* e = new (std::nothrow) element;
  if (!e) return nullptr;
  e->kind = child_kind;
  if (child_name) std::snprintf(e->name, sizeof e->name, "%s", child_name);
  link_child(e);
  return e;
}

element* element::add_point(float x, float y, float z, std::int32_t child_kind, const char* child_name) {
  element* e = add_child(child_kind, child_name);
  if (e) {
    // Only the local matrix is set; world and position keep their old values until update_world
    // reaches the element.
    e->local = mat4::translation(x, y, z);
  }
  return e;
}

void element::link_child(element* child) {
  if (!child) return;
  // Only the head of the chain gets its parent set here, so a caller linking several siblings must
  // set the others itself, as detach does.
  child->parent = this;
  if (!first_child) {
    first_child = child;
    return;
  }
  element* last = first_child;
  while (last->next_sibling) last = last->next_sibling;
  last->next_sibling = child;
}

bool element::unlink(const element* target) {
  if (!target) return false;
  if (first_child == target) {
    // The link is cut without freeing anything. The target's following siblings are now reachable
    // only through its own next_sibling.
    first_child = nullptr;
    return true;
  }
  for (element* c = first_child; c; c = c->next_sibling) {
    if (c->next_sibling == target) {
      c->next_sibling = nullptr;
      return true;
    }
    if (c->unlink(target)) return true;
  }
  return false;
}

void element::detach() {
  if (!parent) return;
  element* p = parent;
  // Unlinking comes before relinking: link_child walks to the end of the parent's list, which must
  // no longer contain this element or its followers.
  p->unlink(this);
  // The children, then the following siblings, move up under the parent in their order.
  for (element* chain : {first_child, next_sibling}) {
    if (!chain) continue;
    p->link_child(chain);
    for (element* e = chain; e; e = e->next_sibling) e->parent = p;
  }
  // Both links are cleared because the parent now owns these chains; left in place, they would be
  // deleted twice.
  first_child = nullptr;
  next_sibling = nullptr;
  parent = nullptr;
}

element* element::get_root() {
  element* e = this;
  while (e->parent) e = e->parent;
  return e;
}

const element* element::get_root() const {
  const element* e = this;
  while (e->parent) e = e->parent;
  return e;
}

// ---------------------------------------------------------------------------------------------
// Transforms

void element::update_world(const vec3* new_velocity) {
  // The parent's world matrix must already be current, since a call on an inner element does not
  // refresh its ancestors.
  world = parent ? local * parent->world : local;
  position = world.position();
  up = world.up();
  if (new_velocity) velocity = *new_velocity;
  if (first_child) first_child->update_world(new_velocity);
  if (next_sibling) next_sibling->update_world(new_velocity);
}

void element::set_position(float x, float y, float z) {
  local.m[3][0] = x;
  local.m[3][1] = y;
  local.m[3][2] = z;
  update_world(nullptr);
}

void element::move_by(float x, float y, float z) {
  local.m[3][0] += x;
  local.m[3][1] += y;
  local.m[3][2] += z;
  update_world(nullptr);
}

void element::set_yaw_pitch_roll(float yaw, float pitch, float roll) {
  beta = yaw;
  alfa = pitch;
  gama = roll;
  const mat4 r = mat4::rotation_yaw_pitch_roll(yaw, pitch, roll);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) local.m[row][col] = r.m[row][col];
  update_world(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Queries and group settings

bool element::pick(const vec3& direction, const vec3& origin, float pick_distance, element*& out, float& distance) {
  if (first_child && first_child->pick(direction, origin, pick_distance, out, distance)) return true;
  if (next_sibling && next_sibling->pick(direction, origin, pick_distance, out, distance)) return true;
  // The cross product's length is the distance to the line only when the direction has unit
  // length. Points behind the origin count too, as the line has no start.
  const float d = length(cross(position - origin, direction));
  if (d < pick_distance) {
    out = this;
    distance = d;
    return true;
  }
  return false;
}

float element::get_sink_level(float start) const {
  // The running maximum passes through children and then siblings, so the result is never below
  // the start value.
  float level = std::max(start, sink_level);
  if (first_child) level = first_child->get_sink_level(level);
  if (next_sibling) level = next_sibling->get_sink_level(level);
  return level;
}

void element::set_broken(bool state, float initial_sink_level) {
  // The swaps undo themselves when repeated, so running them twice for the same state would bring
  // the old values back.
  if (broken == state) return;
  swap_values(kw, broken_kw);
  swap_values(wing_cla, broken_wing_cla);
  swap_values(wing_cd0, broken_wing_cd0);
  swap_values(volume, broken_volume);
  // Without a positive level each element draws its own: a draw of 0 gives 20 and a draw of 32767
  // gives -20. The argument, not the drawn level, is passed on, so the elements differ.
  sink_level = initial_sink_level > 0
                   ? initial_sink_level
                   : 20.0f * (1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f);
  broken = state;
  frozen = false;
  if (first_child) first_child->set_broken(state, initial_sink_level);
  if (next_sibling) next_sibling->set_broken(state, initial_sink_level);
}

namespace {
bool is_contact(std::int32_t kind) {
  return kind == element_kind::point || kind == element_kind::wheel || kind == element_kind::bumper;
}
}  // namespace

void element::set_contact_springs_by_size(float m, float h, float v, float softness) {
  if (is_contact(kind)) {
    // Softness below 1 counts as 1, so it can only weaken the springs. With m 1000, h 2, v 0.5 and
    // softness 1, a point gets kt 5000 and wkt 20000; softness 2 halves both. Both h and v must be
    // nonzero.
    const float s = std::max(softness, 1.0f);
    if (kind == element_kind::bumper) {
      kt = 25 * m;
      kd = 5 * m;
    } else {
      kt = (10 / s) * m / h;
      kd = (2.5f / s) * m / h;
    }
    wkt = (10 / s) * m / v;
    wkd = (2.5f / s) * m / v;
    wkf = 0;
    wkw = 0;
    max_thrust = 25 * m;
    max_float = 5 * m;
    max_land = 5 * h;
  }
  if (first_child) first_child->set_contact_springs_by_size(m, h, v, softness);
  if (next_sibling) next_sibling->set_contact_springs_by_size(m, h, v, softness);
}

void element::set_contact_springs(float m, float r, bool stiff) {
  if (is_contact(kind)) {
    // Unlike the sizing by h and v, this variant also sets the radius and kf. With m 1000 and r
    // 0.5, a point gets kt 5000, kd 1000 and max_land 2.5; r must be nonzero for points and
    // wheels.
    radius = r;
    if (kind == element_kind::bumper) {
      kt = 25 * m;
      kd = 5 * m;
    } else {
      kt = 2.5f * m / r;
      kd = 0.5f * m / r;
    }
    max_thrust = 25 * m;
    max_float = 5 * m;
    max_land = 5 * r;
    if (stiff) {
      kf = 0.5f;
      wkt = 12.5f * m;
      wkd = 2.5f * m;
      wkf = 0.01f;
      wkw = 0.01f;
    } else {
      kf = 1.5f;
      wkt = 2.5f * m;
      wkd = 0.5f * m;
      wkf = 0.1f;
      wkw = 0.1f;
    }
  }
  if (first_child) first_child->set_contact_springs(m, r, stiff);
  if (next_sibling) next_sibling->set_contact_springs(m, r, stiff);
}

// The waves' surge as the water's vertical speed: the surface's own rise at the spot (the height
// now where the element stood against the height then, once per new wave frame), no more than the
// surge law gives there. The law alone is one-signed over troughs and level water, where the water
// barely moves up or down, and a heeled keel turns that steady upflow into a heeling side force.
float element::surface_surge(physics_world& w) {
  const float most = std::fabs(w.wave_surge_at(position));
  const std::int32_t now = w.clock_ms();
  if (!surface_seen) {
    surface_rise = 0;
  } else if (now != surface_clock && w.origin_unchanged()) {  // an origin shift moves the spot
    const float then = surface_then.y;
    // The subtraction is done in 64 bits so that distant clock values cannot overflow.
    const float seconds = static_cast<float>(static_cast<std::int64_t>(now) - surface_clock) / 1000.0f;
    // The old spot is sampled again, not the current one, so the element's own travel across a
    // slope does not count as rise. A surface going from 1.00 to 1.03 in 20 ms gives 1.5 m/s; a
    // clock that ran backwards gives 0.
    surface_rise = seconds > 0 ? (w.water_height(surface_then.x, surface_then.z) - then) / seconds : 0;
    if (!std::isfinite(surface_rise)) surface_rise = 0;
  }
  // The new sample is stored after the rise is measured. Further calls at the same clock value
  // skip both steps and reuse the rise.
  if (!surface_seen || now != surface_clock) {
    surface_then = {position.x, w.water_height(position.x, position.z), position.z};
    surface_clock = now;
    surface_seen = true;
  }
  // The test for a positive limit also keeps clamp's bounds in order and yields 0 where the surge
  // is zero.
  return most > 0 ? std::clamp(surface_rise, -most, most) : 0.0f;
}

void element::sample_medium(physics_world& w) {
  altitude = position.y + w.origin_height();
  in_water = w.water_height(position.x, position.z) > position.y;
  if (is_hydro && in_water) {
    density = 1000;
    temperature = 288;
    // Each call closes a quarter of the gap, which smooths the surge: from 0 towards a steady 1 it
    // goes 0.25, then 0.4375.
    water_level += 0.25f * (surface_surge(w) - water_level);
    const vec3 c = w.current();
    relative_velocity = velocity - vec3{c.x, water_level, c.z};
    // Returning here keeps the water values from being overwritten by the air formulas below,
    // which elements that are not hydrofoils use even when in_water is set.
    return;
  }
  const float h = altitude;
  // The two density formulas meet at 11000 m, both giving about 0.364, so there is no jump at the
  // boundary. The power law could not serve at all heights, as its base turns negative above
  // roughly 44300 m.
  if (h <= 11000) {
    density = 1.225f * std::pow(1 - 2.2557e-5f * h, 4.2561f);
    temperature = 288 - 0.006481818f * h;
  } else {
    density = 2.06211f / std::exp(1.57688e-4f * h);
    temperature = 216.7f;
  }
  relative_velocity = velocity - w.wind_at(position);
}

namespace {
// Whether `node` is `ancestor` or lies below it.
bool frame_within(const frame* node, const frame* ancestor) {
  for (const frame* f = node; f; f = f->parent)
    if (f == ancestor) return true;
  return false;
}
}  // namespace

void element::release_attachments(const element* gone_root, const frame* gone_frame) {
  for (element* e = this; e; e = e->next_sibling) {
    // The root is found by following parent pointers from the attached element, so the departing
    // tree must still exist during this call. The same holds for the frames walked by
    // frame_within.
    if (e->attached_element && gone_root && e->attached_element->get_root() == gone_root) {
      // A bumper then tests again from scratch, as when its ray found nothing.
      e->attached_element = nullptr;
      if (e->kind == element_kind::bumper) {
        e->bumper_hit = false;
        e->ground_height = -1000000;
      }
    }
    if (e->attached_frame && gone_frame && frame_within(e->attached_frame, gone_frame)) e->attached_frame = nullptr;
    // The loop already covers the siblings, so recursion is needed only for the children.
    if (e->first_child) e->first_child->release_attachments(gone_root, gone_frame);
  }
}
