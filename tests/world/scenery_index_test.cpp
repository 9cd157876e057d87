/*
 * Checks which scenery area a world context finds for a point, and how it builds its scenery and
 * vehicle indexes from folders on disk. The lookup tests fill the context's parallel arrays by
 * hand, while the indexing tests write a small folder tree, run the indexing and read the same
 * arrays back. Positions in the arrays count from 0, but the lookup answers with position + 1, so
 * that 0 can mean no area. Messages go to the log text in g_app, which outlives a single test and
 * is therefore saved and restored around each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// Bounds of one area in degrees: left and right are longitudes, lower and upper latitudes.
struct area {
  const char* name;
  float left, lower, right, upper;
};

// Fills the name and bounds arrays directly, without touching the disk or scenery_order, so the
// lookup has to work from the count and the bounds. An area's number in the results is its place
// in the list plus 1. Names too long for their field are cut by snprintf; the number of areas is
// not checked.
std::unique_ptr<scene_proxie> world_with(const std::vector<area>& areas) {
  auto w = std::make_unique<scene_proxie>();
  for (const auto& a : areas) {
    int i = w->scenery_count++;
    std::snprintf(w->scenery_names[i], sizeof w->scenery_names[i], "%s", a.name);
    w->scenery_left[i] = a.left;
    w->scenery_lower[i] = a.lower;
    w->scenery_right[i] = a.right;
    w->scenery_upper[i] = a.upper;
  }
  return w;
}

TEST(SceneryArea, SmallestContainingAreaThenNearestWithinATenthOfADegree) {
  // The twins both measure 1 x 1 degree and overlap between 30.5 and 31; Made and Bundled
  // coincide. All these bounds are exact in a float, so the extents are truly equal and the tie
  // rules decide.
  auto w = world_with({
      {"Region", 0, 0, 10, 10},
      {"Harbour", 2, 2, 3, 3},
      {"Islet", 20, 20, 20.5f, 20.5f},
      {"TwinA", 30, 30, 31, 31},
      {"TwinB", 30.5f, 30, 31.5f, 31},
      {"Rock", 110, 5, 110.1f, 5.1f},
      {"Ocean", 100, 0, 120, 20},
      {"Made", 40, 40, 41, 41},
      {"Bundled", 40, 40, 41, 41},
  });
  // Holding the point comes before being near: (110.12, 5.05) is 0.02 degree from Rock but inside
  // Ocean, so 7 wins. Among areas of equal extent the earlier one wins, unless the preferred one
  // also holds the point. A preference never beats a smaller area.
  struct row {
    const char* what;
    float east, north;
    int expected;
    // Zero stands for no preference, as area numbers start at 1.
    int preferred = 0;
  } rows[] = {
      {"in the harbour", 2.5f, 2.5f, 2},
      {"in the region outside the harbour", 5, 5, 1},
      {"on the region's edge", 10, 10, 1},
      {"0.05 degree east of the islet", 20.55f, 20.2f, 3},
      {"0.2 degree east of the islet", 20.7f, 20.2f, 0},
      {"in two areas of the same extent", 30.7f, 30.5f, 4},
      {"just outside a small area but inside a large one", 110.12f, 5.05f, 7},
      {"far from everything", -50, -50, 0},
      {"in two equal areas, the second preferred", 40.5f, 40.5f, 9, 9},
      {"in the harbour, the region preferred", 2.5f, 2.5f, 2, 1},
      {"in one area, another of its extent that does not hold the point preferred", 30.2f, 30.5f, 4, 5},
      {"in two areas of the same extent, the second preferred", 30.7f, 30.5f, 5, 5},
      {"in the region, a far area preferred", 5, 5, 1, 3},
  };
  for (const auto& r : rows) EXPECT_EQ(w->find_scenery_area(r.east, r.north, r.preferred), r.expected) << r.what;

  EXPECT_EQ(world_with({})->find_scenery_area(0, 0), 0);
  // A header without bounds leaves the single point (0, 0).
  EXPECT_EQ(world_with({{"Flat", 0, 0, 0, 0}})->find_scenery_area(0.05f, 0), 1);
}

class index_test : public ::testing::Test {
 protected:
  // The log is saved but not emptied, so a test that counts lines has to clear it first.
  void SetUp() override { saved_log_ = g_app.log_text; }
  void TearDown() override { g_app.log_text = saved_log_; }
  bool logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

  temp_tree tree_;
  std::unique_ptr<scene_proxie> world_ = std::make_unique<scene_proxie>();
  std::string saved_log_;
};

// A folder with a .bin tile is indexed, whether or not its header gives bounds. Entries are stored
// by name, and scenery_order lists them separately by falling extent.
TEST_F(index_test, SceneriesWithElevationsAreIndexedWithTheirBoundsLargestFirst) {
  tree_.file("scenery/Region/region.bin");
  // This header mixes what the reader has to accept: a name in capitals, a comment, an unknown
  // key, CRLF line ends, and blanks around the equals sign or none.
  tree_.file("scenery/Region/REGION.HDR",
             "// header\r\nncols = 100\r\nleft_map_x = -1.5\r\nlower_map_y=40\r\nright_map_x =  2.5\r\n"
             "upper_map_y = 48.25\r\nupper_map_y 99\r\n");
  tree_.file("scenery/Harbour/h.bin");
  tree_.file("scenery/Harbour/h.hdr", "left_map_x = 0\nlower_map_y = 44\nright_map_x = 0.5\nupper_map_y = 44.5\n");
  tree_.file("scenery/Flat/f.bin");
  tree_.file("scenery/Flat/f.hdr", "nothing here\n");
  tree_.file("scenery/Old/scenery.ini");  // no elevations: an older scenery
  tree_.file("scenery/Legacy/l.bin");
  tree_.file("scenery/Legacy/l.hdr", "left_map_x = 10\nlower_map_y = 10\nright_map_x = 20\nupper_map_y = 30\n");
  // The older file beside a tile does not keep Legacy out of the index; it just adds a log line.
  tree_.file("scenery/Legacy/scenery.cfg");
  // A plain file next to the folders must not be counted as a scenery.
  tree_.file("scenery/readme.txt");

  world_->index_sceneries();
  ASSERT_EQ(world_->scenery_count, 4);
  std::vector<std::string> names(world_->scenery_names, world_->scenery_names + 4);
  EXPECT_EQ(names, (std::vector<std::string>{"Flat", "Harbour", "Legacy", "Region"}));
  EXPECT_FLOAT_EQ(world_->scenery_left[3], -1.5f);
  EXPECT_FLOAT_EQ(world_->scenery_lower[3], 40);
  EXPECT_FLOAT_EQ(world_->scenery_right[3], 2.5f);
  EXPECT_FLOAT_EQ(world_->scenery_upper[3], 48.25f);  // a line without "=" is skipped
  EXPECT_EQ(world_->scenery_upper[0], 0.0f);
  // The extents are Legacy 10 x 20 = 200, Region 4 x 8.25 = 33, Harbour 0.5 x 0.5 = 0.25 and Flat
  // 0. These entries count from 0, unlike the lookup results below.
  EXPECT_EQ(std::vector<int>(world_->scenery_order, world_->scenery_order + 4), (std::vector<int>{2, 3, 1, 0}));
  // Region holds this point as well, but Harbour is smaller; it is entry 1 and so area 2.
  EXPECT_EQ(world_->find_scenery_area(0.25f, 44.25f), 2);
  EXPECT_EQ(world_->find_scenery_area(1, 42), 4);
  EXPECT_TRUE(logged("Scenery [Old] has no elevation data"));
  EXPECT_TRUE(logged("Scenery [Legacy] keeps older description files"));
}

// The imports of older folders, once filled, are handed each folder the indexing cannot index as
// it stands: a scenery without a tile to convert, one with a tile for its older files only, and a
// vehicle without vehicle.cfg.
TEST_F(index_test, OlderFoldersGoToTheImports) {
  tree_.file("scenery/Old/scenery.ini");
  tree_.file("scenery/Legacy/l.bin");
  tree_.file("scenery/Legacy/l.hdr", "left_map_x = 10\nlower_map_y = 10\nright_map_x = 20\nupper_map_y = 30\n");
  tree_.file("scenery/Legacy/scenery.cfg");
  tree_.file("scenery/Current/c.bin");
  tree_.file("scenery/Current/c.hdr", "left_map_x = 1\n");
  tree_.file("vehicles/Raft/boat.cfg");
  std::vector<std::pair<std::string, bool>> sceneries;
  std::vector<std::string> vehicles;
  // The callback records its arguments and converts nothing, so the folders stay as they were.
  world_->import_older_scenery = [&](std::string_view folder, bool convert) {
    sceneries.emplace_back(folder, convert);
  };
  world_->import_older_vehicle = [&](std::string_view folder) {
    vehicles.emplace_back(folder);
    return false;
  };
  world_->index_sceneries();
  world_->index_vehicles();
  // Current has a tile and no older files, so it is not offered. The flag is true for Old alone,
  // which has no tile yet.
  EXPECT_EQ(sceneries, (std::vector<std::pair<std::string, bool>>{{"Legacy", false}, {"Old", true}}));
  EXPECT_EQ(vehicles, std::vector<std::string>{"Raft"});
  EXPECT_EQ(world_->scenery_count, 2);
  EXPECT_FALSE(logged("not indexed"));
}

// A folder without a tile and without an older description is no scenery to import: it is left
// alone, with one log line however often the sceneries are indexed.
TEST_F(index_test, AFolderWithoutTileOrDescriptionIsLoggedOnceAndLeftAlone) {
  tree_.folder("scenery/Empty");
  tree_.file("scenery/Notes/readme.txt");
  // The name in capitals still counts as an older description, so this folder is offered and the
  // other two are not.
  tree_.file("scenery/Old/SCENERY.CFG");
  std::vector<std::string> offered;
  world_->import_older_scenery = [&](std::string_view folder, bool) { offered.emplace_back(folder); };
  g_app.log_text.clear();
  // Old is offered on each of the three passes because nothing converts it, while the lines for
  // the other two must not pile up.
  for (int i = 0; i < 3; ++i) world_->index_sceneries();
  EXPECT_EQ(offered, (std::vector<std::string>{"Old", "Old", "Old"}));
  EXPECT_EQ(world_->scenery_count, 0);
  for (const char* name : {"Empty", "Notes"}) {
    const std::string line = std::string("Scenery [") + name + "] has no elevation data and no scenery.cfg";
    const std::size_t first = g_app.log_text.find(line);
    EXPECT_NE(first, std::string::npos) << name;
    // Searching again from one character past the first match finds a second copy if there is one.
    EXPECT_EQ(g_app.log_text.find(line, first + 1), std::string::npos) << name;
  }
  EXPECT_TRUE(tree_.exists("scenery/Empty"));
}

TEST_F(index_test, ABoxBeyondTheGlobeIsHeldToItWithALineNamingTheHeader) {
  tree_.file("scenery/Wide/w.bin");
  // Two of the four bounds are out of range. They are pulled to the nearest limit, -360 and 90,
  // while 40 and 2 stay as written.
  tree_.file("scenery/Wide/w.hdr", "left_map_x = -1e30\nlower_map_y = 40\nright_map_x = 2\nupper_map_y = 1e30\n"
                                   "number_of_rows = 1024\n");
  world_->index_sceneries();
  ASSERT_EQ(world_->scenery_count, 1);
  EXPECT_FLOAT_EQ(world_->scenery_left[0], -360);
  EXPECT_FLOAT_EQ(world_->scenery_upper[0], 90);
  EXPECT_FLOAT_EQ(world_->scenery_lower[0], 40);
  EXPECT_TRUE(logged("w.hdr: 2 numbers outside their ranges were held to them (the first: the longitude -1e+30)"))
      << g_app.log_text;
  EXPECT_FALSE(logged("1024"));  // other keys are no bounds
}

// The order of the word table matters because some words contain others: autogyro has to be tried
// before auto, and hang_glider before glider. Case counts, so Boat is unknown and gives 0, as
// rocket does.
TEST(VehicleType, FirstWordOfTheTableInTheLineWins) {
  struct row {
    const char* line;
    int code;
  } rows[] = {
      {"hang_glider [type]", 1}, {"para_glider [type]", 2}, {"glider [type]", 4},  {"airplane [type]", 5},
      {"autogyro [type]", 8},    {"auto [type]", 10},       {"boat [type]", 11},   {"submarine [type]", 12},
      {"quad_rotor [type]", 14}, {"rocket [type]", 0},      {"Boat [type]", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(scene_proxie::vehicle_type_code(r.line), r.code) << r.line;
}

TEST_F(index_test, VehicleSummaryTakesTypeSizeAndFeatureBits) {
  // The type is found inside a longer text, sail boat. The sails, the two propellers and the words
  // jet and amphib together set all four feature bits.
  tree_.file("vehicles/Sloop/Vehicle.CFG",
             "// sloop\r\n5.5 [boat_length]\r\n12 [boat_length]\r\nsail boat [type]\r\n1 [has_sails]\r\n"
             "2 [num_props]\r\njet amphib [engine_type]\r\n");
  // One propeller and a zero for sails set no bits, so the values are read and not just the keys.
  tree_.file("vehicles/Cub/vehicle.cfg", "airplane [type]\n10.7 [wing_span]\n1 [num_props]\n0 [has_sails]\nrocket [type]\n");
  tree_.folder("vehicles/Raft");

  EXPECT_TRUE(world_->read_vehicle_summary("Sloop"));
  // The folder is called Cub; the name is matched without regard to case.
  EXPECT_TRUE(world_->read_vehicle_summary("cub"));
  EXPECT_FALSE(world_->read_vehicle_summary("Raft"));
  EXPECT_FALSE(world_->read_vehicle_summary(std::string(40, 'v')));
  // The two failed reads add no entry. Successful ones are appended in the order of the calls, so
  // Sloop comes before Cub here.
  ASSERT_EQ(world_->vehicle_index_count, 2);
  EXPECT_STREQ(world_->vehicle_index_name[0], "Sloop");
  EXPECT_EQ(world_->vehicle_index_type[0], 11);
  EXPECT_FLOAT_EQ(world_->vehicle_index_size[0], 12);  // the last length counts
  EXPECT_EQ(world_->vehicle_index_flags[0], 1 | 2 | 4 | 8);
  EXPECT_EQ(world_->vehicle_index_type[1], 5);  // a line with no known word leaves the type
  EXPECT_FLOAT_EQ(world_->vehicle_index_size[1], 10.7f);
  EXPECT_EQ(world_->vehicle_index_flags[1], 0);
  EXPECT_TRUE(logged("Vehicle [Raft] has no vehicle.cfg"));
}

// One call to index_vehicles first moves the folders out of boats and aircraft, then indexes what
// vehicles holds, so the moved ones appear in the same run.
TEST_F(index_test, OlderVehicleFoldersMoveIntoVehiclesBeforeIndexing) {
  tree_.file("boats/Sloop/vehicle.cfg", "boat [type]\n");
  tree_.file("boats/Sloop/parts/hull.x", "hull");
  tree_.file("aircraft/Cub/vehicle.cfg", "airplane [type]\n");
  tree_.file("vehicles/Gyro/vehicle.cfg", "autogyro [type]\n");

  world_->index_vehicles();
  EXPECT_FALSE(tree_.exists("boats"));
  EXPECT_FALSE(tree_.exists("aircraft"));
  // A file in a subfolder shows that the whole tree moved with its contents.
  EXPECT_EQ(tree_.read("vehicles/Sloop/parts/hull.x"), "hull");
  ASSERT_EQ(world_->vehicle_index_count, 3);
  // The three entries come from three different places, yet they are in order of name.
  EXPECT_STREQ(world_->vehicle_index_name[0], "Cub");
  EXPECT_STREQ(world_->vehicle_index_name[1], "Gyro");
  EXPECT_STREQ(world_->vehicle_index_name[2], "Sloop");
  EXPECT_EQ(world_->vehicle_index_type[1], 8);
  EXPECT_EQ(world_->vehicle_index_type[2], 11);
}

TEST_F(index_test, MissingFoldersGiveEmptyIndexes) {
  world_->index_sceneries();
  world_->index_vehicles();
  EXPECT_EQ(world_->scenery_count, 0);
  EXPECT_EQ(world_->vehicle_index_count, 0);
  // Looking for vehicles must not create the folder as a side effect.
  EXPECT_FALSE(tree_.exists("vehicles"));
}

}  // namespace
