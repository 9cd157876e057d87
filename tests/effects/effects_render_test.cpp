// The effect nodes drawn by the GL device, pixels against the blend worked out here: a smoke
// column seen from the side fading with age, fire from white to red, a flame adding light and
// fading to nothing in black fog, a wake lying on the water behind a hull, a smoke burst's
// sprites adding light and reddening as it fades, a bow spray thrown to both sides, and a
// water-cannon jet along the curve of drag and gravity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "effects/effect_world.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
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
    if (IsSkipped() || HasFatalFailure()) return;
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

// The smoke ramp as the test reads it: v = the level less 64 a group, alpha and red v, green
// v - 128, blue v - 256, each within 0..255.
std::uint32_t ramp(float level, int group) {
  const int v = static_cast<int>(level) - 64 * group;
  auto c = [](int x) { return static_cast<std::uint32_t>(std::clamp(x, 0, 255)); };
  return c(v) << 24 | c(v) << 16 | c(v - 128) << 8 | c(v - 256);
}

// Four still sprites of a smoke burst 30 m ahead, 8 m apart, one of each colour group, over a dark
// background: each adds its colour times its alpha, and a lower intensity is redder.
TEST_F(EffectsRender, ASmokeBurstAddsLightAndReddensAsItFades) {
  float fov = 1;
  g_scene_proxie.camera_fov = &fov;
  const std::uint32_t background = 0xFF101010;
  for (const float level : {600.0f, 300.0f}) {
    SCOPED_TRACE(level);
    sprinkle s;
    s.count = 4, s.energy = 25, s.size = 1.5f;
    ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::smoke_burst));
    s.set_position(0, 0, 30);
    s.emit_burst();
    s.in_view = true;
    void* bits = nullptr;
    ASSERT_GE(s.vertex_buffer->lock(0, 0, bits), 0);
    for (int i = 0; i < 4; ++i) static_cast<color_vertex*>(bits)[i] = {8.0f * static_cast<float>(i) - 12, 0, 0, 0};
    s.vertex_buffer->unlock();
    for (auto& v : s.velocity) v = {0, 0, 0};
    s.intensity = level;
    g_scene_proxie.frame_seconds = g_scene_proxie.sim_seconds = 1e-6f;  // the step colours, nothing moves
    s.frame_move();
    clear(background);
    s.render();
    for (int group = 0; group < 4; ++group) {
      const std::uint32_t c = ramp(level, group);
      const float a = static_cast<float>(alpha_of(c)) / 255;
      auto add = [a](int bg, int v) { return std::min(255, bg + static_cast<int>(std::lround(a * static_cast<float>(v)))); };
      const std::uint32_t expected =
          0xFF000000u | static_cast<std::uint32_t>(add(0x10, red_of(c))) << 16 |
          static_cast<std::uint32_t>(add(0x10, green_of(c))) << 8 | static_cast<std::uint32_t>(add(0x10, blue_of(c)));
      EXPECT_TRUE(rgb_near(pixel_at({8.0f * static_cast<float>(group) - 12, 0, 30}), expected, 4)) << "group " << group;
    }
    EXPECT_TRUE(rgb_near(pixel_at({0, 8, 30}), background, 0)) << "above the sprites";
    if (level < 400) {
      const std::uint32_t faded = pixel_at({-12, 0, 30});
      EXPECT_GT(red_of(faded), green_of(faded) + 40) << "redder";
    }
  }
  g_scene_proxie.camera_fov = nullptr;
}

