// The terrain's drawing: the passes through the terrain effect with their technique set-ups, the
// fixed-function and sonar passes, and the tile draws they share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "scene_graph/model_common.h"
#include "world/scene_proxie.h"

namespace {

// The world's shadow-map render targets: cascades 0 to 2, then the single map.
constexpr int first_shadow_target = 18;

gfx::texture_ptr shadow_target(int map) {
  return g_scene_proxie.render_targets[static_cast<std::size_t>(first_shadow_target + map)].texture;
}

// The sun's light record: the sky's once it exists.
const gfx::light& sun() {
  const scene_proxie& w = g_scene_proxie;
  return w.sky_light ? *w.sky_light : w.sun_light;
}

vec4 view_position() {
  const mat4* cam = g_scene_proxie.camera_world;
  return cam ? vec4{cam->m[3][0], cam->m[3][1], cam->m[3][2], 0} : vec4{0, 0, 0, 0};
}

// The light's direction (with its range as the fourth value) and its two colours.
void set_light(gfx::effect& fx, const terrain_effect& h) {
  const gfx::light& l = sun();
  fx.set_vector(h.g_LightDir, vec4{l.direction.x, l.direction.y, l.direction.z, l.range});
  fx.set_vector(h.g_LightAmbient, as_vector(l.ambient));
  fx.set_vector(h.g_LightDiffuse, as_vector(l.diffuse));
}

// The stage-0 texture of a tile: the terrain texture volume of its level.
const gfx::texture_ptr& level_volume(const terrain& t, const terrain_tile& tile) {
  return t.texture_volumes[std::clamp(tile.level, 0, terrain::texture_levels - 1)];
}

// A tile placed by t: its world and world-view-projection (with the view and projection the
// device holds now), then the commit.
void commit_placement(gfx::effect& fx, const terrain_effect& h, const mat4& t) {
  const gfx::device& dev = *g_app.device;
  fx.set_matrix(h.g_mWorldViewProjection, t * dev.transform(gfx::ts::view) * dev.transform(gfx::ts::projection));
  fx.set_matrix(h.g_mWorld, t);
  fx.commit_changes();
}

void set_w_addressing(gfx::device& dev, std::uint32_t mode) {
  for (int stage : {0, 1}) dev.set_sampler_state(stage, gfx::ss::address_w, mode);
}

}  // namespace

// ---------------------------------------------------------------- tile draws

bool terrain_tile::drawable(bool land) const {
  const std::int32_t count = land ? land_index_count : water_index_count;
  return owner && vertex_buffer && (land ? land_indices : water_indices) && count / 3 > 0;
}

bool terrain_tile::in_view(float low, float high) const {
  const gfx::device& dev = *g_app.device;
  const float x = owner->origin_offset.x + offset_x, z = owner->origin_offset.z + offset_z;
  const float side = static_cast<float>(quads) * quad_size;
  return box_in_view({x, low, z}, {x + side, high, z + side},
                     dev.transform(gfx::ts::view) * dev.transform(gfx::ts::projection));
}

