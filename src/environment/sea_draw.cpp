// The sea's draws (the grid and adaptive meshes through the water effect, the light shafts under
// the water) and the animated bump frame with its texture matrix.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "world/scene_proxie.h"

namespace {

constexpr int bump_frames = 32;
constexpr float bump_frame_rate = 20;  // frames a second of wave time

// Level of detail of a patch whose centre lies r wave tiles from the camera: 0 below 3 tiles,
// then one level per 2 tiles, at most 5.
int patch_level(float r) {
  if (!(r < 11)) return 5;  // far, or not a number
  return static_cast<int>(std::min(std::max(r - 1, 0.0f) / 2, 5.0f));
}

// A cell index truncated toward zero, kept within int range.
int cell_index(float v) { return static_cast<int>(std::clamp(std::trunc(v), -1.0e9f, 1.0e9f)); }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::uint32_t white_with_alpha(int alpha) { return (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu; }

}  // namespace

void sea::set_draw_matrices(float x, float y, float z) {
  water_effect& fx = g_scene_proxie.water_effect;
  gfx::device& d = *g_app.device;
  world = mat4::translation(x, y, z);
  fx.effect->set_matrix(fx.g_mWorldViewProjection, world * d.transform(gfx::ts::view) * d.transform(gfx::ts::projection));
  fx.effect->set_matrix(fx.g_mWorld, world);
}

void sea::draw_adaptive() {
  gfx::device* d = g_app.device.get();
  water_effect& fx = g_scene_proxie.water_effect;
  if (!d || !fx.effect) return;
  const scene_proxie& w = g_scene_proxie;
  set_draw_matrices(origin_x, w.water_level - w.origin_y, origin_z);
  fx.effect->commit_changes();
  const std::uint32_t triangles = adaptive_index_count / 3;
  if (triangles == 0 || adaptive_vertex_count == 0) return;
  d->set_fvf(sea_vertex_fvf);
  d->set_indices(dynamic_indices);
  d->set_stream_source(0, dynamic_vertices, 0, sizeof(sea_vertex));
  d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, adaptive_vertex_count, 0, triangles);
}

void sea::draw_grid() {
  indices_drawn = 0;
  gfx::device* d = g_app.device.get();
  const scene_proxie& w = g_scene_proxie;
  water_effect& fx = g_scene_proxie.water_effect;
  if (!d || !fx.effect || !w.camera_world) return;
  const mat4& cam = *w.camera_world;
  const vec3 camera = cam.position();
  const float fx_dir = cam.m[2][0], fz_dir = cam.m[2][2];
  const int n = grid_size;
  const float level = w.water_level - w.origin_y;

  // Pushed ahead of the camera by most of the patch ring and snapped to whole wave tiles, so
  // that the patches stay in phase with the wave field.
  const float reach = 0.85f * static_cast<float>(ring_count) * static_cast<float>(n);
  if (!finite(camera) || !std::isfinite(fx_dir) || !std::isfinite(fz_dir)) return;
  int i = cell_index((camera.x - origin_x) / cell_size + reach * fx_dir);
  int j = cell_index((camera.z - origin_z) / cell_size + reach * fz_dir);
  i -= i % n;
  j -= j % n;
  const float centre_x = static_cast<float>(i) * cell_size + origin_x;
  const float centre_z = static_cast<float>(j) * cell_size + origin_z;

  // The far grid, with its full bump.
  set_draw_matrices(centre_x, level, centre_z);
  fx.effect->set_float(fx.bump_scale, 1.0f);
  fx.effect->commit_changes();
  d->set_fvf(sea_vertex_fvf);
  if (grid_index_count / 3 > 0 && grid_vertex_count > 0) {
    d->set_indices(grid_indices);
    d->set_stream_source(0, grid_vertices, 0, sizeof(sea_vertex));
    d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, grid_vertex_count, 0, grid_index_count / 3);
    indices_drawn += grid_index_count;
  }

  // The near patches: one buffer drawn at every tile position with its own index set.
  d->set_indices(dynamic_indices);
  d->set_stream_source(0, dynamic_vertices, 0, sizeof(sea_vertex));
  const float sun_green = w.light_color[1];
  const float rings = static_cast<float>(std::max(ring_count, 1));
  for (int a = -ring_count; a <= ring_count; ++a) {
    for (int b = -ring_count; b <= ring_count; ++b) {
      const float tx = static_cast<float>(b) * tile_size + centre_x;
      const float tz = static_cast<float>(a) * tile_size + centre_z;
      const vec3 rel{camera.x - tx - 0.5f * tile_size, std::fabs(camera.y - level), camera.z - tz - 0.5f * tile_size};
      const float r = length(rel) / tile_size;
      const int lod = patch_level(r);
      const float fade = std::max(1 - 0.75f * r / rings, 0.0f);
      fx.effect->set_float(fx.bump_scale, sun_green * fade);
      set_draw_matrices(tx, level, tz);
      fx.effect->commit_changes();
      const auto count = static_cast<std::uint32_t>(lod_count[lod]);
      if (count / 3 == 0 || patch_vertex_count == 0) continue;
      d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, patch_vertex_count,
                                static_cast<std::uint32_t>(lod_start[lod]), count / 3);
      indices_drawn += count;
    }
  }
}

