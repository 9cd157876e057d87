// The generated pictures in the runtime folder: DDS files read back through our reader with the
// intended layout, and the pictures hold what their users expect of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "content/content_files.h"
#include "platform/gfx/dds.h"

using namespace content_test;
using gfx::format;

namespace {

// Texel (x, y) of level 0 of a face as 0xAARRGGBB.
std::uint32_t texel(const gfx::dds_image& img, int face, int x, int y) {
  // Rows are packed without padding at four bytes a texel, so in a picture 64 wide texel (3, 2)
  // starts at byte (2 * 64 + 3) * 4 = 524. Nothing here checks the range: face, x and y must lie
  // inside the image, and the format must be a 32-bit one.
  const std::uint8_t* p = &img.faces[std::size_t(face)][(std::size_t(y) * img.width + x) * 4];
  // The bytes lie in the order blue, green, red, alpha; joining them by shifts gives the same
  // value whatever the byte order of the machine.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
int red(std::uint32_t c) { return (c >> 16) & 255; }
int green(std::uint32_t c) { return (c >> 8) & 255; }
int blue(std::uint32_t c) { return c & 255; }
int alpha(std::uint32_t c) { return c >> 24; }

// Mean of the three colour channels over the face, 0 to 255. The top byte is left out, so the
// unused byte of an x8r8g8b8 cube has no effect.
double face_brightness(const gfx::dds_image& img, int face) {
  double sum = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t c = texel(img, face, x, y);
      sum += red(c) + green(c) + blue(c);
    }
  // The 3.0 comes first so that the whole product is worked out in double.
  return sum / (3.0 * img.width * img.height);
}

}  // namespace

