/*
 * The tests build road, runway, patch and track strips and rows of placed elements through the
 * scene, then check the results against a sloping plane whose height is known at every point. The
 * fixture fills the scene's terrain with that plane, creates the nodes and deletes them
 * afterwards. Each test hands a node to one of the scene's builders, reads back the vertex buffer,
 * centre line or position list, and adds the node's position to compare world heights with the
 * plane. The parameterised suites repeat this over lengths, scales, spacings and unusable inputs,
 * so the grid has to be in place before a builder is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// The ground of the tests is a plane, h = 0.2 x + 0.1 z (world metres), which the grid's
// interpolation gives back exactly whatever the cell size.
float ground(float x, float z) { return 0.2f * x + 0.1f * z; }

// Fixture that owns a record device, a plane terrain and the nodes under test. Its helpers return
// node-relative data, so a test adds the node's position before comparing with ground.
class DrapedStrips : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_record_device(64, 64));
    // The design tool setting decides whether an array node is moved to the centre of its
    // elements, so it is saved, set to 0 here and put back in TearDown.
    saved_design_tool_ = g_scene_proxie.design_tool;
    g_scene_proxie.design_tool = 0;
    // With the origin at zero, node positions can be used directly as the world coordinates that
    // ground takes.
    g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
    plane_grid(10);
  }
  void TearDown() override {
    // The nodes are created without a parent, so no parent node removes them; the fixture deletes
    // them before the base class tears the scene down.
    for (frame*& f : nodes_) delete_frame(f);
    ::terrain& t = s().terrain;
    // The terrain belongs to the scene, not to the fixture, so the grid is dropped and its
    // dimensions zeroed together; nonzero rows without elevations would describe a grid that is
    // not there.
    t.elevations.reset();
    t.rows = t.cols = 0;
    t.cell_size = 30;
    g_scene_proxie.design_tool = saved_design_tool_;
    g_app.clear_texture_cache();
    scene_test::TearDown();
  }

  // 80 x 80 cells of `cell` metres holding the plane `ground`.
  void plane_grid(float cell) {
    ::terrain& t = s().terrain;
    // 80 cells need 81 points a side. At 10 m cells the plane reaches 800 m each way, at 30 m
    // cells 2400 m, and the strips must stay inside that.
    t.rows = t.cols = 81;
    t.cell_size = cell;
    t.elevations = std::make_unique<std::int16_t[]>(81 * 81);
    // Rows run along z and columns along x. Heights are stored as whole numbers, and the plane
    // loses nothing by it: 10 m cells rise 2 per column and 1 per row, 30 m cells 6 and 3. The
    // highest corner, 480 + 240 = 720, fits 16 bits.
    for (int r = 0; r < 81; ++r)
      for (int c = 0; c < 81; ++c)
        t.elevations[static_cast<std::size_t>(r * 81 + c)] =
            static_cast<std::int16_t>(std::lround(ground(static_cast<float>(c) * cell, static_cast<float>(r) * cell)));
  }
  // Makes an empty visual at a world point and records it for TearDown. A failed creation is
  // reported with EXPECT, because gtest's ASSERT cannot be used in a function that returns a
  // value.
  visual* strip_at(float x, float y, float z) {
    visual* v = nullptr;
    EXPECT_EQ(create_visual(nullptr, v), gfx::ok);
    v->set_position(x, y, z);
    nodes_.push_back(v);
    return v;
  }
  // Makes the node whose elements an array builder lays out. Its name is the text the bad input
  // cases look for in the log.
  frame* array_at(float x, float y, float z) {
    frame* f = nullptr;
    create_frame(nullptr, f, "roadside_lamps");
    f->set_position(x, y, z);
    nodes_.push_back(f);
    return f;
  }
  // Copies the vertices out under a read-only lock. A missing buffer or a failed lock gives an
  // empty list, so a test that loops over the result also checks the vertex count.
  static std::vector<visual::vertex> vertices_of(visual& v) {
    std::vector<visual::vertex> out;
    void* bits = nullptr;
    if (!v.vertex_buffer || v.vertex_buffer->lock(0, 0, bits, gfx::lock_flag::read_only) != gfx::ok) return out;
    const auto* p = static_cast<const visual::vertex*>(bits);
    out.assign(p, p + v.vertex_count);
    v.vertex_buffer->unlock();
    return out;
  }
  // The grid points among the vertices.
  static std::size_t distinct_points(const std::vector<visual::vertex>& vs) {
    // Neighbouring cells repeat their shared corners. The set compares floats exactly, so a corner
    // counts once only if each cell stores it with identical coordinates.
    std::set<std::tuple<float, float, float>> seen;
    for (const auto& x : vs) seen.emplace(x.position.x, x.position.y, x.position.z);
    return seen.size();
  }
  // Every vertex stands on the ground: its world height is the ground's under its world point.
  static void expect_on_ground(visual& v, float lift = 0) {
    // Vertices are relative to the node, so its position is added first. The ASSERT leaves only
    // this helper at the first bad vertex; the calling test goes on.
    const vec3 o = v.get_position();
    for (const auto& x : vertices_of(v)) {
      const vec3 w{o.x + x.position.x, o.y + x.position.y, o.z + x.position.z};
      ASSERT_NEAR(w.y, ground(w.x, w.z) + lift, 1e-3) << "at " << w.x << ", " << w.z;
    }
  }

 private:
  std::vector<frame*> nodes_;
  std::int32_t saved_design_tool_ = 0;
};

// Ten rows of three points make 9 x 2 = 18 cells. Each cell has two triangles with six vertices of
// their own, which gives 108 vertices, 36 primitives and 30 distinct points.
TEST_F(DrapedStrips, RoadOfHundredByTenIsThreeByTenPointsOnTheGround) {
  // The node stands at height 5 while the ground under it is 0.2 x 100 + 0.1 x 200 = 40, so the
  // vertices have to carry the difference themselves.
  visual* v = strip_at(100, 5, 200);
  ASSERT_TRUE(s().build_surface_strip(v, "road_tarmac.bmp", 0, 10, 100, 0));

  const auto vs = vertices_of(*v);
  ASSERT_EQ(v->vertex_count, 108);
  EXPECT_EQ(v->primitive_count, 36);
  EXPECT_EQ(distinct_points(vs), 30u);
  expect_on_ground(*v);
  float u_max = 0, v_max = 0;
  for (const auto& x : vs) {
    // The normal points straight up although the plane slopes; it does not follow the ground.
    EXPECT_EQ(x.normal.y, 1.0f);
    u_max = std::max(u_max, x.u);
    v_max = std::max(v_max, x.v);
  }
  EXPECT_FLOAT_EQ(u_max, 5.0f);  // k = 0.5 x length / width
  EXPECT_FLOAT_EQ(v_max, 1.0f);

  // Heading 0 walks along +x; the centre line is the point list.
  ASSERT_EQ(v->point_count, 10);
  // Points are relative to the node and run from its own place to the full length: point 0 at x =
  // 0, point 1 at 11.1, point 9 at 100.
  for (int i = 0; i < 10; ++i) {
    const vec3& p = v->points[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.x, 100.0f * static_cast<float>(i) / 9, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-4);
  }
  EXPECT_TRUE(v->is_road);
  EXPECT_FALSE(v->is_track);
  EXPECT_EQ(v->width, 10);
  EXPECT_EQ(v->length, 100);
  EXPECT_EQ(v->name, "road_tarmac.bmp");
}

// A road length and the number of rows it should be cut into.
struct road_case {
  const char* name;
  float length;
  int rows;
};
// gtest finds this function by its name and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const road_case& c, std::ostream* os) { *os << c.name; }

class RoadRows : public DrapedStrips, public ::testing::WithParamInterface<road_case> {};

// Three points across leave two cells per row gap, hence 2 x (rows - 1) x 6 vertices. For 45 m
// that is 4 rows and 36 vertices.
TEST_P(RoadRows, RowsFollowTheLengthWithThreeAtLeast) {
  const road_case& c = GetParam();
  visual* v = strip_at(100, 0, 300);
  ASSERT_TRUE(s().build_surface_strip(v, "dirt_road.bmp", 0.4f, 6, c.length, 0));
  EXPECT_EQ(v->vertex_count, 2 * (c.rows - 1) * 6);
  EXPECT_EQ(v->point_count, c.rows);
  expect_on_ground(*v);
}

// The row count is the length over 10 m rounded down, but at least 3: 39 m gives 3, 45 m gives 4,
// and 20 m is raised from 2. A zero length is accepted and still gets three rows, whereas a
// negative one is refused in BadStripInputs.
INSTANTIATE_TEST_SUITE_P(DrapedStrips, RoadRows,
                         ::testing::Values(road_case{"twenty_metres", 20, 3}, road_case{"zero_length", 0, 3},
                                           road_case{"thirty_nine_metres", 39, 3},
                                           road_case{"forty_five_metres", 45, 4},
                                           road_case{"three_hundred_metres", 300, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bends a road by 0.9 from a heading of 0.3 and measures each section's direction from the line
// between its two edge points.
TEST_F(DrapedStrips, TurnGrowsStepByStepToTheFullTurnAtTheLastSection) {
  visual* v = strip_at(200, 0, 200);
  const float heading = 0.3f, turn = 0.9f;
  ASSERT_TRUE(s().build_surface_strip(v, "road_bend.bmp", heading, 10, 100, turn));
  const auto vs = vertices_of(*v);
  ASSERT_EQ(vs.size(), 108u);
  expect_on_ground(*v);

  // Vertex order per cell: (i, j), (i + 1, j), (i + 1, j + 1), ...; row i column j of cell
  // (i, j) is vertex 6 (2 i + j), so the across vector of row i is from column 0 to column 2.
  auto across_angle = [&](int row) {
    // Rows 0 to 8 are the near side of their own cells, while row 9 exists only as the far side of
    // the last cells. Row 1 therefore reads vertices 12 and 22 (corners 0 and 4), and row 9 reads
    // 97 and 104 (corners 1 and 2).
    const int cell = row < 9 ? 2 * row : 2 * 8;
    const vec3 a = vs[static_cast<std::size_t>(6 * cell + (row < 9 ? 0 : 1))].position;
    const vec3 b = vs[static_cast<std::size_t>(6 * (cell + 1) + (row < 9 ? 4 : 2))].position;
    // Across is (width sin a, -width cos a).
    return std::atan2(b.x - a.x, -(b.z - a.z));
  };
  // The sections are not evenly turned: row 1 has a tenth of the turn, 0.39, yet row 9 has all of
  // it, 1.2, and not nine tenths.
  EXPECT_NEAR(across_angle(0), heading, 1e-4);
  EXPECT_NEAR(across_angle(1), heading + turn / 10, 1e-4);
  EXPECT_NEAR(across_angle(9), heading + turn, 1e-4);

  // The centre line advances one step (length / (rows - 1)) at a time.
  ASSERT_EQ(v->point_count, 10);
  // The distance is taken in x and z only, since the points also follow the slope. Bending must
  // not stretch or shorten a step of 11.1 m.
  for (int i = 1; i < 10; ++i) {
    const vec3 d = v->points[static_cast<std::size_t>(i)] - v->points[static_cast<std::size_t>(i - 1)];
    EXPECT_NEAR(std::hypot(d.x, d.z), 100.0f / 9, 1e-3) << "step " << i;
  }
  EXPECT_EQ(v->turn, turn);
  EXPECT_EQ(v->heading, heading);
}

// A node scale and terrain cell size, with the grid expected from them. The texture name selects
// the kind of strip.
struct scaled_case {
  const char* name;
  const char* texture;
  vec3 scale;
  float cell;
  int columns, rows;
};
void PrintTo(const scaled_case& c, std::ostream* os) { *os << c.name; }

class ScaledStrips : public DrapedStrips, public ::testing::WithParamInterface<scaled_case> {};

// Strips that are not roads take their grid from the scaled extent and the terrain cell, stretch
// the texture once along their length and keep no centre line.
TEST_P(ScaledStrips, GridFollowsTheScaleAndTheTerrainCell) {
  const scaled_case& c = GetParam();
  // Replaces the 10 m grid from SetUp. Both the cell size and the node's scale have to be set
  // before the build, because the point counts come from them.
  plane_grid(c.cell);
  visual* v = strip_at(300, 2, 300);
  v->scale(c.scale.x, c.scale.y, c.scale.z);
  ASSERT_TRUE(s().build_surface_strip(v, c.texture, 0, 100, 100, 0));
  const auto vs = vertices_of(*v);
  EXPECT_EQ(v->vertex_count, (c.columns - 1) * (c.rows - 1) * 6);
  EXPECT_EQ(distinct_points(vs), static_cast<std::size_t>(c.columns * c.rows));
  float u_max = 0;
  for (const auto& x : vs) u_max = std::max(u_max, x.u);
  EXPECT_FLOAT_EQ(u_max, 1.0f);
  EXPECT_EQ(v->point_count, 0);
  EXPECT_FALSE(v->is_road);
}

// The expected counts agree with 200 x scale / cell rounded down, plus 2, using the z scale for
// columns and the x scale for rows. The first runway has 200 x 0.6 / 30 + 2 = 6 columns and 200 x
// 12 / 30 + 2 = 82 rows; the tiny patch keeps the least grid, 2 by 2.
INSTANTIATE_TEST_SUITE_P(
    DrapedStrips, ScaledStrips,
    ::testing::Values(scaled_case{"runway_12_by_0_6", "runway_concrete.bmp", {12, 1, 0.6f}, 30, 6, 82},
                      scaled_case{"patch_unscaled", "patch_grass.bmp", {1, 1, 1}, 30, 8, 8},
                      scaled_case{"tiny_patch", "patch_grass.bmp", {0.01f, 1, 0.01f}, 30, 2, 2},
                      scaled_case{"runway_on_ten_metre_cells", "runway_concrete.bmp", {2, 1, 0.5f}, 10, 12, 42}),
    [](const auto& info) { return std::string(info.param.name); });

// A track 50 m long and 8 m wide gets 5 rows of 5 points, so 16 cells. The two outer columns meet
// the ground and the three inner ones form the raised bed.
TEST_F(DrapedStrips, TrackBedLiesAboveTheCentreAndItsEdgesOnTheLowerGround) {
  visual* v = strip_at(100, 3, 200);
  const float depth = 0.5f;
  ASSERT_TRUE(s().build_track_strip(v, "track_mud.bmp", 0, 8, 50, 0, depth));
  const auto vs = vertices_of(*v);
  ASSERT_EQ(v->vertex_count, 4 * 4 * 6);
  EXPECT_EQ(distinct_points(vs), 25u);
  const vec3 o = v->get_position();
  float u_max = 0;
  for (const auto& x : vs) {
    u_max = std::max(u_max, x.u);
    const float cx = x.position.x, wx = o.x + cx;
    // Heading 0: across runs along z, so the centre of this vertex's section is at z0.
    const float centre = ground(wx, o.z);
    const float edge = ground(wx, o.z + x.position.z);
    const float y = o.y + x.position.y;
    // The texture's v tells an edge from the bed. At the node's section the centre ground is 40:
    // the +4 m edge stays at 40, the -4 m edge drops to 39.6 and the bed lies at 40.5.
    if (x.v == 0.0f || x.v == 1.0f)
      EXPECT_NEAR(y, std::min(centre, edge), 1e-3) << "edge at " << wx << ", " << x.position.z;
    else
      EXPECT_NEAR(y, centre + depth, 1e-3) << "bed at " << wx << ", " << x.position.z;
  }
  EXPECT_FLOAT_EQ(u_max, 0.5f * 50 / 8);
  // The ground rises towards +z: column 0 (+4 m) stays at the centre height, column 4 (-4 m) dips.
  ASSERT_EQ(v->point_count, 5);
  // The centre line follows the raised bed, not the ground beneath it.
  for (const vec3& p : v->points) {
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_NEAR(o.y + p.y, ground(o.x + p.x, o.z) + depth, 1e-3);
  }
  EXPECT_TRUE(v->is_track);
  EXPECT_FALSE(v->is_road);
  EXPECT_EQ(v->depth, depth);
}

// Outside design mode the node moves to the mean of its elements. They stand on ground from 50 to
// 70 with a lift of 2, so the node goes from (100, 4) to x = 150 and height 62, and the relative
// positions add up to zero.
TEST_F(DrapedStrips, LineLaysElementsAboveTheGroundAndIsCentredOnThem) {
  frame* a = array_at(100, 4, 300);
  scene::array_path path;
  ASSERT_TRUE(s().lay_array_along_line(a, 0, 10, 2, 100, 0, path));
  // n = 0.5 x 100 / 10 = 5 elements, 25 m apart.
  ASSERT_EQ(path.positions.size(), 5u);
  // The path keeps the spacing that was asked for, 10, and not the 25 m gap that results from it.
  EXPECT_EQ(path.spacing, 10);
  EXPECT_EQ(path.length, 100);
  const vec3 o = a->get_position();
  vec3 sum{0, 0, 0};
  for (std::size_t i = 0; i < 5; ++i) {
    const vec3 w = o + path.positions[i];
    EXPECT_NEAR(w.x, 100 + 25.0f * static_cast<float>(i), 1e-3);
    EXPECT_NEAR(w.z, 300, 1e-3);
    EXPECT_NEAR(w.y, ground(w.x, w.z) + 2, 1e-3);
    sum = sum + path.positions[i];
  }
  EXPECT_NEAR(o.x, 150, 1e-3);
  EXPECT_NEAR(sum.x, 0, 1e-3);
  EXPECT_NEAR(sum.y, 0, 1e-3);
}

// With a nonzero design tool the elements are laid the same way but the node stays put, so the
// first offset is 0 along x and 50 + 2 - 4 = 48 in height.
TEST_F(DrapedStrips, DesignModeLeavesTheArrayWhereItWasPut) {
  g_scene_proxie.design_tool = 512;
  frame* a = array_at(100, 4, 300);
  scene::array_path path;
  ASSERT_TRUE(s().lay_array_along_line(a, 0, 10, 2, 100, 0, path));
  EXPECT_EQ(a->get_position().x, 100);
  EXPECT_EQ(a->get_position().y, 4);
  ASSERT_EQ(path.positions.size(), 5u);
  EXPECT_EQ(path.positions[0].x, 0);
  EXPECT_NEAR(path.positions[0].y, ground(100, 300) + 2 - 4, 1e-3);
}

// A spacing and length, with the number of elements and the exact sideways offsets they should
// produce.
struct edge_case {
  const char* name;
  float spacing, length;
  std::size_t positions;
  std::set<float> offsets;  // across the path
};
void PrintTo(const edge_case& c, std::ostream* os) { *os << c.name; }

class EdgeRows : public DrapedStrips, public ::testing::WithParamInterface<edge_case> {};

// The rows lie half a spacing to either side, and a spacing above 20 adds one along the middle.
// With heading 0 an element's z is its sideways offset, so the set of z values gives the rows.
TEST_P(EdgeRows, TwoRowsAndACentreRowOnlyForWideSpacing) {
  const edge_case& c = GetParam();
  // The longest case runs from x = 200 to 1400, beyond the 800 m that the 10 m grid covers.
  plane_grid(30);
  g_scene_proxie.design_tool = 512;  // positions stay relative to the node's own point
  frame* a = array_at(200, 0, 600);
  scene::array_path path;
  ASSERT_TRUE(s().lay_array_along_edges(a, 0, c.spacing, 0, c.length, 0, path));
  ASSERT_EQ(path.positions.size(), c.positions);
  std::set<float> offsets;
  for (const vec3& p : path.positions) {
    offsets.insert(p.z);
    EXPECT_NEAR(p.y, ground(200 + p.x, 600 + p.z), 1e-3);
  }
  EXPECT_EQ(offsets, c.offsets);
  EXPECT_NEAR(path.positions.back().x, c.length, 1e-2);
}

// Each row holds length / spacing elements: 1200 / 60 = 20 in three rows makes 60, 200 / 20 = 10
// in two rows makes 20. Spacings 20 and 21 sit on either side of the limit for the centre row.
INSTANTIATE_TEST_SUITE_P(DrapedStrips, EdgeRows,
                         ::testing::Values(edge_case{"runway_60_by_1200", 60, 1200, 60, {-30, 0, 30}},
                                           edge_case{"spacing_20_has_no_centre", 20, 200, 20, {-10, 10}},
                                           edge_case{"spacing_21_has_a_centre", 21, 210, 30, {-10.5f, 0, 10.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Inputs that give nothing to build: each call builds nothing, leaves its node alone and logs
// the object.
struct bad_case {
  // One call that must fail. It receives both kinds of node and a path, so a single list can cover
  // every builder, and logged_name is the text expected in the log: the texture for strips, the
  // node's name for arrays.
  const char* name;
  std::function<bool(scene&, visual*, frame*, scene::array_path&)> build;
  const char* logged_name;
};
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class BadStripInputs : public DrapedStrips, public ::testing::WithParamInterface<bad_case> {};

// Both nodes are checked after each call, whichever one the builder was given, so a half-finished
// build shows up as a buffer, a changed name, a stored position or a moved node.
TEST_P(BadStripInputs, BuildNothingAndLogTheObject) {
  const bad_case& c = GetParam();
  visual* v = strip_at(100, 0, 100);
  frame* a = array_at(100, 0, 100);
  scene::array_path path;
  EXPECT_FALSE(c.build(s(), v, a, path));
  EXPECT_EQ(v->vertex_count, 0);
  EXPECT_FALSE(v->vertex_buffer);
  EXPECT_EQ(v->point_count, 0);
  EXPECT_EQ(v->name, "visual");
  EXPECT_TRUE(path.positions.empty());
  EXPECT_EQ(a->get_position().x, 100);
  EXPECT_TRUE(logged(c.logged_name)) << g_app.log_text;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    DrapedStrips, BadStripInputs,
    ::testing::Values(
        bad_case{"line_of_one_element",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   return s.lay_array_along_line(a, 0, 30, 0, 100, 0, p);  // n = 1: s divides by 0
                 },
                 "roadside_lamps"},
        bad_case{"line_spacing_zero",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // The element count, 0.5 x length / spacing, would divide by zero.
                   return s.lay_array_along_line(a, 0, 0, 0, 100, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"line_negative_length",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // Two negatives give a plausible count, 0.5 x -100 / -10 = 5, so a check of the
                   // count alone would let this through.
                   return s.lay_array_along_line(a, 0, -10, 0, -100, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"line_far_below_zero_elements",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // The count would be about -5e39, below what an int or even a float can hold.
                   return s.lay_array_along_line(a, 0, -1e-20f, 0, 1e20f, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"line_turn_not_finite",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // Length and spacing give a valid count of 5 here; only the turn is unusable.
                   return s.lay_array_along_line(a, 0, 10, 0, 100, nan, p);
                 },
                 "roadside_lamps"},
        bad_case{"line_too_many_elements",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // The count would be 5e11, more than a 32-bit integer holds.
                   return s.lay_array_along_line(a, 0, 1e-6f, 0, 1e6f, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"edges_of_one_step",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // 100 / 60 leaves a single step per row, too few to spread between two ends.
                   return s.lay_array_along_edges(a, 0, 60, 0, 100, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"edges_heading_infinite",
                 [](scene& s, visual*, frame* a, scene::array_path& p) {
                   // The sine and cosine of infinity are NaN, which would reach every position.
                   return s.lay_array_along_edges(a, inf, 60, 0, 1200, 0, p);
                 },
                 "roadside_lamps"},
        bad_case{"road_width_zero",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   return s.build_surface_strip(v, "road_a.bmp", 0, 0, 100, 0);
                 },
                 "road_a.bmp"},
        bad_case{"road_negative_length",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   return s.build_surface_strip(v, "road_a.bmp", 0, 10, -100, 0);
                 },
                 "road_a.bmp"},
        bad_case{"runway_width_not_finite",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   // Comparisons with NaN are false, so a test such as width <= 0 does not catch
                   // it.
                   return s.build_surface_strip(v, "runway_b.bmp", 0, nan, 100, 0);
                 },
                 "runway_b.bmp"},
        bad_case{"runway_too_many_cells",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   // Even at one cell per 10 m, a square of 1e6 m needs 1e5 cells each way, 1e10
                   // in all.
                   return s.build_surface_strip(v, "runway_b.bmp", 0, 1e6f, 1e6f, 0);
                 },
                 "runway_b.bmp"},
        bad_case{"track_depth_infinite",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   return s.build_track_strip(v, "track_c.bmp", 0, 8, 50, 0, inf);
                 },
                 "track_c.bmp"},
        bad_case{"track_width_zero",
                 [](scene& s, visual* v, frame*, scene::array_path&) {
                   return s.build_track_strip(v, "track_c.bmp", 0, 0, 50, 0, 0.5f);
                 },
                 "track_c.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sizes are valid and the node exists before the device goes, which leaves the vertex buffer
// as the thing that fails. Both builders run on the same node, and it must still look untouched
// after them.
TEST_F(DrapedStrips, StripWhoseBufferCannotBeMadeTakesNoTextureAndNoCentreLine) {
  visual* v = strip_at(100, 0, 200);
  g_app.device.reset();
  EXPECT_FALSE(s().build_surface_strip(v, "road_tarmac.bmp", 0, 10, 100, 0));
  EXPECT_FALSE(s().build_track_strip(v, "track_mud.bmp", 0, 8, 50, 0, 0.5f));
  EXPECT_FALSE(v->vertex_buffer);
  EXPECT_EQ(v->name, "visual");
  EXPECT_EQ(v->point_count, 0);
  EXPECT_TRUE(logged("track_mud.bmp"));
}

}  // namespace
