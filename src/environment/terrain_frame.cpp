// The terrain's per-frame step (cell scale, grid follow, the sea, the render switches and the
// off-screen passes) and the level of detail of the near tiles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "world/scene_proxie.h"

namespace {

// Integer part, with non-finite or huge values held to a bound the grid arithmetic cannot reach.
int bounded_trunc(float v) {
  constexpr float bound = 1 << 30;
  if (!(v > -bound)) return -(1 << 30);
  if (!(v < bound)) return 1 << 30;
  return static_cast<int>(v);
}

}  // namespace

void terrain::frame_move() {
  scene_proxie& w = g_scene_proxie;
  near_grid_width = static_cast<float>(near_tiles_per_side) * static_cast<float>(tile_cells) * cell_size;

  // Larger cells as the camera climbs: the largest power of two not above r.
  float r = 32 * w.camera_altitude / near_grid_width;
  if (!(r >= 1)) r = 1;
  const int k = bounded_trunc(std::min(r, 1048576.0f));
  int scale = 1;
  while (scale * 2 <= k) scale *= 2;
  if (scale != cell_scale) {
    cell_scale = scale;
    layout_tiles();
    update_level_of_detail();
  }

  // The grid follows the camera in whole tiles.
  if (w.camera_world) {
    const mat4& cam = *w.camera_world;
    float d[3] = {cam.m[3][0] - origin_offset.x, cam.m[3][1] - origin_offset.y, cam.m[3][2] - origin_offset.z};
    if (g_app.use_offset) {
      // Mostly ahead of the camera.
      d[0] += half_extent * cam.m[2][0];
      d[2] += half_extent * cam.m[2][2];
    }
    bool moved = origin_dirty;
    for (float& c : d) {
      c -= std::fmod(c, tile_size);
      if (std::fabs(c) > 1) moved = true;
    }
    if (moved) {
      accumulate_origin_shift(d[0], d[1], d[2]);
      update_level_of_detail();
      origin_dirty = false;
    }
  }

  sea::update();
  prepare_render_passes();
}

void terrain::prepare_render_passes() {
  scene_proxie& w = g_scene_proxie;
  camera_height = w.camera_altitude - w.water_level;
  wave_reach = static_cast<float>(ring_count) * sea::tile_size;
  camera_wave_ratio = camera_height / wave_reach;

  w.camera_low_over_water = wave_reach > camera_height;
  w.dense_altitude_active = w.within_dense_altitude();
  w.below_shadow_altitude = w.shadow_alt > w.camera_height_above_surface;
  w.water_nearby = water_near_camera(0.5f * wave_reach);
  w.waves_on = use_waves && w.water_nearby && w.camera_low_over_water;
  w.reflections_on = w.water_nearby && (use_refmap || use_refrac) && w.camera_low_over_water;
  w.caustics_on = g_app.use_caustics && (w.reflections_on || !w.camera_above_water);
  // The under-water view effects (the sky's bubbles) come with the caustics.
  w.underwater_effects = w.caustics_on;
  w.shadows_on = g_app.use_shadow && w.camera_above_water && g_app.use_dense && !w.night;

  // Paused with nothing changed, every picture the passes drew still holds. (The height maps
  // follow the camera by themselves.)
  std::vector<float> inputs = current_pass_inputs();
  const bool unchanged = g_app.paused && inputs == pass_inputs_;
  pass_inputs_ = std::move(inputs);
  auto run = [unchanged](const std::function<void()>& pass) {
    if (pass && !unchanged) pass();
  };
  // The shadow cascades first: a software renderer rasterises their pictures while the water's
  // are still being laid out, so the land and the vessels that sample them in the view no longer
  // wait for them (a fifth of the frame on eight cores). They take the height maps of this frame.
  if (w.dense_altitude_active && w.update_height_maps) w.update_height_maps();
  if (w.shadows_on) run(w.render_shadow_cascades);
  // The reflection and refraction pictures take turns while the view goes on smoothly: each is
  // drawn every other frame and shown for two. The water's ripples shift what it reads from
  // them by far more than a frame's motion of the view.
  // Paused on a frame that drew one of them, the other is drawn too, so that both show the
  // paused view.
  std::vector<float> water_inputs = current_water_inputs();
  const bool turns = water_pictures_take_turns(water_inputs);
  water_inputs_ = std::move(water_inputs);
  const bool reflection = use_refmap && w.reflections_on, refraction = use_refrac && w.reflections_on;
  const bool catch_up = unchanged && turn_taken_;
  if (reflection && (catch_up ? !refraction_turn_ : !(turns && refraction_turn_))) {
    if (catch_up) w.render_reflection_texture();
    else run(w.render_reflection_texture);
  }
  if (refraction && (catch_up ? refraction_turn_ : !(turns && !refraction_turn_))) {
    if (catch_up) w.render_refraction_texture();
    else run(w.render_refraction_texture);
  }
  turn_taken_ = turns;
  refraction_turn_ = turns && !refraction_turn_;
  if (g_app.night_vision || w.screen_copy_wanted) run(w.render_screen_texture);
  if (w.waves_on) run(w.render_shore_wake_texture);
  if (w.caustics_on) run(w.refresh_shadow_map);
}

