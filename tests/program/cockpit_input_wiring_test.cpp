// The program's own links to the current vehicle's cockpit: a joystick button reaches its vehicle
// action through the input manager's runner (and "AP SETTINGS" the scene's window table), and the
// main window's mouse takes, drags and lets go of a cockpit control through the world's routing.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/input_manager.h"
#include "gui/gui.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/always_hit.h"
#include "support/app_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

void autopilot_window(gui_window*, int) {}

class CockpitInputWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_status_ = g_scene_proxie.status_text;
    saved_windows_ = g_scene.windows;
    saved_style_ = g_gui.style;
    saved_panels_ = g_panel_factory;
    // The tests' panels are stand-ins: only the entries a test fills reach them.
    g_panel_factory = {};
    saved_nudge_ = g_scene_proxie.control_click_nudge;
    saved_now_ = g_scene_proxie.now_ms;
    std::snprintf(boat.name, sizeof boat.name, "%s", "launch");
    give_frames(boat);
    boat.type = vehicle_type::boat;
    g_scene.vehicles[0] = &boat;
    g_scene.vehicle_count = 1;
    g_scene.current_vehicle = &boat;
  }
  void TearDown() override {
    for (frame*& f : boat.part_frames) f = nullptr;
    boat.panel = nullptr;
    g_panel_factory = saved_panels_;
    g_scene_proxie.control_click_nudge = saved_nudge_;
    g_scene_proxie.now_ms = saved_now_;
    g_scene.current_vehicle = nullptr;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    g_gui.close_child(autopilot_window);
    g_gui.style = saved_style_;
    g_scene.windows = saved_windows_;
    g_scene_proxie.status_text = saved_status_;
    reset_input_state();
    null_window_test::TearDown();
  }

  vehicle boat;

 private:
  std::string saved_status_;
  scene::window_table saved_windows_;
  int saved_style_ = 0;
  panel_factory saved_panels_;
  float saved_nudge_ = 0;
  std::int32_t saved_now_ = 0;
};

void mouse(std::uint32_t message, std::uintptr_t buttons, int x, int y) {
  main_wnd_proc(nullptr, message, buttons, static_cast<std::intptr_t>((y << 16) | x));
}

TEST_F(CockpitInputWiring, AJoystickButtonRunsTheCurrentVehiclesAction) {
  input_manager& in = g_input_manager;
  const auto saved_assign = std::to_array(in.button_assign);
  const auto saved_repeat = std::to_array(in.button_repeat_ms);
  in.button_assign[21] = 0x0101;  // PROP PITCH UP on button 1 of joystick 0
  in.button_repeat_ms[21] = 100;
  in.button_assign[17] = 0x0102;  // AP SETTINGS on button 2
  in.button_repeat_ms[17] = 300;
  g_gui.style = style_panel;  // a root that takes child windows
  g_scene.windows.marine_autopilot = autopilot_window;
  boat.prop_pitch = 0.5f;

  EXPECT_TRUE(in.run_joystick_action(0x0101, 200));
  EXPECT_FLOAT_EQ(boat.prop_pitch, 0.55f);
  EXPECT_EQ(g_scene_proxie.status_text, "Pitch 55%");
  EXPECT_TRUE(in.run_joystick_action(0x0102, 400));
  const gui_window* window = g_gui.find_child_by_callback(autopilot_window);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->open);
  EXPECT_TRUE(in.run_joystick_action(0x0102, 400));
  EXPECT_FALSE(window->open);

  std::copy(saved_assign.begin(), saved_assign.end(), in.button_assign);
  std::copy(saved_repeat.begin(), saved_repeat.end(), in.button_repeat_ms);
}

TEST_F(CockpitInputWiring, TheMainWindowsMouseTakesDragsAndLetsGoOfACockpitControl) {
  always_hit lever;
  boat.part_frames[48] = &lever;  // a throttle lever
  boat.throttle = 0.5f;
  g_scene_proxie.now_ms += 1000;  // no double click, which would centre the lever on release
  mouse(msg::left_down, mouse_flag_left, 100, 120);
  EXPECT_TRUE(g_scene_proxie.control_picked);
  EXPECT_EQ(boat.selected_control, 2);
  mouse(msg::mouse_move, mouse_flag_left, 100, 90);  // 30 pixels up
  EXPECT_FLOAT_EQ(boat.throttle, 0.6f);
  mouse(msg::left_up, 0, 100, 90);
  EXPECT_FALSE(g_scene_proxie.control_picked);
  EXPECT_EQ(boat.selected_control, 0);

  // Nothing under the cursor: nothing taken, and the drag moves nothing.
  boat.part_frames[48] = nullptr;
  g_scene_proxie.now_ms += 1000;
  mouse(msg::left_down, mouse_flag_left, 100, 120);
  EXPECT_FALSE(g_scene_proxie.control_picked);
  mouse(msg::mouse_move, mouse_flag_left, 100, 20);
  EXPECT_FLOAT_EQ(boat.throttle, 0.6f);
  mouse(msg::left_up, 0, 100, 20);
}

// The cockpit panel of the vehicle: its instrument is picked first, a switch steps on each click
// (the drag input nudged up, then down), and the pointer without a button hovers its windows.
TEST_F(CockpitInputWiring, TheVehiclesPanelTakesThePressAndAClickStepsItsSwitch) {
  int stand_in = 0;
  boat.panel = reinterpret_cast<panel*>(&stand_in);
  std::string seen;
  g_panel_factory.pick = [&](panel&, int x, int y, std::uint32_t) {
    seen += "pick " + std::to_string(x) + "," + std::to_string(y) + "; ";
    return true;
  };
  g_panel_factory.picked_command = [](panel&) { return 80; };  // the engine switch
  g_panel_factory.has_pick = [](panel&) { return true; };
  g_panel_factory.turn_knob = [&](panel&, int, int, std::uint32_t, float vertical, float) {
    seen += "knob " + std::to_string(static_cast<int>(std::lround(vertical * 10))) + "; ";
  };
  g_panel_factory.hover_windows = [&](panel&, int x, int y) {
    seen += "hover " + std::to_string(x) + "," + std::to_string(y) + "; ";
  };
  g_panel_factory.release_pick = [&](panel&) { seen += "release; "; };
  g_scene_proxie.control_click_nudge = 0.1f;
  g_scene_proxie.now_ms += 1000;

  mouse(msg::left_down, mouse_flag_left, 40, 50);
  EXPECT_EQ(boat.engine_on, 1);
  EXPECT_STREQ(boat.control_name, "Engine");
  mouse(msg::left_up, 0, 40, 50);
  mouse(msg::mouse_move, 0, 41, 52);
  g_scene_proxie.now_ms += 1000;
  mouse(msg::left_down, mouse_flag_left, 40, 50);
  EXPECT_EQ(boat.engine_on, 0);
  mouse(msg::left_up, 0, 40, 50);
  // A press first lets the last pick go, as the button's release does.
  EXPECT_EQ(seen,
            "release; pick 40,50; knob 1; release; hover 41,52; release; pick 40,50; knob -1; release; ");
}

}  // namespace
