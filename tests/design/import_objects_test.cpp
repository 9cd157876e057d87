// The scenery import's object lists: every row of the name mapping, the group transform of each
// kind with a group inside a group, the nesting limit and a group naming itself, the sound list,
// the object bitmap's definitions, and the older bitmaps' rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "design/import_scenery.h"
#include "support/older_folders.h"
#include "world/scene_proxie.h"

namespace {

// One line read back from objects.txt. v[0] and v[1] are the position east and north and v[2] the
// height. For models v[3] is the turn in radians and v[4] to v[6] the sizes; other kinds use the
// last four differently.
struct object_line {
  std::string name;
  std::array<float, 7> v{};
};

// The object lines of a composed objects.txt, comments and empty lines left out.
std::vector<object_line> object_lines(const std::string& text) {
  std::vector<object_line> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline takes off only the \n, so an empty CRLF line arrives here as a lone \r.
    if (line.empty() || line[0] == '\r' || line[0] == '/') continue;
    std::istringstream words(line);
    object_line o;
    words >> o.name;
    // A line with too few numbers leaves the rest at 0 and is still returned, so a short line
    // shows up as wrong values and not as a missing object.
    for (float& x : o.v) words >> x;
    out.push_back(o);
  }
  return out;
}

// The lines hold six decimals: a value read back is within a few units of its last digit.
void expect_values(const object_line& o, const std::array<float, 7>& v) {
  // The tolerance is relative above 1 and absolute below: 1000 may be off by 0.01, while 0.05 may
  // be off by 0.00001.
  for (std::size_t k = 0; k < 7; ++k)
    EXPECT_NEAR(o.v[k], v[k], 1e-5f * std::max(1.0f, std::fabs(v[k]))) << o.name << " value " << k + 1;
}

class ImportObjects : public import_test {
 protected:
  void SetUp() override {
    import_test::SetUp();
    tree.folder("scenery/old");
  }
};

