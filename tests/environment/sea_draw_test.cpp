// The sea's draws on the record device: the near patches in view around a snapped centre with
// their levels of detail, seams and bump fade, then the far grid; the adaptive mesh, the bump
// frame and its drift, and the light shafts with their box and ribbon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "environment/sea_fixture.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::vector<float> numbers_after(const std::string& line, std::size_t words) {
  std::istringstream in(line);
  std::string skip;
  for (std::size_t i = 0; i < words; ++i) in >> skip;
  std::vector<float> v;
  float f;
  while (in >> f) v.push_back(f);
  return v;
}

// One indexed draw with the water-effect values it was drawn with; `batched`: its vertices carry
// their patches' bump fades.
struct sea_draw {
  std::uint32_t vertices = 0, start = 0, triangles = 0;
  float bump_scale = -1;
  vec3 translation{0, 0, 0};
  bool batched = false;
};

std::vector<sea_draw> sea_draws() {
  std::vector<sea_draw> out;
  float bump = -1;
  vec3 t{0, 0, 0};
  bool batched = false;
  for (const std::string& line : record_app_test::device_log()) {
    if (starts_with(line, "set_uniform bump_scale ")) {
      bump = numbers_after(line, 3).at(0);
    } else if (starts_with(line, "set_uniform wave_map ")) {
      batched = numbers_after(line, 3).at(3) > 0.5f;
    } else if (starts_with(line, "set_uniform_matrix g_mWorld ")) {
      const std::vector<float> m = numbers_after(line, 3);
      t = {m.at(12), m.at(13), m.at(14)};
    } else if (starts_with(line, "draw_indexed_primitive ")) {
      unsigned type, vertices, start, count;
      int base, min_index;
      std::sscanf(line.c_str(), "draw_indexed_primitive %u %d %d %u %u %u", &type, &base, &min_index, &vertices, &start,
                  &count);
      out.push_back({vertices, start, count, bump, t, batched});
    }
  }
  return out;
}

class SeaDraw : public sea_test {
 protected:
  void SetUp() override {
    sea_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.light_color[1], w.fog_sea, w.wave_frame, w.bump_animation, w.bump_transform, w.caustics_on,
              w.wind_x, w.wind_z, w.sun_light.direction};
    std::unique_ptr<gfx::effect> fx;
    std::string errors;
    ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/water.effect"), fx, &errors), gfx::ok)
        << errors;
    w.water_effect.effect = std::move(fx);
    w.water_effect.get_handles();
    w.light_color[1] = 0.6f;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.water_effect = ::water_effect{};
    w.light_color[1] = saved_.green;
    w.fog_sea = saved_.fog_sea;
    w.wave_frame = saved_.wave_frame;
    w.bump_animation = saved_.bump_animation;
    w.bump_transform = saved_.bump_transform;
    w.caustics_on = saved_.caustics_on;
    w.wind_x = saved_.wind_x;
    w.wind_z = saved_.wind_z;
    w.sun_light.direction = saved_.sun_direction;
    w.global_textures[texture_slot::sun].reset();
    sea_test::TearDown();
  }

  // A grid-mode sea with its buffers, index sets and a frame of waves; the worker stopped, so
  // that nothing changes under the draws.
  sea& grid_sea() {
    sea& s = created_sea();
    s.worker.stop();
    s.synthesize_waves();
    s.fill_wave_patch();
    return s;
  }
  // The device sees what the camera sees: its view from the camera's world matrix and a 16:9
  // perspective. The 1280 x 720 viewport is larger than the record device's back buffer, which
  // refuses it: the draws see the back buffer's viewport.
  void look() {
    gfx::device& d = *g_app.device;
    mat4 view{};
    ASSERT_TRUE(inverse(camera_, view));
    d.set_transform(gfx::ts::view, view);
    d.set_transform(gfx::ts::projection, mat4::perspective_fov_lh(1.0f, 16.0f / 9.0f, 0.5f, 40000));
    d.set_viewport({0, 0, 1280, 720, 0, 1});
  }
  // Runs `draw` inside the water effect's pass and returns its draws.
  template <typename F>
  std::vector<sea_draw> drawn(F&& draw) {
    gfx::effect& e = *g_scene_proxie.water_effect.effect;
    unsigned passes = 0;
    EXPECT_EQ(e.begin(passes), gfx::ok);
    e.begin_pass(0);
    record_app_test::clear_device_log();
    draw();
    std::vector<sea_draw> out = sea_draws();
    e.end_pass();
    e.end();
    return out;
  }

 private:
  struct saved {
    float green, fog_sea;
    int wave_frame;
    mat4* bump_animation;
    mat4 bump_transform;
    bool caustics_on;
    float wind_x, wind_z;
    vec3 sun_direction;
  } saved_{};
};

// Distance in wave tiles from the camera to a patch's centre, as the level and fade read it.
float tiles_to_patch(const sea& s, const vec3& camera, const vec3& patch) {
  const vec3 d{camera.x - patch.x - 0.5f * s.tile_size, std::fabs(camera.y - patch.y),
               camera.z - patch.z - 0.5f * s.tile_size};
  return length(d) / s.tile_size;
}

