// The marine autopilot window drawn by the GL device at 640 x 480 (the screen spans -1 .. 1 both
// ways): the orange rudder bar runs from the indicator's centre to the rudder's place, and the
// engaged pilot's "AP" is framed in orange in the readout.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/gl_overlay_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"

namespace autopilot_render_test {

constexpr int W = 640, H = 480;

class AutopilotRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    begin_overlay_drawing(W, H, false);
    root.fit_to_viewport();
    boat.type = vehicle_type::boat;
    g_scene.current_vehicle = &boat;
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_scene.current_vehicle = saved_vehicle_;
    root.shut_down();
    end_overlay_drawing();
    gl_app_test::TearDown();
  }
  static bool orange(std::uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return r > 200 && g > 90 && g < 170 && b < 60;
  }
  static int col(float x) { return static_cast<int>((x + 1) * 320); }
  static int row(float y) { return static_cast<int>((1 - y) * 240); }

  gui root;
  vehicle boat;
  vehicle* saved_vehicle_ = nullptr;
};

TEST_F(AutopilotRender, TheRudderBarRunsFromTheCentreAndApIsFramed) {
  root.open_child(marine_autopilot_window_proc, 0);
  gui_window* w = root.find_child_by_callback(marine_autopilot_window_proc);
  ASSERT_NE(w, nullptr);
  const struct {
    float rudder;
    float x1, x2;  // the bar's ends
  } cases[] = {{0.5f, -0.275f, -0.1125f}, {-0.8f, -0.535f, -0.275f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rudder);
    boat.rudder = c.rudder;
    boat.auto_pilot = 1;
    const auto px = draw_window_alone(&root);
    // Along the bar's middle row, inside the outline's two ends.
    const int y = row(-0.08f);
    int left = W, right = -1;
    for (int x = col(-0.6f) + 3; x <= col(0.05f) - 3; ++x)
      if (orange(px[static_cast<std::size_t>(y * W + x)])) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0);
    EXPECT_NEAR(left, col(c.x1), 2);
    EXPECT_NEAR(right, col(c.x2), 2);
    // The "AP" label's frame: orange in the readout's first column, near its top.
    int framed = 0;
    for (int yy = row(0.34f); yy <= row(0.24f); ++yy)
      for (int x = col(-0.85f); x <= col(-0.6f); ++x) framed += orange(px[static_cast<std::size_t>(yy * W + x)]);
    EXPECT_GT(framed, 40);
  }
}

}  // namespace autopilot_render_test
