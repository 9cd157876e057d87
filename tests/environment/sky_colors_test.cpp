// The sky's colour table (file and built-in) and the colour law.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "environment/stars.h"
#include "scene_graph/light.h"
#include "support/scene_graph_fixture.h"
#include "support/sky_fixture.h"
#include "world/scene_proxie.h"

namespace {

constexpr float half_pi = pi / 2;

using SkyColors = sky_test;

// Sun and moon angles with everything else zero.
sun_moon_angles angles(float sun_alt, float moon_alt, float sun_az = 0, float moon_az = 0) {
  sun_moon_angles a;
  a.sun_altitude = sun_alt;
  a.sun_azimuth = sun_az;
  a.moon_altitude = moon_alt;
  a.moon_azimuth = moon_az;
  return a;
}

struct law_case {
  const char* name;
  float sun_alt, moon_alt;
  float camera_alt, fog_alt, fog_air, flash;
  float light[3];  // expected light colour, 0..1
  int fog[3];      // expected fog colour, 0..255
  int sky[3];      // expected sky colour, 0..255
  float visibility, far_distance;
  bool night;
  int stars_shown;  // of 2048 loaded
};
void PrintTo(const law_case& c, std::ostream* os) { *os << c.name; }

class ColourLaw : public sky_test, public ::testing::WithParamInterface<law_case> {};

TEST_P(ColourLaw, PublishesTheWorldColours) {
  const law_case& c = GetParam();
  auto s = std::make_unique<sky>();
  s->set_default_colors();
  s->stars = new stars;
  s->stars->count = 2048;
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = c.camera_alt;
  w.fog_alt = c.fog_alt;
  w.fog_air = c.fog_air;
  s->flash_brightness = c.flash;
  s->update_colors(angles(c.sun_alt, c.moon_alt));

  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(w.light_color[i], c.light[i], 1e-5) << i;
    EXPECT_NEAR(w.fog_color[i] * 255.0f, static_cast<float>(c.fog[i]), 1e-3) << i;
    EXPECT_EQ(w.sky_color[i], c.sky[i]) << i;
  }
  EXPECT_FLOAT_EQ(w.fog_max, c.visibility);
  EXPECT_FLOAT_EQ(w.far_distance, c.far_distance);
  EXPECT_EQ(w.night, c.night);
  EXPECT_EQ(s->stars->draw_vertices, 6 * c.stars_shown);
}

constexpr float k127 = 127.0f / 255.0f, k63 = 63.0f / 255.0f;

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourLaw,
    ::testing::Values(
        // Sun on the horizon at sea level, clear air: the horizon rows as they are.
        law_case{"sun_on_horizon", 0, -half_pi, 0, 0, 10000, 1, {1, k127, k63}, {255, 127, 0}, {31, 91, 127},
                 100000, 150000, false, 0},
        // Deep in thick fog, with a flash: b = (1 - 1 x 0.5) x 1.2 = 0.6, dark enough to count as night.
        law_case{"sun_on_horizon_in_fog_with_flash",
                 0,
                 -half_pi,
                 0,
                 1000,
                 4000,
                 1.2f,
                 {0.6f, 127 * 0.6f / 255, 63 * 0.6f / 255},
                 {153, 76, 0},
                 {31, 91, 127},
                 100000,
                 150000,
                 true,
                 0},
        // Half way up the sky: the day rows; the sun angle is 90.
        law_case{"sun_high", pi / 4, -half_pi, 0, 0, 10000, 1, {1, 1, 1}, {225, 240, 255}, {116, 195, 255}, 100000,
                 150000, false, 0},
        // At the space altitude the sky is black, the fog shifts to blue and the stars are full.
        law_case{"space_altitude", pi / 4, -half_pi, 15240, 0, 10000, 1, {1, 1, 1}, {112, 180, 255}, {0, 0, 0},
                 304800, 457200, false, 1024},
        law_case{"above_space", pi / 4, -half_pi, 30000, 0, 10000, 1, {1, 1, 1}, {112, 180, 255}, {0, 0, 0},
                 304800, 457200, false, 1024},
        // Half the space altitude: the stars just begin to show by day.
        law_case{"half_space_altitude", pi / 4, -half_pi, 7620, 0, 10000, 1, {1, 1, 1}, {168, 210, 255},
                 {58, 98, 128}, 152400, 228600, false, 0},
        // Straight down with the full moon overhead: the night rows, full moonlight.
        law_case{"night_full_moon", -half_pi, half_pi, 0, 0, 10000, 1, {16 / 255.f, 32 / 255.f, 48 / 255.f},
                 {15, 47, 95}, {0, 0, 0}, 100000, 150000, true, 1024},
        // New moon (with the sun): no light at all.
        law_case{"night_new_moon", -half_pi, -half_pi, 0, 0, 10000, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 100000,
                 150000, true, 1024}),
    [](const ::testing::TestParamInfo<law_case>& info) { return std::string(info.param.name); });