// The level a distance of r tiles alone gives a patch: 0 below 3 tiles, then one level per two
// tiles, at most 5.
int distance_level(float r) { return std::min(static_cast<int>(std::max(r - 1, 0.0f) / 2), 5); }

// What the patch draws of a grid draw say: each block's level, and the fans drawn on its
// edges, by the patch's place in tiles from the grid centre.
constexpr int bs = sea::patch_block_side;
struct patch_key {
  int a, b;  // tiles along z and x
  bool operator<(const patch_key& o) const { return a != o.a ? a < o.a : b < o.b; }
};
struct drawn_patch {
  drawn_patch() { std::fill(std::begin(level), std::end(level), -1); }
  int level[sea::patch_blocks];                      // by block
  int fans[sea::lod_levels][sea::patch_blocks][4] = {};  // draws of each unit edge's fans, by level
  float bump_scale = -1;
  float distance = 0;  // tiles from the camera to the centre
  std::size_t first_draw = 0;
  int batched = -1;  // its place in the batch draw, or -1
};

// The unit of level l that block q lies in.
int unit_of(int l, int q) {
  const int u = sea::level_units(l), f = bs / u;
  return (q / bs) / f * u + (q % bs) / f;
}

// One index set of the patch buffer: a unit's quads (edge -1) or one unit edge's fans.
struct index_set {
  int level, unit, edge;
  std::int32_t count;
};

// Reads the batch draw back into its patches: each is the lattice of its level's vertices of
// the patch buffer, moved to its place whole tiles from the grid centre, with its bump fade in
// the second set's v, and drawn with the quads that the patch buffer's index sets of that level
// give the whole patch. Every block of such a patch is at that level, with no fans.
void read_batch(const sea& s, const sea_draw& draw, std::size_t k, const vec3& camera,
                std::map<patch_key, drawn_patch>& out) {
  const int n = s.grid_size, row = n + 1;
  const auto* batch = reinterpret_cast<const sea_vertex*>(s.batch_vertices->data());
  const auto* indices = reinterpret_cast<const std::uint32_t*>(s.batch_indices->data()) + draw.start;
  const auto* patch = reinterpret_cast<const sea_vertex*>(s.dynamic_vertices->data());
  const auto* patch_indices = reinterpret_cast<const std::uint32_t*>(s.dynamic_indices->data());
  std::uint32_t at = 0, index = 0;
  for (int place = 0; at < draw.vertices; ++place) {
    ASSERT_LT(at + 1, draw.vertices);
    const vec3 t = batch[at].position - patch[0].position;
    const patch_key key{static_cast<int>(std::lround(t.z / s.tile_size)), static_cast<int>(std::lround(t.x / s.tile_size))};
    EXPECT_NEAR(t.x, static_cast<float>(key.b) * s.tile_size, 1e-2f);
    EXPECT_NEAR(t.z, static_cast<float>(key.a) * s.tile_size, 1e-2f);
    EXPECT_NEAR(t.y, 0, 1e-6f);
    int level = -1;
    for (int l = sea::batch_level; l < sea::lod_levels && level < 0; ++l)
      if (length(batch[at + 1].position - t - patch[1 << l].position) < 1e-2f) level = l;
    ASSERT_GE(level, 0) << "patch " << place << " of the batch is at no level";
    const int step = 1 << level, side = (n >> level) + 1;
    ASSERT_LE(at + static_cast<std::uint32_t>(side * side), draw.vertices);
    const float fade = batch[at].v1;
    for (int i = 0; i < side; ++i) {
      for (int j = 0; j < side; ++j) {
        const sea_vertex& v = batch[at + static_cast<std::uint32_t>(i * side + j)];
        const sea_vertex& from = patch[i * step * row + j * step];
        EXPECT_LT(length(v.position - t - from.position), 1e-2f) << i << "," << j;
        EXPECT_EQ(v.normal, from.normal);
        EXPECT_EQ(v.color, from.color);
        EXPECT_EQ(v.u0, from.u0);
        EXPECT_EQ(v.v0, from.v0);
        EXPECT_EQ(v.u1, from.u1);
        EXPECT_EQ(v.v1, fade);
      }
    }
    const std::int32_t first = s.lod_start[level][0], count = s.lod_level_count(level);
    ASSERT_LE(index + static_cast<std::uint32_t>(count), 3 * draw.triangles);
    for (std::int32_t q = 0; q < count; ++q) {
      const std::uint32_t v = patch_indices[first + q], i = v / static_cast<std::uint32_t>(row),
                          j = v % static_cast<std::uint32_t>(row);
      EXPECT_EQ(indices[index + static_cast<std::uint32_t>(q)],
                at + (i >> level) * static_cast<std::uint32_t>(side) + (j >> level))
          << "patch " << place << " index " << q;
    }
    drawn_patch& dp = out[key];
    EXPECT_LT(dp.level[0], 0) << "a patch drawn twice";
    std::fill(std::begin(dp.level), std::end(dp.level), level);
    dp.bump_scale = draw.bump_scale * fade;
    dp.distance = tiles_to_patch(s, camera, draw.translation + t);
    dp.first_draw = k;
    dp.batched = place;
    at += static_cast<std::uint32_t>(side * side);
    index += static_cast<std::uint32_t>(count);
  }
  EXPECT_EQ(at, draw.vertices);
  EXPECT_EQ(index, 3 * draw.triangles);
}

