// The drawable tiles on the record device: the grid's layout and buffers, the lattice of each
// step, the refill from the elevation grid, the land and water lists, the curvature drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "environment/terrain_fixture.h"

namespace {

const terrain_vertex* vertices(const terrain_tile& tile) {
  return reinterpret_cast<const terrain_vertex*>(tile.vertex_buffer->data());
}

TEST_F(terrain_test, TheGridPlacesNearTilesAndTheFarRingAroundTheOrigin) {
  t().build_tile_grid();
  ASSERT_NE(t().near_tiles, nullptr);
  ASSERT_NE(t().far_tiles, nullptr);
  struct place {
    const terrain_tile& tile;
    float x, z;
  };
  // Near: 960-m tiles from -7680 (eight tile widths); far: 15360-m tiles from -38400.
  const place places[] = {
      {t().near_tiles[0], -7680, -7680},
      {t().near_tiles[1 * 16 + 2], 2 * 960 - 7680, 960 - 7680},
      {t().near_tiles[255], 15 * 960 - 7680, 15 * 960 - 7680},
      {t().far_tiles[0], -38400, -38400},
      {t().far_tiles[2 * 5 + 3], 3 * 15360 - 38400, 2 * 15360 - 38400},
  };
  for (const place& p : places) {
    EXPECT_FLOAT_EQ(p.tile.offset_x, p.x);
    EXPECT_FLOAT_EQ(p.tile.offset_z, p.z);
  }
  const terrain_tile& near = t().near_tiles[17];
  EXPECT_EQ(near.vertex_buffer->length(), 33u * 33 * 44);
  EXPECT_EQ(near.land_indices->length(), 6144u * 2);
  EXPECT_EQ(near.water_indices->length(), 6144u * 2);
  EXPECT_EQ(near.cells, 32);
  EXPECT_EQ(near.step, 1);
  EXPECT_EQ(near.vertex_count, 33u * 33);
  const terrain_tile& far = t().far_tiles[0];
  EXPECT_EQ(far.vertex_buffer->length(), 17u * 17 * 44);
  EXPECT_EQ(far.land_indices->length(), 1536u * 2);
  EXPECT_EQ(far.cells, 512);
  EXPECT_EQ(far.step, 32);
  EXPECT_EQ(far.quads, 16);
  // The far centre is never created: the near grid fills it.
  const terrain_tile& centre = t().far_tiles[2 * 5 + 2];
  EXPECT_EQ(centre.vertex_buffer, nullptr);
  EXPECT_EQ(centre.land_indices, nullptr);
  EXPECT_EQ(centre.vertex_count, 0u);
}

TEST_F(terrain_test, TheTriangleCountTakesEveryListAndAShoreTriangleTwice) {
  t().build_tile_grid();
  // Before any scenery every vertex lies at the default depth, far below the water.
  t().update_level_of_detail();
  const std::int32_t under_water = t().triangle_count();
  for (int k = 0; k < 256; ++k) EXPECT_EQ(t().near_tiles[k].land_index_count, 0) << k;
  // With the water at the default depth every triangle is in both lists.
  g_scene_proxie.water_level = -100;
  t().update_level_of_detail();
  EXPECT_EQ(t().triangle_count(), 2 * under_water);
  // The far centre adds nothing, the other 24 far tiles their 16 x 16 quads.
  std::int32_t near_sum = 0;
  for (int k = 0; k < 256; ++k) near_sum += t().near_tiles[k].water_index_count;
  EXPECT_EQ(under_water, near_sum / 3 + 24 * 16 * 16 * 2);
}

struct step_case {
  int step, quads, level;
};
void PrintTo(const step_case& c, std::ostream* os) { *os << "step " << c.step; }

class TerrainTileStep : public terrain_test, public ::testing::WithParamInterface<step_case> {};

TEST_P(TerrainTileStep, WritesTheFlatLatticeOfTheStep) {
  const step_case& c = GetParam();
  terrain_tile tile;
  ASSERT_TRUE(tile.create(32, 30, 1, &t()));
  tile.set_step(c.step);
  EXPECT_EQ(tile.quads, c.quads);
  EXPECT_EQ(tile.level, c.level);
  EXPECT_FLOAT_EQ(tile.quad_size, 30.0f * static_cast<float>(c.step));
  ASSERT_EQ(tile.vertex_count, static_cast<std::uint32_t>((c.quads + 1) * (c.quads + 1)));
  const terrain_vertex* v = vertices(tile);
  const terrain_vertex& last = v[tile.vertex_count - 1];
  EXPECT_FLOAT_EQ(last.position.x, 960);
  EXPECT_FLOAT_EQ(last.position.z, 960);
  EXPECT_FLOAT_EQ(last.normal.y, 1);
  // A near tile's texture spans the cell scale once.
  EXPECT_FLOAT_EQ(last.u, 1);
  EXPECT_FLOAT_EQ(v[c.quads + 1].v, 1.0f / static_cast<float>(c.quads));
}

INSTANTIATE_TEST_SUITE_P(Steps, TerrainTileStep,
                         ::testing::Values(step_case{1, 32, 0}, step_case{2, 16, 1}, step_case{4, 8, 2},
                                           step_case{8, 4, 3}, step_case{16, 2, 4}, step_case{32, 1, 4}),
                         [](const auto& info) { return "Step" + std::to_string(info.param.step); });

TEST_F(terrain_test, RefillTakesTheDefaultDepthWhereTheNorthOrEastSampleLeavesTheGrid) {
  // 33 x 33 cells: the last vertex row and column need a sample one cell past the grid.
  std::vector<std::int16_t> g(33 * 33);
  for (int r = 0; r < 33; ++r)
    for (int c = 0; c < 33; ++c) g[static_cast<std::size_t>(r * 33 + c)] = static_cast<std::int16_t>(10 + c + 2 * r);
  set_grid(33, 33, g, 30, 3);
  terrain_tile tile;
  ASSERT_TRUE(tile.create(32, 30, 1, &t()));
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 33, 33, 0, 0);
  const terrain_vertex* v = vertices(tile);
  auto at = [&](int i, int j) { return v[i * 33 + j]; };
  EXPECT_FLOAT_EQ(at(31, 31).position.y, 10 + 31 + 62);
  EXPECT_FLOAT_EQ(at(32, 5).position.y, -100);   // R + g = rows
  EXPECT_FLOAT_EQ(at(5, 32).position.y, -100);   // C + g = cols
  EXPECT_FLOAT_EQ(at(32, 5).normal.y, 1);
  EXPECT_FLOAT_EQ(at(32, 5).w, 0);
  // Inside: the normal from the east and north neighbours, the slice of texture 3.
  const vec3 n = normalize(vec3{-1, 30, -2});
  EXPECT_NEAR(at(4, 4).normal.x, n.x, 1e-6f);
  EXPECT_NEAR(at(4, 4).normal.y, n.y, 1e-6f);
  EXPECT_NEAR(at(4, 4).normal.z, n.z, 1e-6f);
  EXPECT_FLOAT_EQ(at(4, 4).w, 3.5f / 16);
  EXPECT_FLOAT_EQ(tile.max_height, 10 + 31 + 62);
  // A first row and column outside the grid, and no texture map, also give the default depth.
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 33, 33, -1, 0);
  EXPECT_FLOAT_EQ(vertices(tile)[0].position.y, -100);
  EXPECT_FLOAT_EQ(vertices(tile)[34].position.y, 10 + 0 + 2);
  tile.refill(t().elevations.get(), nullptr, 16, 33, 33, 0, 0);
  EXPECT_FLOAT_EQ(vertices(tile)[34].position.y, -100);
  EXPECT_FLOAT_EQ(tile.max_height, 0);
}

