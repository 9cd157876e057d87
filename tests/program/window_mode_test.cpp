/*
 * Checks how the program places its main window for each window mode and when a resize resets the
 * graphics device. The fixture makes an 800x600 window and sets the display to 1000x700, and the
 * expected rectangles follow from that display size. The placement tests write a mode and a size
 * into the shared g_app, call show_window_by_mode and read the result back. The resize tests send
 * the window a size message and look at the device's log or the mouse flags.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gfx/record_device.h"
#include "program/program.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class WindowMode : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    register_window_class("main", main_wnd_proc, 0);
    g_app.main_window = create_window("main", "main", style_overlapped_window, 0, 0, 800, 600);
    g_app.display_width = 1000;
    g_app.display_height = 700;
  }
  void placement(int& x, int& y, int& w, int& h) { window_rect(g_app.main_window, x, y, w, h); }
};

TEST_F(WindowMode, CentredWindowSnapsAnAxisWithinFiftyPixelsToTheDisplay) {
  struct row {
    int w, h;
    int x, y, ow, oh;
  } rows[] = {
      {800, 500, 100, 100, 800, 500},   // centred on both axes
      {920, 500, 0, 100, 1000, 500},    // x = 40 < 50: full width at 0
      {800, 650, 100, 0, 800, 700},     // y = 25 < 50: full height at 0
      {999, 699, 0, 0, 1000, 700},      // both snap
  };
  // Each axis is decided alone from its margin, (display - window) / 2: 800 of 1000 leaves 100 and
  // stays centred, while 920 leaves 40 and snaps.
  for (const auto& r : rows) {
    g_app.window_mode = 1;
    g_app.window_width = r.w;
    g_app.window_height = r.h;
    g_app.show_window_by_mode();
    int x, y, w, h;
    placement(x, y, w, h);
    EXPECT_EQ(x, r.x) << r.w << "x" << r.h;
    EXPECT_EQ(y, r.y) << r.w << "x" << r.h;
    EXPECT_EQ(w, r.ow) << r.w << "x" << r.h;
    EXPECT_EQ(h, r.oh) << r.w << "x" << r.h;
    EXPECT_TRUE(g_app.windowed);
  }
}

TEST_F(WindowMode, CentredWindowAsLargeAsTheDisplayIsMaximised) {
  g_app.window_mode = 1;
  // One pixel more each way than the 999x699 row above, which still snaps to 1000x700.
  g_app.window_width = 1000;
  g_app.window_height = 700;
  g_app.show_window_by_mode();
  int x, y, w, h;
  placement(x, y, w, h);
  EXPECT_EQ(w, system_metric(metric::cx_maximized));
  EXPECT_EQ(h, system_metric(metric::cy_maximized));
}

TEST_F(WindowMode, FullScreenTakesTheWindowSizeAsDisplayModeAndResetsTheDevice) {
  gfx::record_config() = gfx::record_adapter_config{};
  g_app.backend = gfx::backend::record;
  ASSERT_TRUE(g_app.create_device());
  g_app.window_mode = 0;
  // Larger than the 1000x700 display, so a mode taken from the display size would fail here.
  g_app.window_width = 1024;
  g_app.window_height = 768;
  g_app.show_window_by_mode();
  EXPECT_FALSE(g_app.windowed);
  EXPECT_EQ(g_app.display_mode.width, 1024);
  EXPECT_EQ(g_app.display_mode.height, 768);
  EXPECT_EQ(window_style(g_app.main_window), style_popup);
  EXPECT_EQ(g_app.device->params().back_buffer_width, 1024);
  EXPECT_EQ(g_app.device->params().back_buffer_height, 768);
  EXPECT_FALSE(g_app.device->params().windowed);
}

TEST_F(WindowMode, ResetWaitsWhileTheLeftButtonIsHeld) {
  gfx::record_config() = gfx::record_adapter_config{};
  g_app.backend = gfx::backend::record;
  ASSERT_TRUE(g_app.create_device());
  auto* rec = dynamic_cast<gfx::record_log*>(g_app.device.get());
  ASSERT_NE(rec, nullptr);
  // Drops what creating the device logged, so that the first entry below can only come from the
  // resize.
  rec->clear_log();

  // A drag of the window border: the button is down.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  translate_event(e);
  set_window_placement(g_app.main_window, 0, 0, 700, 500);
  // The message carries the client area, 8 narrower and 31 lower than the 700x500 window; the
  // reset must use this size.
  send_message(g_app.main_window, msg::size, size_restored, make_lparam(692, 469));
  EXPECT_TRUE(g_app.reset_pending);
  EXPECT_TRUE(rec->log().empty());

  e.type = SDL_MOUSEBUTTONUP;
  translate_event(e);
  // No message loop runs here, so the test asks for the postponed reset itself.
  EXPECT_TRUE(g_app.reset_after_resize());
  EXPECT_FALSE(g_app.reset_pending);
  // One reset, then the world makes its render targets again.
  ASSERT_FALSE(rec->log().empty());
  EXPECT_EQ(rec->log()[0], "reset 692x469 ms=4");
  EXPECT_EQ(std::count_if(rec->log().begin(), rec->log().end(), [](const std::string& l) { return l.rfind("reset", 0) == 0; }), 1);
}

// The release of a press that began a border drag never reaches the world: the reset the resize
// asks for lets go of the mouse, or the camera would stay without mouse steering.
TEST_F(WindowMode, TheResizesResetLetsGoOfTheMouse) {
  scene_proxie& w = g_scene_proxie;
  const bool idle = g_app.idle;
  g_app.idle = false;
  // One flag is set per pass, so a reset that forgets any of the three is caught.
  for (bool* flag : {&w.gui_has_mouse, &w.panel_has_pick, &w.control_picked}) {
    w.gui_has_mouse = w.panel_has_pick = w.control_picked = false;
    *flag = true;
    send_message(g_app.main_window, msg::size, size_restored, make_lparam(692, 469));
    EXPECT_FALSE(w.gui_has_mouse || w.panel_has_pick || w.control_picked);
  }
  // EXPECT failures don't end the test, so this restore still runs after one.
  g_app.idle = idle;
}

}  // namespace
