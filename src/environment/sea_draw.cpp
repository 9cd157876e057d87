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

// The near patches shade from the wave map, so their triangles need only carry the waves'
// shape, and only as far as it shows: a level whose quads lie no further than this (pixels)
// from the finest surface keeps the look of the sea (the waves shift by as much, their shading
// stays). Finer quads than that cost triangles and pixel shading (done in blocks of 4 x 4
// pixels by a software renderer, so that thin triangles cost as much as wide ones) that the
// picture does not show. The error is a bound over the block; the far quads it coarsens are
// rows thinner than a pixel at a grazing angle, where the sea is a band of glints anyway. It is
// taken whole, as if it lay across the view: a low camera sees the waves' vertical offsets in
// full, and their sideways ones lie in every direction.
constexpr float max_error_pixels = 8;

// The coarsest level whose error (metres, by level), `distance` away, stays within
// max_error_pixels on screen (f being the view's pixels per unit at distance 1).
int screen_level(const float* errors, int levels, float pixel_scale, float distance) {
  const float allowed = max_error_pixels * distance / pixel_scale;
  if (!(allowed > 0)) return 0;  // at the camera, or not a number
  int l = 0;
  while (l + 1 < levels && errors[l + 1] <= allowed) ++l;
  return l;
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

void sea::set_wave_map(bool on, bool batched) {
  water_effect& fx = g_scene_proxie.water_effect;
  fx.effect->set_texture(fx.g_WaveMap, on ? wave_map : nullptr);
  const float repeat = texture_repeat != 0 ? texture_repeat : 1;
  fx.effect->set_vector(fx.wave_map, vec4{1 / repeat, 0.5f / static_cast<float>(std::max(grid_size, 1)),
                                          on ? 1.0f : 0.0f, batched ? 1.0f : 0.0f});
}

void sea::draw_batch(float centre_x, float level, float centre_z, float bump) {
  gfx::device* d = g_app.device.get();
  water_effect& fx = g_scene_proxie.water_effect;
  const int n = grid_size;
  std::uint32_t vertex_count = 0, index_count = 0;
  for (const batch_patch& p : batch_) {
    const auto side = static_cast<std::uint32_t>((n >> p.level) + 1);
    vertex_count += side * side;
    index_count += static_cast<std::uint32_t>(lattice_indices_[static_cast<std::size_t>(p.level)].size());
  }
  const auto patch_vertices = static_cast<std::size_t>((n + 1) * (n + 1));
  if (!d || !batch_vertices || !batch_indices || !dynamic_vertices || index_count < 3 ||
      dynamic_vertices->length() < patch_vertices * sizeof(sea_vertex))
    return;
  void* vbits = nullptr;
  if (batch_vertices->lock(0, vertex_count * static_cast<std::uint32_t>(sizeof(sea_vertex)), vbits) != gfx::ok) return;
  void* ibits = nullptr;
  if (batch_indices->lock(0, index_count * 4, ibits) != gfx::ok) {
    batch_vertices->unlock();
    return;
  }
  const auto* patch = reinterpret_cast<const sea_vertex*>(dynamic_vertices->data());
  auto* vertices = static_cast<sea_vertex*>(vbits);
  auto* indices = static_cast<std::uint32_t*>(ibits);
  std::uint32_t at = 0;
  for (const batch_patch& p : batch_) {
    const int step = 1 << p.level, side = (n >> p.level) + 1;
    const float x = static_cast<float>(p.b) * tile_size, z = static_cast<float>(p.a) * tile_size;
    const std::uint32_t base = at;
    for (int i = 0; i < side; ++i) {
      for (int j = 0; j < side; ++j) {
        sea_vertex v = patch[static_cast<std::size_t>(i * step * (n + 1) + j * step)];
        v.position.x += x;
        v.position.z += z;
        v.v1 = p.fade;
        vertices[at++] = v;
      }
    }
    for (std::uint32_t k : lattice_indices_[static_cast<std::size_t>(p.level)]) *indices++ = base + k;
  }
  batch_indices->unlock();
  batch_vertices->unlock();
  set_wave_map(wave_map != nullptr, true);
  fx.effect->set_float(fx.bump_scale, bump);
  set_draw_matrices(centre_x, level, centre_z);
  fx.effect->commit_changes();
  d->set_indices(batch_indices);
  d->set_stream_source(0, batch_vertices, 0, sizeof(sea_vertex));
  d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, vertex_count, 0, index_count / 3);
  indices_drawn += index_count;
}