TEST_F(SkyColors, AmbientBlendsSkyLightAndFogByTheLightsElevation) {
  sky s;
  s.set_default_colors();
  ASSERT_EQ(new_light(s.light), gfx::ok);
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 50000;  // q = 0.5
  s.update_colors(angles(pi / 6, -half_pi));  // y = sin 30 degrees
  const float y = 0.5f, q = 0.5f;
  const float sky[3] = {116 / 255.f, 195 / 255.f, 1}, fog[3] = {225 / 255.f, 240 / 255.f, 1};
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(w.ambient_color[c], 0.65f * ((1 - y) * sky[c] + y * 1.0f + (1 - q) * fog[c]), 1e-4) << c;
  delete_frame(s.light);
}

TEST_F(SkyColors, TideFollowsTheHourAnglesOnlyWhenSwitchedOn) {
  sky s;
  s.set_default_colors();
  scene_proxie& w = g_scene_proxie;
  w.tide_alt = 2;
  w.tide_amp = 3;
  sun_moon_angles a = angles(0.3f, 0.2f);
  a.moon_hour_angle = 0;     // cos 0 = 1
  a.sun_hour_angle = half_pi;  // cos pi = -1
  s.update_colors(a);
  EXPECT_FLOAT_EQ(w.water_level, 2);
  g_app.use_tide = true;
  s.update_colors(a);
  EXPECT_NEAR(w.water_level, 2 + 3 * (1 - 0.1f), 1e-5);
}

struct direction_case {
  const char* name;
  float sun_alt, moon_alt;
  bool below_space;
  bool from_moon;
};
void PrintTo(const direction_case& c, std::ostream* os) { *os << c.name; }

class LightDirection : public sky_test, public ::testing::WithParamInterface<direction_case> {};

TEST_P(LightDirection, SunByDayMoonByNightBelowSpace) {
  const direction_case& c = GetParam();
  sky s;
  s.set_default_colors();
  ASSERT_EQ(new_light(s.light), gfx::ok);
  g_app.below_high_alt = c.below_space;
  s.update_colors(angles(c.sun_alt, c.moon_alt, 0.4f, 2.5f));
  const vec3 expected = (c.from_moon ? s.moon_matrix : s.sun_matrix).forward();
  EXPECT_TRUE(vec3_equal(s.light->device_light.direction, expected));
  // The sun matrix's forward axis points the way sunlight travels: away from the sun.
  const vec3 towards_sun{std::cos(c.sun_alt) * std::sin(0.4f), std::sin(c.sun_alt), std::cos(c.sun_alt) * std::cos(0.4f)};
  EXPECT_NEAR(dot(s.sun_matrix.forward(), towards_sun), -1.0f, 1e-5);
  delete_frame(s.light);
}

INSTANTIATE_TEST_SUITE_P(Cases, LightDirection,
                         ::testing::Values(direction_case{"day", 0.5f, -0.3f, true, false},
                                           direction_case{"night", -0.5f, 0.3f, true, true},
                                           direction_case{"night_from_space", -0.5f, 0.3f, false, false},
                                           // 5 degrees below the horizon is not yet night.
                                           direction_case{"twilight", -0.087f, 0.3f, true, false}),
                         [](const ::testing::TestParamInfo<direction_case>& info) { return std::string(info.param.name); });

