// The keyboard's vehicle actions: every action with its effect, its sound (click, check or change)
// and its status text, the actions the vehicle lacks the equipment for, the clamps under many
// presses, the view point key that needs Shift, and the codes that are not the vehicle's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/vehicle_key_actions.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;
// Presses key actions by number on a small vehicle record and compares what changed: fields,
// sounds, the status text and calls to outside services. Most cases are table rows that run()
// plays on a fresh record, one press each; the later tests call press() and let the state build up
// over many presses. The services, the animation switch and the origin height are globals, so the
// fixture saves them, swaps in handlers that write to a call list, and puts them back. The sound
// constants are slot numbers, with -1 matching no slot.
constexpr int click = 27, check = 28, change = 29, silent = -1;

// One press and what must come of it. Either function may be left as {} and is then skipped;
// before prepares the record, after checks it, and the other fields are compared by run().
struct key_case {
  const char* name;
  int action;
  std::function<void(vehicle&)> before;
  std::function<void(const vehicle&)> after;
  int sound;         // the slot that plays once, or silent
  const char* text;  // the status text, "" for none
  // A row that leaves this out expects no service call, so an unwanted call fails as well as a
  // missing one.
  strings services = {};
};

// Holds the record under test together with the globals it touches. The service handlers capture
// this fixture, so they must not stay installed after it is gone.
class KeyActions : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    saved_services_ = g_vehicle_key_services;
    saved_animation_ = g_app.animation_on;
    saved_origin_y_ = g_scene_proxie.origin_y;
    // With the origin at zero, a frame placed at height 300 also reads as 300 in the auto pilot
    // case.
    g_scene_proxie.origin_y = 0;
    // A reference, so the assignments below replace the live handlers and not those of a copy.
    vehicle_key_services& s = g_vehicle_key_services;
    s.toggle_dock_or_hook = [this](vehicle&) { calls.push_back("dock or hook"); };
    // Notes the docked value at the moment of the call: "dock state 1" proves that the field had
    // changed before the service ran.
    s.reapply_dock_state = [this](vehicle& of) { calls.push_back("dock state " + std::to_string(of.docked)); };
    s.cycle_weapon_station = [this](vehicle&) { calls.push_back("cycle weapon"); };
    s.fire_weapon = [this](vehicle&, bool free_shot) { calls.push_back(free_shot ? "free shot" : "shot"); };
    s.toggle_spinnaker = [this](vehicle& of) {
      // The status text is noted inside the call, which turns the order of the two, text first and
      // service second, into something a row can check.
      calls.push_back("spinnaker " + std::to_string(of.spinnaker) + " after '" + g_scene_proxie.status_text + "'");
    };
    s.update_sails = [this](vehicle& of) {
      char text[64];
      // One decimal is enough for sails that move by tenths, and it hides float noise such as 0.6
      // held as 0.60000002.
      std::snprintf(text, sizeof text, "sails %.1f %.1f", static_cast<double>(of.main_sail),
                    static_cast<double>(of.jib_sail));
      calls.push_back(text);
    };
    // Comes last, so the first test starts with the handlers in place and an empty call list.
    fresh();
  }
  void TearDown() override {
    // Put back before the base class tears down, which ends the use of handlers that point into
    // this object.
    g_vehicle_key_services = saved_services_;
    g_app.animation_on = saved_animation_;
    g_scene_proxie.origin_y = saved_origin_y_;
    vehicle_state_test::TearDown();
  }

  // A new record with its frames and the three key sounds; no text, no calls.
  void fresh() {
    // Replaces the whole record, so default values count again for each row; several rows rely on
    // them, such as gear that starts down and sails that start fully set.
    v = std::make_unique<vehicle>();
    std::snprintf(v->name, sizeof v->name, "%s", "tug");
    // The view and auto pilot actions work on view_frame and mass_frame, so the record needs its
    // frames before a key is pressed.
    give_frames(*v);
    // Sounds are given to all three slots, not just the expected one, so that a wrong slot can be
    // seen to start.
    for (int slot : {click, check, change}) give_sound(slot);
    g_scene_proxie.status_text.clear();
    calls.clear();
  }
  // The action once, then what it did against the case.
  void run(const key_case& c) {
    SCOPED_TRACE(c.name);
    fresh();
    if (c.before) c.before(*v);
    // One press exactly; the checks after it count starts and calls, so a second press would break
    // them.
    v->on_key_action(c.action);
    if (c.after) c.after(*v);
    // Looks at all three slots: the expected one must have started once and the other two not at
    // all. For a silent row no slot matches, so all three must be 0.
    for (int slot : {click, check, change}) EXPECT_EQ(starts(slot), slot == c.sound ? 1 : 0) << "sound slot " << slot;
    EXPECT_EQ(g_scene_proxie.status_text, c.text);
    // Compares the whole list in order, not just whether a call was made.
    EXPECT_EQ(take_calls(), c.services);
  }
  // Presses without renewing the record, so the effects add up from call to call, and returns the
  // text left by the last press.
  std::string press(int action, int times = 1) {
    for (int i = 0; i < times; ++i) v->on_key_action(action);
    return g_scene_proxie.status_text;
  }

 private:
  vehicle_key_services saved_services_;
  bool saved_animation_ = false;
  float saved_origin_y_ = 0;
};

