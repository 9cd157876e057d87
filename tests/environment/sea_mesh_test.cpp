// The sea's meshes on the record device: reach, the far grid, the patch index sets, the near
// patch, the adaptive mesh and its limits, and the bow wave's gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "environment/sea_fixture.h"

namespace {

constexpr int n = wave_field::n;
constexpr std::uint32_t row = n + 1;

const sea_vertex* vertices(const gfx::vertex_buffer_ptr& vb) { return reinterpret_cast<const sea_vertex*>(vb->data()); }
std::uint32_t index_at(const gfx::index_buffer_ptr& ib, std::uint32_t k) { return ib->index(k); }

struct reach_case {
  const char* name;
  float distance, stored;
  int rings;
  float lead;
};
void PrintTo(const reach_case& c, std::ostream* os) { *os << c.name; }

class SeaReach : public sea_test, public ::testing::WithParamInterface<reach_case> {};

TEST_P(SeaReach, CappedStoredBackWithRingsAndLead) {
  const reach_case& c = GetParam();
  sea& s = created_sea();
  for (bool grid : {true, false}) {
    s.set_mesh_mode(grid);
    s.mesh_distance = c.distance;
    s.rebuild_mesh();
    EXPECT_EQ(s.mesh_distance, c.stored);
    EXPECT_EQ(s.ring_count, c.rings);
    EXPECT_NEAR(s.mesh_lead, c.lead, 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Reaches, SeaReach,
                         ::testing::Values(reach_case{"Default", 15000, 15000, 15, 112.5f},
                                           reach_case{"Largest", 16500, 16500, 16, 117.99f},
                                           reach_case{"TooFar", 40000, 16500, 16, 117.99f},
                                           reach_case{"Short", 2999, 2999, 2, 50.30f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The far grid is flat with texture coordinates that follow its position, so its eight quads
// between the grid lines round the hole draw what all its cells would.
TEST_F(sea_test, FarGridIsEightQuadsRoundItsHole) {
  sea& s = created_sea();
  ASSERT_EQ(s.grid_index_count, 48u);
  ASSERT_EQ(s.grid_vertex_count, row * row);
  const std::uint32_t lines[4] = {0, 63, 65, 128};
  std::set<std::pair<int, int>> quads;
  for (std::uint32_t k = 0; k < s.grid_index_count; k += 6) {
    const std::uint32_t q00 = index_at(s.grid_indices, k), q11 = index_at(s.grid_indices, k + 4);
    int a = -1, b = -1;
    for (int t = 0; t < 3; ++t) {
      if (q00 / row == lines[t] && q11 / row == lines[t + 1]) a = t;
      if (q00 % row == lines[t] && q11 % row == lines[t + 1]) b = t;
    }
    ASSERT_GE(a, 0) << "quad " << k / 6 << " spans grid lines";
    ASSERT_GE(b, 0) << "quad " << k / 6 << " spans grid lines";
    // Two triangles, wound as every cell of the grid is.
    EXPECT_EQ(index_at(s.grid_indices, k + 1), q00 + (q11 % row - q00 % row));
    EXPECT_EQ(index_at(s.grid_indices, k + 2), q00 + (q11 / row - q00 / row) * row);
    EXPECT_EQ(index_at(s.grid_indices, k + 3), index_at(s.grid_indices, k + 1));
    EXPECT_EQ(index_at(s.grid_indices, k + 5), index_at(s.grid_indices, k + 2));
    quads.insert({a, b});
  }
  EXPECT_EQ(quads.size(), 8u);
  EXPECT_EQ(quads.count({1, 1}), 0u) << "the hole";
  // Spaced ring_count tiles apart, the centre's neighbours pulled in to 0.9 spacings; the
  // texture coordinates follow the positions.
  const float sp = static_cast<float>(s.ring_count) * s.tile_size;
  const sea_vertex* v = vertices(s.grid_vertices);
  EXPECT_FLOAT_EQ(v[0].position.x, -64 * sp);
  EXPECT_FLOAT_EQ(v[row * row - 1].position.z, 64 * sp);
  EXPECT_FLOAT_EQ(v[65 * row + 64].position.x, 0.9f * sp);
  EXPECT_FLOAT_EQ(v[62 * row + 63].position.x, -2 * sp);
  EXPECT_FLOAT_EQ(v[62 * row + 63].position.z, -0.9f * sp);
  for (std::uint32_t q : {0u, 62 * row + 63, 65 * row + 64, 128 * row + 7}) {
    EXPECT_FLOAT_EQ(v[q].u0, v[q].position.z / sp * s.texture_repeat);
    EXPECT_FLOAT_EQ(v[q].v0, v[q].position.x / sp * s.texture_repeat);
    EXPECT_EQ(v[q].normal, (vec3{0, 1, 0}));
  }
  // The far grid follows the tile size through a reset.
  s.wave_height = 4;
  s.reset_waves(false);
  EXPECT_FLOAT_EQ(vertices(s.grid_vertices)[0].position.x, -64 * static_cast<float>(s.ring_count) * s.tile_size);
}

// Each level's quads by unit (one after the other, so that a whole patch, or units next in
// order, are one range): blocks while a block holds whole quads, then larger units down to the
// whole patch; then each unit edge's fans to the midpoints of a neighbour one level finer.
TEST_F(sea_test, PatchIndexSetsByLevelUnitAndEdge) {
  sea& s = created_sea();
  std::set<std::int32_t> used;  // no index of the buffer serves two sets
  auto claim = [&](std::int32_t start, std::int32_t count) {
    for (std::int32_t k = start; k < start + count; ++k) ASSERT_TRUE(used.insert(k).second) << k;
  };
  EXPECT_EQ(sea::level_units(0), sea::patch_block_side);
  EXPECT_EQ(sea::level_units(sea::lod_levels - 1), 1) << "the coarsest level is one quad";
  for (int l = 0; l < sea::lod_levels; ++l) {
    SCOPED_TRACE(l);
    const int units = sea::level_units(l);
    const std::uint32_t step = 1u << l, quads = (n >> l) / static_cast<std::uint32_t>(units);  // along a unit
    ASSERT_EQ(sea::patch_block_side % units, 0) << "units of whole blocks";
    ASSERT_EQ(quads * static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(n >> l));
    EXPECT_TRUE(units == sea::patch_block_side || quads == 1) << "blocks, or units of one quad";
    EXPECT_EQ(s.lod_level_count(l), 6 * (n >> l) * (n >> l));
    EXPECT_EQ(s.fan_count[l], l == 0 ? 0 : static_cast<std::int32_t>(3 * quads));
    for (int q = 0; q < units * units; ++q) {
      SCOPED_TRACE(q);
      if (q > 0) {
        EXPECT_EQ(s.lod_start[l][q], s.lod_start[l][q - 1] + s.lod_count[l][q - 1]);
      }
      ASSERT_EQ(s.lod_count[l][q], static_cast<std::int32_t>(6 * quads * quads));
      claim(s.lod_start[l][q], s.lod_count[l][q]);
      // Unit q holds the part q % units along x (i) and q / units along z (j).
      const std::uint32_t side = quads * step, lo_i = (q % units) * side, lo_j = (q / units) * side;
      std::set<std::uint32_t> corners;
      for (std::int32_t k = 0; k < s.lod_count[l][q]; ++k) {
        const std::uint32_t v = index_at(s.dynamic_indices, static_cast<std::uint32_t>(s.lod_start[l][q] + k));
        const std::uint32_t i = v / row, j = v % row;
        ASSERT_EQ(i % step, 0u);
        ASSERT_EQ(j % step, 0u);
        ASSERT_TRUE(i >= lo_i && i <= lo_i + side && j >= lo_j && j <= lo_j + side) << i << "," << j;
        corners.insert(v);
      }
      EXPECT_EQ(corners.size(), (quads + 1) * (quads + 1)) << "every lattice point of the unit";
      for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        claim(s.fan_start[l][q][e], s.fan_count[l]);
        for (std::int32_t k = 0; k < s.fan_count[l]; k += 3) {
          std::uint32_t on_edge = 0, mid = 0;
          for (int c = 0; c < 3; ++c) {
            const std::uint32_t v =
                index_at(s.dynamic_indices, static_cast<std::uint32_t>(s.fan_start[l][q][e] + k + c));
            const std::uint32_t i = v / row, j = v % row;
            const std::uint32_t edge_line[4] = {lo_i, lo_i + side, lo_j, lo_j + side};
            ASSERT_EQ(e < 2 ? i : j, edge_line[e]) << "the fans lie on their edge";
            const std::uint32_t along = e < 2 ? j : i, along_lo = e < 2 ? lo_j : lo_i;
            ASSERT_TRUE(along >= along_lo && along <= along_lo + side) << "within the unit's edge";
            if (along % step == 0) ++on_edge;
            if (along % step == step / 2) ++mid;
          }
          EXPECT_EQ(on_edge, 2u);
          EXPECT_EQ(mid, 1u);
        }
      }
    }
  }
  EXPECT_LE(static_cast<std::size_t>(*used.rbegin()), static_cast<std::size_t>(sea::adaptive_index_capacity));
}

TEST_F(sea_test, NearPatchCarriesTheWaveFrameAndJoinsItsNeighbours) {
  sea& s = created_sea();
  s.worker_enabled = false;
  s.update();  // a frame computed here, then the patch
  ASSERT_EQ(s.patch_vertex_count, row * row);
  const sea_vertex* v = vertices(s.dynamic_vertices);
  const float ts = s.texture_repeat / n;
  for (auto [i, j] : {std::pair{0u, 0u}, {3u, 100u}, {128u, 7u}, {128u, 128u}}) {
    const int ci = static_cast<int>(i) % n, cj = static_cast<int>(j) % n;
    const sea_vertex& o = v[i * row + j];
    EXPECT_FLOAT_EQ(o.position.x, static_cast<float>(s.waves.displacement_x(ci, cj)) + i * s.cell_size);
    EXPECT_FLOAT_EQ(o.position.y, static_cast<float>(s.waves.height(ci, cj)));
    EXPECT_FLOAT_EQ(o.position.z, static_cast<float>(s.waves.displacement_z(ci, cj)) + j * s.cell_size);
    const vec3 stored = s.waves.normal(ci, cj);
    EXPECT_EQ(o.normal.x, stored.x);
    EXPECT_EQ(o.normal.y, stored.z);  // the vertical component goes up
    EXPECT_EQ(o.normal.z, stored.y);
    EXPECT_FLOAT_EQ(o.u0, j * ts);
    EXPECT_FLOAT_EQ(o.v0, i * ts);
    EXPECT_EQ(o.u1, s.waves.foam(ci, cj));
  }
  // The last column repeats the first, one tile further.
  EXPECT_FLOAT_EQ(v[n * row + 5].position.x - v[5].position.x, s.tile_size);
  EXPECT_EQ(v[n * row + 5].position.y, v[5].position.y);
  // The patch's box holds every vertex: heights within its low and high, sideways within its
  // spread of the flat lattice, and it is not larger than that.
  float low = 0, high = 0, spread = 0;
  for (std::uint32_t i = 0; i < row; ++i)
    for (std::uint32_t j = 0; j < row; ++j) {
      const sea_vertex& o = v[i * row + j];
      low = std::min(low, o.position.y);
      high = std::max(high, o.position.y);
      spread = std::max({spread, std::fabs(o.position.x - static_cast<float>(i) * s.cell_size),
                         std::fabs(o.position.z - static_cast<float>(j) * s.cell_size)});
    }
  EXPECT_LT(low, 0.0f);
  EXPECT_FLOAT_EQ(s.patch_low, low);
  EXPECT_FLOAT_EQ(s.patch_high, high);
  EXPECT_NEAR(s.patch_spread, spread, 1e-4f);
  // The wave map holds the same normals and foam per cell, row i along x.
  gfx::locked_rect map{};
  ASSERT_EQ(s.wave_map->lock_rect(0, map), gfx::ok);
  for (auto [i, j] : {std::pair{0u, 0u}, {3u, 100u}, {127u, 7u}}) {
    const auto* texel = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(map.bits) +
                                                       static_cast<std::size_t>(i) * map.pitch) + 4 * j;
    const sea_vertex& o = v[i * row + j];
    EXPECT_EQ(texel[0], o.normal.x);
    EXPECT_EQ(texel[1], o.normal.y);
    EXPECT_EQ(texel[2], o.normal.z);
    EXPECT_EQ(texel[3], o.u1);
  }
  s.wave_map->unlock_rect(0);
}

// Each block's error at a level is how far its farthest vertex (its edges included) lies from
// that level's quads (split along the same diagonal as their indices): at least that, so that a
// coarser level the draw takes never moves the surface further than the error says, and no
// more than that or the finer level's error, so that no block is kept finer than it needs.
// The blocks have errors of their own. Flat water has no error at any level.
TEST_F(sea_test, BlockErrorsAreHowFarTheBlocksVerticesLieFromEachLevelsQuads) {
  sea& s = created_sea();
  s.worker_enabled = false;
  s.update();
  const sea_vertex* v = vertices(s.dynamic_vertices);
  auto shift = [&](std::uint32_t i, std::uint32_t j) {
    const sea_vertex& o = v[i * row + j];
    return vec3{o.position.x - static_cast<float>(i) * s.cell_size, o.position.y,
                o.position.z - static_cast<float>(j) * s.cell_size};
  };
  constexpr auto side = static_cast<std::uint32_t>(sea::patch_block_side), cells = static_cast<std::uint32_t>(n) / side;
  for (std::uint32_t q = 0; q < side * side; ++q) {
    SCOPED_TRACE(q);
    const float* error = s.block_error[q];
    EXPECT_EQ(error[0], 0.0f);
    const std::uint32_t bi = q % side * cells, bj = q / side * cells;  // along x, along z
    for (int l = 1; l < sea::lod_levels; ++l) {
      SCOPED_TRACE(l);
      const std::uint32_t step = 1u << l;
      float exact = 0;
      for (std::uint32_t i = bi; i <= bi + cells; ++i) {
        for (std::uint32_t j = bj; j <= bj + cells; ++j) {
          const std::uint32_t i0 = std::min(i / step * step, n - step), j0 = std::min(j / step * step, n - step);
          const float fi = static_cast<float>(i - i0) / step, fj = static_cast<float>(j - j0) / step;
          const vec3 q00 = shift(i0, j0), q01 = shift(i0, j0 + step), q10 = shift(i0 + step, j0),
                     q11 = shift(i0 + step, j0 + step);
          const vec3 on = fi + fj <= 1 ? q00 + (q01 - q00) * fj + (q10 - q00) * fi
                                       : q11 + (q10 - q11) * (1 - fj) + (q01 - q11) * (1 - fi);
          exact = std::max(exact, length(shift(i, j) - on));
        }
      }
      EXPECT_GT(exact, 0.0f) << "the waves have a shape at every level";
      EXPECT_GE(error[l], exact * (1 - 1e-5f));
      EXPECT_LE(error[l], std::max(exact, error[l - 1]) * (1 + 1e-5f)) << "a bound, not a guess";
      EXPECT_GE(error[l], error[l - 1]);
    }
  }
  std::set<float> coarsest;
  for (const float* e : s.block_error) coarsest.insert(e[sea::lod_levels - 1]);
  EXPECT_GT(coarsest.size(), 1u) << "every block has the whole patch's error";
  s.wave_height = 0;  // no waves
  s.reset_waves(true);
  s.update();
  for (const float* e : s.block_error)
    for (int l = 0; l < sea::lod_levels; ++l) EXPECT_EQ(e[l], 0.0f) << l;
}

TEST_F(sea_test, SameMeshModeLeavesTheMeshAlone) {
  sea& s = created_sea();
  s.grid_index_count = 12345;
  s.set_mesh_mode(true);
  EXPECT_EQ(s.grid_index_count, 12345u);
  s.set_mesh_mode(false);
  EXPECT_GT(s.adaptive_vertex_count, 5u);
  const std::uint32_t built = s.adaptive_vertex_count;
  s.adaptive_vertex_count = built - 1;
  s.set_mesh_mode(false);
  EXPECT_EQ(s.adaptive_vertex_count, built - 1);
}

// Longest edge (e0-e1) of an adaptive triangle, in cells.
float long_edge(const sea_vertex* v, std::uint32_t e0, std::uint32_t e1) {
  const vec3 d = v[e1].position - v[e0].position;
  return std::sqrt(dot(d, d));
}

struct adaptive_case {
  const char* name;
  float distance, split, view_height;
};
void PrintTo(const adaptive_case& c, std::ostream* os) { *os << c.name; }

class SeaAdaptive : public sea_test, public ::testing::WithParamInterface<adaptive_case> {};

TEST_P(SeaAdaptive, SplitsNoShortEdgeAndStaysWithinTheBuffers) {
  const adaptive_case& c = GetParam();
  sea& s = created_sea();
  s.mesh_distance = c.distance;
  s.split_factor = c.split;
  s.view_height = c.view_height;
  s.set_mesh_mode(false);
  ASSERT_GT(s.adaptive_index_count, 0u);
  EXPECT_LE(s.adaptive_vertex_count, 133125u);
  EXPECT_LE(s.adaptive_index_count, 399378u);
  EXPECT_EQ(s.adaptive_index_count % 3, 0u);
  const sea_vertex* v = vertices(s.dynamic_vertices);
  float shortest = 1e9f;
  for (std::uint32_t k = 0; k < s.adaptive_index_count; k += 3) {
    const std::uint32_t e0 = index_at(s.dynamic_indices, k), apex = index_at(s.dynamic_indices, k + 1),
                        e1 = index_at(s.dynamic_indices, k + 2);
    ASSERT_LT(std::max({e0, apex, e1}), s.adaptive_vertex_count);
    shortest = std::min(shortest, long_edge(v, e0, e1));
  }
  // Halving stops at edges of sqrt 2 cells: 1.41421 is not above 1.415.
  EXPECT_NEAR(shortest, std::sqrt(2.0f), 1e-4f);
  // Each vertex's cell is its truncated position; the seeds sit at the corners and the centre.
  for (std::uint32_t k = 0; k < s.adaptive_vertex_count; k += 97) {
    EXPECT_EQ(s.vertex_cell_x[k], static_cast<std::int32_t>(v[k].position.x));
    EXPECT_EQ(v[k].color, 0xFFFFFFFFu);
  }
  EXPECT_EQ(v[2].position.x, 65536.0f);
  EXPECT_EQ(v[2].position.z, 65536.0f);
}

INSTANTIATE_TEST_SUITE_P(Meshes, SeaAdaptive,
                         ::testing::Values(adaptive_case{"Default", 15000, 5, 0},
                                           adaptive_case{"HighCamera", 15000, 5, 40},
                                           adaptive_case{"Largest", 16500, 5, 0},
                                           adaptive_case{"FinerFarAway", 16500, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sea_test, AdaptiveMeshStopsAtItsVertexLimit) {
  sea& s = created_sea();
  s.mesh_distance = 16500;
  s.split_factor = -0.2f;  // the threshold turns negative far out: every long edge splits
  s.set_mesh_mode(false);
  EXPECT_EQ(s.adaptive_vertex_count, 133125u);
  EXPECT_LE(s.adaptive_index_count, 399378u);
}

struct height_case {
  const char* name;
  float camera_above_water;  // metres
  bool near_water;           // the rebuild test takes 8 cells
};
void PrintTo(const height_case& c, std::ostream* os) { *os << c.name; }

class SeaViewHeight : public sea_test, public ::testing::WithParamInterface<height_case> {};

TEST_P(SeaViewHeight, RebuildTestUsesTheCameraHeightInCellsAtLeastEight) {
  const height_case& c = GetParam();
  sea& s = created_sea();
  g_scene_proxie.water_level = 2;
  g_scene_proxie.origin_y = 0;
  s.set_mesh_mode(false);
  place_camera(0, 2 + c.camera_above_water, 0);
  s.fill_adaptive_mesh();
  const float cells = std::fabs(c.camera_above_water) / s.cell_size;
  EXPECT_NEAR(s.log_view_height, c.near_water ? std::log(8.0f) : std::log(cells), 1e-5f);
  EXPECT_NEAR(s.view_height, c.camera_above_water / s.cell_size, 1e-4f);
  // A change by a factor of 1.2 keeps the mesh; 1.3 rebuilds it.
  const float kept = s.log_view_height;
  place_camera(0, 2 + c.camera_above_water * 1.2f, 0);
  s.fill_adaptive_mesh();
  if (!c.near_water) {
    EXPECT_EQ(s.log_view_height, kept);
    place_camera(0, 2 + c.camera_above_water * 1.3f, 0);
    s.fill_adaptive_mesh();
    EXPECT_NEAR(s.log_view_height, std::log(cells * 1.3f), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, SeaViewHeight,
                         ::testing::Values(height_case{"AtTheWater", 0, true}, height_case{"JustAbove", 3, true},
                                           height_case{"Below", -2, true}, height_case{"High", 80, false},
                                           height_case{"DeepBelow", -60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sea_test, AdaptiveVerticesFollowTheWaveFieldAroundTheLeadPoint) {
  sea& s = created_sea();
  s.worker_enabled = false;
  s.set_mesh_mode(false);
  place_camera(100, 10, -40);  // facing +z
  s.update();
  const sea_vertex* v = vertices(s.dynamic_vertices);
  int cx = static_cast<int>((100 - s.origin_x) / s.cell_size + s.mesh_lead * 0);
  int cz = static_cast<int>((-40 - s.origin_z) / s.cell_size + s.mesh_lead * 1);
  cx -= cx % 16;
  cz -= cz % 16;
  const float ts = s.texture_repeat / n;
  for (std::uint32_t k = 0; k < s.adaptive_vertex_count; k += 1013) {
    const int gx = s.vertex_cell_x[k] + cx, gz = s.vertex_cell_z[k] + cz;
    const int i = ((gx % n) + n) % n, j = ((gz % n) + n) % n;
    EXPECT_FLOAT_EQ(v[k].position.y, static_cast<float>(s.waves.height(i, j)));
    EXPECT_FLOAT_EQ(v[k].position.x, static_cast<float>(s.waves.displacement_x(i, j)) + gx * s.cell_size);
    EXPECT_FLOAT_EQ(v[k].u0, gz * ts);
    const float w = s.vertex_weight[k];
    const float f = w != 0 ? std::max(1 / (1 + w) - 0.01f * w, 0.0f) : 1.0f;
    EXPECT_FLOAT_EQ(v[k].u1, f * s.waves.foam(i, j));
    EXPECT_NEAR(v[k].normal.y, f * s.waves.normal(i, j).z + (1 - f), 1e-6f);  // flatter far out
  }
}

TEST_F(sea_test, ACameraThatIsNoNumberOrBeyondAnyWorldSeesAFlatStillSea) {
  constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float x, y, z;
    bool flat;
  } cases[] = {
      {"NotANumber", nan_value, 10, 0, true},    {"Infinite", 0, 10, inf, true},
      {"LargestFloat", 3e38f, 10, 0, true},      {"PastTheReach", 0, 10, -4.1e7f, true},
      // A height alone that is no number keeps the mesh where it is, with its waves.
      {"HeightNotANumber", 0, nan_value, 0, false},
  };
  for (const auto& c : cases) {
    sea& s = created_sea();
    s.worker_enabled = false;
    s.set_mesh_mode(false);
    s.update();  // a sea with waves first
    place_camera(c.x, c.y, c.z);
    s.update();
    const sea_vertex* v = vertices(s.dynamic_vertices);
    ASSERT_GT(s.adaptive_vertex_count, 0u) << c.name;
    bool flat = true, finite = true;
    for (std::uint32_t k = 0; k < s.adaptive_vertex_count; ++k) {
      finite = finite && std::isfinite(v[k].position.x) && std::isfinite(v[k].position.y) &&
               std::isfinite(v[k].position.z);
      flat = flat && v[k].position.y == 0 && v[k].normal.y == 1;
    }
    EXPECT_TRUE(finite) << c.name;
    EXPECT_EQ(flat, c.flat) << c.name;
  }
}

// Bow wave: the gates and the texture choice.
class SeaBowWave : public sea_test {
 protected:
  void SetUp() override {
    sea_test::SetUp();
    make_kelvin_textures(gfx::format::l8);
    sea& s = created_sea();
    s.wake_displacement = true;
    s.bow_valid_until = g_scene_proxie.now_ms + sea::bow_valid_ms;
    s.bow_velocity = {0, 0, 3};
    s.bow_length = 10;
  }
  // Uniform grey pictures: 137 in the first, 147 in the second (the level is 127). Grey
  // pictures from files load as X8R8G8B8 with the grey in every colour byte and alpha 255.
  void make_kelvin_textures(gfx::format fmt) {
    for (int slot : {texture_slot::kelvin_1, texture_slot::kelvin_2}) {
      gfx::texture_ptr t;
      ASSERT_EQ(g_app.device->create_texture(1024, 1024, 1, 0, fmt, gfx::pool::managed, t), gfx::ok);
      const std::uint8_t grey = slot == texture_slot::kelvin_1 ? 137 : 147;
      std::uint8_t* bits = t->level_data(0, 0);
      const int texel = gfx::bytes_per_texel(fmt);
      for (std::size_t k = 0; k < t->level_size(0); ++k) bits[k] = texel == 4 && k % 4 == 3 ? 255 : grey;
      t->level_written(0, 0);
      g_scene_proxie.global_textures[slot] = t;
    }
  }
};

struct bow_gate_case {
  const char* name;
  bool displacement;
  std::int32_t valid_for_ms;  // from now
  float speed;
  bool textures;
  bool on;
};
void PrintTo(const bow_gate_case& c, std::ostream* os) { *os << c.name; }

class SeaBowGates : public SeaBowWave, public ::testing::WithParamInterface<bow_gate_case> {};

TEST_P(SeaBowGates, OnlyAFreshFastBowWithTexturesPresses) {
  const bow_gate_case& c = GetParam();
  sea& s = *the_sea;
  s.wake_displacement = c.displacement;
  s.bow_valid_until = g_scene_proxie.now_ms + c.valid_for_ms;
  s.bow_velocity = {c.speed * 0.6f, 0, c.speed * 0.8f};
  if (!c.textures) g_scene_proxie.global_textures[texture_slot::kelvin_2].reset();
  int texture = -1;
  EXPECT_EQ(s.bow_wave_on(texture), c.on);
}

INSTANTIATE_TEST_SUITE_P(Gates, SeaBowGates,
                         ::testing::Values(bow_gate_case{"On", true, 200, 3, true, true},
                                           bow_gate_case{"DisplacementOff", false, 200, 3, true, false},
                                           bow_gate_case{"Expired", true, 0, 3, true, false},
                                           bow_gate_case{"StillValid", true, 1, 3, true, true},
                                           bow_gate_case{"AtTheSpeedLimit", true, 200, 2.5f, true, false},
                                           bow_gate_case{"JustFaster", true, 200, 2.51f, true, true},
                                           bow_gate_case{"NoTexture", true, 200, 3, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeaBowWave, FroudeOfPointSixTakesTheSecondTexture) {
  sea& s = *the_sea;
  const float speed = 3;
  // The bow length whose Froude number comes out as exactly 0.6.
  float length = 25 / 9.81f;
  for (int k = 0; k < 64 && speed / std::sqrt(9.81f * length) != 0.6f; ++k)
    length = std::nextafter(length, speed / std::sqrt(9.81f * length) > 0.6f ? 1e9f : 0.0f);
  ASSERT_EQ(speed / std::sqrt(9.81f * length), 0.6f);
  s.bow_velocity = {0, 0, speed};
  for (auto [len, want] : {std::pair{length, 1}, {length * 1.01f, 0}, {length * 0.5f, 1}, {length * 4, 0}}) {
    s.bow_length = len;
    int texture = -1;
    ASSERT_TRUE(s.bow_wave_on(texture));
    EXPECT_EQ(texture, want) << len;
  }
}

TEST_F(SeaBowWave, PressesOnlyTexelsWithinRowsAndColumnsThreeTo1021) {
  sea& s = *the_sea;
  s.waves.clear();  // a flat frame: every height before the bow wave is 0
  s.set_mesh_mode(false);
  const float speed = 3;
  s.bow_position = {10, 0, 30};
  s.bow_velocity = {0, 0, speed};  // the track runs along -z behind the bow
  const float lw = std::max(1.5707964f * speed * speed / 9.81f, 1.0f);
  s.bow_wake_scale = 80 / lw;  // one texel a metre: the fine mesh near the lead point has
                               // vertices less than a texel apart
  const float u = 1, amp = 0.05f / u;
  for (gfx::format fmt : {gfx::format::l8, gfx::format::x8r8g8b8}) {
    SCOPED_TRACE(static_cast<int>(fmt));
    make_kelvin_textures(fmt);
    // The texture's corners, where the mesh is fine: rows and columns 2 and 3, then 1021 and 1022.
    struct corner {
      float tx, tz;
      int edges[2];
    };
    for (const corner& c : {corner{509, 47, {2, 3}}, corner{-509, -971, {1021, 1022}}}) {
      SCOPED_TRACE(c.edges[0]);
      const float x = s.bow_position.x + c.tx / u, z = s.bow_position.z + c.tz / u;
      place_camera(x, 3, z - s.mesh_lead * s.cell_size);  // the mesh centre leads the camera
      s.fill_adaptive_mesh();
      const sea_vertex* v = vertices(s.dynamic_vertices);
      std::set<int> rows_seen, cols_seen;
      for (std::uint32_t k = 0; k < s.adaptive_vertex_count; ++k) {
        // Angle pi: the texture row grows toward -x, the column toward -z.
        const float tx = u * (v[k].position.x + s.origin_x - s.bow_position.x);
        const float tz = u * (v[k].position.z + s.origin_z - s.bow_position.z);
        const int r = static_cast<int>(-tx + 512), col = static_cast<int>(-tz + 50);
        if (std::fabs(-tx + 512 - std::round(-tx + 512)) < 1e-3f || std::fabs(-tz + 50 - std::round(-tz + 50)) < 1e-3f)
          continue;  // on a texel border: rounding decides
        const bool inside = r > 2 && r < 1022 && col > 2 && col < 1022;
        if (inside)
          ASSERT_NEAR(v[k].position.y, amp * 10, 1e-5f) << r << "," << col;  // the first texture holds 137
        else
          ASSERT_EQ(v[k].position.y, 0.0f) << r << "," << col;
        if (col > 2 && col < 1022) rows_seen.insert(r);
        if (r > 2 && r < 1022) cols_seen.insert(col);
      }
      for (int edge : c.edges) {
        EXPECT_EQ(rows_seen.count(edge), 1u) << edge;
        EXPECT_EQ(cols_seen.count(edge), 1u) << edge;
      }
    }
  }
}

}  // namespace
