// The mesh's draws: the pass dispatch of the main draw, the fixed-function draws (with glass
// reflection, additive and self-lit variants) and the plain draw of the marine map.
#include <algorithm>
#include <cmath>

#include "scene_graph/mesh.h"
#include "scene_graph/model_common.h"
#include "scene_graph/render_device.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

// With both flags set the mesh is hidden at all times.
bool mesh::hidden() const {
  const bool night = g_graph_world->night;
  return (hide_at_night && night) || (hide_by_day && !night);
}

// The model and device checks sit here, so the loops over the subsets may call this without a
// model.
void mesh::draw_subset(std::uint32_t i) {
  if (model && g_app.device) model->draw_subset(*g_app.device, i);
}

// The frame's own render runs before the tests, so hiding this mesh does not stop it.
void mesh::render() {
  frame::render();
  if (hidden() || !in_view || material_count == 0) return;
  switch (g_app.render_pass) {
    case draw_pass::shadow_map:
      if (in_passes && !outside_shadow_box()) draw_effect();
      break;
    case draw_pass::shadow_receiving:
      // A mesh with radius 20 leaves the effects at 532 m from the camera. The distance is tested
      // before the special modes, so a far additive or draped mesh is drawn as a plain one.
      if (!near_camera())
        draw_fixed();
      else if (special)
        draw_special();
      else if (receives_shadow)
        draw_shadow_cascades();
      else
        draw_fixed();
      break;
    // Differs from the pass above for near meshes that receive no shadow: they still go through an
    // effect draw, not fixed function.
    case draw_pass::caustics:
      if (!near_camera())
        draw_fixed();
      else if (special)
        draw_special();
      else if (receives_shadow)
        draw_shadow_single();
      else
        draw_shadowed(world);
      break;
    case draw_pass::footprint:
      // Special meshes blend, glow or drape: what lies behind them stays drawn.
      if (!special) draw_fixed();
      break;
    default:
      if (special)
        draw_special();
      else
        draw_fixed();
      break;
  }
}

void mesh::render_height() {
  frame::render_height();
  if (!hidden() && in_view && in_passes && material_count > 0) draw_height();
}

void mesh::render_plain() {
  frame::render_plain();
  // Unlike the other draws, this one does not ask whether the mesh is in view.
  if (hidden() || material_count == 0 || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  render_device::set_world(world);
  // The marine map shows every subset with the reflection map, whatever its own texture.
  for (std::uint32_t i = 0; i < material_count; ++i) {
    dev.set_material(materials[i]);
    dev.set_texture(0, g_graph_world->global_textures[texture_slot::reflection_cube]);
    draw_subset(i);
  }
}

void mesh::draw_fixed() {
  if (!g_app.device || !model) return;
  gfx::device& dev = *g_app.device;
  render_device::set_world(world);
  // Both states are off between draws and are put back at the end. Normals are renormalised
  // because a scaled world matrix would change their length and so the lighting.
  dev.set_render_state(gfx::rs::specular_enable, 1);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    const float alpha = materials[i].diffuse.a;
    // The world's filter picks subsets by alpha, so one mesh can be drawn in separate turns for
    // its opaque and see-through parts.
    if (subset_filtered(alpha)) continue;
    // Untextured see-through subsets count as glass. At alpha 0.95 a subset is drawn plainly, at
    // 0.7 as glass with its own material, and at 0.4 with the world's glass material while the
    // viewed vehicle is drawn.
    if (!special && !textures[i] && alpha <= 0.9f) {
      begin_glass_stage(dev);
      const bool thin_glass = g_app.drawing_viewed_vehicle && alpha <= 0.5f;
      dev.set_material(thin_glass ? g_graph_world->glass_material : materials[i]);
      draw_subset(i);
      end_glass_stage(dev);
    } else {
      dev.set_material(materials[i]);
      dev.set_texture(0, textures[i]);
      draw_subset(i);
    }
  }
  dev.set_render_state(gfx::rs::normalize_normals, 0);
  dev.set_render_state(gfx::rs::specular_enable, 0);
}

// The order sets the priority: draped wins over additive, and additive over self-lit. With none of
// the three set nothing is drawn, so `special` must be kept in step through update_special.
void mesh::draw_special() {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  if (draped) {
    // Without depth writes the draped surface is still tested against the scene but does not block
    // what is drawn later.
    dev.set_render_state(gfx::rs::zwrite_enable, 0);
    draw_fixed();
    dev.set_render_state(gfx::rs::zwrite_enable, 1);
  } else if (additive) {
    draw_additive();
  } else if (self_lit) {
    // Full white ambient light makes the materials show at full strength whatever the sun does.
    dev.set_render_state(gfx::rs::ambient, 0xFFFFFFFFu);
    draw_fixed();
    dev.set_render_state(gfx::rs::ambient, 0);
  }
}

void mesh::draw_additive() {
  // Additive meshes are left out of the opaque turn as a whole, whatever the alpha of their
  // subsets.
  if (g_graph_world->subset_filter == subsets::opaque || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  render_device::set_world(world);
  dev.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  // Black fog lets the glow fade out with distance; the normal fog colour would be added to the
  // picture and brighten it.
  dev.set_render_state(gfx::rs::fog_color, 0);
  dev.set_render_state(gfx::rs::zwrite_enable, 0);
  dev.set_render_state(gfx::rs::ambient, 0xFFFFFFFFu);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    dev.set_material(materials[i]);
    dev.set_texture(0, textures[i]);
    draw_subset(i);
  }
  // These states are shared by the whole scene, so each one goes back to its usual value here.
  dev.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  dev.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  dev.set_render_state(gfx::rs::zwrite_enable, 1);
  dev.set_render_state(gfx::rs::ambient, 0);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

// Draws the mesh at a placement given by the caller, as the mesh array does for its near
// instances. The node's own world matrix, its hidden state and the subset filter play no part.
void mesh::draw_with_matrix(const mat4& m) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  render_device::set_world(m);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    dev.set_material(materials[i]);
    dev.set_texture(0, textures[i]);
    draw_subset(i);
  }
  dev.set_render_state(gfx::rs::normalize_normals, 0);
}

int mesh::set_extra_map(float a, float b, const char* file_name) {
  extra_map_on = true;
  // The sign of a chooses the kind of map and its size the strength, capped at 1: -0.4 loads a
  // plain texture with a scale of 0.4, and 3 loads a normal map with a scale of 1.
  bump_scale = std::min(std::fabs(a), 1.0f);
  reflect_scale = std::min(std::fabs(b), 1.0f);
  // The old map goes first because both loads fill the same slot. An a of zero or a null name
  // leaves it released.
  g_app.release_texture(extra_map);
  if (file_name && a > 0)
    g_app.get_normal_map(file_name, extra_map, true, 1.0f);
  else if (file_name && a < 0)
    g_app.load_texture(file_name, extra_map, 0, true);
  return frame::set_extra_map(a, b, file_name);
}
