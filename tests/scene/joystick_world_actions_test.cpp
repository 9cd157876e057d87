// The world side of the joystick-button actions on a scene of the test's own: view offsets, zoom
// with its status text, night vision, and the windows toggled through the scene's window table
// with or without the click sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "gui/gui.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The window callback is a plain function pointer and can't carry a fixture, so the events go to
// one list shared by the tests. SetUp and the window loop clear it before they rely on its
// content.
std::vector<int>& window_events() {
  static std::vector<int> events;
  return events;
}
// Besides recording, this function's address is the key by which window_open and close_child find
// the window among the GUI root's children.
void recording_window(gui_window*, int event) { window_events().push_back(event); }

// The scene under test belongs to the fixture, but the GUI, app and scene proxy objects are
// globals that outlive a test. What SetUp changes there is saved first and put back in TearDown.
class JoystickWorldActions : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_slots_ = g_scene_proxie.scene_sounds;
    saved_style_ = g_gui.style;
    saved_night_ = g_app.night_vision;
    saved_hud_ = g_app.hud_open;
    saved_in_menu_ = g_app.in_menu;
    saved_status_ = g_scene_proxie.status_text;
    g_app.in_menu = false;  // the buttons act in a running situation only
    g_scene_proxie.scene_sounds = s().sounds.data();
    // A failed ASSERT leaves SetUp at once and skips the test body, yet TearDown still runs. The
    // globals are therefore saved above this line, so that TearDown has real values to restore.
    ASSERT_TRUE(g_sound_manager.init());
    write_scene_sounds();
    s().load_sounds();
    // The main screen's root is a plain panel, which takes child windows.
    g_gui.style = style_panel;
    s().windows = {};
    s().mouse.view_pitch = s().mouse.view_heading = 0;
    s().main_camera.fov = s().main_camera.fov_value = 1;
    window_events().clear();
    // The result is dropped on purpose: the call moves seen_clicks_ to the end of the log, so a
    // test counts only its own clicks.
    clicks();
  }
  void TearDown() override {
    // The window goes while the root still has the panel style it was opened under.
    g_gui.close_child(recording_window);
    g_gui.style = saved_style_;
    g_app.night_vision = saved_night_;
    g_app.hud_open = saved_hud_;
    g_app.in_menu = saved_in_menu_;
    g_scene_proxie.status_text = saved_status_;
    g_scene_proxie.scene_sounds = saved_slots_;
    scene_test::TearDown();
  }
  // Click sounds played since the last call.
  int clicks() {
    // Slot 4 holds the click sound. Its log keeps growing, and seen_clicks_ marks how far it was
    // read: with 3 entries and a mark of 1, entries 1 and 2 are looked at. Reading consumes, so a
    // second call straight after gives 0.
    const auto* log = s().sounds[4]->buffer->command_log();
    int n = 0;
    for (std::size_t i = seen_clicks_; i < log->size(); ++i) n += (*log)[i] == "play once";
    seen_clicks_ = log->size();
    return n;
  }
  bool window_open() const {
    // A window that was never created and one that is closed both give false.
    const gui_window* w = g_gui.find_child_by_callback(recording_window);
    return w && w->open;
  }

 private:
  sound_buffer** saved_slots_ = nullptr;
  int saved_style_ = 0;
  bool saved_night_ = false, saved_hud_ = false, saved_in_menu_ = false;
  std::string saved_status_;
  std::size_t seen_clicks_ = 0;
};

TEST_F(JoystickWorldActions, ViewActionsStepTheMouseOffsetsWithoutWrapping) {
  struct row {
    int action;
    // The expected change of each angle; a zero also demands that the action leaves the other
    // angle alone.
    float heading, pitch;
  } rows[] = {{46, 0.1f, 0}, {47, -0.1f, 0}, {48, 0, 0.1f}, {49, 0, -0.1f}};
  for (const row& r : rows) {
    // Started just inside pi: the step may leave the range, only the keyboard's steps wrap.
    s().mouse.view_heading = s().mouse.view_pitch = 3.1f;
    s().run_joystick_world_action(r.action);
    // Action 46 goes from 3.1 to 3.2, past pi; a wrapped heading would come out near -3.08
    // instead.
    EXPECT_FLOAT_EQ(s().mouse.view_heading, 3.1f + r.heading) << r.action;
    EXPECT_FLOAT_EQ(s().mouse.view_pitch, 3.1f + r.pitch) << r.action;
  }
  EXPECT_EQ(clicks(), 0);
}