// Reads the patch draws (all draws but the last, the far grid) back into block levels and
// fans; each draw must be index sets one after the other (sets next in the buffer are one
// draw), else the test fails, and so does a block drawn twice or two draws of a patch that
// could have been one. The batch draw is read by read_batch.
std::map<patch_key, drawn_patch> read_patches(const sea& s, const std::vector<sea_draw>& d, const vec3& centre,
                                              const vec3& camera) {
  std::map<std::int32_t, index_set> sets;  // by start
  for (int l = 0; l < sea::lod_levels; ++l) {
    for (int u = 0; u < sea::level_units(l) * sea::level_units(l); ++u) {
      sets[s.lod_start[l][u]] = {l, u, -1, s.lod_count[l][u]};
      for (int e = 0; e < 4 && l > 0; ++e) sets[s.fan_start[l][u][e]] = {l, u, e, s.fan_count[l]};
    }
  }
  std::map<patch_key, drawn_patch> out;
  std::map<patch_key, std::set<std::pair<std::uint32_t, std::uint32_t>>> ranges;  // start, end
  for (std::size_t k = 0; k + 1 < d.size(); ++k) {
    const sea_draw& p = d[k];
    if (p.batched) {
      EXPECT_EQ(p.translation, centre);
      read_batch(s, p, k, camera, out);
      continue;
    }
    EXPECT_EQ(p.vertices, 16641u);
    const float fa = (p.translation.z - centre.z) / s.tile_size, fb = (p.translation.x - centre.x) / s.tile_size;
    const patch_key key{static_cast<int>(std::lround(fa)), static_cast<int>(std::lround(fb))};
    EXPECT_NEAR(fa, static_cast<float>(key.a), 1e-3f);
    EXPECT_NEAR(fb, static_cast<float>(key.b), 1e-3f);
    drawn_patch& dp = out[key];
    if (dp.bump_scale < 0) {
      dp.bump_scale = p.bump_scale;
      dp.distance = tiles_to_patch(s, camera, p.translation);
      dp.first_draw = k;
    }
    const std::uint32_t end = p.start + 3 * p.triangles;
    ranges[key].insert({p.start, end});
    std::uint32_t at = p.start;
    while (at < end) {
      const auto set = sets.find(static_cast<std::int32_t>(at));
      if (set == sets.end() || set->second.count <= 0) break;
      const index_set& is = set->second;
      if (is.edge < 0) {
        for (int q = 0; q < sea::patch_blocks; ++q) {
          if (unit_of(is.level, q) != is.unit) continue;
          EXPECT_EQ(dp.level[q], -1) << "block " << q << " drawn twice";
          dp.level[q] = is.level;
        }
      } else {
        ++dp.fans[is.level][is.unit][is.edge];
      }
      at += static_cast<std::uint32_t>(is.count);
    }
    EXPECT_EQ(at, end) << "draw " << k << " starts at " << p.start << " for " << p.triangles << " triangles";
  }
  for (const auto& [key, r] : ranges) {
    std::set<std::uint32_t> starts;
    for (const auto& range : r) starts.insert(range.first);
    for (const auto& range : r) EXPECT_EQ(starts.count(range.second), 0u) << "two draws that could be one";
  }
  return out;
}

// The levels of the blocks drawn on a grid bs times as fine as the patches': rows along z,
// columns along x.
std::map<std::pair<int, int>, int> block_levels(const std::map<patch_key, drawn_patch>& patches) {
  std::map<std::pair<int, int>, int> level;
  for (const auto& [key, p] : patches)
    for (int q = 0; q < sea::patch_blocks; ++q)
      if (p.level[q] >= 0) level[{bs * key.a + q / bs, bs * key.b + q % bs}] = p.level[q];
  return level;
}

