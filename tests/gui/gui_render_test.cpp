// A dialog drawn by the GL device at 640 x 480: its title bar and background in the scheme's
// colours blended by their alphas, and a hovered button's inverted text.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

class GuiRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { device_ = open_gl_test_device(W, H); }
  static void TearDownTestSuite() {
    device_.reset();
    platform::shutdown_windows();
  }
  void SetUp() override {
    if (!device_) return no_gl_device();
    g_app.device = std::move(device_);
    saved_scheme_ = g_app.color_scheme;
    g_app.color_scheme = 0;
    gfx::device& d = *g_app.device;
    set_overlay_test_states(d, W, H);
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
    ASSERT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  }
  void TearDown() override {
    g_app.color_scheme = saved_scheme_;
    if (!g_app.device) return;
    if (g_app.device->in_scene()) g_app.device->end_scene();
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    device_ = std::move(g_app.device);
    g_app.d3d.reset();
  }
  std::vector<std::uint32_t> pixels() {
    if (g_app.device->in_scene()) g_app.device->end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px;
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, float x, float y) {
    const int ix = static_cast<int>((x + 1) * 320), iy = static_cast<int>((1 - y) * 240);
    return px[static_cast<std::size_t>(iy * W + ix)];
  }
  static int channel(std::uint32_t c, int i) { return static_cast<int>((c >> (16 - 8 * i)) & 255); }
  // src over dst with the source alpha.
  static int blend(int src, int alpha, int dst) { return (src * alpha + dst * (255 - alpha)) / 255; }
  static void expect_colour(std::uint32_t got, const int want[3], const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(channel(got, i), want[i], 3) << what << " channel " << i;
  }
  // Pixels of the box whose every channel is at least / at most the bound.
  static int count(const std::vector<std::uint32_t>& px, float x1, float y1, float x2, float y2, bool bright) {
    int n = 0;
    for (int iy = static_cast<int>((1 - y2) * 240) + 4; iy < static_cast<int>((1 - y1) * 240) - 4; ++iy)
      for (int ix = static_cast<int>((x1 + 1) * 320) + 4; ix < static_cast<int>((x2 + 1) * 320) - 4; ++ix) {
        const std::uint32_t c = px[static_cast<std::size_t>(iy * W + ix)];
        const int lo = std::min({channel(c, 0), channel(c, 1), channel(c, 2)});
        const int hi = std::max({channel(c, 0), channel(c, 1), channel(c, 2)});
        if (bright ? lo >= 200 : hi <= 40) ++n;
      }
    return n;
  }

  int saved_scheme_ = 0;
  static std::unique_ptr<gfx::device> device_;
};

std::unique_ptr<gfx::device> GuiRender::device_;

TEST_F(GuiRender, DialogInSchemeColoursWithAHoveredButton) {
  gui_window dialog;
  dialog.set_frame(-0.5f, -0.4f, 0.6f, 0.7f, style_dialog);
  const float bx1 = -0.4f, by1 = -0.3f, bx2 = -0.1f, by2 = -0.15f;
  for (float dx : {0.0f, 0.4f}) {
    dialog.add_rect();
    dialog.last_rect()->set_geometry(bx1 + dx, by1, bx2 + dx, by2, kind_push_button);
    dialog.last_rect()->set_text("WWWW");
  }
  dialog.add_rect();
  dialog.last_rect()->set_geometry(-0.4f, 0.3f, 0.4f, 0.4f, kind_edit_field);
  dialog.hovered_rect = 13;  // the first button
  dialog.draw();
  const auto px = pixels();

  // Air Force: background 195, 225, 255 and title 47, 75, 138, both at alpha 225 over black.
  const int background[3] = {blend(195, 225, 0), blend(225, 225, 0), blend(255, 225, 0)};
  const int title[3] = {blend(47, 225, 0), blend(75, 225, 0), blend(138, 225, 0)};
  expect_colour(at(px, 0.1f, 0.0f), background, "background");
  expect_colour(at(px, 0.3f, 0.66f), title, "title bar");
  // The hovered button: hover fill 101, 98, 93 over the background, with white text.
  const int hovered[3] = {blend(101, 225, background[0]), blend(98, 225, background[1]),
                          blend(93, 225, background[2])};
  expect_colour(at(px, bx1 + 0.01f, by1 + 0.01f), hovered, "hovered button");
  EXPECT_GT(count(px, bx1, by1, bx2, by2, true), 10);
  // The plain button beside it keeps black text on its light fill.
  EXPECT_GT(count(px, bx1 + 0.4f, by1, bx2 + 0.4f, by2, false), 10);
}

}  // namespace
