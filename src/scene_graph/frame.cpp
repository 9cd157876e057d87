// The node's tree, ownership and transforms.
#include "scene_graph/frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "platform/random.h"
#include "scene_graph/frame_ref_epoch.h"
#include "scene_graph/graph_world.h"

namespace {

// Maps the random number linearly onto half a unit either side of zero: 0 gives 0.5 and 32767
// gives -0.5.
float jitter_half() { return 0.5f * (1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f); }

float row_length(const mat4& m, int row) { return length(vec3{m.m[row][0], m.m[row][1], m.m[row][2]}); }

void set_row(mat4& m, int row, const vec3& v) {
  m.m[row][0] = v.x;
  m.m[row][1] = v.y;
  m.m[row][2] = v.z;
}

// NaN passes the comparison with zero, so the finite test is what refuses it along with the
// infinities.
bool usable_factor(float f) { return f != 0.0f && std::isfinite(f); }

}  // namespace

frame::frame() {
  for (float& w : wobble_state) w = jitter_half();
}

// References are emptied first, so a holder that looks during the rest of the teardown finds null.
// Children go last, once no other node's list leads here.
frame::~frame() {
  clear_refs();
  // Nodes that still link this one would draw a freed node next.
  unlink_everywhere();
  frame::release_children();
}

// ---------------------------------------------------------------------------------------------
// Weak references

void frame_ref::reset(frame* node) {
  // Setting the same node again must stop here and keep the reference's place in the list.
  if (node == node_) return;
  if (node_) {
    // Without a predecessor this reference is the head of the node's list, so the node's own
    // pointer has to move on.
    if (prev_) prev_->next_ = next_;
    else node_->refs_ = next_;
    if (next_) next_->prev_ = prev_;
  }
  node_ = node;
  prev_ = nullptr;
  next_ = nullptr;
  if (node_) {
    // New references go in at the head, which needs no walk and only one neighbour updated.
    next_ = node_->refs_;
    if (next_) next_->prev_ = this;
    node_->refs_ = this;
  }
}

namespace {
std::uint64_t emptied_refs = 0;
}  // namespace

std::uint64_t frame_refs_emptied() { return emptied_refs; }