void sea::update_bump_animation() {
  scene_proxie& w = g_scene_proxie;
  const double frame = std::isfinite(wave_time) ? std::trunc(bump_frame_rate * static_cast<double>(wave_time)) : 0;
  const double wrapped = std::fmod(frame, static_cast<double>(bump_frames));
  w.wave_frame = static_cast<int>(wrapped < 0 ? wrapped + bump_frames : wrapped) % bump_frames;
  if (!g_app.paused) {
    const float dt = w.frame_seconds.load(std::memory_order_relaxed);
    bump_drift += vec2{w.wind_x, w.wind_z} * dt;
  }
  const mat4 sun = w.bump_animation ? *w.bump_animation : mat4::identity();
  const float s = 5 / tile_size;
  w.bump_transform = mat4::translation(-0.2f * bump_drift.x, 0, -0.2f * bump_drift.y) * sun * mat4::scaling(s, s, s);
}

void sea::shaft_ribbon(const vec3& towards_sun, const vec3& right, float level, float water_visibility,
                       shaft_vertex out[6]) {
  // The clearer the water, the fainter the shaft.
  const float vis = std::isfinite(water_visibility) ? std::max(water_visibility, 10.0f) : 10.0f;
  const vec3 p0{0, level, 0};
  const vec3 p1 = p0 - vis * towards_sun;
  const vec3 p2 = p1 - vis * towards_sun;
  const std::uint32_t edge = white_with_alpha(0);
  const std::uint32_t middle = white_with_alpha(static_cast<int>(255 * 10 / vis));
  out[0] = {p0, edge, 0, 0.5f};
  out[1] = {p0 + right, edge, 1, 0.5f};
  out[2] = {p1, middle, 0, 0.75f};
  out[3] = {p1 + 2 * right, middle, 1, 0.75f};
  out[4] = {p2, edge, 0, 1};
  out[5] = {p2 + 3 * right, edge, 1, 1};
}

void sea::render_light_shafts() {
  gfx::device* d = g_app.device.get();
  const scene_proxie& w = g_scene_proxie;
  if (!d || !w.camera_world) return;
  const mat4& cam = *w.camera_world;
  const vec3 camera = cam.position();
  const vec3 right{cam.m[0][0], cam.m[0][1], cam.m[0][2]};
  const vec3 forward{cam.m[2][0], cam.m[2][1], cam.m[2][2]};
  const vec3 s = normalize(-w.sun_record().direction);  // towards the sun
  if (!finite(camera) || !finite(s)) return;
  const float level = w.water_level - w.origin_y;
  const float range = shaft_range, span = 2 * shaft_range;

  // The box lies where the sunlight through the camera meets the surface, pushed ahead.
  const float t = (level - camera.y) / std::max(s.y, 0.01f);
  const float px = camera.x + t * s.x + range * forward.x;
  const float pz = camera.z + t * s.z + range * forward.z;

  vec2 drift{0, 0};
  if (!g_app.paused) {
    const float dt = w.frame_seconds.load(std::memory_order_relaxed);
    if (w.waves_on) {
      const float beta = w.wind_beta.load(std::memory_order_relaxed);
      drift = vec2{std::sin(beta), std::cos(beta)} * dt;  // 1 m/s downwind
    } else {
      drift = vec2{w.current_x, w.current_z} * dt;
    }
  }
  // The shafts follow a jump of the camera.
  if (std::fabs(px - shaft_last_centre.x) > 50) drift.x += px - shaft_last_centre.x;
  if (std::fabs(pz - shaft_last_centre.y) > 50) drift.y += pz - shaft_last_centre.y;
  shaft_last_centre = {px, pz};

  shaft_vertex ribbon[6];
  shaft_ribbon(s, right, level, w.fog_sea, ribbon);

  d->set_render_state(gfx::rs::fog_color, 0);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d->set_material(w.white_material);
  d->set_texture(0, w.global_textures[texture_slot::sun]);
  const float low_x = px - range, high_x = px + range, low_z = pz - range, high_z = pz + range;
  for (int k = 0; k < std::clamp(shaft_count, 0, max_shafts); ++k) {
    float& x = shaft_x[k];
    float& z = shaft_z[k];
    x += drift.x;
    z += drift.y;
    // Out of the box on one side, back in on the other, in the same frame.
    if (x < low_x) x += span;
    if (x > high_x) x -= span;
    if (z < low_z) z += span;
    if (z > high_z) z -= span;
    d->set_transform(gfx::ts::world, mat4::translation(x, 0, z));
    d->set_fvf(shaft_vertex_fvf);
    d->draw_primitive_from_memory(gfx::primitive::triangle_strip, 4, ribbon, sizeof(shaft_vertex));
  }
  d->set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
}
