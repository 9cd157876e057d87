// A question waiting for its answer, followed through the program's own links: while the quit
// window or a message box waits, the main window's keys and presses go to it alone, and once it
// is answered or closed they reach the commands and the cockpit again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/main_window_keys.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class QuestionsWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_style_ = g_gui.style;
    saved_open_ = g_gui.open;
    saved_paused_ = g_app.paused;
    saved_targets_ = g_scene_proxie.mouse_targets;
    g_gui.style = style_panel;  // the root as a running situation leaves it
    g_gui.open = true;
  }
  void TearDown() override {
    for (gui_window_proc p : {weapons_panel_window_proc, quit_window_proc, message_box_window_proc})
      g_gui.close_child(p);
    g_gui.style = saved_style_;
    g_gui.open = saved_open_;
    g_app.paused = saved_paused_;
    g_scene_proxie.mouse_targets = saved_targets_;
    g_scene_proxie.gui_has_mouse = g_scene_proxie.control_picked = false;
    reset_input_state();
    null_window_test::TearDown();
  }
  static bool is_open(gui_window_proc p) { return main_screen_window_open(p); }
  static void press_key(int code) { press_main_window_key(code); }
  // A press and release of the left button at a pixel of the main window, far from the middle
  // where the questions stand.
  static void click_corner() {
    main_wnd_proc(nullptr, msg::left_down, mouse_flag_left, (10 << 16) | 10);
    main_wnd_proc(nullptr, msg::left_up, 0, (10 << 16) | 10);
  }

 private:
  std::int32_t saved_style_ = 0;
  bool saved_open_ = false, saved_paused_ = false;
  mouse_receivers saved_targets_;
};

// Behind "Do you really want to quit", Y opened the weapons panel (and No closed it again).
TEST_F(QuestionsWiring, WhileTheQuitQuestionWaitsTheKeysAreItsAlone) {
  press_key(27);  // Esc with no dialog open asks
  ASSERT_TRUE(is_open(quit_window_proc));
  ASSERT_TRUE(g_app.paused);
  for (int key : {'Y', 'G', 'W'}) {
    press_key(key);
    EXPECT_TRUE(is_open(quit_window_proc)) << static_cast<char>(key);
  }
  EXPECT_FALSE(is_open(weapons_panel_window_proc)) << "Y reached the commands behind the question";
  EXPECT_FALSE(is_open(g_scene.windows.gps)) << "G reached the commands behind the question";
  EXPECT_FALSE(is_open(g_gui.procs.weather_and_time)) << "W reached the commands behind the question";
  press_key(27);  // Esc closes the question alone, unanswered
  EXPECT_FALSE(is_open(quit_window_proc));
  EXPECT_FALSE(g_app.paused);
  press_key('Y');
  EXPECT_TRUE(is_open(weapons_panel_window_proc)) << "the keys reach the commands again";
}

// A message asked over an open window: Escape closes the message and leaves the window, Enter
// answers the message and not the window; a press anywhere else reaches no cockpit control.
TEST_F(QuestionsWiring, WhileAMessageWaitsPressesReachNothingBehindIt) {
  int picks = 0;
  scene_proxie& w = g_scene_proxie;
  w.mouse_targets.vehicle.exists = [] { return true; };
  w.mouse_targets.vehicle.pick_control = [&picks](int, int, std::uint32_t) {
    ++picks;
    return true;
  };
  press_key('Y');
  ASSERT_TRUE(is_open(weapons_panel_window_proc));
  const struct {
    const char* what;
    std::function<void()> answer;
  } ways[] = {
      {"Escape", [] { press_key(27); }},
      {"Enter", [] { press_key(13); }},
  };
  for (const auto& way : ways) {
    g_gui.message_box(nullptr, "Notice", "Something happened", 1, 0, nullptr);
    ASSERT_TRUE(is_open(message_box_window_proc)) << way.what;
    click_corner();
    EXPECT_EQ(picks, 0) << way.what << ": a press behind the message reached the cockpit";
    press_key('Y');
    EXPECT_TRUE(is_open(weapons_panel_window_proc)) << way.what << ": Y reached the commands behind the message";
    way.answer();
    EXPECT_FALSE(is_open(message_box_window_proc)) << way.what;
    EXPECT_TRUE(is_open(weapons_panel_window_proc)) << way.what << " went to the window behind the message";
  }
  press_key('Y');
  ASSERT_FALSE(is_open(weapons_panel_window_proc));
  click_corner();
  EXPECT_EQ(picks, 1) << "presses reach the cockpit again";
}

}  // namespace