// The text is the normal field of view divided by the new one, with two decimals: 1 / 0.99 gives
// 1.01, 0.785 / 0.795 gives 0.99, and the limits give 1 / 0.01 = 100.00 and 1 / 2 = 0.50.
TEST_F(JoystickWorldActions, ZoomStepsWithinItsLimitsAndShowsTheFactor) {
  struct row {
    int action;
    float fov, normal_fov;
    float want_fov;
    const char* text;
  } rows[] = {
      {50, 1.0f, 1.0f, 0.99f, "Zoom = 1.01"},     // the wide view, one step narrower
      {50, 0.015f, 1.0f, 0.01f, "Zoom = 100.00"},  // never below 0.01
      {51, 0.785f, 0.785f, 0.795f, "Zoom = 0.99"},
      {51, 1.995f, 1.0f, 2.0f, "Zoom = 0.50"},  // never above 2
  };
  for (const row& r : rows) {
    s().main_camera.fov = r.fov;
    s().main_camera.fov_value = r.normal_fov;
    s().run_joystick_world_action(r.action);
    EXPECT_FLOAT_EQ(s().main_camera.fov, r.want_fov) << r.text;
    // The normal value is what the factor is measured against and what the reset returns to, so
    // zooming must not move it.
    EXPECT_FLOAT_EQ(s().main_camera.fov_value, r.normal_fov) << r.text;
    EXPECT_EQ(g_scene_proxie.status_text, r.text);
  }
}

TEST_F(JoystickWorldActions, ResetRestoresTheNormalViewWithoutAText) {
  s().main_camera.fov = 0.3f;
  s().main_camera.fov_value = 0.785f;
  s().mouse.view_pitch = -0.4f;
  s().mouse.view_heading = 2.5f;
  // A marker text: if it is still there after the reset, the action wrote no status.
  g_scene_proxie.status_text = "before";
  s().run_joystick_world_action(52);
  EXPECT_FLOAT_EQ(s().main_camera.fov, 0.785f);
  EXPECT_EQ(s().mouse.view_pitch, 0);
  EXPECT_EQ(s().mouse.view_heading, 0);
  EXPECT_EQ(g_scene_proxie.status_text, "before");
}

TEST_F(JoystickWorldActions, NightVisionToggles) {
  g_app.night_vision = false;
  s().run_joystick_world_action(53);
  EXPECT_TRUE(g_app.night_vision);
  // The second press tells a toggle from an action that merely switches on.
  s().run_joystick_world_action(53);
  EXPECT_FALSE(g_app.night_vision);
}

TEST_F(JoystickWorldActions, HeldZoomRepeatsOnlyAfterItsDelay) {
  auto im = std::make_unique<input_manager>();
  // This manager is the test's own, so its world target has to be pointed at the scene by hand
  // before a button can reach it.
  im->targets.world_joystick_action = [this](int a) { s().run_joystick_world_action(a); };
  im->button_assign[50] = 0x0102;  // joystick 1, button 2
  s().main_camera.fov = 0.03f;
  EXPECT_FALSE(im->run_joystick_action(0x0102, 16));  // the delay must have passed, strictly
  EXPECT_FLOAT_EQ(s().main_camera.fov, 0.03f);
  // The steps run 0.03, 0.02, 0.01 and then stay at the limit. The last two presses still return
  // true, because the result says that the action ran and not that the view changed.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(im->run_joystick_action(0x0102, 17));
  EXPECT_FLOAT_EQ(s().main_camera.fov, 0.01f);
}