void frame::clear_refs() {
  // Counts nodes that went while referenced, not references: a node with three references adds
  // one.
  if (refs_) ++emptied_refs;
  for (frame_ref* r = refs_; r;) {
    // The successor is read before the links are wiped. Each emptied reference must end with no
    // node and no neighbours, so that its own later reset does not reach into this list.
    frame_ref* next = r->next_;
    r->node_ = nullptr;
    r->prev_ = r->next_ = nullptr;
    r = next;
  }
  refs_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tree and ownership

void frame::grow_children() {
  // The capacity and the vector's size rise together, 0 to 256 to 512, and the new slots are null.
  child_capacity += child_block;
  children.resize(static_cast<std::size_t>(child_capacity), nullptr);
}

bool frame::linked_from(const frame* holder) const {
  return std::find(linked_by.begin(), linked_by.end(), holder) != linked_by.end();
}

// Takes out one entry per call, because a holder that links the node twice has two entries.
// link_count is a public field that may differ from the list, hence the guard against going below
// zero.
void frame::forget_link(const frame* holder) {
  auto it = std::find(linked_by.begin(), linked_by.end(), holder);
  if (it == linked_by.end()) return;
  linked_by.erase(it);
  if (link_count > 0) link_count -= 1;
}

void frame::unlink_everywhere() {
  // Every pass has to shorten linked_by or the loop would not end. detach_child normally does so
  // by calling forget_link for each slot it clears.
  while (!linked_by.empty()) {
    frame* holder = linked_by.back();
    const std::size_t before = linked_by.size();
    holder->detach_child(this);
    if (linked_by.size() == before) forget_link(holder);  // the slot had gone already
  }
}

bool frame::holds(const frame* node) const {
  if (!node) return false;
  if (child_count == 0) return node == this;  // most attached nodes are leaves
  // Upwards from the node through parents and links: shorter than a walk of the subtree.
  std::vector<const frame*> open{node}, seen;
  while (!open.empty()) {
    const frame* f = open.back();
    open.pop_back();
    if (f == this) return true;
    // Shared links let two paths meet at the same ancestor; the seen list visits it once and also
    // ends the search should the links form a loop.
    if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
    seen.push_back(f);
    if (f->parent) open.push_back(f->parent);
    for (const frame* h : f->linked_by) open.push_back(h);
  }
  return false;
}

// The holds test covers the child being this node itself as well as any ancestor of it. It comes
// before anything is changed, so a refusal leaves both nodes as they were.
void frame::attach(frame* child, bool shared) {
  if (!child) return;
  if (child->holds(this)) {
    g_app.log_message("Cannot attach %.120s under %.120s: it holds that node", child->name.c_str(), name.c_str());
    return;
  }
  // This applies also when the parent is already this node: the child then moves to the end of the
  // list instead of taking a second slot.
  if (child->parent && !shared) child->parent->detach_child(child);
  if (child_count >= child_capacity) grow_children();
  children[static_cast<std::size_t>(child_count++)] = child;
  if (shared) {
    child->link_count += 1;
    child->linked_by.push_back(this);
  } else {
    child->parent = this;
  }
  // Runs after the parent is set, since the child's world is computed from it. The whole subtree
  // of this node is refreshed, not just the new child.
  update_world();
}

void frame::attach_new(const std::vector<frame*>& nodes) {
  const std::size_t wanted = static_cast<std::size_t>(child_count) + nodes.size();
  if (wanted > static_cast<std::size_t>(child_capacity)) {
    // Grown once, in whole blocks, as attach would have grown it.
    const std::size_t blocks = (wanted + child_block - 1) / child_block;
    child_capacity = static_cast<std::int32_t>(blocks * child_block);
    children.resize(static_cast<std::size_t>(child_capacity), nullptr);
  }
  bool placed = false;
  for (frame* child : nodes) {
    if (!child) continue;
    // A node listed twice has this node as its parent the second time round, so attach moves it to
    // the end and it still holds one slot.
    if (child->parent || child->holds(this)) {
      attach(child);
      continue;
    }
    children[static_cast<std::size_t>(child_count++)] = child;
    child->parent = this;
    placed = true;
  }
  if (placed) update_world();
}

void frame::detach_child(frame* child) {
  if (!child) return;
  // Slots are only nulled here and closed up afterwards, so the indices stay valid during the
  // walk.
  for (int i = 0; i < child_count; ++i) {
    if (children[static_cast<std::size_t>(i)] != child) continue;
    children[static_cast<std::size_t>(i)] = nullptr;
    // Tested anew for each slot: a shared slot gives back one link, and a slot met when no link to
    // this node is left counts as the ordinary one, which clears the parent.
    if (child->linked_from(this)) {
      child->forget_link(this);
      continue;
    }
    child->parent = nullptr;
    // Without a parent the world matrix becomes the local one, so the child does not keep its
    // place in the world.
    child->update_world();
  }
  // Closes the gaps in order: A, null, B becomes A, B with a count of 2. kept never passes i, so
  // no unread slot is overwritten.
  int kept = 0;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) children[static_cast<std::size_t>(kept++)] = c;
  for (int i = kept; i < child_count; ++i) children[static_cast<std::size_t>(i)] = nullptr;
  child_count = kept;
}

void frame::detach() {
  if (parent) parent->detach_child(this);
}

void frame::release_children() {
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    // A child held by a link belongs to another node: the link is given back and the child is
    // neither emptied nor deleted.
    if (c->linked_from(this)) {
      c->forget_link(this);
      continue;
    }
    if (c->link_count > 0) {
      // Links made without attach are given back here; a child other nodes link stays whole.
      if (c->link_count > static_cast<std::int32_t>(c->linked_by.size())) c->link_count -= 1;
      if (c->parent == this) hand_over(c);
      continue;
    }
    // Called while the child is still whole, so a derived class's override runs; inside ~frame the
    // derived part is already gone.
    c->release_children();
    if (c->owned) delete c;
  }
  // The slots may hold pointers to nodes deleted above, so they are wiped before the list can be
  // read again.
  for (int i = 0; i < child_count; ++i) children[static_cast<std::size_t>(i)] = nullptr;
  child_count = 0;
}

void frame::hand_over(frame* c) {
  // The child outlives this node: the first node that links it becomes its parent (and, through
  // that node's release, its owner); with no such node it is left without a parent.
  if (c->linked_by.empty()) {
    c->parent = nullptr;
    c->update_world();
    return;
  }
  frame* heir = c->linked_by.front();
  // The heir already has a slot for the child. That slot changes from a shared link to an ordinary
  // one, so a link entry goes and no slot is added.
  c->forget_link(heir);
  c->parent = heir;
  c->update_world();
}