std::vector<float> terrain::current_water_inputs() const {
  const scene_proxie& w = g_scene_proxie;
  std::vector<float> v;
  if (w.camera_world) {
    const mat4& cam = *w.camera_world;
    v = {cam.m[3][0] + w.origin_x, cam.m[3][1] + w.origin_y, cam.m[3][2] + w.origin_z, cam.m[2][0], cam.m[2][1],
         cam.m[2][2]};
  }
  v.insert(v.end(), {static_cast<float>(w.camera_above_water), static_cast<float>(w.reflections_on),
                     static_cast<float>(w.night), static_cast<float>(w.caustics_on),
                     static_cast<float>(use_refmap), static_cast<float>(use_refrac),
                     static_cast<float>(use_objects_in_ref)});
  for (int slot : {5, 6}) {
    const auto id = reinterpret_cast<std::uintptr_t>(w.render_targets[static_cast<std::size_t>(slot)].texture.get());
    v.insert(v.end(), {static_cast<float>(id & 0xFFFFFF), static_cast<float>((id >> 24) & 0xFFFFFF),
                       static_cast<float>(id >> 48)});
  }
  return v;
}

bool terrain::water_pictures_take_turns(const std::vector<float>& inputs) const {
  const scene_proxie& w = g_scene_proxie;
  // The view goes on from the last frame's: the camera within a metre and a degree of it, so that
  // what the older picture shows lies no further off than the ripples shift it anyway.
  constexpr float steady_metres = 1, steady_cosine = 0.99985f;  // cos 1 degree
  if (g_app.paused || !use_refmap || !use_refrac || !w.reflections_on || !w.camera_world) return false;
  if (inputs.size() != water_inputs_.size() || inputs.size() < 6) return false;
  if (!std::equal(inputs.begin() + 6, inputs.end(), water_inputs_.begin() + 6)) return false;
  const vec3 moved{inputs[0] - water_inputs_[0], inputs[1] - water_inputs_[1], inputs[2] - water_inputs_[2]};
  const float turned = inputs[3] * water_inputs_[3] + inputs[4] * water_inputs_[4] + inputs[5] * water_inputs_[5];
  return length(moved) < steady_metres && turned > steady_cosine;
}