TEST_F(SeaDraw, PatchesInViewNearestFirstThenTheFarGrid) {
  sea& s = grid_sea();
  ASSERT_EQ(s.ring_count, 15);
  g_scene_proxie.water_level = 2;
  g_scene_proxie.origin_y = 0.5f;
  place_camera(0, 10, 0);  // looking along +z
  look();
  const std::vector<sea_draw> d = drawn([&] { s.draw_grid(); });
  ASSERT_GT(d.size(), 2u);

  // The far grid last, always with its full bump, whatever the sun.
  const sea_draw& far = d.back();
  EXPECT_EQ(far.vertices, s.grid_vertex_count);
  EXPECT_EQ(far.triangles, 16u);
  EXPECT_EQ(far.bump_scale, 1.0f);
  EXPECT_FLOAT_EQ(far.translation.y, 1.5f);

  const vec3 camera = camera_.position();
  const std::map<patch_key, drawn_patch> patches = read_patches(s, d, far.translation, camera);
  // Those behind the camera are left out.
  EXPECT_GT(patches.size(), 50u);
  EXPECT_LT(patches.size(), 961u * 3 / 4);
  std::uint32_t indices = s.grid_index_count;
  for (std::size_t k = 0; k + 1 < d.size(); ++k) indices += 3 * d[k].triangles;
  EXPECT_EQ(s.indices_drawn, indices);
  // The patches drawn one by one, and those of the batch (the far ones wholly in view at one
  // level of batch_level or coarser): each nearest first.
  std::vector<std::pair<std::size_t, float>> order, batch_order;
  int under_camera = 0;
  for (const auto& [key, p] : patches) {
    const float z_far = far.translation.z + static_cast<float>(key.a + 1) * s.tile_size;
    EXPECT_GT(z_far, camera.z - 2 * s.patch_spread) << "a patch wholly behind the camera";
    for (int q = 0; q < sea::patch_blocks; ++q) {
      if (p.level[q] >= 0) {
        EXPECT_GE(p.level[q], distance_level(p.distance)) << "never finer than its distance gives";
      }
    }
    EXPECT_NEAR(p.bump_scale, 0.6f * std::max(1 - 0.75f * p.distance / 15, 0.0f), 1e-5f);
    if (p.batched >= 0) {
      EXPECT_GE(p.level[0], sea::batch_level);
      batch_order.push_back({static_cast<std::size_t>(p.batched), p.distance});
    } else {
      order.push_back({p.first_draw, p.distance});
    }
    const float x = far.translation.x + static_cast<float>(key.b) * s.tile_size;
    const float z = far.translation.z + static_cast<float>(key.a) * s.tile_size;
    if (x <= 0 && x + s.tile_size > 0 && z <= 0 && z + s.tile_size > 0) {
      ++under_camera;
      EXPECT_EQ(p.level[0], 0) << "the block the camera stands over";
      EXPECT_GT(p.bump_scale, 0.55f);
    }
  }
  EXPECT_EQ(under_camera, 1);
  // Nearest first: the centres' distances grow (within the half tile a patch's nearest part
  // may lie closer than its centre).
  for (auto* drawn : {&order, &batch_order}) {
    std::sort(drawn->begin(), drawn->end());
    for (std::size_t k = 1; k < drawn->size(); ++k)
      EXPECT_GT((*drawn)[k].second, (*drawn)[k - 1].second - 0.75f) << k;
  }
  // One batch draw, just before the far grid, holds most far patches.
  EXPECT_EQ(std::count_if(d.begin(), d.end(), [](const sea_draw& x) { return x.batched; }), 1);
  EXPECT_TRUE(d[d.size() - 2].batched);
  EXPECT_FALSE(far.batched);
  EXPECT_GT(batch_order.size(), 200u);
  EXPECT_GT(batch_order.size(), 4 * order.size());
  // Far ahead the quads are coarse: every patch at 10 tiles or more has no finer level than 4.
  for (const auto& [key, p] : patches) {
    if (p.distance < 10) continue;
    for (int q = 0; q < sea::patch_blocks; ++q) {
      if (p.level[q] >= 0) {
        EXPECT_GE(p.level[q], 4) << p.distance;
      }
    }
  }
}

