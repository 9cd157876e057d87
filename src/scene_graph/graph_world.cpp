// The blank world's answers and the designer's marks.
#include "scene_graph/graph_world.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"

namespace {
graph_world blank_graph_world;
}

// Starts at the blank world so that code such as light::render can dereference it without a null
// test; whoever redirects it must keep a live world behind it.
graph_world* g_graph_world = &blank_graph_world;

void graph_world::terrain_height(float x, float z, float& height) const {
  // The fallback brings an absolute height into rendered coordinates: outside_depth -100 with
  // origin_y 20 gives -120. A query's result is passed on as it comes, so it must already have the
  // offset taken off.
  height = terrain_query ? terrain_query(x, z) : outside_depth - origin_y;
}

void graph_world::water_height(float x, float z, float& height) const {
  height = water_query ? water_query(x, z) : water_level - origin_y;
}

// With the default distances, no origin offset and the fog-top case chosen, a camera at 500 and an
// object at 2000 have the boundary at 1000 between them: d is 1500, k is 500, and 10000 * 1500 /
// 500 gives 30000, still under the cap of 150000.
float graph_world::visibility_at_height(float y) const {
  const float camera_y = camera_world ? camera_world->m[3][1] : 0.0f;
  float boundary, above, below;
  if (g_app.refraction_pass || !g_app.above_water_light) {
    boundary = water_level - origin_y;
    above = fog_air;
    below = fog_sea;
  } else {
    boundary = fog_alt - origin_y;
    above = fog_max;
    below = fog_air;
  }
  // A NaN would fail both boundary comparisons below and reach the division, so heights that are
  // not finite are answered first.
  if (!std::isfinite(y) || !std::isfinite(camera_y)) return above;
  const float lower = std::min(y, camera_y), upper = std::max(y, camera_y);
  if (boundary < lower) return above;
  if (boundary > upper) return below;
  // The sight line crosses the boundary: the share on the far side thins the view; never
  // divide by less than a metre.
  const float d = std::fabs(y - camera_y);
  const float k = std::max(1.0f, std::min(d, boundary - lower));
  return std::min(above, below * d / k);
}

void graph_world::draw_box_outline(const vec3& lo, const vec3& hi, float height, std::uint32_t argb) const {
  // One strip over all twelve edges: bottom loop, top loop, then the three other uprights.
  const vec3 p0{lo.x, lo.y, lo.z}, p1{hi.x, lo.y, lo.z}, p2{hi.x, lo.y, hi.z}, p3{lo.x, lo.y, hi.z};
  const vec3 p4{lo.x, hi.y, lo.z}, p5{hi.x, hi.y, lo.z}, p6{hi.x, hi.y, hi.z}, p7{lo.x, hi.y, hi.z};
  // Sixteen points give fifteen segments: p4-p5, p1-p2 and p6-p7 are drawn twice to reach the next
  // upright without breaking the strip.
  const vec3 strip[16] = {p0, p1, p2, p3, p0, p4, p5, p6, p7, p4, p5, p1, p2, p6, p7, p3};
  render_device::draw_line_strip(strip, 16, argb);

  const mat4 previous = render_device::current_world();
  const vec3 at = previous.position();
  const vec3 drop[2] = {at, {at.x, -height, at.z}};
  // Both ends of the drop line are world positions, so the box's transform is set aside while it
  // is drawn and put back for the caller.
  render_device::set_world(mat4::identity());
  render_device::draw_line_list(drop, 2, argb);
  render_device::set_world(previous);
}

void graph_world::draw_origin_cross(float size, std::uint32_t argb) const {
  const vec3 lines[6] = {{-size, 0, 0}, {size, 0, 0}, {0, -size, 0}, {0, size, 0}, {0, 0, -size}, {0, 0, size}};
  render_device::draw_line_list(lines, 6, argb);
}

void graph_world::terrain_height_lowered(float x, float z, float& height, float lowering) const {
  if (terrain_lowered_query)
    height = terrain_lowered_query(x, z, lowering);
  else
    terrain_height(x, z, height);
}

bool graph_world::object_height_at(float x, float z, float& ground, const float* ceiling) const {
  return object_height_query ? object_height_query(x, z, ground, ceiling) : false;
}

bool graph_world::object_height_at(float x, float z, float* height, const float* reference) const {
  if (!height) return object_cover_query ? object_cover_query(x, z) : false;
  return object_height_at(x, z, *height, reference);
}

bool graph_world::find_deck_under(float x, float z, float& ground, std::uint8_t flags) const {
  return deck_query ? deck_query(x, z, ground, flags) : false;
}

bool graph_world::move_origin(float dx, float dy, float dz) {
  if (!shift_scene) return false;
  origin_x += dx;
  origin_y += dy;
  origin_z += dz;
  // The offset gains what the scene loses: 1000 added to origin_x shifts the nodes by -1000, which
  // keeps offset plus rendered position constant. The callback already sees the new offset.
  shift_scene(-dx, -dy, -dz);
  return true;
}

void graph_world::camera_relative_motion(frame* node, vec3& position, vec3& velocity) const {
  if (!node || !main_camera) {
    position = velocity = {0, 0, 0};
    return;
  }
  main_camera->frame_to_local(node, position);
  main_camera->relative_velocity_local(node, velocity);
}
