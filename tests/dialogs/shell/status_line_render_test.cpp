// The status line as the running program draws it: the pause key's texts appear, yellow under
// the line for five seconds, or in the message console when status texts go to the message log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "program/program.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

// Where pixels of one colour lie: their bounding box.
struct extent {
  int left = W, right = -1, top = H, bottom = -1;
  int width() const { return right - left + 1; }
};

class StatusLineRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.device->reset_states();
    g_app.set_default_render_states(true);
    saved_line_ = g_status_line;
    g_status_line = status_line_state{};
    scene_proxie& w = g_scene_proxie;
    saved_ = {g_app.use_verbose, g_app.use_console, g_app.see_controls, g_app.in_menu, g_app.paused};
    saved_mode_ = w.status_mode;
    saved_clock_ = {w.fps, w.now_ms};
    g_app.see_controls = g_app.in_menu = g_app.paused = false;
    g_app.use_console = true;
    w.status_mode = 1;
    w.fps = 25;
    w.now_ms = 1000;
    w.status_text.clear();
    w.clear_messages();
    // A running situation: the menu bar holds the root.
    saved_root_ = g_gui.callback;
    saved_gui_open_ = g_gui.open;
    saved_scale_ = {g_draw_2d.screen_scale_x, g_draw_2d.screen_scale_y};
    saved_overlay_scale_ = w.overlay_scale;
    g_gui.callback = menu_bar_window_proc;
    g_gui.fit_to_viewport();
  }
  void TearDown() override {
    if (!g_app.device) return;
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    scene_proxie& w = g_scene_proxie;
    std::tie(g_app.use_verbose, g_app.use_console, g_app.see_controls, g_app.in_menu, g_app.paused) = saved_;
    w.status_mode = saved_mode_;
    std::tie(w.fps, w.now_ms) = saved_clock_;
    w.status_text.clear();
    w.clear_messages();
    g_gui.shut_down();
    // The shut-down closed the root, and the fitting set the overlay's scales for this screen.
    g_gui.open = saved_gui_open_;
    g_status_line = saved_line_;
    g_gui.callback = saved_root_;
    std::tie(g_draw_2d.screen_scale_x, g_draw_2d.screen_scale_y) = saved_scale_;
    w.overlay_scale = saved_overlay_scale_;
    gl_app_test::TearDown();
  }

  // The Alt key as the window receives it, then one drawn frame of the GUI.
  void press_alt_and_draw() {
    main_wnd_proc(nullptr, platform::msg::sys_command, platform::sys_command_key_menu, 0);
    draw();
  }
  void draw() {
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    g_gui.render();
  }
  template <class Pick>
  extent find(int y1, int y2, Pick pick) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    extent e;
    for (int y = y1; y <= y2; ++y)
      for (int x = 0; x < W; ++x)
        if (pick(px[static_cast<std::size_t>(y * W + x)])) {
          e.left = std::min(e.left, x), e.right = std::max(e.right, x);
          e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        }
    return e;
  }
  static bool yellow(std::uint32_t c) { return red_of(c) > 150 && green_of(c) > 150 && blue_of(c) < 100; }
  static bool white(std::uint32_t c) { return red_of(c) > 150 && green_of(c) > 150 && blue_of(c) > 150; }
  // Pixel width of a text in a font kind at 640 x 480, where one texel is one pixel.
  static int text_width(int kind, const char* text) {
    int size[2] = {0, 0};
    g_draw_2d.font_of_kind(kind)->measure_text(text, size);
    return size[0];
  }

  static bool blue_box(std::uint32_t c) { return blue_of(c) > 40 && red_of(c) < 30 && green_of(c) < 40; }

  std::tuple<bool, bool, bool, bool, bool> saved_;
  int saved_mode_ = 1;
  gui_window_proc saved_root_ = nullptr;
  bool saved_gui_open_ = true;
  status_line_state saved_line_;
  std::tuple<int, std::int32_t> saved_clock_{};
  std::pair<float, float> saved_scale_{1, 1};
  mat4 saved_overlay_scale_ = mat4::identity();
};

TEST_F(StatusLineRender, PauseAndRestoreShowUnderTheLineForFiveSeconds) {
  g_app.use_verbose = false;
  // The message row lies between the line's bottom (H - 0.1) and 0.08 lower: rows 24 to 43;
  // its text starts 0.07 in from the left edge: 22 pixels.
  for (const char* text : {"Simulation is paused", "Simulation is restored"}) {
    press_alt_and_draw();
    const extent e = find(24, 44, yellow);
    ASSERT_GE(e.right, 0) << text << ": nothing yellow";
    EXPECT_NEAR(e.left, 23, 3) << text;
    EXPECT_NEAR(e.width(), text_width(font_bold, text), 3) << text;
    EXPECT_TRUE(g_scene_proxie.status_text.empty());
    // The frame rate stays on the line above it.
    EXPECT_GE(find(4, 23, white).right, 0);
  }
  // Five seconds later the message is gone.
  g_scene_proxie.now_ms += 5001;
  draw();
  EXPECT_LT(find(24, 44, yellow).right, 0);
}

