// The node's draw passes, culling, bounds and mode visibility.
#include <algorithm>
#include <cmath>

#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

constexpr std::uint32_t yellow = 0xFFFFFF00;
constexpr std::uint32_t red = 0xFFFF0000;
// Nothing this close to the camera (or within twice its radius) is frustum-culled.
constexpr float near_margin = 250.0f;

// Without a camera, distances are measured from the world origin.
vec3 camera_position() {
  const mat4* cw = g_graph_world->camera_world;
  return cw ? cw->position() : vec3{0, 0, 0};
}

}  // namespace

// The placement holds only until another parent places the same child, so callers do this right
// before each use. The flag marks the inverse as out of date with the new world matrix.
void frame::place_shared_child(frame* child) const {
  child->world = child->local * world;
  child->inverse_stale = true;
}

// ---------------------------------------------------------------------------------------------
// Draw slots

void frame::render() {
  if (!enabled) {
    in_view = false;
    return;
  }
  // Needed before the view tests, since both the distance window and the frustum test read
  // camera_distance.
  camera_distance = distance(get_position(), camera_position());
  // Shared nodes skip culling here, because the parent that placed them has already been through
  // its own test.
  if (g_app.offscreen_pass || always_visible || link_count != 0)
    in_view = true;
  else
    in_view = in_distance_window() && is_in_frustum();
  if (!in_view) return;

  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) place_shared_child(c);
    c->render();
  }

  if ((show_box && !g_app.offscreen_pass) || g_app.wireframe) {
    render_device::set_world(world);
    render_device::set_lighting(false);
    const frame* first = child_count > 0 ? children[0] : nullptr;
    // When the first child is shared, it holds the geometry, so its box is outlined instead of the
    // node's own.
    const bool from_shared = first && first->link_count > 0;
    g_graph_world->draw_box_outline(from_shared ? first->box_min : box_min, from_shared ? first->box_max : box_max,
                                    g_graph_world->origin_y, box_colour_yellow ? yellow : red);
    render_device::set_lighting(true);
  }

  const float h = get_y() + 0.5f * (box_min.y + box_max.y);
  const float v = g_graph_world->visibility_at_height(h);
  // Set after the children are drawn, so it affects later drawing rather than this subtree. A
  // visibility of 2300 gives a density of 0.001, and zero or less leaves the density as it was.
  if (v > 0.0f) render_device::set_fog_density(2.3f / v);
}

// No distance or frustum test is made here, and in_view keeps the value from the last render or
// test_visible.
void frame::render_plain() {
  if (!enabled) return;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) place_shared_child(c);
    c->render_plain();
  }
}

void frame::render_height() {
  if (!enabled) return;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) place_shared_child(c);
    c->render_height();
  }
}

void frame::render_sonar() {
  if (!enabled) return;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) place_shared_child(c);
    c->render_sonar();
  }
}

// Draws only direct children of the given type, through render, so they still cull themselves. The
// return value is the number of all children, not of those drawn, and 0 for a disabled node.
int frame::render_type(int type_id) {
  if (!enabled) return 0;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c || c->type != type_id) continue;
    if (c->link_count > 0) place_shared_child(c);
    c->render();
  }
  return child_count;
}

// ---------------------------------------------------------------------------------------------
// Culling

bool frame::in_distance_window() const {
  // The far limit counts from the near side of the bounding sphere, the near limit from the centre.
  const float reach = std::min(max_view_distance, g_graph_world->max_objects_dist);
  return camera_distance > min_view_distance && reach > camera_distance - radius;
}

// Unlike render, this applies the distance window even to shared and always visible nodes.
frame* frame::test_visible() {
  camera_distance = distance(get_position(), camera_position());
  in_view = in_distance_window() && is_in_frustum();
  return this;
}

