#include "scene_graph/render_device.h"

#include "scene_graph/frame.h"
#include "shell/d3d_app.h"

namespace render_device {

bool available() { return g_app.device != nullptr; }

namespace {
mat4 world_transform = mat4::identity();
}

const mat4& current_world() { return world_transform; }

void set_world(const mat4& m) {
  world_transform = m;
  if (!g_app.device) return;
}

void draw_line_strip(const vec3* points, int count, std::uint32_t argb) {
  if (!g_app.device || !points || count < 2) return;
  (void)argb;
}

void draw_line_list(const vec3* points, int count, std::uint32_t argb) {
  if (!g_app.device || !points || count < 2) return;
  (void)argb;
}

void set_view(const mat4& m) {
  if (!g_app.device) return;
  (void)m;
}

void set_projection(const mat4& m) {
  if (!g_app.device) return;
  (void)m;
}

void set_lighting(bool on) {
  if (g_app.device) g_app.device->set_render_state(gfx::rs::lighting, on ? 1u : 0u);
}

void set_fog_density(float density) {
  if (g_app.device) g_app.device->set_render_state(gfx::rs::fog_density, float_to_dword(density));
}

void set_light(int index, const gfx::light& light) {
  if (!g_app.device || index < 0) return;
  (void)light;
}

void enable_light(int index, bool on) {
  if (!g_app.device || index < 0) return;
  (void)on;
}

bool get_viewport(viewport& out) {
  if (!g_app.device) return false;
  const gfx::present_params& p = g_app.device->params();
  out = {0, 0, static_cast<std::uint32_t>(p.back_buffer_width), static_cast<std::uint32_t>(p.back_buffer_height),
         0.0f, 1.0f};
  return true;
}

}  // namespace render_device
