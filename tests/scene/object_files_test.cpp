/*
 * Writes small object, placement, group and blink-definition text files into a private folder
 * tree, has the scene read them, and checks the tables it fills: type names and parameters,
 * instances, runways, start locations and beacons. An object file numbers its types, and its
 * instances point at them by index. A placement file names the model on its own line and may pull
 * in group files, which are turned, scaled and nested. Much of the rest covers what is refused,
 * held to a range or cut off by a budget, together with the log line that reports it. The reads go
 * through the scene and the global g_scene_proxie, so the fixture resets what the tests change
 * there. Repeated placement reads in one test add to the same instance list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scenery/blink_def.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// One factor serves both axes, with no narrowing of longitude towards the poles: longitude 11 at
// latitude 46 is still expected at 11 * 111120 m east.
constexpr float metres_per_degree = 111120;  // no elevation grid is loaded in these tests

// The scene reads from "scenery\isle" of a private tree; the lists start empty.
class object_files_test : public scene_test {
 protected:
  // g_scene_proxie is global and outlives a test, so its scenery name is saved before it is
  // replaced. The base fixture is set up first here and torn down last below, which keeps all of
  // this class's changes inside its lifetime.
  void SetUp() override {
    scene_test::SetUp();
    saved_scenery_ = g_scene_proxie.scenery_name;
    g_scene_proxie.scenery_name = "isle";
    s().location_count = 0;
    s().imported_scenery = false;
  }
  // The two callbacks must be cleared: the loading message test installs a lambda that holds a
  // reference to a local of its test body, and that local is gone by now.
  void TearDown() override {
    g_scene_proxie.scenery_name = saved_scenery_;
    g_scene_proxie.paint_loading = nullptr;
    s().location_count = 0;
    s().imported_scenery = false;
    s().read_blinker_color = nullptr;
    scene_test::TearDown();
  }
  void scenery_file(const std::string& name, const std::string& text) const { tree.file("scenery/isle/" + name, text); }
  // Goes from the instance to its type index and from there to the name. Neither index is checked,
  // so the instance must lie below instance_count.
  const std::string& type_name(int instance) const {
    return s().model_names[static_cast<std::size_t>(s().instance_types[static_cast<std::size_t>(instance)])];
  }
  const instance_record& record(int instance) const { return s().instances[static_cast<std::size_t>(instance)]; }

 private:
  std::string saved_scenery_;
};

// Counts its own deletion: hung below a cached mesh, it shows whether the mesh was deleted.
struct deletion_witness : frame {
  // The test creates the witness with new and never deletes it, so the deletion has to come
  // through the mesh it hangs under. The counter is a reference to a local of the test, which must
  // outlive the witness.
  explicit deletion_witness(int& deleted) : deleted_(deleted) { owned = true; }
  ~deletion_witness() override { ++deleted_; }
  int& deleted_;
};

// ---------------------------------------------------------------- object file

using ObjectFile = object_files_test;

// The words in the headers do not matter, just their order: here types follow "[object_list]",
// while the next test puts them under "[object_index]". A bracketed keyword with numbers after it,
// such as "[Fire]", is a type line and not a header.
TEST_F(ObjectFile, ReadsTypesThenInstancesByTheCountOfHeaders) {
  tree.file("common/Tree.X");
  // The blank line takes no type slot, so "Tree.x" is type 1 and "Missing.x" type 2. The third
  // column of an instance line is that index.
  scenery_file("tile_objects.txt",
               "lines before any header are ignored\r\n"
               "[object_list]\r\n"
               "[Fire]\t1\t2\t3\t4\t5\r\n"
               "\r\n"
               "Tree.x\t0\t0.5\t1\t1\t1\r\n"
               "Missing.x\t0\t0\t1\t1\t1\r\n"
               "[object_index]\r\n"
               "111.12\t222.24\t1\r\n"
               "0\t0\t0\r\n"
               "5\t5\t2\r\n"
               "[object_list]\r\n"
               "9\t9\t0\r\n");
  ASSERT_TRUE(s().read_object_file("tile_objects.txt"));

  ASSERT_EQ(s().model_count, 3);
  EXPECT_EQ(s().model_names[0], "[Fire]");          // a keyword: as written
  EXPECT_EQ(s().model_names[1], "common\\tree.x");  // found only in common: that path, lower-cased
  EXPECT_EQ(s().model_names[2], "missing.x");
  // The first five values are the numbers on the line; the closing 1 is not in the file but added
  // by the reader.
  const float fire[scene::type_params] = {1, 2, 3, 4, 5, 1};
  for (int k = 0; k < scene::type_params; ++k) EXPECT_EQ(s().model_params[0][static_cast<std::size_t>(k)], fire[k]) << k;
  EXPECT_EQ(s().model_params[1][scene::type_available], 1.0f);
  // A model whose file is not found is marked unavailable but keeps its slot, and the instance
  // that refers to it is kept too.
  EXPECT_EQ(s().model_params[2][scene::type_available], 0.0f);

  // The third header's section is ignored.
  ASSERT_EQ(s().instance_count, 3);
  EXPECT_EQ(s().file_instance_count, 3);
  EXPECT_EQ(s().instance_types[0], 1);
  EXPECT_EQ(s().instance_types[1], 0);
  EXPECT_EQ(s().instance_types[2], 2);
  EXPECT_FLOAT_EQ(record(0).east, 111.12f);
  EXPECT_FLOAT_EQ(record(0).north, 222.24f);
  // Object files give metres, and the degrees are derived from them: 111.12 / 111120 = 0.001 and
  // 222.24 / 111120 = 0.002.
  EXPECT_NEAR(record(0).values[0], 0.001, 1e-6);  // longitude
  EXPECT_NEAR(record(0).values[1], 0.002, 1e-6);  // latitude
}

TEST_F(ObjectFile, PositionsBeyondAnyGridAreHeldWithOneLineForTheFile) {
  // A refused line (no such type) moves nothing and is not counted.
  scenery_file("tile_objects.txt", "[object_index]\n[Fire]\t1\t2\t3\t4\t5\n[object_list]\n"
                                   "1e30\t-1e30\t0\n3e38\t5\t0\n5\t5\t0\n1e30\t1e30\t7\n");
  // Three numbers are held: 1e30, -1e30 and 3e38. The last line names type 7 where just type 0
  // exists; were its two positions counted as well, the log would say 5.
  ASSERT_TRUE(s().read_object_file("tile_objects.txt"));
  ASSERT_EQ(s().instance_count, 3);
  EXPECT_FLOAT_EQ(record(0).east, 1e7f);
  EXPECT_FLOAT_EQ(record(0).north, -1e7f);
  EXPECT_FLOAT_EQ(record(1).east, 1e7f);
  EXPECT_FLOAT_EQ(record(2).east, 5);
  EXPECT_TRUE(logged("tile_objects.txt: 3 numbers outside their ranges were held to them (the first: the position "
                     "1e+30)"))
      << g_app.log_text;
}

TEST_F(ObjectFile, RefusesWhatDoesNotFitAndKeepsTheIndicesOfTheRest) {
  // The two names stand on either side of the limit: 119 characters are accepted, 120 are refused.
  const std::string longest_name = "[" + std::string(118, 'a');  // 119 characters
  const std::string too_long_name = "[" + std::string(119, 'b');
  // Were the tail of the long line read as a line of its own, it would add an instance at 6, 6.
  const std::string long_instance = "5\t5\t1" + std::string(260, ' ') + "6\t6\t1";
  // The four type lines are a name too long (slot 0), the longest name (1), a line of 307
  // characters (2) and "[Last]" (3). Of the instances, type 4 is one past the end and -1 lies
  // below the start, so both are dropped, and the last line is skipped for its 270 characters.
  scenery_file("tile_objects.txt", "[object_index]\n" + too_long_name + "\t1\t1\t1\t1\t1\n" + longest_name +
                                       "\t1\t1\t1\t1\t1\n[Long]" + std::string(300, '\t') + "1\n[Last]\t0\t0\t0\t0\t0\n" +
                                       "[object_list]\n1\t1\t1\n2\t2\t4\n3\t3\t-1\n4\t4\t3\n" + long_instance + "\n");
  ASSERT_TRUE(s().read_object_file("tile_objects.txt"));

  // Every type line keeps its slot, so that index 3 still means "[Last]".
  ASSERT_EQ(s().model_count, 4);
  EXPECT_EQ(s().model_names[0], "");
  EXPECT_EQ(s().model_params[0][scene::type_available], 0.0f);
  EXPECT_EQ(s().model_names[1], longest_name);
  EXPECT_EQ(s().model_names[2], "");
  EXPECT_EQ(s().model_names[3], "[Last]");

  // Unlike types, refused instances leave no gap: the object at 4, 4 moves up to index 1. Nothing
  // refers to an instance by its place in the file, whereas instances do refer to types that way.
  ASSERT_EQ(s().instance_count, 2);
  EXPECT_EQ(record(0).east, 1.0f);
  EXPECT_EQ(type_name(0), longest_name);
  EXPECT_EQ(record(1).east, 4.0f);
  EXPECT_EQ(type_name(1), "[Last]");
  EXPECT_TRUE(logged("refused 1 object names"));
  EXPECT_TRUE(logged("skipped 2 lines longer than 255"));
  EXPECT_TRUE(logged("dropped 2 objects whose type is not in the file"));
}

// A table with one loaded model is set up by hand. Two reads that fail must leave it untouched,
// and the read that succeeds must delete the mesh and clear its pointer, or the new type would be
// drawn with a deleted model.
TEST_F(ObjectFile, DeletesTheCachedModelsOnlyWhenItReplacesTheTable) {
  int deleted = 0;
  mesh* cached = nullptr;
  ASSERT_EQ(new_mesh(cached), gfx::ok);
  cached->attach(new deletion_witness(deleted));
  s().models[0] = cached;
  s().model_names[0] = "cached.x";
  s().model_count = 1;

  EXPECT_FALSE(s().read_object_file("tile_objects.txt"));  // missing: nothing changes
  tree.folder("scenery/isle/objects_folder.txt");
  EXPECT_FALSE(s().read_object_file("objects_folder.txt"));  // a folder is no file either
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(s().models[0], cached);
  EXPECT_EQ(s().model_count, 1);

  scenery_file("tile_objects.txt", "[object_index]\n[Fire]\t0\t0\t0\t0\t0\n");
  ASSERT_TRUE(s().read_object_file("tile_objects.txt"));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(s().models[0], nullptr);
  // The count is 1 before and after, so it is the name and the null pointer that show the table
  // was replaced.
  EXPECT_EQ(s().model_count, 1);
  EXPECT_EQ(s().model_names[0], "[Fire]");
}

// ---------------------------------------------------------------- placement file

using PlacementFile = object_files_test;

// Names are compared after the path is resolved and lower-cased: "Tree.x" and "TREE.X" both become
// "common\tree.x" and share type 0. The seven numbers after a name go to values[0] to values[6] in
// order, and they belong to the instance, not to the type.
TEST_F(PlacementFile, SameNamesShareATypeAndKeepTheirOwnParameters) {
  tree.file("common/Tree.X");
  scenery_file("objects.txt",
               "// a comment line\r\n"
               "Tree.x\t1\t2\t3\t0.25\t1\t1\t1\r\n"
               "\r\n"
               "[Fire]\t1\t2\t0\t0\t1\t1\t1\r\n"
               "TREE.X\t1.5\t2.5\t7\t0.5\t2\t2\t2\r\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  ASSERT_EQ(s().model_count, 2);
  ASSERT_EQ(s().instance_count, 3);
  EXPECT_EQ(s().instance_types[0], 0);
  EXPECT_EQ(s().instance_types[1], 1);
  EXPECT_EQ(s().instance_types[2], 0);
  EXPECT_EQ(type_name(0), "common\\tree.x");
  EXPECT_EQ(type_name(1), "[Fire]");
  EXPECT_EQ(s().model_names[2], "");  // the duplicate's slot was given back
  EXPECT_EQ(record(0).values[2], 3.0f);
  EXPECT_EQ(record(2).values[2], 7.0f);
  EXPECT_EQ(record(2).values[3], 0.5f);
  EXPECT_EQ(record(2).values[6], 2.0f);
  // Placement files give degrees, the reverse of object files: the metres are derived, and
  // values[0] and values[1] keep the degrees.
  EXPECT_FLOAT_EQ(record(2).east, 1.5f * metres_per_degree);
  EXPECT_FLOAT_EQ(record(2).north, 2.5f * metres_per_degree);
  EXPECT_NEAR(record(2).values[0], 1.5, 1e-5);
  EXPECT_NEAR(record(2).values[1], 2.5, 1e-5);
}

TEST_F(PlacementFile, AScenerySWeaponIsAvailableByItsFolderNameAsWritten) {
  // No file of that name: the weapon looks for its folder when it loads.
  scenery_file("objects.txt", "coastal_gun.wpn\t1\t2\t0\t2.4\t1\t1\t1\r\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  ASSERT_EQ(s().instance_count, 1);
  EXPECT_EQ(type_name(0), "coastal_gun.wpn");
  // A weapon counts as available though no file of its name exists, where a missing model such as
  // "Missing.x" in an object file gets 0.
  EXPECT_EQ(s().model_params[static_cast<std::size_t>(s().instance_types[0])][scene::type_available], 1.0f);
  EXPECT_FLOAT_EQ(record(0).values[3], 2.4f);
}

TEST_F(PlacementFile, ARunwayAddsItsRunwayAndAStartUnlessOneIsThere) {
  // The fourth number is the heading and the fifth the length in hundreds of metres, so 12 becomes
  // 1200. The second line lies 0.00005 degrees from the first on both axes, within the 0.0001 that
  // counts as the same start; the third is 0.1 degrees away.
  scenery_file("objects.txt",
               "runway\t10.5\t45.2\t0\t0.5\t12\t1\t1\n"
               "runway\t10.50005\t45.20005\t0\t1\t3\t1\t1\n"
               "runway\t10.6\t45.2\t0\t1\t3\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  ASSERT_EQ(s().runway_count, 3);
  const auto& r = s().runways_table[0];
  EXPECT_NEAR(r[0], 10.5, 1e-5);
  EXPECT_NEAR(r[1], 45.2, 1e-5);
  EXPECT_FLOAT_EQ(r[2], 0.5f);
  EXPECT_FLOAT_EQ(r[3], 1200.0f);
  // The second runway starts within 0.0001 degrees of the first start.
  ASSERT_EQ(s().location_count, 2);
  EXPECT_NEAR(s().locations[0][0], 10.5, 1e-5);
  EXPECT_NEAR(s().locations[0][1], 45.2, 1e-5);
  // The start's heading is the runway's plus a quarter turn: 0.5 + 1.5708 = 2.0708.
  EXPECT_NEAR(s().locations[0][2], 2.0708, 1e-4);
  EXPECT_NEAR(s().locations[1][0], 10.6, 1e-5);
}

TEST_F(PlacementFile, LightsBecomeBeaconsOfTheirKindAndColour) {
  s().read_blinker_color = [](const char* path, std::uint32_t& colour) {
    colour = std::string(path) == "common\\harbour.def" ? 0x7F00FF00u : 0;
    return true;
  };
  tree.file("common/harbour.def");
  scenery_file("objects.txt",
               "[Blink]\t1\t1\t0\t0\t255\t128\t0\n"
               "[Decal]\t1\t2\t0\t0\t1.9\t256\t-1\n"
               "[Beam]\t1\t3\t0\t0\t1\t2\t3\n"
               "harbour.def\t1\t4\t0\t0\t0\t0\t0\n"
               "[Fire]\t1\t5\t0\t0\t255\t255\t255\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  struct beacon {
    float north;
    std::int32_t kind;
    std::uint32_t colour;
  };
  // Each colour number is cut to a whole number and then to its low byte: 1.9 gives 01, 256 gives
  // 00 and -1 gives FF, hence 0xC00100FF. "[Beam]" ignores its numbers and is white, a .def file
  // takes the reader's colour, and "[Fire]" adds no beacon, so five lines make four.
  const beacon expected[] = {{1, 0, 0xC0FF8000u}, {2, 1, 0xC00100FFu}, {3, 2, 0xC0FFFFFFu}, {4, 3, 0x7F00FF00u}};
  ASSERT_EQ(s().beacon_count, 4);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s().beacon_positions[k][0], 1.0, 1e-5);
    EXPECT_NEAR(s().beacon_positions[k][1], expected[k].north, 1e-5);
    EXPECT_EQ(s().beacon_types[k], expected[k].kind);
    EXPECT_EQ(s().beacon_colors[k], expected[k].colour);
  }
}

TEST_F(PlacementFile, AGroupIsTurnedAndScaledAboutItsPointUnlessItIsAbsolute) {
  // The two group lines differ in the file name alone, and the "abs_" one ignores the turn and
  // scale it is given.
  scenery_file("objects.txt",
               "harbour.txt\t10.5\t45.2\t0\t1.5707964\t2\t3\t4\n"
               "abs_pier.txt\t10.5\t45.2\t0\t1.5707964\t2\t3\t4\n");
  // Positions in an ordinary group are metres from the group's point: (10, 0) is scaled by 2 to
  // (20, 0), and the quarter turn carries it to 20 m north. In the "abs_" file below they are
  // degrees on the globe.
  scenery_file("harbour.txt", "[Fire]\t10\t0\t5\t0.5\t1\t1\t1\nroad\t0\t0\t0\t0.5\t1\t1\t1\n");
  scenery_file("abs_pier.txt", "[Fire]\t11\t46\t5\t0.5\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  float dx = 0, dz = 0;
  s().geo_to_grid(10.5f, 45.2f, dx, dz);
  ASSERT_EQ(s().instance_count, 3);  // the group lines themselves add nothing
  // The half metre of tolerance is needed because the northing is about 5.02 million metres, where
  // neighbouring floats lie 0.5 apart.
  EXPECT_NEAR(record(0).east, dx, 0.5);
  EXPECT_NEAR(record(0).north, dz + 20, 0.5);
  EXPECT_NEAR(record(0).values[3], 0.5 - 1.5707964, 1e-5);  // a model turns against the group
  EXPECT_EQ(record(0).values[4], 2.0f);
  EXPECT_EQ(record(0).values[5], 3.0f);
  EXPECT_EQ(record(0).values[6], 4.0f);
  EXPECT_EQ(record(0).values[2], 5.0f);
  EXPECT_NEAR(record(1).values[3], 0.5 + 1.5707964, 1e-5);  // a road turns with it
  // The road also keeps its own last scale of 1, where the model above it took the group's 4.
  EXPECT_EQ(record(1).values[6], 1.0f);
  EXPECT_FLOAT_EQ(record(2).east, 11 * metres_per_degree);
  EXPECT_FLOAT_EQ(record(2).north, 46 * metres_per_degree);
  EXPECT_EQ(record(2).values[3], 0.5f);
}

// Turns add up and scales multiply from group to group. The inner point (10, 0) is scaled by the
// outer 2 and turned a quarter, giving 20 m north; the object's own (5, 0) is scaled by 2 * 1 and
// turned by both quarters.
TEST_F(PlacementFile, ANestedGroupAddsItsPlacementToTheOuterOne) {
  scenery_file("objects.txt", "outer.txt\t10.5\t45.2\t0\t1.5707964\t2\t1\t1\n");
  scenery_file("outer.txt", "inner.txt\t10\t0\t0\t1.5707964\t1\t1\t1\n");
  scenery_file("inner.txt", "[Fire]\t5\t0\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  // The inner group stands 20 m north of the outer point, turned half round: (5, 0) goes 10 m west.
  float dx = 0, dz = 0;
  s().geo_to_grid(10.5f, 45.2f, dx, dz);
  ASSERT_EQ(s().instance_count, 1);
  EXPECT_NEAR(record(0).east, dx - 10, 0.5);
  EXPECT_NEAR(record(0).north, dz + 20, 0.5);
}

TEST_F(PlacementFile, TheImportedMarkIsSetByItsCommentAndClearedByTheNextTopLevelRead) {
  // This wording in a comment line sets the mark, though other comment lines are skipped. The
  // second file lacks it, so the mark can end up false there only if the read itself clears it.
  scenery_file("imported.txt", "// Imported Scenery - objects are placed above water\n[Fire]\t1\t1\t0\t0\t1\t1\t1\n");
  scenery_file("objects.txt", "[Fire]\t1\t1\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("imported.txt", false));
  EXPECT_TRUE(s().imported_scenery);
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_FALSE(s().imported_scenery);
}

TEST_F(PlacementFile, FallsBackToCommonAndFailsWhenNeitherHasTheFile) {
  tree.file("common/shared.txt", "[Fire]\t1\t1\t0\t0\t1\t1\t1\n");
  EXPECT_TRUE(s().read_placement_file("shared.txt", false));
  EXPECT_EQ(s().instance_count, 1);
  // A read that fails leaves the instances of the earlier one in place.
  EXPECT_FALSE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(s().instance_count, 1);
}

TEST_F(PlacementFile, ShowsTheLoadingMessageEvery4097Objects) {
  int shown = 0;
  g_scene_proxie.paint_loading = [&](const char* text) { shown += std::string(text) == "Loading Objects"; };
  std::string lines;
  for (int k = 0; k < 4096; ++k) lines += "[Fire]\t1\t1\t0\t0\t1\t1\t1\n";
  scenery_file("objects.txt", lines);
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(shown, 0);
  // One line more than before crosses the boundary: 4096 objects show nothing, the 4097th shows
  // the message once.
  scenery_file("objects.txt", lines + "[Fire]\t1\t1\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(shown, 1);
}

TEST_F(PlacementFile, GroupsNestAtMost16Deep) {
  scenery_file("objects.txt", "g1.txt\t0\t0\t0\t0\t1\t1\t1\n");
  // Each file holds one object and a line for the next group. Twenty files exist, so the chain
  // ends at the depth limit and not at a missing file: g1 to g16 add 16 objects, and g17 is
  // refused although it is there.
  for (int k = 1; k <= 20; ++k)
    scenery_file("g" + std::to_string(k) + ".txt",
                 "[Fire]\t" + std::to_string(k) + "\t0\t0\t0\t1\t1\t1\ng" + std::to_string(k + 1) + ".txt\t0\t0\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(s().instance_count, 16);
  EXPECT_TRUE(logged("g17.txt lies more than 16 groups deep"));
}

TEST_F(PlacementFile, PlacesOffTheGlobeAreHeldToItWithOneLineAFile) {
  scenery_file("objects.txt", "[Fire]\t1000\t3\t0\t0\t1\t1\t1\n[Fire]\t2\t-95\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  ASSERT_EQ(s().instance_count, 2);
  // The range is in degrees here: longitude 1000 is held to 360, which is about 40 million metres
  // east, well past the 1e7 m at which object file positions are held.
  EXPECT_NEAR(record(0).east, 360 * metres_per_degree, 1);
  EXPECT_NEAR(record(1).north, -90 * metres_per_degree, 1);
  EXPECT_TRUE(logged("objects.txt: 2 numbers outside their ranges were held to them (the first: the longitude 1000)"))
      << g_app.log_text;
}

TEST_F(PlacementFile, GroupFilesThatNameEachOtherStopAtTheBudgetOfOneRead) {
  // Four files naming each other 30 times each: without a budget the reads multiply past any end.
  const std::string names[4] = {"a.txt", "b.txt", "c.txt", "d.txt"};
  std::string top;
  for (int k = 0; k < 30; ++k)
    for (const std::string& n : names) top += n + "\t0\t0\t0\t0\t1\t1\t1\n";
  scenery_file("objects.txt", top);
  for (const std::string& own : names) {
    // The object stands on the first line, so it is placed before the nested groups use up the
    // budget; that makes the instance count equal to the number of files opened. The top file has
    // 120 group lines and each group 90, so two levels already ask for 120 + 120 * 90 = 10920
    // opens, against a budget of 4096.
    std::string text = "[Fire]\t1\t1\t0\t0\t1\t1\t1\n";
    for (int k = 0; k < 30; ++k)
      for (const std::string& n : names)
        if (n != own) text += n + "\t0\t0\t0\t0\t1\t1\t1\n";
    scenery_file(own, text);
  }
  // Counts the message over the whole log, which keeps growing through both reads: hence 1 after
  // the first and 2 after the second.
  const auto said = [] {
    int count = 0;
    const std::string line = "opens more than 4096 group files";
    for (auto at = g_app.log_text.find(line); at != std::string::npos; at = g_app.log_text.find(line, at + 1)) ++count;
    return count;
  };
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(s().instance_count, scene::max_group_opens);  // one object in each group opened
  EXPECT_EQ(said(), 1);
  // The next top-level read has a budget of its own.
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  // The second read adds its objects to those of the first; had it inherited the spent budget, the
  // count would not have doubled.
  EXPECT_EQ(s().instance_count, 2 * scene::max_group_opens);
  EXPECT_EQ(said(), 2);
}

TEST_F(PlacementFile, ALongGroupFileNamedManyTimesStopsAtTheLineBudgetOfOneRead) {
  // 300 opens are within their budget; their 1.2 million lines are not.
  std::string group;
  // 4096 * 300 is 1228800 lines, against a budget of 1048576 = 4096 * 256, so it is spent after
  // 256 of the 300 groups. The lines of the top file do not count towards it, or fewer objects
  // than the budget would be placed.
  for (int k = 0; k < 4096; ++k) group += "[Fire]\t1\t1\t0\t0\t1\t1\t1\n";
  scenery_file("long.txt", group);
  std::string top;
  for (int k = 0; k < 300; ++k) top += "long.txt\t0\t0\t0\t0\t1\t1\t1\n";
  scenery_file("objects.txt", top);
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  EXPECT_EQ(s().instance_count, scene::max_group_lines);
  const std::string line = "reads more than 1048576 lines of group files: the later groups are left out";
  // The first and last match coincide when the message was logged once, but also when it is
  // absent, since both searches then return npos. The next check rules that out.
  EXPECT_EQ(g_app.log_text.find(line), g_app.log_text.rfind(line));
  EXPECT_NE(g_app.log_text.find(line), std::string::npos) << g_app.log_text.substr(0, 2000);
}

// Group lines that must add nothing, while the line after them is still read.
struct refused_group_case {
  const char* name;
  std::string group_line;  // "{root}" stands for the tree's absolute path
  const char* log;
};
// googletest finds this by its name and uses it to print the parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const refused_group_case& c, std::ostream* os) { *os << c.name; }

class PlacementFileRefusedGroup : public object_files_test,
                                  public ::testing::WithParamInterface<refused_group_case> {};

TEST_P(PlacementFileRefusedGroup, AddsNothingAndSaysWhy) {
  // A copy, because the parameter is constant and the tree's path is not known until the test
  // runs, long after the cases were listed.
  refused_group_case c = GetParam();
  if (auto at = c.group_line.find("{root}"); at != std::string::npos) c.group_line.replace(at, 6, tree.root());
  // The file really exists where the absolute path points, so the absence of "[Outside]" shows a
  // refusal and not a failed search.
  tree.file("outside.txt", "[Outside]\t1\t1\t0\t0\t1\t1\t1\n");
  scenery_file("loop.txt", "[Loop]\t2\t2\t0\t0\t1\t1\t1\nloop.txt\t0\t0\t0\t0\t1\t1\t1\n");
  scenery_file("objects.txt", c.group_line + "\n[Fire]\t3\t3\t0\t0\t1\t1\t1\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));

  const bool loop = c.group_line.starts_with("loop");
  // "loop.txt" adds its "[Loop]" object once before its own line is refused, and "[Fire]" follows
  // it. The other cases leave "[Fire]" alone, which also shows that reading went on after the
  // refused line.
  ASSERT_EQ(s().instance_count, loop ? 2 : 1);  // a loop is read once
  EXPECT_EQ(type_name(s().instance_count - 1), "[Fire]");
  for (int i = 0; i < s().instance_count; ++i) EXPECT_NE(type_name(i), "[Outside]");
  EXPECT_TRUE(logged(c.log)) << g_app.log_text;
}

// The length of 7 given for "[Long]\0" keeps the NUL byte in the string, which a plain literal
// would end there; the line must be measured past that byte to be found too long. The lambda turns
// the case names into test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    PlacementFile, PlacementFileRefusedGroup,
    ::testing::Values(
        refused_group_case{"IncludesItself", "loop.txt\t0\t0\t0\t0\t1\t1\t1", "includes itself"},
        refused_group_case{"Missing", "nowhere.txt\t0\t0\t0\t0\t1\t1\t1", "nowhere.txt was not found"},
        refused_group_case{"LeavesByDots", "..\\..\\outside.txt\t0\t0\t0\t0\t1\t1\t1", "leads outside the program folder"},
        refused_group_case{"AbsolutePath", "{root}/outside.txt\t0\t0\t0\t0\t1\t1\t1", "leads outside the program folder"},
        refused_group_case{"LongName", "[" + std::string(119, 'n') + "]\t0\t0\t0\t0\t1\t1\t1", "refused 1 object names"},
        // Read in 255-character pieces, the tail would be an object line of its own.
        refused_group_case{"LongLine", "[Long]" + std::string(260, ' ') + "[Outside]\t1\t1\t0\t0\t1\t1\t1",
                           "skipped 1 lines longer than 255"},
        refused_group_case{"LongLineWithANulByte",
                           std::string("[Long]\0", 7) + std::string(260, ' ') + "[Outside]\t1\t1\t0\t0\t1\t1\t1",
                           "skipped 1 lines longer than 255"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- blink definitions

// A suite of its own: its scene is new, with the reader the scene starts with.
using BlinkerBeacons = object_files_test;

TEST_F(BlinkerBeacons, ADefinitionsBeaconTakesTheFilesFirstColouredSector) {
  clear_blinker_colors();
  // The first colour in the definition is 0 0 0 and is passed over; the next, 0 255 0, gives the
  // 00FF00 of the expected value. The second light's definition does not exist, yet it still
  // becomes a beacon, with the colour kept for unknown ones.
  tree.file("common/harbour.def", "2 0.5 1 1.5 0  2  0.5 0 0 0  2.0 0 255 0  0");
  scenery_file("objects.txt",
               "harbour.def\t1\t4\t0\t0\t0\t0\t0\n"
               "missing.def\t1\t5\t0\t0\t0\t0\t0\n");
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  ASSERT_EQ(s().beacon_count, 2);
  EXPECT_EQ(s().beacon_colors[0], 0x7F00FF00u);
  EXPECT_EQ(s().beacon_colors[1], blink_unknown_color);
  clear_blinker_colors();
}

}  // namespace