TEST_F(ImportObjects, EveryNameMapsByTheFirstRowItHolds) {
  // The files on disk decide the ending. BlinkRed and BlinkGreen find their own file and keep it
  // in lower case, while BlinkWhite has none and falls back to [Blink]. Likewise Array5 finds its
  // .dds and Array6 ends as .bmp.
  tree.file("scenery/old/BlinkRed.def", "");
  tree.file("scenery/old/blinkgreen.x", "");
  tree.file("scenery/old/array5.dds", "");
  tree.file("scenery/old/road7.dds", "");
  // Found in a sub-folder: it lies in the folder once the pictures are moved in.
  tree.file("scenery/old/graphics/patch2.JPG", "");
  struct mapping_case {
    const char* name;
    std::array<float, 7> in;
    const char* out;
    std::array<float, 7> expected;
  };
  // All seven numbers differ, so a row that swaps or drops a value shows. The last three are also
  // whole fifths of 255: 51, 102 and 204 become 0.2, 0.4 and 0.8 as the colour of a light.
  const std::array<float, 7> v = {1, 2, 10, 5, 51, 102, 204};
  // LightArray2 also holds the words Light and Array, so the order of the rows matters. Roads and
  // patches put value 5 in place of value 4; a patch then gives values 3 and 4 as hundredths, 10
  // and 5 becoming 0.1 and 0.05. Float_ sizes go from feet to metres. For a model, a turn of 1
  // becomes 0, as do 8 and -8, which lie beyond a full turn of 2 pi, while 3 stays.
  const mapping_case cases[] = {
      {"Sphere1", v, "[Decal]", {1, 2, 0, 10, 51, 102, 204}},
      {"BlinkRed", v, "blinkred.def", v},
      {"BlinkGreen", v, "blinkgreen.x", v},
      {"BlinkWhite", v, "[Blink]", v},
      {"Night2", v, "night2.x", v},
      {"Beam1", v, "[Beam]", {1, 2, 10, 5, 2, 2, 2}},
      {"LightArray2", v, "[LightArray]", {1, 2, 204, 5, 255, 255, 255}},
      {"Light3", v, "[Light]", {1, 2, 10, 1000, 0.2f, 0.4f, 0.8f}},
      {"Thermal1", v, "[Thermal]", v},
      {"Smoke1", v, "[Smoke]", {1, 2, 10, 50, 51, 102, 204}},
      {"Array5", v, "array5.dds", v},
      {"Array6", v, "array6.bmp", v},
      {"RoadRed", v, "[PathRed]", v},
      {"RoadGreen", v, "[PathGreen]", v},
      {"RoadBlue", v, "[PathBlue]", v},
      {"RoadWhite", v, "[PathWhite]", v},
      {"RoadStrobe", v, "[PathStrobe]", v},
      {"RoadVasi", v, "[PathVASI]", v},
      {"Road7", v, "road7.dds", {1, 2, 10, 51, 5, 10, 102}},
      {"Road8", v, "road8.bmp", {1, 2, 10, 51, 5, 10, 102}},
      {"Patch2", v, "patch2.jpg", {1, 2, 10, 51, 0.1f, 1, 0.05f}},
      {"Group4", v, "fixed_group4.x", v},
      {"Float_buoy", v, "float_buoy.x", {1, 2, 10, 5, 51 / 3.28084f, 102 / 3.28084f, 204 / 3.28084f}},
      {"Hut", v, "hut.x", v},
      {"Hut", {1, 2, 10, 1, 1, 1, 1}, "hut.x", {1, 2, 10, 0, 1, 1, 1}},
      {"Hut", {1, 2, 10, 8, 1, 1, 1}, "hut.x", {1, 2, 10, 0, 1, 1, 1}},
      {"Hut", {1, 2, 10, -8, 1, 1, 1}, "hut.x", {1, 2, 10, 0, 1, 1, 1}},
      {"Hut", {1, 2, 10, 3, 1, 1, 1}, "hut.x", {1, 2, 10, 3, 1, 1, 1}},
  };
  scenery_import job(g_scene_proxie, "old");
  for (const mapping_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    // map_imported_object rewrites the name and the values in place, so each case works on its own
    // copies.
    float values[7];
    for (int k = 0; k < 7; ++k) values[k] = c.in[static_cast<std::size_t>(k)];
    job.map_imported_object(name, values);
    EXPECT_EQ(name, c.out);
    expect_values({name, {values[0], values[1], values[2], values[3], values[4], values[5], values[6]}}, c.expected);
  }
}

