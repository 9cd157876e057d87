// The program's chart plotter, followed through its own objects and links: the M key, the
// joystick's map action and the world's navigation call open the chart window on the child
// object, a cockpit's chart instrument takes its callback, and the "External Map" window's root
// shows the chart on the root object while the window exists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "gui/gui.h"
#include "navigation/naval_map.h"
#include "panels/instrument_windows.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class ChartWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_child_ = std::make_unique<naval_map>(g_naval_map_child);
    saved_root_ = std::make_unique<naval_map>(g_naval_map_root);
    saved_style_ = g_gui.style;
    g_gui.style = style_panel;  // the root as the resumed situation leaves it
  }
  void TearDown() override {
    g_gui.close_child(chart_map_window_proc);
    g_gui.external_roots[1].close();
    g_gui.external_roots[1].callback = nullptr;
    g_gui.style = saved_style_;
    g_naval_map_child = *saved_child_;
    g_naval_map_root = *saved_root_;
    reset_input_state();
    null_window_test::TearDown();
  }

 private:
  std::unique_ptr<naval_map> saved_child_, saved_root_;
  std::int32_t saved_style_ = 0;
};

TEST_F(ChartWiring, TheKeyTheJoystickAndTheNavigationCallOpenTheChartOnTheChildObject) {
  const struct {
    const char* what;
    std::function<void()> open;
  } openers[] = {
      {"M key", [] { main_wnd_proc(nullptr, msg::key_down, 'M', 0); }},
      {"joystick map action", [] { g_scene.run_joystick_world_action(5); }},
      {"open_nav_window", [] { g_scene_proxie.open_nav_window(1, true); }},
  };
  for (const auto& o : openers) {
    o.open();
    const gui_window* w = g_gui.find_child_by_callback(chart_map_window_proc);
    ASSERT_NE(w, nullptr) << o.what;
    EXPECT_TRUE(w->open) << o.what;
    EXPECT_EQ(naval_map_of(w), &g_naval_map_child) << o.what;
    EXPECT_EQ(g_naval_map_child.window, w) << o.what;
    const gui_rect* title = w->find_rect(kind_title_bar);
    ASSERT_NE(title, nullptr) << o.what;
    g_gui.close_child(chart_map_window_proc);
  }
  // The key toggles: pressed twice, the window is closed again.
  main_wnd_proc(nullptr, msg::key_down, 'M', 0);
  main_wnd_proc(nullptr, msg::key_down, 'M', 0);
  EXPECT_FALSE(g_gui.find_child_by_callback(chart_map_window_proc)->open);
  // A cockpit's chart instrument opens the same window.
  ASSERT_TRUE(g_instrument_window_callbacks.of_type);
  EXPECT_EQ(g_instrument_window_callbacks.of_type(201, false), chart_map_window_proc);
}

TEST_F(ChartWiring, TheExternalMapWindowShowsTheChartOnTheRootObjectWhileItExists) {
  g_app.use_external_map = true;
  g_app.create_external_windows();
  ASSERT_NE(g_app.map_window, nullptr);
  gui_window& root = g_gui.external_roots[1];
  EXPECT_EQ(root.callback, chart_map_window_proc);
  EXPECT_EQ(naval_map_of(&root), &g_naval_map_root);
  EXPECT_EQ(g_naval_map_root.window, &root);
  EXPECT_NE(root.find_rect(kind_title_bar), nullptr) << "laid out as a chart";
  EXPECT_EQ(g_gui.external_roots[0].callback, nullptr) << "the other roots stay empty";

  g_app.use_external_map = false;
  g_app.create_external_windows();
  EXPECT_EQ(g_app.map_window, nullptr);
  EXPECT_FALSE(root.open);
}

}  // namespace