std::vector<float> terrain::current_pass_inputs() const {
  const scene_proxie& w = g_scene_proxie;
  std::vector<float> v;
  v.reserve(96);
  auto add = [&v](std::initializer_list<float> values) { v.insert(v.end(), values); };
  auto add_matrix = [&v](const mat4* m) {
    if (m) v.insert(v.end(), m->data(), m->data() + 16);
    else v.push_back(-1);
  };
  add_matrix(w.camera_world);
  add_matrix(w.camera_projection);
  const gfx::light& sun = w.sun_record();
  add({sun.direction.x, sun.direction.y, sun.direction.z, sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.ambient.r,
       sun.ambient.g, sun.ambient.b});
  add({w.light_color[0], w.light_color[1], w.light_color[2], w.fog_color[0], w.fog_color[1], w.fog_color[2]});
  add({static_cast<float>(w.sea_color[0]), static_cast<float>(w.sea_color[1]), static_cast<float>(w.sea_color[2])});
  add({w.fog_air, w.fog_sea, w.fog_max, w.fog_alt, w.water_level, w.origin_x, w.origin_y, w.origin_z,
       w.max_objects_dist, static_cast<float>(w.wave_frame)});
  add({static_cast<float>(w.night), static_cast<float>(w.camera_above_water), static_cast<float>(w.reflections_on),
       static_cast<float>(w.waves_on), static_cast<float>(w.caustics_on), static_cast<float>(w.shadows_on),
       static_cast<float>(w.below_shadow_altitude), static_cast<float>(g_app.night_vision),
       static_cast<float>(w.screen_copy_wanted), static_cast<float>(use_refmap), static_cast<float>(use_refrac),
       static_cast<float>(use_objects_in_ref)});
  add({origin_offset.x, origin_offset.y, origin_offset.z, static_cast<float>(cell_scale), wave_time});
  // A target made again (a reset, a resize) holds no picture yet.
  for (const auto& slot : w.render_targets) {
    const auto id = reinterpret_cast<std::uintptr_t>(slot.texture.get());
    add({static_cast<float>(id & 0xFFFFFF), static_cast<float>((id >> 24) & 0xFFFFFF), static_cast<float>(id >> 48)});
  }
  return v;
}

void terrain::update_level_of_detail() {
  if (!near_tiles) return;
  const scene_proxie& w = g_scene_proxie;
  const int n = near_tiles_per_side;
  const int span = tile_cells * cell_scale;  // grid cells per near tile
  const int h = n * span / 2;
  const int gx = h - bounded_trunc((w.origin_x + origin_offset.x) / cell_size + 0.1f);
  const int gz = h - bounded_trunc((w.origin_z + origin_offset.z) / cell_size + 0.1f);
  const float unit = tile_size * lod_factor;
  const std::int16_t* grid = elevations.get();
  const std::uint8_t* map = texture_map.get();

  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      terrain_tile& t = near_tiles[i * n + j];
      const vec3 p{t.offset_x + origin_offset.x, t.max_height - w.origin_y, t.offset_z + origin_offset.z};
      const int k = std::min(bounded_trunc(length(p) / unit), 8);
      int step = 1 << std::max(k, 0);
      if (step > tile_cells) step = tile_cells;
      if (step != t.step) t.set_step(step);
      t.refill(grid, map, texture_slices, cols, rows, j * span - gx, i * span - gz);
    }
  }

  // Every second vertex along an edge that meets a tile of twice the step.
  auto step_at = [&](int i, int j) {
    if (i < 0 || j < 0 || i >= n || j >= n) return tile_cells;
    return near_tiles[i * n + j].step;
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      terrain_tile& t = near_tiles[i * n + j];
      const int twice = 2 * t.step;
      if (step_at(i, j - 1) == twice) t.stitch_edge(0);
      if (step_at(i, j + 1) == twice) t.stitch_edge(1);
      if (step_at(i + 1, j) == twice) t.stitch_edge(2);
      if (step_at(i - 1, j) == twice) t.stitch_edge(3);
    }
  }
  // The far ring has one quad per near tile: the outer edges are straightened to meet it.
  for (int j = 0; j < n; ++j) {
    auto straighten = [&](int i, int col, int edge) {
      terrain_tile& t = near_tiles[i * n + col];
      if (t.step != tile_cells) t.stitch_edge(edge);
    };
    straighten(0, j, 5);
    straighten(n - 1, j, 4);
    straighten(j, 0, 6);
    straighten(j, n - 1, 7);
  }

  if (!far_tiles) return;
  const int f = far_tiles_per_side, c = (f - 1) / 2;
  const int far_span = tile_cells * n * cell_scale;
  for (int i = 0; i < f; ++i) {
    for (int j = 0; j < f; ++j) {
      if (i == c && j == c) continue;
      far_tiles[i * f + j].refill(grid, map, texture_slices, cols, rows, (j - c) * far_span - gx,
                                  (i - c) * far_span - gz);
    }
  }
}