TEST_F(JoystickWorldActions, WindowActionsToggleTheirTableEntry) {
  using entry = gui_window_proc scene::window_table::*;
  struct row {
    int action;
    entry window;
    int clicks;
  } rows[] = {
      {2, &scene::window_table::hud, 1},
      {4, &scene::window_table::external_camera, 0},  // the only silent one
      {5, &scene::window_table::chart_map, 1},
      {8, &scene::window_table::gps, 1},
      {9, &scene::window_table::keys_and_controls, 1},
      {36, &scene::window_table::telescope, 1},
      {37, &scene::window_table::echo_sounder, 1},
      {38, &scene::window_table::radar, 1},
      {39, &scene::window_table::aviation_radar, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.action);
    // With the rest of the table empty, an action that picks a wrong entry finds no callback and
    // opens nothing, which the next checks notice.
    s().windows = {};
    s().windows.*r.window = recording_window;
    window_events().clear();
    s().run_joystick_world_action(r.action);
    EXPECT_TRUE(window_open());
    EXPECT_EQ(window_events(), std::vector<int>{gui_event::open});
    EXPECT_EQ(clicks(), r.clicks);
    s().run_joystick_world_action(r.action);
    EXPECT_FALSE(window_open());
    // Closing has to click just as opening did, and the silent action stays silent both ways.
    EXPECT_EQ(clicks(), r.clicks);
    // The rows share one callback, so a closed window left among the children would be found again
    // by the next row instead of a new one being opened.
    g_gui.close_child(recording_window);
  }
}

TEST_F(JoystickWorldActions, HudFlagFollowsTheHudWindow) {
  s().windows.hud = recording_window;
  s().run_joystick_world_action(2);
  EXPECT_TRUE(g_app.hud_open);
  s().run_joystick_world_action(2);
  EXPECT_FALSE(g_app.hud_open);
  s().run_joystick_world_action(2);  // closed, brought back
  EXPECT_TRUE(g_app.hud_open);
}

TEST_F(JoystickWorldActions, AnEmptyEntryOnlyClicks) {
  // SetUp emptied the window table, so action 5 finds no callback for the chart map. The child
  // count is compared with its value before the press.
  const int children = g_gui.child_count;
  s().run_joystick_world_action(5);
  EXPECT_EQ(clicks(), 1);
  EXPECT_EQ(g_gui.child_count, children);
  EXPECT_TRUE(window_events().empty());
}

// Unlike the tests above, this one goes through the program's global input manager and scene,
// whose values it saves and restores itself.
TEST_F(JoystickWorldActions, TheProgramSendsAButtonToTheCurrentVehicleThenToTheWorld) {
  const auto saved_action = g_vehicle_operations.joystick_action;
  vehicle* const saved_vehicle = g_scene.current_vehicle;
  const float saved_fov = g_scene.main_camera.fov, saved_normal = g_scene.main_camera.fov_value;
  const std::uint16_t saved_code = g_input_manager.button_assign[50];
  constexpr int code = 0x0305;  // joystick 3, button 5: no other action has it

  vehicle v;
  std::vector<float> fov_seen_by_vehicle;
  g_vehicle_operations.joystick_action = [&](vehicle& who, int action) {
    EXPECT_EQ(&who, &v);
    EXPECT_EQ(action, 50);
    // Noting the field of view at the moment of the call is what proves the order: 1.0 means that
    // the world had not zoomed yet, 0.99 would mean that it had.
    fov_seen_by_vehicle.push_back(g_scene.main_camera.fov);
  };
  g_input_manager.button_assign[50] = code;
  g_scene.main_camera.fov = g_scene.main_camera.fov_value = 1;
  g_scene.current_vehicle = &v;
  EXPECT_TRUE(g_input_manager.run_joystick_action(code, 17));
  EXPECT_EQ(fov_seen_by_vehicle, std::vector<float>{1.0f});  // before the world zoomed
  EXPECT_FLOAT_EQ(g_scene.main_camera.fov, 0.99f);
  g_scene.current_vehicle = nullptr;  // free camera: the world still acts
  EXPECT_TRUE(g_input_manager.run_joystick_action(code, 17));
  EXPECT_EQ(fov_seen_by_vehicle.size(), 1u);
  EXPECT_FLOAT_EQ(g_scene.main_camera.fov, 0.98f);

  // Only EXPECT is used above, which never leaves the test early, so these lines are reached even
  // after a failure. The recorder refers to locals of this test and must be replaced before they
  // go.
  g_input_manager.button_assign[50] = saved_code;
  g_scene.current_vehicle = saved_vehicle;
  g_scene.main_camera.fov = saved_fov;
  g_scene.main_camera.fov_value = saved_normal;
  g_vehicle_operations.joystick_action = saved_action;
}

}  // namespace
