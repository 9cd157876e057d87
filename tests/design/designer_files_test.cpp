// The designer's elevation tile, texture files and bitmaps, in a program folder of their own:
// round trips through the files, the terrain reading the same bytes, the refusals of hostile
// headers and bitmaps, and the whole-grid operations of the elevation editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design/designer_state.h"
#include "environment/terrain_fixture.h"
#include "platform/random.h"

namespace designer_files_test {

// Writes each value as a 16-bit two's complement number, low byte first, the cell layout of the
// elevation file: -9999 is 0xD8F1 and gives the bytes F1 D8.
std::string bytes_of(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// Builds the number from its highest byte down. The cast to unsigned char keeps a byte such as
// 0xa5 from being sign-extended. The string must hold four bytes from `at` on.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

class Designer : public terrain_test {
 protected:
  // Both the designer's record and g_scene_proxie name "bay", since the terrain and the designer
  // have to open the same files when a test compares them.
  void SetUp() override {
    terrain_test::SetUp();
    d = std::make_unique<designer_state>();
    std::strcpy(d->scenery_name, "bay");
    std::strcpy(d->elevation_name, "elev");
    g_scene_proxie.scenery_name = "bay";
    tree->folder("scenery/bay");
  }
  void write_tile(const std::string& header, const std::string& bin) {
    tree->file("scenery/bay/elev.hdr", header);
    tree->file("scenery/bay/elev.bin", bin);
  }
  // A grid held in the record, as a load would leave it.
  void hold_grid(int rows, int cols, const std::vector<int>& cells) {
    d->rows = rows;
    d->columns = cols;
    d->elevations.reset(new std::int16_t[static_cast<std::size_t>(rows * cols)]);
    // Cells the list does not give become 0, so an empty list makes a flat grid at sea level. This
    // helper sets no height range itself; the export test calls designer_update_height_range for
    // that.
    for (int k = 0; k < rows * cols; ++k)
      d->elevations[k] = static_cast<std::int16_t>(k < static_cast<int>(cells.size()) ? cells[k] : 0);
    designer_build_palettes(*d);
  }
  int at(int r, int c) const { return d->elevations[r * d->columns + c]; }
  std::unique_ptr<designer_state> d;
};

// ---------------------------------------------------------------- the tile

TEST_F(Designer, TileWrittenAndReadBackKeepsBoundsSizeAndCellsWithMissingHeights) {
  hold_grid(3, 5, {-9999, 1, 2, 3, 4, -20, 0, 700, -9999, 9, 10, 11, 12, 13, 14});
  d->left_map_x = 10.123456f;
  d->right_map_x = 10.2f;
  d->lower_map_y = -35.5f;
  d->upper_map_y = -35.25f;
  ASSERT_TRUE(designer_write_elevations(*d));
  ASSERT_TRUE(designer_write_header(*d));
  const std::string header = tree->read("scenery/bay/elev.hdr");
  const std::string first_lines = "file_title             = has_depth\r\ndata_format            = int16\r\n";
  EXPECT_EQ(header.substr(0, first_lines.size()), first_lines);
  EXPECT_NE(header.find("left_map_x             = 10.123456\r\n"), std::string::npos);
  EXPECT_NE(header.find("elev_m_missing_flag    = -9999\r\n"), std::string::npos);
  EXPECT_EQ(tree->read("scenery/bay/elev.bin").size(), 30u);

  auto back = std::make_unique<designer_state>();
  std::strcpy(back->scenery_name, "bay");
  std::strcpy(back->elevation_name, "elev");
  designer_load_elevations(*back, false);
  ASSERT_TRUE(back->has_grid());
  EXPECT_EQ(back->rows, 3);
  EXPECT_EQ(back->columns, 5);
  EXPECT_NEAR(back->left_map_x, 10.123456, 1e-6);
  EXPECT_NEAR(back->lower_map_y, -35.5, 1e-6);
  EXPECT_NEAR(back->right_map_x, 10.2, 1e-6);
  EXPECT_NEAR(back->upper_map_y, -35.25, 1e-6);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(back->elevations[k], d->elevations[k]) << k;
  // The missing heights take no part in the range; the range never shrinks inside -255..255.
  EXPECT_EQ(back->height_min, -255);
  // The lowest real height is -20, yet the minimum stays at -255, while the maximum moves out to
  // 700.
  EXPECT_EQ(back->height_max, 700);
  // The side of a cell comes from the south-north span and the rows: 0.25 * 111120 / 3 = 9260. The
  // east-west span takes no part.
  EXPECT_FLOAT_EQ(back->cell_size, 0.25f * 111120 / 3);
}

TEST_F(Designer, SelectingASceneryTakesTheNameOfItsFirstGrid) {
  tree->file("scenery/harbour/matrix7.bin", "");
  designer_select_scenery(*d, "harbour");
  EXPECT_STREQ(d->scenery_name, "harbour");
  EXPECT_STREQ(d->elevation_name, "matrix7");
  designer_select_scenery(*d, "empty");
  EXPECT_STREQ(d->elevation_name, "matrix7");
}

// The fields are text so that a header can hold words a number could not, such as nan. Each row
// breaks one rule of a 2 by 2 header.
struct refused_case {
  const char* name;
  const char* format;
  const char* west;
  const char* south;
  const char* rows;
  const char* cols;
  const char* log;
};
void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

class DesignerRefusedHeader : public Designer, public ::testing::WithParamInterface<refused_case> {};

TEST_P(DesignerRefusedHeader, LeavesNoGridAndSaysWhy) {
  const refused_case& c = GetParam();
  // East and north are fixed at 1, so a south of 2 turns the box over. The grid file holds the
  // four cells of a 2 by 2 tile whatever the header claims.
  write_tile(std::string("file_title = has_depth\r\ndata_format = ") + c.format + "\r\nmap_projection = Lat/Lon\r\n" +
                 "left_map_x = " + c.west + "\r\nlower_map_y = " + c.south +
                 "\r\nright_map_x = 1\r\nupper_map_y = 1\r\nnumber_of_rows = " + c.rows +
                 "\r\nnumber_of_columns = " + c.cols + "\r\n",
             bytes_of(std::vector<int>(4, 5)));
  designer_load_elevations(*d, false);
  EXPECT_FALSE(d->elevations);
  EXPECT_TRUE(logged(c.log)) << g_app.log_text;
  // Save and the bitmap export do nothing without a grid.
  EXPECT_FALSE(designer_write_elevations(*d));
  EXPECT_EQ(tree->read("scenery/bay/elev.bin"), bytes_of(std::vector<int>(4, 5)));
}

// "int16x" shows that the format is compared whole, not by its beginning. 65536 by 65536 is
// 4294967296 cells, which would wrap to 0 in 32 bits, so a check on a 32-bit product would let it
// through.
INSTANTIATE_TEST_SUITE_P(
    Headers, DesignerRefusedHeader,
    ::testing::Values(refused_case{"upper_case_format", "INT16", "0", "0", "2", "2", "not int16"},
                      refused_case{"format_with_more", "int16x", "0", "0", "2", "2", "not int16"},
                      refused_case{"no_rows", "int16", "0", "0", "0", "2", "rows and"},
                      refused_case{"a_billion_columns", "int16", "0", "0", "2", "1000000000", "rows and"},
                      refused_case{"cells_past_the_terrain", "int16", "0", "0", "65536", "65536", "rows and"},
                      refused_case{"nan_bounds", "int16", "nan", "0", "2", "2", "invalid box"},
                      refused_case{"south_above_north", "int16", "0", "2", "2", "2", "invalid box"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Designer, StretchedLoadReadsRowsAsTheTerrainDoes) {
  // Far enough from the equator that every row loses columns at both edges.
  const int rows = 6, cols = 11;
  std::vector<int> cells(rows * cols);
  // Heights from -50 to 149, none near the values that mark outside cells. The cell then set to
  // -9999 is in the middle column, which stays inside the stretched row, so both readers must
  // treat a missing height alike.
  for (int k = 0; k < rows * cols; ++k) cells[k] = (k * 37) % 200 - 50;
  cells[3 * cols + 5] = -9999;
  write_tile(elevation_header_text(10, 50, 10.2f, 50.1f, rows, cols), bytes_of(cells));
  ASSERT_TRUE(t().import_elevations(true));
  designer_load_elevations(*d, true);
  ASSERT_TRUE(d->has_grid());
  // The box is 0.1 degrees high with 6 rows, so a cell is about 1852 m; the designer's outside
  // cells hold about -1852, the terrain's about -5556.
  const auto outside = static_cast<std::int16_t>(-d->cell_size);
  int inside = 0;
  for (int k = 0; k < rows * cols; ++k) {
    // The terrain gives its outside cells three times that depth.
    if (t().elevations[k] == static_cast<std::int16_t>(-3 * t().cell_size)) {
      EXPECT_EQ(d->elevations[k], outside) << k;
      continue;
    }
    ++inside;
    EXPECT_EQ(d->elevations[k], t().elevations[k]) << k;
  }
  EXPECT_GT(inside, rows * 5);
  EXPECT_EQ(at(0, 0), outside);
}

TEST_F(Designer, StretchedLoadKeepsTheEquatorRowButItsEdges) {
  write_tile(elevation_header_text(0, 0, 0.01f, 0.01f, 1, 5), bytes_of({1, 2, 3, 4, 5}));
  designer_load_elevations(*d, true);
  ASSERT_TRUE(d->has_grid());
  // 0.01 degrees over one row gives a cell of 1111.2 m; the cast drops the fraction, so both end
  // cells hold -1111.
  const int edge = static_cast<int>(-d->cell_size);
  EXPECT_EQ(std::vector<int>({at(0, 0), at(0, 1), at(0, 2), at(0, 3), at(0, 4)}),
            std::vector<int>({edge, 2, 3, 4, edge}));
}

TEST_F(Designer, ShortGridsLeaveZerosOnLoadAndCurrentHeightsOnUndo) {
  // The header asks for 6 cells, 12 bytes, and the file has one byte. Half a height is not taken:
  // all six cells read 0.
  write_tile(elevation_header_text(0, 0, 1, 1, 2, 3), std::string(1, '\x07'));
  designer_load_elevations(*d, false);
  ASSERT_TRUE(d->has_grid());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d->elevations[k], 0) << k;
  EXPECT_TRUE(logged("short"));
  tree->file("scenery/bay/elev.bin", bytes_of({40, 41}));
  // The mark 300 shows which cells the reload touches: the file now holds two heights, and the
  // other four must keep what they had. The maximum is then worked out over both kinds.
  for (int k = 0; k < 6; ++k) d->elevations[k] = 300;
  designer_reload_elevations(*d);
  EXPECT_EQ(std::vector<int>({at(0, 0), at(0, 1), at(0, 2), at(1, 0)}), std::vector<int>({40, 41, 300, 300}));
  EXPECT_EQ(d->height_max, 300);
}

TEST_F(Designer, AFailedSaveKeepsThePreviousFiles) {
  hold_grid(2, 2, {1, 2, 3, 4});
  // A folder where the grid should go: the rename cannot replace it.
  tree->folder("scenery/bay/elev.bin");
  tree->file("scenery/bay/elev.hdr", "the old header");
  EXPECT_FALSE(designer_write_elevations(*d));
  EXPECT_TRUE(logged("could not write scenery\\bay\\elev.bin"));
  EXPECT_EQ(tree->read("scenery/bay/elev.hdr"), "the old header");
}

TEST_F(Designer, HeightsHeldTo16Bits) {
  struct height_case {
    float metres;
    int stored;
  };
  // The fraction is cut towards zero, so -3.7 gives -3, not -4. Values past the 16-bit ends are
  // held there and NaN becomes 0, since converting either directly to a 16-bit integer is
  // undefined in C++.
  for (const height_case& c : {height_case{99.9f, 99}, height_case{-3.7f, -3}, height_case{40000, 32767},
                               height_case{-1e9f, -32768}, height_case{NAN, 0}})
    EXPECT_EQ(designer_height(c.metres), c.stored) << c.metres;
}

// ---------------------------------------------------------------- scenery.txt and txt.bmp

constexpr const char* two_textures =
    "2\t512\n0\t50\t0\t0.5\t1\tsand.jpg\n40\t1000\t0.25\t2\t0.5\tgrass.jpg\n\n1\n4\t6\t200\t30\t0x00000006\ttree.x\n";

TEST_F(Designer, SceneryTxtWrittenAsTheTerrainWritesIt) {
  tree->file("scenery/bay/scenery.txt", two_textures);
  ASSERT_TRUE(designer_read_scenery_txt(*d));
  EXPECT_EQ(d->num_textures, 2);
  EXPECT_STREQ(d->texture_name[1], "grass.jpg");
  EXPECT_FLOAT_EQ(d->texture_rules[1][2], 0.25f);
  EXPECT_EQ(d->texture_bits[0], 6u);
  ASSERT_TRUE(designer_write_scenery_txt(*d));
  // No tile is loaded in this test, so the terrain gets a cell size by hand before it reads the
  // table.
  t().cell_size = 30;
  ASSERT_TRUE(t().read_scenery_txt());
  const std::string written = tree->read("scenery/bay/scenery.txt");
  EXPECT_EQ(written, t().scenery_txt_text());
  EXPECT_EQ(written.substr(0, 60), std::string(two_textures).substr(0, 60));
}

// A name longer than its slot is cut, with a line: the entry keeps its place and a save writes the
// same table shape back, never an empty word that shifts the file.
TEST_F(Designer, OverLongNamesAreCutAndTheSavedTableReadsTheSame) {
  // A slot is 40 bytes with the closing zero, so 39 characters are kept of both the 60 and the 50.
  const std::string long_texture(60, 't'), long_array(50, 'a');
  tree->file("scenery/bay/scenery.txt", "2\t512\n0\t50\t0\t0.5\t1\t" + long_texture +
                                            "\n40\t1000\t0.25\t2\t0.5\tgrass.jpg\n\n1\n4\t6\t200\t30\t0x00000006\t" +
                                            long_array + "\n");
  ASSERT_TRUE(designer_read_scenery_txt(*d));
  EXPECT_EQ(d->num_textures, 2);
  EXPECT_EQ(std::string(d->texture_name[0]), long_texture.substr(0, designer_state::name_size - 1));
  EXPECT_STREQ(d->texture_name[1], "grass.jpg");
  ASSERT_EQ(d->num_arrays, 1);
  EXPECT_EQ(std::string(d->array_name[0]), long_array.substr(0, designer_state::name_size - 1));
  EXPECT_TRUE(logged("is longer than 39 characters and is cut"));
  ASSERT_TRUE(designer_write_scenery_txt(*d));
  const std::string saved = tree->read("scenery/bay/scenery.txt");
  ASSERT_TRUE(designer_read_scenery_txt(*d));
  EXPECT_EQ(d->num_textures, 2);
  EXPECT_STREQ(d->texture_name[1], "grass.jpg");
  ASSERT_EQ(d->num_arrays, 1);
  EXPECT_EQ(d->texture_bits[0], 6u);
  EXPECT_FLOAT_EQ(d->array_dims[0][2], 200);
  ASSERT_TRUE(designer_write_scenery_txt(*d));
  EXPECT_EQ(tree->read("scenery/bay/scenery.txt"), saved);
}

TEST_F(Designer, TwentyTexturesReadAsSixteenAndTheSeventeenthBeginsTheArrays) {
  std::string text = "20\t256\n";
  for (int i = 0; i < 20; ++i) text += std::to_string(i + 3) + "\t1000\t0\t5\t1\tt" + std::to_string(i) + ".jpg\n";
  tree->file("scenery/bay/scenery.txt", text);
  ASSERT_TRUE(designer_read_scenery_txt(*d));
  EXPECT_EQ(d->num_textures, 16);
  EXPECT_STREQ(d->texture_name[15], "t15.jpg");
  // "19", the seventeenth texture's first value, announces the arrays; the first array's bits
  // are then read from "t16.jpg", which stops the reading.
  EXPECT_EQ(d->num_arrays, 0);
  EXPECT_TRUE(logged("cannot read"));
}

// The length is 1078 bytes of headers and palette (14 + 40 + 256 * 4), then two padded rows of 8,
// one byte of shift and the last row without its padding. Five columns give 1078 + 16 + 1 + 5 =
// 1100.
struct map_case {
  int rows, cols;
  std::size_t length;
};

TEST_F(Designer, TextureMapGoldenBytesReadBack) {
  for (const map_case& c : {map_case{3, 5, 1078 + 2 * 8 + 1 + 5}, map_case{3, 8, 1078 + 2 * 8 + 1 + 8}}) {
    SCOPED_TRACE(c.cols);
    hold_grid(c.rows, c.cols, {});
    // The map holds 1 to 7, and a saved map is held to the last texture's index, so the table
    // needs 8 entries for these values to pass unchanged.
    d->num_textures = 8;
    d->texture_map.reset(new std::uint8_t[static_cast<std::size_t>(c.rows * c.cols)]);
    for (int k = 0; k < c.rows * c.cols; ++k) d->texture_map[k] = static_cast<std::uint8_t>(k % 7 + 1);
    ASSERT_TRUE(designer_write_texture_map(*d));
    const std::string bmp = tree->read("scenery/bay/txt.bmp");
    const std::size_t stride = (static_cast<std::size_t>(c.cols) + 3) & ~std::size_t{3};
    ASSERT_EQ(bmp.size(), c.length);
    // The size field counts three whole padded rows, 1078 + 24 = 1102 in both cases, and so
    // differs from the 1100 and 1103 bytes in the file.
    EXPECT_EQ(le32(bmp, 2), 1078 + c.rows * stride);
    EXPECT_EQ(le32(bmp, 18), static_cast<std::uint32_t>(c.cols));
    EXPECT_EQ(le32(bmp, 34), c.rows * stride);
    EXPECT_EQ(le32(bmp, 54), 0x001f5ba5u);  // entry 0: blue 165, green 91, red 31
    EXPECT_EQ(le32(bmp, 54 + 4 * 9), 0x0090ff00u);  // entry 9: green 255, red 144
    EXPECT_EQ(le32(bmp, 54 + 4 * 200), 0x00c8c8c8u);
    // Each row one byte after its start.
    EXPECT_EQ(static_cast<unsigned char>(bmp[1078]), 0);
    EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + 1]), 1);
    EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + stride + 1]), c.cols % 7 + 1);
    std::vector<std::uint8_t> painted(d->texture_map.get(), d->texture_map.get() + c.rows * c.cols);
    std::fill_n(d->texture_map.get(), c.rows * c.cols, 0);
    ASSERT_TRUE(designer_read_texture_map(*d));
    EXPECT_EQ(std::vector<std::uint8_t>(d->texture_map.get(), d->texture_map.get() + c.rows * c.cols), painted);
  }
}

