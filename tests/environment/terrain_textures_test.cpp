// The texture mapping from the texture rules and the texture search around the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "environment/terrain_fixture.h"
#include "platform/gfx/image.h"
#include "platform/random.h"

namespace {

// Tests how the texture map is chosen and how pictures become volume textures. The mapping tests
// fill texture_rules and a small grid by hand, then create_texture_mapping picks each inner cell's
// texture from its altitude, its squared slope and a random draw; texture_near_camera searches
// such a map. The volume tests write solid pictures into a scenery folder, run the loaders and
// read single texels back. Random results are predicted by a second generator with the same seed.
class TerrainMapping : public terrain_test {
 protected:
  void rule(int n, float min_alt, float max_alt, float min_slope, float max_slope, float probability) {
    // The values go straight into the table, so slopes here are already squared height
    // differences. Number the rules from 0 without gaps, because num_textures grows to cover every
    // slot up to n.
    float* r = t().texture_rules[n];
    r[0] = min_alt, r[1] = max_alt, r[2] = min_slope, r[3] = max_slope, r[4] = probability;
    t().num_textures = std::max(t().num_textures, n + 1);
  }
  int at(int r, int c) { return t().texture_map[r * t().cols + c]; }
};

TEST_F(TerrainMapping, NoRulesGivesTextureZero) {
  // The map starts out filled with texture 6, so a 0 afterwards must have been written by the
  // call.
  set_grid(3, 3, {0, 5, 9, 100, 50, 3, 7, 7, 7}, 10, 6);
  t().create_texture_mapping();
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t().texture_map[k], 0) << k;
}

TEST_F(TerrainMapping, AltitudeAndSlopeRangesPickTheFirstMatchingRule) {
  // Cell (0,0): alt (0 + 41) / 2 = 20, slope 10^2 + 0^2 = 100. Cell (0,1): alt (10 + 10) / 2 = 10,
  // slope 0 + 31^2 = 961. Cell (1,0): alt (0 + 40) / 2 = 20, slope 41^2 + 0 = 1681. Cell (1,1):
  // alt (41 + 40) / 2 = 40, slope 31^2 + 1 = 962.
  set_grid(3, 3, {0, 10, 10, 0, 41, 10, 0, 40, 40}, 10);
  rule(0, -100, 5, 0, 1e9f, 1);   // too low for every cell
  // Cell (1,0) also has altitude 20, but its slope 1681 is over 1000, so it falls through to rule
  // 2. Cell (0,0) fits rule 3 as well; the lower number wins.
  rule(1, 20, 25, 0, 1000, 1);    // (0,0)
  rule(2, 0, 50, 1000, 1e9f, 1);  // (1,0)
  rule(3, 0, 50, 0, 1e9f, 1);     // the rest
  t().create_texture_mapping();
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(0, 1), 3);
  EXPECT_EQ(at(1, 0), 2);
  EXPECT_EQ(at(1, 1), 3);
  // The last row and column lack a neighbour to the north or east, so they have no altitude or
  // slope to match.
  for (int k : {2, 5, 6, 7, 8}) EXPECT_EQ(t().texture_map[k], 0) << "edge " << k;
}

TEST_F(TerrainMapping, DrawsRunOnAcrossCellsAndRules) {
  set_grid(4, 4, {}, 10);
  rule(0, -1, 1, 0, 1, 0.5f);
  rule(1, -1, 1, 0, 1, 1);
  // Seed just before the mapping: any other draw in between would shift its sequence away from the
  // one predicted here.
  seed_rand15(12345);
  random15 same(12345);
  std::vector<float> draws(1024);
  for (float& d : draws) d = static_cast<float>(same.next()) / 32767.0f;
  // Each cell tests rule 0 with the next draw, and rule 1 with the one after only when rule 0
  // failed; the first test uses entry 1.
  std::vector<int> expected;
  std::size_t counter = 0;
  for (int cell = 0; cell < 9; ++cell) {
    // Stepping before use leaves out entry 0 until the count wraps. Nine cells use at most 18
    // draws, so it does not wrap here.
    counter = (counter + 1) % 1024;
    if (draws[counter] <= 0.5f) {
      expected.push_back(0);
    } else {
      counter = (counter + 1) % 1024;
      expected.push_back(1);
    }
  }
  t().create_texture_mapping();
  int cell = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(at(r, c), expected[static_cast<std::size_t>(cell++)]) << r << "," << c;
}

