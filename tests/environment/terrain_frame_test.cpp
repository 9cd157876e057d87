// The terrain's per-frame step: the cell scale, the grid following the camera, the render
// switches and the off-screen passes they run; the level of detail and the edge stitching.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "environment/terrain_fixture.h"

namespace {

// Drives a terrain through its frame step, level of detail, edge stitching and off-screen passes,
// and checks the state each leaves behind. Tests of the grid move the camera, call frame_move and
// tell refilled tiles by a mark in max_height. Tests of detail and stitching read heights from the
// tiles' vertex buffers; heights are written through lock, whose caller must unlock. Tests of the
// passes put recorders in the world's hooks, call prepare_render_passes and compare the names in
// the order they ran. The closing tests cover start, release, the water query and construction.
terrain_vertex* lock(terrain_tile& tile) {
  void* bits = nullptr;
  EXPECT_EQ(tile.vertex_buffer->lock(0, 0, bits), gfx::ok);
  return static_cast<terrain_vertex*>(bits);
}
// Reads the buffer's bytes without a lock. Vertices lie row by row, so vertex (i, j) is at i *
// (quads + 1) + j.
const terrain_vertex* vertices(const terrain_tile& tile) {
  return reinterpret_cast<const terrain_vertex*>(tile.vertex_buffer->data());
}

// Adds the tile grid, which the terrain's constructor does not build, so that frame_move and
// update_level_of_detail have tiles to work on.
class TerrainFrame : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    t().build_tile_grid();
  }
  // Marks every near tile; a refill clears the mark.
  void mark_tiles() {
    // 77 works as a mark only while no refilled tile ends up with that maximum height; the tests
    // that use it load no elevations.
    for (int k = 0; k < 256; ++k) t().near_tiles[k].max_height = 77;
  }
  // Not the opposite of no_tile_marked: after a partial refill both are false, so a test that
  // checks both also catches a half-laid grid.
  bool tiles_marked() const {
    for (int k = 0; k < 256; ++k)
      if (the_terrain->near_tiles[k].max_height != 77) return false;
    return true;
  }
  bool no_tile_marked() const {
    for (int k = 0; k < 256; ++k)
      if (the_terrain->near_tiles[k].max_height == 77) return false;
    return true;
  }
};

// A camera altitude in metres and the cell scale it must give.
struct scale_case {
  const char* name;
  float altitude;
  int scale;
};
// GoogleTest finds PrintTo by the argument's type and prints the case name in place of the raw
// bytes.
void PrintTo(const scale_case& c, std::ostream* os) { *os << c.name; }

class TerrainCellScale : public TerrainFrame, public ::testing::WithParamInterface<scale_case> {};

// The scale is 1 below 960 m, doubles at 960 and again at 1920, and is 8 by 4000. Tiles and
// offsets grow with it: at 8 a tile is 7680 m wide, half_extent is 7.5 x 7680 = 57600 and the
// first near tile starts at -61440. near_grid_width keeps its unscaled 16 x 960 = 15360.
TEST_P(TerrainCellScale, IsTheLargestPowerOfTwoWithinTheAltitude) {
  place_camera(0, GetParam().altitude, 0);
  t().frame_move();
  const int s = GetParam().scale;
  EXPECT_EQ(t().cell_scale, s);
  EXPECT_FLOAT_EQ(t().near_grid_width, 15360);
  EXPECT_FLOAT_EQ(t().tile_size, 960.0f * static_cast<float>(s));
  EXPECT_FLOAT_EQ(t().half_extent, 7.5f * 960 * static_cast<float>(s));
  EXPECT_FLOAT_EQ(t().near_tiles[0].offset_x, -8 * 960.0f * static_cast<float>(s));
  // The first far tile starts two and a half scaled near-grid widths out: -38400 at scale 1.
  EXPECT_FLOAT_EQ(t().far_tiles[0].offset_x, -2.5f * 15360 * static_cast<float>(s));
}

