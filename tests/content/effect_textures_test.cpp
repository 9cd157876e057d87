// The effect pictures of "graphics": sprites with their alpha in the file, the atlases of the
// splash and blast animations clear between their frames, the streaming textures repeating
// along v, the wakes' foam fading to the strip's edges, and the light and smoke sprites the
// blinkers and weapons borrow.
#include <gtest/gtest.h>

#include <cmath>

#include "content/content_models.h"

using namespace content_test;
using gfx::format;

namespace {

int red(std::uint32_t c) { return (c >> 16) & 255; }
int green(std::uint32_t c) { return (c >> 8) & 255; }
int blue(std::uint32_t c) { return c & 255; }

// Mean absolute alpha step between two rows, and between neighbouring rows on average.
double row_step(const gfx::dds_image& img, int y0, int y1) {
  double sum = 0;
  for (int x = 0; x < img.width; ++x) sum += std::abs(alpha_of(texel(img, x, y0)) - alpha_of(texel(img, x, y1)));
  return sum / img.width;
}
double mean_row_step(const gfx::dds_image& img) {
  double sum = 0;
  for (int y = 0; y + 1 < img.height; ++y) sum += row_step(img, y, y + 1);
  return sum / (img.height - 1);
}

}  // namespace

TEST(ContentEffectTextures, SpritesHoldTheirAlpha) {
  struct row {
    const char* file;
    int w, h;
  };
  const row rows[] = {
      {"graphics/rope.dds", 64, 256},    {"graphics/flame.dds", 256, 256},  {"graphics/thrust.dds", 128, 128},
      {"graphics/trail.dds", 64, 128},   {"graphics/splash.dds", 512, 512}, {"graphics/blast.dds", 512, 512},
      {"graphics/bsplash.dds", 64, 64},  {"graphics/ssplash.dds", 64, 64},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    gfx::dds_image img;
    if (!read_dds_file(r.file, img)) continue;
    EXPECT_EQ(img.fmt, format::a8r8g8b8) << "kept as it is whatever the load kind";
    EXPECT_EQ(img.width, r.w);
    EXPECT_EQ(img.height, r.h);
    EXPECT_EQ(img.mip_levels, full_chain(r.w, r.h));
    int low = 0, high = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        int a = alpha_of(texel(img, x, y));
        low += a < 64;
        high += a > 192;
      }
    EXPECT_GT(low, 0) << "see-through parts";
    EXPECT_GT(high, 0) << "solid parts";
  }
}

// Cables draw the rope along their length: a tall picture that repeats from its bottom to its
// top and is clear at its sides.
TEST(ContentEffectTextures, RopeRunsAlongV) {
  gfx::dds_image img;
  if (!read_dds_file("graphics/rope.dds", img)) return;
  EXPECT_GT(img.height, img.width);
  for (int y = 0; y < img.height; ++y) {
    EXPECT_EQ(alpha_of(texel(img, 0, y)), 0);
    EXPECT_EQ(alpha_of(texel(img, img.width - 1, y)), 0);
    EXPECT_EQ(alpha_of(texel(img, img.width / 2, y)), 255);
  }
  // Colour continues across the wrap as it does between neighbouring rows.
  double wrap = 0, inner = 0;
  for (int x = 0; x < img.width; ++x) {
    wrap += std::abs(red(texel(img, x, 0)) - red(texel(img, x, img.height - 1)));
    inner += std::abs(red(texel(img, x, img.height / 2)) - red(texel(img, x, img.height / 2 - 1)));
  }
  EXPECT_LT(wrap, 3 * inner + img.width * 8);
}

// The exhaust streams along v and wraps round the tube along u; the trail's ribbon is thick in
// its middle and clear at its edges, repeating along v.
TEST(ContentEffectTextures, StreamsRepeatAlongV) {
  gfx::dds_image thrust, trail;
  if (read_dds_file("graphics/thrust.dds", thrust)) {
    EXPECT_LT(row_step(thrust, 0, thrust.height - 1), 3 * mean_row_step(thrust) + 2);
    double across = 0, wrap = 0;
    for (int y = 0; y < thrust.height; ++y) {
      wrap += std::abs(alpha_of(texel(thrust, 0, y)) - alpha_of(texel(thrust, thrust.width - 1, y)));
      across += std::abs(alpha_of(texel(thrust, thrust.width / 2, y)) - alpha_of(texel(thrust, thrust.width / 2 - 1, y)));
    }
    EXPECT_LT(wrap, 3 * across + thrust.height * 2) << "round the tube without a seam";
  }
  if (read_dds_file("graphics/trail.dds", trail)) {
    EXPECT_LT(row_step(trail, 0, trail.height - 1), 3 * mean_row_step(trail) + 2);
    for (int y = 0; y < trail.height; ++y) {
      EXPECT_EQ(alpha_of(texel(trail, 0, y)), 0);
      EXPECT_EQ(alpha_of(texel(trail, trail.width - 1, y)), 0);
      EXPECT_GT(alpha_of(texel(trail, trail.width / 2, y)), 40);
    }
  }
}

