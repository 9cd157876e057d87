// The visual's draws through the world's mesh effect (under water, the main pass with shadow
// cascades, the height pass) and its sonar picture.
#include "scene_graph/model_common.h"
#include "scene_graph/render_device.h"
#include "scene_graph/visual.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

void visual::draw_buffer_in_effect(gfx::effect& e) {
  effect_clip_planes clip;
  unsigned passes = 0;
  if (e.begin(passes) != gfx::ok) return;
  e.begin_pass(0);
  draw_buffer();
  e.end_pass();
  e.end();
}

void visual::draw_underwater() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  const graph_world& w = *g_graph_world;
  begin_projection(false);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  set_single_shadow(fx, world);
  set_effect_placement(fx, world);
  e.set_bool(fx.is_flat, true);
  e.set_vector(fx.MaterialColor, as_vector(w.white_material.diffuse));
  e.set_texture(fx.g_MeshTexture, texture);
  draw_buffer_in_effect(e);
  end_projection();
}

void visual::draw_shadow_cascades() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  const graph_world& w = *g_graph_world;
  set_shadow_cascades(fx, world);
  begin_projection(false);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  set_effect_placement(fx, world);
  e.set_bool(fx.is_flat, true);
  e.set_vector(fx.MaterialColor, as_vector(w.white_material.diffuse));
  e.set_texture(fx.g_MeshTexture, texture);
  // Ground geometry: the draped technique with the world's bump texture.
  e.set_technique("MeshUseShadow3");
  e.set_texture(fx.g_BumpTexture, w.global_textures[texture_slot::bumps]);
  draw_buffer_in_effect(e);
  e.set_technique("MeshUseShadow");
  end_projection();
}

// The height pass draws exactly the groups the scene hands it: roads, runways and anchors, strips
// laid along the terrain whose heights the maps are built for. Runways and patches are draped, so
// `in_passes` (the mesh's switch, cleared by draping) does not keep a visual out of this pass; each
// visual draws itself once here, its children through the base. The sonar pass draws the terrain
// as well, so a draped visual stays out of it: it would draw the same ground a second time.
void visual::render_height() {
  frame::render_height();
  if (enabled) draw_height();
}

void visual::draw_height() {
  ::mesh_effect& fx = g_graph_world->mesh_effect;
  if (!fx.effect || !g_app.device || !vertex_buffer) return;
  gfx::device& dev = *g_app.device;
  gfx::effect& e = *fx.effect;
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  set_effect_placement(fx, world);
  draw_buffer_in_effect(e);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void visual::render_sonar() {
  frame::render_sonar();
  if (!enabled || !in_passes || !g_app.device || !vertex_buffer) return;
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  begin_sonar(dev, world);
  render_device::set_world(world);
  draw_buffer();
  end_sonar(dev);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}