// The pieces of a case.
auto set(std::function<void(vehicle&)> f) { return f; }
// Hands the function back unchanged; it turns the lambda into a std::function and marks in the
// table which half of a row it is.
auto expect(std::function<void(const vehicle&)> f) { return f; }

// Equipment decides first: without an engine, flaps, gear or air brakes the key leaves the field,
// the sound and the text alone. With it, flaps and spoilers move one notch of 10 degrees, so notch
// 2 reads 20, and a press at the end of the range still sounds and shows the text.
TEST_F(KeyActions, TheBrakeEngineFlapGearHornLightAndSpoilerKeys) {
  const key_case cases[] = {
      {"PRESS BRAKES takes the full brake and lets the parking brake go", 14,
       set([](vehicle& r) { r.parking_brake = r.takeoff_push = 1, r.gear_max_kf = 0.6f; }),
       expect([](const vehicle& r) {
         // The brake takes the vehicle's own limit from gear_max_kf, 0.6 here, and not a fixed 1.
         EXPECT_FLOAT_EQ(r.brake, 0.6f);
         EXPECT_EQ(r.parking_brake, 0);
         EXPECT_EQ(r.takeoff_push, 0);
       }),
       silent, "Brakes"},
      {"TOGGLE BRAKES on an already set brake leaves it set", 15,
       set([](vehicle& r) { r.parking_brake = r.takeoff_push = 1; }),
       expect([](const vehicle& r) {
         // Both fields start at 1, and the press clears takeoff_push alone; parking_brake goes off
         // on a later press or by the brake key.
         EXPECT_EQ(r.parking_brake, 1);
         EXPECT_EQ(r.takeoff_push, 0);
       }),
       silent, "Parking Brakes ON, Press B to release"},
      {"TOGGLE CABLE is the moorings' key", 16, {}, {}, silent, "", {"dock or hook"}},
      {"TOGGLE ENGINE starts it", 17, set([](vehicle& r) { r.has_engine = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_on, 1); }), check, "Engine ON"},
      {"TOGGLE ENGINE stops it", 17, set([](vehicle& r) { r.has_engine = r.engine_on = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_on, 0); }), check, "Engine OFF"},
      {"TOGGLE ENGINE without an engine", 17, {}, expect([](const vehicle& r) { EXPECT_EQ(r.engine_on, 0); }),
       silent, ""},
      {"TOGGLE REVERSE reverses", 18, set([](vehicle& r) { r.has_engine = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 1); }), check, "Engine Reverse"},
      {"TOGGLE REVERSE goes forward", 18, set([](vehicle& r) { r.has_engine = r.engine_reverse = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 0); }), check, "Engine Forward"},
      {"TOGGLE REVERSE without an engine", 18, {}, expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 0); }),
       silent, ""},
      {"FLAPS DOWN one notch", 19, set([](vehicle& r) { r.has_flaps = 1, r.flaps = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 2); }), change, "Flaps 20~"},
      {"FLAPS DOWN at the last notch says it again", 19, set([](vehicle& r) { r.has_flaps = 1, r.flaps = 4; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 4); }), change, "Flaps 40~"},
      {"FLAPS UP at the first notch", 20, set([](vehicle& r) { r.has_flaps = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 0); }), change, "Flaps 0~"},
      {"FLAPS DOWN without flaps", 19, {}, expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 0); }), silent, ""},
      {"FLAPS UP without flaps", 20, set([](vehicle& r) { r.flaps = 2; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 2); }), silent, ""},
      {"TOGGLE GEAR raises it", 21, set([](vehicle& r) { r.has_gear = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 0); }), change, "Gear Up"},
      {"TOGGLE GEAR lowers it", 21, set([](vehicle& r) { r.has_gear = 1, r.gear_down = 0; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 1); }), change, "Gear Down"},
      {"TOGGLE GEAR without gear", 21, {}, expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 1); }), silent, ""},
      {"PLAY HORN on a boat sounds for a second", 22,
       set([](vehicle& r) { r.type = vehicle_type::boat, g_scene_proxie.now_ms = 5000; }),
       expect([](const vehicle& r) {
         // The clock reads 5000 ms and the horn is held for 1000 more, so the end time is 6000;
         // the car row gives 100 + 1000 = 1100 the same way.
         EXPECT_EQ(r.horn_until, 6000);
         EXPECT_EQ(r.horn_on, 1);
       }),
       silent, ""},
      {"PLAY HORN on a car", 22, set([](vehicle& r) { r.type = vehicle_type::land, g_scene_proxie.now_ms = 100; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.horn_until, 1100); }), silent, ""},
      {"PLAY HORN on an aircraft", 22, set([](vehicle& r) { r.type = vehicle_type::airplane; }),
       expect([](const vehicle& r) {
         // Aircraft are left out by type, so neither the end time nor the flag may move.
         EXPECT_EQ(r.horn_until, 0);
         EXPECT_EQ(r.horn_on, 0);
       }),
       silent, ""},
      {"TOGGLE LIGHTS on, every light with it", 23,
       set([](vehicle& r) { std::fill(std::begin(r.light_on), std::end(r.light_on), std::uint8_t{0}); }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.cockpit_light, 1);
         // The switches were all cleared first, so a count equal to the size of the array means
         // that the key itself set them, the last one included.
         EXPECT_EQ(std::count(std::begin(r.light_on), std::end(r.light_on), 1), vehicle::light_switches);
       }),
       click, "Cockpit light ON"},
      {"TOGGLE LIGHTS off", 23, set([](vehicle& r) { r.cockpit_light = 1; }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.cockpit_light, 0);
         // The light switches take the new cockpit_light value and are not flipped one by one,
         // which would leave a mixed set mixed.
         EXPECT_EQ(std::count(std::begin(r.light_on), std::end(r.light_on), 0), vehicle::light_switches);
       }),
       click, "Cockpit light OFF"},
      {"SPOILERS DOWN to the last notch", 24, set([](vehicle& r) { r.has_brakes = 1, r.spoilers = 5; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.spoilers, 6); }), change, "Spoilers 60~"},
      {"SPOILERS DOWN past the last notch", 24, set([](vehicle& r) { r.has_brakes = 1, r.spoilers = 6; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.spoilers, 6); }), change, "Spoilers 60~"},
      {"SPOILERS UP", 25, set([](vehicle& r) { r.has_brakes = 1, r.spoilers = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.spoilers, 0); }), change, "Spoilers 0~"},
      {"SPOILERS DOWN without air brakes", 24, {}, expect([](const vehicle& r) { EXPECT_EQ(r.spoilers, 0); }), silent,
       ""},
      {"TOGGLE WEAPON is the stations'", 26, {}, {}, silent, "", {"cycle weapon"}},
      {"SHOOT fires a shot that needs ammunition", 27, {}, {}, silent, "", {"shot"}},
  };
  // Rows do not depend on their order, since run() starts each from a fresh record.
  for (const key_case& c : cases) run(c);
}