bool frame::is_in_frustum() const {
  if (g_app.always_in_view || g_app.no_culling || g_app.offscreen_pass || always_visible) return true;
  // Serves both as the near distance and as the slack at the frustum edges. A radius of 10 gives
  // 250, a radius of 200 gives 400. It relies on the camera_distance last stored.
  const float m = std::max(2.0f * radius, near_margin);
  if (m > camera_distance) return true;
  const mat4* view = g_graph_world->camera_view;
  const mat4* projection = g_graph_world->camera_projection;
  if (!view || !projection) return true;
  const vec3 p = get_position();
  const float vx = transform_x(p.x, p.y, p.z, *view);
  const float vy = transform_y(p.x, p.y, p.z, *view);
  const float vz = transform_z(p.x, p.y, p.z, *view);
  if (vz < 0.0f) return false;
  // Half the width of the view at this depth. With m[0][0] = 2 and a depth of 1000 it is 500, and
  // the node is kept until its centre is more than 500 + m off the axis.
  const float sx = vz / projection->m[0][0];
  const float sy = vz / projection->m[1][1];
  return !(std::fabs(vx) - m > sx || std::fabs(vy) - m > sy);
}

bool frame::outside_shadow_box() const {
  const graph_world& w = *g_graph_world;
  // An index outside 0 to 3 selects no box, so nothing is reported as outside.
  if (w.shadow_box < 0 || w.shadow_box > 3) return false;
  // The node's sphere: its geometry's, scaled as the node is drawn (its parents' scales too).
  auto row = [this](int i) { return length(vec3{world.m[i][0], world.m[i][1], world.m[i][2]}); };
  // The longest matrix row is the largest axis scale. Taking the larger of both radii keeps the
  // sphere from coming out too small when one of them is.
  const float r = std::max(radius, local_radius * std::max({row(0), row(1), row(2)}));
  // A zero, NaN or infinite radius can't be judged, so the node counts as not outside.
  if (!(r > 0) || !std::isfinite(r)) return false;
  const mat4& view = w.shadow_view[w.shadow_box];
  const mat4& projection = w.shadow_view_projection[w.shadow_box];
  const vec3 p = get_position();
  const float vx = transform_x(p.x, p.y, p.z, view), vy = transform_y(p.x, p.y, p.z, view);
  const float vz = transform_z(p.x, p.y, p.z, view);
  // An orthographic box: x and y within 1 / m[0][0] and 1 / m[1][1] of its axis, z from its
  // near to its far plane.
  const float half_x = 1 / projection.m[0][0], half_y = 1 / projection.m[1][1];
  // Solves z * m[2][2] + m[3][2] for 0 and 1. With 0.01 and -0.1 the near plane is at 10 and the
  // far plane at 110.
  const float near_z = -projection.m[3][2] / projection.m[2][2], far_z = near_z + 1 / projection.m[2][2];
  return std::fabs(vx) - r > half_x || std::fabs(vy) - r > half_y || vz + r < near_z || vz - r > far_z;
}

bool is_point_in_view(float x, float y, float z) {
  const mat4* view = g_graph_world->camera_view;
  const float* fov = g_graph_world->camera_fov;
  // Without a camera the point counts as not in view, the opposite of is_in_frustum.
  if (!view || !fov) return false;
  const float vx = transform_x(x, y, z, *view);
  const float vy = transform_y(x, y, z, *view);
  const float vz = transform_z(x, y, z, *view);
  if (vz < 0.01f) return false;
  // The view is treated as a round cone, with the value behind camera_fov used as the tangent of
  // its half angle. Depths below 5 count as 5, so a point 1 ahead and 2 aside gives 0.4 instead of
  // 2.
  return *fov > std::sqrt(vx * vx + vy * vy) / std::max(vz, 5.0f);
}

// ---------------------------------------------------------------------------------------------
// Bounds