float terrain_tile::distance_from(const vec3& eye) const {
  const float x = owner->origin_offset.x + offset_x, z = owner->origin_offset.z + offset_z;
  const float side = static_cast<float>(quads) * quad_size;
  const float y = -g_scene_proxie.origin_y;
  const float dx = std::max({x - eye.x, eye.x - (x + side), 0.0f});
  const float dy = std::max({y + min_height - eye.y, eye.y - (y + top_height), 0.0f});
  const float dz = std::max({z - eye.z, eye.z - (z + side), 0.0f});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool terrain_tile::beyond(const vec3& eye, float distance) const {
  // A metre and a thousandth to spare: the shader measures its own distances in floats.
  const float margin = 1.0f + 0.001f * distance;
  return distance_from(eye) > distance + margin;
}

bool terrain_tile::bottom_fogged(const bottom_fog& fog) const {
  // The bottom program's fog, with the camera above the water at eye_y and the surface at
  // water_alt: at a point y below the surface, s = water_alt - y deep and d away, the water's
  // visibility is fog_air (eye_y - y) / max(s, 1) at most (less when fog_max is), so its
  // exponent is at least 2.3 d max(s, 1) / (fog_air (eye_y - y)). That bound falls as y rises
  // to water_alt - 1 and rises above it: its least over the tile's heights is at one of the
  // two ends or at water_alt - 1.
  const float y0 = -g_scene_proxie.origin_y;
  const float low = y0 + min_height, high = y0 + top_height;
  if (!(high <= fog.water_alt) || !(fog.eye.y > high) || !(fog.fog_air > 0)) return false;
  auto rate = [&](float y) { return std::max(fog.water_alt - y, 1.0f) / (fog.fog_air * (fog.eye.y - y)); };
  const float least = std::min({rate(low), rate(high), rate(std::clamp(fog.water_alt - 1.0f, low, high))});
  const float d = distance_from(fog.eye);
  // What is left of the bottom's own colour (at most about 4 with the caustics added) is then
  // below a third of a colour step.
  constexpr float hidden_exponent = 9;
  if (!(2.3f * d * least >= hidden_exponent)) return false;
  // The fog colour darkens toward DeepColor with the sine of the sight line, at most
  // (eye_y - low) / d here; the clear colour of the pass is the fog colour itself. Within four
  // colour steps of it the tile is left to the clear: the water shows this far band at a
  // grazing angle, where its reflection outweighs what is seen through it.
  constexpr float tolerance = 4.0f / 255.0f;
  return fog.darkening * (fog.eye.y - low) <= tolerance * d;
}

bool terrain_tile::off_map(const mat4& world_to_map) const {
  const float x = owner->origin_offset.x + offset_x, z = owner->origin_offset.z + offset_z;
  const float side = static_cast<float>(quads) * quad_size;
  const float y = -g_scene_proxie.origin_y;
  // The shader's test (x and y over w within -1 to 1) in floats, from the tile's own
  // coordinates: a hundredth of the map to spare.
  constexpr float edge = 1.01f;
  bool left = true, right = true, below = true, above = true;
  for (int k = 0; k < 8; ++k) {
    const vec3 corner{x + ((k & 1) ? side : 0.0f), y + ((k & 2) ? top_height : min_height),
                      z + ((k & 4) ? side : 0.0f)};
    const vec4 p = transform(corner, world_to_map);
    // A corner at or behind the projection's eye (or no number) proves nothing.
    if (!(p.w > 0)) return false;
    const float u = p.x / p.w, v = p.y / p.w;
    left = left && u < -edge;
    right = right && u > edge;
    below = below && v < -edge;
    above = above && v > edge;
  }
  return left || right || below || above;
}

bool terrain_tile::land_in_view() const {
  const float y = -g_scene_proxie.origin_y;
  return in_view(y + min_height, y + top_height);
}

const mat4& terrain_tile::place(float y, float y_scale) {
  world = mat4::translation(owner->origin_offset.x + offset_x, y, owner->origin_offset.z + offset_z);
  world.m[1][1] = y_scale;
  g_app.device->set_transform(gfx::ts::world, world);
  return world;
}

void terrain_tile::draw_list(bool land) const { draw_list(land, land ? land_index_count : water_index_count); }

void terrain_tile::draw_list(bool land, std::int32_t count) const {
  gfx::device& dev = *g_app.device;
  dev.set_fvf(terrain_vertex_fvf);
  dev.set_indices(land ? land_indices : water_indices);
  dev.set_stream_source(0, vertex_buffer, 0, sizeof(terrain_vertex));
  dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, vertex_count, 0,
                             static_cast<std::uint32_t>(count / 3));
}

void terrain_tile::draw_simple() { draw_fixed(); }

void terrain_tile::draw_fixed() {
  if (!g_app.device || !drawable(true) || !land_in_view()) return;
  place(-g_scene_proxie.origin_y);
  draw_list(true);
}

void terrain_tile::draw_fixed_textured() {
  if (!g_app.device || !drawable(false) || !land_in_view()) return;
  place(-g_scene_proxie.origin_y);
  draw_list(false);
}