TEST_F(KeyActions, TheTrimViewThrottleStickAndRudderKeys) {
  // The heights 1, 2 and 3 differ, so view_frame's y tells which view was taken.
  auto views = [](vehicle& r) {
    r.view_count = 3;
    r.views[0] = {0, 1, 0};
    r.views[1] = {0, 2, 0};
    r.views[2] = {0, 3, 0};
  };
  // Trim is held in radians and shown in degrees: -0.002 is -0.11 and reads -0.1, and the stop of
  // 0.2 is 11.46 and reads 11.5.
  const key_case cases[] = {
      {"TRIM DOWN", 28, {}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, -0.002f); }), click, "Trim -0.1 ~"},
      {"TRIM UP at the stop", 29, set([](vehicle& r) { r.trim = 0.2f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, 0.2f); }), click, "Trim 11.5 ~"},
      {"TRIM UP on a sailing vessel", 29, set([](vehicle& r) { r.has_sails = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.trim, 0); }), silent, ""},
      {"TOGGLE VIEW POINT without Shift", 30, set([=](vehicle& r) { views(r); }),
       expect([](const vehicle& r) { EXPECT_EQ(r.current_view, 0); }), silent, ""},
      {"SELECT VIEW POINT 2", 32, set([=](vehicle& r) { views(r); }),
       expect([](const vehicle& r) {
         // Views count from 0 in the record and from 1 in the text, so key 2 gives index 1 and the
         // height of views[1].
         EXPECT_EQ(r.current_view, 1);
         EXPECT_FLOAT_EQ(r.view_frame->get_local_y(), 2);
       }),
       click, "Viewpoint 2"},
      {"SELECT VIEW POINT 4 beyond the views is the default eye point", 34,
       set([=](vehicle& r) { views(r), r.current_view = 2, r.camera_y = 1.5f; }),
       expect([](const vehicle& r) {
         // Key 4 asks for index 3 with three views, which is out of range. It falls back to index
         // 0 and takes its height from camera_y, 1.5, and not from views[0], which holds 1.
         EXPECT_EQ(r.current_view, 0);
         EXPECT_FLOAT_EQ(r.view_frame->get_local_y(), 1.5f);
       }),
       click, "Viewpoint 1"},
      {"THROTTLE DOWN sets both engines", 35, set([](vehicle& r) { r.throttle = 0.5f, r.throttle1 = 0.9f; }),
       expect([](const vehicle& r) {
         // The common key works from throttle, 0.5 - 0.05 = 0.45, and copies the result over both
         // engines; the 0.9 in throttle1 is lost.
         EXPECT_FLOAT_EQ(r.throttle, 0.45f);
         EXPECT_FLOAT_EQ(r.throttle1, 0.45f);
         EXPECT_FLOAT_EQ(r.throttle2, 0.45f);
       }),
       silent, "Throttle 45%"},
      {"THROTTLE UP truncates the percentage", 36,
       set([](vehicle& r) { r.throttle = 0.625f, r.throttle1 = 0.2f, r.throttle2 = 0.9f; }),
       expect([](const vehicle& r) {
         // 0.625 + 0.05 = 0.675 reads 67 and not 68, because the percentage is cut and not
         // rounded.
         EXPECT_FLOAT_EQ(r.throttle1, 0.675f);
         EXPECT_FLOAT_EQ(r.throttle2, 0.675f);
       }),
       silent, "Throttle 67%"},
      {"PROP PITCH DOWN", 37, {}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.prop_pitch, 0.98f); }), silent,
       "Pitch 98%"},
      {"PROP PITCH UP at the stop", 38, {}, expect([](const vehicle& r) { EXPECT_EQ(r.prop_pitch, 1); }), silent,
       "Pitch 100%"},
      {"MIXTURE LEAN", 39, {}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.mixture, 0.98f); }), silent,
       "Mixture 98%"},
      {"MIXTURE RICH", 40, set([](vehicle& r) { r.mixture = 0.5f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.mixture, 0.52f); }), silent, "Mixture 52%"},
      {"STICK FOWARDS", 41, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stick_y, -0.05f);
         // The arrow keys also record what they moved: 1 after the stick, 2 after the throttle and
         // 3 after the rudder, as the rows below show.
         EXPECT_EQ(r.selected_control, 1);
       }),
       silent, ""},
      {"THROTTLE UP of the arrows selects the throttle", 42, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.throttle, 0.05f);
         EXPECT_EQ(r.selected_control, 2);
       }),
       silent, "Throttle 5%"},
      {"STICK BACKWARDS at the stop", 43, set([](vehicle& r) { r.stick_y = 1; }), expect([](const vehicle& r) {
         // At the stop the value stays at exactly 1, but the stick is still marked as the control
         // in use.
         EXPECT_EQ(r.stick_y, 1);
         EXPECT_EQ(r.selected_control, 1);
       }),
       silent, ""},
      {"THROTTLE DOWN of the arrows at idle", 44, {}, expect([](const vehicle& r) {
         EXPECT_EQ(r.throttle, 0);
         EXPECT_EQ(r.selected_control, 2);
       }),
       silent, "Throttle 0%"},
      {"STICK LEFT", 45, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stick_x, -0.05f);
         EXPECT_EQ(r.selected_control, 1);
       }),
       silent, ""},
      {"RUDDER LEFT", 46, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.rudder, -0.05f);
         EXPECT_EQ(r.selected_control, 3);
       }),
       silent, ""},
      {"STICK RIGHT", 47, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stick_x, 0.05f);
         EXPECT_EQ(r.selected_control, 1);
       }),
       silent, ""},
      {"RUDDER RIGHT", 48, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.rudder, 0.05f);
         EXPECT_EQ(r.selected_control, 3);
       }),
       silent, ""},
      {"CENTER STICK", 49,
       set([](vehicle& r) {
         // All eight controls start off centre, so one that the reset forgets keeps its 0.4 and
         // fails.
         r.stick_x = r.stick_y = r.rudder = r.flow = r.bow_thruster = r.stern_thruster = r.azipod1 = r.azipod2 = 0.4f;
         r.flow_set = r.thrusters_set = 1;
         r.throttle = 0.7f, r.throttle1 = 0.1f, r.throttle2 = 0.2f;
         r.selected_control = 2;
       }),
       expect([](const vehicle& r) {
         for (float x : {r.stick_x, r.stick_y, r.rudder, r.flow, r.bow_thruster, r.stern_thruster, r.azipod1, r.azipod2})
           EXPECT_EQ(x, 0);
         // The two set flags have to be cleared with the values.
         EXPECT_EQ(r.flow_set, 0);
         EXPECT_EQ(r.thrusters_set, 0);
         // Centering spares the engines: throttle keeps its 0.7, and both engines are levelled to
         // it from 0.1 and 0.2.
         EXPECT_FLOAT_EQ(r.throttle, 0.7f);
         EXPECT_FLOAT_EQ(r.throttle1, 0.7f);
         EXPECT_FLOAT_EQ(r.throttle2, 0.7f);
         EXPECT_EQ(r.selected_control, 0);
       }),
       click, "Controls Reset"},
      {"ZERO THROTTLE on a boat stops at the middle", 50,
       set([](vehicle& r) { r.type = vehicle_type::boat, r.throttle = r.throttle1 = r.throttle2 = 0.9f; }),
       expect([](const vehicle& r) {
         // A boat's rest position is the middle of the range, 0.5, and not 0 as on the submarine
         // below.
         EXPECT_EQ(r.throttle, 0.5f);
         EXPECT_EQ(r.throttle1, 0.5f);
         EXPECT_EQ(r.throttle2, 0.5f);
       }),
       click, "Controls Reset"},
      {"ZERO THROTTLE on a submarine", 50,
       set([](vehicle& r) { r.type = vehicle_type::sub, r.throttle = r.throttle1 = 0.9f, r.selected_control = 2; }),
       expect([](const vehicle& r) {
         // A submarine goes to 0 although it is a vessel too, so the boat rule must not be widened
         // to it.
         EXPECT_EQ(r.throttle, 0);
         EXPECT_EQ(r.throttle1, 0);
         EXPECT_EQ(r.selected_control, 0);
       }),
       click, "Controls Reset"},
  };
  for (const key_case& c : cases) run(c);
}

