// The mesh's draws through the world's mesh effect (the shadow-map and height passes, the main
// pass with three shadow cascades and the underwater pass) and its sonar picture.
#include "scene_graph/mesh.h"
#include "scene_graph/model_common.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

void mesh::draw_effect() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  set_effect_placement(fx, world);
  effect_clip_planes clip;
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
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  gfx::effect& e = *fx.effect;
  gfx::device& dev = *g_app.device;
  const gfx::texture_ptr& white = g_graph_world->global_textures[texture_slot::white];
  // The effect's alpha is the light's times the texel's times the material's. Where all three
  // are 1, blending would give the source colour back: such subsets draw without it, sparing a
  // read of every covered sample.
  vec4 light{1, 1, 1, 1};
  if (fx.g_LightDiffuse) e.get_vector(fx.g_LightDiffuse, light);
  const std::uint32_t blending = dev.render_state(gfx::rs::alpha_blend_enable);
  effect_clip_planes clip;
  unsigned passes = 0;
  if (e.begin(passes) != gfx::ok) return;
  e.begin_pass(0);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (subset_filtered(materials[i].diffuse.a)) continue;
    // The white texture of an untextured subset is opaque throughout.
    const bool opaque =
        light.w >= 1.0f && materials[i].diffuse.a >= 1.0f && (!textures[i] || opaque_texels(textures[i]));
    dev.set_render_state(gfx::rs::alpha_blend_enable, opaque ? 0 : blending);
    e.set_vector(fx.MaterialColor, as_vector(materials[i].diffuse));
    e.set_texture(fx.g_MeshTexture, textures[i] ? textures[i] : white);
    e.commit_changes();
    draw_subset(i);
  }
  dev.set_render_state(gfx::rs::alpha_blend_enable, blending);
  e.end_pass();
  e.end();
}

void mesh::draw_shadow_cascades() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  const graph_world& w = *g_graph_world;
  set_shadow_cascades(fx, world);
  set_effect_placement(fx, world);
  e.set_bool(fx.is_flat, false);
  const bool near = !extra_map_on && on_first_cascade(world, local_box_min, local_box_max);
  if (extra_map_on) {
    e.set_technique("MeshUseShadow2");
    e.set_texture(fx.g_BumpTexture, extra_map ? extra_map : w.global_textures[texture_slot::bumps]);
    e.set_texture(fx.g_ReflectTexture, w.global_textures[texture_slot::reflection_cube]);
    e.set_float(fx.bump_scale, bump_scale);
    e.set_float(fx.reflect_scale, reflect_scale);
  } else if (near) {
    e.set_technique("MeshUseShadowNear");
  }
  draw_effect_subsets();
  if (extra_map_on || near) e.set_technique("MeshUseShadow");
}

void mesh::draw_shadow_single() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  set_single_shadow(fx, world);
  set_effect_placement(fx, world);
  fx.effect->set_bool(fx.is_flat, false);
  draw_effect_subsets();
}

void mesh::draw_shadowed(const mat4& m) {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device || !model) return;
  gfx::effect& e = *fx.effect;
  set_single_shadow(fx, m);
  set_effect_placement(fx, m);
  e.set_bool(fx.is_flat, false);
  e.set_bool(fx.use_shadow, false);
  draw_effect_subsets();
  e.set_bool(fx.use_shadow, true);
}

void mesh::render_sonar() {
  frame::render_sonar();
  if (hidden() || !in_passes || !enabled || material_count == 0 || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  begin_sonar(dev, world);
  for (std::uint32_t i = 0; i < material_count; ++i) draw_subset(i);
  end_sonar(dev);
}
