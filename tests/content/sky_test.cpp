// The sky's and the earth globe's files in the runtime folder: the sprites and cloud pictures
// read back through our DDS reader, the star catalogue and the colour table parse as their
// readers take them, and the globe's pictures line up with the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "content/content_files.h"
#include "platform/gfx/dds.h"

using namespace content_test;

namespace {

// Level 0 texel as 0xAARRGGBB.
std::uint32_t texel(const gfx::dds_image& img, int x, int y) {
  const std::uint8_t* p = &img.faces[0][(std::size_t(y) * img.width + x) * 4];
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
int alpha(std::uint32_t c) { return int(c >> 24); }
int grey(std::uint32_t c) { return int(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3; }

std::string name_with(const char* pattern, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, n);
  return buf;
}

}  // namespace

// Every sky picture is loaded in the file's own format, so its alpha must be in the file.
TEST(ContentSky, DdsFilesReadBackWithSizeAndAlpha) {
  struct row { std::string file; int w, h; };
  std::vector<row> rows = {
      {"graphics/moon.dds", 128, 128},  {"graphics/bubble.dds", 32, 32}, {"graphics/snow.dds", 32, 32},
      {"graphics/hail.dds", 32, 32},    {"graphics/drop.dds", 32, 32},   {"graphics/star.dds", 32, 32},
  };
  for (int i = 0; i < 4; ++i) rows.push_back({name_with("graphics/thund%d.dds", i), 128, 256});
  for (int i = 0; i < 8; ++i) rows.push_back({name_with("graphics/cloud%d.dds", i), 256, 128});
  for (int i = 1; i <= 8; ++i) rows.push_back({name_with("graphics/clouds%d.dds", i), 256, 256});
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    gfx::dds_image img;
    if (!read_dds_file(r.file, img)) continue;
    EXPECT_EQ(img.fmt, gfx::format::a8r8g8b8);
    EXPECT_EQ(img.width, r.w);
    EXPECT_EQ(img.height, r.h);
    EXPECT_FALSE(img.cube);
    EXPECT_EQ(img.mip_levels, full_chain(r.w, r.h));
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        lo = std::min(lo, alpha(texel(img, x, y)));
        hi = std::max(hi, alpha(texel(img, x, y)));
      }
    EXPECT_GT(hi - lo, 100) << "the alpha channel shapes the picture";
  }
}

// Sprites and puffs are drawn as quads: the quad's edge stays clear, the middle shows.
TEST(ContentSky, SpritesAndPuffsFadeToClearEdges) {
  std::vector<std::string> files = {"graphics/moon.dds", "graphics/bubble.dds", "graphics/snow.dds",
                                    "graphics/hail.dds", "graphics/drop.dds",   "graphics/star.dds"};
  for (int i = 0; i < 8; ++i) files.push_back(name_with("graphics/cloud%d.dds", i));
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    gfx::dds_image img;
    if (!read_dds_file(f, img)) continue;
    int edge = 0;
    for (int x = 0; x < img.width; ++x) edge = std::max({edge, alpha(texel(img, x, 0)), alpha(texel(img, x, img.height - 1))});
    for (int y = 0; y < img.height; ++y) edge = std::max({edge, alpha(texel(img, 0, y)), alpha(texel(img, img.width - 1, y))});
    EXPECT_EQ(edge, 0);
    int middle = 0;  // the bubble is clear in its very middle, so look over the central half
    for (int y = img.height / 4; y < 3 * img.height / 4; ++y)
      for (int x = img.width / 4; x < 3 * img.width / 4; ++x) middle = std::max(middle, alpha(texel(img, x, y)));
    EXPECT_GT(middle, 200);
  }
}

TEST(ContentSky, MoonShowsDarkerSeasOnALightDisc) {
  gfx::dds_image img;
  if (!read_dds_file("graphics/moon.dds", img)) return;
  int lightest = 0, darkest = 255;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t c = texel(img, x, y);
      if (alpha(c) < 255) continue;
      lightest = std::max(lightest, grey(c));
      darkest = std::min(darkest, grey(c));
    }
  EXPECT_GT(lightest, 170);
  EXPECT_LT(darkest, lightest - 50);
}