// The left side is the one numbered 2 and the right the one numbered 1, for azipods and throttles
// alike. A change that pairs left with 1 breaks the rows for both sides.
TEST_F(KeyActions, TheAzipodEngineSailThrusterPilotDockDoorAnimationAndFoldingKeys) {
  const key_case cases[] = {
      {"AZIPOD L LEFT", 93, {}, expect([](const vehicle& r) {
         // The left azipod is azipod2 and marks control 51; the right one is azipod1 and marks 50.
         EXPECT_FLOAT_EQ(r.azipod2, -0.05f);
         EXPECT_EQ(r.selected_control, 51);
       }),
       silent, ""},
      {"AZIPOD L RIGHT past half a turn wraps", 94, set([](vehicle& r) { r.azipod2 = 3.12f; }),
       expect([](const vehicle& r) {
         // 3.12 + 0.05 = 3.17 is past pi, so a full turn is taken off, leaving about -3.113.
         // EXPECT_NEAR allows for the rounding of that subtraction.
         EXPECT_NEAR(r.azipod2, 3.17f - 2 * pi, 1e-5f);
         EXPECT_EQ(r.selected_control, 51);
       }),
       silent, ""},
      {"AZIPOD R LEFT past half a turn wraps", 95, set([](vehicle& r) { r.azipod1 = -3.12f; }),
       expect([](const vehicle& r) {
         // The mirror case: -3.17 is below -pi, so a full turn is added and about 3.113 is left.
         EXPECT_NEAR(r.azipod1, 2 * pi - 3.17f, 1e-5f);
         EXPECT_EQ(r.selected_control, 50);
       }),
       silent, ""},
      {"AZIPOD R RIGHT", 96, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.azipod1, 0.05f);
         EXPECT_EQ(r.azipod2, 0);
         EXPECT_EQ(r.selected_control, 50);
       }),
       silent, ""},
      {"LEFT THROTTLE UP", 97, set([](vehicle& r) { r.throttle = r.throttle2 = 0.5f; }),
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.throttle2, 0.55f);
         // A single engine's key leaves the common throttle where it was; the two meet again when
         // a common throttle key is pressed.
         EXPECT_EQ(r.throttle, 0.5f);
         EXPECT_EQ(r.selected_control, 35);
       }),
       silent, "Left Trottle 55%"},
      {"LEFT THROTTLE DOWN at idle", 98, {}, expect([](const vehicle& r) {
         EXPECT_EQ(r.throttle2, 0);
         EXPECT_EQ(r.selected_control, 35);
       }),
       silent, "Left Trottle 0%"},
      {"RIGHT THROTTLE UP at full", 99, set([](vehicle& r) { r.throttle1 = 1; }), expect([](const vehicle& r) {
         // Already full, so the step is clamped to exactly 1 while the text and the selected
         // control still follow the press.
         EXPECT_EQ(r.throttle1, 1);
         EXPECT_EQ(r.selected_control, 34);
       }),
       silent, "Right Trottle 100%"},
      {"RIGHT THROTTLE DOWN", 100, set([](vehicle& r) { r.throttle1 = 0.3f; }), expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.throttle1, 0.25f);
         EXPECT_EQ(r.throttle2, 0);
         EXPECT_EQ(r.selected_control, 34);
       }),
       silent, "Right Trottle 25%"},
      {"MAIN SAIL FREE from the centre eases to the right", 101, {}, expect([](const vehicle& r) {
         // A sail angle of 0 counts as the right side, so easing goes to +0.1. On the left it
         // grows the other way, and -1.45 - 0.1 is stopped at -1.5 in the next row.
         EXPECT_FLOAT_EQ(r.main_sail_angle, 0.1f);
         EXPECT_EQ(r.selected_control, 31);
       }),
       silent, ""},
      {"MAIN SAIL FREE on the left eases further left", 101, set([](vehicle& r) { r.main_sail_angle = -1.45f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.main_sail_angle, -1.5f); }), silent, ""},
      {"MAIN SAIL TIGHT near the centre passes to the other side", 102,
       set([](vehicle& r) { r.main_sail_angle = 0.05f; }), expect([](const vehicle& r) {
         // Tightening takes 0.1 toward the centre without stopping there: 0.05 - 0.1 = -0.05, so
         // the sail changes sides.
         EXPECT_FLOAT_EQ(r.main_sail_angle, -0.05f);
         EXPECT_EQ(r.selected_control, 31);
       }),
       silent, ""},
      {"JIB SAIL FREE", 103, set([](vehicle& r) { r.jib_angle = -0.5f; }), expect([](const vehicle& r) {
         // Easing moves away from the centre whatever the side, so a negative angle gets more
         // negative, -0.5 to -0.6.
         EXPECT_FLOAT_EQ(r.jib_angle, -0.6f);
         EXPECT_EQ(r.main_sail_angle, 0);
         EXPECT_EQ(r.selected_control, 32);
       }),
       silent, ""},
      {"JIB SAIL TRIGHT", 104, set([](vehicle& r) { r.jib_angle = -0.5f; }), expect([](const vehicle& r) {
         // The same start as the row above with the opposite key: toward the centre, -0.5 to -0.4.
         EXPECT_FLOAT_EQ(r.jib_angle, -0.4f);
         EXPECT_EQ(r.selected_control, 32);
       }),
       silent, ""},
      {"MAIN SAIL OPEN", 105, set([](vehicle& r) { r.main_sail = 0.5f; }), {}, change, "Main Sail 60%",
       {"sails 0.6 1.0"}},
      {"MAIN SAIL CLOSE when struck", 106, set([](vehicle& r) { r.main_sail = 0; }), {}, change, "Main Sail 0%",
       {"sails 0.0 1.0"}},
      {"JIB SAIL OPEN when set", 107, {}, {}, change, "Jib Sail 100%", {"sails 1.0 1.0"}},
      {"JIB SAIL CLOSE", 108, {}, {}, change, "Jib Sail 90%", {"sails 1.0 0.9"}},
      {"SPINNAKER TOGGLE sets it after the text", 109, {},
       expect([](const vehicle& r) { EXPECT_EQ(r.spinnaker, 1); }), silent, "Spinnaker ON",
       {"spinnaker 1 after 'Spinnaker ON'"}},
      {"SPINNAKER TOGGLE takes it in", 109, set([](vehicle& r) { r.spinnaker = 1; }), {}, silent, "Spinnaker OFF",
       {"spinnaker 0 after 'Spinnaker OFF'"}},
      {"BOW THRUSTER LEFT keeps the sign", 110, set([](vehicle& r) { r.bow_thruster = -0.2f; }),
       expect([](const vehicle& r) {
         // A leftward step is negative, -0.2 - 0.1 = -0.3, and the sign reaches the text as -30%.
         EXPECT_FLOAT_EQ(r.bow_thruster, -0.3f);
         EXPECT_EQ(r.thrusters_set, 1);
       }),
       silent, "Bow Thruster -30%"},
      {"BOW THRUSTER RIGHT past full", 111, set([](vehicle& r) { r.bow_thruster = 1.45f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.bow_thruster, 1.5f); }), silent, "Bow Thruster 150%"},
      {"STRERN THRUSTER LEFT at the stop", 112, set([](vehicle& r) { r.stern_thruster = -1.5f; }),
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stern_thruster, -1.5f);
         // The flag goes up even though the value could not move any further.
         EXPECT_EQ(r.thrusters_set, 1);
       }),
       silent, "Stern Thruster -150%"},
      {"STERN THRUSTER RIGHT", 113, {}, expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stern_thruster, 0.1f);
         EXPECT_EQ(r.bow_thruster, 0);
       }),
       silent, "Stern Thruster 10%"},
      {"TOGGLE AUTO PILOT on an aircraft holds its height above sea level", 114,
       set([](vehicle& r) {
         r.type = vehicle_type::airplane, r.heading = 1.2f;
         r.mass_frame->set_position(0, 300, 0);
         // Left over from earlier steering on purpose, so the checks below can see that switching
         // on clears the running sum, the selected control and the stick flag.
         r.ap_state[vehicle::ap_lat_sum] = 2, r.selected_control = 1, r.stick_x_set = 1;
       }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.auto_pilot, 1);
         EXPECT_FLOAT_EQ(r.ap_heading, 1.2f);
         // On an aircraft ap_speed holds the height to keep, here the 300 of the mass frame, and
         // not a speed.
         EXPECT_FLOAT_EQ(r.ap_speed, 300);
         EXPECT_EQ(r.ap_state[vehicle::ap_lat_sum], 0);
         EXPECT_EQ(r.selected_control, 0);
         EXPECT_EQ(r.stick_x_set, 0);
       }),
       click, "Auto Pilot ON"},
      {"TOGGLE AUTO PILOT on a boat holds 10 m/s", 114,
       set([](vehicle& r) { r.type = vehicle_type::boat, r.heading = -0.4f, r.mass_frame->set_position(0, 3, 0); }),
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.ap_heading, -0.4f);
         // On a boat the same field is a speed and starts at a fixed 10, whatever the frame's
         // height of 3.
         EXPECT_FLOAT_EQ(r.ap_speed, 10);
       }),
       click, "Auto Pilot ON"},
      {"TOGGLE AUTO PILOT off keeps the set points", 114,
       set([](vehicle& r) { r.auto_pilot = 1, r.ap_heading = 0.7f, r.ap_speed = 250, r.heading = 2; }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.auto_pilot, 0);
         // Switching off must not take new set points: the heading is 2, yet 0.7 and 250 stay as
         // they were.
         EXPECT_FLOAT_EQ(r.ap_heading, 0.7f);
         EXPECT_FLOAT_EQ(r.ap_speed, 250);
       }),
       click, "Auto Pilot OFF"},
      {"TOGGLE AUTO SAIL", 115, {}, expect([](const vehicle& r) { EXPECT_EQ(r.auto_sail_road, 1); }), click,
       "Auto Sail ON"},
      {"TOGGLE AUTO SAIL off", 115, set([](vehicle& r) { r.auto_sail_road = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.auto_sail_road, 0); }), click, "Auto Sail OFF"},
      {"TOGGLE DOCK docks", 116, {}, {}, check, "Boat is docked", {"dock state 1"}},
      {"TOGGLE DOCK frees", 116, set([](vehicle& r) { r.docked = 1; }), {}, check, "Boat is free", {"dock state 0"}},
      {"TOGGLE DOORS opens both doors", 117, {}, expect([](const vehicle& r) {
         // One key drives both door fields, which have to end up equal.
         EXPECT_EQ(r.doors_open, 1);
         EXPECT_EQ(r.pdoors_open, 1);
       }),
       change, "Doors are open"},
      {"TOGGLE DOORS closes both doors", 117, set([](vehicle& r) { r.doors_open = 1, r.pdoors_open = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.pdoors_open, 0); }), change, "Doors are closed"},
      {"TOGGLE ANIMATION sets the program's switch too", 118, set([](vehicle&) { g_app.animation_on = false; }),
       expect([](const vehicle& r) {
         // The vehicle's first animation flag and the program's switch are kept alike. The switch
         // is forced off beforehand, so a value left on by another test cannot pass for the key's
         // work.
         EXPECT_EQ(r.animation_on[0], 1);
         EXPECT_TRUE(g_app.animation_on);
       }),
       change, "Animation ON"},
      {"TOGGLE ANIMATION off", 118, set([](vehicle& r) { r.animation_on[0] = 1, g_app.animation_on = true; }),
       expect([](const vehicle&) { EXPECT_FALSE(g_app.animation_on); }), change, "Animation OFF"},
      {"TOGGLE FOLDING sweeps too", 119, {}, expect([](const vehicle& r) {
         EXPECT_EQ(r.folding_on, 1);
         // Folding takes the sweeps along, so both fields change on the one press.
         EXPECT_EQ(r.sweeps_open, 1);
       }),
       change, "Folding ON"},
      {"TOGGLE FOLDING back", 119, set([](vehicle& r) { r.folding_on = r.sweeps_open = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.sweeps_open, 0); }), change, "Folding OFF"},
  };
  for (const key_case& c : cases) run(c);
}

