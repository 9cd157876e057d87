// The scenery folder's texture table and texture map: byte-exact writers, readers with their
// limits, and files that are refused or cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "environment/terrain_fixture.h"

namespace {

// Checks that a scenery folder's texture table and its texture map survive writing and reading,
// and that bad or oversized input is limited or refused. Tests put text or bytes into a temporary
// tree, call a reader or writer through t(), then compare the terrain's arrays, the saved bytes or
// the log. The bitmap tests build files in memory with texture_map_bitmap and patch or lengthen
// them. The note below is compared byte for byte with the end of a saved table, so its spelling,
// "brobability" included, must match what the writer emits.
const char* const closing_note =
    "\n"
    "// description of scenery texture files\n"
    "\n"
    "num_textures, max_texture_width\n"
    "min_alt, max_alt, min_slope, max_slope, probability, texture_name\n"
    "...\n"
    "num_arrays\n"
    "width, height, array_size, elements, texture_bits, texture_name\n"
    "...\n"
    "\n"
    "Notes:\n"
    "\n"
    "texture_width is the maximum width in meters this texture can cover.\n"
    "probability is the brobability this texture is used even if conditions are met.\n"
    "texture_bits is a binary combination of power of two of texture index for\n"
    "which this array is active, for example if array is to be active for\n"
    "texture index 2 and 3 texture_bits = 4+8 = 0x0C\n"
    "\n";

// Assembles four bytes, lowest first, by starting at the highest: 36 04 00 00 (hex) gives 0x436,
// or 1078. The cast to unsigned char stops bytes of 0x80 and above from being sign-extended into
// the upper bits. The caller must make sure that at + 3 lies inside the string.
std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

// Each test starts with a folder scenery/bay that holds no table and no bitmap, and with the
// scenery name set to match it. The base SetUp runs first because tree is used right after it.
class TerrainFiles : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    g_scene_proxie.scenery_name = "bay";
    tree->folder("scenery/bay");
  }
  void table(const std::string& text) { tree->file("scenery/bay/scenery.txt", text); }
};

// The input differs from the expected output on purpose. Slope -0.5 comes back as 0.5 because the
// square drops its sign, array size 40 is raised to 100, 8000 elements are lowered to 5000, and a
// bare "c" is read as hexadecimal and written as 0x0000000c.
TEST_F(TerrainFiles, TableIsWrittenBackByteForByte) {
  t().cell_size = 30;
  table("2 512\n0 10.5 -0.5 0.25 1 sand.jpg\n-5 1000000 0 2 0.125 grass.jpg\n"
        "2\n4 6 40 8000 0x0000000c pine\n1.5 2 300 12 c bush\n");
  ASSERT_TRUE(t().read_scenery_txt());
  ASSERT_TRUE(t().write_scenery_txt());
  EXPECT_EQ(tree->read("scenery/bay/scenery.txt"),
            std::string("2\t512\n"
                        "0\t10.5\t0.5\t0.25\t1\tsand.jpg\n"
                        "-5\t1e+06\t0\t2\t0.125\tgrass.jpg\n"
                        "\n"
                        "2\n"
                        "4\t6\t100\t5000\t0x0000000c\tpine\n"
                        "1.5\t2\t300\t12\t0x0000000c\tbush\n") +
                closing_note);
}

// The limits are set before reading because they are applied while the lines are parsed. Storing
// the square of slope times cell size means the table depends on the cell_size in force: 0.1 x 10
// squared is 1.
TEST_F(TerrainFiles, TableValuesAreBoundedAndSlopesStoredSquared) {
  t().cell_size = 10;
  t().min_array_size = 100;
  t().max_array_num = 5000;
  table("1 4096\n0 50 0.5 0.1 0.75 rock\n1\n1 2 40 8000 0x0C pine\n");
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().num_textures, 1);
  EXPECT_FLOAT_EQ(t().texture_rules[0][2], 25);  // (0.5 x 10)^2
  EXPECT_FLOAT_EQ(t().texture_rules[0][3], 1);
  EXPECT_FLOAT_EQ(t().texture_rules[0][4], 0.75f);
  EXPECT_STREQ(t().texture_names[0], "rock");
  EXPECT_EQ(t().texture_slices, 16);
  EXPECT_EQ(t().num_arrays, 1);
  EXPECT_FLOAT_EQ(t().array_params[0][2], 100);
  EXPECT_FLOAT_EQ(t().array_params[0][3], 5000);
  EXPECT_EQ(t().array_texture_bits[0], 0xcu);
  EXPECT_STREQ(t().array_names[0], "pine");
}

