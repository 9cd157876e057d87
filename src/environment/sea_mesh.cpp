// The sea's surface meshes: the static far grid with its six patch index sets and the near
// patch (grid mode), and the adaptive mesh with the bow wave.
#include <algorithm>
#include <cmath>

#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

static_assert(sea::patch_block_side % sea::level_units(sea::lod_levels - 1) == 0, "units of whole blocks");

namespace {

constexpr std::uint32_t opaque_white = 0xFFFFFFFF;
constexpr int kelvin_side = 1024;

// Non-negative remainder.
int wrap_cell(int v, int n) {
  const int r = v % n;
  return r < 0 ? r + n : r;
}

vec3 vertex_normal_of(const vec3& stored) { return {stored.x, stored.z, stored.y}; }

// Rows of the wave fields read together (a cache line of their doubles).
constexpr int wave_band = 8;

}  // namespace

void sea::rebuild_mesh() {
  adaptive_vertex_count = 0;
  adaptive_index_count = 0;
  mesh_distance = std::min(mesh_distance, max_mesh_distance);
  mesh_lead = 0.75f * std::sqrt(1.5f * mesh_distance);
  ring_count = static_cast<int>(0.001f * mesh_distance);
  if (grid_mode) {
    build_grid_vertices();
    build_grid_indices();
    return;
  }
  if (!dynamic_vertices || !dynamic_indices) return;
  void* vbits = nullptr;
  if (dynamic_vertices->lock(0, 0, vbits) != gfx::ok) return;
  void* ibits = nullptr;
  if (dynamic_indices->lock(0, adaptive_index_capacity * 4, ibits) != gfx::ok) {
    dynamic_vertices->unlock();
    return;
  }
  locked_vertices = static_cast<sea_vertex*>(vbits);
  locked_indices = static_cast<std::uint32_t*>(ibits);
  add_mesh_vertex(-65536, 0, -65536);
  add_mesh_vertex(65536, 0, -65536);
  add_mesh_vertex(65536, 0, 65536);
  add_mesh_vertex(-65536, 0, 65536);
  add_mesh_vertex(0, 0, 0);
  split_triangle(0, 4, 1);
  split_triangle(1, 4, 2);
  split_triangle(2, 4, 3);
  split_triangle(3, 4, 0);
  dynamic_indices->unlock();
  dynamic_vertices->unlock();
  locked_vertices = nullptr;
  locked_indices = nullptr;
}

void sea::add_mesh_vertex(float x, float y, float z) {
  const float n = static_cast<float>(grid_size);
  sea_vertex& v = locked_vertices[adaptive_vertex_count];
  v.position = {x, y, z};
  v.normal = {0, 1, 0};
  v.color = opaque_white;
  v.u0 = z / n;
  v.v0 = x / n;
  vertex_cell_x[adaptive_vertex_count] = static_cast<std::int32_t>(x);
  vertex_cell_z[adaptive_vertex_count] = static_cast<std::int32_t>(z);
  ++adaptive_vertex_count;
}

void sea::split_triangle(std::uint32_t e0, std::uint32_t apex, std::uint32_t e1) {
  const vec3 p0 = locked_vertices[e0].position;
  const vec3 p1 = locked_vertices[e1].position;
  // Twice the edge midpoint's offset from the mesh centre, and the camera height, in cells.
  const float d = std::sqrt((p0.x + p1.x) * (p0.x + p1.x) + view_height * view_height + (p0.z + p1.z) * (p0.z + p1.z));
  const float e = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y) + (p1.z - p0.z) * (p1.z - p0.z));
  const float t = d * d / (split_factor * d + mesh_distance);
  if (e > t && e > min_split_edge && adaptive_vertex_count < static_cast<std::uint32_t>(adaptive_vertex_limit)) {
    const std::uint32_t mid = adaptive_vertex_count;
    add_mesh_vertex((p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2);
    split_triangle(apex, mid, e0);
    split_triangle(e1, mid, apex);
    return;
  }
  if (adaptive_index_count >= static_cast<std::uint32_t>(adaptive_index_limit)) return;  // dropped
  locked_indices[adaptive_index_count++] = e0;
  locked_indices[adaptive_index_count++] = apex;
  locked_indices[adaptive_index_count++] = e1;
  const float weight = std::max(0.25f * e - 1, 0.0f);
  vertex_weight[e0] = weight;
  vertex_weight[apex] = weight;
  vertex_weight[e1] = weight;
}