void terrain_tile::draw_effect() {
  const scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.terrain_effect.effect.get();
  if (!fx || !g_app.device || !drawable(false) || !land_in_view()) return;
  const terrain_effect& h = w.terrain_effect;
  const mat4& t = place(-w.origin_y);
  fx->set_matrix(h.g_mShadowViewProjection3, t * w.shadow_view[3] * w.shadow_view_projection[3]);
  commit_placement(*fx, h, t);
  draw_list(false);
}

void terrain_tile::draw_shore_band(float lowest) {
  const scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.terrain_effect.effect.get();
  if (!fx || !g_app.device || !drawable(false) || !land_in_view()) return;
  const terrain_effect& h = w.terrain_effect;
  commit_placement(*fx, h, place(-w.origin_y));
  // Past the band every triangle lies at or below `lowest`.
  const std::int32_t count = shore_floor <= lowest ? shore_index_count : water_index_count;
  if (count / 3 > 0) draw_list(false, count);
}

void terrain_tile::draw_shaded() {
  const scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.terrain_effect.effect.get();
  if (!fx || !g_app.device || !drawable(true) || !land_in_view()) return;
  const terrain_effect& h = w.terrain_effect;
  const mat4& t = place(-w.origin_y);
  const gfx::effect_handle cascades[3] = {h.g_mShadowViewProjection0, h.g_mShadowViewProjection1,
                                          h.g_mShadowViewProjection2};
  for (int i = 0; i < 3; ++i) fx->set_matrix(cascades[i], t * w.shadow_view[i] * w.shadow_view_projection[i]);
  commit_placement(*fx, h, t);
  draw_list(true);
}

void terrain_tile::draw_radar() {
  if (!g_app.device || !drawable(false)) return;
  const scene_proxie& w = g_scene_proxie;
  place(w.water_level - w.origin_y, 0.001f);  // the land pressed flat onto the water plane
  draw_list(false);
}

void terrain_tile::draw_sonar() {
  // The sonar sets its own view on the device: a tile off its picture is not drawn.
  if (!g_app.device || !drawable(false) || !land_in_view()) return;
  gfx::device& dev = *g_app.device;
  const mat4& t = place(-g_scene_proxie.origin_y);
  begin_sonar(dev, t);
  draw_list(false);
  end_sonar(dev);
}

// ---------------------------------------------------------------- tile order

void terrain::visit_far_ring(const std::function<void(terrain_tile&)>& draw) {
  if (!far_tiles) return;
  const int f = far_tiles_per_side, c = (f - 1) / 2;
  for (int k = 0; k < f * f; ++k)
    if (k != c * f + c) draw(far_tiles[k]);
}

void terrain::visit_near_tiles(bool finest_only, const std::function<void(terrain_tile&)>& draw) {
  if (!near_tiles) return;
  const int n = near_tiles_per_side * near_tiles_per_side;
  for (int k = 0; k < n; ++k)
    if (!finest_only || near_tiles[k].step < 2) draw(near_tiles[k]);
}

void terrain::visit_tiles(bool far_ring, bool finest_only, const std::function<void(terrain_tile&)>& draw) {
  if (far_ring) visit_far_ring(draw);
  visit_near_tiles(finest_only, draw);
}

// ---------------------------------------------------------------- effect passes

void terrain::run_effect_pass(bool far_ring, void (terrain_tile::*draw)(), float lowest_top,
                              const std::function<bool(const terrain_tile&)>& take) {
  run_effect_pass(far_ring, [draw](terrain_tile& tile) { (tile.*draw)(); }, lowest_top, take);
}

void terrain::run_effect_pass(bool far_ring, const std::function<void(terrain_tile&)>& draw, float lowest_top,
                              const std::function<bool(const terrain_tile&)>& take) {
  terrain_effect& h = g_scene_proxie.terrain_effect;
  gfx::effect* fx = h.effect.get();
  if (!fx) return;
  unsigned passes = 0;
  if (fx->begin(passes) != gfx::ok) return;
  for (unsigned p = 0; p < passes; ++p) {
    fx->begin_pass(p);
    visit_tiles(far_ring, false, [&](terrain_tile& tile) {
      if (tile.top_height < lowest_top || (take && !take(tile))) return;
      fx->set_texture(h.g_VolumeTexture, level_volume(*this, tile));
      draw(tile);
    });
    fx->end_pass();
  }
  fx->end();
}

