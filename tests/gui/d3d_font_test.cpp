// Bitmap fonts on the record device: atlas sides, the smallest cell, row wrapping, the
// substituted signs, every glyph inside its atlas, and the cache files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "gui/d3d_font.h"
#include "support/record_app.h"
#include "support/temp_tree.h"

namespace {

// Tests that build a font's atlas share this suite. It adds nothing to the record device fixture,
// but FontSide derives from it to gain a parameter.
class FontRaster : public record_app_test {};

// Measures the first cell, the one for character 32. Its stored top and bottom are fractions of
// the atlas, so their difference times the atlas height gives texels.
float cell_height_texels(const d3d_font& f) {
  return (f.glyph_coords[0][3] - f.glyph_coords[0][1]) * static_cast<float>(f.tex_height);
}

// Texels of a glyph's cell, row by row.
std::vector<std::uint16_t> cell_texels(d3d_font& f, int code) {
  // The table starts at character 32, so '|' (124) is entry 92. A code below 32 would index before
  // the table.
  const float* c = f.glyph_coords[code - 32];
  const int side = static_cast<int>(f.tex_width);
  // Edges are stored as fractions. Adding a half before the cast rounds to the nearest texel,
  // since a product such as 9.9999 would otherwise be cut to 9. The width serves for both axes
  // because the atlas is square.
  const int l = static_cast<int>(c[0] * side + 0.5f), t = static_cast<int>(c[1] * side + 0.5f);
  const int r = static_cast<int>(c[2] * side + 0.5f), b = static_cast<int>(c[3] * side + 0.5f);
  const std::uint8_t* data = f.texture->level_data(0, 0);
  const std::size_t pitch = f.texture->level_pitch(0);
  std::vector<std::uint16_t> out;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      std::uint16_t v;
      // The pitch counts bytes and a texel takes two, hence x * 2. Copying the bytes avoids
      // reading them through a pointer of another type.
      std::memcpy(&v, data + y * pitch + x * 2, 2);
      out.push_back(v);
    }
  return out;
}

// One nominal font height and the atlas side expected for it.
struct side_case {
  int height;
  std::uint32_t side;
};
// GoogleTest finds this by argument lookup and uses it in failure messages, where it would
// otherwise dump the struct's bytes.
void PrintTo(const side_case& c, std::ostream* os) { *os << "height " << c.height; }

class FontSide : public FontRaster, public ::testing::WithParamInterface<side_case> {};

TEST_P(FontSide, SideFollowsTheNominalHeightOnly) {
  // Both scales must give the same side: doubling the scale changes the drawn cells, yet the side
  // is picked from the constructor's height.
  for (float scale : {0.25f, 0.5f}) {
    d3d_font f("NULL", GetParam().height, 0);
    ASSERT_TRUE(f.create_texture(scale));
    EXPECT_EQ(f.tex_width, GetParam().side) << "scale " << scale;
    EXPECT_EQ(f.tex_height, GetParam().side);
    ASSERT_TRUE(f.texture);
    EXPECT_EQ(f.texture->width(), static_cast<int>(GetParam().side));
    EXPECT_EQ(f.texture->fmt(), gfx::format::a4r4g4b4);
    EXPECT_EQ(f.texture->levels(), 1);
  }
}

// The heights sit on either side of the two steps: 20 still gets 256 and 21 gets 512, then 40
// still gets 512 and 41 gets 1024.
INSTANTIATE_TEST_SUITE_P(Heights, FontSide,
                         ::testing::Values(side_case{20, 256}, side_case{21, 512}, side_case{40, 512},
                                           side_case{41, 1024}),
                         [](const auto& info) { return "height_" + std::to_string(info.param.height); });

TEST_F(FontRaster, CellsAreAtLeastTwelvePixelsHigh) {
  // Height 16 times the scale gives 8, 12 and 18 texels. The first is raised to 12, the second
  // meets the limit exactly and the third is left alone.
  const struct {
    float scale;
    float cell;
  } cases[] = {{0.5f, 12}, {0.75f, 12}, {1.125f, 18}};
  for (const auto& c : cases) {
    d3d_font f("NULL", 16, 0);
    ASSERT_TRUE(f.create_texture(c.scale));
    EXPECT_NEAR(cell_height_texels(f), c.cell, 1e-3) << "scale " << c.scale;
    // The raised cell does not alter the stored scale: it stays 0.5 although 12 texels would
    // correspond to 0.75.
    EXPECT_FLOAT_EQ(f.scale, c.scale);
  }
}