// A bolt runs unbroken from the cloud base (top row) to the ground (bottom row).
TEST(ContentSky, BoltsReachFromCloudToGround) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    gfx::dds_image img;
    if (!read_dds_file(name_with("graphics/thund%d.dds", i), img)) continue;
    int broken_rows = 0, bright_edge = 0;
    for (int y = 0; y < img.height; ++y) {
      int row_max = 0;
      for (int x = 0; x < img.width; ++x) row_max = std::max(row_max, alpha(texel(img, x, y)));
      if (row_max < 200) ++broken_rows;
      bright_edge = std::max({bright_edge, alpha(texel(img, 0, y)), alpha(texel(img, img.width - 1, y))});
    }
    EXPECT_EQ(broken_rows, 0);
    EXPECT_EQ(bright_edge, 0) << "the sides of the quad stay clear";
  }
}

// The overcast sheets repeat over the cloud layer's grid and thicken from 1 to 8.
TEST(ContentSky, OvercastSheetsTileAndThicken) {
  double previous = -1;
  for (int level = 1; level <= 8; ++level) {
    SCOPED_TRACE(level);
    gfx::dds_image img;
    if (!read_dds_file(name_with("graphics/clouds%d.dds", level), img)) continue;
    const int n = img.width;
    double sum = 0, inside = 0, seam = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        int a = alpha(texel(img, x, y));
        sum += a;
        if (x + 1 < n) inside += std::abs(a - alpha(texel(img, x + 1, y)));
        if (x == n - 1) seam += std::abs(a - alpha(texel(img, 0, y)));
        if (y == n - 1) seam += std::abs(a - alpha(texel(img, x, 0)));
      }
    double mean = sum / (double(n) * n);
    inside /= double(n) * (n - 1);
    seam /= 2.0 * n;
    EXPECT_LT(seam, 2.0 * inside + 2);
    EXPECT_GT(mean, previous + 5) << "denser than the level below";
    previous = mean;
  }
  EXPECT_GT(previous, 200) << "level 8 is a closed deck";
}

namespace {

struct catalogue_star { double size, lon, lat; };

// As the star field reads the catalogue: a count, then size, longitude and latitude per star.
bool read_star_map(int& count, std::vector<catalogue_star>& stars) {
  std::istringstream in(read_text("graphics/star_map.txt"));
  if (!(in >> count)) return false;
  catalogue_star s{};
  while (in >> s.size >> s.lon >> s.lat) stars.push_back(s);
  in.clear();
  std::string rest;
  return !(in >> rest);  // nothing unreadable after the last star
}

}  // namespace

TEST(ContentSky, StarMapListsTheBrightStarsBrightestFirst) {
  int count = 0;
  std::vector<catalogue_star> stars;
  ASSERT_TRUE(read_star_map(count, stars));
  EXPECT_EQ(count, int(stars.size()));
  ASSERT_GT(stars.size(), 2048u);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const catalogue_star& s = stars[i];
    ASSERT_TRUE(s.lon >= 0 && s.lon < 360 && s.lat >= -90 && s.lat <= 90) << "star " << i;
    ASSERT_TRUE(s.size >= 4 && s.size <= 10) << "star " << i;
    if (i) {
      ASSERT_LE(s.size, stars[i - 1].size) << "star " << i << " is brighter than the one before it";
    }
  }
  // The field's square is 1.5e-4 x size radians; with the normal field of view (0.785 rad high)
  // the brightest star lights one to two pixels in the views users run, the shown faint end
  // about one in a large one.
  const auto pixels = [](double size, int rows) { return 1.5e-4 * size * (rows / 2.0) / std::tan(0.785 / 2); };
  for (int rows : {720, 1024, 1080}) {
    EXPECT_GE(pixels(stars.front().size, rows), 1.0) << rows;
    EXPECT_LE(pixels(stars.front().size, rows), 2.0) << rows;
  }
  EXPECT_GE(pixels(stars[1023].size, 1080), 0.9);
  EXPECT_LT(stars[2047].size, stars.front().size * 0.75);
  // Known stars where right ascension x 15 and declination put them.
  struct row { const char* name; double lon, lat; std::size_t within_first; };
  const row rows[] = {
      {"Sirius", 101.29, -16.72, 1}, {"Canopus", 95.99, -52.70, 2}, {"Polaris", 37.95, 89.26, 60}, {"Vega", 279.23, 38.78, 6}};
  for (const row& r : rows) {
    bool found = false;
    for (std::size_t i = 0; i < r.within_first && i < stars.size(); ++i)
      found = found || (std::fabs(stars[i].lon - r.lon) < 0.1 && std::fabs(stars[i].lat - r.lat) < 0.1);
    EXPECT_TRUE(found) << r.name;
  }
}