// A bow spray on a hull running north at 10 m/s, seen from straight above: quads out to both sides
// of the hull and none ahead of the bow; at 2 m/s nothing.
TEST_F(EffectsRender, ABowSprayThrowsToBothSidesAndNoneAheadOrBelowItsSpeed) {
  look({0, 40, 0}, {0, -1, 0}, {0, 0, 1});
  // Quads face the camera: its right is east, its up north.
  orientation_ = mat4::identity();
  orientation_.m[1][0] = 0, orientation_.m[1][1] = 0, orientation_.m[1][2] = 1;
  orientation_.m[2][0] = 0, orientation_.m[2][1] = -1, orientation_.m[2][2] = 0;
  for (const float speed : {10.0f, 2.0f}) {
    SCOPED_TRACE(speed);
    sprinkle s;
    s.size = 0.5f;
    ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::bow_spray));
    s.emitting = true;
    s.in_view = true;
    g_scene_proxie.sim_seconds = g_scene_proxie.frame_seconds = 1.0f / 30;
    for (int f = 0; f < 15; ++f) {  // half a second; the bow ends at the origin
      const float z = -speed * 0.5f + speed * static_cast<float>(f + 1) / 30;
      s.set_position(0, 0, z);
      s.displacement = {0, 0, speed / 30};
      s.update_spray();
    }
    clear(0xFF000000);
    s.render();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    g_app.device->read_back_buffer(px, w, h);
    int west = 0, east = 0, ahead = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if ((px[static_cast<std::size_t>(y * w + x)] & 0x00FFFFFFu) == 0) continue;
        // Back from the pixel to the ground: 40 m below a camera of field of view 1.
        const float k = 40 * std::tan(0.5f) * 2 / static_cast<float>(w);
        const float east_m = (static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(w)) * k;
        const float north_m = (0.5f * static_cast<float>(h) - static_cast<float>(y) - 0.5f) * k;
        if (north_m > 1.5f) ++ahead;
        if (east_m < -0.5f) ++west;
        if (east_m > 0.5f) ++east;
      }
    if (speed > 2.5f) {
      EXPECT_GT(west, 0);
      EXPECT_GT(east, 0);
      EXPECT_EQ(ahead, 0) << "nothing ahead of the bow";
    } else {
      EXPECT_EQ(west + east + ahead, 0) << "at 2 m/s nothing is thrown";
    }
  }
}

// A water cannon 10 m up firing north at 30 m/s for two seconds, seen from the side 50 m away: every
// lit pixel of the jet lies within 2 pixels of the path of linear drag (0.1 / s) under gravity
// that the test steps itself.
TEST_F(EffectsRender, AWaterCannonsJetFollowsTheCurveOfDragAndGravity) {
  float fov = 1;
  g_scene_proxie.camera_fov = &fov;
  const vec3 muzzle{0, 10, 0};
  sprinkle s;
  s.size = 0.5f;  // sprites about a pixel and a quarter across here
  s.speed = 30;
  s.interval_ms = 16;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::water_cannon));
  s.set_position(muzzle.x, muzzle.y, muzzle.z);
  s.emitting = true;
  s.in_view = true;
  scene_proxie& w = g_scene_proxie;
  w.sim_seconds = w.frame_seconds = 1.0f / 60;
  for (int f = 0; f < 120; ++f) {
    w.now_ms += 17;
    s.frame_move();
  }
  ASSERT_GT(s.count, 60);
  s.drop_count = 0;  // the jet alone

  look({-50, 5, 20}, {1, 0, 0}, {0, 1, 0});
  clear(0xFF000000);
  s.render();
  g_scene_proxie.camera_fov = nullptr;

  // The curve in pixels, stepped by the law of the stream frame by frame: the velocity loses a
  // tenth a second and falls at g, then the point moves on by it.
  const float k = 0.1f, g = 9.81f, S = 1.0f / 60;
  std::vector<std::pair<float, float>> curve;
  vec3 p = muzzle, u{0, 0, 30};
  for (int f = 0; f <= 150; ++f) {
    const vec3 ndc = transform_coord(p, view_ * projection_);
    curve.emplace_back((ndc.x + 1) * 0.5f * W, (1 - ndc.y) * 0.5f * H);
    u = (1 - k * S) * u;
    u.y -= g * S;
    p += S * u;
  }
  // Distance from a pixel centre to the polyline.
  auto off_curve = [&](float x, float y) {
    float best = 1e9f;
    for (std::size_t i = 1; i < curve.size(); ++i) {
      const auto [ax, ay] = curve[i - 1];
      const auto [bx, by] = curve[i];
      const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      const float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
      best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
  };
  std::vector<std::uint32_t> px;
  int w_px = 0, h_px = 0;
  g_app.device->read_back_buffer(px, w_px, h_px);
  int lit = 0;
  for (int y = 0; y < h_px; ++y)
    for (int x = 0; x < w_px; ++x) {
      if ((px[static_cast<std::size_t>(y * w_px + x)] & 0x00FFFFFFu) == 0) continue;
      ++lit;
      EXPECT_LE(off_curve(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 2.0f) << "pixel " << x << ", " << y;
    }
  EXPECT_GT(lit, 20) << "the jet shows";
}

}  // namespace