TEST_F(StatusLineRender, WithTheMessageLogTheConsoleShowsThemNewestAtTheBottom) {
  g_app.use_verbose = true;
  press_alt_and_draw();
  press_alt_and_draw();
  EXPECT_LT(find(24, 44, yellow).right, 0);
  // The newest line stands on the bottom row of the console (bottom at -0.99 H, 478), the one
  // before 0.1 higher (24 pixels).
  const extent newest = find(459, 479, white);
  const extent older = find(435, 458, white);
  ASSERT_GE(newest.right, 0);
  ASSERT_GE(older.right, 0);
  EXPECT_NEAR(newest.width(), text_width(font_bold_18, "Simulation is restored"), 3);
  EXPECT_NEAR(older.width(), text_width(font_bold_18, "Simulation is paused"), 3);
  EXPECT_NEAR(newest.left, 7, 3);  // -0.98 W
}

TEST_F(StatusLineRender, WithTheLineOffAPendingTextStillShowsOnABoxSizedByItAlone) {
  g_app.use_verbose = false;
  g_scene_proxie.status_mode = 0;
  const char* text = "Auto Save 12:00:00";
  g_scene_proxie.status_text = text;
  draw();
  const extent message = find(24, 44, yellow);
  ASSERT_GE(message.right, 0) << "nothing yellow";
  EXPECT_NEAR(message.width(), text_width(font_bold, text), 3);
  EXPECT_LT(find(4, 23, white).right, 0) << "no line above it";
  // The box runs from 0.02 in from the left edge to 0.025 a character + 0.1 in from it: 6 to 176
  // pixels for 18 characters.
  const extent box = find(30, 30, blue_box);
  ASSERT_GE(box.right, 0) << "no box";
  EXPECT_NEAR(box.left, 6, 2);
  EXPECT_NEAR(box.right, static_cast<int>(320 * (0.025 * 18 + 0.1)), 3);
}

TEST_F(StatusLineRender, TheConsoleShowsTheTenNewestLines) {
  g_app.use_verbose = true;
  for (int i = 1; i <= 12; ++i) g_scene_proxie.push_message("line " + std::to_string(i));
  draw();
  // Ten rows 0.1 (24 pixels) apart up from the newest at the bottom, and nothing white above the
  // tenth (below the status line's frame rate).
  const extent newest = find(455, 479, white);
  const extent lines = find(50, 479, white);
  ASSERT_GE(newest.right, 0);
  EXPECT_NEAR(lines.top, newest.top - 9 * 24, 3);
}

// The long readout with the camera's overlay on: its compass ribbon stands at the top's middle
// (from 160 to 480 pixels across here), and the line goes on in rows left of it instead of under
// it, each row showing.
TEST_F(StatusLineRender, TheReadoutStaysLeftOfTheCompassRibbonInRows) {
  g_app.see_controls = true;
  g_scene_proxie.camera_info_hold = 0;
  auto picture = [this](int mode) {
    g_scene_proxie.status_mode = mode;
    draw();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px;
  };
  const std::vector<std::uint32_t> without = picture(0), with = picture(2);
  extent line;
  for (int y = 0; y < H / 2; ++y)
    for (int x = 0; x < W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * W + x);
      if (with[i] == without[i]) continue;
      line.left = std::min(line.left, x), line.right = std::max(line.right, x);
      line.top = std::min(line.top, y), line.bottom = std::max(line.bottom, y);
    }
  ASSERT_GE(line.right, 0) << "the line draws";
  EXPECT_LT(line.right, 160) << "left of the ribbon";
  EXPECT_GT(line.bottom - line.top, 2 * 19) << "in more rows than one";
  const std::string text = status_line_text({.mode = 2, .fps = 25, .time_of_day = 10});
  EXPECT_GT(text_width(font_bold, text.c_str()), 160) << "the whole readout would reach the ribbon";
}

TEST_F(StatusLineRender, NothingIsDrawnWhileTheMenuIsUpAndTheTextWaits) {
  g_app.use_verbose = false;
  g_app.in_menu = true;
  g_scene_proxie.status_text = "Simulation is paused";
  draw();
  EXPECT_LT(find(0, 60, white).right, 0);
  EXPECT_LT(find(24, 44, yellow).right, 0);
  EXPECT_EQ(g_scene_proxie.status_text, "Simulation is paused");
  g_app.in_menu = false;
  draw();
  EXPECT_GE(find(24, 44, yellow).right, 0);
}

}  // namespace
