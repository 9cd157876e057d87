// The visual's draws through the world's mesh effect (under water, the main pass with shadow
// cascades, the height pass) and its sonar picture.
#include "scene_graph/render_device.h"
#include "scene_graph/visual.h"
#include "shell/d3d_app.h"
#include "world/scene_proxie.h"

namespace {

mat4 device_view_projection(const gfx::device& dev) {
  return dev.transform(gfx::ts::view) * dev.transform(gfx::ts::projection);
}

vec4 as_vector(const color_value& c) { return {c.r, c.g, c.b, c.a}; }

// The cascades' shadow projections, which the effect's handle table does not hold.
const char* const cascade_names[3] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                      "g_mShadowViewProjection2"};

}  // namespace

void visual::draw_underwater() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  const scene_proxie& w = g_scene_proxie;
  begin_projection(false);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  e.set_matrix(fx.g_mShadowViewProjection3, world * w.shadow_view[3] * w.shadow_view_projection[3]);
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(dev));
  e.set_matrix(fx.g_mWorld, world);
  e.set_bool(fx.is_flat, true);
  e.set_vector(fx.MaterialColor, as_vector(w.white_material.diffuse));
  e.set_texture(fx.g_MeshTexture, texture);
  unsigned passes = 0;
  if (e.begin(passes) == gfx::ok) {
    e.begin_pass(0);
    draw_buffer();
    e.end_pass();
    e.end();
  }
  end_projection();
}

void visual::draw_shadow_cascades() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  const scene_proxie& w = g_scene_proxie;
  for (int i = 0; i < 3; ++i) e.set_matrix(cascade_names[i], world * w.shadow_view[i] * w.shadow_view_projection[i]);
  begin_projection(false);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(dev));
  e.set_matrix(fx.g_mWorld, world);
  e.set_bool(fx.is_flat, true);
  e.set_vector(fx.MaterialColor, as_vector(w.white_material.diffuse));
  e.set_texture(fx.g_MeshTexture, texture);
  // Ground geometry: the draped technique with the world's bump texture.
  e.set_technique("MeshUseShadow3");
  e.set_texture(fx.g_BumpTexture, w.global_textures[103]);
  unsigned passes = 0;
  if (e.begin(passes) == gfx::ok) {
    e.begin_pass(0);
    draw_buffer();
    e.end_pass();
    e.end();
  }
  e.set_technique("MeshUseShadow");
  end_projection();
}

void visual::render_height() {
  frame::render_height();
  if (enabled && in_passes) draw_height();
}

void visual::draw_height() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device || !vertex_buffer) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(dev));
  e.set_matrix(fx.g_mWorld, world);
  unsigned passes = 0;
  if (e.begin(passes) == gfx::ok) {
    e.begin_pass(0);
    draw_buffer();
    e.end_pass();
    e.end();
  }
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void visual::render_sonar() {
  frame::render_sonar();
  if (!enabled || !in_passes || !g_app.device || !vertex_buffer) return;
  gfx::device& dev = *g_app.device;
  const scene_proxie& w = g_scene_proxie;
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  const mat4 wvp = transpose(world * w.sonar_view * w.sonar_projection);
  dev.set_vertex_shader_constant_f(0, &wvp.m[0][0], 4);
  const float altitude[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + w.origin_y};
  dev.set_vertex_shader_constant_f(4, altitude, 1);
  const mat4 t = transpose(world);
  dev.set_vertex_shader_constant_f(5, &t.m[0][0], 4);
  dev.set_vertex_shader(w.sonar_vertex_shader);
  dev.set_pixel_shader(w.sonar_pixel_shader);
  render_device::set_world(world);
  draw_buffer();
  dev.set_vertex_shader(nullptr);
  dev.set_pixel_shader(nullptr);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}
