// Drawing the sprinkles: the bursts' point sprites, the hull sprays' quads, the flame blobs and
// their impact frames, and the water streams' drops, jet and splash drops.
#include <algorithm>
#include <cmath>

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
  if (!d) return;
  if (kind == sprinkle_kind::bow_spray || kind == sprinkle_kind::side_spray) {
    render_spray(*d);
    return;
  }
  if (kind == sprinkle_kind::water_drop) {
    render_water_drop(*d);
    return;
  }
  if (!vertex_buffer) return;

  if (kind == sprinkle_kind::flame_spray) {
    render_flame(*d);
  } else if (kind == sprinkle_kind::water_cannon) {
    render_water_cannon(*d);
  } else if (kind == sprinkle_kind::smoke_burst) {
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

void sprinkle::render_spray(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  const int a = std::clamp(static_cast<int>(165 * std::clamp(w.light_color[1], 0.0f, 1.0f)), 0, 255);
  d.set_transform(gfx::ts::world, world);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_render_state(gfx::rs::ambient, 0xFF000000u | static_cast<std::uint32_t>(a) * 0x010101u);
  d.set_material(w.white_material);
  d.set_fvf(sprite_vertex::format);
  d.set_texture(0, textures[0]);

  // Far particles first: oldest first when the camera is ahead of the bow.
  const vec3 Fw = get_forward();
  const vec3 cam = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
  const vec3 E = get_position() + (size + forward_offset) * Fw;
  const bool oldest_first = dot(E - cam, Fw) < 0;
  mat4 M = w.camera_orientation ? *w.camera_orientation : mat4::identity();
  const int n = std::clamp(count, 0, spray_capacity);
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(oldest_first ? n - 1 - k : k);
    const float h = radius[i] * life[i] / 255;
    if (!(h > 0) || !std::isfinite(h)) continue;  // dead or empty: nothing would show
    const std::uint32_t color = static_cast<std::uint32_t>(static_cast<int>(life[i])) << 24 | 0x00FFFFFFu;
    const float xy[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int c = 0; c < 4; ++c) {
      corner[static_cast<std::size_t>(c)].x = xy[c][0], corner[static_cast<std::size_t>(c)].y = xy[c][1];
      corner[static_cast<std::size_t>(c)].z = 0, corner[static_cast<std::size_t>(c)].color = color;
    }
    M.m[3][0] = position2[i].x, M.m[3][1] = position2[i].y, M.m[3][2] = position2[i].z;
    d.set_transform(gfx::ts::world, M);
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, corner.data(), sizeof(sprite_vertex));
  }
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::ambient, 0);
}

void sprinkle::render_flame(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  d.set_transform(gfx::ts::world, world);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::fog_color, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(uv_vertex));
  d.set_fvf(uv_vertex::format);
  d.set_material(w.white_material);

  // A blob keeps the barrel's orientation; an impact turns to the camera about the vertical only.
  mat4 blob = world;
  mat4 impact = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
  auto place = [](mat4& m, const vec3& at) { m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z; };
  const int n = std::clamp(count, 0, flame_capacity);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (state[k] == 0) {
      place(blob, position2[k]);
      d.set_texture(0, textures[0]);
      d.set_transform(gfx::ts::world, blob);
      d.draw_primitive(gfx::primitive::triangle_list, 0, 6);
      continue;
    }
    const float clock = velocity[k].y;
    if (!(clock >= 0 && clock < 16)) continue;  // the sixteen frames have run
    const auto frame_index = static_cast<std::uint32_t>(clock);
    place(impact, position2[k]);
    d.set_transform(gfx::ts::world, impact);
    if (state[k] == 1 || state[k] == 2) {
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
      d.set_render_state(gfx::rs::lighting, 1);
      d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
      d.set_texture(0, textures[static_cast<std::size_t>(state[k])]);
      d.draw_primitive(gfx::primitive::triangle_list, 18 + 6 * frame_index, 2);
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
      d.set_render_state(gfx::rs::lighting, 0);
      d.set_render_state(gfx::rs::ambient, 0);
    } else {
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
      d.set_texture(0, textures[3]);
      d.draw_primitive(gfx::primitive::triangle_list, 114 + 6 * frame_index, 2);
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
    }
  }
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

float sprinkle::splash_half_size() const {
  if (kind == sprinkle_kind::water_cannon) return 3 * size;
  const int n = std::clamp(count, 0, stream_capacity);
  return 1.5f * (n > 0 ? radius[static_cast<std::size_t>(n - 1)] : last_drop_radius);
}

void sprinkle::draw_splash_drops(gfx::device& d, float h) {
  scene_proxie& w = g_scene_proxie;
  mat4 M = w.camera_orientation ? *w.camera_orientation : mat4::identity();
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_texture(0, textures[1]);
  d.set_fvf(sprite_vertex::format);
  const int n = std::clamp(drop_count, 0, stream_capacity);
  for (int j = 0; j < n; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (!(position2[k].y > hit_point.y)) continue;
    const auto alpha = static_cast<std::uint32_t>(std::max(255 - 12 * j, 0));
    const sprite_vertex quad[4] = {{-h, -h, 0, alpha << 24 | 0xFFFFFFu, 0, 0},
                                   {-h, h, 0, alpha << 24 | 0xFFFFFFu, 0, 1},
                                   {h, -h, 0, alpha << 24 | 0xFFFFFFu, 1, 0},
                                   {h, h, 0, alpha << 24 | 0xFFFFFFu, 1, 1}};
    M.m[3][0] = position2[k].x, M.m[3][1] = position2[k].y, M.m[3][2] = position2[k].z;
    d.set_transform(gfx::ts::world, M);
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(sprite_vertex));
  }
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

void sprinkle::render_water_drop(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  d.set_render_state(gfx::rs::alpha_ref, 128);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_color1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_texture(0, textures[0]);
  d.set_material(w.white_material);
  d.set_fvf(sprite_vertex::format);
  mat4 M = w.camera_orientation ? *w.camera_orientation : mat4::identity();
  const int n = std::clamp(count, 0, stream_capacity);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float h = radius[k];
    const sprite_vertex quad[4] = {
        {-h, -h, 0, 0xFFFFFFFFu, 0, 0}, {-h, h, 0, 0xFFFFFFFFu, 0, 1}, {h, -h, 0, 0xFFFFFFFFu, 1, 0}, {h, h, 0, 0xFFFFFFFFu, 1, 1}};
    M.m[3][0] = position[k].x, M.m[3][1] = position[k].y, M.m[3][2] = position[k].z;
    d.set_transform(gfx::ts::world, M);
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(sprite_vertex));
  }
  d.set_render_state(gfx::rs::alpha_ref, 1);
  if (drop_count > 0) draw_splash_drops(d, splash_half_size());
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::ambient_material_source, material_source_material);
}

void sprinkle::render_water_cannon(gfx::device& d) {
  d.set_transform(gfx::ts::world, mat4::identity());  // the jet's points are world positions
  d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  d.set_render_state(gfx::rs::alpha_ref, 128);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_color1);
  if (count > 0) draw_points(d, over_fov(2 * size));
  d.set_render_state(gfx::rs::alpha_ref, 1);
  if (drop_count > 0) {
    d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
    draw_splash_drops(d, splash_half_size());
    d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  }
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_material);
}
