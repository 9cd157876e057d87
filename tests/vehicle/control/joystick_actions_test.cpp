// The joystick buttons' vehicle actions: the whole button table, where a button is its keyboard
// twin (the same record, sound and text as the key) and where it differs from the key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;
// silent is no slot number but the mark for an action that started none of the sounds.
constexpr int chuter = 8, winch = 24, click = 27, check = 28, change = 29, silent = -1;
constexpr int sound_slots_heard[] = {chuter, winch, click, check, change};
// Where the window toggle, a plain function, notes its calls.
std::vector<std::string>* recorded_calls = nullptr;

// Runs one button or key on a new vehicle and collects what it did as an outcome, so that a button
// and its key can be compared field by field. The record itself stays in v for further checks.
class JoystickActions : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    saved_services_ = g_vehicle_key_services;
    // Only this one link is replaced, so only it is saved, not the whole structure.
    saved_window_ = g_cockpit_links.toggle_autopilot_window;
    vehicle_key_services& s = g_vehicle_key_services;
    s.toggle_dock_or_hook = [this](vehicle&) { calls.push_back("dock or hook"); };
    // Includes the docked value as the service sees it, so the text also proves that the record
    // was changed before the call.
    s.reapply_dock_state = [this](vehicle& of) { calls.push_back("dock state " + std::to_string(of.docked)); };
    s.drop_anchor = [this](vehicle&) { calls.push_back("anchor"); };
    s.cycle_weapon_station = [this](vehicle&) { calls.push_back("cycle weapon"); };
    // Tells the two kinds of shot apart, so a button passing the wrong flag would not match its
    // key.
    s.fire_weapon = [this](vehicle&, bool free_shot) { calls.push_back(free_shot ? "free shot" : "shot"); };
    // The link is a plain function pointer, so the lambda may capture nothing and reaches the
    // fixture's log through the global pointer.
    g_cockpit_links.toggle_autopilot_window = [](bool marine) {
      recorded_calls->push_back(marine ? "marine pilot window" : "aviation pilot window");
    };
    // Must be set before any button is pressed, since the window lambda uses the pointer without a
    // check.
    recorded_calls = &calls;
  }
  void TearDown() override {
    g_vehicle_key_services = saved_services_;
    g_cockpit_links.toggle_autopilot_window = saved_window_;
    // The log belongs to this fixture and ends with it, so the global must not keep its address.
    recorded_calls = nullptr;
    vehicle_state_test::TearDown();
  }

  // A new record with its frames and the sounds; no text, no calls.
  std::unique_ptr<vehicle> fresh() {
    auto r = std::make_unique<vehicle>();
    std::snprintf(r->name, sizeof r->name, "%s", "tug");
    give_frames(*r);
    // The status line is global and would survive the change of vehicle. Uncleared, a button that
    // shows no text would seem to show the previous one's.
    g_scene_proxie.status_text.clear();
    return r;
  }
  // What one action did: the slot heard (or silent), the text and the services called.
  struct outcome {
    // At most one slot is kept, which is enough for actions that make a single sound.
    int sound = silent;
    std::string text;
    strings services;
  };
  outcome take_outcome() {
    outcome o;
    // Asks each slot even after one was found, so that the counts are used up for the next action.
    // If several had started, the last in the list would be reported.
    for (int slot : sound_slots_heard)
      if (starts(slot) > 0) o.sound = slot;
    o.text = g_scene_proxie.status_text;
    // Takes the calls out of the log, so the next outcome starts empty.
    o.services = take_calls();
    return o;
  }
  // A fresh vehicle put in `before`'s state, with the button pressed once.
  outcome press(int button, const std::function<void(vehicle&)>& before) {
    start(before);
    v->on_joystick_action(button);
    return take_outcome();
  }
  // Goes through the same start() and take_outcome() as press(), so a difference between the two
  // outcomes can come only from the action itself.
  outcome key(int action, const std::function<void(vehicle&)>& before) {
    start(before);
    v->on_key_action(action);
    return take_outcome();
  }
  // Everything but the button press: new vehicle, sounds, empty log and fixed clock. The
  // convergence test uses it directly, because press() would replace the vehicle each time.
  void start(const std::function<void(vehicle&)>& before) {
    v = fresh();
    for (int slot : sound_slots_heard) give_sound(slot);
    // The returned counts are thrown away on purpose. Reading them clears starts left from
    // earlier, which would otherwise count as this action's sound.
    for (int slot : sound_slots_heard) starts(slot);
    calls.clear();
    g_scene_proxie.now_ms = 5000;
    // Last, so nothing above can overwrite the state a case asks for.
    if (before) before(*v);
  }

 private:
  vehicle_key_services saved_services_;
  void (*saved_window_)(bool) = nullptr;
};