bool sea::bow_wave_on(int& texture) const {
  const scene_proxie& w = g_scene_proxie;
  texture = 0;
  if (!wake_displacement || bow_valid_until <= w.now_ms) return false;
  const float speed = std::sqrt(dot(bow_velocity, bow_velocity));
  if (!(speed > 2.5f) || !std::isfinite(speed)) return false;
  if (!within_reach(bow_position.x) || !within_reach(bow_position.z)) return false;
  if (!w.global_textures[texture_slot::kelvin_1] || !w.global_textures[texture_slot::kelvin_2]) return false;
  const float froude = speed / std::sqrt(9.81f * bow_length);
  texture = froude / 0.6f >= 1 ? 1 : 0;
  return true;
}

void sea::fill_adaptive_mesh() {
  const scene_proxie& w = g_scene_proxie;
  const float above = w.camera_altitude - w.water_level;
  const float hc = std::max(std::fabs(above) / cell_size, 8.0f);
  // A height that is no number, or beyond any world, keeps the mesh it has.
  if (within_reach(above) && std::fabs(log_view_height - std::log(hc)) > 0.25f) {
    // The camera height changed by more than a factor 1.284 since the last rebuild.
    log_view_height = std::log(hc);
    view_height = above / cell_size;
    rebuild_mesh();
  }
  if (!dynamic_vertices || adaptive_vertex_count == 0) return;

  vec3 cam{0, 0, 0}, fwd{0, 0, 1};
  if (w.camera_world) {
    cam = w.camera_world->position();
    fwd = w.camera_world->forward();
  }
  const float centre_x = (cam.x - origin_x) / cell_size + mesh_lead * fwd.x;
  const float centre_z = (cam.z - origin_z) / cell_size + mesh_lead * fwd.z;

  void* vbits = nullptr;
  if (dynamic_vertices->lock(0, 0, vbits) != gfx::ok) return;
  auto* out = static_cast<sea_vertex*>(vbits);
  const int n = grid_size;
  const float ts = texture_repeat / static_cast<float>(n);

  // A camera that is no number, or beyond any world, sees still water: the mesh lies flat.
  if (!within_reach(cam.x) || !within_reach(cam.z) || !(std::fabs(centre_x) < max_reach) ||
      !(std::fabs(centre_z) < max_reach)) {
    for (std::uint32_t v = 0; v < adaptive_vertex_count; ++v) {
      const auto gx = static_cast<float>(vertex_cell_x[v]), gz = static_cast<float>(vertex_cell_z[v]);
      sea_vertex& o = out[v];
      o.position = {gx * cell_size, 0, gz * cell_size};
      o.normal = {0, 1, 0};
      o.u0 = gz * ts;
      o.v0 = gx * ts;
      o.u1 = 0;
    }
    dynamic_vertices->unlock();
    return;
  }
  int cx = static_cast<int>(centre_x);
  int cz = static_cast<int>(centre_z);
  cx -= cx % 16;
  cz -= cz % 16;

  int kelvin_index = 0;
  const bool bow = bow_wave_on(kelvin_index);
  gfx::texture* kelvin = nullptr;
  const std::uint8_t* texels = nullptr;
  int pitch = kelvin_side;
  int texel_bytes = 1;  // grey pictures load with the grey in every colour byte; the first is read
  if (bow) {
    kelvin = w.global_textures[kelvin_index ? texture_slot::kelvin_2 : texture_slot::kelvin_1].get();
    gfx::locked_rect lr;
    texel_bytes = gfx::bytes_per_texel(kelvin->fmt());
    if (kelvin->lock_rect(0, lr) == gfx::ok && kelvin->width() >= kelvin_side && kelvin->height() >= kelvin_side &&
        texel_bytes >= 1 && lr.pitch >= kelvin_side * texel_bytes) {
      texels = static_cast<const std::uint8_t*>(lr.bits);
      pitch = lr.pitch;
    } else {
      // Without the texture the mesh keeps the previous frame's vertices.
      if (lr.bits) kelvin->unlock_rect(0);
      dynamic_vertices->unlock();
      return;
    }
  }

  // Bow-wave constants.
  float u = 0, amp = 0, t0x = 0, t0z = 0, sa = 0, ca = 1;
  const float kf = 0.02f;
  if (texels) {
    const float speed = std::sqrt(dot(bow_velocity, bow_velocity));
    const float lw = std::max(1.5707964f * speed * speed / 9.81f, 1.0f);
    u = 80 / (lw * bow_wake_scale);
    amp = 0.05f / u;
    t0x = u * (origin_x - bow_position.x);
    t0z = u * (origin_z - bow_position.z);
    const float angle = pi + std::atan2(bow_velocity.x, bow_velocity.z);
    sa = std::sin(angle);
    ca = std::cos(angle);
  }
  auto texel = [&](int row, int col) { return static_cast<float>(texels[row * pitch + col * texel_bytes]) - 127; };
  auto row_of = [&](float tx, float tz) { return static_cast<int>(tx * ca - tz * sa + 512); };
  auto col_of = [&](float tx, float tz) { return static_cast<int>(tx * sa + tz * ca + 50); };

  for (std::uint32_t v = 0; v < adaptive_vertex_count; ++v) {
    const int gx = vertex_cell_x[v] + cx;
    const int gz = vertex_cell_z[v] + cz;
    const int i = wrap_cell(gx, n), j = wrap_cell(gz, n);
    sea_vertex& o = out[v];
    o.position = {static_cast<float>(waves.displacement_x(i, j)) + static_cast<float>(gx) * cell_size,
                  static_cast<float>(waves.height(i, j)),
                  static_cast<float>(waves.displacement_z(i, j)) + static_cast<float>(gz) * cell_size};
    const float wgt = vertex_weight[v];
    const float f = wgt != 0 ? std::max(1 / (1 + wgt) - 0.01f * wgt, 0.0f) : 1.0f;
    const float g = 1 - f;
    // Far, coarse triangles get flatter normals and less foam.
    const vec3 sn = waves.normal(i, j);
    const vec3 blend{f * sn.x, f * sn.y, f * sn.z + g};
    o.normal = vertex_normal_of(blend);
    o.u0 = static_cast<float>(gz) * ts;
    o.v0 = static_cast<float>(gx) * ts;
    o.u1 = f * waves.foam(i, j);
    if (!texels) continue;

    const float tx = u * o.position.x + t0x;
    const float tz = u * o.position.z + t0z;
    const int k = row_of(tx, tz);
    const int l = col_of(tx, tz);
    if (!(k > 2 && k < kelvin_side - 2 && l > 2 && l < kelvin_side - 2)) continue;
    const float tkl = texel(k, l);
    o.position.y += amp * tkl;
    const int km = row_of(tx - 1, tz), kp = row_of(tx + 1, tz);
    const int lm = col_of(tx, tz - 1), lp = col_of(tx, tz + 1);
    const float gxp = amp * (texel(km, l) - texel(kp, l)) + cell_size * o.normal.x;
    const float gzp = amp * (texel(k, lm) - texel(k, lp)) + cell_size * o.normal.z;
    const vec3 grad{gxp, 2 * u, gzp};
    const float len = std::sqrt(dot(grad, grad));
    if (wgt != 0) {
      o.u1 = std::min(o.u1 + std::max(f * kf * tkl, 0.0f), 1.0f);
      o.normal = grad * (f / len) + o.normal * g;
    } else {
      o.u1 = std::min(o.u1 + std::max(kf * tkl, 0.0f), 1.0f);
      o.normal = grad / len + vec3{o.normal.x, 0, o.normal.z};
    }
  }
  if (texels) kelvin->unlock_rect(0);
  dynamic_vertices->unlock();
}