TEST_F(Designer, SavingAfterARemovedTextureHoldsTheMapToTheTable) {
  hold_grid(2, 4, {});
  d->num_textures = 2;
  d->texture_map.reset(new std::uint8_t[8]{0, 1, 2, 3, 1, 0, 7, 1});
  ASSERT_TRUE(designer_write_texture_map(*d));
  std::fill_n(d->texture_map.get(), 8, 9);
  ASSERT_TRUE(designer_read_texture_map(*d));
  // With two textures the highest index is 1, so the 2, 3 and 7 come back as 1. The fill with 9
  // shows that the values were read from the file.
  EXPECT_EQ(std::vector<int>(d->texture_map.get(), d->texture_map.get() + 8), std::vector<int>({0, 1, 1, 1, 1, 0, 1, 1}));
}

TEST_F(Designer, ABitmapOfAnotherSizeReadsWhatFits) {
  hold_grid(3, 4, {});
  d->texture_map.reset(new std::uint8_t[12]());
  std::uint8_t small[2 * 2] = {5, 6, 7, 8};
  tree->file("scenery/bay/txt.bmp", terrain::texture_map_bitmap(small, 2, 2));
  ASSERT_TRUE(designer_read_texture_map(*d));
  EXPECT_EQ(std::vector<int>(d->texture_map.get(), d->texture_map.get() + 12),
            std::vector<int>({5, 6, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(logged("what fits is read"));
}

TEST_F(Designer, GeneratedMapFollowsTheRulesInOrderWithTheSharedDraws) {
  // Heights rise 10 m a column; a flat west and a steep east.
  const int rows = 4, cols = 6;
  // Columns 0 to 2 lie at 5 m, then come 65, 125 and 185, so each step east from column 2 on is 60
  // m.
  std::vector<int> cells(rows * cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) cells[r * cols + c] = c < 3 ? 5 : 5 + 60 * (c - 2);
  hold_grid(rows, cols, cells);
  d->cell_size = 30;
  // The array is not initialised, so the zeros expected in the last row and column must be written
  // by the generation itself.
  d->texture_map.reset(new std::uint8_t[rows * cols]);
  d->num_textures = 2;
  // Texture 0: low and flat; texture 1: anything, slopes up to (5 x 30)^2.
  const float rules[2][5] = {{0, 50, 0, 0.1f, 1}, {-100, 5000, 0, 5, 1}};
  std::memcpy(d->texture_rules, rules, sizeof rules);
  seed_rand15(7);
  designer_generate_texture_map(*d);
  // Both rules fit this flat cell at 5 m; the first in the table wins.
  EXPECT_EQ(d->texture_map[0], 0);
  EXPECT_EQ(d->texture_map[1], 0);
  // Height 5 suits texture 0, but the 60 m step does not: 60^2 = 3600 is over (0.1 * 30)^2 = 9 and
  // under (5 * 30)^2 = 22500, so texture 1 takes the cell.
  EXPECT_EQ(d->texture_map[2], 1);  // steps up 60 m to the east
  EXPECT_EQ(d->texture_map[4], 1);
  EXPECT_EQ(d->texture_map[cols - 1], 0);  // the last column stays 0
  EXPECT_EQ(d->texture_map[(rows - 1) * cols + 3], 0);
  // The same seed gives the same draws, and so the same map.
  d->texture_rules[1][4] = 0.5f;
  // With the fifth value at 0.5 the draws decide cells. A generation uses draws up, so the seed
  // has to be set again before the next one.
  seed_rand15(7);
  designer_generate_texture_map(*d);
  const std::vector<std::uint8_t> first(d->texture_map.get(), d->texture_map.get() + rows * cols);
  seed_rand15(7);
  designer_generate_texture_map(*d);
  EXPECT_EQ(first, std::vector<std::uint8_t>(d->texture_map.get(), d->texture_map.get() + rows * cols));
}

TEST_F(Designer, TheTableTakesEightTexturesOfOneWordEach) {
  for (int i = 0; i < 9; ++i) designer_add_texture(*d, "t" + std::to_string(i) + ".jpg");
  EXPECT_EQ(d->num_textures, 8);
  EXPECT_STREQ(d->texture_name[7], "t7.jpg");
  EXPECT_EQ(d->texture_name[8][0], '\0');
  const float rule[5] = {0, 1000, 0, 5, 1};
  EXPECT_EQ(0, std::memcmp(d->texture_rules[3], rule, sizeof rule));
  d->num_textures = 2;
  // scenery.txt separates its values by white space, so a name of two words would shift what is
  // read after it.
  designer_add_texture(*d, "two words.jpg");
  EXPECT_EQ(d->num_textures, 2);
}

// ---------------------------------------------------------------- ramps and bitmaps

TEST_F(Designer, RampEntries) {
  designer_build_palettes(*d);
  struct ramp_case {
    int i;
    std::uint32_t land, water;
  };
  // The entries sit on both sides of the ramps' turns, and entry 0 has the same colour in both.
  // From 1 on, the water's green is 192 - i / 2 and its blue 255 - i / 2: entry 95 gives 145 and
  // 208, which are 0x91 and 0xd0.
  for (const ramp_case& c : {ramp_case{0, 0xff00bfff, 0xff00bfff}, ramp_case{1, 0xff00c000, 0xff00c0ff},
                             ramp_case{63, 0xff00fe00, 0xff00a1e0}, ramp_case{64, 0xff07fe00, 0xff00a0df},
                             ramp_case{95, 0xffffdf00, 0xff0091d0}, ramp_case{96, 0xffffde00, 0xff0090cf},
                             ramp_case{128, 0xffffc000, 0xff0080bf}, ramp_case{159, 0xffffdf00, 0xff0071b0},
                             ramp_case{160, 0xffffe000, 0xff0070af}, ramp_case{255, 0xffff8100, 0xff004180}}) {
    EXPECT_EQ(d->land_ramp[c.i], c.land) << c.i;
    EXPECT_EQ(d->water_ramp[c.i], c.water) << c.i;
  }
}

TEST_F(Designer, ExportAndImportRoundHeightsToTheRangesSteps) {
  hold_grid(2, 3, {100, 255, 0, -20, -255, 40});
  designer_update_height_range(*d);
  ASSERT_TRUE(designer_write_export_params(*d, "scenery\\bay\\export_params.txt"));
  ASSERT_TRUE(designer_export_elevation_bmp(*d, "scenery\\bay\\elevation.bmp"));
  ASSERT_TRUE(designer_export_depth_bmp(*d, "scenery\\bay\\depth.bmp"));
  const std::string land = tree->read("scenery/bay/elevation.bmp");
  ASSERT_EQ(land.size(), 1078u + 2 * 4);
  // A land pixel is height * 256 / maximum, cut to a whole number: 100 gives 100.4, so 100, and
  // 255 gives 256, which is held to 255.
  EXPECT_EQ(static_cast<unsigned char>(land[1078]), 100);
  EXPECT_EQ(static_cast<unsigned char>(land[1079]), 255);  // the maximum is 255, not 256
  EXPECT_EQ(static_cast<unsigned char>(land[1081]), 0);    // padding
  EXPECT_EQ(tree->read("scenery/bay/export_params.txt"), "-255\r\n255\r\n");

  d->height_min = -1;
  d->height_max = 1;
  designer_read_export_params(*d, "scenery\\bay\\export_params.txt");
  EXPECT_EQ(d->height_min, -255);
  designer_import_elevation_bmp(*d, "scenery\\bay\\elevation.bmp");
  // Import scales by 255 / 256 and cuts, so a round trip can lose a metre: depth pixel 20 gives
  // 19.9, stored as -19. A depth pixel of 0 leaves the land height alone, so reading the depths
  // second keeps both.
  designer_import_depth_bmp(*d, "scenery\\bay\\depth.bmp");
  // 100 -> pixel 100 -> 99 m; depths win over land pixels; sea level stays 0.
  EXPECT_EQ(std::vector<int>({at(0, 0), at(0, 1), at(0, 2), at(1, 0), at(1, 1), at(1, 2)}),
            std::vector<int>({99, 254, 0, -19, -254, 39}));
}

TEST_F(Designer, ExportParamsHoldTheMinimumBelowZero) {
  struct params_case {
    const char* text;
    int low, high;
  };
  // The minimum is held to at most -1 and the maximum to at least 1. Text without numbers leaves
  // the range set before the read, and both line endings are accepted.
  for (const params_case& c : {params_case{"0\r\n300\r\n", -1, 300}, params_case{"-40\n0\n", -40, 1},
                               params_case{"junk", -255, 255}}) {
    d->height_min = -255;
    d->height_max = 255;
    tree->file("scenery/bay/export_params.txt", c.text);
    designer_read_export_params(*d, "scenery\\bay\\export_params.txt");
    EXPECT_EQ(d->height_min, c.low) << c.text;
    EXPECT_EQ(d->height_max, c.high) << c.text;
  }
  d->height_min = -7;
  designer_read_export_params(*d, "scenery\\bay\\missing.txt");
  EXPECT_EQ(d->height_min, -7);
}

TEST_F(Designer, HostileBitmapsChangeNothingOrWhatFits) {
  hold_grid(2, 3, {1, 2, 3, 4, 5, 6});
  // Two rows 70000 pixels wide, the file ending inside the first row.
  std::string wide = terrain::texture_map_bitmap(nullptr, 0, 0);
  wide.resize(1078 + 10, '\x40');
  // The width field is little-endian at byte 18; 70000 is 0x11170 and needs three bytes: 70, 11,
  // 01.
  wide[18] = static_cast<char>(70000 & 0xff);
  wide[19] = static_cast<char>((70000 >> 8) & 0xff);
  wide[20] = static_cast<char>(70000 >> 16);
  wide[22] = 2;
  tree->file("scenery/bay/wide.bmp", wide);
  designer_import_elevation_bmp(*d, "scenery\\bay\\wide.bmp");
  // The pixel bytes are 0x40 = 64: 64 * 255 / 256 = 63.75, cut to 63. Row 1 lies past the end of
  // the file and keeps its 4.
  EXPECT_EQ(at(0, 0), static_cast<int>(0x40 * 255 / 256.0f));
  EXPECT_EQ(at(1, 0), 4);
  EXPECT_TRUE(logged("what fits is imported"));
  for (const char* bad : {"", "BM", "not a bitmap at all, just words"}) {
    tree->file("scenery/bay/bad.bmp", bad);
    designer_import_depth_bmp(*d, "scenery\\bay\\bad.bmp");
    EXPECT_EQ(at(1, 2), 6);
  }
}

TEST_F(Designer, MapPicturesPadTheirRowsWithZeros) {
  hold_grid(3, 5, {0, 10, 20, 30, 40, -5, -50, 20, 30, 40, 0, 10, 20, 30, 40});
  d->cell_size = 30;
  const std::string bmp = designer_relief_bitmap(*d);
  ASSERT_EQ(bmp.size(), 1078u + 3 * 8);
  EXPECT_EQ(static_cast<unsigned char>(bmp[1078]), 224);
  // Water shades are 224 plus twice the depth: 5 m gives 234, 15.5 m reaches 255, and 50 m is held
  // there.
  EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + 8]), 234);  // 5 m deep
  EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + 9]), 255);  // deeper than 15.5 m
  // 20 m rising 10 m eastward: shade 12, height band 1.
  EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + 2]), 16 * 12 + 1);
  for (int r = 0; r < 3; ++r)
    for (int c = 5; c < 8; ++c) EXPECT_EQ(bmp[1078 + r * 8 + c], 0) << r << " " << c;
  // Made into the map pictures, the bitmap goes.
  ASSERT_TRUE(designer_write_map_images(*d));
  EXPECT_TRUE(tree->exists("scenery/bay/map.jpg"));
  EXPECT_TRUE(tree->exists("scenery/bay/topo.jpg"));
  EXPECT_FALSE(tree->exists("scenery/bay/topo.bmp"));
}