// Sound and text have no default, so each row has to state them, even as silent and an empty text.
// The services default to none and are compared as well.
struct button_case {
  const char* name;
  int button;
  std::function<void(vehicle&)> before;
  std::function<void(const vehicle&)> after;
  int sound;
  const char* text;
  strings services = {};
};

auto set(std::function<void(vehicle&)> f) { return f; }
// Hands the check a const vehicle, so a row can look at the result but not change it.
auto expect(std::function<void(const vehicle&)> f) { return f; }

// The buttons that are their keyboard twins: the same record, sound, text and services as the key.
TEST_F(JoystickActions, ATwinButtonDoesWhatItsKeyDoes) {
  struct twin {
    int button, key;
    std::function<void(vehicle&)> before;
    // Reduced to one number so that the pairs share a single comparison. The throttle rows weight
    // three values by 1, 10 and 100, so that a change in just one of them shows.
    std::function<float(const vehicle&)> value;  // the control the pair moves
  };
  // The first three rows return a constant, because their effect shows in the services, sound and
  // text instead. Button 18 appears twice: with an engine, and without one, where the key's guard
  // must hold for the button too.
  const twin twins[] = {
      {0, 27, {}, [](const vehicle&) { return 0.0f; }},  // RELEASE WATER: SHOOT
      {1, 26, {}, [](const vehicle&) { return 0.0f; }},  // SELECT TANK: TOGGLE WEAPON
      {10, 16, {}, [](const vehicle&) { return 0.0f; }},  // CABLE
      {11, 23, {}, [](const vehicle& r) { return float(r.cockpit_light + r.light_on[7]); }},
      {12, 20, set([](vehicle& r) { r.has_flaps = 1, r.flaps = 2; }), [](const vehicle& r) { return float(r.flaps); }},
      {13, 19, set([](vehicle& r) { r.has_flaps = 1, r.flaps = 2; }), [](const vehicle& r) { return float(r.flaps); }},
      {14, 25, set([](vehicle& r) { r.has_brakes = 1, r.spoilers = 2; }),
       [](const vehicle& r) { return float(r.spoilers); }},
      {15, 24, set([](vehicle& r) { r.has_brakes = 1, r.spoilers = 2; }),
       [](const vehicle& r) { return float(r.spoilers); }},
      {18, 17, set([](vehicle& r) { r.has_engine = 1; }), [](const vehicle& r) { return float(r.engine_on); }},
      {18, 17, {}, [](const vehicle& r) { return float(r.engine_on); }},  // and its guard
      {19, 36, set([](vehicle& r) { r.throttle = 0.5f; }),
       [](const vehicle& r) { return r.throttle + 10 * r.throttle1 + 100 * r.throttle2; }},
      {20, 35, set([](vehicle& r) { r.throttle = 0.5f; }),
       [](const vehicle& r) { return r.throttle + 10 * r.throttle1 + 100 * r.throttle2; }},
  };
  for (const twin& t : twins) {
    SCOPED_TRACE("button " + std::to_string(t.button));
    const outcome by_key = key(t.key, t.before);
    // Read before the button is pressed: press() puts a new vehicle in v and the key's result is
    // gone.
    const float keyed = t.value(*v);
    const int keyed_selection = v->selected_control;
    const outcome by_button = press(t.button, t.before);
    EXPECT_FLOAT_EQ(t.value(*v), keyed);
    // The selection is compared too, because a key can select the control it moves and its button
    // has to do the same.
    EXPECT_EQ(v->selected_control, keyed_selection);
    EXPECT_EQ(by_button.sound, by_key.sound);
    EXPECT_EQ(by_button.text, by_key.text);
    EXPECT_EQ(by_button.services, by_key.services);
  }
  // A few of them, to show the pairs did something.
  EXPECT_EQ(press(19, set([](vehicle& r) { r.throttle = 0.5f; })).text, "Throttle 55%");
  // The step of 0.05 from 0.5 reaches throttle2 as well, not only the common throttle in the text.
  EXPECT_FLOAT_EQ(v->throttle2, 0.55f);
  EXPECT_EQ(press(0, {}).services, strings{"shot"});
  // One notch from 0 reads as 10 in the text.
  EXPECT_EQ(press(13, set([](vehicle& r) { r.has_flaps = 1; })).text, "Flaps 10~");
}