void sea::build_grid_vertices() {
  grid_vertex_count = 0;
  if (!grid_vertices) return;
  const float s = static_cast<float>(ring_count) * tile_size;
  void* bits = nullptr;
  if (grid_vertices->lock(0, 0, bits) != gfx::ok) return;
  auto* out = static_cast<sea_vertex*>(bits);
  const int n = grid_size;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      float a = static_cast<float>(i - n / 2), b = static_cast<float>(j - n / 2);
      // The vertices next to the centre sit at 0.9 spacings: the hole is a little smaller than
      // the near patches.
      if (std::fabs(a) < 2) a *= 0.9f;
      if (std::fabs(b) < 2) b *= 0.9f;
      sea_vertex& v = out[grid_vertex_count++];
      v.position = {a * s, 0, b * s};
      v.normal = {0, 1, 0};
      v.u0 = b * texture_repeat;
      v.v0 = a * texture_repeat;
      v.u1 = 0;
    }
  }
  grid_vertices->unlock();
}

void sea::build_grid_indices() {
  const int n = grid_size;
  const std::uint32_t r = static_cast<std::uint32_t>(n + 1);
  auto vertex = [r](int i, int j) { return static_cast<std::uint32_t>(i) * r + static_cast<std::uint32_t>(j); };
  grid_index_count = 0;
  void* bits = nullptr;
  if (grid_indices && grid_indices->lock(0, 0, bits) == gfx::ok) {
    // The far grid is flat, with texture coordinates that follow its position: the eight quads
    // between its grid lines round the hole draw the same surface as all of its cells, with
    // far fewer thin triangles along the horizon.
    auto* out = static_cast<std::uint32_t*>(bits);
    const int lines[4] = {0, n / 2 - 1, n / 2 + 1, n};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (i == 1 && j == 1) continue;  // the hole
        const std::uint32_t q00 = vertex(lines[i], lines[j]), q01 = vertex(lines[i], lines[j + 1]),
                            q10 = vertex(lines[i + 1], lines[j]), q11 = vertex(lines[i + 1], lines[j + 1]);
        for (std::uint32_t q : {q00, q01, q10, q01, q11, q10}) out[grid_index_count++] = q;
      }
    }
    grid_indices->unlock();
  }

  if (!dynamic_indices || dynamic_indices->lock(0, 0, bits) != gfx::ok) return;
  auto* out = static_cast<std::uint32_t*>(bits);
  std::int32_t at = 0;
  for (int l = 0; l < lod_levels; ++l) {
    const int step = 1 << l, h = step / 2;
    const int units = level_units(l), side = (n >> l) / units;  // quads along a unit's side
    for (int q = 0; q < units * units; ++q) {
      const int i0 = (q % units) * side, j0 = (q / units) * side;
      lod_start[l][q] = at;
      for (int k = i0; k < i0 + side; ++k) {
        for (int m = j0; m < j0 + side; ++m) {
          const std::uint32_t q00 = vertex(k * step, m * step), q01 = vertex(k * step, (m + 1) * step),
                              q10 = vertex((k + 1) * step, m * step), q11 = vertex((k + 1) * step, (m + 1) * step);
          for (std::uint32_t v : {q00, q01, q10, q01, q11, q10}) out[at++] = v;
        }
      }
      lod_count[l][q] = at - lod_start[l][q];
    }
    // The whole patch at this level in its own lattice, for the batch draw.
    lattice_indices_[static_cast<std::size_t>(l)].clear();
    if (l >= batch_level) {
      const std::uint32_t lattice_row = static_cast<std::uint32_t>((n >> l) + 1);
      for (std::int32_t k = lod_start[l][0]; k < at; ++k) {
        const std::uint32_t v = out[k], i = (v / r) >> l, j = (v % r) >> l;
        lattice_indices_[static_cast<std::size_t>(l)].push_back(i * lattice_row + j);
      }
    }
    // The fans: one triangle per quad along an edge, to the midpoint that a neighbour one level
    // finer has there.
    fan_count[l] = l > 0 ? 3 * side : 0;
    for (int q = 0; q < units * units; ++q) {
      const int lo_i = (q % units) * side * step, hi_i = lo_i + side * step;
      const int lo_j = (q / units) * side * step, hi_j = lo_j + side * step;
      for (int e = 0; e < 4; ++e) {
        fan_start[l][q][e] = at;
        if (l == 0) continue;
        for (int k = 0; k < side; ++k) {
          const int pi = lo_i + k * step, pj = lo_j + k * step;
          const std::uint32_t fans[4][3] = {{vertex(lo_i, pj), vertex(lo_i, pj + h), vertex(lo_i, pj + step)},
                                            {vertex(hi_i, pj), vertex(hi_i, pj + step), vertex(hi_i, pj + h)},
                                            {vertex(pi, lo_j), vertex(pi + step, lo_j), vertex(pi + h, lo_j)},
                                            {vertex(pi, hi_j), vertex(pi + h, hi_j), vertex(pi + step, hi_j)}};
          for (std::uint32_t v : fans[e]) out[at++] = v;
        }
      }
    }
  }
  dynamic_indices->unlock();
}