// A block takes the coarsest level whose error, seen from its nearest point, stays within eight
// pixels, but never finer than its patch's distance gives: with no error anywhere every block is
// at the coarsest level; with every coarser level far off the surface, at its distance level; in
// between, the level grows with the distance, block by block within a patch, each block by its
// own error.
TEST_F(SeaDraw, BlocksTakeTheCoarsestLevelWithinEightPixels) {
  sea& s = grid_sea();
  place_camera(0, 10, 0);
  look();
  struct block {
    float r;     // patch centre, tiles
    float near;  // the block's nearest point, metres
    int level;
    patch_key patch;
    int q;
  };
  // `errors` for every block, or for block `own` alone and a quarter of them for the others.
  auto levels_by_distance = [&](const std::array<float, sea::lod_levels>& errors, int own = -1) {
    for (int q = 0; q < sea::patch_blocks; ++q)
      for (int l = 0; l < sea::lod_levels; ++l)
        s.block_error[q][l] = own < 0 || q == own ? errors[static_cast<std::size_t>(l)]
                                                  : 0.25f * errors[static_cast<std::size_t>(l)];
    const gfx::device& device = *g_app.device;
    const mat4 view_projection = device.transform(gfx::ts::view) * device.transform(gfx::ts::projection);
    const std::vector<sea_draw> d = drawn([&] { s.draw_grid(); });
    const vec3 centre = d.back().translation, camera = camera_.position();
    const float side = s.tile_size / bs;
    std::vector<block> out;
    for (const auto& [key, p] : read_patches(s, d, centre, camera)) {
      for (int q = 0; q < sea::patch_blocks; ++q) {
        if (p.level[q] < 0) continue;
        const float x0 = centre.x + static_cast<float>(key.b) * s.tile_size + static_cast<float>(q % bs) * side;
        const float z0 = centre.z + static_cast<float>(key.a) * s.tile_size + static_cast<float>(q / bs) * side;
        // A block out of view is drawn with its unit; what it shows is not seen.
        if (!box_in_view({x0 - s.patch_spread, centre.y + s.patch_low, z0 - s.patch_spread},
                         {x0 + side + s.patch_spread, centre.y + s.patch_high, z0 + side + s.patch_spread},
                         view_projection))
          continue;
        const vec3 nearest{camera.x - std::clamp(camera.x, x0, x0 + side), camera.y - centre.y,
                           camera.z - std::clamp(camera.z, z0, z0 + side)};
        out.push_back({p.distance, length(nearest), p.level[q], key, q});
      }
    }
    EXPECT_GT(out.size(), 400u);
    return out;
  };
  for (const block& b : levels_by_distance({0, 0, 0, 0, 0, 0, 0, 0})) EXPECT_EQ(b.level, sea::lod_levels - 1) << b.r;
  for (const block& b : levels_by_distance({0, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f}))
    EXPECT_EQ(b.level, distance_level(b.r)) << b.r;
  // A centimetre a level: eight pixels of the view (its height over the focal length, 1 / tan 0.5,
  // spans 2 units at distance 1) are this share of the distance. Above its distance level a
  // block's error stays within that at its nearest point.
  const float eight_pixels =
      8 * 2 * std::tan(0.5f) / static_cast<float>(g_app.device->get_viewport().height);
  const auto mixed = levels_by_distance({0, 0.02f, 0.04f, 0.08f, 0.16f, 0.32f, 0.64f, 1.28f});
  for (const block& b : mixed) {
    if (b.level > distance_level(b.r)) {
      EXPECT_LE(std::ldexp(0.01f, b.level), eight_pixels * b.near * 1.0001f) << b.near << " " << b.level;
    }
  }
  // And no finer than that: some block is at a level that four pixels would have kept finer.
  EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [&](const block& b) {
    return b.level > distance_level(b.r) && std::ldexp(0.01f, b.level) > 0.5f * eight_pixels * b.near;
  }));
  std::set<int> seen;
  for (const block& b : mixed) seen.insert(b.level);
  EXPECT_GE(seen.size(), 3u);
  // The blocks of the patch under the camera take levels of their own: the one it stands over
  // is the finest, the far side of the patch coarser.
  std::map<patch_key, std::set<int>> by_patch;
  for (const block& b : mixed) by_patch[b.patch].insert(b.level);
  const std::set<int>& under = by_patch[{-12, 0}];
  ASSERT_FALSE(under.empty());
  EXPECT_GE(*under.rbegin(), *under.begin() + 2);

  // Each block by its own error: with the other blocks' errors two levels smaller, block 5 of
  // each patch still keeps within eight pixels by its own, and the others mostly go coarser
  // (not all: a block that goes coarser may join a larger unit, which then takes the finest
  // level of its blocks).
  constexpr int own = 5;
  const auto apart = levels_by_distance({0, 0.02f, 0.04f, 0.08f, 0.16f, 0.32f, 0.64f, 1.28f}, own);
  ASSERT_EQ(apart.size(), mixed.size());
  int coarser = 0, finer = 0;
  for (std::size_t k = 0; k < apart.size(); ++k) {
    const block& b = apart[k];
    ASSERT_EQ(b.q, mixed[k].q);
    coarser += b.level > mixed[k].level ? 1 : 0;
    finer += b.level < mixed[k].level ? 1 : 0;
    if (b.q == own && b.level > distance_level(b.r)) {
      EXPECT_LE(std::ldexp(0.01f, b.level), eight_pixels * b.near * 1.0001f) << b.near << " " << b.level;
    }
  }
  EXPECT_GT(coarser, 50);
  EXPECT_GT(coarser, 2 * finer);
}

