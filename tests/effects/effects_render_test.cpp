// The effect nodes drawn by the GL device, pixels against the blend worked out here: a smoke
// column seen from the side fading with age, fire from white to red, a flame adding light and
// fading to nothing in black fog, and a wake lying on the water behind a hull.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "effects/effect_world.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/wake.h"
#include "support/gl_fixture.h"
#include "support/world_pixels.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 64, H = 64;

// The colour channels alone: the back buffer's alpha is blended too.
::testing::AssertionResult rgb_near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  return colour_near(actual | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

class EffectsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped()) return;
    world_ = std::make_unique<effect_world>();
    saved_in_view_ = g_app.always_in_view;
    g_app.always_in_view = true;
    gfx::device& d = *g_app.device;
    // The program's states (a colour and alpha modulated by the texture, blended by its alpha),
    // without depth, lighting or fog.
    set_world_draw_states(d, false);
    projection_ = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 1000.0f);
    d.set_transform(gfx::ts::projection, projection_);
    look({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    orientation_ = mat4::identity();
    g_scene_proxie.camera_orientation = &orientation_;
    white_ = make_white_texture(d);
    ASSERT_NE(white_, nullptr);
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_app.always_in_view = saved_in_view_;
    g_scene_proxie.camera_orientation = nullptr;
    white_.reset();
    world_.reset();
    gl_app_test::TearDown();
  }
  void look(const vec3& eye, const vec3& forward, const vec3& up) {
    view_ = mat4::look_at_lh(eye, eye + forward, up);
    g_app.device->set_transform(gfx::ts::view, view_);
    world_->place_camera(eye);
  }
  void clear(std::uint32_t argb) { g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, argb, 1, 0); }
  // The pixel a world point lands on.
  std::uint32_t pixel_at(const vec3& p) { return pixel_at_point(*g_app.device, p, view_ * projection_); }
  // One source-alpha blend of a colour over black.
  static std::uint32_t over_black(std::uint32_t argb) {
    const float a = static_cast<float>(alpha_of(argb)) / 255;
    auto c = [a](int v) { return static_cast<std::uint32_t>(std::lround(static_cast<float>(v) * a)); };
    return 0xFF000000u | c(red_of(argb)) << 16 | c(green_of(argb)) << 8 | c(blue_of(argb));
  }
  // A smoke at (0, 0, 20) whose particles stand in a column 4 m apart, with these ages over a life
  // of 3 s.
  std::unique_ptr<smoke> column(bool fire, const std::vector<float>& ages) {
    auto s = std::make_unique<smoke>();
    s->is_fire = fire;
    s->set_color(200, 100, 40);
    s->set_position(0, 0, 20);
    s->setup("");
    s->texture = white_;
    s->count = static_cast<int>(ages.size());
    s->interval_factor = 1;
    for (std::size_t i = 0; i < ages.size(); ++i) {
      smoke_particle& p = s->particles[i];
      p.age = ages[i];
      p.interval = 1;
      p.size = 1.5f;
      p.position = {0, 4.0f * static_cast<float>(i) - 4, 0};
    }
    s->in_view = true;
    return s;
  }

  gfx::texture_ptr white_;
  mat4 view_ = mat4::identity(), projection_ = mat4::identity(), orientation_ = mat4::identity();
  std::unique_ptr<effect_world> world_;
  bool saved_in_view_ = false;
};

TEST_F(EffectsRender, SmokeSeenFromTheSideFadesWithAge) {
  const std::vector<float> ages = {0, 1.5f, 2.4f};  // fades 1, 0.5, 0.2
  auto s = column(false, ages);
  clear(0xFF000000);
  s->render();
  for (std::size_t i = 0; i < ages.size(); ++i) {
    const float fade = 1 - ages[i] / 3;
    const auto a = static_cast<std::uint32_t>(127 * fade);
    const std::uint32_t expected = over_black(a << 24 | 200u << 16 | 100u << 8 | 40u);
    EXPECT_TRUE(rgb_near(pixel_at({0, 4.0f * static_cast<float>(i) - 4, 20}), expected, 3)) << "particle " << i;
  }
  EXPECT_TRUE(rgb_near(pixel_at({6, 0, 20}), 0xFF000000, 0));  // beside the column
}

