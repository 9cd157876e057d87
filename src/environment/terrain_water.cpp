// The water surface for the whole scene: the sea's animated mesh or the flat plane of the
// tiles' water lists through the world's water effect, and the wave bump overlay of the finest
// near tiles.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "world/scene_proxie.h"

namespace {

// Render-target slots of the water pictures.
constexpr int reflection_target = 5, refraction_target = 6, shore_wake_target = 12;

vec4 as_vector(const color_value& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

void terrain_tile::draw_water_plane() {
  gfx::device* d = g_app.device.get();
  water_effect& fx = g_scene_proxie.water_effect;
  if (!d || !fx.effect || !owner || !vertex_buffer || !water_indices || water_index_count / 3 <= 0) return;
  const scene_proxie& w = g_scene_proxie;
  if (!in_view(w.water_level - w.origin_y, w.water_level - w.origin_y)) return;
  world = mat4::translation(owner->origin_offset.x + offset_x, w.water_level - w.origin_y,
                            owner->origin_offset.z + offset_z);
  fx.effect->set_matrix(fx.g_mWorldViewProjection,
                        world * d->transform(gfx::ts::view) * d->transform(gfx::ts::projection));
  fx.effect->set_matrix(fx.g_mWorld, world);
  fx.effect->commit_changes();
  d->set_fvf(terrain_vertex_fvf);
  d->set_indices(water_indices);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(terrain_vertex));
  d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, vertex_count, 0,
                            static_cast<std::uint32_t>(water_index_count / 3));
}

void terrain::render_water_surface() {
  gfx::device* d = g_app.device.get();
  scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.water_effect.effect.get();
  if (!d || !fx) return;
  const int cull = w.camera_above_water ? g_app.cull_mode : g_app.mirror_cull_mode;
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(cull));
  set_water_technique();
  // The wave mesh is drawn a pixel at a time, not a sample at a time: a software renderer shades
  // the many partly covered pixels of its small triangles once per triangle and tests and writes
  // each sample, nearly twice the surface's cost. Its own triangles meet seamlessly, and what is
  // drawn over it later (hulls, the bow) keeps its smooth edges against it; only its outline
  // against the shore and the sky is stepped (a mean difference of 0.34 of 255 in the start
  // view). The flat plane's few large triangles keep the samples.
  const std::uint32_t multisample = d->render_state(gfx::rs::multisample_antialias);
  gfx::scoped_render_state one_sample(d, gfx::rs::multisample_antialias, w.waves_on ? 0 : multisample);
  unsigned passes = 0;
  if (fx->begin(passes) == gfx::ok) {
    for (unsigned i = 0; i < passes; ++i) {
      fx->begin_pass(i);
      if (w.waves_on) {
        if (grid_mode)
          draw_grid();
        else
          draw_adaptive();
      } else {
        draw_water_tiles(w.camera_above_water);
      }
      fx->end_pass();
    }
    fx->end();
  }
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void terrain::render_water_plain(bool waves) {
  scene_proxie& w = g_scene_proxie;
  gfx::texture_ptr& foam_map = w.render_targets[shore_wake_target].texture;
  gfx::texture_ptr saved_foam_map = std::exchange(foam_map, nullptr);
  const bool saved_waves = std::exchange(w.waves_on, waves);
  const bool saved_reflections = std::exchange(w.reflections_on, false);
  render_water_surface();
  foam_map = std::move(saved_foam_map);
  w.waves_on = saved_waves;
  w.reflections_on = saved_reflections;
}