TEST_F(terrain_test, CellScaleTwoSamplesEverySecondCell) {
  std::vector<std::int16_t> g(100 * 100);
  for (int r = 0; r < 100; ++r)
    for (int c = 0; c < 100; ++c) g[static_cast<std::size_t>(r * 100 + c)] = static_cast<std::int16_t>(c + 100 * (r % 2));
  set_grid(100, 100, g, 30);
  t().cell_scale = 2;
  terrain_tile tile;
  ASSERT_TRUE(tile.create(32, 30, 1, &t()));
  EXPECT_FLOAT_EQ(tile.quad_size, 60);
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 100, 100, 0, 0);
  const terrain_vertex* v = vertices(tile);
  for (int j : {0, 1, 7, 32}) EXPECT_FLOAT_EQ(v[j].position.y, static_cast<float>(2 * j)) << j;
  // Every vertex row samples an even grid row.
  EXPECT_FLOAT_EQ(v[33 + 3].position.y, 6);
  EXPECT_FLOAT_EQ(v[33 + 3].position.x, 180);
}

struct list_case {
  const char* name;
  std::int16_t height;
  bool land, water;
  bool shore = false;  // in the water list's front part, the shore band
};
void PrintTo(const list_case& c, std::ostream* os) { *os << c.name; }

class TerrainTileLists : public terrain_test, public ::testing::WithParamInterface<list_case> {};