// The flame thrower's blob draws the upper half's middle square face on (front view) and the
// lower half along its length: tail at u 0, head at u 1; nothing beside the front view.
TEST(ContentEffectTextures, FlameHasItsFrontAndSideViews) {
  gfx::dds_image img;
  if (!read_dds_file("graphics/flame.dds", img)) return;
  const int w = img.width, h = img.height;
  EXPECT_GT(alpha_of(texel(img, w / 2, h / 4)), 200) << "the front view's middle";
  for (int y = 0; y < h / 2; ++y)
    for (int x : {0, w / 4 - 1, 3 * w / 4, w - 1}) EXPECT_EQ(alpha_of(texel(img, x, y)), 0) << x << ", " << y;
  EXPECT_GT(alpha_of(texel(img, int(0.85 * w), 3 * h / 4)), 128) << "the head of the side view";
  EXPECT_LT(alpha_of(texel(img, 2, 3 * h / 4)), 40) << "the tail fades out";
  EXPECT_EQ(alpha_of(texel(img, w / 2, h / 2)), 0) << "between the views";
  EXPECT_EQ(alpha_of(texel(img, w / 2, h - 1)), 0);
  // Fire colours: red at least as strong as green, green as blue.
  std::uint32_t core = texel(img, w / 2, h / 4);
  EXPECT_GE(red(core), green(core));
  EXPECT_GE(green(core), blue(core));
}

// Impacts draw cell f of a 4 x 4 atlas (row by row) as frame f: each cell is clear at its
// border and holds its frame, and the last one has faded.
TEST(ContentEffectTextures, AtlasesAnimateInSixteenCells) {
  for (const char* f : {"graphics/splash.dds", "graphics/blast.dds"}) {
    SCOPED_TRACE(f);
    gfx::dds_image img;
    if (!read_dds_file(f, img)) continue;
    const int cell = img.width / 4;
    ASSERT_EQ(img.height, img.width);
    double most = 0, last = 0;
    for (int n = 0; n < 16; ++n) {
      const int x0 = (n % 4) * cell, y0 = (n / 4) * cell;
      double sum = 0;
      for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
          int a = alpha_of(texel(img, x0 + x, y0 + y));
          sum += a;
          if (x == 0 || y == 0 || x == cell - 1 || y == cell - 1) {
            EXPECT_EQ(a, 0) << "cell " << n << " border";
          }
        }
      most = std::max(most, sum);
      if (n == 15) last = sum;
      EXPECT_GT(sum, 0) << "cell " << n;
    }
    EXPECT_LT(last, 0.5 * most) << "the last frame has faded";
  }
}

// Bow spray and water weapons draw with an alpha test at 128: the sprite's middle must pass it.
TEST(ContentEffectTextures, SpraySpritesPassTheAlphaTest) {
  for (const char* f : {"graphics/bsplash.dds", "graphics/ssplash.dds"}) {
    SCOPED_TRACE(f);
    gfx::dds_image img;
    if (!read_dds_file(f, img)) continue;
    EXPECT_GT(alpha_of(texel(img, img.width / 2, img.height / 2)), 128);
    for (int x = 0; x < img.width; ++x) EXPECT_EQ(alpha_of(texel(img, x, 0)), 0);
    std::uint32_t c = texel(img, img.width / 2, img.height / 2);
    EXPECT_GT(red(c) + green(c) + blue(c), 600) << "white water";
  }
}

// Wakes are loaded white with their brightness as alpha: grey foam, dark at both u edges of the
// strip and bright in it, repeating along v as the wake's texture distance runs on.
TEST(ContentEffectTextures, WakeFoamFadesToTheEdgesAndRepeats) {
  for (const char* f : {"graphics/wakes.jpg", "graphics/wakeb.jpg"}) {
    SCOPED_TRACE(f);
    picture p;
    ASSERT_TRUE(load_picture(f, p));
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 256);
    double edge = 0, middle = 0, wrap = 0, inner = 0;
    for (int y = 0; y < p.height; y += 7)
      for (int x = 0; x < p.width; x += 7)
        for (int c = 1; c < p.comp; ++c) EXPECT_NEAR(p.at(x, y, c), p.at(x, y, 0), 3) << "grey at " << x << ", " << y;
    for (int y = 0; y < p.height; ++y) {
      edge += p.at(0, y) + p.at(p.width - 1, y);
      for (int x = p.width / 3; x < 2 * p.width / 3; ++x) middle += p.at(x, y);
    }
    for (int x = 0; x < p.width; ++x) {
      wrap += std::abs(p.at(x, 0) - p.at(x, p.height - 1));
      inner += std::abs(p.at(x, p.height / 2) - p.at(x, p.height / 2 - 1));
    }
    EXPECT_LT(edge / (2 * p.height), 12) << "the strip fades out at its sides";
    EXPECT_GT(middle / (p.height * (p.width / 3)), 50) << "foam in the strip";
    EXPECT_LT(wrap, 2.5 * inner + 4 * p.width) << "v runs on across the seam";
  }
}

// Blinkers, arrays and decals tint light.dds with their colour, so it must be white; smoke
// puffs take their colour from their emitter, so smoke.dds is a neutral grey.
TEST(ContentEffectTextures, LightAndSmokeTakeTheirUsersColours) {
  gfx::dds_image light, smoke;
  if (read_dds_file("graphics/light.dds", light))
    for (int y = 0; y < light.height; ++y)
      for (int x = 0; x < light.width; ++x) {
        std::uint32_t c = texel(light, x, y);
        if (alpha_of(c) == 0) continue;
        EXPECT_EQ(red(c) + green(c) + blue(c), 3 * 255) << x << ", " << y;
      }
  if (read_dds_file("graphics/smoke.dds", smoke)) {
    for (int y = 0; y < smoke.height; y += 4)
      for (int x = 0; x < smoke.width; x += 4) {
        std::uint32_t c = texel(smoke, x, y);
        if (alpha_of(c) == 0) continue;
        EXPECT_LE(std::abs(red(c) - green(c)), 8);
        EXPECT_LE(std::abs(blue(c) - green(c)), 8);
      }
    EXPECT_GT(alpha_of(texel(smoke, smoke.width / 2, smoke.height / 2)), 128);
  }
}
