/*
 * Checks the two ways a scenery's tile_objects.txt is produced: generated from the object lists
 * that belong to the terrain textures, or converted from a list of objects placed by longitude and
 * latitude. The fixture sets up a small terrain grid under the scenery name "isle"; a test then
 * writes its lists into the temporary tree, paints cells of the texture map and runs the
 * generator. Results are judged from the written text, either whole or through helpers that split
 * it into type lines and instance lines. The convert tests also replace the coordinate conversion
 * before they run, and TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// The complete content of the file when a limit is exceeded. Tests compare the whole text with it,
// so a half-written index or list in front of these lines would fail.
constexpr const char* failure_lines =
    "// Failed to save tile_objects.txt because too many tile objects were found.\r\n"
    "// Reduce the number of objects in each tile_name.txt file.\r\n"
    "// Then delete tile_objects.txt and run the program again.\r\n";

// A scenery "isle" whose terrain has the given grid and texture list; the texture map is all
// texture 0 until a test paints it.
class TileObjects : public scene_test {
 protected:
  // The grid of 100 by 130 cells with tiles of 32 cells has tile starts at rows 0, 32, 64 and
  // columns 0, 32, 64, 96. These twelve tiles are the basis of the instance counts below.
  void SetUp() override {
    scene_test::SetUp();
    saved_scenery_ = g_scene_proxie.scenery_name;
    g_scene_proxie.scenery_name = "isle";
    tree.folder("scenery/isle");
    terrain_grid(100, 130, 32, 30, {"sand.jpg", "forest.bmp"});
  }
  // Undoes the terrain and name changes before the base class takes its own set-up down, so the
  // next test does not find this grid.
  void TearDown() override {
    ::terrain& t = s().terrain;
    t.texture_map.reset();
    t.rows = t.cols = 0;
    t.num_textures = 0;
    std::memset(t.texture_names, 0, sizeof t.texture_names);
    t.tile_cells = 32;
    t.cell_size = 30;
    // The convert tests put simple formulas in this slot; this points it at the terrain's own
    // conversion again.
    s().geo_to_grid = [this](float east, float north, float& x, float& z) {
      s().terrain.geo_to_grid(east, north, &x, &z);
    };
    g_scene_proxie.scenery_name = saved_scenery_;
    scene_test::TearDown();
  }

  // Replaces the whole terrain description. Anything painted earlier is lost, so paint must come
  // after this call.
  void terrain_grid(int rows, int cols, int tile_cells, float cell_size, const std::vector<std::string>& textures) {
    ::terrain& t = s().terrain;
    t.rows = rows;
    t.cols = cols;
    t.tile_cells = tile_cells;
    t.cell_size = cell_size;
    // The empty parentheses' job is done by make_unique, which zeroes the array, and that makes
    // every cell texture 0. The sizes are widened before they are multiplied, so the product is
    // not formed in int.
    t.texture_map = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    // Clears names of an earlier, longer texture list that the loop below would not overwrite.
    std::memset(t.texture_names, 0, sizeof t.texture_names);
    t.num_textures = static_cast<int>(textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i)
      std::snprintf(t.texture_names[i], sizeof t.texture_names[i], "%s", textures[i].c_str());
  }
  // Cells are stored row by row, so the index is row * cols + col. Row and column must lie inside
  // the current grid, because nothing checks them here.
  void paint(int row, int col, std::uint8_t texture) {
    s().terrain.texture_map[static_cast<std::size_t>(row) * static_cast<std::size_t>(s().terrain.cols) +
                            static_cast<std::size_t>(col)] = texture;
  }
  // Passes the bare file name and reads the result from the scenery's folder, which follows from
  // the scenery name "isle" set in SetUp.
  std::string generate() {
    s().generate_tile_objects("tile_objects.txt");
    return tree.read("scenery/isle/tile_objects.txt");
  }
  // The type lines of a generated file: name and the five numbers.
  static std::vector<std::pair<std::string, std::vector<float>>> types_of(const std::string& text) {
    std::vector<std::pair<std::string, std::vector<float>>> out;
    // Cuts the text at the list header, so that instance lines are not taken for types. Without
    // the header, find gives npos and the whole text is kept.
    std::istringstream in(text.substr(0, text.find("[object_list]")));
    std::string line;
    while (std::getline(in, line)) {
      // getline removes the "\n" but leaves the "\r", so a blank line of the file arrives as a
      // lone "\r".
      if (line.empty() || line == "\r" || line == "[object_index]\r") continue;
      std::istringstream words(line);
      std::pair<std::string, std::vector<float>> t;
      words >> t.first;
      float v;
      while (words >> v) t.second.push_back(v);
      out.push_back(t);
    }
    return out;
  }
  // Counts line ends after the list header. The text must contain that header, so a test that may
  // get the failure lines checks for them first.
  static std::size_t instance_lines(const std::string& text) {
    // 17 is the 13 characters of "[object_list]" plus the two line ends after it, so the blank
    // line is not counted as an instance.
    const std::string list = text.substr(text.find("[object_list]") + 17);
    std::size_t n = 0;
    for (char ch : list) n += ch == '\n';
    return n;
  }

 private:
  std::string saved_scenery_;
};

// Object positions are fractions of a tile, first across and then down: 0.5 * 32 is column 16 and
// 0.25 * 32 is row 8. For the tile at (64, 96) that is cell (72, 112), and at 30 m a cell it is
// written as 3360 and 2160.
TEST_F(TileObjects, PlacesAnObjectInEachTileWhoseCellHoldsItsTexture) {
  // The object's cell is (row 8, column 16) of its tile; only the tile at (64, 96) has the
  // forest there. Row 64 is the last tile row (64 < 100 - 32) and column 96 the last column.
  paint(72, 112, 1);
  paint(32 + 8, 96 + 16, 1);  // the same cell of tile (32, 96), which comes first
  paint(9, 16, 1);            // beside the object's cell of tile (0, 0): nothing there
  // The comment, the line starting with a digit and the blank line must all be passed over,
  // leaving oak.x as type 0. The sand texture has no list here and adds nothing.
  tree.file("scenery/isle/forest.txt",
            "// objects of the forest\r\n"
            "1 a comment that starts with a digit\r\n"
            "\r\n"
            "oak.x\t0.5\t0.25\t1\t2\t3\t4\t5\r\n");
  EXPECT_EQ(generate(),
            "\r\n[object_index]\r\n\r\n"
            "oak.x\t1.000000\t2.000000\t3.000000\t4.000000\t5.000000\r\n"
            "\r\n[object_list]\r\n\r\n"
            "3360.000000\t1200.000000\t0\r\n"
            "3360.000000\t2160.000000\t0\r\n");
}

TEST_F(TileObjects, TypesAreNumberedAcrossTextureFilesInTextureOrder) {
  // Texture 0 (sand) covers the map; its file is found in the shared folder.
  tree.file("common/sand.txt", "palm.x 0 0 1 1 1 1 1\n");
  tree.file("scenery/isle/forest.txt", "oak.x 0 0 1 1 1 1 1\n");
  // Position 0 0 falls on a tile's first cell, so painting this one cell turns the tile at (64,
  // 96) from sand to forest.
  paint(64, 96, 1);
  const std::string text = generate();
  const auto types = types_of(text);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].first, "palm.x");
  EXPECT_EQ(types[1].first, "oak.x");
  // Twelve tiles (rows 0, 32, 64 by columns 0, 32, 64, 96): eleven palms and one oak.
  EXPECT_EQ(instance_lines(text), 12u);
  // Column 96 * 30 is 2880 and row 64 * 30 is 1920; the final 1 is the oak's type number. The next
  // check makes sure that no palm stands there too.
  EXPECT_NE(text.find("2880.000000\t1920.000000\t1\r\n"), std::string::npos);
  EXPECT_EQ(text.find("2880.000000\t1920.000000\t0\r\n"), std::string::npos);
}

TEST_F(TileObjects, TileSizeCommentRescalesSizesByKeyword) {
  // 32 cells of 30 m are 960 m: "tile size = 480" doubles the listed numbers of each kind.
  struct row {
    const char* name;
    std::vector<float> p;
  } rows[] = {
      {"[Path]road.x", {1, 1, 2, 2, 1}},  {"[LightArray]x", {2, 2, 1, 1, 1}},    {"[Decal]mud.dds", {1, 1, 1, 1, 1}},
      {"[Beam]", {1, 1, 1, 1, 1}},        {"[Blink]red", {1, 1, 1, 1, 1}},       {"tree_array.x", {1, 2, 1, 1, 2}},
      {"sand_decal.x", {1, 1, 1, 1, 1}},  {"grass_patch.x", {1, 1, 2, 2, 2}},    {"runway_09.x", {1, 1, 2, 2, 2}},
      {"village_group", {1, 1, 2, 2, 2}}, {"dirt_road.x", {1, 1, 2, 2, 1}},      {"farm_track.x", {1, 1, 2, 2, 1}},
      {"house.x", {1, 1, 1, 1, 1}},       {"[Fire]road_array", {1, 1, 1, 1, 1}}, {"[Smoke]patch", {1, 1, 1, 1, 1}},
      {"[Light]array", {1, 1, 1, 1, 1}},  {"[Thermal]group", {1, 1, 1, 1, 1}},   {"[Path]array", {1, 1, 2, 2, 1}},
  };
  std::string file = "// tile size = 480\n";
  // With every listed number at 1, the output shows directly which numbers were multiplied by the
  // factor of 2.
  for (const row& r : rows) file += std::string(r.name) + " 0 0 1 1 1 1 1\n";
  tree.file("scenery/isle/sand.txt", file);
  const auto types = types_of(generate());
  ASSERT_EQ(types.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(types[i].first, rows[i].name);
    EXPECT_EQ(types[i].second, rows[i].p) << rows[i].name;
  }
}

// The factor is 960 divided by the size in the comment. 960 / 955 is about 1.005 and is treated as
// 1, the size 90 is too small to be used, and 320 gives a factor of 3.
TEST_F(TileObjects, TileSizeFactorNearOneOrSmallSizesLeaveNumbersAlone) {
  struct row {
    const char* comment;
    float p2;
  } rows[] = {
      {"// tile size = 960", 1}, {"// tile size = 955", 1}, {"// tile size = 90", 1}, {"// tile size = 320", 3}};
  for (const row& r : rows) {
    tree.file("scenery/isle/sand.txt", std::string(r.comment) + "\nhut_patch.x 0 0 1 1 1 1 1\n");
    const auto types = types_of(generate());
    ASSERT_EQ(types.size(), 1u) << r.comment;
    EXPECT_EQ(types[0].second, (std::vector<float>{1, 1, r.p2, r.p2, r.p2})) << r.comment;
  }
}

// The sand list holds just the size comment, yet the forest's type is doubled, so the factor
// carries over from one texture's file to the next. No cell is painted as forest, which shows that
// a type is indexed even when no tile uses it.
TEST_F(TileObjects, FactorStaysInForceForTheFollowingFiles) {
  tree.file("scenery/isle/sand.txt", "// tile size = 480\n");
  tree.file("scenery/isle/forest.txt", "oak_group 0 0 1 1 1 1 1\n");
  const auto types = types_of(generate());
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].second, (std::vector<float>{1, 1, 2, 2, 2}));
}

TEST_F(TileObjects, LongNamesAreSkippedAndPositionsOutsideTheTileMatchNothing) {
  // The two names sit on either side of the length limit: 39 characters are accepted, while 40 are
  // skipped and logged.
  const std::string long_name(40, 'n'), fitting(39, 'f');
  tree.file("scenery/isle/sand.txt", long_name + " 0 0 1 1 1 1 1\n" + fitting +
                                         " 0 0 1 1 1 1 1\n"
                                         "east.x 1.5 0 1 1 1 1 1\n"
                                         "south.x 0 -0.25 1 1 1 1 1\n"
                                         "far.x 40 40 1 1 1 1 1\n");
  const std::string text = generate();
  const auto types = types_of(text);
  // The three types with positions outside the tile are still listed after the fitting one. They
  // keep their type numbers although nothing is placed for them.
  ASSERT_EQ(types.size(), 4u);
  EXPECT_EQ(types[0].first, fitting);
  EXPECT_EQ(types[1].first, "east.x");
  EXPECT_TRUE(logged(long_name));
  // Only the fitting object is placed, once in each of the twelve tiles.
  EXPECT_EQ(instance_lines(text), 12u);
  EXPECT_EQ(text.find("\t1\r\n"), std::string::npos);
}

// Finding no object lists is not a failure: the file is still written, with both headers and
// nothing under them.
TEST_F(TileObjects, NoTextureFilesGiveEmptyLists) {
  EXPECT_EQ(generate(), "\r\n[object_index]\r\n\r\n\r\n[object_list]\r\n\r\n");
}

TEST_F(TileObjects, TooManyTypesLeaveOnlyTheFailureLines) {
  // Numbering restarts for each call, so the forest list repeats lines of the sand list. The
  // expected 1023 shows that the generator counts such repeats as separate types, unlike the
  // converter, which merges them.
  auto lines = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "t" + std::to_string(i) + " 0 0 1 1 1 1 1\n";
    return out;
  };
  // 1023 types fit; the 1024th fails the whole generation, read over two files.
  tree.file("scenery/isle/sand.txt", lines(1000));
  tree.file("scenery/isle/forest.txt", lines(23));
  paint(0, 0, 1);  // keeps the instances below their limit
  EXPECT_EQ(types_of(generate()).size(), 1023u);
  tree.file("scenery/isle/forest.txt", lines(24));
  // Compares with == inside EXPECT_TRUE, so a mismatch does not print a text of a thousand lines.
  EXPECT_TRUE(generate() == failure_lines);
  EXPECT_TRUE(logged("1024 or more object types"));
}

TEST_F(TileObjects, MoreThanTheInstanceLimitLeavesOnlyTheFailureLines) {
  // Tiles of one cell over two rows: cols - 1 tiles in a row, one object in each.
  tree.file("scenery/isle/sand.txt", "grass.x 0 0 1 1 1 1 1\n");
  // With tiles of one cell, the last row and the last column start no tile. That leaves one row of
  // 1048575 tiles, the highest count accepted; the extra column further down makes it 1048576 and
  // fails the generation.
  terrain_grid(2, 1048576, 1, 1, {"sand.jpg"});
  const std::string at_limit = generate();
  ASSERT_TRUE(at_limit != failure_lines);
  EXPECT_EQ(instance_lines(at_limit), 1048575u);
  terrain_grid(2, 1048577, 1, 1, {"sand.jpg"});
  EXPECT_TRUE(generate() == failure_lines);
}

TEST_F(TileObjects, AFileThatCannotBeWrittenIsLogged) {
  // Puts a folder where the file should go, with something inside it so that it is not an empty
  // folder that could simply be removed.
  tree.folder("scenery/isle/tile_objects.txt/in_the_way");
  s().generate_tile_objects("tile_objects.txt");
  EXPECT_TRUE(logged("could not write scenery\\isle\\tile_objects.txt"));
  EXPECT_TRUE(tree.exists("scenery/isle/tile_objects.txt/in_the_way"));
}

// ---- converted objects

TEST_F(TileObjects, ConvertMergesEqualTypesAndWritesGridMetres) {
  // A plain linear formula makes the expected places easy to work out: longitude -39.5 gives 0.5 *
  // 1000 = 500 and latitude 35.5 gives 0.5 * 100 = 50.
  s().geo_to_grid = [](float east, float north, float& x, float& z) {
    x = (east + 40) * 1000;
    z = (north - 35) * 100;
  };
  // The second buoy joins type 0 despite its 9 9 and 3.0005, and the first line's numbers are the
  // ones kept. The third has 3.5 and becomes a type of its own. The last would match that type but
  // is dropped for its comment.
  tree.file("scenery/isle/auto_objects.txt",
            "// converted by a tool\r\n"
            "\r\n"
            "buoy.x\t-39.5\t35.5\t1\t2\t3\t4\t5\r\n"
            "buoy.x\t-39\t36\t9\t9\t3.0005\t4\t5\r\n"
            "buoy.x\t-38\t37\t1\t2\t3.5\t4\t5\r\n"
            "mast.x\t-40\t35\t0\t0\t0\t0\t0\r\n"
            "buoy.x\t-37\t38\t1\t2\t3.5\t4\t5 // a comment skips the line\r\n");
  ASSERT_TRUE(s().convert_generated_objects("auto_objects.txt", "tile_objects.txt"));
  EXPECT_EQ(tree.read("scenery/isle/tile_objects.txt"),
            "\r\n[object_index]\r\n\r\n"
            "buoy.x\t1.000000\t2.000000\t3.000000\t4.000000\t5.000000\r\n"
            "buoy.x\t1.000000\t2.000000\t3.500000\t4.000000\t5.000000\r\n"
            "mast.x\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\r\n"
            "\r\n[object_list]\r\n\r\n"
            "500.000000\t50.000000\t0\r\n"
            "1000.000000\t100.000000\t0\r\n"
            "2000.000000\t200.000000\t1\r\n"
            "0.000000\t0.000000\t2\r\n");
  // The loader reads the target into the same tables next.
  EXPECT_EQ(s().model_count, 0);
  EXPECT_EQ(s().instance_count, 0);
  EXPECT_EQ(s().file_instance_count, 0);
}

TEST_F(TileObjects, ConvertHoldsPlacesToTheGlobeWithOneLine) {
  // Passes the degrees straight through, so the limits applied to them can be read from the
  // output.
  s().geo_to_grid = [](float east, float north, float& x, float& z) {
    x = east;
    z = north;
  };
  tree.file("scenery/isle/auto_objects.txt", "rock.x 1e30 2 0 0 0 0 0\npier.x 7 -100 0 0 0 0 0\n");
  // Values out of range do not make the conversion fail. Longitude 1e30 is held to 360 and
  // latitude -100 to -90, and both are reported in a single log line that quotes the first.
  ASSERT_TRUE(s().convert_generated_objects("auto_objects.txt", "tile_objects.txt"));
  const std::string text = tree.read("scenery/isle/tile_objects.txt");
  EXPECT_NE(text.find("360.000000\t2.000000\t0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("7.000000\t-90.000000\t1\r\n"), std::string::npos) << text;
  EXPECT_TRUE(logged("auto_objects.txt: 2 numbers outside their ranges were held to them (the first: the longitude "
                     "1e+30)"));
}

TEST_F(TileObjects, ConvertSkipsUnreadableLinesAndFailsWithoutSource) {
  // Without a source file the call returns false and must not leave an empty target behind.
  EXPECT_FALSE(s().convert_generated_objects("auto_objects.txt", "tile_objects.txt"));
  EXPECT_FALSE(tree.exists("scenery/isle/tile_objects.txt"));

  s().geo_to_grid = [](float east, float north, float& x, float& z) {
    x = east;
    z = north;
  };
  // Three bad lines and a good one: too few numbers, a name of 120 characters, and a line of 269
  // characters, over the limit of 255. The good line still becomes type 0, so skipped lines use up
  // no type number.
  tree.file("scenery/isle/auto_objects.txt", "rock.x 1 2 3\n" + std::string(120, 'r') + " 1 2 0 0 0 0 0\n" +
                                                 "reef.x 1 2" + std::string(250, ' ') + "0 0 0 0 0\n" +
                                                 "pier.x 7 8 0 0 0 0 0\n");
  ASSERT_TRUE(s().convert_generated_objects("auto_objects.txt", "tile_objects.txt"));
  EXPECT_EQ(tree.read("scenery/isle/tile_objects.txt"),
            "\r\n[object_index]\r\n\r\n"
            "pier.x\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\r\n"
            "\r\n[object_list]\r\n\r\n"
            "7.000000\t8.000000\t0\r\n");
  EXPECT_TRUE(logged("line 1 cannot be read"));
  EXPECT_TRUE(logged("line 2 cannot be read"));
  EXPECT_TRUE(logged("line 3 is longer than 255 characters"));
}

}  // namespace