frame* frame::compute_box() {
  // Works from the leaves up: each child's box is finished before it is merged. Only scales and
  // positions enter, not the children's rotations. A disabled node keeps its previous box.
  if (enabled && bounds_enabled) {
    const float sx = local_scale_x(), sy = local_scale_y(), sz = local_scale_z();
    const frame* first = child_count > 0 ? children[0] : nullptr;
    const bool from_shared = first && first->link_count > 0;
    const vec3 lo = from_shared ? first->local_box_min : local_box_min;
    const vec3 hi = from_shared ? first->local_box_max : local_box_max;
    box_min = {lo.x * sx, lo.y * sy, lo.z * sz};
    box_max = {hi.x * sx, hi.y * sy, hi.z * sz};
    for (int i = 0; i < child_count; ++i) {
      frame* c = children[static_cast<std::size_t>(i)];
      // Shared children are left out because their geometry box is already taken from the first
      // child above.
      if (!c || !c->bounds_enabled || c->link_count != 0) continue;
      c->compute_box();
      const vec3 cp = c->local.position();
      // The child's box carries its own scale, so it is moved by its position and then scaled by
      // this node. A minimum of -1 at position 4 with scale 2 gives 6.
      box_min.x = std::min(box_min.x, (c->box_min.x + cp.x) * sx);
      box_min.y = std::min(box_min.y, (c->box_min.y + cp.y) * sy);
      box_min.z = std::min(box_min.z, (c->box_min.z + cp.z) * sz);
      box_max.x = std::max(box_max.x, (c->box_max.x + cp.x) * sx);
      box_max.y = std::max(box_max.y, (c->box_max.y + cp.y) * sy);
      box_max.z = std::max(box_max.z, (c->box_max.z + cp.z) * sz);
    }
  }
  if (type == type_frame) {
    local_box_min = box_min;
    local_box_max = box_max;
  }
  return this;
}

frame* frame::compute_radius() {
  if (enabled) {
    const float kx = get_scale_x(), ky = get_scale_y(), kz = get_scale_z();
    const frame* first = child_count > 0 ? children[0] : nullptr;
    const bool from_shared = first && first->link_count > 0;
    // A sphere has one radius, so the largest axis scale is used to cover all directions.
    radius = (from_shared ? first->local_radius : local_radius) * std::max({kx, ky, kz});
    for (int i = 0; i < child_count; ++i) {
      frame* c = children[static_cast<std::size_t>(i)];
      if (!c || c->link_count != 0) continue;
      c->compute_radius();
      const vec3 cp = c->local.position();
      const float d = length(vec3{cp.x * kx, cp.y * ky, cp.z * kz});
      // The sphere must reach the far side of the child's. A child at (3, 4, 0) under scale 2 is
      // 10 away, and with a radius of 5 it needs 15. Unlike compute_box, bounds_enabled is not
      // consulted.
      radius = std::max(radius, d + c->radius);
    }
  }
  if (type == type_frame) local_radius = radius;
  return this;
}

// ---------------------------------------------------------------------------------------------
// Display switches and visibility

int frame::show_boxes() {
  // Switches the whole subtree, but the count returned covers direct children only.
  show_box = true;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->show_boxes();
  return child_count;
}

int frame::hide_boxes() {
  show_box = false;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->hide_boxes();
  return child_count;
}

int frame::set_extra_map(float a, float b, const char* file_name) {
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->set_extra_map(a, b, file_name);
  return child_count;
}

void frame::set_extra_map_by_name(float a, float b, const char* file_name, const char* text) {
  // A match hands the map to everything below this node. The walk goes on regardless, so deeper
  // matches pass it on again. A null text matches no node.
  if (text && name.find(text) != std::string::npos) set_extra_map(a, b, file_name);
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->set_extra_map_by_name(a, b, file_name, text);
}

bool frame::refresh_visibility() {
  // Same rule as in frame_move, but the walk also goes below disabled nodes. The result is this
  // node's own state, whatever its children have.
  if (mode_visibility) enabled = g_graph_world->night || g_graph_world->design_tool != 0;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->refresh_visibility();
  return enabled;
}
