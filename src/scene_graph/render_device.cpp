/*
 * Passes the scene graph's transforms, lights, fog and debug-style lines on to the device, and
 * drops them when there is none. The world matrix is the one value also kept here, so it can be
 * read back without a device. Lines are built as coloured vertices in memory for each call and
 * drawn under whatever world, view and projection are set at the time.
 */
#include "scene_graph/render_device.h"

#include "scene_graph/frame.h"
#include "app/d3d_app.h"

#include <vector>

namespace render_device {

bool available() { return g_app.device != nullptr; }

namespace {
mat4 world_transform = mat4::identity();
}

const mat4& current_world() {
  // The device's matrix replaces the kept one, so a world transform set directly on the device is
  // seen too. The result refers to shared storage that later calls overwrite; copy it to restore
  // it afterwards.
  if (g_app.device) g_app.device->get_transform(gfx::ts::world, world_transform);
  return world_transform;
}

void set_world(const mat4& m) {
  // Kept before the device test, so current_world also answers without a device.
  world_transform = m;
  if (g_app.device) g_app.device->set_transform(gfx::ts::world, m);
}

namespace {

struct line_vertex {
  vec3 position;
  std::uint32_t argb;
};
// This size is the stride of the draw: 12 bytes of position and 4 of colour, matching the vertex
// format with no padding.
static_assert(sizeof(line_vertex) == 16);

// Lines carry their own colour and draw untextured; callers switch lighting off around them.
void draw_lines(gfx::primitive type, std::uint32_t primitives, const vec3* points, int count, std::uint32_t argb) {
  gfx::device& d = *g_app.device;
  std::vector<line_vertex> v(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = {points[i], argb};
  d.set_texture(0, nullptr);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  g_app.check_result(d.draw_primitive_from_memory(type, primitives, v.data(), sizeof(line_vertex)), __FILE__,
                     __LINE__);
}

}  // namespace

void draw_line_strip(const vec3* points, int count, std::uint32_t argb) {
  if (!g_app.device || !points || count < 2) return;
  // Each point after the first adds a segment, so 5 points give 4 lines.
  draw_lines(gfx::primitive::line_strip, static_cast<std::uint32_t>(count - 1), points, count, argb);
}

void draw_line_list(const vec3* points, int count, std::uint32_t argb) {
  if (!g_app.device || !points || count < 2) return;
  // Points are taken in pairs, so 5 points give 2 lines and the last point is ignored.
  draw_lines(gfx::primitive::line_list, static_cast<std::uint32_t>(count / 2), points, count, argb);
}

void set_view(const mat4& m) {
  if (g_app.device) g_app.device->set_transform(gfx::ts::view, m);
}

void set_projection(const mat4& m) {
  if (g_app.device) g_app.device->set_transform(gfx::ts::projection, m);
}

void set_lighting(bool on) {
  if (g_app.device) g_app.device->set_render_state(gfx::rs::lighting, on ? 1u : 0u);
}

void set_fog_density(float density) {
  if (g_app.device) g_app.device->set_render_state(gfx::rs::fog_density, float_to_dword(density));
}

void set_light(int index, const gfx::light& light) {
  if (!g_app.device || index < 0) return;
  g_app.check_result(g_app.device->set_light(index, light), __FILE__, __LINE__);
}

void enable_light(int index, bool on) {
  if (!g_app.device || index < 0) return;
  g_app.check_result(g_app.device->light_enable(index, on), __FILE__, __LINE__);
}

bool get_viewport(viewport& out) {
  if (!g_app.device) return false;
  out = g_app.device->get_viewport();
  return true;
}

}  // namespace render_device
