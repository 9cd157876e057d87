// The autopilot, Instant Replay and Script Manager windows in the running program on the bundled
// situation: the A key opens the marine pilot aboard the launch and the aviation pilot in the
// trainer, whose HDG and ten ">" turn the held heading and the aircraft after it; F8 opens the
// replay, whose Stop and slider move every vehicle back and whose closing lets them go on; F7
// lists the patrol boat's script with its running line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "gui/gui.h"
#include "navigation/nav_format.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace pilot_replay_script_program_tests {

class PilotReplayScriptProgram : public program_start {
 protected:
  PilotReplayScriptProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  static int index_of(const char* name, const char* script_name = nullptr) {
    const scene& s = g_scene;
    for (int i = 0; i < s.vehicle_count; ++i) {
      const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
      if (v && std::strcmp(v->name, name) == 0 &&
          (!script_name || std::strcmp(v->script_record->name, script_name) == 0))
        return i;
    }
    return -1;
  }
  static std::string title(const gui_window* w) {
    const gui_rect* t = w->find_rect(kind_title_bar);
    return t && t->text ? t->text : "";
  }
};

TEST_F(PilotReplayScriptProgram, TheAKeyOpensThePilotOfTheVehicleAndTheTrainerTurnsAsSet) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  ASSERT_STREQ(g_scene.current_vehicle->name, "launch");
  step(5);
  key('A');
  gui_window* marine = open_window(marine_autopilot_window_proc);
  ASSERT_NE(marine, nullptr) << "the launch is a surface vehicle";
  draw();
  EXPECT_EQ(title(marine), "Auto Pilot - launch");
  key('A');
  EXPECT_EQ(open_window(marine_autopilot_window_proc), nullptr) << "the key toggles";

  const int trainer = index_of("trainer");
  ASSERT_GE(trainer, 0);
  g_scene.detach_camera(false);
  g_scene.attach_camera_to_vehicle(trainer, 0);
  step(2);
  vehicle* v = g_scene.current_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_STREQ(v->name, "trainer");
  key('A');
  gui_window* w = open_window(aviation_autopilot_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  EXPECT_EQ(title(w), "Auto Pilot - trainer");
  // The trainer flies its circuit script: AP clears it, then HDG holds the present heading.
  click_button(w, "AP");
  if (!v->auto_pilot) click_button(w, "AP");
  ASSERT_EQ(v->auto_pilot, 1);
  EXPECT_EQ(v->script_record->command_count, 0);
  // The script may have left HDG on: the button then shows it, and a click switches it off.
  click_button(w, "HDG");
  if (!(v->ap_flags & 2)) click_button(w, "HDG");
  ASSERT_TRUE(v->ap_flags & 2);
  const float from = nav::heading_degrees(v->ap_heading + 0.001f);
  for (int i = 0; i < 10; ++i) click_button(w, ">");
  const float to = nav::heading_degrees(v->ap_heading);
  EXPECT_NEAR(to, std::fmod(std::trunc(from) + 10, 360.0f), 1e-3f) << "ten whole degrees on from " << from;
  // The aircraft follows: within a few seconds it heads within two degrees of the set heading.
  step(200);
  const float left = std::fabs(std::remainder(nav::heading_degrees(v->heading) - to, 360.0f));
  EXPECT_LT(left, 2) << "heading " << nav::heading_degrees(v->heading) << ", set " << to;
}

TEST_F(PilotReplayScriptProgram, ReplayMovesEveryVehicleBackAndClosingLetsThemGoOn) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  step(100);  // 5 s of records
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_GT(launch->replay_count, 3);
  key(119);  // F8
  gui_window* w = open_window(instant_replay_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  const vec3 now_at = launch->mass_frame->get_position();
  click_button(w, "Stop");
  step(1);
  int moved = 0, with_records = 0;
  for (int i = 0; i < g_scene.vehicle_count; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)];
    if (!v || v->replay_count <= 1) continue;
    ++with_records;
    EXPECT_EQ(v->replay_mode, 1) << v->name;
    if (v->replay_index < v->replay_count - 1) ++moved;
  }
  EXPECT_GT(with_records, 3);
  EXPECT_EQ(moved, with_records) << "every vehicle with records went back";
  const vec3 back_at = launch->mass_frame->get_position();
  EXPECT_GT(length(back_at - now_at), 0.5f) << "the launch is shown where it was";
  step(20);
  EXPECT_LT(length(launch->mass_frame->get_position() - back_at), 1e-3f) << "held still while stopped";
  key(119);
  EXPECT_EQ(open_window(instant_replay_window_proc), nullptr);
  EXPECT_EQ(launch->replay_mode, 0);
  step(20);
  EXPECT_EQ(launch->replay_playing, 0);
}

