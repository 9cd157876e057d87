// The world context's queries and markers that the scene graph uses.
#include <algorithm>

#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

void scene_proxie::terrain_height(float x, float z, float& height) const {
  height = terrain_query ? terrain_query(x, z) : outside_depth - origin_y;
}

void scene_proxie::terrain_height_lowered(float x, float z, float& height, float lowering) const {
  if (terrain_lowered_query)
    height = terrain_lowered_query(x, z, lowering);
  else
    terrain_height(x, z, height);
}

void scene_proxie::water_height(float x, float z, float& height) const {
  height = water_query ? water_query(x, z) : water_level - origin_y;
}

bool scene_proxie::object_height_at(float x, float z, float& ground, const float* ceiling) const {
  return object_height_query ? object_height_query(x, z, ground, ceiling) : false;
}

bool scene_proxie::find_deck_under(float x, float z, float& ground, std::uint8_t flags) const {
  return deck_query ? deck_query(x, z, ground, flags) : false;
}

float scene_proxie::visibility_at_height(float y) const {
  const float camera_y = camera_world ? camera_world->m[3][1] : 0.0f;
  const float surface = water_level - origin_y;
  const bool object_below = y < surface, camera_below = camera_y < surface;
  if (!object_below && !camera_below) return fog_air;
  if (object_below && camera_below) return fog_sea;
  // Across the surface: the under-water share of the sight line thins the view.
  const float span = std::fabs(y - camera_y);
  const float under = surface - std::min(y, camera_y);
  const float share = span > 0.0f ? under / span : 1.0f;
  return share > 0.0f ? std::min(fog_air, fog_sea / share) : fog_air;
}

void scene_proxie::move_origin(float dx, float dy, float dz) {
  origin_x += dx;
  origin_y += dy;
  origin_z += dz;
  if (shift_scene) shift_scene(-dx, -dy, -dz);
}

void scene_proxie::camera_relative_motion(frame* node, vec3& position, vec3& velocity) const {
  if (!node || !main_camera) {
    position = velocity = {0, 0, 0};
    return;
  }
  main_camera->frame_to_local(node, position);
  main_camera->relative_velocity_local(node, velocity);
}

void scene_proxie::draw_box_outline(const vec3& lo, const vec3& hi, float height, std::uint32_t argb) const {
  // One strip over all twelve edges: bottom loop, top loop, then the three other uprights.
  const vec3 p0{lo.x, lo.y, lo.z}, p1{hi.x, lo.y, lo.z}, p2{hi.x, lo.y, hi.z}, p3{lo.x, lo.y, hi.z};
  const vec3 p4{lo.x, hi.y, lo.z}, p5{hi.x, hi.y, lo.z}, p6{hi.x, hi.y, hi.z}, p7{lo.x, hi.y, hi.z};
  const vec3 strip[16] = {p0, p1, p2, p3, p0, p4, p5, p6, p7, p4, p5, p1, p2, p6, p7, p3};
  render_device::draw_line_strip(strip, 16, argb);

  const mat4 previous = render_device::current_world();
  const vec3 at = previous.position();
  const vec3 drop[2] = {at, {at.x, -height, at.z}};
  render_device::set_world(mat4::identity());
  render_device::draw_line_list(drop, 2, argb);
  render_device::set_world(previous);
}

void scene_proxie::draw_origin_cross(float size, std::uint32_t argb) const {
  const vec3 lines[6] = {{-size, 0, 0}, {size, 0, 0}, {0, -size, 0}, {0, size, 0}, {0, 0, -size}, {0, 0, size}};
  render_device::draw_line_list(lines, 6, argb);
}

void scene_proxie::pick_if_in_window(frame* node) {
  if (!node) return;
  const vec3 p = node->get_position();
  if (p.z == 0.0f) return;
  const vec4 q = transform(p, pick_view_projection);
  if (q.z == 0.0f) return;
  // Divided by the projected depth term, not by w.
  const float sx = q.x / q.z, sy = q.y / q.z;
  const float left = pick_window[0], bottom = pick_window[1], right = pick_window[2], top = pick_window[3];
  if (left < sx && sx < right && bottom < sy && sy < top) add_to_selection(node);
}

void scene_proxie::add_to_selection(frame* node) {
  if (!node) return;
  for (int i = 0; i < selection_count; ++i)
    if (selection[i] == node) return;
  if (selection_count >= 1024 || node->no_select) return;
  node->show_box = true;
  selection[selection_count++] = node;
}