// Inside a group the positions turn and scale with the group and the values follow the row of
// their kind; then every object moves half a cell west and one and a half south.
TEST_F(ImportObjects, GroupEntriesFollowTheTransformOfTheirKind) {
  // The outer group stands at 1 east, 2 north and 3 up, is turned by 0.5 and scales by 2, 3 and 4.
  // The three scales differ so that a factor used on the wrong axis shows.
  tree.file("scenery/old/objects.txt", "// the harbour\r\n\r\ng.txt 1 2 3 0.5 2 3 4\r\n");
  const char* kinds[] = {"Sphere1", "Blink1", "Beam1", "Array1", "Light1", "Thermal1", "Smoke1", "Road1", "Patch1", "Hut"};
  std::string group;
  for (const char* k : kinds) group += std::string(k) + " 10 20 1 2 3 4 5\r\n";
  group += "h.txt 0 0 0 0 1 1 1\r\n";
  tree.file("scenery/old/g.txt", group);
  tree.file("scenery/old/h.txt", "Hut 0 0 0 0 1 1 1\r\n");
  scenery_import job(g_scene_proxie, "old");
  // import_object_file is called without reading a configuration first, so the cell size is set by
  // hand. The shift is then 0.5 * 0.2 = 0.1 west and 1.5 * 0.1 = 0.15 south.
  job.settings.deg_east = 0.2f;
  job.settings.deg_north = 0.1f;
  ASSERT_TRUE(job.import_object_file());
  const std::vector<object_line> lines = object_lines(job.objects_text);
  // Ten entries of g.txt and the one hut of h.txt; a group's own line places nothing.
  ASSERT_EQ(lines.size(), 11u) << job.objects_text;
  EXPECT_EQ(job.objects_text.rfind("\r\n// Imported Scenery - objects are placed above water\r\n\r\n", 0), 0u);

  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // The first scale belongs to east and the third to north; the second is for heights. The entry
  // at 10, 20 is scaled to 20, 80, turned by 0.5 and then moved, which gives about -19.90 and
  // 81.65.
  const float east = 10 * 2 * c - 20 * 4 * s + 1 - 0.1f, north = 20 * 4 * c + 10 * 2 * s + 2 - 0.15f;
  struct expected_line {
    const char* name;
    std::array<float, 5> values;  // values 3 to 7
  };
  // For the hut, the height is 1 * 3 + 3 = 6, the turn 2 - 0.5 = 1.5 and the sizes 3 * 2, 4 * 3
  // and 5 * 4. A road adds the turn instead: its value 5 gives 3 + 0.5 = 3.5. The colours of
  // lights and smoke do not scale with the group.
  const expected_line expected[] = {
      {"[Decal]", {2, 4, 3, 4, 5}},
      {"[Blink]", {6, 1.5f, 6, 12, 20}},
      {"[Beam]", {6, 2, 1.2f, 1.2f, 1.2f}},
      {"array1.bmp", {6, 2, 6, 12, 20}},
      {"[Light]", {6, 1000, 3 / 255.0f, 4 / 255.0f, 5 / 255.0f}},
      {"[Thermal]", {6, 2, 3, 4, 5}},
      {"[Smoke]", {6, 20, 3, 4, 5}},
      {"road1.bmp", {2, 3.5f, 6, 2, 4}},
      {"patch1.bmp", {2, 3.5f, 0.02f, 1, 0.06f}},
      {"hut.x", {6, 1.5f, 6, 12, 20}},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(lines[i].name, expected[i].name);
    const auto& e = expected[i].values;
    expect_values(lines[i], {east, north, e[0], e[1], e[2], e[3], e[4]});
  }
  // The group inside: its line, taken through the outer group, is the inner group's transform:
  // its hut stands at the inner origin, raised by the outer height, turned back by the outer turn.
  EXPECT_EQ(lines[10].name, "hut.x");
  // The turn is taken off at each level: the inner group gets 0 - 0.5 = -0.5 and its hut 0 - -0.5
  // = 0.5. The shift west and south is applied once, not once for each group.
  expect_values(lines[10], {1 - 0.1f, 2 - 0.15f, 3, 0.5f, 2, 3, 4});
}

TEST_F(ImportObjects, GroupsNestTwelveDeepAndNeverInThemselves) {
  std::string top = "g1.txt 0 0 0 0 1 1 1\r\nself.txt 0 0 0 0 1 1 1\r\n";
  tree.file("scenery/old/objects.txt", top);
  // The chain runs past the limit on purpose: g13.txt exists, so hut13 is absent because of the
  // depth and not because a file is missing.
  for (int level = 1; level <= 14; ++level)
    tree.file("scenery/old/g" + std::to_string(level) + ".txt",
              "Hut" + std::to_string(level) + " 0 0 0 0 1 1 1\r\ng" + std::to_string(level + 1) + ".txt 0 0 0 0 1 1 1\r\n");
  // The hut comes before the line that names its own file, so self.x must appear exactly once: the
  // file is read the first time and refused the second.
  tree.file("scenery/old/self.txt", "Self 0 0 0 0 1 1 1\r\nself.txt 0 0 0 0 1 1 1\r\n");
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_object_file());
  std::vector<std::string> names;
  for (const object_line& o : object_lines(job.objects_text)) names.push_back(o.name);
  std::vector<std::string> expected;
  for (int level = 1; level <= 12; ++level) expected.push_back("hut" + std::to_string(level) + ".x");
  expected.push_back("self.x");
  // The order counts too: a group is expanded where its line stands, so the whole chain of g1.txt
  // comes before self.x.
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(logged("lies more than 12 groups deep")) << g_app.log_text;
  EXPECT_TRUE(logged("self.txt includes itself")) << g_app.log_text;
}

