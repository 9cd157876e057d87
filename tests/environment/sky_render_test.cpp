// The sky drawn on the GL back end: the dome's shader colours against the formula worked out
// here, the moon's phase from the sun's side, the sun's sprites adding up, and the sky drawn
// behind what the world drew first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "platform/gfx/image.h"
#include "platform/resources.h"
#include "scene_graph/light.h"
#include "support/gl_fixture.h"
#include "support/sky_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

class SkyRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.device = std::move(device_);
    guard_ = std::make_unique<sky_world_guard>();
    tree_ = std::make_unique<temp_tree>();
    // White pictures for the sun and the moon.
    const std::vector<std::uint32_t> white(64, 0xFFFFFFFF);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, white.data(), 8, 8, bmp));
    tree_->file("graphics/sun.dds", std::string(bmp.begin(), bmp.end()));
    tree_->file("graphics/moon.dds", std::string(bmp.begin(), bmp.end()));
    ASSERT_TRUE(prepare_sky_drawing(projection_, camera_world_, camera_view_));
    sky_ = std::make_unique<sky>();
    sky_->create();
    ASSERT_NE(sky_->light, nullptr);
    ASSERT_NE(sky_->sun_texture, nullptr);
    ASSERT_NE(sky_->moon_texture, nullptr);
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    if (g_app.device) {
      sky_.reset();
      g_scene_proxie.sky_vertex_shader.reset();
      g_scene_proxie.sky_pixel_shader.reset();
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
    }
    guard_.reset();
    tree_.reset();
    gl_device_test::TearDown();
  }

  // The camera at the origin looking along `forward`, with this field of view.
  void look(const vec3& forward, float fov) {
    const vec3 up = std::fabs(forward.y) > 0.99f ? vec3{0, 0, 1} : vec3{0, 1, 0};
    camera_view_ = mat4::look_at_lh({0, 0, 0}, forward, up);
    inverse(camera_view_, camera_world_);
    projection_ = mat4::perspective_fov_lh(fov, 1.0f, 0.1f, 1000.0f);
    g_app.device->set_transform(gfx::ts::view, camera_view_);
    g_app.device->set_transform(gfx::ts::projection, projection_);
  }
  // The sun (sprites and light) at this azimuth and altitude.
  void place_sun(float azimuth, float altitude) {
    sky_->sun_matrix = mat4::rotation_yaw_pitch_roll(azimuth + pi, altitude, 0);
    sky_->light->local = sky_->sun_matrix;
    sky_->light->update_world();
  }
  void place_moon(float azimuth, float altitude) {
    sky_->moon_matrix = mat4::rotation_yaw_pitch_roll(azimuth + pi, altitude, 0);
  }
  std::uint32_t at(int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px.at(static_cast<std::size_t>(y * w + x));
  }

  std::unique_ptr<sky> sky_;
  mat4 projection_ = mat4::identity(), camera_world_ = mat4::identity(), camera_view_ = mat4::identity();

 private:
  std::unique_ptr<sky_world_guard> guard_;
  std::unique_ptr<temp_tree> tree_;
};