void frame::reorder(frame* node, bool front) {
  const bool shared_here = node->linked_from(this);
  if (!shared_here && node->parent && node->parent != this) {
    // One list at a time: a node left in two would be released twice.
    if (node->holds(this)) {
      g_app.log_message("Cannot move %.120s under %.120s: it holds that node", node->name.c_str(), name.c_str());
      return;
    }
    node->parent->detach_child(node);
  } else if (!shared_here && !node->parent && node->holds(this)) {
    g_app.log_message("Cannot move %.120s under %.120s: it holds that node", node->name.c_str(), name.c_str());
    return;
  }
  // The list is rebuilt without nulls and without the node's old slots, then the node is put in
  // once at the chosen end. A node that was not in the list is thereby added.
  std::vector<frame*> order;
  order.reserve(static_cast<std::size_t>(child_count) + 1);
  if (front) order.push_back(node);
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]; c && c != node) order.push_back(c);
  if (!front) order.push_back(node);
  while (static_cast<int>(order.size()) > child_capacity) grow_children();
  // Clears the whole capacity first, because the new order can be shorter than the old list and
  // would leave stale pointers behind it.
  std::fill(children.begin(), children.end(), nullptr);
  std::copy(order.begin(), order.end(), children.begin());
  child_count = static_cast<int>(order.size());
  if (shared_here) {
    // Every slot of the node was one of this node's links; one is left.
    while (std::count(node->linked_by.begin(), node->linked_by.end(), this) > 1) node->forget_link(this);
  } else {
    // Reached for an ordinary child only; a node linked here keeps the parent it has.
    node->parent = this;
  }
}

void frame::move_child_to_back(frame* node) {
  if (node) reorder(node, false);
}

void frame::move_child_to_front(frame* node) {
  if (node) reorder(node, true);
}

frame* frame::last_child() const {
  for (int i = child_count - 1; i >= 0; --i)
    if (frame* c = children[static_cast<std::size_t>(i)]) return c;
  return nullptr;
}

// Follows parents and not shared links, so a node linked from several trees yields the root of the
// one that holds it as an ordinary child.
frame* frame::get_root() {
  frame* f = this;
  while (f->parent) f = f->parent;
  return f;
}

frame* frame::find_by_name(const char* text, const char* excluded) {
  if (!text) return nullptr;
  // Only the part after the last backslash is searched: for "a\b\mast" that is "mast". A node
  // ruled out by the excluded text still has its children searched, and an empty search text
  // matches the first node not excluded.
  const std::size_t slash = name.rfind('\\');
  const std::string_view tail = slash == std::string::npos ? std::string_view(name)
                                                           : std::string_view(name).substr(slash + 1);
  if (tail.find(text) != std::string_view::npos && (!excluded || tail.find(excluded) == std::string_view::npos))
    return this;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)])
      if (frame* found = c->find_by_name(text, excluded)) return found;
  return nullptr;
}

void frame::set_name(const char* text) {
  name.assign(text ? text : "");
  if (name.size() > name_max) name.resize(name_max);
}

// The owned flag lets the parent's release_children delete the frame. Without a parent no list
// holds it, and the caller has the only pointer.
bool create_frame(frame* parent, frame*& out, const char* name) {
  frame* f = new (std::nothrow) frame;
  out = f;
  if (!f) return false;
  if (parent) parent->attach(f);
  f->set_name(name);
  f->owned = true;
  return true;
}

// The node leaves its parent and its linking nodes before it is freed, so none of their lists
// keeps a dead slot. Releasing the children ahead of the delete lets a derived class's override
// run.
bool delete_frame_node(frame* node) {
  if (!node) return false;
  node->detach();
  node->unlink_everywhere();
  node->release_children();
  delete node;
  return true;
}

// ---------------------------------------------------------------------------------------------
// World matrix and spaces

void frame::update_world() {
  // A node that is disabled and has no mode visibility stops the refresh for its whole subtree,
  // which keeps its earlier world matrices until a later call gets through.
  if (!enabled && !mode_visibility) return;
  if (!parent) {
    world = local;
  } else if (absolute_placement) {
    // Takes only the position through the parent and keeps the node's own axes. Under an unscaled
    // parent at (10, 0, 0) heading 90 degrees, local (0, 0, 5) lands at (15, 0, 0) without the
    // node being turned.
    world = local;
    const vec3 p = transform_coord(local.position(), parent->world);
    set_row(world, 3, p);
  } else {
    // Vectors are rows here, so the node's own transform stands on the left and is applied first.
    world = local * parent->world;
  }
  // A child held by a shared link works out its world from its own parent, not from this node.
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->update_world();
  inverse_stale = true;
}