void terrain::render_bottom() {
  set_bottom_technique();
  // Seen from above the water, the bottom far off is wholly in the water's fog: the colour the
  // pass cleared to. Those tiles cost their vertices and triangles on the drawing thread and
  // their pixels' texture reads for nothing.
  terrain_tile::bottom_fog fog;
  if (bottom_fog_of(fog)) {
    run_by_dense_reach(false, &terrain_tile::draw_effect, {3},
                       [&fog](const terrain_tile& tile) { return !tile.bottom_fogged(fog); });
    return;
  }
  run_by_dense_reach(false, &terrain_tile::draw_effect, {3});
}

bool terrain::bottom_fog_of(terrain_tile::bottom_fog& fog) const {
  const scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.terrain_effect.effect.get();
  if (!fx || !g_app.device || !w.camera_above_water) return false;
  // The fog the program will draw, as the effect holds it, against the colour the target was
  // cleared to.
  const terrain_effect& h = w.terrain_effect;
  vec4 colour, deep{0.3f, 0.5f, 0.6f, 1};
  if (fx->get_vector(h.FogColor, colour) != gfx::ok || fx->get_float(h.fog_air, fog.fog_air) != gfx::ok ||
      fx->get_float(h.water_alt, fog.water_alt) != gfx::ok)
    return false;
  if (const gfx::effect_handle d = fx->parameter_by_name("DeepColor")) fx->get_vector(d, deep);
  const std::uint32_t clear = g_app.clear_color;
  const float cleared[3] = {static_cast<float>((clear >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((clear >> 8) & 0xFF) / 255.0f, static_cast<float>(clear & 0xFF) / 255.0f};
  const float fog_rgb[3] = {colour.x, colour.y, colour.z}, deep_rgb[3] = {deep.x, deep.y, deep.z};
  fog.darkening = 0;
  for (int c = 0; c < 3; ++c) {
    if (!(std::fabs(cleared[c] - fog_rgb[c]) <= 1.0f / 255.0f)) return false;
    fog.darkening = std::max(fog.darkening, std::fabs(fog_rgb[c] * (1.0f - deep_rgb[c])));
  }
  const vec4 eye = view_position();
  fog.eye = {eye.x, eye.y, eye.z};
  return std::isfinite(fog.darkening) && fog.eye.y > fog.water_alt;
}

void terrain::render_bottom_map() {
  set_bottom_map_technique();
  run_effect_pass(true, &terrain_tile::draw_effect);
}

// The land is drawn a pixel at a time, as the sea is: far off, its triangles cover a few pixels
// each, and a software renderer shades every partly covered pixel once per triangle and tests and
// writes each sample, twice the land's cost. Its triangles meet seamlessly and what is drawn over
// it keeps its smooth edges; only its outline against the sky is stepped.
void terrain::render_shaded() {
  gfx::scoped_render_state one_sample(g_app.device.get(), gfx::rs::multisample_antialias, 0);
  set_shaded_technique();
  run_by_dense_reach(true, &terrain_tile::draw_shaded, {0, 1, 2});
}

void terrain::run_by_dense_reach(bool far_ring, void (terrain_tile::*draw)(), std::initializer_list<int> maps_read,
                                 const std::function<bool(const terrain_tile&)>& take) {
  const scene_proxie& w = g_scene_proxie;
  gfx::effect* fx = w.terrain_effect.effect.get();
  if (!fx) return;
  // The software rasteriser runs both sides of a shader's branch, so the reads behind one cost
  // every pixel. Tiles wholly beyond the reach the effect holds take the technique's "Far" form,
  // which leaves the dense detail out, and tiles off every shadow map its program reads take its
  // "Sunlit" form, which leaves the shadow reads out: what they draw is the same, as those reads
  // answer nothing there.
  const gfx::effect_handle own = fx->current_technique();
  const std::string name(fx->technique_name(own));
  auto form = [&](bool far, bool sunlit) -> gfx::effect_handle {
    if (!far && !sunlit) return own;
    if (!name.ends_with("Scene")) return {};
    std::string n = name;
    if (far) n.insert(n.size() - 5, "Far");
    if (sunlit) n.insert(n.size() - 5, "Sunlit");
    return fx->technique_by_name(n);
  };
  float reach = 0;
  const bool by_reach = form(true, false) && fx->get_float(w.terrain_effect.dense_alt, reach) == gfx::ok;
  const bool by_sun = form(false, true) && (!by_reach || form(true, true));
  if (!by_reach && !by_sun) {
    run_effect_pass(far_ring, draw, -1e30f, take);
    return;
  }
  const vec4 eye = view_position();
  std::vector<mat4> maps;
  for (int i : maps_read)
    if (i >= 0 && i < 4) maps.push_back(w.shadow_view[i] * w.shadow_view_projection[i]);
  auto beyond = [&](const terrain_tile& tile) { return by_reach && tile.beyond({eye.x, eye.y, eye.z}, reach); };
  // Each tile's side of the maps, found once for the passes below (each asks of every tile).
  std::unordered_map<const terrain_tile*, bool> off_maps;
  if (by_sun)
    visit_tiles(far_ring, false, [&](terrain_tile& tile) {
      off_maps.emplace(&tile, std::all_of(maps.begin(), maps.end(), [&](const mat4& m) { return tile.off_map(m); }));
    });
  auto sunlit = [&](const terrain_tile& tile) {
    const auto found = off_maps.find(&tile);
    return found != off_maps.end() && found->second;
  };
  for (bool far : {false, true}) {
    for (bool sun : {false, true}) {
      if ((far && !by_reach) || (sun && !by_sun)) continue;
      fx->set_technique(form(far, sun));
      run_effect_pass(far_ring, draw, -1e30f, [&](const terrain_tile& tile) {
        return beyond(tile) == far && sunlit(tile) == sun && (!take || take(tile));
      });
    }
  }
  fx->set_technique(own);
}

void terrain::render_shores() {
  set_shores_technique();
  // The shore mask is 0 (the picture's clear value) wherever the land lies below the water less
  // the wave height: a tile or a triangle lying wholly so adds nothing. Nor does it hide what
  // does: seen from above that height, a sight line that has dipped below it stays below.
  const float lowest = g_scene_proxie.water_level - wave_height;
  run_effect_pass(false, [lowest](terrain_tile& tile) { tile.draw_shore_band(lowest); }, lowest);
}

void terrain::set_bottom_parameters() {
  const scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  gfx::effect& fx = *h.effect;
  fx.set_texture(h.g_VolumeTexture, texture_volumes[0]);
  fx.set_texture(h.g_VolumeDense, dense_volume);
  set_light(fx, h);
  const float u = g_app.underwater_light / 255.0f;
  fx.set_vector(h.FogColor, vec4{static_cast<float>(w.sea_color[0]) * u, static_cast<float>(w.sea_color[1]) * u,
                                 static_cast<float>(w.sea_color[2]) * u, 1});
  fx.set_float(h.fog_air, w.fog_sea);
  fx.set_vector(h.g_ViewPosition, view_position());
  fx.set_float(h.water_alt, w.water_level - w.origin_y);
  fx.set_matrix(h.cau_mat, w.bump_transform);
  fx.set_texture(h.g_BumpTexture, bump_volume);
  fx.set_texture(h.g_DenseBumpTexture, dense_bump_volume);
  const int frame = std::clamp(w.wave_frame, 0, 31);
  fx.set_texture(h.g_CausticTexture, w.global_textures[static_cast<std::size_t>(texture_slot::first_wave + frame)]);
  fx.set_texture(h.g_ShadowTexture3, shadow_target(3));
}

void terrain::set_bottom_technique() {
  if (!g_scene_proxie.terrain_effect.effect) return;
  set_bottom_parameters();
  g_scene_proxie.terrain_effect.effect->set_technique("BottomScene");
}

void terrain::set_bottom_map_technique() {
  if (!g_scene_proxie.terrain_effect.effect) return;
  set_bottom_parameters();
  g_scene_proxie.terrain_effect.effect->set_technique("BottomSceneMap");
}

void terrain::set_shaded_technique() {
  const scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  if (!h.effect) return;
  gfx::effect& fx = *h.effect;
  fx.set_texture(h.g_VolumeTexture, texture_volumes[0]);
  fx.set_texture(h.g_VolumeDense, dense_volume);
  set_light(fx, h);
  fx.set_vector(h.FogColor, vec4{w.fog_color[0], w.fog_color[1], w.fog_color[2], 1});
  fx.set_float(h.fog_air, w.fog_air);
  fx.set_float(h.fog_max, w.fog_max);
  fx.set_float(h.fog_alt, w.fog_alt - w.origin_y);
  fx.set_vector(h.g_ViewPosition, view_position());
  fx.set_float(h.dense_alt, w.dense_alt);
  fx.set_float(h.dense_scale, dense_scale);
  const bool shadows = w.shadows_on && w.below_shadow_altitude;
  if (shadows) {
    const gfx::effect_handle maps[3] = {h.g_ShadowTexture0, h.g_ShadowTexture1, h.g_ShadowTexture2};
    for (int i = 0; i < 3; ++i) fx.set_texture(maps[i], shadow_target(i));
  }
  fx.set_texture(h.g_BumpTexture, bump_volume);
  fx.set_texture(h.g_DenseBumpTexture, dense_bump_volume);
  fx.set_technique(shadows ? "ShadedScene" : "SimpleScene");
}

void terrain::set_shores_technique() {
  const scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  if (!h.effect) return;
  gfx::effect& fx = *h.effect;
  fx.set_texture(h.g_VolumeTexture, texture_volumes[0]);
  fx.set_texture(h.g_VolumeDense, dense_volume);
  fx.set_vector(h.g_ViewPosition, view_position());
  fx.set_vector(h.g_WindDir, vec4{w.wind_x, 0, w.wind_z, 0});
  fx.set_float(h.water_alt, w.water_level - w.origin_y - wave_height);
  fx.set_texture(h.g_BumpTexture, bump_volume);
  fx.set_texture(h.g_DenseBumpTexture, dense_bump_volume);
  fx.set_technique("ShoresScene");
}

// ---------------------------------------------------------------- fixed-function passes

void terrain::draw_tiles_simple(bool all_tiles) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  dev.set_material(g_scene_proxie.white_material);
  dev.set_render_state(gfx::rs::alpha_blend_enable, 0);
  set_w_addressing(dev, gfx::texaddress::clamp);
  auto draw = [&](terrain_tile& tile) {
    dev.set_texture(0, level_volume(*this, tile));
    tile.draw_simple();
  };
  if (all_tiles) {
    visit_far_ring(draw);
    dev.set_texture(1, dense_volume);
  }
  visit_near_tiles(!all_tiles, draw);
  dev.set_render_state(gfx::rs::alpha_blend_enable, 1);
  set_w_addressing(dev, gfx::texaddress::wrap);
}

void terrain::draw_tiles_fixed(bool all_tiles) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  gfx::scoped_render_state one_sample(&dev, gfx::rs::multisample_antialias, 0);
  dev.set_material(g_scene_proxie.white_material);
  dev.set_render_state(gfx::rs::alpha_blend_enable, 0);
  set_w_addressing(dev, gfx::texaddress::clamp);
  visit_tiles(all_tiles, false, [&](terrain_tile& tile) {
    dev.set_texture(0, level_volume(*this, tile));
    tile.draw_fixed();
  });
  dev.set_render_state(gfx::rs::alpha_blend_enable, 1);
  set_w_addressing(dev, gfx::texaddress::wrap);
}

