// The night sky's stars drawn by the GL device from the bundled catalogue and sprite: Polaris,
// placed for a date, an hour and a place by the astronomy worked out here, lights a pixel or two
// within a pixel of where it must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "environment/stars.h"
#include "environment/sun_moon.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"
#include "support/sky_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 1280, H = 1024;
constexpr double pi_d = 3.14159265358979323846, rad = pi_d / 180;

std::string runtime_file(const std::string& path) {
  std::ifstream f(std::string(QUELMAR_RUNTIME_DIR) + "/" + path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Julian day of a calendar date and universal time (Gregorian calendar).
double julian_day(int year, int month, int day, double hours) {
  if (month <= 2) year -= 1, month += 12;
  const int a = year / 100, b = 2 - a + a / 4;
  return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 + hours / 24;
}

// Where a star of right ascension `ra` and declination `dec` (degrees) stands for an observer:
// the unit vector with x east, y up, z north.
vec3 star_direction(double ra, double dec, double jd, double east, double north) {
  const double gmst = std::fmod(280.46061837 + 360.98564736629 * (jd - 2451545.0), 360.0);
  const double ha = (gmst + east - ra) * rad, d = dec * rad, lat = north * rad;
  const double altitude = std::asin(std::sin(lat) * std::sin(d) + std::cos(lat) * std::cos(d) * std::cos(ha));
  // Azimuth from north towards east.
  const double azimuth = std::atan2(-std::cos(d) * std::sin(ha), std::sin(d) * std::cos(lat) - std::cos(d) * std::sin(lat) * std::cos(ha));
  return {static_cast<float>(std::sin(azimuth) * std::cos(altitude)), static_cast<float>(std::sin(altitude)),
          static_cast<float>(std::cos(azimuth) * std::cos(altitude))};
}

class StarsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    guard_ = std::make_unique<sky_world_guard>();
    tree_ = std::make_unique<temp_tree>();
    for (const char* file : {"graphics/star_map.txt", "graphics/star.dds", "graphics/sun.dds", "graphics/moon.dds"}) {
      const std::string data = runtime_file(file);
      ASSERT_FALSE(data.empty()) << file << " is not in the runtime folder";
      tree_->file(file, data);
    }
    g_app.device->reset_states();
    g_app.set_default_render_states(true);
    ASSERT_TRUE(prepare_sky_drawing(projection_, camera_world_, camera_view_));
    sky_ = std::make_unique<sky>();
    sky_->create();
  }
  void TearDown() override {
    if (!g_app.device) return;
    sky_.reset();
    g_scene_proxie.sky_vertex_shader.reset();
    g_scene_proxie.sky_pixel_shader.reset();
    g_app.clear_texture_cache();
    gl_app_test::TearDown();
    guard_.reset();
    tree_.reset();
  }

  std::unique_ptr<sky> sky_;
  mat4 projection_ = mat4::identity(), camera_world_ = mat4::identity(), camera_view_ = mat4::identity();

 private:
  std::unique_ptr<sky_world_guard> guard_;
  std::unique_ptr<temp_tree> tree_;
};

TEST_F(StarsRender, PolarisLightsAPixelOrTwoWhereItMustBe) {
  // Polaris in the catalogue: the only star this close to the pole.
  std::istringstream catalogue(runtime_file("graphics/star_map.txt"));
  double head = 0, size = 0, ra = 0, dec = 0, polaris_ra = 0, polaris_dec = 0;
  catalogue >> head;
  for (int i = 0; i < stars::capacity && catalogue >> size >> ra >> dec; ++i)
    if (dec > 89) polaris_ra = ra, polaris_dec = dec;
  ASSERT_GT(polaris_dec, 89);

  // 22:00 on 21 March 2025 at 0 E (the time zone of Greenwich), 40 N.
  scene_proxie& w = g_scene_proxie;
  w.time_of_day = 22;
  w.daylight_saving = 0;
  w.date_value = 20 * 24 + 80 * 24.0f / 365;
  w.camera_east = 0;
  w.camera_north = 40;
  w.fog_alt = 0;
  w.fog_air = 20000;
  w.camera_altitude = 0;
  g_app.below_high_alt = false;  // the stars alone, no dome behind them
  sun_moon_input in;
  in.time_of_day = w.time_of_day, in.date_value = w.date_value, in.east = w.camera_east, in.north = w.camera_north;
  const sun_moon_clock clock = sun_moon_time(in);
  ASSERT_EQ(clock.month, 3);
  ASSERT_EQ(clock.day, 21);
  sky_->update_colors();
  ASSERT_TRUE(w.night);

  const vec3 polaris = star_direction(polaris_ra, polaris_dec, julian_day(clock.year, clock.month, clock.day,
                                                                          clock.universal_hours), 0, 40);
  // Looking north at the pole with the normal field of view.
  const vec3 forward{0, std::sin(40 * static_cast<float>(rad)), std::cos(40 * static_cast<float>(rad))};
  camera_view_ = mat4::look_at_lh({0, 0, 0}, forward, {0, 1, 0});
  inverse(camera_view_, camera_world_);
  projection_ = mat4::perspective_fov_lh(0.785f, static_cast<float>(W) / H, 0.1f, 1000.0f);
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::view, camera_view_);
  d.set_transform(gfx::ts::projection, projection_);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  ASSERT_EQ(d.begin_scene(), gfx::ok);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  sky_->render(true);
  ASSERT_EQ(d.end_scene(), gfx::ok);
  std::vector<std::uint32_t> px;
  int bw = 0, bh = 0;
  ASSERT_EQ(d.read_back_buffer(px, bw, bh), gfx::ok);

  // Where Polaris must be on the screen.
  const vec3 clip = transform_coord(polaris, camera_view_ * projection_);
  const float ex = (clip.x + 1) * W / 2, ey = (1 - clip.y) * H / 2;
  ASSERT_TRUE(ex > 20 && ex < W - 20 && ey > 20 && ey < H - 20);
  // The pixels it lights: the brightness-weighted middle of those around that place.
  double sum = 0, sx = 0, sy = 0;
  int brightest = 0, lit = 0;
  for (int y = static_cast<int>(ey) - 8; y <= static_cast<int>(ey) + 8; ++y)
    for (int x = static_cast<int>(ex) - 8; x <= static_cast<int>(ex) + 8; ++x) {
      const int v = red_of(px[static_cast<std::size_t>(y * W + x)]);
      brightest = std::max(brightest, v);
      if (v < 16) continue;
      sum += v, sx += v * (x + 0.5), sy += v * (y + 0.5);
    }
  ASSERT_GT(brightest, 100) << "Polaris lights nothing near (" << ex << ", " << ey << ")";
  for (int y = static_cast<int>(ey) - 8; y <= static_cast<int>(ey) + 8; ++y)
    for (int x = static_cast<int>(ex) - 8; x <= static_cast<int>(ex) + 8; ++x)
      lit += red_of(px[static_cast<std::size_t>(y * W + x)]) >= brightest / 2 ? 1 : 0;
  EXPECT_GE(lit, 1);
  EXPECT_LE(lit, 4);
  EXPECT_NEAR(sx / sum, ex, 1.0);
  EXPECT_NEAR(sy / sum, ey, 1.0);
}

}  // namespace