// ---------------------------------------------------------------- whole-grid operations

TEST_F(Designer, SmoothingPassesRunInPlaceOnTheirCells) {
  hold_grid(3, 4, {0, 0, 0, 0, 0, 50, 50, 0, 0, 0, 0, 0});
  designer_smooth_land(*d);
  // (0 + 50 + 0 + 0 + 50 - 2) / 5 = 19, then the east cell sees the new west one.
  EXPECT_EQ(at(1, 1), 19);
  // (19 + 50 - 2) / 5 = 13. A pass that read from a copy would see the old 50 to the west and give
  // 19.
  EXPECT_EQ(at(1, 2), (19 + 0 + 0 + 0 + 50 - 2) / 5);
  hold_grid(3, 4, {0, 0, 0, 0, 0, 10, -10, 0, 0, 0, 0, 0});
  designer_smooth_water(*d);
  // The sum is -2, and -2 / 5 is 0 in integer division: a land cell beside water is smoothed by
  // this pass too, here down to sea level.
  EXPECT_EQ(at(1, 1), (0 + -10 + 0 + 0 + 10 - 2) / 5);
  hold_grid(3, 3, {0, 0, 0, 0, 10, 0, 0, 0, 0});
  designer_smooth_water(*d);
  EXPECT_EQ(at(1, 1), 10);  // no water around it
}

TEST_F(Designer, WaterDepthMakesABasinWithAShelf) {
  const int n = 20;
  std::vector<int> cells(n * n, 20);
  for (int r = 3; r < n - 3; ++r)
    for (int c = 3; c < n - 3; ++c) cells[r * n + c] = -((r * 7 + c * 3) % 11);
  hold_grid(n, n, cells);
  designer_apply_water_depth(*d, -30, -3);
  EXPECT_EQ(at(10, 10), -30);
  EXPECT_EQ(at(3, 10), -3);  // the shore cell
  EXPECT_EQ(at(2, 10), 20);  // land stays
  // Here the minimum follows the new depth; it does not stay at -255 as after a load.
  EXPECT_EQ(d->height_min, -30);
  designer_apply_water_depth(*d, 0, 0);
  // A depth of 0 still leaves the minimum at -1, the same limit as when the export parameters are
  // read.
  EXPECT_EQ(d->height_min, -1);
}

}  // namespace designer_files_test