namespace {

struct color_table {
  std::array<std::array<int, 5>, 7> light{}, fog{}, sky{};
  std::array<int, 3> high_fog{}, high_sky{};
};

// The colour file's reader: whitespace-separated tokens, every row's word compared exactly; the
// file is taken whole or not at all.
bool read_color_table(const std::string& text, color_table& t) {
  std::istringstream in(text);
  std::string word;
  auto block = [&](std::array<std::array<int, 5>, 7>& rows, const char* expected) {
    bool good = true;
    for (auto& r : rows) {
      for (int& v : r) in >> v;
      in >> word;
      good = good && in && word == expected;
    }
    return good;
  };
  if (!block(t.light, "[light]") || !block(t.fog, "[fog]") || !block(t.sky, "[sky]")) return false;
  for (int& v : t.high_fog) in >> v;
  in >> word;
  if (!in || word != "[high_fog]") return false;
  for (int& v : t.high_sky) in >> v;
  in >> word;
  return in && word == "[high_sky]";
}

}  // namespace

TEST(ContentSky, ColourMapHoldsTheBuiltInTable) {
  color_table t;
  ASSERT_TRUE(read_color_table(read_text("graphics/color_map.txt"), t));
  const std::array<std::array<int, 5>, 7> light = {{{16, 32, 48, 255, 50}, {255, 127, 63, 0, 60}, {255, 255, 255, 0, 80},
                                                    {255, 255, 255, 0, 160}, {255, 127, 63, 0, 180},
                                                    {16, 32, 48, 255, 190}, {16, 32, 48, 255, 240}}};
  const std::array<std::array<int, 5>, 7> fog = {{{31, 63, 95, 127, 50}, {255, 127, 0, 127, 60},
                                                  {225, 240, 255, 127, 80}, {225, 240, 255, 127, 160},
                                                  {255, 127, 0, 127, 180}, {31, 63, 95, 127, 190},
                                                  {31, 63, 95, 127, 240}}};
  const std::array<std::array<int, 5>, 7> sky = {{{0, 0, 0, 255, 50}, {31, 91, 127, 255, 60}, {116, 195, 255, 80, 80},
                                                  {116, 195, 255, 80, 160}, {31, 91, 127, 255, 180},
                                                  {0, 0, 0, 255, 190}, {0, 0, 0, 255, 240}}};
  EXPECT_EQ(t.light, light);
  EXPECT_EQ(t.fog, fog);
  EXPECT_EQ(t.sky, sky);
  EXPECT_EQ(t.high_fog, (std::array<int, 3>{127, 165, 225}));
  EXPECT_EQ(t.high_sky, (std::array<int, 3>{0, 0, 0}));
}

// The reader above refuses what the sky's reader refuses, so its acceptance of the file means
// something.
TEST(ContentSky, ColourTableReaderRefusesBrokenFiles) {
  const std::string good = read_text("graphics/color_map.txt");
  ASSERT_FALSE(good.empty());
  struct row { const char* name; std::string text; };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    auto at = s.rfind(from);
    return at == std::string::npos ? std::string() : s.replace(at, from.size(), to);
  };
  const row rows[] = {
      {"wrong word in the sky rows", replaced("[sky]", "[Sky]")},
      {"a number that is not one", replaced("225 [high_fog]", "2x5 [high_fog]")},
      {"ends early", good.substr(0, good.find("[high_sky]"))},
      {"a longer word", replaced("[fog]", "[fog]x")},
  };
  for (const row& r : rows) {
    ASSERT_FALSE(r.text.empty()) << r.name << ": the change found nothing to change";
    color_table t;
    EXPECT_FALSE(read_color_table(r.text, t)) << r.name;
  }
}

