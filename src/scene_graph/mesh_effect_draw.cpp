// The mesh's draws through the world's mesh effect (the shadow-map and height passes, the main
// pass with three shadow cascades and the underwater pass) and its sonar picture.
#include "scene_graph/mesh.h"
#include "scene_graph/model_common.h"
#include "shell/d3d_app.h"
#include "world/scene_proxie.h"

namespace {

// The view and projection the device holds now.
mat4 device_view_projection(const gfx::device& dev) {
  return dev.transform(gfx::ts::view) * dev.transform(gfx::ts::projection);
}

vec4 as_vector(const color_value& c) { return {c.r, c.g, c.b, c.a}; }

// The cascades' shadow projections, which the effect's handle table does not hold.
const char* const cascade_names[3] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                      "g_mShadowViewProjection2"};

}  // namespace

void mesh::draw_effect() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(*g_app.device));
  e.set_matrix(fx.g_mWorld, world);
  unsigned passes = 0;
  if (e.begin(passes) != gfx::ok) return;
  e.begin_pass(0);
  // Semi-transparent subsets never reach the shadow and height maps.
  for (std::uint32_t i = 0; i < material_count; ++i)
    if (!is_semi_transparent(materials[i].diffuse.a)) draw_subset(i);
  e.end_pass();
  e.end();
}

void mesh::draw_effect_subsets() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  gfx::effect& e = *fx.effect;
  const gfx::texture_ptr& white = g_scene_proxie.global_textures[99];
  unsigned passes = 0;
  if (e.begin(passes) != gfx::ok) return;
  e.begin_pass(0);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (subset_filtered(materials[i].diffuse.a)) continue;
    e.set_vector(fx.MaterialColor, as_vector(materials[i].diffuse));
    e.set_texture(fx.g_MeshTexture, textures[i] ? textures[i] : white);
    e.commit_changes();
    draw_subset(i);
  }
  e.end_pass();
  e.end();
}

void mesh::draw_shadow_cascades() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  const scene_proxie& w = g_scene_proxie;
  for (int i = 0; i < 3; ++i) e.set_matrix(cascade_names[i], world * w.shadow_view[i] * w.shadow_view_projection[i]);
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(*g_app.device));
  e.set_matrix(fx.g_mWorld, world);
  e.set_bool(fx.is_flat, false);
  if (extra_map_on) {
    e.set_technique("MeshUseShadow2");
    e.set_texture(fx.g_BumpTexture, extra_map ? extra_map : w.global_textures[103]);
    e.set_texture(fx.g_ReflectTexture, w.global_textures[145]);
    e.set_float(fx.bump_scale, bump_scale);
    e.set_float(fx.reflect_scale, reflect_scale);
  }
  draw_effect_subsets();
  if (extra_map_on) e.set_technique("MeshUseShadow");
}

void mesh::draw_shadow_single() {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  const scene_proxie& w = g_scene_proxie;
  e.set_matrix(fx.g_mShadowViewProjection3, world * w.shadow_view[3] * w.shadow_view_projection[3]);
  e.set_matrix(fx.g_mWorldViewProjection, world * device_view_projection(*g_app.device));
  e.set_matrix(fx.g_mWorld, world);
  e.set_bool(fx.is_flat, false);
  draw_effect_subsets();
}

void mesh::draw_shadowed(const mat4& m) {
  ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  const scene_proxie& w = g_scene_proxie;
  e.set_matrix(fx.g_mShadowViewProjection3, m * w.shadow_view[3] * w.shadow_view_projection[3]);
  e.set_matrix(fx.g_mWorldViewProjection, m * device_view_projection(*g_app.device));
  e.set_matrix(fx.g_mWorld, m);
  e.set_bool(fx.is_flat, false);
  e.set_bool(fx.use_shadow, false);
  draw_effect_subsets();
  e.set_bool(fx.use_shadow, true);
}

void mesh::render_sonar() {
  frame::render_sonar();
  if (hidden() || !in_passes || !enabled || material_count == 0 || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  const scene_proxie& w = g_scene_proxie;
  const mat4 wvp = transpose(world * w.sonar_view * w.sonar_projection);
  dev.set_vertex_shader_constant_f(0, &wvp.m[0][0], 4);
  // The world matrix's y column with the origin's height: a vertex's altitude.
  const float altitude[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + w.origin_y};
  dev.set_vertex_shader_constant_f(4, altitude, 1);
  const mat4 t = transpose(world);
  dev.set_vertex_shader_constant_f(5, &t.m[0][0], 4);
  dev.set_vertex_shader(w.sonar_vertex_shader);
  dev.set_pixel_shader(w.sonar_pixel_shader);
  for (std::uint32_t i = 0; i < material_count; ++i) draw_subset(i);
  dev.set_vertex_shader(nullptr);
  dev.set_pixel_shader(nullptr);
}