TEST(ContentTextures, DdsFilesReadBackWithTheirLayout) {
  struct row { const char* file; format fmt; int w, h; bool cube; };
  const row rows[] = {
      {"graphics/sun.dds", format::a8r8g8b8, 256, 256, false},
      {"graphics/light.dds", format::a8r8g8b8, 64, 64, false},
      {"graphics/smoke.dds", format::a8r8g8b8, 128, 128, false},
      {"graphics/refmap.dds", format::x8r8g8b8, 256, 256, true},
      {"graphics/refnight.dds", format::x8r8g8b8, 256, 256, true},
      {"common/palmleaf.dds", format::a8r8g8b8, 64, 128, false},
      {"scenery/kestrel_island/palm.dds", format::a8r8g8b8, 128, 256, false},
      {"scenery/kestrel_island/shrub.dds", format::a8r8g8b8, 128, 128, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    gfx::dds_image img;
    // A file that cannot be read skips only its own checks; the remaining rows still run.
    if (!read_dds_file(r.file, img)) continue;
    EXPECT_EQ(img.fmt, r.fmt);
    EXPECT_EQ(img.width, r.w);
    EXPECT_EQ(img.height, r.h);
    EXPECT_EQ(img.depth, 1);
    EXPECT_EQ(img.cube, r.cube);
    EXPECT_EQ(img.faces.size(), r.cube ? 6u : 1u);
    // The chain's length follows the longer side: 64 x 128 halves through 128, 64, ... 1, which
    // makes 8 levels, and 256 x 256 makes 9.
    EXPECT_EQ(img.mip_levels, full_chain(r.w, r.h));  // mip-mapped down to 1 x 1
  }
}

// Sprites are drawn as quads: only their shape may be opaque, never the quad's edge.
TEST(ContentTextures, SpritesFadeToTransparentEdges) {
  // The centre is a texel inside the opaque shape, not always the middle of the picture: the
  // palm's is near the bottom, at row 250 of 256.
  struct row { const char* file; int centre_x, centre_y; };
  const row rows[] = {
      {"graphics/sun.dds", 128, 128},
      {"graphics/light.dds", 32, 32},
      {"graphics/smoke.dds", 64, 64},
      {"scenery/kestrel_island/palm.dds", 64, 250},   // trunk foot
      {"scenery/kestrel_island/shrub.dds", 64, 90},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    gfx::dds_image img;
    if (!read_dds_file(r.file, img)) continue;
    // Row 0 is the top of the picture. The top, left and right edges are tested; the bottom row is
    // not, and the palm's trunk stands close to it.
    for (int x = 0; x < img.width; ++x) {
      EXPECT_EQ(alpha(texel(img, 0, x, 0)), 0) << "top edge at " << x;
    }
    for (int y = 0; y < img.height; ++y) {
      EXPECT_EQ(alpha(texel(img, 0, 0, y)), 0) << "left edge at " << y;
      EXPECT_EQ(alpha(texel(img, 0, img.width - 1, y)), 0) << "right edge at " << y;
    }
    EXPECT_GT(alpha(texel(img, 0, r.centre_x, r.centre_y)), 200);
  }
}

TEST(ContentTextures, ReflectionCubesShowSkyAboveAndSeaBelow) {
  gfx::dds_image day, night;
  if (!read_dds_file("graphics/refmap.dds", day) || !read_dds_file("graphics/refnight.dds", night)) return;
  // Cube faces come in the order +X, -X, +Y, -Y, +Z, -Z, hence 2 for up and 3 for down; mid is the
  // middle column of a 256-texel face.
  const int up = 2, down = 3, mid = 128;
  double red_sum = 0, blue_sum = 0;
  for (int y = 0; y < day.height; ++y)
    for (int x = 0; x < day.width; ++x) {
      red_sum += red(texel(day, up, x, y));
      blue_sum += blue(texel(day, up, x, y));
    }
  // Both sums run over the same texels, so their ratio is that of the mean colours and needs no
  // division.
  EXPECT_GT(blue_sum, 1.3 * red_sum) << "the +Y face looks up into a blue sky with a few clouds";
  EXPECT_GT(face_brightness(day, up), face_brightness(day, down) + 40);
  // On the side faces the horizon runs across the middle: sky above (top rows), sea below.
  for (int side : {0, 1, 4, 5}) {
    // Rows 10 and 245 lie equally far from the top and bottom edges, well away from the horizon.
    std::uint32_t sky = texel(day, side, mid, 10), sea = texel(day, side, mid, 245);
    EXPECT_GT(red(sky) + green(sky) + blue(sky), red(sea) + green(sea) + blue(sea) + 100) << "face " << side;
  }
  // Each night face is held against the same day face: one averaging 120 by day must stay below 30
  // at night.
  for (int f = 0; f < 6; ++f) EXPECT_LT(face_brightness(night, f), face_brightness(day, f) / 4) << "face " << f;
}

TEST(ContentTextures, PicturesDecodeWithTheirSizes) {
  // The name is a std::string because the rows added below are built from temporaries and a reused
  // buffer, which a plain pointer would outlive.
  struct row { std::string file; int w, h, comp; };
  std::vector<row> rows = {
      {"graphics/bumps.jpg", 256, 256, 3},        {"graphics/clutter_sea.jpg", 512, 512, 3},
      {"graphics/clutter_rain.jpg", 512, 512, 3}, {"graphics/dense.jpg", 256, 256, 3},
      {"graphics/spray.jpg", 256, 256, 3},        {"graphics/water.jpg", 256, 256, 3},
      {"graphics/world_map.jpg", 2048, 1024, 3},  {"graphics/kelvin1.png", 1024, 1024, 1},
      {"graphics/kelvin2.png", 1024, 1024, 1},    {"common/hull.jpg", 256, 256, 3},
      {"common/deck.jpg", 256, 256, 3},           {"common/bark.jpg", 128, 256, 3},
      {"situations/Kestrel Bay.jpg", 400, 300, 3},
  };
  for (const char* t : {"beach", "grass", "rock", "snow"}) {
    rows.push_back({std::string("scenery/kestrel_island/") + t + ".jpg", 512, 512, 3});
    rows.push_back({std::string("scenery/kestrel_island/dense_") + t + ".jpg", 256, 256, 3});
  }
  for (int i = 0; i < 32; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "graphics/waves%03d.jpg", i);
    rows.push_back({name, 256, 256, 3});
  }
  for (const row& r : rows) {
    picture p;
    ASSERT_TRUE(load_picture(r.file, p)) << r.file;
    EXPECT_EQ(p.width, r.w) << r.file;
    EXPECT_EQ(p.height, r.h) << r.file;
    EXPECT_EQ(p.comp, r.comp) << r.file;
  }
}

// The sea reads the wake pictures one byte a texel: 127 is level, the bow is at column 50 and
// row 512, the track runs along the columns and the wake stays inside the Kelvin wedge.
TEST(ContentTextures, KelvinWakesStartAtTheBow) {
  // This is the wedge's half-width per column behind the bow, about 0.354: at column 450, 400
  // behind it, the wake may reach some 141 rows to either side.
  const double wedge = std::tan(std::asin(1.0 / 3.0));  // half-angle 19.47 degrees
  for (const char* file : {"graphics/kelvin1.png", "graphics/kelvin2.png"}) {
    SCOPED_TRACE(file);
    picture p;
    ASSERT_TRUE(load_picture(file, p));
    ASSERT_EQ(p.comp, 1);
    ASSERT_EQ(p.width, 1024);
    ASSERT_EQ(p.height, 1024);
    // Offending texels are counted and tested once at the end, so a bad picture gives three
    // failures instead of up to a million.
    int outside_wedge = 0, ahead = 0, asymmetric = 0;
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x) {
        int v = p.at(x, y);
        if (x <= 50 && v != 127) ++ahead;
        // The 2 extra rows leave room for the wedge's slanting edge falling between texels.
        if (x > 50 && std::abs(y - 512) > wedge * (x - 50) + 2 && v != 127) ++outside_wedge;
        // Row 1 pairs with row 1023 and row 512 with itself; row 0 would pair with row 1024,
        // outside the picture, so it is skipped.
        if (y > 0 && v != p.at(x, 1024 - y)) ++asymmetric;  // mirror about row 512
      }
    EXPECT_EQ(ahead, 0) << "nothing ahead of the bow";
    EXPECT_EQ(outside_wedge, 0);
    EXPECT_EQ(asymmetric, 0);
    int near_bow = 0, far = 0;
    // Crests and troughs both count, as the distance from the level value 127.
    for (int x = 51; x < 70; ++x) near_bow = std::max(near_bow, std::abs(p.at(x, 512) - 127));
    for (int x = 300; x < 900; ++x)
      for (int y = 400; y < 624; ++y) far = std::max(far, std::abs(p.at(x, y) - 127));
    EXPECT_GT(near_bow, 10) << "the wave rises right behind the bow";
    EXPECT_GT(far, 10) << "and runs on down the track";
  }
}

