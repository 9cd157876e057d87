// The camera overlay, the g tint and the reference grid on the record device: the texts of the
// information box, the scope's logarithmic scale, the wind marker, the tint colours and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/camera_overlay.h"
#include "platform/gfx/image.h"
#include "platform/resources.h"
#include "support/record_app.h"

namespace {

using namespace camera_overlay;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

class CameraOverlay : public record_app_test {
 protected:
  int count(const std::string& line) {
    const auto log = device_log();
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  draw_2d overlay;
};

// ---- texts of the information box

struct angle_case {
  const char* name;
  float degrees;
  char positive, negative;
  const char* text;  // empty: left out
};
void PrintTo(const angle_case& c, std::ostream* os) { *os << c.name; }

class CameraOverlayAngles : public ::testing::TestWithParam<angle_case> {};

TEST_P(CameraOverlayAngles, FormatsDegreesMinutesAndThousandths) {
  const angle_case& c = GetParam();
  char text[64] = "junk";
  EXPECT_EQ(format_angle(text, sizeof text, c.degrees, c.positive, c.negative), c.text[0] != '\0');
  EXPECT_STREQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    CameraOverlay, CameraOverlayAngles,
    ::testing::Values(angle_case{"south", -33.5f, 'N', 'S', "33:30.000S"},
                      angle_case{"equator_is_north", 0.0f, 'N', 'S', "00:00.000N"},
                      angle_case{"west", -0.25f, 'E', 'W', "00:15.000W"},
                      angle_case{"east", 151.75f, 'E', 'W', "151:45.000E"},
                      angle_case{"not_a_number", nan_f, 'N', 'S', ""},
                      angle_case{"infinite", -inf_f, 'E', 'W', ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraOverlay, TimeSplitsHoursIntoMinutesAndSeconds) {
  char text[64];
  ASSERT_TRUE(format_time(text, sizeof text, 6.2578125f));  // 15.46875 minutes, 28.125 seconds
  EXPECT_STREQ(text, "Time 06:15:28");
  ASSERT_TRUE(format_time(text, sizeof text, 0.0f));
  EXPECT_STREQ(text, "Time 00:00:00");
  EXPECT_FALSE(format_time(text, sizeof text, nan_f));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(format_time(text, sizeof text, 1e30f));
}

// ---- the scope

TEST_F(CameraOverlay, DistanceScaleIsLogarithmicAndHeadingUp) {
  const float x = 0.5f, y = -0.4f, r = 0.2f;
  // 1 m away and at the camera itself: the centre.
  for (scope_offset o : {scope_offset{1, 0}, scope_offset{0, 1}, scope_offset{0, 0}}) {
    const vec2 p = scope_dot(x, y, r, o, 0);
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
  }
  // 10 km east: 0.05 ln(1e8) of the radius, about 0.92, to the right (x squeezed by 0.75).
  const float d = 0.05f * std::log(1e8f);
  EXPECT_NEAR(d, 0.921f, 1e-3);
  vec2 p = scope_dot(x, y, r, {10000, 0}, 0);
  EXPECT_NEAR(p.x, x + 0.75f * r * d, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  // The same vehicle due north while the camera heads a quarter turn: turned onto the same spot.
  p = scope_dot(x, y, r, {0, 10000}, -pi / 2);
  EXPECT_NEAR(p.x, x + 0.75f * r * d, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  // Far away the dot stops at 1.5 r.
  p = scope_dot(x, y, r, {0, 1e9f}, 0);
  EXPECT_NEAR(p.y, y + 1.5f * r, 1e-5);
}

// ---- the wind marker

struct wind_case {
  const char* name;
  float direction, heading;
  wind_marker::side_t side;
  float label_x;
};
void PrintTo(const wind_case& c, std::ostream* os) { *os << c.name; }

class CameraOverlayWind : public ::testing::TestWithParam<wind_case> {};

TEST_P(CameraOverlayWind, TriangleSideAndClampedLabel) {
  const wind_case& c = GetParam();
  const wind_marker m = place_wind_marker(c.direction, c.heading);
  EXPECT_EQ(m.side, c.side);
  EXPECT_NEAR(m.label_x, c.label_x, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    CameraOverlay, CameraOverlayWind,
    ::testing::Values(
        // w = 0: the direction equals the heading minus pi.
        wind_case{"behind_is_middle", 1.0f - pi, 1.0f, wind_marker::up, 0.0f},
        // Just below the heading: f about 1.29, the right end, the label clamped at 0.5.
        wind_case{"just_below_heading_clamps_right", 0.999f, 1.0f, wind_marker::right, 0.5f},
        wind_case{"just_above_heading_clamps_left", 1.001f, 1.0f, wind_marker::left, -0.5f},
        // A turn away still lands in [-pi, pi].
        wind_case{"wraps_one_turn", 0.3f + 2 * pi, 0.3f + pi, wind_marker::up, 0.0f},
        wind_case{"inside_the_ribbon", 1.0f - pi, 0.0f, wind_marker::up, 0.41f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- g tint

struct tint_case {
  const char* name;
  float g, sun_green;
  std::uint32_t colour;
};
void PrintTo(const tint_case& c, std::ostream* os) { *os << c.name; }

class CameraOverlayTint : public ::testing::TestWithParam<tint_case> {};

TEST_P(CameraOverlayTint, BlackOutAboveTwoAndRedOutBelowMinusOne) {
  EXPECT_EQ(g_tint_colour(GetParam().g, GetParam().sun_green), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(CameraOverlay, CameraOverlayTint,
                         ::testing::Values(tint_case{"two_g_none", 2.0f, 1.0f, 0u},
                                           tint_case{"four_g_half", 4.0f, 1.0f, 100u << 24},
                                           tint_case{"six_g_black_200", 6.0f, 1.0f, 200u << 24},
                                           tint_case{"minus_one_none", -1.0f, 1.0f, 0u},
                                           tint_case{"minus_three_red_200", -3.0f, 1.0f, 0xC8FF0000u},
                                           tint_case{"minus_three_red_at_dusk", -3.0f, 0.5f, 0xC87F0000u},
                                           tint_case{"not_a_number_none", nan_f, 1.0f, 0u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraOverlay, TintCoversTheViewOnlyWhileRiding) {
  const std::string fill = "draw_primitive_from_memory 4 2 16";
  clear_device_log();
  draw_g_force_tint(overlay, *g_app.device, false, 6.0f, 1.0f, 1, 1);
  draw_g_force_tint(overlay, *g_app.device, true, 2.0f, 1.0f, 1, 1);
  EXPECT_EQ(count(fill), 0);
  mat4 shifted = mat4::identity();
  shifted.m[3][0] = 5;
  g_app.device->set_transform(gfx::ts::world, shifted);
  draw_g_force_tint(overlay, *g_app.device, true, 6.0f, 1.0f, 1, 1);
  EXPECT_EQ(count(fill), 1);
  mat4 world;
  g_app.device->get_transform(gfx::ts::world, world);
  EXPECT_EQ(world.m[3][0], 0.0f);
}

// ---- reference grid

TEST_F(CameraOverlay, GridIs162YellowLinesEveryKilometre) {
  std::vector<color_vertex> v(grid_buffer);
  const int n = reference_grid_vertices(v, 12.5f);
  ASSERT_EQ(n, 2 * grid_lines);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(v[i].y, 12.5f);
    EXPECT_EQ(v[i].color, grid_yellow);
    // Every line runs along x or z over +-40 km at a whole kilometre.
    const color_vertex& a = v[i & ~1];
    const color_vertex& b = v[i | 1];
    const bool along_z = a.x == b.x;
    EXPECT_EQ(std::fabs(along_z ? a.z : a.x), 40000.0f);
    EXPECT_EQ(std::fmod(along_z ? a.x : a.z, 1000.0f), 0.0f);
  }
  // A short list gets only whole line pairs.
  std::vector<color_vertex> small(10);
  EXPECT_EQ(reference_grid_vertices(small, 0), 8);
}

TEST_F(CameraOverlay, GridDrawsOneLineListAndRestoresTheTransforms) {
  gfx::device& dev = *g_app.device;
  mat4 world = mat4::identity(), view = mat4::identity(), projection = mat4::identity();
  world.m[3][1] = 1;
  view.m[3][1] = 2;
  projection.m[0][0] = 3;
  dev.set_transform(gfx::ts::world, world);
  dev.set_transform(gfx::ts::view, view);
  dev.set_transform(gfx::ts::projection, projection);
  clear_device_log();
  draw_reference_grid(dev, 100, 40, mat4::identity(), mat4::identity());
  EXPECT_EQ(count("draw_primitive_from_memory 2 162 16"), 1);
  mat4 m;
  dev.get_transform(gfx::ts::world, m);
  EXPECT_EQ(m.m[3][1], 1.0f);
  dev.get_transform(gfx::ts::view, m);
  EXPECT_EQ(m.m[3][1], 2.0f);
  dev.get_transform(gfx::ts::projection, m);
  EXPECT_EQ(m.m[0][0], 3.0f);
}

// ---- the ribbon pictures

// The overlay centres heading h on u = h / 2 pi + 0.5 of the compass strip: the letter under the
// index must be the heading's. Letters are 5 x 7 cells of 3 texels centred on row 18.
TEST_F(CameraOverlay, CompassStripShowsTheHeadingUnderTheIndex) {
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  ASSERT_TRUE(gfx::decode_image(platform::find_resource("picture/534"), argb, info, error)) << error;
  ASSERT_EQ(info.width, 1024);
  ASSERT_EQ(info.height, 64);
  struct letter {
    float heading;
    const char* rows;
  };
  const letter letters[] = {{0, "#   ##   ###  ## # ##  ###   ##   #"},            // N
                            {pi / 2, "######    #    #### #    #    #####"},       // E
                            {3 * pi / 2, "#   ##   ##   ## # ## # ## # # # # "}};  // W
  for (const letter& l : letters) {
    float u = l.heading / (2 * pi) + 0.5f;
    u -= std::floor(u);
    const int left = static_cast<int>(std::lround(u * 1024 - 7.5)), top = 8;
    std::string seen;
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        const std::uint32_t p = argb[static_cast<std::size_t>((top + 3 * gy + 1) * 1024 + left + 3 * gx + 1)];
        seen += ((p >> 8) & 255) > 128 ? '#' : ' ';
      }
    EXPECT_EQ(seen, l.rows) << "heading " << l.heading;
  }
}

// ---- the whole overlay

TEST_F(CameraOverlay, ScopeRowFollowsTheLevers) {
  levers boat{.type = boat_type}, plane{.type = 4};
  EXPECT_FLOAT_EQ(scope_row_factor(nullptr), -0.8f);
  EXPECT_FLOAT_EQ(scope_row_factor(&boat), -0.72f);
  EXPECT_FLOAT_EQ(scope_row_factor(&plane), -0.59f);
}

TEST_F(CameraOverlay, NonFiniteCameraValuesDrawTheFramesWithoutRibbonsOrDots) {
  gfx::texture_ptr tex;  // no picture: the ribbon draw still happens
  const scope_offset others[] = {{100, 0}};
  levers plane{.type = 4, .throttle_left = nan_f, .stick_x = nan_f, .rudder = inf_f};
  camera_info c;
  c.vehicle = &plane;
  c.vehicle_name = "Cub";
  c.others = others;
  c.compass_ribbon = &tex;
  c.pitch_ribbon = &tex;
  c.camera_heading = c.camera_pitch = c.active_heading = nan_f;
  c.wind_direction = c.wind_speed = c.time_of_day = c.latitude = c.longitude = nan_f;
  clear_device_log();
  draw_camera_info(overlay, c);
  const int with_nan = static_cast<int>(device_log().size());
  EXPECT_GT(with_nan, 0);

  c.camera_heading = c.camera_pitch = c.active_heading = 0;
  c.wind_direction = c.wind_speed = 1;
  clear_device_log();
  draw_camera_info(overlay, c);
  EXPECT_GT(static_cast<int>(device_log().size()), with_nan);  // ribbons, dot and wind marker
}

}  // namespace
