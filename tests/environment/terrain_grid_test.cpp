// The elevation grid: the header and data files, the stretch of each row, the sea floor beyond
// the coast, the height and normal queries and the water search ahead of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "environment/terrain_fixture.h"

namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

struct header_values {
  std::string title = "Bay";
  std::string format = "int16";
  std::string west = "10", south = "0", east = "10.02", north = "0.01";
  std::string rows = "4", cols = "6";
  std::string minimum = "-20", maximum = "300", nodata = "-9999";
};

std::string header_text(const header_values& h) {
  return "file_title = " + h.title + "\ndata_format = " + h.format + "\nmap_projection = Lat/Lon\nleft_map_x = " +
         h.west + "\nlower_map_y = " + h.south + "\nright_map_x = " + h.east + "\nupper_map_y = " + h.north +
         "\nnumber_of_rows = " + h.rows + "\nnumber_of_columns = " + h.cols +
         "\nelev_m_unit = meters\nelev_m_minimum = " + h.minimum + "\nelev_m_maximum = " + h.maximum +
         "\nelev_m_missing_flag = " + h.nodata + "\n";
}

std::string data_bytes(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

class TerrainImport : public terrain_test {
 protected:
  void write_scenery(const header_values& h, const std::vector<int>& data, const char* name = "bay") {
    g_scene_proxie.scenery_name = name;
    tree->file(std::string("scenery/") + name + "/elev.hdr", header_text(h));
    tree->file(std::string("scenery/") + name + "/elev.bin", data_bytes(data));
  }
  std::int16_t cell(int r, int c) { return t().elevations[r * t().cols + c]; }
};

TEST_F(TerrainImport, HeaderWordsSetTheBoxSizeAndDepths) {
  write_scenery(header_values{}, std::vector<int>(24, 7));
  ASSERT_TRUE(t().import_elevations(true));
  EXPECT_EQ(t().rows, 4);
  EXPECT_EQ(t().cols, 6);
  EXPECT_FLOAT_EQ(t().west, 10);
  EXPECT_FLOAT_EQ(t().east, 10.02f);
  EXPECT_FLOAT_EQ(t().south, 0);
  EXPECT_FLOAT_EQ(t().north, 0.01f);
  EXPECT_EQ(t().nodata, -9999);
  EXPECT_FALSE(t().has_depth);
  const float cell_size = 0.01f * 111120 / 4;
  EXPECT_FLOAT_EQ(t().cell_size, cell_size);
  EXPECT_FLOAT_EQ(g_scene_proxie.outside_depth, -3 * cell_size);
  EXPECT_FLOAT_EQ(t().tile_size, 32 * cell_size);
  EXPECT_FLOAT_EQ(t().half_extent, 7.5f * 32 * cell_size);
  // The extremes come from the cells, never inside -64 .. 1024.
  EXPECT_FLOAT_EQ(t().max_elevation, 1024);
  EXPECT_FLOAT_EQ(t().min_elevation, static_cast<float>(static_cast<int>(-3 * cell_size)));
}

struct depth_case {
  const char* name;
  const char* title;
  const char* minimum;
  bool has_depth;
};
void PrintTo(const depth_case& c, std::ostream* os) { *os << c.name; }

class TerrainHasDepth : public TerrainImport, public ::testing::WithParamInterface<depth_case> {};

TEST_P(TerrainHasDepth, FromTheTitleOrAMinimumAboveTwo) {
  header_values h;
  h.title = GetParam().title;
  h.minimum = GetParam().minimum;
  write_scenery(h, std::vector<int>(24, 0));
  ASSERT_TRUE(t().import_elevations(true));
  EXPECT_EQ(t().has_depth, GetParam().has_depth);
  // With depths the sea floor is left as the file gives it.
  const std::int16_t before = cell(1, 2);
  t().set_edge_depth();
  EXPECT_EQ(cell(1, 2) == before, GetParam().has_depth);
}

INSTANTIATE_TEST_SUITE_P(Headers, TerrainHasDepth,
                         ::testing::Values(depth_case{"Plain", "Bay", "-20", false},
                                           depth_case{"Title", "Bay_has_depth", "-20", true},
                                           depth_case{"MinimumThree", "Bay", "3", true},
                                           depth_case{"MinimumTwo", "Bay", "2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainImport, MissingValuesAndValuesBeyondTenKilometresBecomeZero) {
  // Row 0 lies on the equator: no stretch, and only the two outer columns take the default depth.
  write_scenery(header_values{}, {1, 10001, -10001, 10000, -9999, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(t().import_elevations(true));
  const auto deep = static_cast<std::int16_t>(static_cast<int>(g_scene_proxie.outside_depth));
  EXPECT_EQ(cell(0, 0), deep);
  EXPECT_EQ(cell(0, 1), 0);
  EXPECT_EQ(cell(0, 2), 0);
  EXPECT_EQ(cell(0, 3), 10000);
  EXPECT_EQ(cell(0, 4), 0);
  EXPECT_EQ(cell(0, 5), deep);
  EXPECT_FLOAT_EQ(t().max_elevation, 10000);
}

TEST_F(TerrainImport, RowsAwayFromTheEquatorAreStretchedAboutTheirMiddle) {
  // At 60 degrees each row doubles in width: column j reads source column 2 (j - 4) + 4.
  header_values h;
  h.south = "60";
  h.north = "60.0001";
  h.rows = "1";
  h.cols = "8";
  write_scenery(h, {0, 100, 200, 300, 400, 500, 600, 700});
  ASSERT_TRUE(t().import_elevations(true));
  const auto deep = static_cast<std::int16_t>(static_cast<int>(g_scene_proxie.outside_depth));
  for (int j : {0, 1, 6, 7}) EXPECT_EQ(cell(0, j), deep) << j;
  EXPECT_NEAR(cell(0, 3), 200, 1);
  EXPECT_NEAR(cell(0, 4), 400, 1);
  EXPECT_NEAR(cell(0, 5), 600, 1);

  // At the equator the same row keeps all but its outer columns.
  h.south = "0";
  h.north = "0.0001";
  write_scenery(h, {0, 100, 200, 300, 400, 500, 600, 700}, "equator");
  ASSERT_TRUE(t().import_elevations(true));
  for (int j = 1; j < 7; ++j) EXPECT_EQ(cell(0, j), 100 * j) << j;
}

TEST_F(TerrainImport, AShortDataFileLeavesTheRestZeroAndSaysHowMuchWasMissing) {
  header_values h;
  h.rows = "3";
  h.cols = "4";
  write_scenery(h, {5, 5, 5, 5, 9});
  ASSERT_TRUE(t().import_elevations(true));
  EXPECT_EQ(cell(0, 1), 5);
  EXPECT_EQ(cell(1, 1), 0);
  EXPECT_EQ(cell(2, 2), 0);
  EXPECT_TRUE(logged("elev.bin ends 7 values short of 3 x 4"));
}

TEST_F(TerrainImport, WithoutHeaderOrDataNothingIsRead) {
  g_scene_proxie.scenery_name = "empty";
  tree->folder("scenery/empty");
  EXPECT_FALSE(t().import_elevations(true));
  EXPECT_EQ(t().rows, 0);
  EXPECT_EQ(t().elevations, nullptr);
  // A header alone gives flat land at sea level.
  tree->file("scenery/empty/a.hdr", header_text(header_values{}));
  EXPECT_FALSE(t().import_elevations(true));
  ASSERT_NE(t().elevations, nullptr);
  for (int k = 0; k < 24; ++k) EXPECT_EQ(t().elevations[k], 0);
}

struct bad_header_case {
  const char* name;
  header_values header;
  const char* line;
};
void PrintTo(const bad_header_case& c, std::ostream* os) { *os << c.name; }

header_values with(void (*edit)(header_values&)) {
  header_values h;
  edit(h);
  return h;
}

class TerrainBadHeader : public TerrainImport, public ::testing::WithParamInterface<bad_header_case> {};

TEST_P(TerrainBadHeader, IsRefusedWithALineNamingTheFile) {
  write_scenery(GetParam().header, std::vector<int>(24, 1));
  EXPECT_FALSE(t().import_elevations(true));
  EXPECT_EQ(t().rows, 0);
  EXPECT_EQ(t().cols, 0);
  EXPECT_EQ(t().elevations, nullptr);
  EXPECT_TRUE(logged("elev.hdr")) << g_app.log_text;
  EXPECT_TRUE(logged(GetParam().line)) << g_app.log_text;
  // Every query then answers as outside.
  float h = 0;
  t().height_at(5, 5, &h);
  EXPECT_EQ(h, g_scene_proxie.outside_depth);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TerrainBadHeader,
    ::testing::Values(
        bad_header_case{"NoRows", with([](header_values& h) { h.rows = "0"; }), "grid of 0 rows"},
        bad_header_case{"NegativeColumns", with([](header_values& h) { h.cols = "-6"; }), "and -6 columns"},
        bad_header_case{"TooManyCells", with([](header_values& h) { h.rows = h.cols = "10000"; }), "grid of 10000 rows"},
        bad_header_case{"EmptyWidth", with([](header_values& h) { h.east = h.west; }), "empty or invalid box"},
        bad_header_case{"EmptyHeight", with([](header_values& h) { h.north = h.south; }), "empty or invalid box"},
        bad_header_case{"OtherFormat", with([](header_values& h) { h.format = "float32"; }), "\"float32\", not int16"},
        bad_header_case{"Truncated", with([](header_values& h) { h.nodata = ""; }), "38 words"},
        // Each side is checked alone, before the two are multiplied or narrowed.
        bad_header_case{"RowsBeyondAnyInteger", with([](header_values& h) { h.rows = "99999999999999999999"; }),
                        "grid of 99999999999999999999 rows"},
        bad_header_case{"ColumnsOfTwoToThe32", with([](header_values& h) { h.cols = "4294967296"; }),
                        "and 4294967296 columns"},
        bad_header_case{"SidesWhoseProductOverflows",
                        with([](header_values& h) { h.rows = h.cols = "3037000500"; }), "grid of 3037000500 rows"},
        bad_header_case{"OneRowPastTheLargestSide", with([](header_values& h) { h.rows = "67108865"; h.cols = "1"; }),
                        "grid of 67108865 rows"},
        bad_header_case{"NorthBelowSouth", with([](header_values& h) { std::swap(h.north, h.south); }),
                        "empty or invalid box"},
        bad_header_case{"EastBelowWest", with([](header_values& h) { std::swap(h.east, h.west); }),
                        "empty or invalid box"},
        bad_header_case{"BeyondThePole", with([](header_values& h) { h.north = "1e30"; }), "empty or invalid box"}),
    [](const auto& info) { return std::string(info.param.name); });

// A header refused for its data format frees the grid loaded before, and none of its own values
// is taken: the box, cell size and outside depth of that grid stay the base of the conversions.
TEST_F(TerrainImport, AnotherFormatFreesAGridAlreadyLoadedAndTakesNoneOfItsValues) {
  write_scenery(header_values{}, std::vector<int>(24, 1));
  ASSERT_TRUE(t().import_elevations(false));
  const float cell_size = t().cell_size, depth = g_scene_proxie.outside_depth;
  float east = 0, north = 0;
  t().grid_to_geo(500, 300, &east, &north);
  header_values h;
  h.format = "int32";
  h.west = "-70", h.east = "-60", h.south = "40", h.north = "41";
  h.rows = "20", h.cols = "30";
  write_scenery(h, std::vector<int>(600, 1), "other");
  EXPECT_FALSE(t().import_elevations(false));
  EXPECT_EQ(t().elevations, nullptr);
  EXPECT_EQ(t().rows, 0);
  EXPECT_EQ(t().cols, 0);
  EXPECT_FLOAT_EQ(t().west, 10);
  EXPECT_FLOAT_EQ(t().east, 10.02f);
  EXPECT_FLOAT_EQ(t().south, 0);
  EXPECT_FLOAT_EQ(t().north, 0.01f);
  EXPECT_FLOAT_EQ(t().cell_size, cell_size);
  EXPECT_FLOAT_EQ(g_scene_proxie.outside_depth, depth);
  float east_after = 0, north_after = 0;
  t().grid_to_geo(500, 300, &east_after, &north_after);
  EXPECT_FLOAT_EQ(east_after, east);
  EXPECT_FLOAT_EQ(north_after, north);
}

TEST_F(TerrainImport, ASecondGridOfAnotherSizeGetsItsOwnStorage) {
  write_scenery(header_values{}, std::vector<int>(24, 1));
  ASSERT_TRUE(t().import_elevations(false));
  header_values h;
  h.rows = "20";
  h.cols = "30";
  write_scenery(h, std::vector<int>(600, 3), "larger");
  ASSERT_TRUE(t().import_elevations(false));
  EXPECT_NEAR(t().elevations[19 * 30 + 15], 3, 1);
}

TEST_F(TerrainImport, AHeaderLongerThanAnyHeaderIsReadOnlyAsFarAsItsWordsGo) {
  // A sparse file far beyond what a header holds: its 39 words stand at its start.
  write_scenery(header_values{}, std::vector<int>(24, 7));
  tree->file("scenery/bay/elev.hdr", header_text(header_values{}));
  tree->grow("scenery/bay/elev.hdr", std::uintmax_t{256} << 20);
  ASSERT_TRUE(t().import_elevations(true));
  EXPECT_EQ(t().rows, 4);
  EXPECT_TRUE(logged("elev.hdr is longer than the 65536 bytes a file of its kind can need")) << g_app.log_text;
}

// ---------------------------------------------------------------- sea floor

TEST_F(terrain_test, SeaFloorFallsFromTheShoreToTheDefaultDepth) {
  // 30-m cells: default depth -90, shore depth -9; land in the middle and one cell at (1, 4).
  std::vector<std::int16_t> g(36, 0);
  g[2 * 6 + 2] = g[2 * 6 + 3] = g[3 * 6 + 2] = g[3 * 6 + 3] = 50;
  g[1 * 6 + 4] = 20;
  set_grid(6, 6, g, 30);
  g_scene_proxie.outside_depth = -90;
  t().set_edge_depth();
  const std::vector<std::int16_t> expected = {
      -90, -90, -90, -90, -90, -90,  //
      -90, -49, -9,  -9,  -48, -90,  //
      -90, -9,  4,   1,   -9,  -90,  //
      -90, -9,  1,   0,   -9,  -90,  //
      -90, -49, -9,  -9,  -49, -90,  //
      -90, -90, -90, -90, -90, -90};
  for (int k = 0; k < 36; ++k) EXPECT_EQ(t().elevations[k], expected[static_cast<std::size_t>(k)]) << k;
}

// ---------------------------------------------------------------- queries

// A 4 x 4 grid of 10-m cells whose cell (0, 0) has the corners 0, 10 (east), 20 (north), 40.
class TerrainQueries : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    set_grid(4, 4, {0, 10, 10, 10, 20, 40, 40, 40, 20, 40, 40, 40, 20, 40, 40, 40});
  }
};

struct height_case {
  const char* name;
  float gx, gz;  // grid cells
  float height;
};
void PrintTo(const height_case& c, std::ostream* os) { *os << c.name; }

class TerrainHeight : public TerrainQueries, public ::testing::WithParamInterface<height_case> {};

TEST_P(TerrainHeight, InterpolatesOnTheTriangleUnderThePoint) {
  const height_case& c = GetParam();
  // Through a moved origin: world = grid - origin, heights less the origin's y.
  g_scene_proxie.origin_x = 3;
  g_scene_proxie.origin_z = -4;
  g_scene_proxie.origin_y = 2;
  float h = 0;
  t().height_at(c.gx * 10 - 3, c.gz * 10 + 4, &h);
  EXPECT_NEAR(h, c.height - 2, 1e-3f);
  t().height_at_lowered(c.gx * 10 - 3, c.gz * 10 + 4, &h, 5);
  EXPECT_NEAR(h, c.height - 2, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, TerrainHeight,
    ::testing::Values(height_case{"Corner", 0, 0, 0}, height_case{"TriangleA", 0.3f, 0.2f, 9},
                      height_case{"TriangleB", 0.2f, 0.3f, 10}, height_case{"Diagonal", 0.5f, 0.5f, 20},
                      height_case{"LastInside", 2, 2, 40}, height_case{"PastTheLastColumn", 2.001f, 1, -100},
                      height_case{"PastTheLastRow", 1, 2.001f, -100}, height_case{"West", -0.001f, 1, -100},
                      height_case{"NotANumberX", nan_value, 1, -100}, height_case{"NotANumberZ", 1, nan_value, -100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainQueries, LevelledCornersAreLoweredOnlyForTheLoweredHeight) {
  t().flatten_map.reset(new std::uint8_t[16]());
  t().flatten_map[0] = 1;  // corner (0, 0)
  float plain = 0, lowered = 0;
  t().height_at(3, 2, &plain);
  t().height_at_lowered(3, 2, &lowered, 10);
  // Triangle A at fx 0.3, fz 0.2: the weight of corner (0, 0) is 1 - fx.
  EXPECT_NEAR(plain, 9, 1e-3f);
  EXPECT_NEAR(lowered, 9 - 10 * 0.7f, 1e-3f);
}

TEST_F(TerrainQueries, HeightOnTexturesAnswersMinusAMillionWhereNoArrayMayStand) {
  t().flatten_map.reset(new std::uint8_t[16]());
  t().texture_map[5] = 33;  // texture 33 is bit 1
  struct texture_case {
    const char* name;
    float x, z;
    std::uint32_t mask;
    float height;
  };
  const texture_case cases[] = {
      {"AllCornersOnTheMask", 13, 12, 3, 40},
      {"MaskZero", 13, 12, 0, terrain::no_height},
      {"OneCornerOnTheMask", 13, 12, 2, 40 - 5 * 0.3f},  // only corner (1, 1) keeps its height
      {"OnTheGridEdge", 0, 12, 1, terrain::no_height},
      {"LastColumn", 30, 12, 1, terrain::no_height},
      {"NotANumber", nan_value, 12, 1, terrain::no_height},
  };
  for (const texture_case& c : cases) {
    float h = 0;
    t().height_on_textures(c.x, c.z, c.mask, &h, 5);
    EXPECT_NEAR(h, c.height, 1e-3f) << c.name;
  }
  // A levelled corner and an object standing there both rule the point out.
  float h = 0;
  t().flatten_map[1 * 4 + 1] = 1;
  t().flatten_map[1 * 4 + 2] = 1;
  t().flatten_map[2 * 4 + 1] = 1;
  t().flatten_map[2 * 4 + 2] = 1;
  t().height_on_textures(13, 12, ~0u, &h, 5);
  EXPECT_EQ(h, terrain::no_height);
  t().flatten_map[1 * 4 + 1] = 0;
  t().height_on_textures(13, 12, ~0u, &h, 5);
  EXPECT_NE(h, terrain::no_height);
  g_scene_proxie.object_cover_query = [](float, float) { return true; };
  t().height_on_textures(13, 12, ~0u, &h, 5);
  EXPECT_EQ(h, terrain::no_height);
}

TEST_F(terrain_test, NormalsFollowTheSlopeAndStopOneCellEarlierAtTheEdges) {
  // A 6 x 6 grid rising 2 m per 10-m cell to the east.
  std::vector<std::int16_t> g;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) g.push_back(static_cast<std::int16_t>(2 * c));
  set_grid(6, 6, g);
  g_scene_proxie.origin_y = 1;
  const vec3 up{0, 1, 0}, slope = normalize(vec3{-2, 10, 0});
  struct normal_case {
    const char* name;
    float x, z;
    bool inside;  // for height_and_normal_at
    bool normal_inside;
  };
  const normal_case cases[] = {
      {"Middle", 25, 25, true, true},          {"LastForBoth", 30, 30, true, true},
      {"PastColsMinusThree", 30.1f, 25, false, true}, {"FirstColumn", 5, 25, false, false},
      {"FirstRow", 25, 5, false, false},       {"NotANumber", nan_value, 25, false, false},
  };
  for (const normal_case& c : cases) {
    float h = 0;
    vec3 n{};
    t().height_and_normal_at(c.x, c.z, &h, &n);
    const vec3 want = c.inside ? slope : up;
    EXPECT_NEAR(n.x, want.x, 1e-5f) << c.name;
    EXPECT_NEAR(n.y, want.y, 1e-5f) << c.name;
    EXPECT_NEAR(n.z, want.z, 1e-5f) << c.name;
    EXPECT_NEAR(h, c.inside ? 0.2f * c.x - 1 : -101, 1e-3f) << c.name;
    t().normal_at(c.x, c.z, &n);
    const vec3 flat = c.normal_inside ? slope : up;
    EXPECT_NEAR(n.x, flat.x, 1e-5f) << c.name;
    EXPECT_NEAR(n.y, flat.y, 1e-5f) << c.name;
  }
  // height_at still answers where height_and_normal_at gives up.
  float h = 0;
  t().height_at(30.1f, 25, &h);
  EXPECT_NEAR(h, 0.2f * 30.1f - 1, 1e-3f);
}

TEST_F(terrain_test, TheLastCellOfAGridWiderThanAFloatCountsIsFoundExactly) {
  // 2^24 + 5 columns: a float `cols - 2` rounds up to cols - 1, and a point there would read the
  // column past the row (past the grid on the last row).
  constexpr int cols = (1 << 24) + 5;
  set_grid(3, cols, {}, 1);
  const float past = static_cast<float>((1 << 24) + 4);  // a float, one column past the last cell
  ASSERT_EQ(static_cast<float>(cols - 2), past);
  float h = 0;
  t().elevations[cols + (1 << 24) + 2] = 8;  // a corner of a cell two short of the edge
  t().height_at(static_cast<float>((1 << 24) + 2), 1, &h);
  EXPECT_EQ(h, 8);
  t().height_at(past, 1, &h);
  EXPECT_EQ(h, g_scene_proxie.outside_depth);
  t().height_at_lowered(past, 1, &h, 3);
  EXPECT_EQ(h, g_scene_proxie.outside_depth);
  vec3 n{};
  t().normal_at(past, 1, &n);
  EXPECT_EQ(n.y, 1);
  t().height_and_normal_at(past, 1, &h, &n);
  EXPECT_EQ(h, g_scene_proxie.outside_depth);
  t().height_on_textures(past, 1, ~0u, &h, 0);
  EXPECT_EQ(h, terrain::no_height);
}

TEST_F(terrain_test, WaterNearTheCameraLooksAheadWithinTheDistance) {
  // 30 x 30 cells of land at 50 m with one cell below the water at (row 20, column 15).
  std::vector<std::int16_t> g(900, 50);
  g[20 * 30 + 15] = -1;
  set_grid(30, 30, g);
  // Looking north (forward axis +z) from (150, y, 100): the search centre is `distance` ahead.
  place_camera(150, 20, 100);
  struct water_case {
    const char* name;
    float distance, water_level;
    bool near;
  };
  const water_case cases[] = {
      {"WithinReach", 50, 0, true},    // centre (row 15, column 15), five cells around
      {"ShortOfIt", 30, 0, false},     // centre (13, 15), three cells around
      {"HighWater", 30, 60, true},     // every cell is below the water
      {"NearTheEdge", 150, 0, true},   // the search box leaves the grid
      {"NotANumber", nan_value, 0, true},
  };
  for (const water_case& c : cases) {
    g_scene_proxie.water_level = c.water_level;
    EXPECT_EQ(t().water_near_camera(c.distance), c.near) << c.name;
  }
  t().elevations.reset();
  t().cols = t().rows = 0;
  EXPECT_TRUE(t().water_near_camera(30));
}

}  // namespace