TEST_F(SkyColors, HeadlampAtNightShinesAlongTheView) {
  // Either switch lights it: the flood lights or night vision.
  for (bool d3d_app::*flag : {&d3d_app::flood_lights, &d3d_app::night_vision}) {
    sky s;
    s.set_default_colors();
    ASSERT_EQ(new_light(s.light), gfx::ok);
    place_camera({0, 10, 0}, {1, 0, 0});
    s.update_colors(angles(-half_pi, half_pi));
    EXPECT_LT(g_scene_proxie.light_color[1], 0.5f);  // a dark night without it
    g_app.*flag = true;
    s.update_colors(angles(-half_pi, half_pi));
    EXPECT_FLOAT_EQ(g_scene_proxie.light_color[1], 0.5f);
    EXPECT_TRUE(near3(s.light->device_light.direction, {1, 0, 0}));
    // By day the switch changes nothing.
    s.update_colors(angles(1.0f, half_pi));
    EXPECT_FLOAT_EQ(g_scene_proxie.light_color[1], 1.0f);
    g_app.*flag = false;
    delete_frame(s.light);
  }
}

// ---- the interpolation of a block

struct rows_case {
  const char* name;
  sky_color_row rows[sky::color_rows];
  int sun_angle;
  int r, g, b, a;
};
void PrintTo(const rows_case& c, std::ostream* os) { *os << c.name; }

class ColourRows : public ::testing::TestWithParam<rows_case> {};

TEST_P(ColourRows, InterpolatesAndMends) {
  const rows_case& c = GetParam();
  const sky_color_row got = sky::interpolate(c.rows, c.sun_angle);
  EXPECT_EQ(got.red, c.r);
  EXPECT_EQ(got.green, c.g);
  EXPECT_EQ(got.blue, c.b);
  EXPECT_EQ(got.alpha, c.a);
}

#define BUILTIN                                                                                                   \
  {                                                                                                               \
    {16, 32, 48, 255, 50}, {255, 127, 63, 0, 60}, {255, 255, 255, 0, 80}, {255, 255, 255, 0, 160},                \
        {255, 127, 63, 0, 180}, {16, 32, 48, 255, 190}, {16, 32, 48, 255, 240}                                    \
  }
// Distinct colours so that a mended answer shows which row it took.
#define ROWS_WITH_KEYS(k0, k1, k2, k3, k4, k5, k6)                                                                \
  {                                                                                                               \
    {10, 0, 0, 0, k0}, {20, 0, 0, 0, k1}, {30, 0, 0, 0, k2}, {40, 0, 0, 0, k3}, {50, 0, 0, 0, k4},                \
        {60, 0, 0, 0, k5}, {70, 0, 0, 0, k6}                                                                      \
  }

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourRows,
    ::testing::Values(
        // Sun straight down: rows 6 and 0 agree, so the night colour exactly.
        rows_case{"straight_down", BUILTIN, 0, 16, 32, 48, 255},
        rows_case{"just_below_the_first_key", BUILTIN, 49, 16, 32, 48, 255},
        // Half way from row 0 to row 1: the product first, then a division that truncates to zero.
        rows_case{"dusk_half_way", BUILTIN, 55, 135, 79, 55, 128},
        rows_case{"horizon", BUILTIN, 60, 255, 127, 63, 0},
        rows_case{"overhead", BUILTIN, 120, 255, 255, 255, 0},
        rows_case{"afternoon_half_way", BUILTIN, 185, 136, 80, 56, 127},
        // First and last keys a whole turn apart: no span; the nearest row answers.
        rows_case{"no_span_round_the_turn", ROWS_WITH_KEYS(10, 20, 30, 40, 50, 60, 250), 5, 10, 0, 0, 0},
        rows_case{"all_keys_equal", ROWS_WITH_KEYS(100, 100, 100, 100, 100, 100, 100), 50, 10, 0, 0, 0},
        // No key above the sun angle: the nearest (highest) row.
        rows_case{"no_key_above", ROWS_WITH_KEYS(0, 10, 20, 30, 40, 50, 60), 100, 70, 0, 0, 0},
        // The wrap from the last row to the first extrapolates: clamped to the channel range.
        rows_case{"extrapolation_clamped_high",
                  {{200, 0, 0, 0, 50}, {0, 0, 0, 0, 60}, {0, 0, 0, 0, 70}, {0, 0, 0, 0, 80}, {0, 0, 0, 0, 90},
                   {0, 0, 0, 0, 95}, {100, 100, 0, 0, 100}},
                  10, 255, 0, 0, 0}),
    [](const ::testing::TestParamInfo<rows_case>& info) { return std::string(info.param.name); });