const mat4& frame::get_inverse_world() {
  // The inverse is worked out when first asked for, so several moves between two queries cost one
  // inversion. The flag is cleared even if that fails, so there is no retry until the next
  // update_world.
  if (inverse_stale) {
    // A singular world matrix keeps the last inverse.
    inverse(world, inverse_world);
    inverse_stale = false;
  }
  return inverse_world;
}

void frame::local_to_world(vec3& out, const vec3& point) const { out = transform_coord(point, world); }
float frame::local_to_world_x(float x, float y, float z) const { return transform_x(x, y, z, world); }
float frame::local_to_world_y(float x, float y, float z) const { return transform_y(x, y, z, world); }
float frame::local_to_world_z(float x, float y, float z) const { return transform_z(x, y, z, world); }
vec3 frame::local_to_world_direction(const vec3& d) const { return transform_normal(d, world); }
float frame::local_to_world_direction_x(float x, float y, float z) const { return transform_direction_x(x, y, z, world); }
float frame::local_to_world_direction_y(float x, float y, float z) const { return transform_direction_y(x, y, z, world); }
float frame::local_to_world_direction_z(float x, float y, float z) const { return transform_direction_z(x, y, z, world); }

void frame::world_to_local(vec3& v) { v = transform_coord(v, get_inverse_world()); }

// Leaves out the translation. In a scaled node the result is divided by the scale, so a unit
// direction need not stay of unit length.
void frame::world_to_local_direction(vec3& v) { v = transform_normal(v, get_inverse_world()); }

void frame::frame_to_local(frame* other, vec3& out) {
  out = other->get_position();
  world_to_local(out);
}

// Subtracts the two measured world velocities and then turns the difference into this node's axes;
// a node that keeps pace with this one gives zero.
void frame::relative_velocity_local(frame* other, vec3& out) {
  out = {other->get_velocity_x() - get_velocity_x(), other->get_velocity_y() - get_velocity_y(),
         other->get_velocity_z() - get_velocity_z()};
  world_to_local_direction(out);
}

vec3 frame::offset_to(const frame* other, vec3& out) const {
  out = other->get_position() - get_position();
  return out;
}

// ---------------------------------------------------------------------------------------------
// Setters

void frame::set_position(float x, float y, float z) {
  set_row(local, 3, {x, y, z});
  update_world();
}

void frame::move_by(float x, float y, float z) {
  local.m[3][0] += x;
  local.m[3][1] += y;
  local.m[3][2] += z;
  update_world();
}

int frame::move_children_by(float x, float y, float z) {
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->move_by(x, y, z);
  return child_count;
}

void frame::move_local(float x, float y, float z) {
  // Multiplying on the left moves along the node's own axes and in its own scale: x = 3 at scale 2
  // shifts it 6 units in the parent's axes.
  local = mat4::translation(x, y, z) * local;
  update_world();
}

void frame::set_orientation(float yaw, float pitch, float roll) {
  // The new rotation matrix overwrites both position and scale, so they are saved here and put
  // back. Row lengths are measured only for a node marked as scaled; any other returns to unit
  // axes.
  const vec3 position = local.position();
  float k[3] = {1, 1, 1};
  if (scaled)
    for (int r = 0; r < 3; ++r) k[r] = row_length(local, r);
  local = mat4::rotation_yaw_pitch_roll(yaw, pitch, roll);
  if (scaled)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) local.m[r][c] *= k[r];
  set_row(local, 3, position);
  update_world();
}

void frame::rotate_parent_axes(float yaw, float pitch, float roll) {
  // Multiplying on the right would also swing the node around its parent's origin, so the position
  // is put back afterwards.
  const vec3 position = local.position();
  local = local * mat4::rotation_yaw_pitch_roll(yaw, pitch, roll);
  set_row(local, 3, position);
  update_world();
}

void frame::rotate_own_axes(float yaw, float pitch, float roll) {
  // On the left the rotation leaves the translation row untouched, so no position has to be saved.
  local = mat4::rotation_yaw_pitch_roll(yaw, pitch, roll) * local;
  update_world();
}