// The buttons of their own: each row of the table, where it differs from the key said in the name.
TEST_F(JoystickActions, TheButtonsOfTheirOwnAndWhereTheyDifferFromTheKeys) {
  // Each row is a full outcome. For the first, the stick's trim is 0.5 * 0.25 = 0.125, a quarter
  // of the way from 0 is 0.03125, and that angle in degrees is the 1.8 of the text.
  const button_case cases[] = {
      {"TRIM PLANE goes a quarter of the way to the stick's trim", 3,
       set([](vehicle& r) { r.stick_y = 0.5f, r.wing_alm = 0.25f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, 0.03125f); }), change, "Trim 1.8 ~"},
      {"TRIM PLANE of a weight-shift wing trims the other way", 3,
       set([](vehicle& r) { r.stick_y = 0.5f, r.wing_alm = 0.25f, r.weight_shift = 1; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, -0.03125f); }), change, "Trim -1.8 ~"},
      {"TRIM PLANE from a trim that is not a number starts from level", 3,
       set([](vehicle& r) { r.stick_y = 0.5f, r.wing_alm = 0.25f, r.trim = std::nanf(""); }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, 0.03125f); }), change, "Trim 1.8 ~"},
      {"BRAKES leave a scripted take-off push running (the key stops it)", 6,
       set([](vehicle& r) { r.parking_brake = r.takeoff_push = 1, r.gear_max_kf = 0.6f; }),
       expect([](const vehicle& r) {
         // Full brake is the gear's own limit, here 0.6, not 1.
         EXPECT_FLOAT_EQ(r.brake, 0.6f);
         // The parking brake is let go by the same press, while the push below stays on.
         EXPECT_EQ(r.parking_brake, 0);
         EXPECT_EQ(r.takeoff_push, 1);
       }),
       silent, "Brakes"},
      {"GEAR in flight toggles", 7, set([](vehicle& r) { r.has_gear = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 0); }), change, "Gear Up"},
      {"GEAR on the runway does nothing (the key raises it)", 7, set([](vehicle& r) { r.has_gear = r.on_ground = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 1); }), silent, ""},
      {"AUTO PILOT keeps the set points (the key takes heading and altitude)", 16,
       set([](vehicle& r) {
         // The heading and the set point differ, so a button that copied one into the other would
         // be caught. The selection and the held stick are planted to show that they are released.
         r.heading = 1, r.ap_heading = 2, r.ap_speed = 300, r.selected_control = 2, r.stick_x_set = 1;
       }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.auto_pilot, 1);
         EXPECT_EQ(r.ap_heading, 2);
         EXPECT_EQ(r.ap_speed, 300);
         EXPECT_EQ(r.selected_control, 0);
         // A stick still marked as held is let go when the pilot takes over, and so is the
         // selected control.
         EXPECT_EQ(r.stick_x_set, 0);
       }),
       click, "Auto Pilot ON"},
      {"AUTO PILOT off", 16, set([](vehicle& r) { r.auto_pilot = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.auto_pilot, 0); }), click, "Auto Pilot OFF"},
      {"AP SETTINGS of a boat: the marine window", 17, set([](vehicle& r) { r.type = vehicle_type::boat; }), {},
       click, "", {"marine pilot window"}},
      {"AP SETTINGS of a car: the marine window", 17, set([](vehicle& r) { r.type = vehicle_type::land; }), {}, click,
       "", {"marine pilot window"}},
      {"AP SETTINGS of a balloon: the aviation window", 17, set([](vehicle& r) { r.type = vehicle_type::balloon; }),
       {}, click, "", {"aviation pilot window"}},
      {"PROP PITCH UP steps 0.05 (the key 0.02)", 21, set([](vehicle& r) { r.prop_pitch = 0.5f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.prop_pitch, 0.55f); }), silent, "Pitch 55%"},
      {"PROP PITCH DN at the stop", 22, set([](vehicle& r) { r.prop_pitch = 0.02f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.prop_pitch, 0); }), silent, "Pitch 0%"},
      {"MIXTURE RICH at the stop", 23, {}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.mixture, 1); }), silent,
       "Mixture 100%"},
      {"MIXTURE LEAN steps 0.05 (the key 0.02)", 24, {},
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.mixture, 0.95f); }), silent, "Mixture 95%"},
      {"REVERSE without an engine (the key needs one)", 25, {},
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 1); }), check, "Engine Reverse"},
      {"REVERSE back", 25, set([](vehicle& r) { r.engine_reverse = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 0); }), check, "Engine Forward"},
      {"BALLAST FILL from 0 shows 5, not -5", 26, {}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.flow, -0.05f); }),
       silent, "Flow 5%"},
      {"BALLAST FILL at the stop", 26, set([](vehicle& r) { r.flow = -1; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.flow, -1); }), silent, "Flow 100%"},
      {"BALLAST EMPTY", 27, set([](vehicle& r) { r.flow = 0.5f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.flow, 0.55f); }), silent, "Flow 55%"},
      {"TRIM UP on a sailing vessel (the key does nothing there)", 28, set([](vehicle& r) { r.has_sails = 1; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, 0.002f); }), click, "Trim 0.1 ~"},
      {"TRIM DOWN at the stop", 29, set([](vehicle& r) { r.trim = -0.2f; }),
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, -0.2f); }), click, "Trim -11.5 ~"},
      {"HORN on an aircraft (the key only on the surface)", 30, set([](vehicle& r) { r.type = vehicle_type::airplane; }),
       expect([](const vehicle& r) {
         // 1000 ms after the fixed clock of 5000.
         EXPECT_EQ(r.horn_until, 6000);
         EXPECT_EQ(r.horn_on, 1);
       }),
       silent, ""},
      {"DOCK on a docked boat docks again (the key toggles)", 31, set([](vehicle& r) { r.docked = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.docked, 1); }), check, "Boat is docked", {"dock state 1"}},
      {"ANCHOR lets the dock go and drops the anchor", 32, set([](vehicle& r) { r.docked = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.docked, 0); }), silent, "Anchor Attached",
       {"dock state 0", "anchor"}},
      {"UNDOCK with nothing on the cable lets the hook go", 33, set([](vehicle& r) { r.docked = r.towing = 1; }),
       expect([](const vehicle& r) {
         EXPECT_EQ(r.docked, 0);
         // The cable is let go along with the dock, and the services show the order: first the
         // hook, then the dock state.
         EXPECT_EQ(r.towing, 0);
       }),
       check, "Boat is undocked", {"release cable and hook", "dock state 0"}},
      {"BOW THR RIGHT after LEFT jumps to full (the key steps 0.1)", 41, set([](vehicle& r) { r.bow_thruster = -1; }),
       expect([](const vehicle& r) {
         // Straight from -1 to 1 in one press, without passing through 0.
         EXPECT_EQ(r.bow_thruster, 1);
         // The button does not mark the thrusters as held, though dragging their lever in the
         // cockpit does.
         EXPECT_EQ(r.thrusters_set, 0);
       }),
       silent, ""},
      {"BOW THR LEFT", 40, {}, expect([](const vehicle& r) { EXPECT_EQ(r.bow_thruster, -1); }), silent, ""},
      {"AFT THR LEFT", 42, {}, expect([](const vehicle& r) { EXPECT_EQ(r.stern_thruster, -1); }), silent, ""},
      {"AFT THR RIGHT", 43, {}, expect([](const vehicle& r) { EXPECT_EQ(r.stern_thruster, 1); }), silent, ""},
      {"RUDDER LEFT moves the helm, not the pedals, and selects nothing", 44,
       set([](vehicle& r) { r.selected_control = 31; }),
       expect([](const vehicle& r) {
         // One press is a step of 0.05, to the left as a negative value.
         EXPECT_FLOAT_EQ(r.stick_x, -0.05f);
         EXPECT_EQ(r.rudder, 0);
         // An unrelated selection is planted to show that the button leaves it alone.
         EXPECT_EQ(r.selected_control, 31);
       }),
       silent, ""},
      {"RUDDER RIGHT at the stop", 45, set([](vehicle& r) { r.stick_x = 1; }),
       expect([](const vehicle& r) { EXPECT_EQ(r.stick_x, 1); }), silent, ""},
  };
  for (const button_case& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome o = press(c.button, c.before);
    // The rows for the settings window have no check, since their whole effect is the recorded
    // call.
    if (c.after) c.after(*v);
    EXPECT_EQ(o.sound, c.sound);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(o.services, c.services);
  }
}