TEST_P(TerrainTileLists, SplitAtFiveMetresEitherSideOfTheWater) {
  const list_case& c = GetParam();
  g_scene_proxie.water_level = 2;
  set_grid(10, 10, std::vector<std::int16_t>(100, static_cast<std::int16_t>(c.height + 2)));
  terrain_tile tile;
  ASSERT_TRUE(tile.create(2, 10, 1, &t()));
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 10, 10, 0, 0);
  EXPECT_EQ(tile.land_index_count, c.land ? 24 : 0);
  EXPECT_EQ(tile.water_index_count, c.water ? 24 : 0);
  EXPECT_EQ(tile.shore_index_count, c.shore ? 24 : 0);
  EXPECT_FLOAT_EQ(tile.shore_floor, -3);
  // Triangles (a, c, d) then (d, b, a) of quad (0, 0): a = 0, b = 1, c = 3, d = 4.
  const gfx::index_buffer_ptr& list = c.land ? tile.land_indices : tile.water_indices;
  const std::uint32_t first[6] = {0, 3, 4, 4, 1, 0};
  for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(list->index(k), first[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Heights, TerrainTileLists,
                         ::testing::Values(list_case{"High", 10, true, false}, list_case{"AtFiveAbove", 5, true, false},
                                           list_case{"JustAbove", 4, true, true, true},
                                           list_case{"Level", 0, true, true, true},
                                           list_case{"JustBelow", -4, true, true, true},
                                           list_case{"AtFiveBelow", -5, false, true}, list_case{"Deep", -10, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A slope from deep water up onto the land: the water list is the same set of triangles, those
// reaching above the land's split first, then those wholly at or below it.
TEST_F(terrain_test, TheWaterListHoldsItsShoreBandFirst) {
  g_scene_proxie.water_level = 0;
  std::vector<std::int16_t> g(100);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) g[static_cast<std::size_t>(r * 10 + c)] = static_cast<std::int16_t>(4 * c - 20);
  set_grid(10, 10, g);
  terrain_tile tile;
  ASSERT_TRUE(tile.create(8, 10, 1, &t()));
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 10, 10, 0, 0);
  const terrain_vertex* v = vertices(tile);
  auto above_floor = [&](std::uint32_t k) {
    for (std::uint32_t i = k; i < k + 3; ++i)
      if (v[tile.water_indices->index(i)].position.y > tile.shore_floor) return true;
    return false;
  };
  ASSERT_GT(tile.shore_index_count, 0);
  ASSERT_LT(tile.shore_index_count, tile.water_index_count);
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(tile.water_index_count); k += 3)
    EXPECT_EQ(above_floor(k), k < static_cast<std::uint32_t>(tile.shore_index_count)) << k;
  // Every quad below 5 m above the water gives both its triangles, each once.
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(tile.water_index_count); k += 3)
    triangles.push_back({tile.water_indices->index(k), tile.water_indices->index(k + 1),
                         tile.water_indices->index(k + 2)});
  std::sort(triangles.begin(), triangles.end());
  EXPECT_EQ(std::adjacent_find(triangles.begin(), triangles.end()), triangles.end());
  int wet_quads = 0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) wet_quads += 4 * j - 20 < 5;  // the quad's lowest corner
  EXPECT_EQ(triangles.size(), static_cast<std::size_t>(2 * wet_quads));
}

TEST_F(terrain_test, TheCurvatureDropGrowsWithTheSquareOfTheDistance) {
  set_grid(10, 10, std::vector<std::int16_t>(100, 0));
  terrain_tile tile;
  ASSERT_TRUE(tile.create(2, 5000, 1, &t()));
  tile.offset_x = 0;
  t().origin_offset = {0, 0, 0};
  g_app.use_curvature = true;
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 10, 10, 0, 0);
  const terrain_vertex* v = vertices(tile);
  EXPECT_NEAR(v[0].drop, 0, 1.0f);
  // 10 km east: about x^2 / 2R.
  EXPECT_NEAR(v[2].drop, 1e8f / (2 * 6366707.0f), 1.0f);
  // The origin offset and the tile's place count.
  t().origin_offset = {-10000, 0, 0};
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 10, 10, 0, 0);
  EXPECT_NEAR(vertices(tile)[2].drop, 0, 1.0f);
  g_app.use_curvature = false;
  tile.refill(t().elevations.get(), t().texture_map.get(), 16, 10, 10, 0, 0);
  EXPECT_EQ(vertices(tile)[2].drop, 0);
}

TEST_F(terrain_test, WithoutADeviceTilesStayEmptyAndEveryOperationIsSafe) {
  auto device = std::move(g_app.device);
  t().build_tile_grid();
  g_app.device = std::move(device);
  EXPECT_TRUE(logged("Terrain: no device for the tile buffers"));
  ASSERT_NE(t().near_tiles, nullptr);
  EXPECT_EQ(t().near_tiles[0].vertex_buffer, nullptr);
  t().update_level_of_detail();
  t().near_tiles[0].stitch_edge(4);
  EXPECT_EQ(t().triangle_count(), 0);
}

}  // namespace