// The table asks for 1024 but the limit is 256, so the smaller value wins. g_app is global, so its
// old limit is put back for the tests that run afterwards.
TEST_F(TerrainFiles, TextureWidthIsLoweredToTheVolumeLimit) {
  const int saved = g_app.caps.max_volume_extent;
  g_app.caps.max_volume_extent = 256;
  table("0 1024\n0\n");
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().max_texture_width, 256);
  g_app.caps.max_volume_extent = saved;
}

// The count is cut to 16 and reading goes straight on, so the line of t16 is taken as the start of
// the array section. Its leading 0 is what makes the array count zero.
TEST_F(TerrainFiles, MoreThanSixteenTexturesReadsSixteenLines) {
  std::string text = "20 512\n";
  for (int i = 0; i < 20; ++i) text += "0 1 0 1 1 t" + std::to_string(i) + "\n";
  text += "0\n";
  table(text);
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().num_textures, 16);
  EXPECT_STREQ(t().texture_names[15], "t15");
  EXPECT_EQ(t().num_arrays, 0);  // the seventeenth line's first word
}

// An impossible texture width is refused and the old one stays, while other numbers are moved to
// the nearest bound. Seven are moved: minimum altitude, maximum slope, probability, and the
// array's width, height, size and element count. The width line is logged separately and is not
// among the seven.
TEST_F(TerrainFiles, NumbersNoTextureOrArrayCanHaveAreRefusedWhereTheyAreRead) {
  t().min_array_size = 100;
  t().max_array_num = 5000;
  t().cell_size = 10;
  table("1 -512\n-1e30 10 0 1e30 7 sand\n1\n1e30 -4 1e30 -5 0x0C pine\n");
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().max_texture_width, 1024);  // the width it had
  EXPECT_TRUE(logged("scenery.txt: the texture width -512 is refused; 1024 stays")) << g_app.log_text;
  ASSERT_EQ(t().num_textures, 1);  // the rest of the table is read
  EXPECT_FLOAT_EQ(t().texture_rules[0][0], -1e6f);
  // Without the bound, 1e30 x 10 squared would be 1e61 or more, far beyond the float range, and
  // would be stored as infinity.
  EXPECT_FLOAT_EQ(t().texture_rules[0][3], 1e14f);  // (1e6 x 10)^2: a bound that is none, and finite
  EXPECT_FLOAT_EQ(t().texture_rules[0][4], 1);
  ASSERT_EQ(t().num_arrays, 1);
  EXPECT_FLOAT_EQ(t().array_params[0][0], 1000);
  EXPECT_FLOAT_EQ(t().array_params[0][1], 0);
  EXPECT_FLOAT_EQ(t().array_params[0][2], 100000);
  EXPECT_FLOAT_EQ(t().array_params[0][3], 0);
  // One line for the table, naming the first number moved.
  EXPECT_TRUE(logged("scenery.txt: 7 numbers outside their ranges were held to them (the first: the texture altitude "
                     "-1e+30)"))
      << g_app.log_text;
  EXPECT_FALSE(logged("is outside")) << g_app.log_text;
}

TEST_F(TerrainFiles, ATableLongerThanAnyTableIsReadOnlyAsFarAsItsLinesGo) {
  table("1 512\n0 10 0 1 1 sand\n0\n");
  // Lengthens the file to 256 MiB after its valid lines, so the result must come from the start of
  // the file alone.
  tree->grow("scenery/bay/scenery.txt", std::uintmax_t{256} << 20);
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().max_texture_width, 512);
  EXPECT_STREQ(t().texture_names[0], "sand");
  EXPECT_TRUE(logged("scenery.txt is longer than the 65536 bytes a file of its kind can need")) << g_app.log_text;
}

