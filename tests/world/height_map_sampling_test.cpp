/*
 * Checks point lookups and ray tests on object height maps by writing known surfaces into two
 * hand-made maps and querying the global scene proxy. The fixture plugs its maps, origin and
 * switches into the globals before a test and puts the earlier values back afterwards. Tests think
 * in columns and rows and turn them into world positions with x_of and z_of, so expected distances
 * can be counted in 1 m cells. The ray tests reuse the same fixture with dense detail on, and the
 * parameterized suites run one body over named cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/height_map_values.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Cells along each side of a map. Maps are stored row by row, so a cell sits at row * size + col.
constexpr int size = 512;

// Two hand-filled maps of 1-m cells centred on absolute (1000, -2000), the origin at (900, 0, -1900):
// world (100, -100) lies under column 256, row 256.
class HeightMapSampling : public ::testing::Test {
 protected:
  // Saving comes first because everything written here is global and would otherwise leak into
  // other tests. The buffer pointers refer to the storage of maps_, so a test may change cells but
  // must not resize the vectors.
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_maps_.save();
    saved_origin_ = {w.origin_x, w.origin_z};
    saved_bridge_ = g_app.pass_under_bridge;
    saved_collision_ = g_app.check_collision;
    saved_dense_ = w.dense_altitude_active;
    for (int m = 0; m < 2; ++m) {
      maps_[m].assign(size * size, 0.0f);
      w.height_map_buffers[m] = maps_[m].data();
      w.height_map_cells[m] = 1;
      w.height_map_centre[m][0] = 1000;
      w.height_map_centre[m][1] = -2000;
    }
    w.origin_x = 900;
    w.origin_z = -1900;
    w.install_height_map_queries();
  }
  // Runs while maps_ still exists, so the earlier values are back before the vectors the global
  // points into are destroyed.
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    saved_maps_.restore();
    w.origin_x = saved_origin_[0], w.origin_z = saved_origin_[1];
    g_app.pass_under_bridge = saved_bridge_;
    g_app.check_collision = saved_collision_;
    w.dense_altitude_active = saved_dense_;
  }
  // World x, z of a column and row.
  static float x_of(float a) { return a - 256 + 100; }
  // Rows count southwards while z grows northwards, hence the flipped sign: row 200 lies at z =
  // -44, row 256 at -100.
  static float z_of(float b) { return 256 - b - 100; }
  // Sets the 2 x 2 corners at (col, row) of map 0 to object surfaces (world heights).
  void corners(int col, int row, float nw, float ne, float sw, float se) {
    // Cells hold the height plus 5000, so a surface at 10 m is stored as 5010 and an untouched 0
    // lies 5000 m below the reference level.
    float* m = maps_[0].data();
    m[row * size + col] = nw + 5000;
    m[row * size + col + 1] = ne + 5000;
    m[(row + 1) * size + col] = sw + 5000;
    m[(row + 1) * size + col + 1] = se + 5000;
  }
  std::vector<float> maps_[2];

 private:
  height_map_values saved_maps_;
  std::array<float, 2> saved_origin_{};
  bool saved_bridge_ = true, saved_collision_ = true, saved_dense_ = false;
};

// The cell is split along its north-west to south-east diagonal. With fa = 0.5 and fb = 0.25 the
// height runs from the north-west corner along the north edge, then down the east edge: 10 + 5 +
// 10 = 25. With the fractions swapped it goes by the south and west edges: 10 + 7.5 + 10 = 27.5.
// On the diagonal both ways give 35, so the surface has no step there.
TEST_F(HeightMapSampling, InterpolatesOnTheTwoTriangles) {
  corners(300, 200, 10, 20, 30, 60);
  scene_proxie& w = g_scene_proxie;
  struct {
    float fa, fb, expected;
  } cases[] = {
      {0, 0, 10},
      {0.5f, 0.25f, 10 + 10 * 0.5f + 40 * 0.25f},  // fa > fb: north-east triangle
      {0.25f, 0.5f, 10 + 30 * 0.25f + 20 * 0.5f},  // fb > fa: south-west triangle
      {0.5f, 0.5f, 10 + 10 * 0.5f + 40 * 0.5f},    // fa = fb takes the north-east one
  };
  for (const auto& c : cases) {
    float h = 0;
    EXPECT_TRUE(w.sample_height_map(x_of(300 + c.fa), z_of(200 + c.fb), &h, nullptr)) << c.fa << " " << c.fb;
    EXPECT_NEAR(h, c.expected, 1e-3f) << c.fa << " " << c.fb;
  }
}

// A position in columns (a) and rows (b), with fractions inside a cell, and whether the maps
// should answer there.
struct bound_case {
  const char* name;
  float a, b;
  bool inside;
};
// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const bound_case& c, std::ostream* os) { *os << c.name; }

class HeightMapSamplingBounds : public HeightMapSampling, public ::testing::WithParamInterface<bound_case> {};

// Both maps are filled, so a false answer can come only from the position. The modes are a height
// query and, with a null height pointer, a plain yes or no; both must agree on the bounds.
TEST_P(HeightMapSamplingBounds, StrictBoundsInBothModes) {
  const bound_case& c = GetParam();
  for (auto& m : maps_)
    for (float& v : m) v = 5100;  // objects 100 m high everywhere
  scene_proxie& w = g_scene_proxie;
  float h = 0;
  EXPECT_EQ(w.sample_height_map(x_of(c.a), z_of(c.b), &h, nullptr), c.inside);
  EXPECT_FLOAT_EQ(h, c.inside ? 100.0f : 0.0f);
  EXPECT_EQ(w.sample_height_map(x_of(c.a), z_of(c.b), nullptr, nullptr), c.inside);
}

// Column or row 0 and 510 are already outside, while 1.5 and 508.5 are inside. NaN has to count as
// outside too, though it compares false with every bound. The last argument turns each name into a
// test name suffix, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(World, HeightMapSamplingBounds,
                         ::testing::Values(bound_case{"Inside", 1.5f, 508.5f, true},
                                           bound_case{"ColumnZero", 0, 100, false},
                                           bound_case{"RowZero", 100, 0, false},
                                           bound_case{"Column510", 510, 100, false},
                                           bound_case{"Row510", 100, 510, false},
                                           bound_case{"Beyond", 700, 100, false},
                                           bound_case{"NotANumber", NAN, 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The height is input as well as output: the caller's value is replaced only by a higher surface,
// so it must be set before each call.
TEST_F(HeightMapSampling, EmptyCellsAndMissingMapsAnswerFalse) {
  scene_proxie& w = g_scene_proxie;
  float h = 0;
  EXPECT_FALSE(w.sample_height_map(x_of(100.5f), z_of(100.5f), &h, nullptr));
  EXPECT_FALSE(w.sample_height_map(x_of(100.5f), z_of(100.5f), nullptr, nullptr));
  EXPECT_FLOAT_EQ(h, 0);
  // A lower surface leaves the height alone.
  corners(100, 100, 3, 3, 3, 3);
  h = 4;
  EXPECT_FALSE(w.sample_height_map(x_of(100.5f), z_of(100.5f), &h, nullptr));
  EXPECT_FLOAT_EQ(h, 4);
  maps_[1][100 * size + 100] = 5003;
  EXPECT_TRUE(w.sample_height_map(x_of(100.5f), z_of(100.5f), nullptr, nullptr));
  // A null buffer stands for a map that is not there; both kinds of question must then answer
  // false.
  w.height_map_buffers[0] = w.height_map_buffers[1] = nullptr;
  h = 0;
  EXPECT_FALSE(w.sample_height_map(x_of(100.5f), z_of(100.5f), &h, nullptr));
  EXPECT_FALSE(w.sample_height_map(x_of(100.5f), z_of(100.5f), nullptr, nullptr));
}

struct bridge_case {
  const char* name;
  bool pass_under;
  float deck;  // above the reference height of 0
  bool raised;
};
void PrintTo(const bridge_case& c, std::ostream* os) { *os << c.name; }

class HeightMapSamplingBridges : public HeightMapSampling, public ::testing::WithParamInterface<bridge_case> {};

// The reference is the height from which a deck is judged. With passing under allowed, a deck 15 m
// above it is ignored and h stays 0, while one at 8 m still raises h.
TEST_P(HeightMapSamplingBridges, HighDecksArePassedUnder) {
  const bridge_case& c = GetParam();
  g_app.pass_under_bridge = c.pass_under;
  corners(200, 200, c.deck, c.deck, c.deck, c.deck);
  const float reference = 0;
  float h = 0;
  EXPECT_EQ(g_scene_proxie.sample_height_map(x_of(200.3f), z_of(200.6f), &h, &reference), c.raised);
  EXPECT_FLOAT_EQ(h, c.raised ? c.deck : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(World, HeightMapSamplingBridges,
                         ::testing::Values(bridge_case{"DeckAt15Ignored", true, 15, false},
                                           bridge_case{"DeckAt8Used", true, 8, true},
                                           bridge_case{"DeckAt15WithoutPassingUnder", false, 15, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct switch_case {
  const char* name;
  bool dense, collision, raised;
};
void PrintTo(const switch_case& c, std::ostream* os) { *os << c.name; }

class HeightMapSamplingSwitches : public HeightMapSampling, public ::testing::WithParamInterface<switch_case> {};

// The world query looks at the maps only with dense detail and collision checks on; the cover
// question ignores both.
TEST_P(HeightMapSamplingSwitches, ObjectHeightAtAppliesTheSwitches) {
  const switch_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.dense_altitude_active = c.dense;
  g_app.check_collision = c.collision;
  corners(200, 200, 6, 6, 6, 6);
  // Only one corner of map 1 is set. Interpolated at the cell's middle it would give 2503, or
  // -2497 m, so the expected 6 comes from map 0.
  maps_[1][200 * size + 200] = 5006;
  float h = 0;
  EXPECT_EQ(w.object_height_at(x_of(200.5f), z_of(200.5f), &h, nullptr), c.raised);
  EXPECT_FLOAT_EQ(h, c.raised ? 6.0f : 0.0f);
  EXPECT_TRUE(w.object_height_at(x_of(200.5f), z_of(200.5f), nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(World, HeightMapSamplingSwitches,
                         ::testing::Values(switch_case{"BothOn", true, true, true},
                                           switch_case{"HighCamera", false, true, false},
                                           switch_case{"NoCollisions", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ray tests

class HeightMapRays : public HeightMapSampling {
 protected:
  // The base goes first: it saves the switches that are then changed here.
  void SetUp() override {
    HeightMapSampling::SetUp();
    g_scene_proxie.dense_altitude_active = true;
    g_app.pass_under_bridge = true;
  }
  // The base fixture does not save the terrain query, so a hill installed by one test is removed
  // here before the next.
  void TearDown() override {
    g_scene_proxie.terrain_query = nullptr;
    HeightMapSampling::TearDown();
  }
  // Objects of `height` over the columns from `first` on, every row (map 0).
  void wall(int first, float height) {
    for (int r = 0; r < size; ++r)
      for (int c = first; c < size; ++c) maps_[0][r * size + c] = height + 5000;
  }
  // A ray eastwards at height y from column u, row 200.5.
  static vec3 start(float u, float y) { return {x_of(u), y, z_of(200.5f)}; }
};

struct wall_case {
  const char* name;
  bool pass_under;
  float wall_height;
  bool hit;
};
void PrintTo(const wall_case& c, std::ostream* os) { *os << c.name; }

class HeightMapRaysWall : public HeightMapRays, public ::testing::WithParamInterface<wall_case> {};

// From column 290.5, nine steps reach 299.5, where the western corners are still empty and pull
// the surface far below the ray. The tenth reaches 300.5, between columns 300 and 301, both on the
// wall.
TEST_P(HeightMapRaysWall, MarchesCellByCellIntoTheWall) {
  const wall_case& c = GetParam();
  g_app.pass_under_bridge = c.pass_under;
  wall(300, c.wall_height);
  scene_proxie& w = g_scene_proxie;
  float distance = 0;
  std::uint8_t flag = 0;
  EXPECT_EQ(w.ray_hit_height_maps({1, 0, 0}, start(290.5f, 0), distance, flag), c.hit);
  EXPECT_EQ(flag, c.hit ? 1 : 0);
  if (c.hit) {
    EXPECT_FLOAT_EQ(distance, 10);  // the first step with every corner on the wall
    // The height reported is that of the surface hit, not of the ray, which runs at 0.
    EXPECT_FLOAT_EQ(w.hit_height, c.wall_height);
    EXPECT_TRUE(near3(w.hit_velocity, {0, 0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(World, HeightMapRaysWall,
                         ::testing::Values(wall_case{"LowWall", true, 5, true},
                                           wall_case{"HighDeckPassedUnder", true, 15, false},
                                           wall_case{"HighDeckBlocksWithoutPassingUnder", false, 15, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeightMapRays, NothingWhileTheDenseDetailIsOffOrTheRayIsBroken) {
  wall(300, 5);
  scene_proxie& w = g_scene_proxie;
  // A value no ray would report, so the check at the end shows that the refused calls left it
  // alone.
  float distance = -1;
  std::uint8_t flag = 0;
  const vec3 broken[][2] = {{{1, 0, 0}, {NAN, 0, 0}}, {{NAN, 0, 0}, start(290.5f, 0)}};
  for (const auto& r : broken) {
    EXPECT_FALSE(w.ray_hit_height_maps(r[0], r[1], distance, flag));
    EXPECT_FALSE(w.ray_blocked_by_ground(r[0], r[1], distance));
  }
  w.dense_altitude_active = false;
  EXPECT_FALSE(w.ray_hit_height_maps({1, 0, 0}, start(290.5f, 0), distance, flag));
  EXPECT_FALSE(w.ray_blocked_by_ground({1, 0, 0}, start(290.5f, 0), distance));
  EXPECT_FLOAT_EQ(distance, -1);
  EXPECT_EQ(flag, 0);
}

// The map is chosen by where the ray starts and kept for the whole march.
TEST_F(HeightMapRays, ARayStartingInMapZeroNeverTestsMapOne) {
  scene_proxie& w = g_scene_proxie;
  // Column 600.5 is 344.5 m east of the centre: past map 0's edge, but only about 86 cells out in
  // map 1, near column 342.
  w.height_map_cells[1] = 4;  // map 1 reaches four times as far
  for (float& v : maps_[1]) v = 5005;
  float distance = 0;
  std::uint8_t flag = 0;
  // Leaves map 0 after a few steps, over map 1's objects.
  EXPECT_FALSE(w.ray_hit_height_maps({1, 0, 0}, start(505.5f, 0), distance, flag));
  // Starting beyond map 0, map 1 is the one marched.
  EXPECT_TRUE(w.ray_hit_height_maps({1, 0, 0}, start(600.5f, 0), distance, flag));
  EXPECT_FLOAT_EQ(w.hit_height, 5);
}

// The wall is 3 m high, so it blocks a level ray at 2 m and not one at 4 m.
TEST_F(HeightMapRays, GroundBlocksByObjectsAboveTheStartOrTerrainAboveTheRay) {
  scene_proxie& w = g_scene_proxie;
  float distance = 0;
  wall(300, 3);
  EXPECT_TRUE(w.ray_blocked_by_ground({1, 0, 0}, start(290.5f, 2), distance));
  EXPECT_FALSE(w.ray_blocked_by_ground({1, 0, 0}, start(290.5f, 4), distance));
  // An unblocked ray still writes a distance, here 500, so callers must go by the returned bool.
  EXPECT_FLOAT_EQ(distance, 500);
  const float hill_x = x_of(290.5f) + 120;
  // Ground lies well below the ray up to 120 m from the start and far above it beyond.
  w.terrain_query = [hill_x](float x, float) { return x > hill_x ? 100.0f : -50.0f; };
  EXPECT_TRUE(w.ray_blocked_by_ground({1, 0, 0}, start(290.5f, 4), distance));
  // The hill begins past 120 m but is reported at 150: the distance is that of the point tested,
  // not of the exact edge.
  EXPECT_FLOAT_EQ(distance, 150);
  // For terrain the height is the level ray's own 4, not the hill's 100.
  EXPECT_FLOAT_EQ(w.hit_height, 4);
}

}  // namespace