TEST_F(ImportObjects, LinesOfTheListAreTakenOneByOne) {
  const std::string long_name(50, 'B');
  // Four of the eight lines survive: the hut, the name of 50 letters cut to 39, the tower with its
  // numbers held, and the last line, which has no line end. Dropped are those with six numbers,
  // with more than 255 characters, or beginning with a digit or a blank.
  tree.file("scenery/old/objects.txt",
            "Hut 1 2 3 4 5 6 7\r\n"
            "Short 1 2 3 4 5 6\r\n" +
                std::string("Long 1 2 3 4 5 6 7 ") + std::string(260, ' ') + "\r\n" + long_name +
                " 1 2 3 0 1 1 1\r\n"
                "1 2 3 begins with a digit\r\n"
                " Blank 1 2 3 4 5 6 7\r\n"
                "Tower 1e30 nan 3 0 1 1 1\r\n"
                "Last 1 2 3 0 1 1 1");
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_object_file());
  const std::vector<object_line> lines = object_lines(job.objects_text);
  ASSERT_EQ(lines.size(), 4u) << job.objects_text;
  EXPECT_EQ(lines[0].name, "hut.x");
  EXPECT_EQ(lines[1].name, std::string(39, 'b') + ".x");
  EXPECT_EQ(lines[2].name, "tower.x");
  // A number too large is held at the limit of 1e7, while one that is not a number becomes 0.
  EXPECT_FLOAT_EQ(lines[2].v[0], 1e7f);
  EXPECT_FLOAT_EQ(lines[2].v[1], 0);
  EXPECT_EQ(lines[3].name, "last.x");
  EXPECT_TRUE(logged("1 lines of scenery\\old\\objects.txt are longer than 255 characters")) << g_app.log_text;
  EXPECT_TRUE(logged("lack a name or one of seven numbers")) << g_app.log_text;
  EXPECT_TRUE(logged("cut to 39 characters")) << g_app.log_text;
  EXPECT_TRUE(logged("numbers outside their ranges were held")) << g_app.log_text;
}

TEST_F(ImportObjects, SoundsAreTheWaveFilesOfTheList) {
  // Each sound takes two lines, its numbers and then its file name. The mp3 is left out together
  // with its numbers, so the pairs after it stay in step.
  tree.file("scenery/old/radio.txt",
            "-40.5 35.25 0 0 0 0 80 0\r\nBELL.WAV\r\n"
            "-40.6 35.5 0 0 0 0 50 0\r\nhorn.mp3\r\n"
            "-40.7 35.75 0 0 0 0 20 0\r\nSurf.wav\ttrailing words\r\n");
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_sound_objects("scenery\\old\\radio.txt"));
  // The seventh number fills values 5 to 7. The name is put in lower case and ends at the tab, so
  // the trailing words are lost.
  EXPECT_EQ(job.objects_text,
            "\r\n// Imported Scenery - objects are placed above water\r\n\r\n"
            "bell.wav\t-40.5\t35.25\t0\t0\t80\t80\t80\t\r\n"
            "surf.wav\t-40.7\t35.75\t0\t0\t20\t20\t20\t\r\n");
  // A missing list adds its header lines all the same.
  scenery_import none(g_scene_proxie, "old");
  EXPECT_FALSE(none.import_sound_objects("scenery\\old\\missing.txt"));
  EXPECT_EQ(none.objects_text, "\r\n// Imported Scenery - objects are placed above water\r\n\r\n");
}