// Stale counts and a stale name are planted first, so the test shows that a failed read clears the
// old tables and does not merely leave them alone.
TEST_F(TerrainFiles, MissingTableLeavesBothTablesEmpty) {
  t().num_textures = 3;
  t().num_arrays = 2;
  std::strcpy(t().texture_names[0], "old");
  EXPECT_FALSE(t().read_scenery_txt());
  EXPECT_EQ(t().num_textures, 0);
  EXPECT_EQ(t().num_arrays, 0);
  EXPECT_STREQ(t().texture_names[0], "");
}

// Lines before the bad word are kept and the call still returns true. The array section is well
// formed but is not reached, so its count is 0.
TEST_F(TerrainFiles, BadWordStopsTheReaderWithALine) {
  table("2 512\n0 10 0 1 1 sand\n0 oops 0 1 1 grass\n1\n1 1 100 10 1 pine\n");
  ASSERT_TRUE(t().read_scenery_txt());
  EXPECT_EQ(t().num_textures, 1);
  EXPECT_STREQ(t().texture_names[0], "sand");
  EXPECT_EQ(t().num_arrays, 0);
  EXPECT_TRUE(logged("scenery.txt: cannot read a texture line"));
}

// A name longer than its slot is cut to it with a line: its entry keeps its place, and a save
// writes the same table back (an empty name once wrote a line whose next number was read as it).
TEST_F(TerrainFiles, AnOverlongNameIsCutAndTheSavedTableReadsTheSame) {
  // The lengths sit around the limit of 39 characters: 52 is well over, 40 is one over, and the
  // name of 39 must pass uncut.
  t().cell_size = 10;
  const std::string long_texture(52, 't'), long_array(40, 'a');
  table("2 512\n0 10 0 1 1 " + long_texture + "\n5 520 0 0.5 1 " + std::string(39, 'k') +
        "\n1\n4 6 300 12 0x06 " + long_array + "\n");
  // The second pass reads the file saved by the first, so a name cut badly on saving would shift
  // the fields of the following line and fail here.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as read" : "as saved and read again");
    ASSERT_TRUE(t().read_scenery_txt());
    ASSERT_EQ(t().num_textures, 2);
    EXPECT_EQ(std::string(t().texture_names[0]), long_texture.substr(0, 39));
    EXPECT_EQ(std::string(t().texture_names[1]), std::string(39, 'k'));
    EXPECT_FLOAT_EQ(t().texture_rules[1][0], 5);
    EXPECT_FLOAT_EQ(t().texture_rules[1][3], 25);  // (0.5 x 10)^2
    ASSERT_EQ(t().num_arrays, 1);
    EXPECT_EQ(t().array_texture_bits[0], 6u);
    EXPECT_EQ(std::string(t().array_names[0]), long_array.substr(0, 39));
    ASSERT_TRUE(t().write_scenery_txt());
  }
  EXPECT_TRUE(logged("is longer than 39 characters and is cut")) << g_app.log_text;
  const std::string saved = tree->read("scenery/bay/scenery.txt");
  // The blank line between the texture rows and the array count marks the end of the part
  // compared.
  EXPECT_EQ(saved.substr(0, saved.find("\n\n")), "2\t512\n0\t10\t0\t1\t1\t" + long_texture.substr(0, 39) +
                                                      "\n5\t520\t0\t0.5\t1\t" + std::string(39, 'k'));
}

// ---------------------------------------------------------------- txt.bmp