// The 32 water light frames tile in both directions and loop: frame 31 runs on into frame 0
// as smoothly as any frame into the next.
TEST(ContentTextures, WaterFramesTileAndLoop) {
  std::vector<picture> frames(32);
  for (int i = 0; i < 32; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "graphics/waves%03d.jpg", i);
    ASSERT_TRUE(load_picture(name, frames[std::size_t(i)])) << name;
  }
  const picture& f0 = frames[0];
  // The width serves as the height too, so the seam sums below rely on square frames.
  const int n = f0.width;
  // Tiling is judged on frame 0 by comparing the mean step between horizontal neighbours with the
  // mean step across each wrap-around seam.
  double inside = 0, seam_x = 0, seam_y = 0;
  for (int y = 0; y < n; ++y)
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x + 1 < n; ++x) inside += std::abs(f0.at(x, y, c) - f0.at(x + 1, y, c));
      seam_x += std::abs(f0.at(n - 1, y, c) - f0.at(0, y, c));
      // Here y counts columns, so the same loop also walks along the top and bottom rows.
      seam_y += std::abs(f0.at(y, n - 1, c) - f0.at(y, 0, c));
    }
  // Each sum is divided by its own number of pairs: for n = 256, 256 * 255 * 3 inside but only 256
  // * 3 along a seam.
  inside /= double(n) * (n - 1) * 3;
  seam_x /= double(n) * 3;
  seam_y /= double(n) * 3;
  // With an inside step of 5 a seam may reach just under 12; the added 2 keeps the limit usable
  // when the picture is nearly flat.
  EXPECT_LT(seam_x, 2.0 * inside + 2);
  EXPECT_LT(seam_y, 2.0 * inside + 2);

  // Mean absolute difference per channel value; b must hold at least as many values as a, since
  // only a's size bounds the loop.
  auto frame_step = [&](const picture& a, const picture& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) d += std::abs(int(a.px[i]) - int(b.px[i]));
    return d / double(a.px.size());
  };
  double steps = 0;
  for (int i = 0; i + 1 < 32; ++i) steps += frame_step(frames[std::size_t(i)], frames[std::size_t(i) + 1]);
  // 32 frames have 31 steps between them; the closing step from 31 to 0 is kept out of the mean it
  // is then measured against.
  steps /= 31;
  EXPECT_GT(steps, 1.0) << "the frames move";
  EXPECT_LT(frame_step(frames[31], frames[0]), 1.5 * steps);
}

TEST(ContentTextures, WorldMapIsEquirectangular) {
  picture p;
  ASSERT_TRUE(load_picture("graphics/world_map.jpg", p));
  // Longitude -180 is column 0 and latitude 90 is row 0. On a 2048 x 1024 map the Sahara's (10,
  // 22) falls on column 1080, row 386. Longitude must stay below 180 and latitude above -90, or
  // the index lands one past the edge.
  auto at = [&](double lon, double lat) {
    int x = int((lon + 180.0) / 360.0 * p.width), y = int((90.0 - lat) / 180.0 * p.height);
    return std::array<int, 3>{p.at(x, y, 0), p.at(x, y, 1), p.at(x, y, 2)};
  };
  struct row { const char* place; double lon, lat; bool water; };
  const row rows[] = {
      {"mid Pacific", -150, 0, true},    {"mid Atlantic", -35, 30, true},  {"Indian Ocean", 75, -20, true},
      {"Sahara", 10, 22, false},         {"Amazon", -60, -5, false},        {"Siberia", 100, 62, false},
      {"Australia", 134, -25, false},    {"North America", -100, 45, false}, {"Antarctica", 0, -85, false},
  };
  for (const row& r : rows) {
    auto c = at(r.lon, r.lat);
    // Water must be clearly bluer than red, while land may have up to 25 more blue than red, which
    // lets white ice pass as land. A difference of 25 to 40 satisfies neither.
    if (r.water)
      EXPECT_GT(c[2], c[0] + 40) << r.place;
    else
      EXPECT_LT(c[2], c[0] + 25) << r.place;
  }
}
