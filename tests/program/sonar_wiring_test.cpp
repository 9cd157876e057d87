// The program's echo sounder and sonar, followed through its own objects and links: the N key
// opens the sonar and Shift+N the echo sounder on the main screen's instance, the joystick's
// "ECHO" action opens the echo sounder, and a cockpit's echo-sounder and sonar instruments take
// their callbacks.
#include <gtest/gtest.h>

#include <functional>

#include "app/input_manager.h"
#include "gui/gui.h"
#include "navigation/naval_sonar.h"
#include "panels/instrument_windows.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class SonarWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_style_ = g_gui.style;
    g_gui.style = style_panel;  // the root as the resumed situation leaves it
    g_app.in_menu = false;      // null_window_test puts it back
  }
  void TearDown() override {
    g_gui.close_child(echo_sounder_window_proc);
    g_gui.close_child(sonar_window_proc);
    g_gui.style = saved_style_;
    shift_key(false);
    reset_input_state();
    null_window_test::TearDown();
  }
  static const char* title_of(gui_window_proc proc) {
    const gui_window* w = g_gui.find_child_by_callback(proc);
    if (!w || !w->open || !w->find_rect(kind_title_bar)) return nullptr;
    return w->find_rect(kind_title_bar)->text;
  }

 private:
  std::int32_t saved_style_ = 0;
};

TEST_F(SonarWiring, TheKeysAndTheJoystickOpenTheWindowsOnTheMainScreensInstance) {
  const struct {
    const char* what;
    std::function<void()> open;
    gui_window_proc proc;
    const char* title;
  } openers[] = {
      {"N", [] { main_wnd_proc(nullptr, msg::key_down, 'N', 0); }, sonar_window_proc, "ECHO SONAR"},
      {"Shift+N",
       [] {
         shift_key(true);
         main_wnd_proc(nullptr, msg::key_down, 'N', 0);
         shift_key(false);
       },
       echo_sounder_window_proc, "ECHO SOUND"},
      {"ECHO", [] { g_scene.run_joystick_world_action(37); }, echo_sounder_window_proc, "ECHO SOUND"},
  };
  for (const auto& o : openers) {
    SCOPED_TRACE(o.what);
    o.open();
    ASSERT_NE(title_of(o.proc), nullptr);
    EXPECT_STREQ(title_of(o.proc), o.title);
    EXPECT_EQ(&naval_sonar_of(g_gui.find_child_by_callback(o.proc)), &g_naval_sonar_child);
    EXPECT_EQ(g_naval_sonar_child.instance, 1);
    // Pressed again, the key closes it.
    o.open();
    EXPECT_EQ(title_of(o.proc), nullptr);
    g_gui.close_child(o.proc);
  }
  ASSERT_TRUE(g_instrument_window_callbacks.of_type);
  EXPECT_EQ(g_instrument_window_callbacks.of_type(207, true), echo_sounder_window_proc);
  EXPECT_EQ(g_instrument_window_callbacks.of_type(211, true), sonar_window_proc);
}

}  // namespace