TEST_F(TerrainFiles, TextureMapLayoutOfTenByThree) {
  // Values 1 to 30 are all different and non-zero, so a shifted row or a padding byte taken for a
  // pixel would show.
  std::vector<std::uint8_t> map(30);
  for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k + 1);
  const std::string bmp = terrain::texture_map_bitmap(map.data(), 3, 10);
  // Rows of 10 are padded to 12, except the last: 1079 + 12 + 12 + 10 = 1113. The declared size is
  // 1078 + 3 x 12 = 1114.
  ASSERT_EQ(bmp.size(), 1113u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(bmp, 2), 1114u);
  // The offset is the 14-byte file header, the 40-byte info header and 256 palette entries of 4
  // bytes. A zero byte sits at that offset, and the pixels begin one byte later, at 1079.
  EXPECT_EQ(u32(bmp, 10), 1078u);
  EXPECT_EQ(u32(bmp, 14), 40u);
  EXPECT_EQ(u32(bmp, 18), 10u);
  EXPECT_EQ(u32(bmp, 22), 3u);
  // Two 16-bit fields read as one: the plane count 1 in the low half and 8 bits per pixel in the
  // high half.
  EXPECT_EQ(u32(bmp, 26), 1u | 8u << 16);
  EXPECT_EQ(u32(bmp, 34), 36u);
  EXPECT_EQ(bmp[1078], '\0');
  for (int r = 0; r < 3; ++r) {
    const std::size_t start = 1079 + 12 * static_cast<std::size_t>(r);
    for (int c = 0; c < 10; ++c)
      EXPECT_EQ(static_cast<unsigned char>(bmp[start + static_cast<std::size_t>(c)]), 10 * r + c + 1)
          << "row " << r << " column " << c;
  }
}

TEST_F(TerrainFiles, TextureMapPalette) {
  struct entry {
    int n;
    int blue, green, red;
  };
  // With zero rows no pixel is needed, so the map may be null; the headers and palette are still
  // written.
  const std::string bmp = terrain::texture_map_bitmap(nullptr, 0, 4);
  // Entries are stored blue, green, red, zero. The samples from 1 to 15 fit green 32n and red 16n;
  // 8 is the point where green would reach 256 and is held at 255. From 16 on, the samples are
  // greys equal to their index.
  for (const entry& e : {entry{0, 165, 91, 31}, entry{1, 0, 32, 16}, entry{7, 0, 224, 112}, entry{8, 0, 255, 128},
                         entry{15, 0, 255, 240}, entry{16, 16, 16, 16}, entry{255, 255, 255, 255}}) {
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(e.n);
    EXPECT_EQ(static_cast<unsigned char>(bmp[at]), e.blue) << e.n;
    EXPECT_EQ(static_cast<unsigned char>(bmp[at + 1]), e.green) << e.n;
    EXPECT_EQ(static_cast<unsigned char>(bmp[at + 2]), e.red) << e.n;
    EXPECT_EQ(bmp[at + 3], '\0') << e.n;
  }
}

TEST_F(TerrainFiles, TextureMapRoundTripsAndClampsInsideTheGrid) {
  set_grid(3, 4, {});
  // Every third cell gets 20, above the highest index of 15, so that some land inside the grid and
  // some on its edge.
  for (int k = 0; k < 12; ++k) t().texture_map[k] = static_cast<std::uint8_t>(k % 3 == 0 ? 20 : k % 16);
  std::vector<std::uint8_t> written(t().texture_map.get(), t().texture_map.get() + 12);
  ASSERT_TRUE(t().write_texture_map());
  EXPECT_EQ(tree->read("scenery/bay/txt.bmp").size(), 1078u + 12u + 1u);  // ends past the declared size
  // Overwrites the map so that values left in memory cannot pass for values read from the file.
  std::fill_n(t().texture_map.get(), 12, std::uint8_t{99});
  ASSERT_TRUE(t().read_texture_map());
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const int k = r * 4 + c;
      const bool edge = r == 2 || c == 3;
      // The last row and last column keep their raw value, while inner cells are held to 15. Cell
      // 0 goes from 20 to 15, but cell 3, in the last column, stays 20.
      EXPECT_EQ(t().texture_map[k], edge || written[k] <= 15 ? written[k] : 15) << "row " << r << " column " << c;
    }
  ASSERT_TRUE(t().flatten_map);
  EXPECT_EQ(t().flatten_map[5], 0);
}