void sea::fill_wave_patch() {
  patch_vertex_count = 0;
  if (!dynamic_vertices) return;
  const int n = grid_size;
  const float ts = texture_repeat / static_cast<float>(n);
  void* bits = nullptr;
  // Only the patch's part of the buffer (which has room for the adaptive mesh, eight times as
  // large): the rest need not go to the device again with every frame.
  const auto patch_bytes = static_cast<std::uint32_t>((n + 1) * (n + 1) * sizeof(sea_vertex));
  if (dynamic_vertices->lock(0, patch_bytes, bits) != gfx::ok) return;
  auto* out = static_cast<sea_vertex*>(bits);
  float low = 0, high = 0, spread = 0;
  bool sane = true;
  for (auto& o : offsets_) o.resize(static_cast<std::size_t>((n + 1) * (n + 1)));
  // The wave fields run along i: a few rows at a time, so that the cache lines they read serve
  // every row of the band before they go.
  const int row = n + 1;
  for (int band = 0; band <= n; band += wave_band) {
    for (int j = 0; j <= n; ++j) {
      for (int i = band; i <= std::min(band + wave_band - 1, n); ++i) {
        // The last row and column repeat the first, so neighbouring patches join.
        const int ci = i % n, cj = j % n;
        const auto k = static_cast<std::size_t>(i * row + j);
        sea_vertex& v = out[k];
        const float dx = static_cast<float>(waves.displacement_x(ci, cj));
        const float dz = static_cast<float>(waves.displacement_z(ci, cj));
        const float y = static_cast<float>(waves.height(ci, cj));
        if (std::isfinite(y) && std::isfinite(dx) && std::isfinite(dz)) {
          low = std::min(low, y);
          high = std::max(high, y);
          spread = std::max({spread, std::fabs(dx), std::fabs(dz)});
        } else {
          sane = false;
        }
        v.position = {dx + static_cast<float>(i) * cell_size, y, dz + static_cast<float>(j) * cell_size};
        v.normal = vertex_normal_of(waves.normal(ci, cj));
        v.u0 = static_cast<float>(j) * ts;
        v.v0 = static_cast<float>(i) * ts;
        v.u1 = waves.foam(ci, cj);
        // The offsets that the drawn vertices make (their flat places taken off again), as the
        // level errors bound the drawn surface.
        offsets_[0][k] = v.position.x - static_cast<float>(i) * cell_size;
        offsets_[1][k] = y;
        offsets_[2][k] = v.position.z - static_cast<float>(j) * cell_size;
      }
    }
  }
  patch_vertex_count = static_cast<std::uint32_t>(row * row);
  measure_level_errors(sane);
  dynamic_vertices->unlock();
  gfx::locked_rect map{};
  if (wave_map && wave_map->lock_rect(0, map) == gfx::ok) {
    for (int band = 0; band < n; band += wave_band) {
      for (int j = 0; j < n; ++j) {
        for (int i = band; i < std::min(band + wave_band, n); ++i) {
          auto* texels = reinterpret_cast<float*>(static_cast<std::uint8_t*>(map.bits) +
                                                  static_cast<std::ptrdiff_t>(i) * map.pitch);
          const vec3 normal = vertex_normal_of(waves.normal(i, j));
          const float texel[4] = {normal.x, normal.y, normal.z, waves.foam(i, j)};
          std::copy(texel, texel + 4, texels + 4 * j);
        }
      }
    }
    wave_map->unlock_rect(0);
  }
  // A patch's box for the view test; a wave that is not a number gives a box that hides nothing.
  patch_low = sane ? low : -1e30f;
  patch_high = sane ? high : 1e30f;
  patch_spread = sane ? spread : 1e30f;
}