// ---- the colour file

std::string rows_text(const char* word, int base, int rows = 7) {
  std::string out;
  const int keys[7] = {50, 60, 80, 160, 180, 190, 240};
  for (int i = 0; i < rows; ++i)
    out += std::to_string(base + i) + " " + std::to_string(base + 1) + " " + std::to_string(base + 2) + " 7 " +
           std::to_string(keys[i]) + " " + word + (i % 2 ? "\r\n" : "  ");
  return out;
}

std::string good_file() {
  return rows_text("[light]", 1) + rows_text("[fog]", 20) + rows_text("[sky]", 40) + "9 8 7 [high_fog]\n6 5 4 [high_sky]\n";
}

struct file_case {
  const char* name;
  std::string text;  // empty: no file
  bool from_file;
};
void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }

class ColourFile : public sky_test, public ::testing::WithParamInterface<file_case> {};

TEST_P(ColourFile, TakenWholeOrNotAtAll) {
  const file_case& c = GetParam();
  if (!c.text.empty()) tree->file("graphics/color_map.txt", c.text);
  sky s;
  s.create();
  if (c.from_file) {
    EXPECT_EQ(s.light_colors[2].red, 3);
    EXPECT_EQ(s.light_colors[2].key, 80);
    EXPECT_EQ(s.fog_colors[0].green, 21);
    EXPECT_EQ(s.sky_colors[6].red, 46);
    EXPECT_EQ(s.high_fog[2], 7);
    EXPECT_EQ(s.high_sky[0], 6);
    EXPECT_FALSE(logged("color_map.txt"));
  } else {
    // Every block is the built-in one, also those read before the fault.
    for (int i = 0; i < sky::color_rows; ++i) {
      EXPECT_EQ(s.light_colors[i].red, builtin_light[i].red) << i;
      EXPECT_EQ(s.light_colors[i].alpha, builtin_light[i].alpha) << i;
      EXPECT_EQ(s.light_colors[i].key, builtin_light[i].key) << i;
    }
    EXPECT_EQ(s.fog_colors[2].red, 225);
    EXPECT_EQ(s.sky_colors[1].green, 91);
    EXPECT_EQ(s.high_fog[1], 165);
    EXPECT_TRUE(logged("Failed to load graphics\\color_map.txt"));
  }
}

std::string with_replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.rfind(from);
  return text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourFile,
    ::testing::Values(
        file_case{"whole_file", good_file(), true},
        file_case{"trailing_text_ignored", good_file() + "anything 1 2 3\n", true},
        file_case{"missing_file", "", false},
        file_case{"one_wrong_sky_word", with_replaced(good_file(), "[sky]", "[Sky]"), false},
        file_case{"longer_word", with_replaced(good_file(), "[high_sky]", "[high_sky]x"), false},
        file_case{"number_unreadable", with_replaced(good_file(), " 7 ", " seven "), false},
        file_case{"ends_early", rows_text("[light]", 1) + rows_text("[fog]", 20), false},
        file_case{"row_short_of_a_number",
                  rows_text("[light]", 1, 6) + "1 2 3 4 [light]\n" + rows_text("[fog]", 20) + rows_text("[sky]", 40) +
                      "9 8 7 [high_fog]\n6 5 4 [high_sky]\n",
                  false}),
    [](const ::testing::TestParamInfo<file_case>& info) { return std::string(info.param.name); });

}  // namespace