// The slider takes the launch back to the start of its records and F8 hands it back to its
// physics there: neither jump is motion. The frame's displacement after each of the launch's
// steps (which cables and aiming guns read as its speed in the steps after it) and its elements'
// speeds stay those of a launch going at its recorded speed.
TEST_F(PilotReplayScriptProgram, AScrubAndACloseAreNoMotionOfTheLaunch) {
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  for (int i = 0; i < 10; ++i) key('6');  // THROTTLE UP
  step(200);
  const float fastest = length(launch->velocity) + 5;  // 5 m/s spared for its turn and roll
  const float frame_seconds = static_cast<float>(frame_interval(0)) / 1000;
  key(119);  // F8
  gui_window* w = open_window(instant_replay_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  const gui_window* slider = w->find_child(style_slider_h);
  ASSERT_NE(slider, nullptr);
  const gui_rect* t = slider->find_rect(kind_h_thumb);
  ASSERT_NE(t, nullptr);
  const vec3 was_at = launch->mass_frame->get_position();
  std::vector<float> shown;
  const vehicle_step_operations saved = g_vehicle_step_operations;
  g_vehicle_step_operations.sample_environment = [&shown, launch, sample = saved.sample_environment](vehicle& v) {
    sample(v);
    if (&v == launch) shown.push_back(length(v.mass_frame->displacement));
  };
  // The thumb dragged by the pointer to the left end, in steps as a hand moves.
  int x = 0, y = 0;
  client_pixel(w, t->x1 + t->offset_x + 0.03f, 0.5f * (t->y1 + t->y2), x, y);
  drag(x, y, -20, 0, 30);
  ASSERT_EQ(slider->slider_value(), 0);
  step(1);
  const float jump = length(launch->mass_frame->get_position() - was_at);
  key(119);
  const bool closed = open_window(instant_replay_window_proc) == nullptr;
  step(1);
  g_vehicle_step_operations = saved;
  ASSERT_GT(jump, 5) << "taken back to the start of its records";
  ASSERT_TRUE(closed);
  ASSERT_FALSE(shown.empty());
  for (float d : shown) EXPECT_LT(d, fastest * frame_seconds) << "jumped " << jump << " m";
  for (int i = 0; i < launch->element_count; ++i) {
    if (const element* e = launch->elements[static_cast<std::size_t>(i)]) {
      EXPECT_LT(length(e->velocity), fastest) << "element " << i;
    }
  }
}

TEST_F(PilotReplayScriptProgram, F7ListsThePatrolBoatsScriptWithItsRunningLine) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  const int patrol = index_of("launch", "patrol.txt");
  ASSERT_GE(patrol, 0);
  g_scene.detach_camera(false);
  g_scene.attach_camera_to_vehicle(patrol, 0);
  step(10);
  const vehicle* boat = g_scene.current_vehicle;
  ASSERT_EQ(boat, g_scene.vehicles[static_cast<std::size_t>(patrol)]);
  key(118);  // F7
  gui_window* w = open_window(script_manager_window_proc);
  ASSERT_NE(w, nullptr);
  step(3);
  draw();
  const gui_window* vehicles = w->child_at(1);
  const gui_window* listing = w->child_at(2);
  EXPECT_EQ(vehicles->count_list_lines(), g_scene.vehicle_count);
  EXPECT_EQ(vehicles->selected_list_index(), patrol) << "the current vehicle's line";
  ASSERT_GT(listing->count_list_lines(), 5);
  const char* first = nullptr;
  for (int i = 1; i <= listing->rect_count && !first; ++i)
    if (const gui_rect* r = listing->rect_at(i); r && r->kind == kind_list_line) first = r->text;
  EXPECT_STREQ(first, "verbal on") << "the file's lines without its comments";
  EXPECT_EQ(listing->selected_list_index(), boat->script_record->current) << "the running command highlighted";
}

}  // namespace pilot_replay_script_program_tests