std::uint32_t argb(float r, float g, float b) {
  auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The dome's colour at object-space point p: haze from the fog colour to the sky colour by the
// point's height, plus the light colour around the sun.
std::uint32_t dome_colour(const vec3& p, const vec3& towards_sun) {
  const scene_proxie& w = g_scene_proxie;
  const float v = w.fog_air;  // camera at the fog top
  const float k = std::clamp((v - 2000.0f) / 2000.0f, 0.0f, 1.0f);
  const float f = p.y > 0 ? std::exp(-2.3f * 100.0f / (v * p.y)) : 0.0f;
  const float sky[3] = {w.sky_color[0] / 255.0f, w.sky_color[1] / 255.0f, w.sky_color[2] / 255.0f};
  const float s = std::max(0.0f, dot(p, towards_sun));
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = f * sky[i] + (1 - f) * w.fog_color[i] + sky[1] * k * s * s * w.light_color[i];
  return argb(c[0], c[1], c[2]);
}

TEST_F(SkyRender, DomeBlendsFromTheFogAtTheHorizonToTheSkyOverhead) {
  scene_proxie& w = g_scene_proxie;
  w.fog_color[0] = 0.2f, w.fog_color[1] = 0.3f, w.fog_color[2] = 0.4f;
  w.sky_color[0] = 40, w.sky_color[1] = 100, w.sky_color[2] = 200;
  w.light_color[0] = 0.5f, w.light_color[1] = 0.4f, w.light_color[2] = 0.3f;
  w.fog_air = 3000;
  w.fog_alt = 0;
  w.camera_altitude = 0;
  // The sun light from 30 degrees up in the east (+x); its sprites and the moon are put behind
  // the views so that only the dome shows.
  const vec3 towards_sun{std::cos(pi / 6), std::sin(pi / 6), 0};
  place_sun(pi / 2, pi / 6);
  sky_->sun_matrix = mat4::rotation_yaw_pitch_roll(-pi / 2 + pi, -0.5f, 0);
  place_moon(-pi / 2, -0.5f);
  const float fov = 1.2f;
  const float t = std::tan(fov / 2);

  // Looking east along the horizon: the middle column follows the cone's edge at theta 0, where
  // a row at slope s meets the dome at (1, s, 0) / (1 + s).
  look({1, 0, 0}, fov);
  // The sky draws a pixel at a time and gives the multisampling back for what follows.
  g_app.device->set_render_state(gfx::rs::multisample_antialias, 1);
  sky_->render(true);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::multisample_antialias), 1u);
  for (int row : {32, 24, 16, 8, 1}) {
    const float slope = (32 - row) / 32.0f * t;
    const vec3 p{1 / (1 + slope), slope / (1 + slope), 0};
    EXPECT_TRUE(colour_near(at(32, row), dome_colour(p, towards_sun), 3)) << "row " << row;
  }
  // Straight up: the apex.
  g_app.device->clear(gfx::clear_target, 0xFF000000, 1.0f, 0);
  look({0, 1, 0}, fov);
  sky_->render(true);
  EXPECT_TRUE(colour_near(at(32, 32), dome_colour({0, 1, 0}, towards_sun), 3));
}

TEST_F(SkyRender, HalfMoonIsLitOnTheSunsSideOnly) {
  g_app.below_high_alt = false;  // no dome behind the moon
  // The moon straight ahead (north), the sun on the eastern horizon, 90 degrees from it.
  place_moon(0, 0);
  place_sun(pi / 2, 0);
  look({0, 0, 1}, 0.05f);
  sky_->render(true);
  // East is to the right of the view. Along the middle row the normal's east part is half the
  // distance from the moon's centre (in moon units) and the light is doubled above the fog, so
  // the lit side brightens linearly to full at one unit out; the far side stays dark.
  const float pixels_per_unit = 32.0f / (100.0f * std::tan(0.025f));
  for (int dx : {4, 10, 16, 22}) {
    const float expected = 255.0f * std::min(1.0f, static_cast<float>(dx) / pixels_per_unit);
    EXPECT_NEAR(green_of(at(32 + dx, 32)), expected, 6) << dx;
    EXPECT_LT(green_of(at(32 - dx, 32)), 3) << dx;
  }
  // Above and below the middle follow the same split.
  EXPECT_GT(green_of(at(40, 24)), 100);
  EXPECT_LT(green_of(at(24, 40)), 8);
  // Outside the moon's square nothing is drawn.
  EXPECT_EQ(at(1, 1) & 0xFFFFFF, 0u);
}

