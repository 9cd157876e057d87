// The Weather and Time window drawn by the GL device at 800 x 600: the wind-speed thumb where its
// value puts it, a caption's text inside its label, and the tab row under the window's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialog_render_fixture.h"
#include "dialogs/weather/weather_maps.h"
#include "dialogs/weather/weather_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace weather_windows_render_test {

constexpr int W = 800, H = 600;

struct box {
  int left = W, right = -1, top = H, bottom = -1;
  bool empty() const { return right < 0; }
};

class WeatherWindowRender : public dialog_render_test<W, H> {
 protected:
  void SetUp() override {
    dialog_render_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_wind_[0] = g_scene_proxie.wind_speed, saved_wind_[1] = g_scene_proxie.wind_beta;
    root.set_frame(-1, -1, 1, 1, style_panel);
    root.fit_to_viewport();
  }
  void TearDown() override {
    if (g_app.device) {
      root.shut_down();
      g_scene_proxie.set_wind(saved_wind_[0], saved_wind_[1]);
    }
    dialog_render_test::TearDown();
  }
  // Where two pictures differ by more than a little.
  static box differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    box e;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        if (colour_near(a[i], b[i], 24)) continue;
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      }
    return e;
  }
  // The pixels a rect of window w changes when it is drawn, and its corners as pixels.
  box drawn_by(gui_rect* r) {
    const auto with = draw();
    r->visible = false;
    const auto without = draw();
    r->visible = true;
    return differences(with, without);
  }
  // The pixel of a point of a window, through the overlay's scale to the screen.
  static void pixel(const gui_window* w, float x, float y, int& px, int& py) {
    const scene_proxie& s = g_scene_proxie;
    const vec3 at = transform_coord({x, y, 0}, w->world * s.overlay_scale * s.overlay_world);
    px = static_cast<int>(std::lround((at.x + 1) * W / 2));
    py = static_cast<int>(std::lround((1 - at.y) * H / 2));
  }
  static box pixels_of(const gui_window* w, float x1, float y1, float x2, float y2) {
    box b;
    pixel(w, x1, y2, b.left, b.top);
    pixel(w, x2, y1, b.right, b.bottom);
    return b;
  }
  // Drawn from inside the rect's upper-left part (the overlay's drop shadow may reach beyond its
  // lower-right corner).
  static void expect_within(const box& drawn, const box& rect) {
    ASSERT_FALSE(drawn.empty()) << "nothing drawn";
    EXPECT_GE(drawn.left, rect.left - 1);
    EXPECT_LE(drawn.left, rect.right);
    EXPECT_GE(drawn.top, rect.top - 1);
    EXPECT_LE(drawn.top, rect.bottom);
  }

  float saved_wind_[2] = {};
};

TEST_F(WeatherWindowRender, ThumbCaptionAndTabsWhereTheirValuesAndLayoutPutThem) {
  g_scene_proxie.set_wind(12, 1);
  root.open_child(weather_and_time_window_proc, 0);
  gui_window* w = root.find_child_by_callback(weather_and_time_window_proc);
  ASSERT_NE(w, nullptr);
  draw();  // lays the window out on the screen

  // The wind-speed thumb, at the x its value computes.
  gui_window* slider = static_cast<gui_window*>(w->slots[weather_slots::slider_slot + ws_wind_speed]);
  gui_rect* thumb = slider->find_rect(kind_h_thumb);
  ASSERT_NE(thumb, nullptr);
  const float offset = weather_map(ws_wind_speed).thumb(12) / thumb->value_scale;
  const box thumb_drawn = drawn_by(thumb);
  expect_within(thumb_drawn, pixels_of(slider, thumb->x1 + offset, thumb->y1, thumb->x2 + offset, thumb->y2));
  const box at_start = pixels_of(slider, thumb->x1, thumb->y1, thumb->x2, thumb->y2);
  EXPECT_GT(thumb_drawn.left, at_start.right) << "the thumb has left the start";

  // The caption's text inside its label.
  gui_rect* label = static_cast<gui_rect*>(w->slots[ws_wind_speed]);
  ASSERT_STREQ(label->text, "Wind Speed 23 kt");
  const auto with = draw();
  label->set_text("");
  const auto without = draw();
  label->set_text("Wind Speed 23 kt");
  expect_within(differences(with, without), pixels_of(w, label->x1, label->y1, label->x2, label->y2));

  // The tabs lie under the frame: below the background's lowest row.
  const gui_rect* background = w->find_rect(kind_background);
  ASSERT_NE(background, nullptr);
  int bx = 0, frame_bottom = 0;
  pixel(w, background->x1, background->y1, bx, frame_bottom);
  for (const char* tab : {"Weather", "Forecast", "Advanced"}) {
    gui_rect* r = rect_with_text(w, tab);
    ASSERT_NE(r, nullptr) << tab;
    EXPECT_EQ(r->kind, kind_tab);
    const box drawn = drawn_by(r);
    ASSERT_FALSE(drawn.empty()) << tab;
    EXPECT_GE(drawn.top, frame_bottom - 2) << tab;
  }
}

}  // namespace weather_windows_render_test