TEST_F(KeyActions, CodesThatAreNotTheVehiclesChangeNothing) {
  // Takes the codes that border the two ranges of vehicle actions, 14 to 50 and 93 to 119: 13 and
  // 51, 92 and 120. The rest are far outside, one of them negative, in case the code is used as an
  // index.
  for (int action : {-1, 0, 1, 13, 51, 92, 120, 100000}) {
    SCOPED_TRACE(action);
    fresh();
    v->on_key_action(action);
    EXPECT_EQ(g_scene_proxie.status_text, "");
    for (int slot : {click, check, change}) EXPECT_EQ(starts(slot), 0);
    EXPECT_TRUE(take_calls().empty());
    EXPECT_EQ(v->selected_control, 0);
    EXPECT_EQ(v->throttle, 0);
  }
}

TEST_F(KeyActions, HeldKeysRampInWholeStepsAndStopAtTheEnds) {
  // Twenty presses read 5, 10, ... 100 percent, never a percent short; more stay at full.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(press(36), "Throttle " + std::to_string(5 * i) + "%") << i;
  // Ten presses more than are needed: the value must rest on the end and not run past it unseen,
  // or the first press down would seem to do nothing.
  EXPECT_EQ(press(36, 10), "Throttle 100%");
  EXPECT_EQ(v->throttle, 1);
  // The text cuts the percentage, so adding 0.05 with float error could show 34 where 35 is due.
  // The match on the way down as well asks for steps that land on whole twentieths.
  for (int i = 19; i >= 0; --i) EXPECT_EQ(press(35), "Throttle " + std::to_string(5 * i) + "%") << i;
  EXPECT_EQ(press(35, 5), "Throttle 0%");
  EXPECT_EQ(v->throttle, 0);

  // Steps of a tenth, so fifteen presses lead from rest to the stop at 150 percent.
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(press(111), "Bow Thruster " + std::to_string(10 * i) + "%") << i;
  EXPECT_EQ(press(111, 3), "Bow Thruster 150%");
  // Thirty presses from one stop to the other, 140 down to -150, through a plain 0 in the middle.
  for (int i = 14; i >= -15; --i) EXPECT_EQ(press(110), "Bow Thruster " + std::to_string(10 * i) + "%") << i;
  EXPECT_FLOAT_EQ(v->bow_thruster, -1.5f);

  // 200 presses of 0.002 would make 0.4, twice the stop at 0.2, which is reached after 100.
  press(29, 200);
  EXPECT_FLOAT_EQ(v->trim, 0.2f);
  // Twenty presses of 0.05 reach -1; the other thirty must not move the rudder further.
  press(46, 50);
  EXPECT_EQ(v->rudder, -1);
  // Flaps have to be fitted first, or the key would be ignored and the count stay at 0.
  v->has_flaps = 1;
  press(19, 9);
  EXPECT_EQ(v->flaps, 4);
}