TEST_F(SkyRender, SunSpritesAddUp) {
  g_app.below_high_alt = false;
  gfx::device& d = *g_app.device;
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  g_scene_proxie.frame_seconds = 0.02f;
  // The sun straight ahead (north, on the horizon), the moon behind.
  place_sun(0, 0);
  place_moon(pi, -0.5f);
  const float fov = 1.0f;
  look({0, 0, 1}, fov);
  sky_->render(true);

  // Where the five sprites stand after one frame of shimmer, and their half sizes in pixels.
  const float p1 = 0.5f * 0.02f, p2 = 0.02f;
  float distance = 0, half[5];
  for (int i = 0; i < 5; ++i) {
    distance += 6 + std::sin(p1 + i) + std::sin(p2 + i);
    half[i] = 32.0f / (distance * std::tan(fov / 2));
  }
  // Grey 65 each (the view faces the sun); a pixel gets one share per sprite over it.
  int checked = 0;
  for (int dx = 0; dx < 31; ++dx) {
    int over = 0;
    bool near_edge = false;
    for (float h : half) {
      if (static_cast<float>(dx) < h) ++over;
      if (std::fabs(static_cast<float>(dx) - h) < 1.0f) near_edge = true;
    }
    if (near_edge) continue;
    const int expected = std::min(255, 65 * over);
    EXPECT_NEAR(red_of(at(32 + dx, 32)), expected, 3) << dx;
    ++checked;
  }
  EXPECT_GE(checked, 10);
  // One sprite alone, then two and more: each adds its share.
  EXPECT_NEAR(red_of(at(32 + static_cast<int>(half[0]) - 2, 32)), 65, 3);
  EXPECT_EQ(red_of(at(32, 32)), 255);
}

TEST_F(SkyRender, BehindTheWorldItFillsOnlyThePixelsLeftClear) {
  gfx::device& d = *g_app.device;
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d.set_render_state(gfx::rs::zenable, 1);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::zfunc, gfx::cmp::less_equal);
  g_scene_proxie.frame_seconds = 0.02f;
  // Looking north at the sun on the horizon: the dome and the sun's sprites cross the middle.
  place_sun(0, 0);
  place_moon(pi, -0.5f);
  look({0, 0, 1}, 1.0f);
  const auto picture = [&] {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
    return px;
  };
  sky_->render(true);
  const std::vector<std::uint32_t> open_sky = picture();

  // An opaque wall over the left half (west is left), drawn first as the land and the sea are;
  // the sun's shimmer starts again from the same phase.
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  sky_->shimmer_phase[0] = sky_->shimmer_phase[1] = 0;
  struct coloured {
    float x, y, z;
    std::uint32_t argb;
  };
  constexpr std::uint32_t wall = 0xFF20A040;
  const coloured quad[6] = {{-100, -100, 10, wall}, {-100, 100, 10, wall}, {0, 100, 10, wall},
                            {0, 100, 10, wall},     {0, -100, 10, wall},   {-100, -100, 10, wall}};
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_texture(0, nullptr);
  d.set_transform(gfx::ts::world, mat4::identity());
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(coloured)), gfx::ok);
  const viewport before = d.get_viewport();
  sky_->render_behind();
  const std::vector<std::uint32_t> behind = picture();

  ASSERT_EQ(behind.size(), open_sky.size());
  int sky_pixels = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto i = static_cast<std::size_t>(y * 64 + x);
      if (x < 31) {
        EXPECT_EQ(behind[i] & 0xFFFFFF, wall & 0xFFFFFF) << x << ", " << y;
      } else if (x > 32) {
        EXPECT_TRUE(colour_near(behind[i], open_sky[i], 1)) << x << ", " << y;
        ++sky_pixels;
      }
    }
  EXPECT_EQ(sky_pixels, 31 * 64);
  // The sun itself was bright where the wall now stands.
  EXPECT_EQ(red_of(open_sky[32 * 64 + 28]), 255);
  // The depth states and the viewport come back.
  EXPECT_EQ(d.render_state(gfx::rs::zfunc), static_cast<std::uint32_t>(gfx::cmp::less_equal));
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(d.get_viewport().min_z, before.min_z);
  EXPECT_EQ(d.get_viewport().max_z, before.max_z);
}

}  // namespace