TEST(ContentSky, EarthPicturesSpanTheWorld) {
  const char* names[] = {"text", "mask", "night", "clouds", "dtm", "ripples", "lights", "smoke"};
  for (const char* n : names) {
    std::string file = std::string("graphics/earth_") + n + ".jpg";
    picture p;
    ASSERT_TRUE(load_picture(file, p)) << file;
    EXPECT_EQ(p.width, 2048) << file;
    EXPECT_EQ(p.height, 1024) << file;
  }
}

TEST(ContentSky, EarthMaskIsWhiteOverWater) {
  picture mask, day, height;
  ASSERT_TRUE(load_picture("graphics/earth_mask.jpg", mask));
  ASSERT_TRUE(load_picture("graphics/earth_text.jpg", day));
  ASSERT_TRUE(load_picture("graphics/earth_dtm.jpg", height));
  auto at = [](const picture& p, double lon, double lat) {
    int x = std::clamp(int((lon + 180.0) / 360.0 * p.width), 0, p.width - 1);
    int y = std::clamp(int((90.0 - lat) / 180.0 * p.height), 0, p.height - 1);
    return p.at(x, y, 0);
  };
  struct row { const char* place; double lon, lat; bool water; };
  const row rows[] = {{"Pacific", -160, 0, true},     {"Asia", 80, 45, false},      {"Atlantic", -35, 30, true},
                      {"Sahara", 10, 22, false},      {"Indian Ocean", 75, -20, true}, {"Brazil", -50, -10, false}};
  for (const row& r : rows) {
    if (r.water) {
      EXPECT_GT(at(mask, r.lon, r.lat), 240) << r.place;
      EXPECT_LT(at(height, r.lon, r.lat), 15) << r.place << " lies at sea level";
    } else {
      EXPECT_LT(at(mask, r.lon, r.lat), 15) << r.place;
      EXPECT_GT(at(height, r.lon, r.lat), 15) << r.place << " stands above the sea";
    }
  }
  // The day picture and the mask agree on where the coast is, texel by texel almost everywhere.
  int disagree = 0;
  for (int y = 0; y < mask.height; y += 4)
    for (int x = 0; x < mask.width; x += 4) {
      bool water_by_mask = mask.at(x, y) > 127;
      bool water_by_colour = day.at(x, y, 2) > day.at(x, y, 0) + 40;
      if (std::fabs(90.0 - (y + 0.5) * 180.0 / mask.height) < 60 && water_by_mask != water_by_colour) ++disagree;
    }
  EXPECT_LT(disagree, mask.width * mask.height / 16 / 50);

  // City lights only where people live: dark over the sea, lit somewhere over land.
  picture night;
  ASSERT_TRUE(load_picture("graphics/earth_night.jpg", night));
  int water = 0, lit_water = 0, lit_land = 0;
  for (int y = 0; y < mask.height; y += 2)
    for (int x = 0; x < mask.width; x += 2) {
      bool lit = night.at(x, y, 0) > 40;
      if (mask.at(x, y) > 240) {
        ++water;
        lit_water += lit;
      } else if (mask.at(x, y) < 15) {
        lit_land += lit;
      }
    }
  EXPECT_LT(lit_water, water / 500);
  EXPECT_GT(lit_land, water / 50);
}

// Clouds drift round the globe, and the ripples, smoke and lights repeat many times over it:
// all of them must meet themselves across the edges they wrap at.
TEST(ContentSky, EarthDetailPicturesWrap) {
  struct row { const char* file; bool vertical; };
  const row rows[] = {{"graphics/earth_clouds.jpg", false},
                      {"graphics/earth_ripples.jpg", true},
                      {"graphics/earth_smoke.jpg", true},
                      {"graphics/earth_lights.jpg", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    picture p;
    ASSERT_TRUE(load_picture(r.file, p));
    double inside = 0, seam_x = 0, seam_y = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x + 1 < p.width; ++x) inside += std::abs(p.at(x, y) - p.at(x + 1, y));
      seam_x += std::abs(p.at(p.width - 1, y) - p.at(0, y));
    }
    for (int x = 0; x < p.width; ++x) seam_y += std::abs(p.at(x, p.height - 1) - p.at(x, 0));
    inside /= double(p.height) * (p.width - 1);
    seam_x /= p.height;
    seam_y /= p.width;
    EXPECT_LT(seam_x, 2.0 * inside + 2);
    if (r.vertical) {
      EXPECT_LT(seam_y, 2.0 * inside + 2);
    }
  }
}
