// The free camera's information box drawn by the GL device at the window sizes users run: each
// of its four lines shows whole, inside the box, clear of the scope and the pitch ribbon.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/camera_overlay.h"
#include "gui/draw_2d.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

struct screen {
  int width, height;
};
void PrintTo(const screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// A run of pixel rows holding text, with the columns it spans.
struct text_rows {
  int top = 0, bottom = 0, left = 0, right = 0;
};

class CameraInfoRender : public ::testing::TestWithParam<screen> {
 protected:
  void SetUp() override {
    w_ = GetParam().width, h_ = GetParam().height;
    g_app.device = open_gl_test_device(w_, h_);
    if (!g_app.device) return no_gl_device();
    gfx::device& d = *g_app.device;
    set_overlay_test_states(d, w_, h_);
    overlay.screen_scale_x = static_cast<float>(w_) / 640;
    overlay.screen_scale_y = static_cast<float>(h_) / 480;
    d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
    d.set_material(g_scene_proxie.white_material);
    overlay.create_fonts();
    overlay.update_text_scale();
    ASSERT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  }
  void TearDown() override {
    overlay.release();
    g_app.device.reset();
    platform::shutdown_windows();
  }
  float px_x(float x) const { return x * 320 + static_cast<float>(w_) / 2; }
  float px_y(float y) const { return static_cast<float>(h_) / 2 - y * 240; }
  std::uint32_t at(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  static bool bright(std::uint32_t c) { return red_of(c) > 160 && green_of(c) > 160 && blue_of(c) > 160; }
  static bool panel(std::uint32_t c) { return red_of(c) < 20 && blue_of(c) > 40 && blue_of(c) < 100; }

  // The scope's square (centre (0.875 W, -0.8 H), radius 0.1 W) and the pitch ribbon's column
  // (W - 0.2 to W - 0.05, -0.5 to 0.5), where their own lines are drawn.
  bool in_scope_or_ribbon(int x, int y) const {
    const float W = overlay.screen_scale_x, H = overlay.screen_scale_y;
    const bool scope = x >= px_x(0.77f * W) && x <= px_x(0.98f * W) && y >= px_y(-0.8f * H + 0.1f * W) - 1 &&
                       y <= px_y(-0.8f * H - 0.1f * W) + 1;
    const bool ribbon = x >= px_x(W - 0.2f) - 1 && x <= px_x(W - 0.05f) + 1 && y >= px_y(0.5f) - 1 && y <= px_y(-0.5f) + 1;
    return scope || ribbon;
  }
  // The bright text of the lower half of the screen outside the scope and the ribbon (a line
  // that ran into them would lose its part there), in runs of rows: a line's thin strokes may
  // leave a row or two without bright pixels, the air between two lines leaves more.
  std::vector<text_rows> lower_text() const {
    std::vector<text_rows> runs;
    int last_row = -10;
    for (int y = h_ / 2; y < h_; ++y) {
      int left = w_, right = -1;
      for (int x = 0; x < w_; ++x)
        if (bright(at(x, y)) && !in_scope_or_ribbon(x, y)) left = std::min(left, x), right = std::max(right, x);
      if (right < 0) continue;
      if (y - last_row > 3) runs.push_back({y, y, left, right});
      last_row = y;
      text_rows& r = runs.back();
      r.bottom = y, r.left = std::min(r.left, left), r.right = std::max(r.right, right);
    }
    // Where two outlines cross, their halves add up to a bright dot: no text is that low.
    std::erase_if(runs, [](const text_rows& r) { return r.bottom - r.top < 3; });
    return runs;
  }

  int w_ = 0, h_ = 0;
  draw_2d overlay;
  std::vector<std::uint32_t> px_;
};

TEST_P(CameraInfoRender, EveryLineShowsWholeInsideTheBoxClearOfTheScopeAndTheRibbon) {
  camera_overlay::camera_info c;
  c.half_width = overlay.screen_scale_x;
  c.half_height = overlay.screen_scale_y;
  c.time_of_day = 9.0f + 31.0f / 60.0f + 0.5f / 3600.0f;
  c.latitude = -33.5f;
  c.longitude = 151.25f;
  camera_overlay::draw_camera_info(overlay, c);
  ASSERT_EQ(g_app.device->end_scene(), gfx::ok);
  int bw = 0, bh = 0;
  ASSERT_EQ(g_app.device->read_back_buffer(px_, bw, bh), gfx::ok);
  ASSERT_EQ(bw, w_);

  const char* lines[4] = {"Time 09:31:00", "33:30.000S", "151:15.000E", "Free Camera"};
  const std::vector<text_rows> runs = lower_text();
  ASSERT_EQ(runs.size(), 4u);
  const float W = c.half_width, H = c.half_height;
  // The scope: centre (0.875 W, -0.8 H), radius 0.1 W (0.075 W across); the pitch ribbon's
  // column from W - 0.2 to W - 0.05 between -0.5 and 0.5.
  const float scope_top = px_y(-0.8f * H + 0.1f * W), scope_left = px_x(0.8f * W);
  const float ribbon_left = px_x(W - 0.2f), ribbon_bottom = px_y(-0.5f);
  for (int i = 0; i < 4; ++i) {
    const text_rows& r = runs[static_cast<std::size_t>(i)];
    int size[2] = {0, 0};
    overlay.fonts[1]->measure_text(lines[i], size);  // one texel a pixel
    EXPECT_NEAR(r.right - r.left + 1, size[0], 3) << lines[i];
    // Inside the filled box: panel blue just beyond the text on both sides, above and below.
    EXPECT_TRUE(panel(at(r.left - 3, (r.top + r.bottom) / 2))) << lines[i];
    EXPECT_TRUE(panel(at(r.right + 3, (r.top + r.bottom) / 2))) << lines[i];
    EXPECT_TRUE(panel(at((r.left + r.right) / 2, r.top - 2))) << lines[i];
    EXPECT_TRUE(panel(at((r.left + r.right) / 2, r.bottom + 2))) << lines[i];
    // Clear of the scope (below the box or beside it) and of the ribbon's column.
    EXPECT_TRUE(r.bottom < scope_top || r.right < scope_left) << lines[i];
    EXPECT_TRUE(r.top > ribbon_bottom || r.right < ribbon_left) << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CameraInfoRender,
                         ::testing::Values(screen{640, 480}, screen{1000, 600}, screen{1280, 720}),
                         [](const ::testing::TestParamInfo<screen>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