TEST_F(JoystickActions, TrimPlaneFiringsConvergeWithoutOvershoot) {
  // Sets the target to 0.5 * 0.25 = 0.125. One vehicle takes all the presses, so each starts from
  // the trim the last one left.
  start(set([](vehicle& r) { r.stick_y = 0.5f, r.wing_alm = 0.25f; }));
  float last = 0;
  for (int i = 0; i < 40; ++i) {
    v->on_joystick_action(3);
    // Each press closes a quarter of the remaining gap: 0.03125, then 0.0546875, and so on. The
    // trim must therefore keep rising but never pass the target.
    EXPECT_GT(v->trim, last);
    EXPECT_LE(v->trim, 0.125f);
    last = v->trim;
  }
  // Three quarters of the gap remain after each press. After 40 that is about 0.00001 of the
  // original 0.125, far inside the tolerance.
  EXPECT_NEAR(v->trim, 0.125f, 1e-4f);
}

// The runner's own buttons and numbers no button has leave the vehicle, its sounds and the
// status line alone.
TEST_F(JoystickActions, TheRunnersButtonsAndOtherNumbersChangeNothing) {
  // Includes numbers at and beyond the end of the buttons and a negative one, so a number outside
  // the table must be ignored and not used as an index.
  for (int button : {2, 4, 5, 8, 9, 34, 35, 36, 37, 38, 39, 46, 47, 48, 49, 50, 51, 52, 53, 54, 63, 64, -1}) {
    SCOPED_TRACE(button);
    // Values other than 0, so that a button that wrongly reset the controls would be noticed as
    // well as one that moved them.
    const outcome o = press(button, set([](vehicle& r) { r.throttle = 0.5f, r.stick_x = 0.25f; }));
    // Compared exactly, since an untouched value has no rounding.
    EXPECT_EQ(v->throttle, 0.5f);
    EXPECT_EQ(v->stick_x, 0.25f);
    EXPECT_EQ(o.sound, silent);
    EXPECT_EQ(o.text, "");
    EXPECT_TRUE(o.services.empty());
  }
}

}  // namespace