void frame::set_direction(float fx, float fy, float fz, float ux, float uy, float uz) {
  vec3 f = normalize(vec3{fx, fy, fz});
  vec3 u = normalize(vec3{ux, uy, uz});
  if (length_sq(u) == 0.0f) u = {0, 1, 0};
  if (length_sq(f) == 0.0f) f = {0, 0, 1};
  // Equal vectors fall back to +y as up, which still works for a forward of +x. If both are +y the
  // cross product below is zero and the node stays as it is.
  if (vec3_equal(f, u)) u = {0, 1, 0};
  const vec3 side = cross(u, f);
  // Parallel forward and up leave no right axis: keep the node as it is.
  if (!(length_sq(side) > 1e-12f)) return;
  const vec3 r = normalize(side);
  // Up is derived again from forward and right, so the caller's up need not be square to forward;
  // it only settles the roll.
  u = normalize(cross(f, r));
  const vec3 axes[3] = {r, u, f};
  for (int row = 0; row < 3; ++row) {
    const float k = scaled ? row_length(local, row) : 1.0f;
    set_row(local, row, axes[row] * k);
  }
  update_world();
}

void frame::look_at(const frame* target) {
  if (!target) return;
  // For a root the local matrix is read, as it is current even while a hidden node's world is not
  // being refreshed.
  const vec3 from = parent ? get_position() : local.position();
  const vec3 d = target->get_position() - from;
  if (!(length_sq(d) > 0.0f)) return;
  const vec3 f = normalize(d);
  const vec3 side = cross(vec3{0, 1, 0}, f);
  // Straight above or below: no heading to keep.
  if (!(length_sq(side) > 1e-12f)) return;
  const vec3 r = normalize(side);
  const vec3 u = normalize(cross(f, r));
  if (parent) {
    // The wanted axes are set in world space. As world is local times the parent's world,
    // multiplying by the parent's inverse gives the local matrix; a parent without an inverse
    // leaves the node unchanged.
    mat4 w = world;
    set_row(w, 0, r);
    set_row(w, 1, u);
    set_row(w, 2, f);
    mat4 parent_inverse;
    if (!inverse(parent->world, parent_inverse)) return;
    local = w * parent_inverse;
  } else {
    set_row(local, 0, r);
    set_row(local, 1, u);
    set_row(local, 2, f);
  }
  update_world();
}

void frame::reset_transform() {
  local = mat4::identity();
  // Has to be set before update_world, which returns at once for a disabled node without mode
  // visibility.
  enabled = true;
  moving = spinning = scaled = false;
  velocity = {0, 0, 0};
  spin_rate = 0;
  update_world();
}

// ---------------------------------------------------------------------------------------------
// Scale

float frame::get_scale_x() const { return row_length(local, 0); }
float frame::get_scale_y() const { return row_length(local, 1); }
float frame::get_scale_z() const { return row_length(local, 2); }

void frame::scale(float x, float y, float z) {
  if (x == 1.0f && y == 1.0f && z == 1.0f) return;
  // A zero factor would flatten the node beyond recovery (no inverse, no later set_scale).
  if (!usable_factor(x) || !usable_factor(y) || !usable_factor(z)) return;
  // Factors build up over calls: scaling by 2 twice gives 4, where set_scale would give 2.
  local = mat4::scaling(x, y, z) * local;
  scaled = true;
  update_world();
  compute_box();
  compute_radius();
}

void frame::set_scale(float x, float y, float z) {
  const float want[3] = {x, y, z};
  float have[3];
  // All three axes are checked before any is changed, so a refusal does not leave the node half
  // scaled.
  for (int r = 0; r < 3; ++r) {
    have[r] = row_length(local, r);
    if (!usable_factor(want[r]) || !usable_factor(have[r])) return;
  }
  // Each row is stretched by wanted over present length: from 2 to 3 multiplies it by 1.5 and
  // keeps its direction.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) local.m[r][c] *= want[r] / have[r];
  scaled = true;
  update_world();
}

// ---------------------------------------------------------------------------------------------
// Behaviour parameters and velocity

void frame::set_velocity(float x, float y, float z) {
  velocity = {x, y, z};
  // The flag is derived from the values, so a zero velocity also ends the motion.
  moving = x != 0.0f || y != 0.0f || z != 0.0f;
}

frame* frame::set_spin(float ax, float ay, float az, float rate) {
  spin_axis = {ax, ay, az};
  spin_rate = rate;
  spinning = rate != 0.0f;
  return this;
}