TEST_F(FontRaster, CellsFillRowsWithOneTexelBetween) {
  d3d_font f("NULL", 16, font_flag::bold);
  ASSERT_TRUE(f.create_texture(1.125f));
  const float texel = 1.0f / static_cast<float>(f.tex_width);
  const float cell = cell_height_texels(f) * texel;
  int rows = 1;
  // Walks neighbouring pairs over the 224 characters 32 to 255. A left edge of exactly 0 marks the
  // start of a row; otherwise the cell must stand one texel right of its predecessor, at the same
  // top.
  for (int i = 1; i < 224; ++i) {
    const float* prev = f.glyph_coords[i - 1];
    const float* cur = f.glyph_coords[i];
    if (cur[0] == 0) {
      ++rows;
      EXPECT_NEAR(cur[1], prev[1] + cell + texel, 1e-6) << "character " << i + 32;
      // It started a row because it did not fit after the one before.
      EXPECT_GT(prev[2] + texel + (cur[2] - cur[0]) + texel, 1.0f - 1e-6f) << "character " << i + 32;
    } else {
      EXPECT_NEAR(cur[0], prev[2] + texel, 1e-6) << "character " << i + 32;
      EXPECT_FLOAT_EQ(cur[1], prev[1]);
    }
  }
  // Without a second row the wrapping branch above would never have run and the test would prove
  // nothing about it.
  EXPECT_GT(rows, 1);
}

TEST_F(FontRaster, BarAndTildeShowTheCopyrightAndDegreeSigns) {
  d3d_font f("NULL", 24, font_flag::bold);
  ASSERT_TRUE(f.create_texture(1.0f));
  for (auto [code, sign] : {std::pair{'|', 169}, std::pair{'~', 176}}) {
    auto mine = cell_texels(f, code), other = cell_texels(f, sign);
    ASSERT_EQ(mine.size(), other.size()) << code;
    EXPECT_EQ(mine, other) << code;
    int lit = 0;
    for (std::uint16_t t : mine) {
      if (t) ++lit;
      EXPECT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << std::hex << t;  // white, coverage in alpha
    }
    EXPECT_GT(lit, 0) << code;
  }
  // A plain bar would be one thin column; the circled C lights texels on both sides of its cell.
  auto bar = cell_texels(f, '|');
  // The cell width in texels is recovered from the stored fractions, and the height follows from
  // the number of texels copied.
  const int w = static_cast<int>((f.glyph_coords['|' - 32][2] - f.glyph_coords['|' - 32][0]) * f.tex_width + 0.5f);
  const int h = static_cast<int>(bar.size()) / w;
  bool left = false, right = false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w / 3; ++x) left |= bar[y * w + x] != 0;
    for (int x = 2 * w / 3; x < w; ++x) right |= bar[y * w + x] != 0;
  }
  EXPECT_TRUE(left && right);
}

TEST_F(FontRaster, EveryGlyphOfEveryFontFitsItsAtlasAtTheLargestScale) {
  // The same seven height and flag pairs that the overlay's font kinds use. Scale 1.125 is the
  // upper limit its fonts reach, so these are the fullest atlases it asks for.
  const struct {
    int height, flags;
  } slots[] = {{16, 0}, {16, 1}, {16, 4}, {36, 1}, {24, 1}, {18, 1}, {12, 0}};
  for (const auto& s : slots) {
    d3d_font f("NULL", s.height, s.flags);
    ASSERT_TRUE(f.create_texture(1.125f));
    for (int i = 0; i < 224; ++i) {
      EXPECT_LE(f.glyph_coords[i][2], 1.0f) << s.height << "/" << s.flags << " character " << i + 32;
      EXPECT_LE(f.glyph_coords[i][3], 1.0f) << s.height << "/" << s.flags << " character " << i + 32;
    }
  }
}