TEST_F(EffectsRender, FireTurnsFromWhiteToRed) {
  const std::vector<float> ages = {0, 1.2f, 2.1f};  // fades 1, 0.6, 0.3
  auto s = column(true, ages);
  clear(0xFF000000);
  s->render();
  for (std::size_t i = 0; i < ages.size(); ++i) {
    std::uint32_t c = 0;
    ASSERT_TRUE(s->particle_color(1 - ages[i] / 3, c));
    const std::uint32_t got = pixel_at({0, 4.0f * static_cast<float>(i) - 4, 20});
    EXPECT_TRUE(rgb_near(got, over_black(c), 3)) << "particle " << i;
  }
  const std::uint32_t young = pixel_at({0, -4, 20}), old = pixel_at({0, 4, 20});
  EXPECT_TRUE(rgb_near(young, 0xFFFFFFFF, 3));                                 // white
  EXPECT_GT(red_of(old), 3 * green_of(old));                                      // red
  EXPECT_EQ(blue_of(old), 0);
}

TEST_F(EffectsRender, AFlameAddsLightAndFadesInBlackFog) {
  flame f;
  f.setup();
  f.build_colors();
  f.texture = white_;
  f.flicker = 0;
  f.scale_x = f.scale_y = 2, f.scale_z = 2;
  f.offset = 0;
  f.local = mat4::rotation_y(3.14159265f) * mat4::translation(0, 0, 20);  // the dome towards the camera
  f.update_world();
  const std::uint32_t background = 0xFF303030;
  clear(background);
  f.render();
  // The tip's colour c0 = (0, 97, 220) at about full alpha is added to the background.
  const std::uint32_t lit = pixel_at({0, 0, 18});
  EXPECT_NEAR(red_of(lit), 0x30 + 0, 40);
  EXPECT_NEAR(green_of(lit), 0x30 + 97, 30);
  EXPECT_NEAR(blue_of(lit), std::min(255, 0x30 + 220), 30);
  EXPECT_TRUE(rgb_near(pixel_at({8, 8, 18}), background, 0));  // outside the flame

  // In fog the flame fades to black, and black added is nothing.
  gfx::device& d = *g_app.device;
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::linear);
  d.set_render_state(gfx::rs::fog_start, gfx::float_bits::from(0.0f));
  d.set_render_state(gfx::rs::fog_end, gfx::float_bits::from(1.0f));
  clear(background);
  f.render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, 18}), background, 2));
}

TEST_F(EffectsRender, AWakeLiesOnTheWaterBehindTheHullWithinItsSpread) {
  auto w = std::make_unique<wake>();
  ASSERT_TRUE(w->setup(true));
  w->texture = white_;
  w->row_spacing = 4;
  w->half_width = 1;
  // A hull running north at 10 m/s for 2 s, ending at the origin.
  scene_proxie& s = g_scene_proxie;
  s.sim_seconds = 1.0f / 30;
  for (int f = 0; f < 60; ++f) {
    const float z = -20 + 10.0f * static_cast<float>(f + 1) / 30;
    w->set_position(0, 0, z);
    w->displacement = {0, 0, 10.0f / 30};
    w->update();
  }
  ASSERT_GE(w->row_count, 4);
  // Seen from 60 m straight above, north up the picture.
  look({0, 60, 0}, {0, -1, 0}, {0, 0, 1});
  clear(0xFF000000);
  w->render();
  const std::uint32_t behind = pixel_at({0, 0, -6});
  EXPECT_GT(green_of(behind), 200);  // opaque foam: the opacity of young rows is above 1
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, 8}), 0xFF000000, 0));    // nothing ahead
  // The strip's edges spread at a quarter of the speed at most: 1 m + 2.5 m/s over 2 s.
  EXPECT_TRUE(rgb_near(pixel_at({12, 0, -6}), 0xFF000000, 0));
  EXPECT_TRUE(rgb_near(pixel_at({-12, 0, -6}), 0xFF000000, 0));

  // With the shore-and-wake picture taking the wakes, the main pass draws none.
  s.waves_on = true;
  clear(0xFF000000);
  w->render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, -6}), 0xFF000000, 0));
}

}  // namespace
