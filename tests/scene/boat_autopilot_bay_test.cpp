// The bundled launch on the bay's still water under its automatic pilot, engaged and set through
// the "Marine Auto Pilot" window as a user works it (the window's buttons clicked through the main
// window's mouse messages) while the scene's frame update runs the boat.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/instruments/instrument_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/bundled_bay.h"
#include "support/record_app.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float knot = 0.5141388f;

class MarineAutopilotBay : public situation_vehicles_test {
 protected:
  void SetUp() override {
    situation_vehicles_test::SetUp();
    make_record_device(640, 480);
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    // The pointer's pixels as the window tests have them: one overlay unit 320 by 240 pixels.
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    saved_current_ = g_scene.current_vehicle;
  }
  void TearDown() override {
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    g_scene.current_vehicle = saved_current_;
    situation_vehicles_test::TearDown();
  }
  // The launch at full ahead, made the program's current vehicle: the window follows that.
  vehicle& current_launch_at_full_ahead() {
    vehicle& v = launch_at_full_ahead();
    g_scene.current_vehicle = &v;
    return v;
  }
  static void press(gui_window* w, const char* caption) {
    lay_out_window(w);
    click_text(w, caption);
  }
  // The toggle button with that caption clicked unless it already shows `on`.
  static void turn(gui_window* w, const char* caption, bool on) {
    lay_out_window(w);
    const gui_rect* r = rect_with_text(w, caption);
    ASSERT_NE(r, nullptr) << caption;
    if (r->checked != on) click_text(w, caption);
  }
  // The arrows clicked until the readout shows `knots`.
  static void set_knots(gui_window* w, const vehicle& v, int knots) {
    for (int i = 0; i < 40 && std::lround(v.ap_speed / knot) != knots; ++i)
      press(w, std::lround(v.ap_speed / knot) < knots ? "^" : "v");
    ASSERT_EQ(std::lround(v.ap_speed / knot), knots);
  }

 private:
  std::int32_t saved_style_ = 0;
  vehicle* saved_current_ = nullptr;
};

// AP, HDG and SPD engaged at full ahead (5.2 kts, the launch's top speed), held at 10 kts for five
// minutes, then stepped down: the launch comes to the new speed within a minute. The speed
// channel's integral grew without bound while the set point lay out of reach, and for minutes
// after the step down kept the throttle full and the launch at its top speed.
TEST_F(MarineAutopilotBay, TheSpeedSetAfterALongHoldAboveTopSpeedIsReachedWithinAMinute) {
  const struct {
    int knots;
    float tolerance;  // knots
  } cases[] = {{0, 0.3f}, {3, 0.3f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.knots << " kts");
    const temp_tree folder;
    bundled_bay bay(s(), folder.root());
    vehicle& v = current_launch_at_full_ahead();
    bay.run_frames_of(50, 400);  // 20 s: at its top speed
    const float top = v.speed;
    ASSERT_NEAR(top / knot, 5.2f, 0.3f);

    g_gui.open_child(marine_autopilot_window_proc, 0);
    gui_window* w = g_gui.find_child_by_callback(marine_autopilot_window_proc);
    ASSERT_NE(w, nullptr);
    // The buttons show the mode bits the launch holds: each wanted one clicked on, NAV off.
    for (const char* mode : {"AP", "HDG", "SPD"}) turn(w, mode, true);
    turn(w, "NAV", false);
    ASSERT_EQ(v.auto_pilot, 1);
    ASSERT_EQ(v.ap_flags, 3);
    ASSERT_NO_FATAL_FAILURE(set_knots(w, v, 10));
    bay.run_frames_of(50, 6000);  // five minutes
    EXPECT_NEAR(v.speed, top, 0.1f) << "full ahead: 10 kts is out of reach";

    ASSERT_NO_FATAL_FAILURE(set_knots(w, v, c.knots));
    bay.run_frames_of(50, 1200);  // a minute
    EXPECT_NEAR(v.speed / knot, static_cast<float>(c.knots), c.tolerance);
    EXPECT_EQ(v.crashed, 0);
    g_gui.clear();
  }
}

}  // namespace