TEST_F(KeyActions, AControlThatIsNotANumberStepsFromRest) {
  // A NaN stays a NaN under addition and fails the comparisons a clamp makes, so the step must
  // replace it with 0 first: 0 + 0.05 reads 5%.
  v->throttle = std::nanf("");
  EXPECT_EQ(press(36), "Throttle 5%");
  // Infinity gets the same treatment. A clamp alone would turn it into the 150% stop, while from
  // rest the left key gives -10%.
  v->bow_thruster = std::numeric_limits<float>::infinity();
  EXPECT_EQ(press(110), "Bow Thruster -10%");
  v->main_sail_angle = std::nanf("");
  press(101);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 0.1f);
  v->azipod1 = std::nanf("");
  press(96);
  EXPECT_FLOAT_EQ(v->azipod1, 0.05f);
}

TEST_F(KeyActions, TheViewPointKeyNeedsShiftAndRunsRoundTheViews) {
  v->view_count = 2;
  v->views[0] = {0, 1, 0};
  v->views[1] = {0, 2, 0};
  v->camera_y = 1.5f;
  // Index 1 is the last of the two views, so the next press has to run round.
  v->current_view = 1;
  shift = true;
  // On the last view of views.cfg: the default eye point, shown as the first.
  EXPECT_EQ(press(30), "Viewpoint 1");
  EXPECT_EQ(v->current_view, 0);
  // Back at index 0 the height is camera_y's 1.5 and not the 1 in views[0].
  EXPECT_FLOAT_EQ(v->view_frame->get_local_y(), 1.5f);
  EXPECT_EQ(starts(click), 1);
  // From index 0 the next press goes to views[1], height 2, so views[0] is passed over in this
  // round.
  EXPECT_EQ(press(30), "Viewpoint 2");
  EXPECT_EQ(v->current_view, 1);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_y(), 2);
  shift = false;
  // Emptied so that the text of the press before cannot be taken for an answer to this one.
  g_scene_proxie.status_text.clear();
  EXPECT_EQ(press(30), "");
  EXPECT_EQ(v->current_view, 1);
}

TEST_F(KeyActions, EveryTextFitsTheStatusLine) {
  // The longest text is the parking brake's; the status line keeps 127 characters.
  v->has_engine = v->has_flaps = v->has_gear = v->has_brakes = 1;
  std::size_t longest = 0;
  // One record goes through all the codes in turn, so the equipment set above and the changes of
  // earlier keys stay in force.
  for (int action = 14; action <= 119; ++action) {
    g_scene_proxie.status_text.clear();
    v->on_key_action(action);
    longest = std::max(longest, g_scene_proxie.status_text.size());
  }
  // The length of "Parking Brakes ON, Press B to release", well under the 127 the line keeps. The
  // exact number means that a longer text, or a change to this one, has to be noticed here.
  EXPECT_EQ(longest, 37u);
}

}  // namespace