// No seam opens: blocks side by side in view are at most one level apart, and the coarser of
// two that are one apart draws its fans on that edge (and only there).
TEST_F(SeaDraw, NeighboursInViewDifferByOneLevelAtMostWithFansOnTheirSeams) {
  sea& s = grid_sea();
  for (const vec3& at : {vec3{0, 10, 0}, vec3{20, 2, -30}, vec3{5, 40, 5}}) {
    SCOPED_TRACE(at.y);
    place_camera(at.x, at.y, at.z);
    camera_.m[1][1] = camera_.m[2][2] = std::cos(0.3f);  // pitched down a little
    camera_.m[1][2] = std::sin(0.3f);
    camera_.m[2][1] = -std::sin(0.3f);
    look();
    const std::vector<sea_draw> d = drawn([&] { s.draw_grid(); });
    ASSERT_GT(d.size(), 2u);
    const std::map<patch_key, drawn_patch> patches = read_patches(s, d, d.back().translation, camera_.position());
    const std::map<std::pair<int, int>, int> level = block_levels(patches);
    std::set<int> levels;
    for (const auto& [at_q, l] : level) {
      levels.insert(l);
      const auto [row, column] = at_q;
      for (const std::pair<int, int>& across :
           {std::pair{row, column - 1}, std::pair{row, column + 1}, std::pair{row - 1, column}, std::pair{row + 1, column}}) {
        const auto other = level.find(across);
        if (other != level.end()) {
          EXPECT_LE(std::abs(other->second - l), 1) << row << "," << column;
        }
      }
    }
    for (const auto& [key, p] : patches) {
      // The units drawn, each edge with fans where, and only where, the blocks across it are one
      // level finer (all of them then: a unit edge never meets two levels).
      std::set<std::pair<int, int>> units;  // level, unit
      for (int q = 0; q < sea::patch_blocks; ++q)
        if (p.level[q] >= 0) units.insert({p.level[q], unit_of(p.level[q], q)});
      int fans_expected = 0, fans_drawn = 0;
      for (const auto& fan_level : p.fans)
        for (const auto& fan_unit : fan_level)
          for (int f : fan_unit) fans_drawn += f;
      for (const auto& [l, u] : units) {
        const int per_side = sea::level_units(l), f = bs / per_side;
        const int r0 = bs * key.a + u / per_side * f, c0 = bs * key.b + u % per_side * f;
        for (int e = 0; e < 4; ++e) {
          std::set<int> across;
          for (int j = 0; j < f; ++j) {
            const int nr = e < 2 ? r0 + j : (e == 2 ? r0 - 1 : r0 + f);
            const int nc = e < 2 ? (e == 0 ? c0 - 1 : c0 + f) : c0 + j;
            const auto other = level.find({nr, nc});
            if (other != level.end()) across.insert(other->second);
          }
          const bool finer = across.count(l - 1) > 0;
          if (finer) {
            EXPECT_EQ(across.size(), 1u) << "a unit edge meets two levels";
          }
          fans_expected += finer ? 1 : 0;
          EXPECT_EQ(p.fans[l][u][e], finer ? 1 : 0) << key.a << "," << key.b << " level " << l << " unit " << u
                                                    << " edge " << e;
        }
      }
      EXPECT_EQ(fans_drawn, fans_expected) << "fans of a unit not drawn";
    }
    EXPECT_GE(levels.size(), 2u) << "the levels grow with the distance";
  }
}

struct centre_case {
  const char* name;
  float cell_x, cell_z;  // camera position in wave cells from the wave origin
  float forward_x, forward_z;
  float origin_x;  // the wave origin
  int centre_i, centre_j;  // the expected centre in cells
};
void PrintTo(const centre_case& c, std::ostream* os) { *os << c.name; }

class SeaGridCentre : public SeaDraw, public ::testing::WithParamInterface<centre_case> {};