void sea::draw_adaptive() {
  gfx::device* d = g_app.device.get();
  water_effect& fx = g_scene_proxie.water_effect;
  if (!d || !fx.effect) return;
  const scene_proxie& w = g_scene_proxie;
  set_wave_map(false);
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

  // Every block in view gets the coarser of its patch's distance level and its own screen
  // level, seen from its nearest point.
  const mat4 view_projection = d->transform(gfx::ts::view) * d->transform(gfx::ts::projection);
  const float pixel_scale =
      0.5f * std::fabs(d->transform(gfx::ts::projection).m[1][1]) * static_cast<float>(d->get_viewport().height);
  const float rings = static_cast<float>(std::max(ring_count, 1));
  constexpr int bs = patch_block_side;
  const int patches_per_side = 2 * std::max(ring_count, 0) + 1, side = bs * patches_per_side;
  const float half_tile = 0.5f * tile_size, block = tile_size / bs;
  block_levels_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), -1);
  patches_.clear();
  auto level_at = [&](int row, int column) -> std::int8_t& {
    return block_levels_[static_cast<std::size_t>(row * side + column)];
  };
  int low_row = side, high_row = 0, low_column = side, high_column = 0;  // the patches in view
  for (int a = -ring_count; a <= ring_count; ++a) {
    for (int b = -ring_count; b <= ring_count; ++b) {
      const float tx = static_cast<float>(b) * tile_size + centre_x;
      const float tz = static_cast<float>(a) * tile_size + centre_z;
      const int overlap =
          box_view_overlap({tx - patch_spread, level + patch_low, tz - patch_spread},
                           {tx + tile_size + patch_spread, level + patch_high, tz + tile_size + patch_spread},
                           view_projection);
      if (overlap == 0) continue;
      const vec3 rel{camera.x - tx - half_tile, std::fabs(camera.y - level), camera.z - tz - half_tile};
      const float r = length(rel) / tile_size;
      const int distance_level = patch_level(r);
      float nearest_in_view = -1;
      for (int q = 0; q < patch_blocks; ++q) {
        const float qx = tx + static_cast<float>(q % bs) * block, qz = tz + static_cast<float>(q / bs) * block;
        const vec3 lo{qx - patch_spread, level + patch_low, qz - patch_spread};
        const vec3 hi{qx + block + patch_spread, level + patch_high, qz + block + patch_spread};
        // A patch wholly in view holds its blocks in view.
        if (overlap == 1 && !box_in_view(lo, hi, view_projection)) continue;
        const vec3 nearest{camera.x - std::clamp(camera.x, qx, qx + block), camera.y - level,
                           camera.z - std::clamp(camera.z, qz, qz + block)};
        const float dist = length(nearest);
        const int lod = std::max(distance_level, screen_level(block_error[q], lod_levels, pixel_scale, dist));
        level_at(bs * (a + ring_count) + q / bs, bs * (b + ring_count) + q % bs) =
            static_cast<std::int8_t>(std::min(lod, lod_levels - 1));
        if (nearest_in_view < 0 || dist < nearest_in_view) nearest_in_view = dist;
      }
      if (nearest_in_view >= 0) {
        patches_.push_back({a, b, std::max(1 - 0.75f * r / rings, 0.0f), nearest_in_view});
        low_row = std::min(low_row, bs * (a + ring_count));
        high_row = std::max(high_row, bs * (a + ring_count + 1));
        low_column = std::min(low_column, bs * (b + ring_count));
        high_column = std::max(high_column, bs * (b + ring_count + 1));
      }
    }
  }
  // A level coarser than a block is drawn by units of several blocks, and only where all of a
  // unit takes it: a unit whose blocks in view differ takes the finest of them, the blocks
  // out of view with it (they are drawn then, and their seams count).
  // The edge fans close the seam to a neighbour one level finer, no more: a block whose
  // neighbour in view is two levels finer becomes finer itself. Both rules only lower levels:
  // they are applied until neither changes one (two sweeps settle nearly every view). A seam
  // with a block out of view is out of view too.
  // A unit found uniform stays so until a level changes anywhere: its check is skipped until then
  // (each of its blocks would check it again otherwise).
  std::uint32_t changes = 0;
  unit_uniform_.assign(block_levels_.size(), 0);
  auto uniform_stamp = [&changes](int l) { return (changes + 1) * lod_levels + static_cast<std::uint32_t>(l); };
  for (bool lowered = true; lowered;) {
    lowered = false;
    const int rows = std::max(high_row - low_row, 0), columns = std::max(high_column - low_column, 0);
    // Forward, then backward over the blocks; a block takes at most one level more than any
    // neighbour in view.
    for (int pass = 0; pass < 2; ++pass) {
      const int step = pass == 0 ? 1 : -1;
      const int first_row = pass == 0 ? low_row : high_row - 1;
      const int first_column = pass == 0 ? low_column : high_column - 1;
      for (int i = 0, row = first_row; i < rows; ++i, row += step) {
        std::int8_t* line = &level_at(row, 0);
        const std::int8_t* above = row > 0 ? line - side : nullptr;
        const std::int8_t* below = row + 1 < side ? line + side : nullptr;
        for (int k = 0, column = first_column; k < columns; ++k, column += step) {
          const int l = line[column];
          if (l < 0) continue;
          int allowed = l;
          auto limit = [&allowed](int other) {
            if (other >= 0 && allowed > other + 1) allowed = other + 1;
          };
          if (above) limit(above[column]);
          if (below) limit(below[column]);
          if (column > 0) limit(line[column - 1]);
          if (column + 1 < side) limit(line[column + 1]);
          if (allowed < l) {
            line[column] = static_cast<std::int8_t>(allowed);
            lowered = true;
            ++changes;
          }
        }
      }
    }
    for (int row = low_row; row < high_row; ++row) {
      for (int column = low_column; column < high_column; ++column) {
        const int l = level_at(row, column);
        if (l < 0 || level_units(l) == bs) continue;
        const int f = bs / level_units(l), r0 = row - row % f, c0 = column - column % f;
        std::uint32_t& checked = unit_uniform_[static_cast<std::size_t>(r0 * side + c0)];
        if (checked == uniform_stamp(l)) continue;
        int finest = l;
        bool uniform = true;
        for (int r = r0; r < r0 + f; ++r) {
          for (int c = c0; c < c0 + f; ++c) {
            const int other = level_at(r, c);
            uniform = uniform && other == l;
            if (other >= 0) finest = std::min(finest, other);
          }
        }
        if (uniform) {
          checked = uniform_stamp(l);
          continue;
        }
        for (int r = r0; r < r0 + f; ++r)
          for (int c = c0; c < c0 + f; ++c) level_at(r, c) = static_cast<std::int8_t>(finest);
        lowered = true;
        ++changes;
      }
    }
  }
  // Nearest first: what they hide is then skipped by the depth test.
  std::sort(patches_.begin(), patches_.end(),
            [](const patch_draw& p, const patch_draw& q) { return p.distance < q.distance; });

  // The near patches: one buffer drawn at every tile position, each unit with its own index
  // set; sets next in the buffer are one draw, so that a patch all in view at one level is one
  // draw. They shade with the wave map, read at the cell the first texture set names.
  set_wave_map(wave_map != nullptr);
  d->set_fvf(sea_vertex_fvf);
  d->set_indices(dynamic_indices);
  d->set_stream_source(0, dynamic_vertices, 0, sizeof(sea_vertex));
  const float sun_green = w.light_color[1];
  auto draw_range = [&](std::int32_t start, std::int32_t count) {
    if (count / 3 == 0 || patch_vertex_count == 0) return;
    d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, patch_vertex_count,
                              static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(count / 3));
    indices_drawn += static_cast<std::uint32_t>(count);
  };
  struct unit_draw {
    int level, unit;
  };
  batch_.clear();
  std::uint32_t batch_vertex_count = 0, batch_index_count = 0;
  for (const patch_draw& p : patches_) {
    const int row0 = bs * (p.a + ring_count), column0 = bs * (p.b + ring_count);
    std::int8_t levels[patch_blocks];
    for (int q = 0; q < patch_blocks; ++q) levels[q] = level_at(row0 + q / bs, column0 + q % bs);
    // Each unit in view once.
    unit_draw units[patch_blocks];
    int unit_count = 0;
    for (int q = 0; q < patch_blocks; ++q) {
      const int l = levels[q];
      if (l < 0) continue;
      const int u = level_units(l), f = bs / u, unit = (q / bs) / f * u + (q % bs) / f;
      if (std::none_of(units, units + unit_count, [&](const unit_draw& o) { return o.level == l && o.unit == unit; }))
        units[unit_count++] = {l, unit};
    }
    // The units' quads, then the fans of each unit edge whose neighbour in view is one level
    // finer; ranges next to each other in the buffer are one draw.
    std::pair<std::int32_t, std::int32_t> ranges[patch_blocks * 5];  // start, count
    int range_count = 0;
    for (int k = 0; k < unit_count; ++k) {
      const int l = units[k].level, unit = units[k].unit;
      ranges[range_count++] = {lod_start[l][unit], lod_count[l][unit]};
      if (l <= 0) continue;
      const int u = level_units(l), f = bs / u;
      const int r0 = row0 + unit / u * f, c0 = column0 + unit % u * f;
      for (int e = 0; e < 4; ++e) {
        bool finer = false;
        for (int j = 0; j < f && !finer; ++j) {
          const int nr = e < 2 ? r0 + j : (e == 2 ? r0 - 1 : r0 + f);
          const int nc = e < 2 ? (e == 0 ? c0 - 1 : c0 + f) : c0 + j;
          finer = nr >= 0 && nc >= 0 && nr < side && nc < side && level_at(nr, nc) == l - 1;
        }
        if (finer) ranges[range_count++] = {fan_start[l][unit][e], fan_count[l]};
      }
    }
    // Wholly in view at one level and with no fans: into the batch, while it has room.
    const int l0 = levels[0];
    if (batch_vertices && batch_indices && l0 >= batch_level && range_count == unit_count &&
        std::all_of(levels, levels + patch_blocks, [l0](std::int8_t l) { return l == l0; })) {
      const auto lattice_side = static_cast<std::uint32_t>((n >> l0) + 1);
      const auto lattice_vertices = lattice_side * lattice_side;
      const auto lattice_indices = static_cast<std::uint32_t>(lattice_indices_[static_cast<std::size_t>(l0)].size());
      if (lattice_indices > 0 && batch_vertex_count + lattice_vertices <= batch_vertex_capacity &&
          batch_index_count + lattice_indices <= batch_index_capacity) {
        batch_.push_back({p.a, p.b, l0, p.fade});
        batch_vertex_count += lattice_vertices;
        batch_index_count += lattice_indices;
        continue;
      }
    }
    fx.effect->set_float(fx.bump_scale, sun_green * p.fade);
    set_draw_matrices(static_cast<float>(p.b) * tile_size + centre_x, level,
                      static_cast<float>(p.a) * tile_size + centre_z);
    fx.effect->commit_changes();
    std::sort(ranges, ranges + range_count);
    std::int32_t run_start = 0, run_count = 0;
    for (int k = 0; k < range_count; ++k) {
      if (k > 0 && ranges[k].first == run_start + run_count) {
        run_count += ranges[k].second;
      } else {
        draw_range(run_start, run_count);
        run_start = ranges[k].first;
        run_count = ranges[k].second;
      }
    }
    draw_range(run_start, run_count);
  }

  if (!batch_.empty()) draw_batch(centre_x, level, centre_z, sun_green);

  // The far grid, with its full bump and its flat vertex normals.
  set_wave_map(false);
  set_draw_matrices(centre_x, level, centre_z);
  fx.effect->set_float(fx.bump_scale, 1.0f);
  fx.effect->commit_changes();
  if (grid_index_count / 3 > 0 && grid_vertex_count > 0) {
    d->set_indices(grid_indices);
    d->set_stream_source(0, grid_vertices, 0, sizeof(sea_vertex));
    d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, grid_vertex_count, 0, grid_index_count / 3);
    indices_drawn += grid_index_count;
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
