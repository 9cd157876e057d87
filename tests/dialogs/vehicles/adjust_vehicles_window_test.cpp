// Adjust Vehicles worked as a user works it: the list's lines and their rebuild, the readouts and
// sliders against the selected vehicle, the buttons' requests and actions, and the replays saved
// under a typed name (one file name, ".rep" added) and loaded from a chosen file (the bundled
// ship's circuit plays; missing, foreign, short, cut and escaping files get the box).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/vehicles/vehicle_window_maths.h"
#include "dialogs/vehicles/vehicle_windows_fixture.h"

namespace adjust_vehicles_tests {

// Works the Adjust Vehicles window through clicks, drags and typed keys, and checks the scene's
// vehicles, the captions and the message box after each. SetUp wraps the base fixture's vehicle
// loader so that loaded vehicles also have a root element and a half-full tank, which the readout,
// loading and repair tests depend on. The tests select a vehicle by its line in the list, then
// press buttons or move sliders. Changes made directly to the scene are followed by a tick before
// the window is read.
class AdjustVehicles : public vehicle_windows_test {
 protected:
  void SetUp() override {
    vehicle_windows_test::SetUp();
    g_gui.procs.adjust_vehicles = adjust_vehicles_window_proc;
    types["ship"] = vehicle_type::boat;
    // The base loader is copied before the link is replaced. The new one calls the copy, so
    // reading the link inside it instead would call itself without end.
    const auto plain_load = g_scene.vehicle_links.load;
    g_scene.vehicle_links.load = [plain_load](vehicle& v, const char* folder, int slot) {
      if (!plain_load(v, folder, slot)) return false;
      v.root_element = new element;  // the vehicle's unload deletes it
      // An element as heavy as the vehicle reads as 100 % loading, and 1800 of 3600 as 50 % fuel.
      v.root_element->mass = v.mass;
      v.fuel_time = 3600;
      v.fuel = 1800;
      return true;
    };
    camera_at({0, 2, 0}, 0, 2);
  }
  gui_window* open_window() {
    gui_window* w = open(adjust_vehicles_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  static gui_window* list(gui_window* w) { return w->child_at(1); }
  // The sliders follow the list among the window's children, so row 0 is child 2 and row 3, the
  // throttle, is child 5.
  static gui_window* slider(gui_window* w, int row) { return w->child_at(2 + row); }
  // Finds the first label whose text begins with the given word, since the rest of a readout
  // changes with the vehicle. The result is empty when no label matches.
  static std::string caption(gui_window* w, const char* starts) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r && r->kind == kind_label && r->text && std::string(r->text).rfind(starts, 0) == 0)
        return r->text;
    return "";
  }
  vehicle& add(const char* name) {
    EXPECT_TRUE(g_scene.add_vehicle(name)) << name;
    return in_slot(g_scene.vehicle_count - 1);
  }
  static std::string bundled_replay() {
    // Binary mode keeps the recording's bytes as they are. A file that can't be opened gives an
    // empty string, which the size check in the load test catches.
    std::ifstream in(std::string(QUELMAR_RUNTIME_DIR) + "/replays/ship_circuit.rep", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // "Load Replay" and the file chosen in the box's list.
  static void load_replay(gui_window* w, const char* file) {
    press(w, "Load Replay");
    gui_window* box = window(message_box_window_proc);
    ASSERT_NE(box, nullptr);
    lay_out_window(box);
    click_line_text(box->last_child(), file);
    answer("Accept");
  }
};

TEST_F(AdjustVehicles, TheListMarksTheCurrentVehicleAndFollowsTheScene) {
  add("sloop");
  add("jeep");
  gui_window* w = open_window();
  EXPECT_EQ(lines(list(w)), (std::vector<std::string>{"1. sloop", "2. jeep"}));
  // No vehicle is current yet, so no line is marked or selected.
  EXPECT_EQ(list(w)->selected_list_index(), -1);
  g_scene.current_vehicle = &in_slot(1);
  tick(w);
  EXPECT_EQ(lines(list(w)), (std::vector<std::string>{"1. sloop", "2 > jeep"}));
  EXPECT_EQ(list(w)->selected_list_index(), 1);
  add("trawler");
  tick(w);
  EXPECT_EQ(lines(list(w)), (std::vector<std::string>{"1. sloop", "2 > jeep", "3. trawler"}));
  // The current jeep removed (the trawler takes its slot) and a cub added: the same current slot
  // and the same count, another vehicle.
  g_scene.remove_vehicle(1);
  ASSERT_TRUE(g_scene.add_vehicle("cub"));
  g_scene.current_vehicle = &in_slot(1);
  tick(w);
  // A window that compared only the vehicle count and the current slot would still show the old
  // names here.
  EXPECT_EQ(lines(list(w)), (std::vector<std::string>{"1. sloop", "2 > trawler", "3. cub"}));
}

TEST_F(AdjustVehicles, ReadoutsAndSlidersFollowTheSelectedVehicle) {
  vehicle& boat = add("sloop");
  vehicle& car = add("jeep");
  gui_window* w = open_window();
  // Worked values: -0.5 rad is 360 - 28.6 = 331 degrees, 100 m is 328.1 ft and 20 m/s is 38.9 kt.
  // A boat's throttle of 0..1 reads as -100..100 %, so 0.5 is 0 %, while the jeep's 0.5 reads as
  // 50 %.
  const struct {
    vehicle* v;
    float heading, throttle, altitude, speed;
    const char* heading_text;
    const char* throttle_text;
    const char* altitude_text;
    const char* speed_text;
  } cases[] = {
      {&boat, -0.5f, 0.5f, 100, 20, "Heading = 331 ~", "Throttle = 0.0 %", "Altitude = 328.1 ft", "Speed = 38.9 kt"},
      {&boat, 1.0f, 0.0f, 0, 0, "Heading = 57 ~", "Throttle = -100.0 %", "Altitude = 0.0 ft", "Speed = 0.0 kt"},
      {&car, 2 * 3.14159265f, 0.5f, 10, 1, "Heading = 360 ~", "Throttle = 50.0 %", "Altitude = 32.8 ft", "Speed = 1.9 kt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading_text);
    c.v->heading = c.heading, c.v->throttle = c.throttle, c.v->altitude = c.altitude, c.v->speed = c.speed;
    // The list follows slot order, so a vehicle's slot is also its line.
    click_line(list(w), c.v->vehicle_index);
    tick(w);
    EXPECT_EQ(caption(w, "Heading"), c.heading_text);
    EXPECT_EQ(caption(w, "Throttle"), c.throttle_text);
    EXPECT_EQ(caption(w, "Altitude"), c.altitude_text);
    EXPECT_EQ(caption(w, "Speed"), c.speed_text);
    EXPECT_EQ(caption(w, "Fuel"), "Fuel = 50.0 %");
    EXPECT_EQ(caption(w, "Loading"), "Loading = 100.0 %");
    // The slider holds the raw throttle for both kinds of vehicle: 0.5 puts it at 127.5 even where
    // the boat's caption says 0 %.
    EXPECT_NEAR(slider(w, 3)->slider_value(), 255 * c.throttle, 0.01);
    EXPECT_NEAR(slider(w, 6)->slider_value(), 127.5, 0.01);
  }
}

TEST_F(AdjustVehicles, HeadingDegreesTable) {
  const struct {
    // Negative angles gain a turn and larger ones lose it: 7 rad is 401.07 degrees, giving 41.07.
    // Exactly one turn stays 360 instead of becoming 0.
    float radians, degrees;
  } cases[] = {{0, 0}, {-0.5f, 331.352f}, {3.14159265f, 180}, {2 * 3.14159265f, 360}, {7, 41.07f}};
  for (const auto& c : cases) EXPECT_NEAR(dialogs::heading_degrees(c.radians), c.degrees, 0.01) << c.radians;
}

TEST_F(AdjustVehicles, SlidersWriteTheSelectedVehicle) {
  vehicle& v = add("cub");
  v.speed = 20;
  // The tilt is there so that the later check for a level frame has something to undo.
  v.mass_frame->set_orientation(0, 0.3f, 0.2f);  // pitched and rolled
  v.mass_frame->update_world();
  gui_window* w = open_window();
  click_line(list(w), 0);
  hold_slider(slider(w, 0), 51);  // height
  let_go();
  // The drag ends on a whole pixel, so the value reached is only close to the one asked for, and
  // the tolerance allows for that.
  EXPECT_NEAR(v.ap_altitude, 510, 5);
  // The frame's height is relative to the scene's moving origin, so origin_y is added to get the
  // altitude. The root element's world matrix must have followed in the same step.
  EXPECT_NEAR(v.mass_frame->get_y() + g_scene_proxie.origin_y, v.ap_altitude, 1e-3);
  EXPECT_NEAR(v.root_element->world.m[3][1], v.mass_frame->get_y(), 1e-3);
  hold_slider(slider(w, 1), 127.5f + 40);  // heading 1 rad
  let_go();
  EXPECT_NEAR(v.ap_heading, 1, 0.05);
  EXPECT_NEAR(v.mass_frame->get_heading(), v.ap_heading, 1e-3);
  EXPECT_NEAR(v.mass_frame->world.m[0][1], 0, 1e-4);  // levelled: no roll
  EXPECT_NEAR(v.mass_frame->world.m[2][1], 0, 1e-4);  // and no pitch
  EXPECT_NEAR(length(v.velocity), 20, 1e-3);
  // The speed of 20 is kept but turned to the new heading: a dot product above 19.9 leaves less
  // than 6 degrees between velocity and nose.
  EXPECT_GT(dot(v.velocity, v.mass_frame->get_forward()), 19.9f);
  hold_slider(slider(w, 3), 255);  // throttle
  let_go();
  // hold_slider drags past the end for 255, so the thumb stops at its limit and the throttle is
  // exactly 1, for both separate throttles too.
  EXPECT_FLOAT_EQ(v.throttle, 1);
  EXPECT_FLOAT_EQ(v.throttle1, 1);
  EXPECT_FLOAT_EQ(v.throttle2, 1);
  hold_slider(slider(w, 5), 255);  // loading
  let_go();
  // The top of the loading slider is 2.5 times the vehicle's own mass, and the weight must be
  // recomputed from it.
  EXPECT_NEAR(v.root_element->mass, 2.5f * v.mass, 1e-2);
  EXPECT_NEAR(v.weight, 2.5f * v.mass * 9.81f, 0.5);
}

TEST_F(AdjustVehicles, ButtonsAndTabsAskForTheirWindowsAndClose) {
  add("sloop");
  g_scene.attach_camera_to_vehicle(0, 0);
  const struct {
    const char* button;
    int request;
  } cases[] = {{"Adjust Box", 27},   {"Performance", 28}, {"Show Scripts", 42}, {"Show Parts", 52},
               {"Show Lights", 50},  {"Show Sails", 51},  {"Show Docking", 43}, {"Vehicles", 23},
               {"Adjust", 24},       {"Gallery", 41},     {"Views", 26},        {"Design", 39}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    gui_window* w = open_window();
    // Cleared each round so that the request left by the previous button can't satisfy the check.
    g_draw_2d.g_gui_request = 0;
    press(w, c.button);
    EXPECT_EQ(g_draw_2d.g_gui_request, c.request);
    EXPECT_FALSE(w->open);
    g_gui.close_child(adjust_vehicles_window_proc);
  }
  gui_window* w = open_window();
  press(w, "Create");
  EXPECT_EQ(g_draw_2d.g_gui_request, 40);
  // Create also drops the current vehicle, and the Design case below relies on that to have
  // nothing to work on.
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
  g_gui.close_child(adjust_vehicles_window_proc);
  // Design without a current vehicle and nothing selected.
  w = open_window();
  press(w, "Design");
  ASSERT_TRUE(box_open());
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Select your vehicle from the left side");
  EXPECT_TRUE(w->open);
}

TEST_F(AdjustVehicles, VehicleButtonsActOnTheSelectedLineOnly) {
  vehicle& v = add("sloop");
  v.fuel = 10;
  gui_window* w = open_window();
  // With no line selected these two presses change nothing and Save Replay asks for a selection.
  // The same buttons act once the line is clicked.
  press(w, "Refuel & Reload");
  press(w, "Auto Pilot");
  EXPECT_FLOAT_EQ(v.fuel, 10);
  EXPECT_EQ(v.auto_pilot, 0);
  press(w, "Save Replay");
  ASSERT_TRUE(box_open());
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Select your vehicle from the left side");
  answer("OK");
  click_line(list(w), 0);
  press(w, "Refuel & Reload");
  EXPECT_FLOAT_EQ(v.fuel, v.fuel_time);
  press(w, "Auto Pilot");
  EXPECT_EQ(v.auto_pilot, 1);
  press(w, "Engine");
  EXPECT_EQ(v.engine_on, 1);
  tick(w);
  EXPECT_STREQ(picture(w)->text, "Engine is ON\nVehicle is Ok");
  press(w, "Auto Pilot");
  EXPECT_EQ(v.auto_pilot, 0);
}

// "Break & Sink" wrecks the selected vehicle (once: a second press within a second of the crash
// does nothing), "Repair" mends it, and "Clear Replay" empties its recording only after "Yes".
TEST_F(AdjustVehicles, BreakAndSinkRepairAndClearReplayActOnTheSelectedVehicle) {
  vehicle& other = add("sloop");
  vehicle& v = add("ship");
  // Both vehicles get the same counts, so the sloop shows whether an action reached more than the
  // selected line.
  for (vehicle* r : {&other, &v}) r->replay_count = r->track_count = 40;
  g_scene_proxie.now_ms = 100000;
  gui_window* w = open_window();
  click_line(list(w), 1);

  press(w, "Break & Sink");
  EXPECT_EQ(v.crashed, 1);
  EXPECT_TRUE(v.root_element->broken);
  EXPECT_EQ(v.crash_time, 100000);
  // Half a second later is still inside the one-second pause, so the crash time must stay at
  // 100000 and not become 100500.
  g_scene_proxie.now_ms += 500;
  press(w, "Break & Sink");
  EXPECT_EQ(v.crash_time, 100000) << "within a second of the crash";
  EXPECT_EQ(other.crashed, 0) << "only the selected line's vehicle";

  press(w, "Repair");
  EXPECT_EQ(v.crashed, 0);
  EXPECT_FALSE(v.root_element->broken);
  EXPECT_EQ(v.crash_time, 0);

  press(w, "Clear Replay");
  ASSERT_TRUE(box_open());
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Clear replay for selected vehicle");
  answer("No");
  EXPECT_EQ(v.replay_count, 40);
  press(w, "Clear Replay");
  answer("Yes");
  EXPECT_EQ(v.replay_count, 0);
  EXPECT_EQ(v.track_count, 0);
  EXPECT_EQ(other.replay_count, 40);
}

TEST_F(AdjustVehicles, SaveReplayTakesOneFileNameAndAddsTheExtension) {
  add("sloop");
  tree.folder("replays");
  gui_window* w = open_window();
  click_line(list(w), 0);
  // A name without ".rep" gets it added, one that already contains it, even in the middle, is kept
  // as typed, and names with either kind of slash are refused.
  const struct {
    const char* typed;
    const char* file;  // empty: refused with a box
  } cases[] = {{"run1", "replays/run1.rep"}, {"run1.rep.old", "replays/run1.rep.old"}, {"..\\x", ""}, {"a/b", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    press(w, "Save Replay");
    gui_window* box = window(message_box_window_proc);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->find_rect(kind_edit_field)->text, "sloop_replay_000");
    type_into(box, box->find_rect(kind_edit_field), c.typed);
    answer("Accept");
    if (*c.file) {
      EXPECT_TRUE(tree.exists(c.file));
      EXPECT_FALSE(box_open());
    } else {
      ASSERT_TRUE(box_open());
      EXPECT_STREQ(g_draw_2d.msgbox_text, "The replay name must be one file name");
      // The refusal has to be answered before the next round can press Save Replay again.
      answer("OK");
    }
  }
  // From the replays folder "..\x" would land in the folder above, so this looks there for a stray
  // file.
  EXPECT_FALSE(tree.exists("x.rep"));
}

TEST_F(AdjustVehicles, LoadReplayAddsTheShipPlayingItOrShowsTheBox) {
  const vehicle_windows_support::index_entry installed[] = {{"ship", 11, 80}, {"sloop", 11, 9}};
  set_index(installed, std::size(installed));
  const std::string bundled = bundled_replay();
  ASSERT_GT(bundled.size(), 100u);
  std::string unknown = bundled;
  // Overwrites "ship" and the byte after it with five letters. The length and the rest of the
  // recording stay valid, so only the vehicle's name can be the reason for the refusal.
  unknown.replace(0, 5, std::string("yacht"));
  tree.file("replays/ship_circuit.rep", bundled);
  tree.file("replays/three.rep", "abc");
  tree.file("replays/cut.rep", bundled.substr(0, bundled.size() / 2));
  tree.file("replays/unknown.rep", unknown);
  tree.file("replays/noend.rep", std::string(60, 'a'));
  tree.file("replays/huge.rep", bundled);
  // The file still begins with a good recording and is grown to 1 GiB, so only its size is wrong.
  tree.grow("replays/huge.rep", 1ull << 30);
  platform::forget_listings();
  gui_window* w = open_window();
  // Too short for the name, cut short, recorded by a vehicle not installed, a name without an end,
  // and a file larger than any replay.
  for (const char* bad : {"three.rep", "cut.rep", "unknown.rep", "noend.rep", "huge.rep"}) {
    SCOPED_TRACE(bad);
    load_replay(w, bad);
    ASSERT_TRUE(box_open());
    EXPECT_STREQ(g_draw_2d.msgbox_text, "Replay could not be loaded");
    answer("OK");
    // A failed load must leave no half-added vehicle behind and announce nothing to the network.
    EXPECT_EQ(g_scene.vehicle_count, 0);
    EXPECT_TRUE(sent.empty());
  }
  // The good file comes last, in the same window, which shows that the failures before it left the
  // window working.
  load_replay(w, "ship_circuit.rep");
  EXPECT_FALSE(box_open());
  ASSERT_EQ(g_scene.vehicle_count, 1);
  EXPECT_STREQ(in_slot(0).name, "ship");
  EXPECT_EQ(in_slot(0).replay_playing, 1);
  EXPECT_STREQ(in_slot(0).replay_file, "replays\\ship_circuit.rep");
  EXPECT_EQ(sent, std::vector<int>{net::vehicle_added});
}

TEST_F(AdjustVehicles, ChosenNamesThatLeaveTheReplaysFolderAreRefused) {
  const vehicle_windows_support::index_entry installed[] = {{"ship", 11, 80}};
  set_index(installed, std::size(installed));
  // A valid recording, placed beside the replays folder, so that the refusal can come only from
  // the name.
  tree.file("elsewhere.rep", bundled_replay());
  gui_window* w = open_window();
  // The box's list offers only the folder's files; a reply naming another place is refused.
  press(w, "Load Replay");
  // The reply is written by hand and sent as an accepted answer, after the press has opened the
  // question it belongs to.
  std::snprintf(g_draw_2d.msgbox_reply, sizeof g_draw_2d.msgbox_reply, "..\\elsewhere.rep");
  g_draw_2d.msgbox_result = 1;
  w->send(gui_event::message_box_answer);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Replay could not be loaded");
  EXPECT_EQ(g_scene.vehicle_count, 0);
}

TEST_F(AdjustVehicles, RegisteredForItsRequest) {
  // SetUp has already registered the window, so it is cleared first; otherwise the check would
  // pass without link_dialogs doing anything.
  g_gui.procs.adjust_vehicles = nullptr;
  link_dialogs();
  EXPECT_EQ(g_gui.procs.adjust_vehicles, adjust_vehicles_window_proc);
}

}  // namespace adjust_vehicles_tests