// An object bitmap of the ini form (divisor 4: 256 x 256 cells of 400 m): only definitions 1 to
// 200 place objects, each entry at its place within the cell.
TEST_F(ImportObjects, BitmapCellsPlaceTheEntriesOfTheirDefinition) {
  tree.file("scenery/old/p001.def", "2\r\nPalm 0.25 0.5 2 0 1 1 1\r\nLight3 0.75 0.5 0 0 255 255 255\r\n");
  // This definition exists, so only its number, 201, can keep its object out.
  tree.file("scenery/old/p201.def", "1\r\nNever 0 0 0 0 1 1 1\r\n");
  // Cells read one byte past each row's first pixel: pixel x + 1 is cell x.
  tree.file("scenery/old/obj.bmp", bitmap8(256, 256, [](int x, int y) {
              // Pixel 11 of row 3 is cell 10, 3; the expected position below is worked out from
              // that.
              if (y == 3 && x == 11) return std::uint8_t{1};
              if (y == 5 && x == 21) return std::uint8_t{201};
              if (y == 7 && x == 31) return std::uint8_t{0};
              return std::uint8_t{0};
            }));
  scenery_import job(g_scene_proxie, "old");
  scenery_import_settings& s = job.settings;
  // place_bitmap_objects gets its settings by hand here. The degrees are for one spacing of 100 m,
  // so a cell of 400 m spans four of them, and 256 cells span 1024 spacings.
  s.divisor = 4;
  s.sample_spacing = 100;
  s.west = -41;
  s.north_neg = -35;
  s.deg_north = 100 / 111120.0f;
  s.deg_east = 0.001f;
  ASSERT_TRUE(job.place_bitmap_objects("scenery\\old\\obj.bmp"));
  const std::vector<object_line> lines = object_lines(job.objects_text);
  ASSERT_EQ(lines.size(), 2u) << job.objects_text;
  // Rows count up from the south edge, while the settings hold the north edge, negated. The edge
  // is therefore 35 - 0.9215, about 34.0785.
  const float south = 35 - 1024 * s.deg_north;
  EXPECT_EQ(lines[0].name, "palm.x");
  // The palm's 0.25 and 0.5 are fractions of a cell: east is -41 + 10.25 * 0.004 = -40.959. Its
  // height of 2 is in cells as well, 2 * 400 m = 800.
  expect_values(lines[0], {-41 + (0.25f + 10) * s.deg_east * 4, south + (0.5f + 3) * s.deg_north * 4, 800, 0, 1, 1, 1});
  EXPECT_EQ(lines[1].name, "[Light]");
  EXPECT_FLOAT_EQ(lines[1].v[3], 1000);
}

TEST_F(ImportObjects, BitmapRowsLieAtTheirPaddedStride) {
  struct bitmap_case {
    const char* what;
    std::string file;
    std::size_t capacity;
    std::vector<std::uint8_t> expected;  // the start of the buffer
    bool read;
  };
  // Width 6 (rows padded to 8): each row is read from its second pixel.
  const std::string six = bitmap8(6, 3, [](int x, int y) { return static_cast<std::uint8_t>(10 * y + x); });
  std::string wide = bitmap8(4, 1, [](int, int) { return std::uint8_t{7}; });
  // Width and height are stored low byte first, so 0x60 0xEA reads as 0xEA60 = 60000, while the
  // file still holds a single row of four pixels.
  wide[18] = static_cast<char>(0x60), wide[19] = static_cast<char>(0xEA);  // 60000 wide
  wide[22] = static_cast<char>(0x60), wide[23] = static_cast<char>(0xEA);  // and high
  // A top-down picture still returns true, though none of its nines reach the buffer; only the
  // file that is not a bitmap returns false.
  const bitmap_case cases[] = {
      {"padded rows", six, 18, {1, 2, 3, 4, 5, 0, 11, 12, 13, 14, 15, 0, 21, 22, 23, 24, 25, 0}, true},
      {"buffer smaller than the picture", six, 8, {1, 2, 3, 4, 5, 0, 11, 12}, true},
      {"stored top-down", bitmap8(6, 3, [](int, int) { return std::uint8_t{9}; }, true), 18,
       std::vector<std::uint8_t>(18, 0), true},
      {"60000 x 60000 in a few bytes", wide, 1 << 20, {7, 7, 7, 0, 0, 0}, true},
      {"not a bitmap", "GIF89a and some more bytes of a picture of another kind, long enough", 18,
       std::vector<std::uint8_t>(18, 0), false},
  };
  for (const bitmap_case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.file("scenery/old/b.bmp", c.file);
    std::vector<std::uint8_t> buffer(c.capacity, 0);
    EXPECT_EQ(read_bmp_rows("scenery\\old\\b.bmp", buffer), c.read);
    // Only the start is compared: the case with a buffer of 1 << 20 bytes is cut to its first six.
    buffer.resize(c.expected.size());
    EXPECT_EQ(buffer, c.expected);
  }
  EXPECT_TRUE(logged("b.bmp is shorter than its rows")) << g_app.log_text;
  EXPECT_TRUE(logged("b.bmp is not read: not a bitmap")) << g_app.log_text;
}

}  // namespace