void terrain::set_water_technique() {
  scene_proxie& w = g_scene_proxie;
  water_effect& fx = w.water_effect;
  gfx::effect* e = fx.effect.get();
  if (!e) return;
  const float k = bump, b = brightness;

  e->set_float(fx.bump_strength, std::min(k, 0.5f));
  e->set_float(fx.bump_resolution, 0.03f);
  e->set_float(fx.bump_time, 0.03f * wave_time);
  e->set_float(fx.bump_scale, 1.0f);
  e->set_float(fx.k_phong, 250 * (1.5f - b));
  e->set_texture(fx.g_FoamTexture, spray_texture);
  e->set_texture(fx.g_BumpTexture, water_texture);
  e->set_texture(fx.g_Refraction, w.render_targets[refraction_target].texture);
  e->set_texture(fx.g_Reflection, w.render_targets[reflection_target].texture);
  e->set_texture(fx.g_FoamMap, w.render_targets[shore_wake_target].texture);

  // L: the daylight brightness; the sea colour in 0..255, the fog colour in 0..1.
  const gfx::light& sun = w.sun_record();
  const float L = w.light_color[1];
  const float r = static_cast<float>(w.sea_color[0]), g = static_cast<float>(w.sea_color[1]),
              bl = static_cast<float>(w.sea_color[2]);
  const vec4 fog{w.fog_color[0], w.fog_color[1], w.fog_color[2], 1};
  const float u = g_app.underwater_light;
  if (w.camera_above_water) {
    e->set_vector(fx.g_LightDir, {sun.direction.x, sun.direction.y, sun.direction.z, sun.range});
    e->set_vector(fx.g_LightAmbient, as_vector(sun.ambient));
    e->set_vector(fx.g_LightDiffuse, as_vector(sun.diffuse));
    e->set_vector(fx.DeepColor, vec4{0.75f * r, 0.75f * g, bl, 255} * (L / 255));
    e->set_vector(fx.ShallowColor, vec4{std::min(1.5f * r, 255.0f), std::min(1.5f * g, 255.0f), bl, 255} * (L / 255));
    e->set_vector(fx.SkyColor, fog);
    e->set_vector(fx.FogColor, fog);
    e->set_float(fx.fog_distance, g_app.visibility);
    e->set_float(fx.k_fresnell, std::max(1 - k + 0.5f * b, 0.5f));
    e->set_float(fx.p_fresnell, 1.0f);
    e->set_float(fx.k_cos, 0.8f);
  } else {
    e->set_vector(fx.g_LightDir, {sun.direction.x, -sun.direction.y, sun.direction.z, 0});
    e->set_vector(fx.g_LightAmbient, {L, L, L, 1});
    e->set_vector(fx.g_LightDiffuse, {L, L, L, 1});
    e->set_vector(fx.DeepColor, fog);
    e->set_vector(fx.ShallowColor, fog);
    e->set_vector(fx.SkyColor, vec4{L * r / 255, L * g / 255, L * bl / 255, 1} * u);
    e->set_vector(fx.FogColor, {u * r / 255, u * g / 255, u * bl / 255, 1});
    e->set_float(fx.fog_distance, w.fog_sea);
    e->set_float(fx.k_fresnell, 1 - 0.5f * k);
    e->set_float(fx.p_fresnell, 1.5f);
    e->set_float(fx.k_cos, 1.5f);
  }
  e->set_float(fx.e_fresnell, 8 * (1.5f - b));

  const vec3 camera = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
  e->set_vector(fx.g_ViewPosition, {camera.x, camera.y, camera.z, 0});
  e->set_vector(fx.g_FoamPosition, w.foam_position);

  // The first matching row of the switches (reflections are on only with a picture to show).
  static const char* const wave_names[4] = {"ShadedScene", "RefractScene", "ReflectScene", "RefRefScene"};
  static const char* const flat_names[4] = {"FlatShadedScene", "FlatRefractScene", "FlatReflectScene",
                                            "FlatRefRefScene"};
  const int pictures = w.reflections_on ? (use_refmap ? 2 : 0) + (use_refrac ? 1 : 0) : 0;
  e->set_technique((w.waves_on ? wave_names : flat_names)[pictures]);

  if (!w.waves_on) {
    e->set_vector(fx.ShallowColor, {0.1f * L, 0.5f * L, 0.5f * L, 1});
    e->set_float(fx.sea_bottom, 2 / std::max(w.fog_sea, 1.0f));
    e->set_float(fx.tide_alt, w.water_level);
    // The ripples fade as the view widens over the waves.
    const float fov = w.camera_fov ? *w.camera_fov : 0.0f;
    const float s = std::clamp(1 - 0.5f * camera_wave_ratio * fov, 0.0f, 1.0f);
    e->set_float(fx.bump_strength, std::min(k * s, 0.5f));
  }
}

void terrain::draw_water_tiles(bool all_tiles) {
  visit_tiles(all_tiles, !all_tiles, [](terrain_tile& tile) { tile.draw_water_plane(); });
}

void terrain::draw_bump_overlay() {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  using gfx::rs;
  using gfx::tss;
  // What the overlay changes, to be put back as it was found.
  const rs changed[] = {rs::src_blend, rs::dest_blend, rs::fog_color, rs::fog_density};
  std::uint32_t saved_states[std::size(changed)];
  for (std::size_t i = 0; i < std::size(changed); ++i) saved_states[i] = d->render_state(changed[i]);
  const std::uint32_t saved_flags = d->texture_stage_state(0, tss::texture_transform_flags);
  const std::uint32_t saved_index = d->texture_stage_state(0, tss::texcoord_index);
  const mat4 saved_texture_matrix = d->transform(gfx::texture_matrix(0));
  const mat4 saved_world = d->transform(gfx::ts::world);
  const gfx::material saved_material = d->get_material();
  const gfx::texture_ptr saved_texture = d->get_texture(0);

  d->set_material(w.white_material);
  d->set_texture(0, w.global_textures[static_cast<std::size_t>(texture_slot::first_wave + std::clamp(w.wave_frame, 0, 31))]);
  d->set_render_state(rs::src_blend, gfx::blend::src_color);
  d->set_render_state(rs::dest_blend, gfx::blend::one);
  d->set_render_state(rs::fog_color, 0);
  d->set_render_state(rs::fog_density, gfx::float_bits::from(2.3f / std::max(w.fog_sea, 1.0f)));
  d->set_texture_stage_state(0, tss::texture_transform_flags, gfx::ttf::count2);
  d->set_texture_stage_state(0, tss::texcoord_index, gfx::tci::camera_space_position);
  d->set_transform(gfx::texture_matrix(0), w.bump_transform);
  visit_near_tiles(true, [](terrain_tile& tile) { tile.draw_fixed_textured(); });

  for (std::size_t i = 0; i < std::size(changed); ++i) d->set_render_state(changed[i], saved_states[i]);
  d->set_texture_stage_state(0, tss::texture_transform_flags, saved_flags);
  d->set_texture_stage_state(0, tss::texcoord_index, saved_index);
  d->set_transform(gfx::texture_matrix(0), saved_texture_matrix);
  d->set_transform(gfx::ts::world, saved_world);
  d->set_material(saved_material);
  d->set_texture(0, saved_texture);
}