TEST_F(FontRaster, FaceTooWideForItsSideGetsTheNextSide) {
  // Forty-pixel cells do not fit the 256 texels a nominal height of 20 asks for.
  d3d_font f("NULL", 20, font_flag::bold);
  // 20 times 2.0 gives cells 40 texels high. The side therefore moves up one step to 512, and the
  // bottom edges checked below show that the last row still fits.
  ASSERT_TRUE(f.create_texture(2.0f));
  EXPECT_EQ(f.tex_width, 512u);
  EXPECT_EQ(f.texture->width(), 512);
  for (int i = 0; i < 224; ++i) EXPECT_LE(f.glyph_coords[i][3], 1.0f) << "character " << i + 32;
  EXPECT_NEAR(cell_height_texels(f), 40, 1e-3);
}

TEST_F(FontRaster, FailureIsLoggedAndLeavesNoGlyphs) {
  d3d_font f("NULL", 16, 0);
  // A first successful build gives the font a texture and cells, so the failure below has
  // something to clear.
  ASSERT_TRUE(f.create_texture(0.5f));
  // Taking the device away makes the second build fail. It is put back before the checks, so that
  // whatever runs after this test finds it in place.
  auto device = std::move(g_app.device);
  EXPECT_FALSE(f.create_texture(0.5f));
  g_app.device = std::move(device);
  EXPECT_FALSE(f.texture);
  EXPECT_TRUE(logged("font texture"));
  for (const auto& c : f.glyph_coords)
    for (float v : c) EXPECT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------- cache files

class FontCache : public record_app_test {
 protected:
  // Holds the cache files of one test; the graphics folder has to exist before a font is saved
  // into it.
  temp_tree tree;
  void SetUp() override {
    record_app_test::SetUp();
    tree.folder("graphics");
  }
};

TEST_F(FontCache, ReaderTakesTheWritersMetrics) {
  d3d_font writer("NULL", 24, font_flag::bold | font_flag::italic);
  ASSERT_TRUE(writer.create_texture(0.75f));
  writer.save_cache("big");
  ASSERT_TRUE(tree.exists("graphics/big.ddx"));
  EXPECT_EQ(tree.read("graphics/big.ddx").size(), d3d_font::metrics_file_size);

  // The reader starts with another name, height and flags, so the values checked below can only
  // have come from the file.
  d3d_font reader("other", 12, 0);
  ASSERT_TRUE(reader.load_cache("big"));
  EXPECT_STREQ(reader.name, "NULL");
  EXPECT_EQ(reader.height, 24u);
  EXPECT_EQ(reader.flags, 3u);
  EXPECT_EQ(reader.tex_width, 512u);
  EXPECT_EQ(reader.tex_height, 512u);
  EXPECT_FLOAT_EQ(reader.scale, 0.75f);
  // Compared bit for bit, with no tolerance: the cells must survive the trip through the file
  // exactly.
  EXPECT_EQ(std::memcmp(reader.glyph_coords, writer.glyph_coords, sizeof writer.glyph_coords), 0);
  ASSERT_TRUE(reader.texture);
  EXPECT_EQ(reader.texture->width(), 512);
}

TEST_F(FontCache, MissingTextureIsReportedAndMetricsAloneAreNotRead) {
  d3d_font f("NULL", 16, 0);
  // The metrics file has the right length but holds zeros. Had it been applied, the height would
  // be 0 and not 16.
  tree.file("graphics/lonely.ddx", std::string(d3d_font::metrics_file_size, '\0'));
  EXPECT_FALSE(f.load_cache("lonely"));
  EXPECT_TRUE(logged("Failed to load graphics\\lonely.dds"));
  EXPECT_EQ(f.height, 16u);
}

TEST_F(FontCache, TextureWithoutMetricsLeavesTheFontAsItWas) {
  d3d_font writer("NULL", 24, 0);
  ASSERT_TRUE(writer.create_texture(0.5f));
  writer.save_cache("half");
  std::remove((tree.root() + "/graphics/half.ddx").c_str());
  d3d_font reader("NULL", 16, 0);
  EXPECT_FALSE(reader.load_cache("half"));
  // A texture whose metrics are not there would draw every glyph from the wrong cell.
  EXPECT_FALSE(reader.texture);
  EXPECT_TRUE(logged("Font metrics graphics\\half.ddx missing"));
}

// A damaged metrics file: its final length, the two texture sides written into it, and the text
// the log must contain.
struct refusal_case {
  const char* name;
  std::size_t size;
  std::uint32_t width, height;
  const char* log;
};
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class FontCacheRefusal : public FontCache, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(FontCacheRefusal, BadMetricsAreRefusedWithALogLine) {
  d3d_font writer("NULL", 16, 0);
  ASSERT_TRUE(writer.create_texture(0.5f));
  writer.save_cache("bad");
  std::string ddx = tree.read("graphics/bad.ddx");
  // Bytes 88 and 92 hold the texture width and height. They are patched before the resize, which
  // then cuts the tail or pads it with zero bytes.
  std::memcpy(&ddx[88], &GetParam().width, 4);
  std::memcpy(&ddx[92], &GetParam().height, 4);
  ddx.resize(GetParam().size);
  tree.file("graphics/bad.ddx", ddx);
  // Height 24 gives the reader a 512 atlas while the file's writer has 256, so a partial load
  // would show up in the sides, the texture or the cells.
  d3d_font reader("mine", 24, 1);
  ASSERT_TRUE(reader.create_texture(0.5f));
  const gfx::texture_ptr own = reader.texture;
  float coords[224][4];
  std::memcpy(coords, reader.glyph_coords, sizeof coords);
  EXPECT_FALSE(reader.load_cache("bad"));
  EXPECT_TRUE(logged(GetParam().log)) << g_app.log_text;
  // The font is as it was: its own name, sizes, texture and glyph cells.
  EXPECT_STREQ(reader.name, "mine");
  EXPECT_EQ(reader.height, 24u);
  EXPECT_EQ(reader.tex_width, 512u);
  EXPECT_EQ(reader.texture, own);
  EXPECT_EQ(std::memcmp(coords, reader.glyph_coords, sizeof coords), 0);
}

TEST_F(FontCache, MetricsWithGlyphsThatAreNotNumbersAreRefused) {
  d3d_font writer("NULL", 16, 0);
  ASSERT_TRUE(writer.create_texture(0.5f));
  writer.save_cache("nan");
  std::string ddx = tree.read("graphics/nan.ddx");
  const float nan = std::nanf("");
  // The cells start at byte 100 with 16 bytes per character. 'A' is entry 33, so this writes at
  // 100 + 528 + 8 = 636, its right edge.
  std::memcpy(&ddx[100 + 16 * ('A' - 32) + 8], &nan, 4);
  tree.file("graphics/nan.ddx", ddx);
  d3d_font reader("NULL", 16, 0);
  EXPECT_FALSE(reader.load_cache("nan"));
  EXPECT_TRUE(logged("a glyph rectangle is not a number"));
  EXPECT_FALSE(reader.texture);
}

TEST_F(FontCache, MetricsForAnotherTextureSizeAreRefused) {
  d3d_font small("NULL", 16, 0), large("NULL", 24, 0);
  ASSERT_TRUE(small.create_texture(0.5f));
  ASSERT_TRUE(large.create_texture(0.5f));
  // Both fonts save under one name, so the second save replaces both files. The small texture is
  // read in between and written back afterwards.
  small.save_cache("mixed");
  const std::string small_texture = tree.read("graphics/mixed.dds");
  large.save_cache("mixed");
  tree.file("graphics/mixed.dds", small_texture);  // a 256 texture beside 512 metrics
  d3d_font reader("NULL", 16, 0);
  EXPECT_FALSE(reader.load_cache("mixed"));
  EXPECT_TRUE(logged("they are for 512 x 512 texels, the texture has 256 x 256"));
}

// The right length is 100 + 224 * 16 = 3684 bytes. The two wrong lengths keep valid sides and the
// three wrong sides keep the valid length, so a case has a single reason to be refused.
INSTANTIATE_TEST_SUITE_P(
    Files, FontCacheRefusal,
    ::testing::Values(refusal_case{"short", 3683, 256, 256, "3683 bytes instead of 3684"},
                      refusal_case{"long", 3700, 256, 256, "3700 bytes instead of 3684"},
                      refusal_case{"odd_side", 3684, 300, 300, "texture sides 300 x 300"},
                      refusal_case{"unequal_sides", 3684, 256, 512, "texture sides 256 x 512"},
                      refusal_case{"huge_side", 3684, 1u << 30, 1u << 30, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