TEST_F(TerrainMapping, ProbabilityOneAlwaysAndZeroOnlyOnAZeroDraw) {
  set_grid(20, 20, {}, 10);
  rule(0, -1, 1, 0, 1, 0);
  rule(1, -1, 1, 0, 1, 1);
  seed_rand15(7);
  random15 same(7);
  bool zero_drawn = false;
  // A draw passes when it is at most the probability, so probability 0 still passes on an exact 0.
  // The assertion confirms that this seed gives none in 1024 draws before the test relies on it.
  for (int i = 0; i < 1024; ++i) zero_drawn = zero_drawn || same.next() == 0;
  ASSERT_FALSE(zero_drawn);
  t().create_texture_mapping();
  for (int r = 0; r < 19; ++r)
    for (int c = 0; c < 19; ++c) EXPECT_EQ(at(r, c), 1) << r << "," << c;
}

class TextureNearCamera : public terrain_test {};

TEST_F(TextureNearCamera, ScansTheCellsAroundTheCameraInsideTheGrid) {
  struct case_ {
    const char* name;
    float x, z, radius;
    std::uint32_t mask;
    bool expected;
  };
  // A 10 x 10 grid of 10 m cells, texture 0 everywhere but texture 3 at row 5, column 6.
  for (const case_& c : {case_{"texture_beside", 55, 55, 0, 1u << 3, true},
                         case_{"other_texture", 55, 55, 0, 1u << 4, false},
                         case_{"too_far_for_radius_0", 45, 55, 0, 1u << 3, false},
                         case_{"reached_with_radius", 45, 55, 20, 1u << 3, true},
                         case_{"near_the_edge", 15, 55, 0, 1u << 0, false}}) {
    set_grid(10, 10, {}, 10);
    // Row comes from z and column from x. From (55, 55) texture 3 is one cell east and radius 0
    // finds it; from x = 45 it is two cells away and needs the 20 m radius. At x = 15 even the
    // surrounding texture 0 is not found, so close to the edge.
    t().texture_map[5 * 10 + 6] = 3;
    place_camera(c.x, 0, c.z);
    EXPECT_EQ(t().texture_near_camera(c.mask, c.radius), c.expected) << c.name;
  }
}

}  // namespace

namespace {

class TerrainVolumes : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    g_scene_proxie.scenery_name = "bay";
    tree->folder("scenery/bay");
  }
  void picture(const std::string& name, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(64, argb);
    std::vector<std::uint8_t> bytes;
    // The bytes are a bitmap whatever the name says, even for dense.jpg. That keeps colours exact,
    // so texels can be compared for equality, but it relies on the loader going by content.
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, pixels.data(), 8, 8, bytes));
    tree->file("scenery/bay/" + name, std::string(bytes.begin(), bytes.end()));
  }
  void textures(std::initializer_list<const char*> names) {
    int n = 0;
    for (const char* name : names) std::strcpy(t().texture_names[n++], name);
    t().num_textures = n;
  }
  static std::uint32_t texel(gfx::texture& volume, int slice, int x, int y) {
    gfx::locked_box box;
    if (volume.lock_box(0, box) != gfx::ok) return 0;
    const auto* p = static_cast<const std::uint8_t*>(box.bits) + static_cast<std::size_t>(box.slice_pitch) * slice +
                    static_cast<std::size_t>(box.row_pitch) * y + 4 * static_cast<std::size_t>(x);
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    volume.unlock_box(0);
    return v;
  }
  static int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(TerrainVolumes, LevelsSizesAndMissingSlices) {
  picture("sand.bmp", 0xFF336699);
  textures({"sand.bmp", "gone.bmp"});
  t().max_texture_width = 512;
  ASSERT_TRUE(t().load_textures());
  // Each volume is half as wide as the one before: 512, 256, 128, 64, 32. All keep 16 slices
  // though only two textures are named, and the missing picture's slice is white.
  for (int j = 0; j < 5; ++j) {
    ASSERT_TRUE(t().texture_volumes[j]) << j;
    EXPECT_EQ(t().texture_volumes[j]->width(), 512 >> j) << j;
    EXPECT_EQ(t().texture_volumes[j]->depth(), 16) << j;
    EXPECT_EQ(texel(*t().texture_volumes[j], 0, 3, 3), 0xFF336699u) << j;
    EXPECT_EQ(texel(*t().texture_volumes[j], 1, 3, 3), 0xFFFFFFFFu) << j;
  }
  EXPECT_TRUE(logged("Failed to load bay\\gone.bmp"));
  ASSERT_TRUE(t().bump_volume);
  EXPECT_EQ(t().bump_volume->width(), 512);
  EXPECT_EQ(texel(*t().bump_volume, 0, 0, 0), 0xFF8080FFu);  // a flat picture faces straight up
}