// The centre is pushed 0.85 of the ring ahead (1632 cells at 15 rings) and snapped toward zero to
// whole wave tiles of 128 cells.
TEST_P(SeaGridCentre, IsPushedAheadAndSnappedToWholeTiles) {
  const centre_case& c = GetParam();
  sea& s = grid_sea();
  s.origin_x = c.origin_x;
  place_camera(c.cell_x * s.cell_size + c.origin_x, 10, c.cell_z * s.cell_size);
  camera_.m[2][0] = c.forward_x;
  camera_.m[2][2] = c.forward_z;
  camera_.m[0][0] = c.forward_z;  // the right axis turns with it
  camera_.m[0][2] = -c.forward_x;
  look();
  const std::vector<sea_draw> d = drawn([&] { s.draw_grid(); });
  ASSERT_GT(d.size(), 1u);
  const sea_draw& far = d.back();
  EXPECT_NEAR(far.translation.x, static_cast<float>(c.centre_i) * s.cell_size + c.origin_x, 1e-2f);
  EXPECT_NEAR(far.translation.z, static_cast<float>(c.centre_j) * s.cell_size, 1e-2f);
  // The patches lie whole tiles from the centre, at most ring_count of them.
  for (std::size_t k = 0; k + 1 < d.size(); ++k) {
    const float a = (d[k].translation.z - far.translation.z) / s.tile_size;
    const float b = (d[k].translation.x - far.translation.x) / s.tile_size;
    EXPECT_NEAR(a, std::round(a), 1e-3f);
    EXPECT_NEAR(b, std::round(b), 1e-3f);
    EXPECT_LE(std::fabs(a), 15.001f);
    EXPECT_LE(std::fabs(b), 15.001f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, SeaGridCentre,
    ::testing::Values(centre_case{"AheadAlongZ", 0.5f, 0.5f, 0, 1, 0, 0, 1536},
                      centre_case{"BackAlongX", 200.5f, -300.5f, -1, 0, 0, -1408, -256},
                      centre_case{"WithinOneTileStays", 100.5f, -380.5f, -1, 0, 0, -1408, -256},
                      centre_case{"OneTileOnMoves", 328.5f, -300.5f, -1, 0, 0, -1280, -256},
                      centre_case{"FromAShiftedOrigin", 0.5f, 0.5f, 0, 1, 40, 0, 1536}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeaDraw, AdaptiveMeshIsOneDrawAtTheWaveOrigin) {
  sea& s = created_sea();
  s.worker.stop();
  s.set_mesh_mode(false);
  place_camera(0, 20, 0);
  s.fill_adaptive_mesh();
  ASSERT_GT(s.adaptive_index_count, 0u);
  s.origin_x = 12;
  s.origin_z = -7;
  g_scene_proxie.water_level = 3;
  const std::vector<sea_draw> d = drawn([&] { s.draw_adaptive(); });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].vertices, s.adaptive_vertex_count);
  EXPECT_EQ(d[0].start, 0u);
  EXPECT_EQ(d[0].triangles, s.adaptive_index_count / 3);
  EXPECT_EQ(d[0].translation, (vec3{12, 3, -7}));
}

TEST_F(SeaDraw, DrawsOfNoTrianglesAreSkipped) {
  sea& s = grid_sea();
  s.grid_index_count = 0;
  for (int l = 1; l < sea::lod_levels; ++l) {
    // Less than a triangle, for a block and for the whole patch.
    std::fill(std::begin(s.lod_count[l]), std::end(s.lod_count[l]), 0);
    s.lod_count[l][sea::level_units(l) * sea::level_units(l) - 1] = 2;
    s.fan_count[l] = 2;
  }
  s.adaptive_index_count = 2;
  place_camera(0, 10, 0);
  look();
  const std::vector<sea_draw> grid = drawn([&] { s.draw_grid(); });
  // Only the level-0 blocks near the camera are left.
  EXPECT_FALSE(grid.empty());
  for (const sea_draw& p : grid) {
    bool level0 = false;
    for (int q = 0; q < sea::patch_blocks; ++q) level0 = level0 || p.start == static_cast<std::uint32_t>(s.lod_start[0][q]);
    EXPECT_TRUE(level0) << p.start;
  }
  EXPECT_TRUE(drawn([&] { s.draw_adaptive(); }).empty());
}

struct frame_case {
  const char* name;
  float wave_time;
  int frame;
};
void PrintTo(const frame_case& c, std::ostream* os) { *os << c.name; }

class SeaBumpFrame : public SeaDraw, public ::testing::WithParamInterface<frame_case> {};

TEST_P(SeaBumpFrame, PlaysTwentyFramesASecondOverThirtyTwo) {
  sea s;
  s.wave_time = GetParam().wave_time;
  s.update_bump_animation();
  EXPECT_EQ(g_scene_proxie.wave_frame, GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Times, SeaBumpFrame,
                         ::testing::Values(frame_case{"Start", 0, 0}, frame_case{"JustBeforeTheSecond", 0.049f, 0},
                                           frame_case{"Second", 0.05f, 1}, frame_case{"Last", 1.575f, 31},
                                           frame_case{"WrapsToTheFirst", 1.6f, 0},
                                           frame_case{"HundredSeconds", 100, 16},
                                           frame_case{"NotANumber", NAN, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeaDraw, BumpDriftMovesWithTheWindAndStandsStillInPause) {
  sea s;
  scene_proxie& w = g_scene_proxie;
  w.wind_x = 3;
  w.wind_z = -4;
  w.frame_seconds = 0.5f;
  s.update_bump_animation();
  EXPECT_EQ(s.bump_drift, (vec2{1.5f, -2}));
  g_app.paused = true;
  s.update_bump_animation();
  EXPECT_EQ(s.bump_drift, (vec2{1.5f, -2}));
}

TEST_F(SeaDraw, BumpMatrixMovesThenTurnsWithTheSunThenScales) {
  sea s;
  s.tile_size = 100;
  s.bump_drift = {10, 0};
  mat4 sun = mat4::rotation_y(pi / 2);  // +x turns toward -z
  g_scene_proxie.bump_animation = &sun;
  g_app.paused = true;
  s.update_bump_animation();
  // The origin moves to x = -2, turns onto z = 2, then scales by 5 / 100.
  const vec3 p = transform_coord({0, 0, 0}, g_scene_proxie.bump_transform);
  EXPECT_NEAR(p.x, 0, 1e-5f);
  EXPECT_NEAR(p.z, 0.1f, 1e-5f);
  // Without the sky's matrix the sun part is the identity.
  g_scene_proxie.bump_animation = nullptr;
  s.update_bump_animation();
  const vec3 q = transform_coord({0, 0, 0}, g_scene_proxie.bump_transform);
  EXPECT_NEAR(q.x, -0.1f, 1e-5f);
}

TEST_F(SeaDraw, UpdateRunsTheBumpAnimationOnlyWithCaustics) {
  sea s;
  scene_proxie& w = g_scene_proxie;
  w.frame_seconds = 0.1f;
  for (bool caustics : {false, true}) {
    w.caustics_on = caustics;
    w.wave_frame = 99;
    s.update();
    EXPECT_EQ(w.wave_frame != 99, caustics);
  }
}

// Light shafts: the camera under water at (0, -5, 0) looking along +z, the sun straight overhead,
// so that the box centre is (0, 10): x in [-10, 10], z in [0, 20].
struct shaft_case {
  const char* name;
  float camera_x;
  bool waves_on, paused;
  float start_x, start_z;  // shaft 0 before the frame
  float end_x, end_z;      // and after it
};
void PrintTo(const shaft_case& c, std::ostream* os) { *os << c.name; }

class SeaShafts : public SeaDraw, public ::testing::WithParamInterface<shaft_case> {};

TEST_P(SeaShafts, DriftAndWrapIntoTheBoxInTheSameFrame) {
  const shaft_case& c = GetParam();
  sea s;
  scene_proxie& w = g_scene_proxie;
  w.sun_light.direction = {0, -1, 0};
  w.wind_beta = pi / 2;  // downwind is +x
  w.current_x = 0;
  w.current_z = -2;
  w.frame_seconds = 0.5f;
  w.waves_on = c.waves_on;
  g_app.paused = c.paused;
  place_camera(c.camera_x, -5, 0);
  s.shaft_x[0] = c.start_x;
  s.shaft_z[0] = c.start_z;
  record_app_test::clear_device_log();
  s.render_light_shafts();
  EXPECT_NEAR(s.shaft_x[0], c.end_x, 1e-4f);
  EXPECT_NEAR(s.shaft_z[0], c.end_z, 1e-4f);
  for (int k = 0; k < s.shaft_count; ++k) {
    EXPECT_GE(s.shaft_x[k], c.camera_x - 10);
    EXPECT_LE(s.shaft_x[k], c.camera_x + 10);
    EXPECT_GE(s.shaft_z[k], 0);
    EXPECT_LE(s.shaft_z[k], 20);
  }
  // Each shaft is one strip of four triangles at its own place.
  int strips = 0;
  for (const std::string& line : record_app_test::device_log()) {
    if (line == "draw_primitive_from_memory 5 4 24") ++strips;
  }
  EXPECT_EQ(strips, 24);
  EXPECT_EQ(s.shaft_last_centre, (vec2{c.camera_x, 10}));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SeaShafts,
    ::testing::Values(shaft_case{"DownwindWithWaves", 0, true, false, 2, 5, 2.5f, 5},
                      shaft_case{"OutOfTheHighEdgeBackAtTheLow", 0, true, false, 9.8f, 5, -9.7f, 5},
                      shaft_case{"WithTheCurrentWithoutWaves", 0, false, false, 2, 0.5f, 2, 19.5f},
                      shaft_case{"StillInPause", 0, true, true, 9.8f, 5, 9.8f, 5},
                      shaft_case{"FollowsAJumpOfTheCamera", 1000, true, true, 3, 5, 1003, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeaDraw, LightShaftsPutTheirStatesBack) {
  sea s;
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(true);
  place_camera(0, -5, 0);
  s.render_light_shafts();
  EXPECT_EQ(d.render_state(gfx::rs::fog_color), g_app.fog_color);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  // While drawing: black fog, no culling, no depth writes, additive.
  bool states_set = false;
  for (const std::string& line : record_app_test::device_log())
    if (line == "render_state 20 2") states_set = true;
  EXPECT_TRUE(states_set);
}

struct ribbon_case {
  const char* name;
  float visibility;
  float length;  // of each of the two segments
  int alpha;     // half way down
};
void PrintTo(const ribbon_case& c, std::ostream* os) { *os << c.name; }

class SeaShaftRibbon : public ::testing::TestWithParam<ribbon_case> {};

TEST_P(SeaShaftRibbon, HangsAlongTheSunlightAndFadesWithClearWater) {
  const ribbon_case& c = GetParam();
  const vec3 s = normalize(vec3{0, 1, 1});
  shaft_vertex v[6];
  sea::shaft_ribbon(s, {1, 0, 0}, 3, c.visibility, v);
  EXPECT_EQ(v[0].position, (vec3{0, 3, 0}));
  EXPECT_EQ(v[1].position, (vec3{1, 3, 0}));
  EXPECT_NEAR(distance(v[2].position, v[0].position), c.length, 1e-4f);
  EXPECT_NEAR(v[2].position.z, -c.length / std::sqrt(2.0f), 1e-4f);  // away from the sun
  EXPECT_NEAR(distance(v[4].position, v[0].position), 2 * c.length, 1e-4f);
  EXPECT_NEAR(v[3].position.x - v[2].position.x, 2, 1e-5f);
  EXPECT_NEAR(v[5].position.x - v[4].position.x, 3, 1e-5f);
  for (int k : {0, 1, 4, 5}) EXPECT_EQ(v[k].color, 0x00FFFFFFu);
  EXPECT_EQ(v[2].color, (static_cast<std::uint32_t>(c.alpha) << 24) | 0xFFFFFFu);
  EXPECT_EQ(v[3].color, v[2].color);
  EXPECT_EQ(v[0].v, 0.5f);
  EXPECT_EQ(v[3].v, 0.75f);
  EXPECT_EQ(v[5].u, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Visibilities, SeaShaftRibbon,
                         ::testing::Values(ribbon_case{"Murky", 4, 10, 255}, ribbon_case{"AtTheFloor", 10, 10, 255},
                                           ribbon_case{"Clear", 40, 40, 63}, ribbon_case{"NotANumber", NAN, 10, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