void terrain::draw_tiles_camera_texture(bool all_tiles) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  const scene_proxie& w = g_scene_proxie;
  dev.set_material(w.white_material);
  dev.set_render_state(gfx::rs::alpha_blend_enable, 0);
  if (all_tiles) {
    visit_tiles(true, false, [&](terrain_tile& tile) {
      dev.set_texture(0, level_volume(*this, tile));
      tile.draw_fixed_textured();
    });
  } else {
    // The dense texture: the tile coordinates scaled by ten cell sizes.
    mat4 scale = mat4::identity();
    scale.m[0][0] = scale.m[1][1] = 10 * cell_size;
    dev.set_transform(gfx::texture_matrix(0), scale);
    dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count3);
    dev.set_texture(0, dense_volume ? dense_volume : w.global_textures[texture_slot::dense]);
    visit_tiles(false, true, [](terrain_tile& tile) { tile.draw_fixed_textured(); });
    dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::disable);
    dev.set_transform(gfx::texture_matrix(0), mat4::identity());
  }
  dev.set_render_state(gfx::rs::alpha_blend_enable, 1);
  if (w.caustics_on) draw_bump_overlay();
}

void terrain::draw_radar_tiles() {
  radar_pass([this] { visit_tiles(true, false, [](terrain_tile& tile) { tile.draw_radar(); }); });
}