// The pairs 959/960 and 1919/1920 stand on either side of a doubling; an altitude below zero must
// still give 1.
INSTANTIATE_TEST_SUITE_P(Altitudes, TerrainCellScale,
                         ::testing::Values(scale_case{"BelowTheSea", -50, 1}, scale_case{"Ground", 0, 1},
                                           scale_case{"At900", 900, 1}, scale_case{"At959", 959, 1},
                                           scale_case{"At960", 960, 2}, scale_case{"At1919", 1919, 2},
                                           scale_case{"At1920", 1920, 4}, scale_case{"At4000", 4000, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of scale lays every near tile again although the camera stays over the same spot;
// another frame at the same altitude must leave them alone.
TEST_F(TerrainFrame, ClimbingTo1000MetresRelaysTheGridOnceOnly) {
  place_camera(0, 900, 0);
  t().frame_move();
  ASSERT_EQ(t().cell_scale, 1);
  mark_tiles();
  place_camera(0, 1000, 0);
  t().frame_move();
  EXPECT_EQ(t().cell_scale, 2);
  EXPECT_TRUE(no_tile_marked());
  // Scale 2 turns the 30 m cell into 60 m, and a quad spans step cells.
  EXPECT_FLOAT_EQ(t().near_tiles[3].quad_size, 60 * static_cast<float>(t().near_tiles[3].step));
  mark_tiles();
  t().frame_move();
  EXPECT_EQ(t().cell_scale, 2);
  EXPECT_TRUE(tiles_marked());
}

TEST_F(TerrainFrame, TheGridFollowsTheCameraInWholeTiles) {
  place_camera(100, 10, 100);
  t().frame_move();  // the first step always aligns
  EXPECT_FALSE(t().origin_dirty);
  struct move_case {
    const char* name;
    float x, z;
    float origin_x, origin_z;
    bool refilled;
  };
  // Positions are cut to whole 960 m tiles towards zero: 900 gives 0, 1000 and 1900 give 960, and
  // -1000 gives -960, not -1920. Each case starts from the grid the one before left, so their
  // order matters.
  const move_case moves[] = {
      {"WithinTheTile", 500, 900, 0, 0, false},
      {"AcrossTheEastBorder", 1000, 900, 960, 0, true},
      {"BackWithinTheNewTile", 1900, 10, 960, 0, false},
      {"AcrossTheSouthBorder", 1000, -1000, 960, -960, true},
  };
  for (const move_case& m : moves) {
    // Marked anew in each round, since a refill in the round before clears the marks.
    mark_tiles();
    place_camera(m.x, 10, m.z);
    t().frame_move();
    EXPECT_FLOAT_EQ(t().origin_offset.x, m.origin_x) << m.name;
    EXPECT_FLOAT_EQ(t().origin_offset.z, m.origin_z) << m.name;
    EXPECT_EQ(no_tile_marked(), m.refilled) << m.name;
    EXPECT_EQ(tiles_marked(), !m.refilled) << m.name;
  }
  // A raised flag re-aligns without a move.
  mark_tiles();
  t().origin_dirty = true;
  t().frame_move();
  EXPECT_TRUE(no_tile_marked());
}

TEST_F(TerrainFrame, WithTheOffsetTheGridLiesAheadOfTheCamera) {
  g_app.use_offset = true;
  struct look_case {
    const char* name;
    vec3 forward;
    float origin_x, origin_z;
  };
  // Half the extent (7200) ahead, snapped to 960-m tiles: 6720.
  const look_case looks[] = {{"North", {0, 0, 1}, 0, 6720}, {"East", {1, 0, 0}, 6720, 0}, {"South", {0, 0, -1}, 0, -6720}};
  for (const look_case& l : looks) {
    // Reset and flagged, so that a look is not judged from the grid the last one left.
    t().origin_offset = {0, 0, 0};
    t().origin_dirty = true;
    // Row 2 of the camera matrix is its forward direction; place_camera then sets the position and
    // leaves this row alone.
    camera.m[2][0] = l.forward.x;
    camera.m[2][1] = l.forward.y;
    camera.m[2][2] = l.forward.z;
    place_camera(0, 10, 0);
    t().frame_move();
    EXPECT_FLOAT_EQ(t().origin_offset.x, l.origin_x) << l.name;
    EXPECT_FLOAT_EQ(t().origin_offset.z, l.origin_z) << l.name;
  }
  // Looking north the camera stands one tile inside the grid's south edge.
  t().origin_dirty = true;
  // The last look was south, so the camera has to be turned north again.
  camera.m[2][0] = 0;
  camera.m[2][2] = 1;
  t().frame_move();
  // The south edge is at 6720 - 8 x 960 = -960, one tile behind the camera at z 0.
  EXPECT_FLOAT_EQ(0 - (t().origin_offset.z + t().near_tiles[0].offset_z), 960);
}

// One tile, the detail factor and origin height it is judged with, and the step it must get. A
// step is the number of grid cells to a quad.
struct lod_case {
  const char* name;
  int row, col;
  float lod_factor, origin_y;
  int step;
};
void PrintTo(const lod_case& c, std::ostream* os) { *os << c.name; }

class TerrainLodSteps : public TerrainFrame, public ::testing::WithParamInterface<lod_case> {};

TEST_P(TerrainLodSteps, GrowWithTheDistanceOfTheTile) {
  const lod_case& c = GetParam();
  t().lod_factor = c.lod_factor;
  g_scene_proxie.origin_y = c.origin_y;
  t().update_level_of_detail();
  const terrain_tile& tile = t().near_tiles[c.row * 16 + c.col];
  EXPECT_EQ(tile.step, c.step);
  // A step of 4 leaves 8 quads a side and 9 x 9 = 81 vertices; a step of 32 leaves one quad and 4
  // vertices.
  EXPECT_EQ(tile.quads, 32 / c.step);
  EXPECT_EQ(tile.vertex_count, static_cast<std::uint32_t>((32 / c.step + 1) * (32 / c.step + 1)));
}

// L = 960 x 4.8 = 4608 m; tile (i, j) has its low corner at (960 j - 7680, 960 i - 7680).
INSTANTIATE_TEST_SUITE_P(Tiles, TerrainLodSteps,
                         ::testing::Values(lod_case{"AtTheOrigin", 8, 8, 4.8f, 0, 1},
                                           lod_case{"Within4608", 8, 12, 4.8f, 0, 1},
                                           lod_case{"Beyond4608", 8, 13, 4.8f, 0, 2},
                                           lod_case{"Corner", 0, 0, 4.8f, 0, 4},
                                           lod_case{"HighAboveTheGrid", 8, 8, 4.8f, -20000, 16},
                                           lod_case{"CappedAtTheTileCells", 0, 0, 1, 0, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stitching

struct stitch_case {
  const char* name;
  // The code given to stitch_edge: 0 to 3 fit an edge to a neighbour of twice the step, 4 to 7
  // pull an edge straight between its corners, and 8 must change nothing.
  int edge;
  // The expected lattice from the original heights.
  void (*expect)(const float (&in)[5][5], float (&out)[5][5]);
};
void PrintTo(const stitch_case& c, std::ostream* os) { *os << c.name; }

class TerrainStitch : public terrain_test, public ::testing::WithParamInterface<stitch_case> {};

TEST_P(TerrainStitch, RewritesOnlyTheEdgeHeights) {
  terrain_tile tile;
  ASSERT_TRUE(tile.create(4, 10, 1, &t()));  // 4 quads, 5 x 5 vertices
  float in[5][5], want[5][5];
  // The surface is curved both ways, so a stitched vertex differs from its old height. In row 0,
  // vertex 1 is 7, the mean of its neighbours 0 and 28 is 14, and the straight line to the corner
  // at 112 gives 28.
  terrain_vertex* v = lock(tile);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) v[i * 5 + j].position.y = in[i][j] = want[i][j] = static_cast<float>(3 * i * i + 7 * j * j + i * j);
  tile.vertex_buffer->unlock();
  // want begins as a copy of the original heights and takes only the case's changes, so comparing
  // all 25 vertices also catches a change away from the edge.
  GetParam().expect(in, want);
  tile.stitch_edge(GetParam().edge);
  const terrain_vertex* out = vertices(tile);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(out[i * 5 + j].position.y, want[i][j]) << i << "," << j;
  // Positions other than heights stay.
  EXPECT_FLOAT_EQ(out[7].position.x, 20);
}

using lattice = float[5][5];
// The first four cases move only the odd vertices. The even ones are those that a neighbour of
// twice the step has too, so the odd ones must lie on the line between them or the shared edge
// would show a crack.
INSTANTIATE_TEST_SUITE_P(
    Edges, TerrainStitch,
    ::testing::Values(
        stitch_case{"LowX", 0,
                    [](const lattice& in, lattice& out) {
                      // Column 0 holds 0, 3, 12, 27, 48, so vertex 1 becomes 6 and vertex 3
                      // becomes 30.
                      out[1][0] = (in[0][0] + in[2][0]) / 2;
                      out[3][0] = (in[2][0] + in[4][0]) / 2;
                    }},
        stitch_case{"HighX", 1,
                    [](const lattice& in, lattice& out) {
                      out[1][4] = (in[0][4] + in[2][4]) / 2;
                      out[3][4] = (in[2][4] + in[4][4]) / 2;
                    }},
        stitch_case{"HighZ", 2,
                    [](const lattice& in, lattice& out) {
                      out[4][1] = (in[4][0] + in[4][2]) / 2;
                      out[4][3] = (in[4][2] + in[4][4]) / 2;
                    }},
        stitch_case{"LowZ", 3,
                    [](const lattice& in, lattice& out) {
                      out[0][1] = (in[0][0] + in[0][2]) / 2;
                      out[0][3] = (in[0][2] + in[0][4]) / 2;
                    }},
        stitch_case{"StraightHighZ", 4,
                    [](const lattice& in, lattice& out) {
                      // The corners stay, and each vertex between them is weighted by its share of
                      // the way: j = 1 takes three quarters of in[4][0] and one quarter of
                      // in[4][4].
                      for (int j = 1; j < 4; ++j) out[4][j] = (1 - j / 4.0f) * in[4][0] + j / 4.0f * in[4][4];
                    }},
        stitch_case{"StraightLowZ", 5,
                    [](const lattice& in, lattice& out) {
                      for (int j = 1; j < 4; ++j) out[0][j] = (1 - j / 4.0f) * in[0][0] + j / 4.0f * in[0][4];
                    }},
        stitch_case{"StraightLowX", 6,
                    [](const lattice& in, lattice& out) {
                      for (int i = 1; i < 4; ++i) out[i][0] = (1 - i / 4.0f) * in[0][0] + i / 4.0f * in[4][0];
                    }},
        stitch_case{"StraightHighX", 7,
                    [](const lattice& in, lattice& out) {
                      for (int i = 1; i < 4; ++i) out[i][4] = (1 - i / 4.0f) * in[0][4] + i / 4.0f * in[4][4];
                    }},
        stitch_case{"Unknown", 8, [](const lattice&, lattice&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes round the four sides of the inner 14 x 14 tiles. Where the neighbour has exactly twice the
// step, the odd vertices must be the mean of those beside them; on other sides, a ratio of four
// included, they must keep the height of the ground.
TEST_F(TerrainFrame, LevelOfDetailStitchesOnlyTowardNeighboursOfTwiceTheStep) {
  // A rough grid under the whole near grid: grid column = 32 j + vertex column x step.
  std::vector<std::int16_t> g(600 * 600);
  for (int r = 0; r < 600; ++r)
    for (int c = 0; c < 600; ++c) g[static_cast<std::size_t>(r * 600 + c)] = static_cast<std::int16_t>((r * 37 + c * 91) % 200);
  set_grid(600, 600, g, 30);
  // Puts grid cell (0, 0) under the low corner of tile (0, 0) at -7680. The near grid's 16 x 32 =
  // 512 cells then lie within the 600, so sample stays inside the array.
  g_scene_proxie.origin_x = g_scene_proxie.origin_z = 256 * 30;
  t().lod_factor = 0.7f;  // steps 1, 2, 4, 16, 32 outward: ratios of two and of four
  t().update_level_of_detail();
  // Works out from the source grid the height that vertex (i, j) has without stitching; vertices
  // are s cells apart.
  auto sample = [&](int ti, int tj, int i, int j) {
    const int s = t().near_tiles[ti * 16 + tj].step;
    return static_cast<float>(g[static_cast<std::size_t>((32 * ti + i * s) * 600 + 32 * tj + j * s)]);
  };
  auto step_of = [&](int ti, int tj) { return t().near_tiles[ti * 16 + tj].step; };
  int twice = 0, other = 0;
  // Border tiles lack a neighbour on at least one side, so they are left out here, and the index
  // of a neighbour stays valid.
  for (int ti = 1; ti < 15; ++ti) {
    for (int tj = 1; tj < 15; ++tj) {
      const terrain_tile& tile = t().near_tiles[ti * 16 + tj];
      const terrain_vertex* v = vertices(tile);
      const int q = tile.quads, row = q + 1;
      // Side: neighbour, and the vertex (i, j) of the k-th vertex along it.
      struct side {
        int ni, nj;
        bool along_column;  // the side is a column of the lattice
        int fixed;
      };
      const side sides[] = {{ti, tj - 1, true, 0}, {ti, tj + 1, true, q}, {ti + 1, tj, false, q}, {ti - 1, tj, false, 0}};
      for (const side& s : sides) {
        // The finer tile is the one that adapts: seen from the coarser tile, the same border
        // counts as not stitched.
        const bool stitched = step_of(s.ni, s.nj) == 2 * tile.step;
        (stitched ? twice : other)++;
        // Corners and even vertices are the fixed points between which the odd ones are laid. A
        // tile of a single quad has no vertex between its corners, so the loop does not run for
        // it.
        for (int k = 1; k < q; k += 2) {
          const int i = s.along_column ? k : s.fixed, j = s.along_column ? s.fixed : k;
          const float y = v[i * row + j].position.y;
          if (stitched) {
            const float a = s.along_column ? v[(i - 1) * row + j].position.y : v[i * row + j - 1].position.y;
            const float b = s.along_column ? v[(i + 1) * row + j].position.y : v[i * row + j + 1].position.y;
            EXPECT_FLOAT_EQ(y, (a + b) / 2) << ti << "," << tj;
          } else {
            EXPECT_FLOAT_EQ(y, sample(ti, tj, i, j)) << ti << "," << tj;
          }
        }
      }
    }
  }
  // Both kinds of side must have turned up, or one branch above would have proved nothing.
  ASSERT_GT(twice, 0);
  ASSERT_GT(other, 0);
  // With L = 960 x 0.7 = 672 m, 1920 / 672 = 2.9 gives step 4 and 2880 / 672 = 4.3 gives step 16,
  // so the grid does hold a ratio of four between neighbours.
  ASSERT_EQ(step_of(8, 10), 4);
  ASSERT_EQ(step_of(8, 11), 16);
  // Border tiles below the full step meet the far ring with straight outer edges: the south
  // row and the west column of the corner tile, here at step 4.
  t().lod_factor = 4.8f;
  t().update_level_of_detail();
  const terrain_tile& corner = t().near_tiles[0];
  ASSERT_EQ(corner.step, 4);
  const terrain_vertex* v = vertices(corner);
  const int q = corner.quads, row = q + 1;
  // v[k] walks along row 0 and v[k * row] along column 0. Step 4 leaves 8 quads, so f goes from
  // 1/8 to 7/8 and the corners serve as end points.
  for (int k = 1; k < q; ++k) {
    const float f = static_cast<float>(k) / static_cast<float>(q);
    EXPECT_FLOAT_EQ(v[k].position.y, (1 - f) * v[0].position.y + f * v[q].position.y) << k;
    EXPECT_FLOAT_EQ(v[k * row].position.y, (1 - f) * v[0].position.y + f * v[q * row].position.y) << k;
  }
}

// ---------------------------------------------------------------- render switches and passes

// The world's pass entry points replaced by recorders that append their names to `ran`; the
// program's own come back at the end of the test (the recorders point into it).
class recorded_passes {
 public:
  // The recorders hold ran by reference, so the vector must be declared before this object in
  // order to outlive it.
  explicit recorded_passes(std::vector<std::string>& ran) {
    scene_proxie& w = g_scene_proxie;
    for (std::size_t i = 0; i < hooks.size(); ++i) {
      // Saved before it is overwritten, under the index the destructor uses to put it back.
      saved_[i] = w.*hooks[i].entry;
      w.*hooks[i].entry = [&ran, name = hooks[i].name] { ran.emplace_back(name); };
    }
  }
  // Also runs when an ASSERT leaves the test early, so no recorder stays behind with a reference
  // to a dead vector.
  ~recorded_passes() {
    for (std::size_t i = 0; i < hooks.size(); ++i) g_scene_proxie.*hooks[i].entry = saved_[i];
  }
  // A copy would put the hooks back at its own end, while the other object still counts on its
  // recorders.
  recorded_passes(const recorded_passes&) = delete;
  recorded_passes& operator=(const recorded_passes&) = delete;

 private:
  // The pointer to member lets one loop handle hooks of different names; name is what lands in
  // ran.
  struct hook {
    std::function<void()> scene_proxie::*entry;
    const char* name;
  };
  // The order here settles only the save slots; the order in which passes run comes from
  // prepare_render_passes.
  static constexpr std::array<hook, 7> hooks = {{{&scene_proxie::render_reflection_texture, "reflection"},
                                                 {&scene_proxie::render_refraction_texture, "refraction"},
                                                 {&scene_proxie::update_height_maps, "height maps"},
                                                 {&scene_proxie::render_shadow_cascades, "shadow cascades"},
                                                 {&scene_proxie::render_screen_texture, "screen copy"},
                                                 {&scene_proxie::render_shore_wake_texture, "shore wake"},
                                                 {&scene_proxie::refresh_shadow_map, "shadow map"}}};
  std::array<std::function<void()>, hooks.size()> saved_;
};

// One render target and the pause, put back at the end of a test that replaces or changes them.
class restored_target {
 public:
  // Takes the texture and the pause as they are now, so it has to be made before the test changes
  // either.
  explicit restored_target(int slot)
      : slot_(slot), target_(g_scene_proxie.render_targets[slot].texture), paused_(g_app.paused) {}
  ~restored_target() {
    g_scene_proxie.render_targets[slot_].texture = target_;
    g_app.paused = paused_;
  }
  restored_target(const restored_target&) = delete;
  restored_target& operator=(const restored_target&) = delete;

 private:
  int slot_;
  gfx::texture_ptr target_;
  bool paused_;
};

// The camera and switches of one frame, with the world flags and passes they must give. altitude
// and clearance are set apart, so a case can be high above the sea yet close to the ground.
struct flag_case {
  const char* name;
  float altitude, clearance;
  bool above_water, night, refmap, refrac, far_from_water, night_vision;
  // camera_low_over_water, dense_altitude_active, below_shadow_altitude, water_nearby, waves_on,
  // reflections_on, caustics_on, shadows_on
  bool flags[8];
  // Compared as a whole sequence, so a pass that is missing, repeated or out of order fails the
  // case.
  std::vector<std::string> passes;
};
void PrintTo(const flag_case& c, std::ostream* os) { *os << c.name; }

class TerrainPasses : public terrain_test, public ::testing::WithParamInterface<flag_case> {};

TEST_P(TerrainPasses, FlagsAndPassesFollowTheCameraAndTheSwitches) {
  const flag_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  std::vector<std::string> ran;
  const recorded_passes recorders(ran);
  // Dry ground 100 m above the water for 3000 m on each side of the camera, well beyond the wave
  // reach of 1024 m. The cases that load no grid count as having water nearby.
  if (c.far_from_water) set_grid(200, 200, std::vector<std::int16_t>(200 * 200, 100), 30);
  place_camera(3000, c.altitude, 3000);
  w.camera_height_above_surface = c.clearance;
  w.camera_above_water = c.above_water;
  w.night = c.night;
  w.dense_alt = 100;
  w.shadow_alt = 500;
  // With this off, night vision is what asks for the screen copy.
  w.screen_copy_wanted = false;
  g_app.use_caustics = g_app.use_shadow = g_app.use_dense = true;
  g_app.night_vision = c.night_vision;
  t().use_refmap = c.refmap;
  t().use_refrac = c.refrac;
  t().use_waves = true;
  t().prepare_render_passes();
  EXPECT_FLOAT_EQ(t().wave_reach, 1024);
  EXPECT_FLOAT_EQ(t().camera_height, c.altitude);
  // Above 1 the camera is higher than the waves reach: HighAboveTheWaves has 2000 / 1024 = 1.95,
  // and its waves are off although water is nearby.
  EXPECT_FLOAT_EQ(t().camera_wave_ratio, c.altitude / 1024);
  // got, names and the case's flags share one index, so a new flag must go into the same place in
  // all three.
  const bool got[8] = {w.camera_low_over_water, w.dense_altitude_active, w.below_shadow_altitude, w.water_nearby,
                       w.waves_on,              w.reflections_on,        w.caustics_on,           w.shadows_on};
  const char* names[8] = {"low", "dense", "below shadow", "water nearby", "waves", "reflections", "caustics", "shadows"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], c.flags[k]) << names[k];
  EXPECT_EQ(ran, c.passes);
}

// The passes go with the flags: height maps with dense_altitude_active, shadow cascades with
// shadows_on, shore wake and shadow map with waves_on. One of the two water pictures is enough for
// reflections_on, as RefractionAlone shows; CausticsUnderWater has neither and gets false.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainPasses,
    ::testing::Values(
        flag_case{"AllSevenInOrder", 50, 50, true, false, true, true, false, true,
                  {true, true, true, true, true, true, true, true},
                  {"height maps", "shadow cascades", "reflection", "refraction", "screen copy", "shore wake",
                   "shadow map"}},
        flag_case{"NightKeepsShadowsOff", 50, 50, true, true, true, true, false, false,
                  {true, true, true, true, true, true, true, false},
                  {"height maps", "reflection", "refraction", "shore wake", "shadow map"}},
        flag_case{"RefractionAlone", 50, 50, true, false, false, true, false, false,
                  {true, true, true, true, true, true, true, true},
                  {"height maps", "shadow cascades", "refraction", "shore wake", "shadow map"}},
        flag_case{"CausticsUnderWater", -20, 300, false, false, false, false, false, false,
                  {true, false, true, true, true, false, true, false},
                  {"shore wake", "shadow map"}},
        flag_case{"HighAboveTheWaves", 2000, 2000, true, false, true, true, false, false,
                  {false, false, false, true, false, false, false, true},
                  {"shadow cascades"}},
        flag_case{"FarFromWater", 150, 50, true, false, true, true, true, false,
                  {true, true, true, false, false, false, false, true},
                  {"height maps", "shadow cascades"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Paused, with nothing the passes read changed, the pictures of the last passes still hold: no
// pass is drawn again, but for the height maps, which follow the camera by themselves. A moved
// camera, another sun, a new target or the simulation running on brings them back.
TEST_F(terrain_test, PausedAndUnchangedFramesDrawNoPassAgain) {
  scene_proxie& w = g_scene_proxie;
  std::vector<std::string> ran;
  const recorded_passes recorders(ran);
  const restored_target restore(5);
  place_camera(3000, 50, 3000);
  w.camera_height_above_surface = 50;
  w.camera_above_water = true;
  w.dense_alt = 100;
  w.shadow_alt = 500;
  g_app.use_caustics = g_app.use_shadow = g_app.use_dense = true;
  t().use_refmap = t().use_refrac = t().use_waves = true;
  const std::vector<std::string> all = {"height maps", "shadow cascades", "reflection", "refraction",
                                        "shore wake", "shadow map"};
  // Draws one frame and returns a copy of its passes; the clearing keeps each expectation to that
  // frame alone.
  auto passes = [&] {
    ran.clear();
    t().prepare_render_passes();
    return ran;
  };
  g_app.paused = true;
  EXPECT_EQ(passes(), all) << "the first frame draws them all";
  EXPECT_EQ(passes(), std::vector<std::string>{"height maps"});
  EXPECT_EQ(passes(), std::vector<std::string>{"height maps"});
  // One metre along z is enough to make all the pictures stale.
  place_camera(3000, 50, 3001);
  EXPECT_EQ(passes(), all) << "the camera moved";
  EXPECT_EQ(passes(), std::vector<std::string>{"height maps"});
  gfx::light sun = w.sun_record();
  sun.direction.x += 0.1f;
  const gfx::light saved_sun = w.sun_light;
  gfx::light* saved_sky_light = w.sky_light;
  // sky_light points to a local from here on, so it has to be put back before the test ends.
  w.sky_light = &sun;
  EXPECT_EQ(passes(), all) << "the sun moved";
  w.sky_light = saved_sky_light;
  w.sun_light = saved_sun;
  // Uses up the redraw caused by putting the sun back. Without it the next expectation would pass
  // whether or not the new target was noticed.
  passes();
  gfx::texture_ptr made;
  ASSERT_EQ(g_app.device->create_texture(4, 4, 1, gfx::usage::render_target, gfx::format::x8r8g8b8,
                                         gfx::pool::default_pool, made),
            gfx::ok);
  w.render_targets[5].texture = made;
  EXPECT_EQ(passes(), all) << "a target made again holds no picture";
  // The last paused frame drew both water pictures, so the turns begin with the reflection.
  g_app.paused = false;
  // Time runs: the clouds and waves move (the water pictures taking turns, the view steady).
  EXPECT_EQ(passes(), (std::vector<std::string>{"height maps", "shadow cascades", "reflection", "shore wake",
                                                "shadow map"}));
  EXPECT_EQ(passes(), (std::vector<std::string>{"height maps", "shadow cascades", "refraction", "shore wake",
                                                "shadow map"}));
}

// While the simulation runs and the view goes on from the last frame's, the reflection and
// refraction take turns, one drawn a frame; a frame whose view or pictures do not go on from
// the last frame's draws both.
struct water_turn_case {
  const char* name;
  // The camera is handed over as an argument because it is a protected member of the fixture, out
  // of reach for the lambdas in the case list.
  std::function<void(terrain_test&, mat4& camera)> change;
  // next tells whether the change broke the turns, and after tells where they go on.
  std::vector<std::string> next, after;  // the water pictures of the two frames after the change
};
void PrintTo(const water_turn_case& c, std::ostream* os) { *os << c.name; }

class TerrainWaterTurns : public terrain_test, public ::testing::WithParamInterface<water_turn_case> {};

TEST_P(TerrainWaterTurns, ReflectionAndRefractionTakeTurnsWhileTheViewGoesOn) {
  scene_proxie& w = g_scene_proxie;
  std::vector<std::string> ran;
  const recorded_passes recorders(ran);
  // Guards slot 6 and the pause, which TargetMadeAgain and Paused change.
  const restored_target restore(6);
  camera = mat4::identity();
  place_camera(3000, 20, 3000);
  w.camera_height_above_surface = 20;
  w.camera_above_water = true;
  w.dense_alt = 100;
  w.shadow_alt = 500;
  g_app.paused = false;
  g_app.use_caustics = g_app.use_shadow = g_app.use_dense = true;
  t().use_refmap = t().use_refrac = t().use_waves = true;
  // Draws one frame and keeps only the two water pictures; the other passes run as well but do not
  // matter here.
  auto water = [&] {
    ran.clear();
    t().prepare_render_passes();
    std::vector<std::string> drawn;
    for (const std::string& pass : ran)
      if (pass == "reflection" || pass == "refraction") drawn.push_back(pass);
    return drawn;
  };
  using list = std::vector<std::string>;
  const list both = {"reflection", "refraction"};
  // Four frames bring the turns to a known point: both, reflection, refraction, reflection. A view
  // that goes on therefore gets the refraction next, while a broken one gets both and starts again
  // with the reflection.
  EXPECT_EQ(water(), both) << "the first frame draws both";
  EXPECT_EQ(water(), list{"reflection"});
  EXPECT_EQ(water(), list{"refraction"});
  place_camera(3000.5f, 20, 3000);
  EXPECT_EQ(water(), list{"reflection"}) << "half a metre on";
  const water_turn_case& c = GetParam();
  c.change(*this, camera);
  EXPECT_EQ(water(), c.next);
  EXPECT_EQ(water(), c.after);
}

// The cases hem in the limits of a view that goes on: half a metre and half a degree keep the
// turns, two metres and two degrees break them.
INSTANTIATE_TEST_SUITE_P(
    Changes, TerrainWaterTurns,
    ::testing::Values(
        water_turn_case{"Steady", [](terrain_test&, mat4&) {}, {"refraction"}, {"reflection"}},
        water_turn_case{"TurnedHalfADegree",
                        [](terrain_test&, mat4& cam) {
                          const mat4 at = cam;
                          // With the rotation on the left the camera turns on the spot: the
                          // rotation has no translation, so the position row of at comes through
                          // unchanged.
                          cam = mat4::rotation_y(0.5f * 3.14159265f / 180) * at;
                        },
                        {"refraction"},
                        {"reflection"}},
        water_turn_case{"MovedTwoMetres", [](terrain_test&, mat4& cam) { cam.m[3][0] = 3002.5f; },
                        {"reflection", "refraction"},
                        {"reflection"}},
        water_turn_case{"TurnedTwoDegrees",
                        [](terrain_test&, mat4& cam) {
                          const mat4 at = cam;
                          cam = mat4::rotation_y(2 * 3.14159265f / 180) * at;
                        },
                        {"reflection", "refraction"},
                        {"reflection"}},
        // Paused with nothing changed: the picture a frame old is drawn again, then neither.
        water_turn_case{"Paused", [](terrain_test&, mat4&) { g_app.paused = true; }, {"refraction"}, {}},
        water_turn_case{"TargetMadeAgain",
                        [](terrain_test&, mat4&) {
                          gfx::texture_ptr made;
                          // A failed ASSERT leaves only this lambda, so the test would still go on
                          // to the frames after it.
                          ASSERT_EQ(g_app.device->create_texture(4, 4, 1, gfx::usage::render_target,
                                                                 gfx::format::x8r8g8b8, gfx::pool::default_pool, made),
                                    gfx::ok);
                          g_scene_proxie.render_targets[6].texture = made;
                        },
                        {"reflection", "refraction"},
                        {"reflection"}},
        water_turn_case{"CausticsSwitchedOff", [](terrain_test&, mat4&) { g_app.use_caustics = false; },
                        {"reflection", "refraction"},
                        {"reflection"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- life

TEST_F(terrain_test, StartInstallsTheQueriesAndReleaseTakesEverythingBack) {
  t().start();
  ASSERT_NE(t().near_tiles, nullptr);
  ASSERT_TRUE(g_scene_proxie.terrain_query);
  // The grid comes after start, so the installed query must read the terrain's present arrays.
  // Flat ground gives 12 wherever in its cell the point falls.
  set_grid(4, 4, std::vector<std::int16_t>(16, 12));
  float h = 0;
  g_scene_proxie.terrain_height(15, 15, h);
  EXPECT_FLOAT_EQ(h, 12);
  g_scene_proxie.terrain_height_lowered(15, 15, h, 3);
  EXPECT_FLOAT_EQ(h, 12);
  // The world asks the terrain's texture map: texture 2 sits beside the camera.
  set_grid(10, 10, {}, 10);
  // Row 5, column 6 covers x 60 to 70 and z 50 to 60, the cell east of the camera's at (55, 55).
  // The query takes a bit mask: 1 << 2 asks for texture 2, and the rest of the map is texture 0,
  // so bit 3 finds nothing.
  t().texture_map[5 * 10 + 6] = 2;
  place_camera(55, 0, 55);
  EXPECT_TRUE(g_scene_proxie.texture_near_camera(1u << 2, 0));
  EXPECT_FALSE(g_scene_proxie.texture_near_camera(1u << 3, 0));
  t().release();
  // The queries must go together with the arrays, or the world would go on asking a terrain that
  // has no data.
  EXPECT_FALSE(g_scene_proxie.terrain_query);
  EXPECT_FALSE(g_scene_proxie.terrain_lowered_query);
  EXPECT_FALSE(g_scene_proxie.texture_near_camera_query);
  EXPECT_EQ(t().near_tiles, nullptr);
  EXPECT_EQ(t().far_tiles, nullptr);
  EXPECT_EQ(t().elevations, nullptr);
  EXPECT_EQ(t().rows, 0);
  // A second release must pass without harm, with the arrays already null.
  t().release();
}

TEST_F(terrain_test, TheWorldsWaterQueryAnswersStillWaterForAPointThatIsNoNumber) {
  t().start();
  scene_proxie& w = g_scene_proxie;
  // Kept by hand, since the fixture's saved fields do not include waves_on.
  const bool waves = w.waves_on;
  w.waves_on = true;
  // Waves have to be on and synthesized, or the still level could simply be the answer of a calm
  // sea.
  t().synthesize_waves();
  // Differs from the 0 in h, so the first answer must really have been written.
  w.water_level = 2;
  float h = 0;
  // 3e38 is finite but near the float limit of about 3.4e38, so it covers coordinates far too
  // large for a cell index. Each value is tried in both coordinates.
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
    w.water_height(v, 5, h);
    EXPECT_EQ(h, 2) << v;
    w.water_height(5, v, h);
    EXPECT_EQ(h, 2) << v;
  }
  w.waves_on = waves;
  t().release();
}

// Needs a terrain on which nothing has been called yet, as terrain_test provides; TerrainFrame
// would already have built the tiles.
TEST_F(terrain_test, ConstructionSetsTheInitialValuesAndAllocatesNothing) {
  const terrain& tr = t();
  EXPECT_FLOAT_EQ(tr.material.diffuse.r, 1);
  EXPECT_FLOAT_EQ(tr.material.specular.a, 1);
  EXPECT_FLOAT_EQ(tr.material.power, 50);
  EXPECT_TRUE(tr.origin_dirty);
  // The terrain's own member, which hides the one of the same name in its base sea; the cast at
  // the end reaches that one.
  EXPECT_FLOAT_EQ(tr.tile_size, 960);
  // 7.5 tiles of 960 m, each tile being 32 cells of 30 m.
  EXPECT_FLOAT_EQ(tr.half_extent, 7200);
  EXPECT_FLOAT_EQ(tr.cell_size, 30);
  EXPECT_FLOAT_EQ(tr.lod_factor, 4.8f);
  EXPECT_EQ(tr.max_array_num, 5000);
  EXPECT_FLOAT_EQ(tr.min_array_size, 100);
  EXPECT_TRUE(tr.use_refmap && tr.use_refrac && tr.use_waves && tr.use_objects_in_ref);
  EXPECT_EQ(tr.near_tiles, nullptr);
  EXPECT_EQ(tr.elevations, nullptr);
  // The sea part keeps its own wave sizes.
  EXPECT_FLOAT_EQ(static_cast<const sea&>(tr).tile_size, 128);
}

}  // namespace
