/*
 * Checks how a scenery's text lists are read into the scene's tables and written back out, and how
 * the array table renames models. Each test puts small files into a temporary tree, runs a reader
 * or fills the tables by hand, then compares tables, file bytes, inode numbers or log lines. The
 * scene and the global scenery proxy outlive a single test, so the fixture sets and restores the
 * state they share. Order matters for locations: reading decides whether the file may be replaced,
 * and the later write obeys that.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

class SceneryLists : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_scenery_ = g_scene_proxie.scenery_name;
    // Readers and writers build their paths from this global name, so setting it to "isle" sends
    // them to scenery/isle in the test's tree.
    g_scene_proxie.scenery_name = "isle";
    tree.folder("scenery/isle");
  }
  void TearDown() override {
    // The tables are emptied by count alone. Old rows stay in memory, but the readers and writers
    // go by the count.
    s().location_count = s().title_count = 0;
    // A cut list read here would keep the next test's writer from writing its locations.
    s().locations_read_whole = true;
    ::terrain& t = s().terrain;
    t.num_arrays = 0;
    std::memset(t.array_names, 0, sizeof t.array_names);
    g_scene_proxie.scenery_name = saved_scenery_;
    scene_test::TearDown();
  }
  // Copies just the rows below location_count, so comparing the result with an expected list
  // checks the count as well as the values.
  std::vector<std::vector<float>> locations() const {
    std::vector<std::vector<float>> out;
    for (int i = 0; i < s().location_count; ++i) {
      const auto& l = s().locations[static_cast<std::size_t>(i)];
      out.push_back({l[0], l[1], l[2]});
    }
    return out;
  }
  // The field is read as a C string: the title ends at its first zero byte, and leftovers of a
  // longer earlier title behind it don't show.
  std::string title(int i) const { return s().title_texts[static_cast<std::size_t>(i)].data(); }
  // Identifies the file itself rather than its contents. A writer that puts a new file in place of
  // the old one changes this number even when the text is the same, so an equal number shows that
  // no replacement took place.
  ino_t inode(const std::string& path) const {
    struct stat st {};
    EXPECT_EQ(::stat((tree.root() + "/" + path).c_str(), &st), 0) << path;
    return st.st_ino;
  }

 private:
  std::string saved_scenery_;
};

// ---- locations and titles

TEST_F(SceneryLists, LocationsStopAtZeroZero) {
  tree.file("scenery/isle/locations.txt",
            "-40.5   35.25   3.142\r\n"
            "-40.25 35.5\n1.5\n"  // numbers are read across line ends
            "10 0 0\n"            // only east and north both 0 stop the list
            "0 0 0\n"
            "-41 36 1\n");
  s().read_locations_and_titles();
  EXPECT_EQ(locations(),
            (std::vector<std::vector<float>>{{-40.5f, 35.25f, 3.142f}, {-40.25f, 35.5f, 1.5f}, {10, 0, 0}}));
}

TEST_F(SceneryLists, UnreadableNumbersEndTheFileAndTheTablesHoldAtMost1024) {
  // The 4 is read before "five" fails, yet the half-read row is not stored and 7 8 9 is not
  // reached. The log counts rows from 1, hence "location 2" while location_count is 1.
  tree.file("scenery/isle/locations.txt", "1 2 3\n4 five 6\n7 8 9\n");
  s().read_locations_and_titles();
  EXPECT_EQ(locations(), (std::vector<std::vector<float>>{{1, 2, 3}}));
  EXPECT_TRUE(logged("location 2 cannot be read"));

  std::string many;
  // Row i has the north value i/100, which identifies it later: index 1023 must hold i = 1024,
  // that is 10.24. The 1025th row finds no room and is dropped. The exponent form also has to
  // parse.
  for (int i = 1; i <= 1025; ++i) many += "1 " + std::to_string(i) + "e-2 0\n";
  tree.file("scenery/isle/locations.txt", many);
  s().read_locations_and_titles();
  ASSERT_EQ(s().location_count, 1024);
  EXPECT_FLOAT_EQ(s().locations[1023][1], 10.24f);
}

TEST_F(SceneryLists, PlacesOffTheGlobeAreHeldToItWithOneLineAFile) {
  // Out-of-range numbers are clamped and their rows kept: 1000 becomes 360 and -95 becomes -90.
  // Two clamped numbers in one file give a single log line, which names the first.
  tree.file("scenery/isle/locations.txt", "1000 2 3\n4 -95 6\n7 8 9\n");
  tree.file("scenery/isle/titles.txt", "-40.1 1e30 Far North\n");
  s().read_locations_and_titles();
  EXPECT_EQ(locations(), (std::vector<std::vector<float>>{{360, 2, 3}, {4, -90, 6}, {7, 8, 9}}));
  ASSERT_EQ(s().title_count, 1);
  EXPECT_FLOAT_EQ(s().title_positions[0][1], 90);
  EXPECT_TRUE(logged("locations.txt: 2 numbers outside their ranges were held to them (the first: the longitude 1000)"))
      << g_app.log_text;
  EXPECT_TRUE(logged("titles.txt: a number outside its range was held to it (the latitude 1e+30)"))
      << g_app.log_text;
}

// The load writes the location list back: a file that was not read to its end is the user's and
// stays as it is, whatever the table holds afterwards.
TEST_F(SceneryLists, ALocationFileReadOnlyInPartIsNeverWrittenBack) {
  // One row more than the table's 1024. Each row has north 1, so none can be taken for the 0 0
  // that ends a list.
  std::string full;
  for (int i = 1; i <= 1025; ++i) full += std::to_string(i) + " 1 0\n";
  struct row {
    const char* name;
    // A std::string so that the zero byte row keeps its full 14 bytes. Its length is passed
    // explicitly because construction from the bare literal would stop at the zero after six.
    std::string text;
    bool folder;
    // Whether write_locations may replace the file. Text after the closing 0 0 forbids it, while a
    // blank line there still counts as read to the end.
    bool rewritten;
  } rows[] = {
      {"bad number", "1 2 3\n4 five 6\n7 8 9\n", false, false},
      {"lines after 0 0", "1 2 3\n0 0 0\n7 8 9\n", false, false},
      {"more than the table", full, false, false},
      {"cut short", "1 2 3\n4 5\n", false, false},
      {"zero byte", std::string("1 2 3\n\0 4 5 6\n", 14), false, false},
      {"a folder", "", true, false},
      {"read whole", "1 2 3\n4 5 6\n", false, true},
      {"ended by 0 0", "1 2 3\n0 0 0\n\n", false, true},
  };
  for (const row& r : rows) {
    // The path may be a folder left by the row before, which has to go before a file can take its
    // name.
    std::filesystem::remove_all(tree.root() + "/scenery/isle/locations.txt");
    if (r.folder)
      tree.folder("scenery/isle/locations.txt");
    else
      tree.file("scenery/isle/locations.txt", r.text);
    // Without this, the "not read to its end" message of an earlier row would satisfy or spoil the
    // checks of the next.
    g_app.log_text.clear();
    s().read_locations_and_titles();
    // The extra row makes the table differ from the file, so a write that should not happen would
    // show. A full table has no room for it; there the changed number format would give a write
    // away.
    if (s().location_count < 1024)  // a runway start, as the placement file adds
      s().locations[static_cast<std::size_t>(s().location_count++)] = {40, 50, 1.5707964f};
    s().write_locations();
    // A folder has no text to compare, so the flag and the log line stand in for it.
    if (r.folder) {
      EXPECT_TRUE(s().locations_read_whole == false) << r.name;
      EXPECT_TRUE(logged("scenery\\isle\\locations.txt was not read to its end; it is left as it is")) << r.name;
      continue;
    }
    if (r.rewritten) {
      EXPECT_NE(tree.read("scenery/isle/locations.txt"), r.text) << r.name;
      EXPECT_NE(tree.read("scenery/isle/locations.txt").find("40.000000   50.000000"), std::string::npos) << r.name;
      EXPECT_FALSE(logged("was not read to its end")) << r.name;
    } else {
      EXPECT_EQ(tree.read("scenery/isle/locations.txt"), r.text) << r.name;
      EXPECT_TRUE(logged("scenery\\isle\\locations.txt was not read to its end; it is left as it is")) << r.name;
    }
  }
  // A scenery without the file gets one.
  std::filesystem::remove(tree.root() + "/scenery/isle/locations.txt");
  // A missing file counts as read whole and leaves the table empty, so the write creates a file
  // with just the row added next.
  s().read_locations_and_titles();
  s().locations[static_cast<std::size_t>(s().location_count++)] = {40, 50, 1.5707964f};
  s().write_locations();
  EXPECT_EQ(tree.read("scenery/isle/locations.txt"), "40.000000   50.000000   1.571\r\n");
}

TEST_F(SceneryLists, TitlesDropLeadingBlanksAndAreCutToTheirField) {
  // Longer than the title field. The first 39 characters end in "Winded Wind", which is what must
  // remain.
  const std::string long_text = "Cape of the Forty Nine Long Winded Winds Past the Reef";
  tree.file("scenery/isle/titles.txt",
            "-40.062500   35.059800   Kestrel Island\r\n"
            "-40.1 35.2\t  North Harbour\r\n"
            "-40.2 35.3 " +
                long_text +
                "\n"
                "0 0 Nowhere\n"
                "-40.3 35.4 Unread\n");
  s().read_locations_and_titles();
  // The 0 0 line ends the titles as it ends the locations: "Nowhere" is not stored and the line
  // after it is not read.
  ASSERT_EQ(s().title_count, 3);
  EXPECT_EQ(title(0), "Kestrel Island");
  EXPECT_EQ(title(1), "North Harbour");
  EXPECT_EQ(title(2), long_text.substr(0, 39));
  EXPECT_FLOAT_EQ(s().title_positions[1][0], -40.1f);
  EXPECT_FLOAT_EQ(s().title_positions[1][1], 35.2f);
}

TEST_F(SceneryLists, ASecondSceneryReplacesTheFirstOnesTables) {
  tree.file("scenery/isle/locations.txt", "1 1 0\n2 2 0\n");
  tree.file("scenery/isle/titles.txt", "1 1 First\n2 2 Second one\n");
  tree.file("scenery/reef/titles.txt", "3 3 Reef\n");
  s().read_locations_and_titles();
  ASSERT_EQ(s().title_count, 2);
  g_scene_proxie.scenery_name = "reef";
  s().read_locations_and_titles();
  // The reef has no locations.txt. The count must drop to 0 rather than keep the isle's two rows,
  // or the write below would put them into the reef's folder.
  EXPECT_EQ(s().location_count, 0);
  ASSERT_EQ(s().title_count, 1);
  EXPECT_EQ(title(0), "Reef");
  s().write_locations();
  EXPECT_EQ(tree.read("scenery/reef/locations.txt"), "");
}

// ---- the array table

TEST_F(SceneryLists, ArrayTableRenamesArraysAndObjectTypes) {
  // Of two pairs with the same first name the earlier one wins, and a line with a single name,
  // such as lonely.x, renames nothing. The names of 45 letters test the cut to 39.
  tree.file("common/array_table.txt",
            "// flat models and their solid replacements\r\n"
            "\r\n"
            "tree2d.x\ttree3d.x\r\n"
            "bush.x\tbush3d.x\r\n"
            "tree2d.x\tsecond_pair_never_used.x\r\n"
            "unused.x\tnothing.x\r\n"
            "lonely.x\r\n" +
                std::string(45, 'a') + "\t" + std::string(45, 'b') + "\r\n");
  ::terrain& t = s().terrain;
  t.num_arrays = 3;
  std::strcpy(t.array_names[0], "tree2d.x");
  std::strcpy(t.array_names[1], "Tree2d.x");  // names compare exactly
  // Matches the table's 45 letters because those are cut to 39 as well; the replacement is cut the
  // same way.
  std::strcpy(t.array_names[2], std::string(39, 'a').c_str());
  s().model_count = 4;
  s().model_names[0] = "scenery\\isle\\models\\tree2d.x";
  s().model_names[1] = "bush.x";
  s().model_names[2] = "scenery\\isle\\tree2d.x.old";
  s().model_names[3] = "lonely.x";
  s().apply_array_table();
  EXPECT_STREQ(t.array_names[0], "tree3d.x");
  EXPECT_STREQ(t.array_names[1], "Tree2d.x");
  EXPECT_EQ(std::string(t.array_names[2]), std::string(39, 'b'));
  EXPECT_EQ(s().model_names[0], "common\\tree3d.x");
  EXPECT_EQ(s().model_names[1], "common\\bush3d.x");
  EXPECT_EQ(s().model_names[2], "scenery\\isle\\tree2d.x.old");
  EXPECT_EQ(s().model_names[3], "lonely.x");
}

TEST_F(SceneryLists, ArrayTableReadsAtMost256LinesAnd64Pairs) {
  std::string table;
  for (int i = 0; i < 200; ++i) table += "// filler\n";
  for (int i = 0; i < 60; ++i) table += "a" + std::to_string(i) + " b" + std::to_string(i) + "\n";
  s().model_count = 2;
  s().model_names[0] = "a55";  // line 256
  s().model_names[1] = "a56";  // line 257
  tree.file("common/array_table.txt", table);
  s().apply_array_table();
  EXPECT_EQ(s().model_names[0], "common\\b55");
  EXPECT_EQ(s().model_names[1], "a56");

  table.clear();
  // Now 70 lines stay well below the line limit and the pair limit decides: a0 to a63 are the 64
  // pairs kept, and a64 is left out.
  for (int i = 0; i < 70; ++i) table += "a" + std::to_string(i) + " b" + std::to_string(i) + "\n";
  s().model_names[0] = "a63";
  s().model_names[1] = "a64";
  tree.file("common/array_table.txt", table);
  s().apply_array_table();
  EXPECT_EQ(s().model_names[0], "common\\b63");
  EXPECT_EQ(s().model_names[1], "a64");
}

// ---- the list files

TEST_F(SceneryLists, WritersWriteTheirFormatsByteForByte) {
  // The values show the rounding: a heading has three decimals, so 0.0004 prints as 0.000, while
  // six decimals expose the nearest float, as in 45.200001 for 45.2. Colours are eight lower-case
  // hex digits with leading zeros.
  s().location_count = 2;
  s().locations[0] = {-40.0515f, 35.049f, 1.5707964f};
  s().locations[1] = {12.5f, -3.25f, 0.0004f};
  s().runway_count = 1;
  s().runways_table[0] = {10.5f, 45.2f, 0.5f, 1200};
  s().beacon_count = 2;
  s().beacon_positions[0] = {-40.25f, 35.125f};
  s().beacon_types[0] = 0;
  s().beacon_colors[0] = 0xC0FF8000;
  s().beacon_positions[1] = {1, 2};
  s().beacon_types[1] = 3;
  s().beacon_colors[1] = 0x000000ff;
  s().write_locations();
  s().write_runways();
  s().write_beacons();
  EXPECT_EQ(tree.read("scenery/isle/locations.txt"),
            "-40.051498   35.049000   1.571\r\n"
            "12.500000   -3.250000   0.000\r\n");
  EXPECT_EQ(tree.read("scenery/isle/runways.txt"), "10.500000\t45.200001\t0.500000\t1200.000000\r\n");
  EXPECT_EQ(tree.read("scenery/isle/beacons.txt"),
            "-40.250000\t35.125000\t0\tc0ff8000\r\n"
            "1.000000\t2.000000\t3\t000000ff\r\n");
}

TEST_F(SceneryLists, EmptyListsGiveEmptyFiles) {
  // An old, filled list must be emptied when the table has no rows; leaving it would bring the
  // removed runway back.
  tree.file("scenery/isle/runways.txt", "1 2 3 4\r\n");
  s().write_locations();
  s().write_runways();
  s().write_beacons();
  for (const char* file : {"locations.txt", "runways.txt", "beacons.txt"}) {
    ASSERT_TRUE(tree.exists(std::string("scenery/isle/") + file)) << file;
    EXPECT_EQ(tree.read(std::string("scenery/isle/") + file), "") << file;
  }
}

TEST_F(SceneryLists, AFileWithTheSameLinesIsNotRewritten) {
  s().runway_count = 1;
  s().runways_table[0] = {1, 2, 3, 4};
  // Line ends don't count as a difference: a file edited by hand with LF alone is left in place
  // although the writer itself uses CR LF.
  for (const char* end : {"\r\n", "\n"}) {
    tree.file("scenery/isle/runways.txt", std::string("1.000000\t2.000000\t3.000000\t4.000000") + end);
    const ino_t hand_made = inode("scenery/isle/runways.txt");
    s().write_runways();
    EXPECT_EQ(inode("scenery/isle/runways.txt"), hand_made) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
  }
  // The loop leaves the LF version on disk. Once one value differs, the whole file is replaced and
  // gets CR LF.
  const ino_t before = inode("scenery/isle/runways.txt");
  s().runways_table[0][3] = 5;
  s().write_runways();
  EXPECT_NE(inode("scenery/isle/runways.txt"), before);
  EXPECT_EQ(tree.read("scenery/isle/runways.txt"), "1.000000\t2.000000\t3.000000\t5.000000\r\n");
}

// The expected counts and titles come from the island's own data files, so an edit to those files
// has to be followed here.
TEST_F(SceneryLists, TheBundledIslandsLocationsAndTitlesLoad) {
  for (const char* file : {"locations.txt", "titles.txt"}) {
    std::ifstream in(std::string(QUELMAR_RUNTIME_DIR) + "/scenery/kestrel_island/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    tree.file(std::string("scenery/isle/") + file, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  s().read_locations_and_titles();
  EXPECT_EQ(s().location_count, 5);  // four on the water and the airstrip's runway start
  ASSERT_EQ(s().title_count, 4);
  EXPECT_EQ(title(0), "Kestrel Island");
  EXPECT_EQ(title(3), "Lighthouse Point");
  EXPECT_FLOAT_EQ(s().locations[1][2], 1.571f);
}

// The load reads the lists, adds the placement file's runway starts and beacons, and writes the
// lists back: a second load of what the first one wrote must change nothing.
TEST_F(SceneryLists, TheBundledIslandReadTwiceWritesTheSameLists) {
  for (const char* file : {"locations.txt", "titles.txt", "objects.txt"}) {
    std::ifstream in(std::string(QUELMAR_RUNTIME_DIR) + "/scenery/kestrel_island/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    tree.file(std::string("scenery/isle/") + file, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The order is relied on below: first[2] is the text of beacons.txt.
  const char* lists[] = {"locations.txt", "runways.txt", "beacons.txt"};
  std::vector<std::string> first;
  for (int pass = 0; pass < 2; ++pass) {
    // Empties the tables but not the files, so the second pass reads the locations.txt that the
    // first one wrote. A runway start added twice would then appear as an extra line.
    s().clear(false);
    g_scene_proxie.scenery_name = "isle";  // the clear forgets the loaded scenery
    s().read_locations_and_titles();
    ASSERT_TRUE(s().read_placement_file("objects.txt", false));
    s().write_locations();
    s().write_runways();
    s().write_beacons();
    std::vector<std::string> texts;
    for (const char* file : lists) texts.push_back(tree.read(std::string("scenery/isle/") + file));
    if (pass == 0) {
      first = texts;
      // The lighthouse beam, the pier's blinker, three decal lights and four blink definitions
      // (three buoys and the sector light).
      EXPECT_EQ(s().beacon_count, 9);
      // Two empty texts would also compare equal, so the first pass must have written some
      // beacons.
      EXPECT_NE(first[2], "");
    } else {
      for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], first[i]) << lists[i];
    }
  }
  s().clear(false);
}

TEST_F(SceneryLists, AFileThatCannotBeWrittenIsLogged) {
  // A folder that is not empty holds the file's name, so it can neither be opened for writing nor
  // be replaced by a file.
  tree.folder("scenery/isle/beacons.txt/in_the_way");
  s().beacon_count = 1;
  s().write_beacons();
  EXPECT_TRUE(logged("could not write scenery\\isle\\beacons.txt"));
}

}  // namespace