void terrain::draw_radar_sheet() {
  // The water plane over the tiles that hold water. The flattened tiles lie on it within a
  // thousandth of their heights, and what they cover that is not water is land above it: the
  // depth they leave is the same, drawn as two triangles instead of every tile's water list.
  float x0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, z1 = -INFINITY;
  visit_tiles(true, false, [&](terrain_tile& tile) {
    if (!tile.vertex_buffer || !tile.water_indices || tile.water_index_count / 3 <= 0) return;
    const float x = origin_offset.x + tile.offset_x, z = origin_offset.z + tile.offset_z;
    const float side = static_cast<float>(tile.quads) * tile.quad_size;
    x0 = std::min(x0, x), z0 = std::min(z0, z), x1 = std::max(x1, x + side), z1 = std::max(z1, z + side);
  });
  if (!(x0 < x1 && z0 < z1)) return;
  radar_pass([&] {
    const scene_proxie& w = g_scene_proxie;
    const float y = w.water_level - w.origin_y;
    struct sheet_vertex {
      float x, y, z, nx, ny, nz, u, v;
    };
    // Wound as the tiles' triangles, so that culling treats it as it treats them.
    const sheet_vertex a{x0, y, z0, 0, 1, 0, 0, 0}, b{x1, y, z0, 0, 1, 0, 0, 0}, c{x0, y, z1, 0, 1, 0, 0, 0},
        d{x1, y, z1, 0, 1, 0, 0, 0};
    const sheet_vertex triangles[6] = {a, c, d, d, b, a};
    gfx::device& dev = *g_app.device;
    dev.set_transform(gfx::ts::world, mat4::identity());
    dev.set_fvf(gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1);
    dev.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, triangles, sizeof(sheet_vertex));
  });
}

