// Drawing the sprinkles: the bursts' point sprites.
#include <algorithm>

#include "app/d3d_app.h"
#include "effects/sprinkle.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t material_source_material = 0, material_source_color1 = 1;

// The sprite size per unit of field of view; sprites shrink with distance (scale C = 1).
float over_fov(float size) {
  const float* fov = g_scene_proxie.camera_fov;
  return fov && *fov > 0 ? size / *fov : size;
}

}  // namespace

void sprinkle::draw_points(gfx::device& d, float point_size) {
  d.set_render_state(gfx::rs::point_sprite_enable, 1);
  d.set_render_state(gfx::rs::point_scale_enable, 1);
  d.set_render_state(gfx::rs::point_size, float_to_dword(point_size));
  d.set_render_state(gfx::rs::point_size_min, float_to_dword(0));
  d.set_render_state(gfx::rs::point_scale_a, float_to_dword(0));
  d.set_render_state(gfx::rs::point_scale_b, float_to_dword(0));
  d.set_render_state(gfx::rs::point_scale_c, float_to_dword(1));
  d.set_texture(0, textures[0]);
  d.set_material(g_scene_proxie.white_material);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(color_vertex));
  d.set_fvf(point_format);
  d.draw_primitive(gfx::primitive::point_list, 0, static_cast<std::uint32_t>(std::clamp(count, 0, capacity)));
  d.set_render_state(gfx::rs::point_sprite_enable, 0);
  d.set_render_state(gfx::rs::point_scale_enable, 0);
}

void sprinkle::render() {
  scene_proxie& w = g_scene_proxie;
  if (g_app.render_pass == draw_pass::shadow_map || w.vehicle_pass == 1) return;
  frame::render();
  if ((count <= 0 && drop_count <= 0) || !in_view) return;
  gfx::device* d = g_app.device.get();
  if (!d || !vertex_buffer) return;

  if (kind == sprinkle_kind::smoke_burst) {
    d->set_transform(gfx::ts::world, world);
    d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
    d->set_render_state(gfx::rs::fog_color, 0);
    d->set_render_state(gfx::rs::lighting, 0);
    d->set_render_state(gfx::rs::zwrite_enable, 0);
    draw_points(*d, over_fov(0.005f * intensity * size));
    d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
    d->set_render_state(gfx::rs::fog_color, g_app.fog_color);
    d->set_render_state(gfx::rs::lighting, 1);
    d->set_render_state(gfx::rs::zwrite_enable, 1);
  } else if (kind == sprinkle_kind::splash) {
    d->set_transform(gfx::ts::world, world);
    d->set_render_state(gfx::rs::ambient, g_app.ambient_color);
    d->set_render_state(gfx::rs::zwrite_enable, 0);
    d->set_render_state(gfx::rs::ambient_material_source, material_source_color1);
    draw_points(*d, over_fov(2 * size));
    d->set_render_state(gfx::rs::ambient, 0);
    d->set_render_state(gfx::rs::zwrite_enable, 1);
    d->set_render_state(gfx::rs::ambient_material_source, material_source_material);
  }
}