namespace {
// A displacement of 2 over 0.05 simulated seconds gives 40; the zero test avoids a division while
// no simulated time passes.
float per_sim_second(float metres) {
  const float dt = g_graph_world->sim_seconds;
  return dt != 0.0f ? metres / dt : 0.0f;
}
}  // namespace

// Measured from the last displacement, not read from the velocity field, so it also covers
// movement caused by a parent.
float frame::get_velocity_x() const { return per_sim_second(displacement.x); }
float frame::get_velocity_y() const { return per_sim_second(displacement.y); }
float frame::get_velocity_z() const { return per_sim_second(displacement.z); }

void frame::update_displacement() {
  const vec3 p = get_position();
  // When the floating origin has shifted, the jump in coordinates is not movement, so the last
  // displacement stands. The position is recorded in any case, which lets the next frame measure
  // from the new origin.
  if (g_graph_world->origin_unchanged && previous_valid) displacement = p - previous_position;
  previous_position = p;
  previous_valid = true;
}

// ---------------------------------------------------------------------------------------------
// Angles and axes

float frame::get_heading() const { return matrix_heading(world); }
float frame::get_pitch() const { return matrix_pitch(world); }
float frame::get_roll() const { return std::atan2(world.m[0][1], world.m[1][1]); }

// A row vector times the rotation part of local. The translation is left out, and any scale in the
// rows carries into the result.
float frame::local_dir_to_parent_x(float a, float b, float c) const {
  return a * local.m[0][0] + b * local.m[1][0] + c * local.m[2][0];
}
float frame::local_dir_to_parent_y(float a, float b, float c) const {
  return a * local.m[0][1] + b * local.m[1][1] + c * local.m[2][1];
}
float frame::local_dir_to_parent_z(float a, float b, float c) const {
  return a * local.m[0][2] + b * local.m[1][2] + c * local.m[2][2];
}

// ---------------------------------------------------------------------------------------------
// Free helpers

void transform_point(vec3& out, const vec3& point, const mat4& m) {
  // All three results are formed before out is written, so out and point may be the same vector.
  out = {transform_x(point.x, point.y, point.z, m), transform_y(point.x, point.y, point.z, m),
         transform_z(point.x, point.y, point.z, m)};
}
// Treats the point as having w = 1 and ignores the fourth column, so this suits affine matrices
// and not projections.
float transform_x(float x, float y, float z, const mat4& m) { return x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0]; }
float transform_y(float x, float y, float z, const mat4& m) { return x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]; }
float transform_z(float x, float y, float z, const mat4& m) { return x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]; }

void transform_direction(vec3& out, const vec3& d, const mat4& m) {
  out = {transform_direction_x(d.x, d.y, d.z, m), transform_direction_y(d.x, d.y, d.z, m),
         transform_direction_z(d.x, d.y, d.z, m)};
}
// Unlike transform_x it adds no translation row, as a direction has no position.
float transform_direction_x(float x, float y, float z, const mat4& m) { return x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0]; }
float transform_direction_y(float x, float y, float z, const mat4& m) { return x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1]; }
float transform_direction_z(float x, float y, float z, const mat4& m) { return x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]; }

// Shifts along the outer axes, whatever rotation or scale the matrix holds.
void matrix_translate(mat4& m, const vec3& v) {
  m.m[3][0] += v.x;
  m.m[3][1] += v.y;
  m.m[3][2] += v.z;
}

// Measured from +z towards +x: a forward axis of (1, 0, 0) gives 90 degrees.
float matrix_heading(const mat4& m) { return std::atan2(m.m[2][0], m.m[2][2]); }
float matrix_pitch(const mat4& m) {
  // The height of the forward axis against its horizontal length, positive upwards: (0, 1, 1)
  // gives 45 degrees. The root is not negative, so the result stays within 90 degrees either way.
  return std::atan2(m.m[2][1], std::sqrt(m.m[2][0] * m.m[2][0] + m.m[2][2] * m.m[2][2]));
}
// Compares the heights of the right and up axes; a level right axis with up pointing upwards gives
// 0.
float matrix_roll(const mat4& m) { return std::atan2(m.m[0][1], m.m[1][1]); }

std::uint32_t float_to_dword(float f) {
  std::uint32_t u;
  // Copies the bits without converting the value, so 1.0f gives 0x3F800000 and not 1. memcpy
  // avoids reading a float through an integer pointer, which the language does not allow.
  std::memcpy(&u, &f, sizeof u);
  return u;
}

