// The overlay drawn by the GL device under the overlay transforms, in a 4:3 window of 640 x 480
// and a 16:9 one of 800 x 450 (units of 320 x 240 pixels about the centre in both): text inside
// its measured box, a round circle, a textured rectangle, clip planes and a loading frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

class OverlayRender : public gl_screen_test {
 protected:
  void SetUp() override {
    gl_screen_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gfx::device& d = *g_app.device;
    set_overlay_test_states(d, W, H);
    d.set_material(g_scene_proxie.white_material);
    // The overlay fitted to this viewport as the GUI fits it.
    overlay.screen_scale_x = static_cast<float>(W) / 640;
    overlay.screen_scale_y = static_cast<float>(H) / 480;
    overlay.update_text_scale();
    saved_scale_ = g_scene_proxie.overlay_scale;
    g_scene_proxie.overlay_scale = mat4::scaling(640.0f / static_cast<float>(W), 480.0f / static_cast<float>(H), 1);
    overlay.create_fonts();
    ASSERT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_scene_proxie.overlay_scale = saved_scale_;
    if (g_app.device->in_scene()) g_app.device->end_scene();
    overlay.release();
    disable_clip_planes();
    gl_screen_test::TearDown();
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
  // The pixel of a point in units: 320 by 240 pixels a unit about the centre.
  float px_x(float x) const { return static_cast<float>(W) / 2 + x * 320; }
  float px_y(float y) const { return static_cast<float>(H) / 2 - y * 240; }
  int cx() const { return W / 2; }
  int cy() const { return H / 2; }

  draw_2d overlay;
  mat4 saved_scale_ = mat4::identity();
};

TEST_P(OverlayRender, TextLightsPixelsOnlyInsideItsMeasuredBox) {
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

TEST_P(OverlayRender, CircleOfTwentyFourPixelRadius) {
  overlay.draw_circle(0, 0, 0.1f, 0xFFFFFFFF, 48, 0, 0.75f);
  auto px = pixels();
  int lit = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (red(px[y * W + x]) < 128) continue;
      ++lit;
      const double r = std::hypot(x - cx(), y - cy());
      EXPECT_NEAR(r, 24.0, 1.6) << x << "," << y;
    }
  EXPECT_GT(lit, 100);
  // Lit near the right and top ends of the radii.
  auto lit_near = [&](int px_x, int px_y) {
    for (int y = px_y - 4; y <= px_y + 4; ++y)
      for (int x = px_x - 2; x <= px_x + 2; ++x)
        if (red(px[y * W + x]) >= 128) return true;
    return false;
  };
  EXPECT_TRUE(lit_near(cx() + 24, cy()));
  EXPECT_TRUE(lit_near(cx() - 24, cy()));
  EXPECT_TRUE(lit_near(cx(), cy() - 24));
  EXPECT_TRUE(lit_near(cx(), cy() + 24));
}

TEST_P(OverlayRender, TexturedRectangleShowsItsTopRowAtTheUpperEdge) {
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
  // The box spans 320 pixels across and 240 down about the centre; the top quarter is the red row.
  const int top = cy() - 120, left = cx() - 160;
  EXPECT_GT(red(at(cx(), top + 5)), 200);
  EXPECT_LT(blue(at(cx(), top + 5)), 50);
  EXPECT_GT(blue(at(cx(), top + 235)), 200);
  EXPECT_GT(blue(at(cx(), top + 65)), 200);
  EXPECT_EQ(at(cx(), top - 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(left - 10, cy()) & 0xFFFFFF, 0u);
}

TEST_P(OverlayRender, ClipPlanesCutARectangleAlongTheWindowsEdges) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::world, mat4::translation(0.25f, 0, 0));
  overlay.set_clip_rect(-0.5f, -0.5f, 0, 0);
  overlay.fill_rect(-1, -1, 1, 1, 0xFFFFFFFF);
  disable_clip_planes();
  auto px = pixels();
  auto lit = [&](int x, int y) { return red(px[y * W + x]) > 128; };
  // Window-local (-0.5..0, -0.5..0) is world x -0.25..0.25: 80 pixels either side of the centre
  // across, and from the centre 120 pixels down.
  const int x = cx(), y = cy();
  EXPECT_TRUE(lit(x - 20, y + 60));
  EXPECT_TRUE(lit(x - 75, y + 115));
  EXPECT_TRUE(lit(x + 75, y + 5));
  EXPECT_FALSE(lit(x - 90, y + 60));
  EXPECT_FALSE(lit(x + 90, y + 60));
  EXPECT_FALSE(lit(x - 20, y - 10));
  EXPECT_FALSE(lit(x - 20, y + 130));
}

TEST_P(OverlayRender, LoadingFrameBarHasItsComputedLength) {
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
  // The bar runs from x -0.5 to -0.25 (160 to 80 pixels left of the centre) in blues, 4 pixels
  // under the centre; the rest of the frame is grey.
  auto bluish = [&](int x, int y) { return blue(px[y * W + x]) > red(px[y * W + x]) + 60; };
  const int row = cy() + 4;
  EXPECT_TRUE(bluish(cx() - 150, row));
  EXPECT_TRUE(bluish(cx() - 85, row));
  EXPECT_FALSE(bluish(cx() - 74, row));
  EXPECT_FALSE(bluish(cx() - 20, row));
  int end = 0;
  for (int x = cx() - 170; x < cx() + 160; ++x)
    if (bluish(x, row)) end = x;
  EXPECT_NEAR(end, cx() - 80, 2);
  // Panel frame: black lower edge of the raised bevel at y -0.2 (48 pixels under the centre).
  EXPECT_LT(red(px[(cy() + 48) * W + cx()]), 40);
}

INSTANTIATE_TEST_SUITE_P(Windows, OverlayRender, ::testing::Values(screen_size{640, 480}, screen_size{800, 450}),
                         screen_size_name);

}  // namespace
