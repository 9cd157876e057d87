// The overlay drawn by the GL device at 640 x 480 under the overlay transforms: text inside its
// measured box, a round circle, a textured rectangle, clip planes and a loading frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

class OverlayRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { device_ = open_gl_test_device(W, H); }
  static void TearDownTestSuite() {
    device_.reset();
    platform::shutdown_windows();
  }
  void SetUp() override {
    if (!device_) GTEST_SKIP() << "no X display";
    g_app.device = std::move(device_);
    gfx::device& d = *g_app.device;
    set_overlay_test_states(d, W, H);
    d.set_material(g_scene_proxie.white_material);
    overlay.create_fonts();
    ASSERT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  }
  void TearDown() override {
    if (!g_app.device) return;
    if (g_app.device->in_scene()) g_app.device->end_scene();
    overlay.release();
    disable_clip_planes();
    device_ = std::move(g_app.device);
    g_app.d3d.reset();
  }
  std::vector<std::uint32_t> pixels() {
    if (g_app.device->in_scene()) g_app.device->end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    EXPECT_EQ(w, W);
    return px;
  }
  static int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 255); }
  static int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 255); }
  static int blue(std::uint32_t c) { return static_cast<int>(c & 255); }
  static float px_x(float x) { return (x + 1) * 320; }
  static float px_y(float y) { return (1 - y) * 240; }

  draw_2d overlay;
  static std::unique_ptr<gfx::device> device_;
};

std::unique_ptr<gfx::device> OverlayRender::device_;

TEST_F(OverlayRender, TextLightsPixelsOnlyInsideItsMeasuredBox) {
  const char* text = "Hello, World |~ \xE9t\xE9";
  d3d_font* f = overlay.fonts[font_normal];
  int size[2];
  ASSERT_TRUE(f->measure_text(text, size));
  overlay.begin_text(font_normal);
  overlay.draw_text_at(-0.5f, 0.1f, text, 0xFFFFFFFF, 1, 1, font_normal);
  overlay.end_text(font_normal);
  auto px = pixels();
  const float x0 = px_x(f->vertices[0].x), y0 = px_y(f->vertices[0].y);  // bottom-left of the text
  int lit = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (red(px[y * W + x]) < 60) continue;
      ++lit;
      EXPECT_GE(x, x0 - 1.5f) << x << "," << y;
      EXPECT_LE(x, x0 + size[0] + 1.5f) << x << "," << y;
      EXPECT_LE(y, y0 + 1.5f) << x << "," << y;
      EXPECT_GE(y, y0 - size[1] - 1.5f) << x << "," << y;
    }
  EXPECT_GT(lit, 40);
  // The last glyphs (accented) lie near the measured right edge.
  int right_most = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (red(px[y * W + x]) >= 60) right_most = std::max(right_most, x);
  EXPECT_GT(right_most, x0 + size[0] - 12);
}

TEST_F(OverlayRender, CircleOfTwentyFourPixelRadius) {
  overlay.draw_circle(0, 0, 0.1f, 0xFFFFFFFF, 48, 0, 0.75f);
  auto px = pixels();
  int lit = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (red(px[y * W + x]) < 128) continue;
      ++lit;
      const double r = std::hypot(x - 320.0, y - 240.0);
      EXPECT_NEAR(r, 24.0, 1.6) << x << "," << y;
    }
  EXPECT_GT(lit, 100);
  // Lit near the right and top ends of the radii.
  auto lit_near = [&](int cx, int cy) {
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if (red(px[y * W + x]) >= 128) return true;
    return false;
  };
  EXPECT_TRUE(lit_near(344, 240));
  EXPECT_TRUE(lit_near(296, 240));
  EXPECT_TRUE(lit_near(320, 216));
  EXPECT_TRUE(lit_near(320, 264));
}

TEST_F(OverlayRender, TexturedRectangleShowsItsTopRowAtTheUpperEdge) {
  gfx::texture_ptr tex;
  ASSERT_EQ(g_app.device->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tex), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(tex->lock_rect(0, lr), gfx::ok);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      static_cast<std::uint32_t*>(lr.bits)[y * lr.pitch / 4 + x] = y == 0 ? 0xFFFF0000 : 0xFF0000FF;
  tex->unlock_rect(0);
  g_app.device->set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
  g_app.device->set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
  overlay.draw_texture(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, tex);
  auto px = pixels();
  auto at = [&](int x, int y) { return px[y * W + x]; };
  // The box spans pixels 160..480 across and 120..360 down; the top quarter is the red row.
  EXPECT_GT(red(at(320, 125)), 200);
  EXPECT_LT(blue(at(320, 125)), 50);
  EXPECT_GT(blue(at(320, 355)), 200);
  EXPECT_GT(blue(at(320, 185)), 200);
  EXPECT_EQ(at(320, 110) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(150, 240) & 0xFFFFFF, 0u);
}

TEST_F(OverlayRender, ClipPlanesCutARectangleAlongTheWindowsEdges) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::world, mat4::translation(0.25f, 0, 0));
  overlay.set_clip_rect(-0.5f, -0.5f, 0, 0);
  overlay.fill_rect(-1, -1, 1, 1, 0xFFFFFFFF);
  disable_clip_planes();
  auto px = pixels();
  auto lit = [&](int x, int y) { return red(px[y * W + x]) > 128; };
  // Window-local (-0.5..0, -0.5..0) is world x -0.25..0.25: pixels 240..400 across, 240..360 down.
  EXPECT_TRUE(lit(300, 300));
  EXPECT_TRUE(lit(245, 355));
  EXPECT_TRUE(lit(395, 245));
  EXPECT_FALSE(lit(230, 300));
  EXPECT_FALSE(lit(410, 300));
  EXPECT_FALSE(lit(300, 230));
  EXPECT_FALSE(lit(300, 370));
}

TEST_F(OverlayRender, LoadingFrameBarHasItsComputedLength) {
  g_app.device->end_scene();
  g_app.d3d = gfx::create_adapter(gfx::backend::gl);
  std::int32_t now = 500;
  overlay.clock = [&] { return now; };
  overlay.resource = [](std::string_view) { return std::span<const std::uint8_t>(); };
  overlay.begin_loading_screen();
  ASSERT_TRUE(overlay.loading_active);
  now += 2500;
  overlay.show_loading_message("Loading Textures");
  overlay.end_loading_screen();
  auto px = pixels();
  // The bar runs from x -0.5 to -0.25 (pixels 160 to 240) in blues; the rest of the frame is grey.
  auto bluish = [&](int x, int y) { return blue(px[y * W + x]) > red(px[y * W + x]) + 60; };
  EXPECT_TRUE(bluish(170, 244));
  EXPECT_TRUE(bluish(235, 244));
  EXPECT_FALSE(bluish(246, 244));
  EXPECT_FALSE(bluish(300, 244));
  int end = 0;
  for (int x = 150; x < 480; ++x)
    if (bluish(x, 244)) end = x;
  EXPECT_NEAR(end, 240, 2);
  // Panel frame: black lower edge of the raised bevel at y -0.2 (pixel 288).
  EXPECT_LT(red(px[288 * W + 320]), 40);
}

}  // namespace