TEST_F(TerrainVolumes, DenseFallbackAndItsLogLines) {
  struct case_ {
    const char* name;
    bool dense_jpg;
    int lines;
    std::uint32_t slice;
  };
  // The order matters: dense.jpg stays in the folder once written, so the case without it must run
  // first.
  for (const case_& c : {case_{"without", false, 2, 0xFFFFFFFFu}, case_{"with_dense_jpg", true, 1, 0xFF224466u}}) {
    t().dense_volume.reset();
    t().dense_bump_volume.reset();
    g_app.log_text.clear();
    if (c.dense_jpg) picture("dense.jpg", 0xFF224466);
    textures({"rock.bmp"});
    t().max_texture_width = 512;
    ASSERT_TRUE(t().load_dense_textures()) << c.name;
    ASSERT_TRUE(t().dense_volume) << c.name;
    EXPECT_EQ(t().dense_volume->width(), 256) << c.name;
    EXPECT_EQ(count_of(g_app.log_text, "Failed to load bay\\"), c.lines) << c.name;
    EXPECT_EQ(texel(*t().dense_volume, 0, 5, 5), c.slice) << c.name;
    EXPECT_TRUE(t().dense_bump_volume) << c.name;
  }
}

TEST_F(TerrainVolumes, NormalMapOfARamp) {
  const int w = 8;
  ASSERT_EQ(g_app.device->create_volume_texture(w, w, 16, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed,
                                                t().dense_volume),
            gfx::ok);
  gfx::locked_box box;
  ASSERT_EQ(t().dense_volume->lock_box(0, box), gfx::ok);
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<std::uint32_t>(10 * x);
      const std::uint32_t grey = 0xFF000000u | v << 16 | v << 8 | v;
      std::memcpy(static_cast<std::uint8_t*>(box.bits) + static_cast<std::size_t>(box.row_pitch) * y + 4 * x, &grey,
                  4);
    }
  t().dense_volume->unlock_box(0);
  t().num_textures = 1;
  t().build_volume_texture(terrain::dense_bump_slot, terrain::dense_slot, 0.5f);
  ASSERT_TRUE(t().dense_bump_volume);
  for (int x : {0, 3, 7}) {
    // Each step east adds 30 to the channel sum; the last column wraps to the first.
    const float gx = 0.5f * (x == w - 1 ? -210.0f : 30.0f);
    // The slope gx and a fixed 255 form the normal. At x = 0, gx = 15 and q is about 0.998, giving
    // green 142 and blue 254; at x = 7, gx = -105 gives 30 and 235. Red stays 128 because the rows
    // are alike.
    const float q = 255.0f / std::sqrt(gx * gx + 65025.0f);
    const auto blue = static_cast<std::uint32_t>(255 * q);
    const auto green = static_cast<std::uint32_t>(std::clamp(gx * q + 128, 0.0f, 255.0f));
    EXPECT_EQ(texel(*t().dense_bump_volume, 0, x, 2), 0xFF000000u | 128u << 16 | green << 8 | blue) << x;
  }
}

}  // namespace