void terrain::radar_pass(const std::function<void()>& draw) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  // What the pass changes, put back at the end: the instruments draw on with their own states.
  const gfx::material device_material = dev.get_material();
  const gfx::material terrain_material = material;
  const std::uint32_t renormalise = dev.render_state(gfx::rs::normalize_normals);
  const gfx::texture_ptr stage_texture = dev.get_texture(0);
  const mat4 world_matrix = dev.transform(gfx::ts::world);
  const gfx::vertex_declaration_ptr declaration = dev.get_vertex_declaration();
  const gfx::index_buffer_ptr indices = dev.get_indices();
  gfx::vertex_buffer_ptr stream;
  std::uint32_t offset = 0, stride = 0;
  dev.get_stream_source(0, stream, offset, stride);

  for (color_value* c : {&material.diffuse, &material.ambient}) {
    c->r = 0.5f;
    c->g = 0.65f;
    c->b = 0.88f;
  }
  dev.set_material(material);
  dev.set_texture(0, g_scene_proxie.global_textures[texture_slot::white]);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  draw();

  material = terrain_material;
  dev.set_material(device_material);
  dev.set_render_state(gfx::rs::normalize_normals, renormalise);
  dev.set_texture(0, stage_texture);
  dev.set_transform(gfx::ts::world, world_matrix);
  dev.set_vertex_declaration(declaration);  // the vertex format with it
  dev.set_indices(indices);
  dev.set_stream_source(0, stream, offset, stride);
}

void terrain::draw_sonar_tiles() {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  dev.set_material(g_scene_proxie.white_material);
  visit_tiles(true, false, [&](terrain_tile& tile) {
    dev.set_texture(0, level_volume(*this, tile));
    tile.draw_sonar();
  });
}