TEST_F(TerrainFiles, TextureMapReadsOnlyWhatTheGridHolds) {
  struct shape {
    int rows, cols;
  };
  // A file of 5 x 6 into a grid of 3 x 4, and a file of 2 x 2 into the same grid.
  for (const shape& s : {shape{5, 6}, shape{2, 2}}) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(s.rows * s.cols));
    // Values run from 1 to 10, so they are never clamped and never confused with the 0 expected
    // outside the file's picture.
    for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k % 10 + 1);
    tree->file("scenery/bay/txt.bmp", terrain::texture_map_bitmap(map.data(), s.rows, s.cols));
    // The last argument fills the map with 77, so a 0 found later was put there by the reader.
    set_grid(3, 4, {}, 10, 77);
    ASSERT_TRUE(t().read_texture_map()) << s.rows << "x" << s.cols;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        // The index uses the file's own width: in the 5 x 6 file, row 1 column 2 is byte 8, with
        // value 9.
        const int expected = r < s.rows && c < s.cols ? map[static_cast<std::size_t>(r * s.cols + c)] : 0;
        EXPECT_EQ(t().texture_map[r * 4 + c], expected) << s.rows << "x" << s.cols << " row " << r << " col " << c;
      }
  }
}

TEST_F(TerrainFiles, MalformedTextureMapIsRefusedAndNothingChanges) {
  std::vector<std::uint8_t> map(12, 3);
  const std::string good = terrain::texture_map_bitmap(map.data(), 3, 4);
  // Returns a copy of the good file with one header field overwritten, lowest byte first, so each
  // case has a single defect.
  auto with = [&](std::size_t at, std::uint32_t v, int bytes) {
    std::string s = good;
    for (int k = 0; k < bytes; ++k) s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    return s;
  };
  struct bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The top-down height 0xfffffffd is -3 as a signed number. The short file has 1090 bytes, which
  // equals the declared size, but the pixels begin one byte after the offset, so the last one is
  // missing.
  const bad cases[] = {
      {"not_bm", with(0, 'X', 1), "not a bitmap"},
      {"tiny", good.substr(0, 20), "not a bitmap"},
      {"24_bits", with(28, 24, 2), "not 8 bits"},
      {"top_down", with(22, 0xfffffffdu, 4), "top-down"},
      {"offset_past_end", with(10, 5000, 4), "offset outside"},
      {"short", good.substr(0, good.size() - 1), "shorter than its rows"},
      {"wider_than_any_grid", with(18, 1u << 28, 4), "wider than any grid"},
  };
  for (const bad& b : cases) {
    tree->file("scenery/bay/txt.bmp", b.bytes);
    // The grid holds 9 and the file holds 3, so a 9 afterwards shows that the cell was not
    // overwritten.
    set_grid(3, 4, {}, 10, 9);
    EXPECT_FALSE(t().read_texture_map()) << b.name;
    EXPECT_EQ(t().texture_map[0], 9) << b.name;
    EXPECT_TRUE(logged(b.reason)) << b.name;
  }
}

TEST_F(TerrainFiles, ATextureMapOfGigabytesIsReadOnlyForTheRowsOfTheGrid) {
  // A sparse file far longer than its picture: only the headers and the grid's rows are read.
  std::vector<std::uint8_t> map(12);
  for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k % 7);
  tree->file("scenery/bay/txt.bmp", terrain::texture_map_bitmap(map.data(), 3, 4));
  tree->grow("scenery/bay/txt.bmp", std::uintmax_t{512} << 20);
  set_grid(3, 4, {}, 10, 9);
  ASSERT_TRUE(t().read_texture_map());
  for (std::size_t k = 0; k < map.size(); ++k) EXPECT_EQ(t().texture_map[k], map[k]) << k;
  EXPECT_TRUE(logged("txt.bmp holds")) << g_app.log_text;
  EXPECT_TRUE(logged("bytes past its picture; they are not read")) << g_app.log_text;
}

TEST_F(TerrainFiles, FailedWritesAreReported) {
  // A folder where each file should go makes the final rename fail, whatever the user's rights.
  set_grid(2, 2, {});
  // Each folder has something inside it, because a rename cannot replace a folder that is not
  // empty. The check on keep below shows that the failed save left it in place.
  tree->folder("scenery/bay/scenery.txt/keep");
  tree->folder("scenery/bay/txt.bmp/keep");
  EXPECT_FALSE(t().write_scenery_txt());
  EXPECT_FALSE(t().write_texture_map());
  EXPECT_TRUE(tree->exists("scenery/bay/scenery.txt/keep"));
  EXPECT_TRUE(logged("could not write scenery\\bay\\scenery.txt"));
  EXPECT_TRUE(logged("could not write scenery\\bay\\txt.bmp"));
}

}  // namespace
