// The scene's frame update: the joystick axes on a vehicle's controls, the effects order, the
// automatic save, the scenery scan, the view switch, the wave shelter and the ambient sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

// Not-a-number and infinite inputs stand for bad distances, camera rates and frame times below.
// Each test that feeds one in expects a finite, usable result instead of a value that spreads.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// Runs the real scene against a hand-set clock and a step recorder. SetUp saves the global app,
// world and input state that the tests change, and TearDown puts it back, because those globals
// outlive each test. Both scene hooks append to steps_, so a test can compare the order of frame
// steps and release steps in one list.
class FrameUpdate : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // The order of these eleven flags must match the std::tie in TearDown. They are all bool, so a
    // swapped pair would still compile and would restore the wrong flags.
    saved_app_ = {g_app.in_menu,     g_app.paused,           g_app.use_joystick,       g_app.auto_save,
                  g_app.use_scenery_scan, g_app.wave_reduction, g_app.below_high_alt, g_app.below_objects_alt,
                  g_app.view_reset_pending, g_app.hide_mouse, g_app.show_panel};
    saved_clock_ = w.clock_source;
    saved_local_clock_ = w.local_clock;
    saved_terrain_query_ = w.terrain_query;
    saved_count_ = w.scenery_count;
    saved_name_ = w.scenery_name;
    saved_altitude_ = w.camera_altitude;
    // The byte counts come from the saved arrays, which hold frame_axis_functions entries.
    // TearDown copies the same number back, so the two sizes must stay tied to that constant.
    std::memcpy(saved_active_, g_input_manager.axis_active, sizeof saved_active_);
    std::memcpy(saved_values_, g_input_manager.axis_value, sizeof saved_values_);

    g_app.in_menu = g_app.paused = g_app.use_joystick = g_app.auto_save = false;
    g_app.use_scenery_scan = false;
    g_app.view_reset_pending = false;
    g_app.hide_mouse = g_app.show_panel = false;
    // The lambda captures the fixture, so TearDown must put the former clock back before the
    // fixture is destroyed. The scene then reads whatever tick now_ holds, and no test depends on
    // real time.
    w.clock_source = [this] { return now_; };
    w.origin_x = w.origin_y = w.origin_z = 0;
    s().reset_frame_lists(true);
    s().main_camera.set_position(0, 100, 0);
    // The altitude the camera placement will write: views stay as they are.
    g_app.below_high_alt = w.high_alt > 100;
    g_app.below_objects_alt = w.max_objects_alt > 100;
    s().frame_steps = {};
    s().on_frame_step = [this](const char* step) { steps_.emplace_back(step); };
    s().on_release_step = [this](const char* step) { steps_.emplace_back(step); };
    // Puts the scan and the automatic save back to their state before any first call. The tests
    // rely on this, since the first scan only remembers a position and the first frame only starts
    // the save interval.
    s().scan_started = s().auto_save_started = false;
    // With the next sort due at 0, a first sort at any tick above 0 goes through.
    s().next_effects_sort_ms = 0;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // The hooks hold a pointer to this fixture, so they are cleared first. Steps that the rest of
    // the teardown may trigger are then no longer recorded.
    s().on_frame_step = nullptr;
    s().on_release_step = nullptr;
    // The grid and its dimensions go together: cols and rows describe the elevations array, so
    // neither may be left without the other.
    s().terrain.elevations.reset();
    s().terrain.cols = s().terrain.rows = 0;
    s().terrain.height_scale = 1;
    s().main_camera.rate_x = s().main_camera.rate_y = s().main_camera.rate_z = 0;
    std::tie(g_app.in_menu, g_app.paused, g_app.use_joystick, g_app.auto_save, g_app.use_scenery_scan,
             g_app.wave_reduction, g_app.below_high_alt, g_app.below_objects_alt, g_app.view_reset_pending,
             g_app.hide_mouse, g_app.show_panel) = saved_app_;
    w.clock_source = saved_clock_;
    w.local_clock = saved_local_clock_;
    w.terrain_query = saved_terrain_query_;
    w.scenery_count = saved_count_;
    w.scenery_name = saved_name_;
    w.camera_altitude = saved_altitude_;
    w.camera_east = w.camera_north = 0;
    w.dense_altitude_active = false;
    w.origin_x = w.origin_y = w.origin_z = 0;
    std::memcpy(g_input_manager.axis_active, saved_active_, sizeof saved_active_);
    std::memcpy(g_input_manager.axis_value, saved_values_, sizeof saved_values_);
    scene_test::TearDown();
  }

  // One frame at the given tick.
  void frame_at(std::int32_t ms) {
    // The tick must be set before frame_move, which takes the time through clock_source. Tests
    // that call a single step instead of a whole frame set now_ms themselves, because nothing has
    // read the clock for them.
    now_ = ms;
    s().frame_move();
  }
  // Scenery n (1-based) of the index covers one square degree east of `west`.
  static void index_area(int n, const char* name, float west) {
    // Area n goes into slot n - 1, and a name too long for the slot is cut. The count only grows,
    // so writing area 1 again keeps area 2 in the index. The area reaches from 0 to 1 degree
    // north.
    scene_proxie& w = g_scene_proxie;
    std::snprintf(w.scenery_names[n - 1], scene_proxie::index_name_size, "%s", name);
    w.scenery_left[n - 1] = west;
    w.scenery_right[n - 1] = west + 1;
    w.scenery_lower[n - 1] = 0;
    w.scenery_upper[n - 1] = 1;
    w.scenery_count = std::max(w.scenery_count, n);
  }
  // "alpha" (loaded) from 0 to 1 degree east, "beta" from 2 to 3; the scan on.
  void index_two_areas() {
    g_app.use_scenery_scan = true;
    g_app.below_high_alt = true;
    index_area(1, "alpha", 0);
    index_area(2, "beta", 2);
    g_scene_proxie.scenery_name = "alpha";
  }
  // The camera seen at a position in degrees, then one scan.
  void scan_at(float east, float north) {
    g_scene_proxie.camera_east = east;
    g_scene_proxie.camera_north = north;
    s().scan_scenery();
  }
  bool stepped(const std::string& step) const {
    for (const std::string& s : steps_)
      if (s == step) return true;
    return false;
  }
  // A missing step yields steps_.size(), which is past every recorded index. A less-than check
  // therefore fails when the earlier step is missing but still passes when only the later one is,
  // so the later step needs its own stepped() check.
  std::size_t step_index(const std::string& step) const {
    for (std::size_t i = 0; i < steps_.size(); ++i)
      if (steps_[i] == step) return i;
    return steps_.size();
  }

  std::int32_t now_ = 0;
  std::vector<std::string> steps_;

 private:
  std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool, bool, bool> saved_app_;
  std::function<std::int32_t()> saved_clock_;
  std::function<platform::civil_time()> saved_local_clock_;
  std::function<float(float, float)> saved_terrain_query_;
  int saved_count_ = 0;
  std::string saved_name_;
  float saved_altitude_ = 0;
  bool saved_active_[input_manager::frame_axis_functions] = {};
  float saved_values_[input_manager::frame_axis_functions] = {};
};

// ---------------------------------------------------------------- joystick axes

// Axis functions by their place in the poll's list.
enum : int {
  ailerons = 0, elevator = 1, engine = 2, rudder = 3, right_engine = 6, left_engine = 7, para_right = 8,
  para_left = 9, spoilers = 15, flaps = 16
};
// Values for vehicle::type. The case table shows why the type matters: the same engine axis covers
// the whole throttle range on the plane but only half of it on the boat.
constexpr int plane = 4, boat = 11, trike = 5;

// One row of the axis table. Only the fields listed in floats and steps are checked, so a row that
// should leave a control alone has to list it with its starting value of 0.3. The name also
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct axis_case {
  const char* name;
  int type;
  bool reverse;
  bool weight_shift;
  std::vector<std::pair<int, float>> axes;
  // Pointers to members let a row name the vehicle fields it sets or checks, so one test body
  // serves every row.
  std::vector<std::uint8_t vehicle::*> holds;  // the controls the pilot holds
  std::vector<std::pair<float vehicle::*, float>> floats;
  // The step is the lever position times the number of steps, with the fraction dropped. Flaps at
  // axis 0.5 give position 0.75, and 0.75 * 4 = 3. Spoilers at axis -0.2 give 0.4, and 0.4 * 6 =
  // 2.4 becomes 2.
  std::vector<std::pair<std::int32_t vehicle::*, int>> steps;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// axis_case. Without it a failure would print the raw bytes of the row.
void PrintTo(const axis_case& c, std::ostream* os) { *os << c.name; }

class FrameUpdateAxes : public FrameUpdate, public ::testing::WithParamInterface<axis_case> {};

TEST_P(FrameUpdateAxes, AssignedAxesSetTheControlsTheAutopilotLeaves) {
  const axis_case& c = GetParam();
  vehicle v;
  v.type = c.type;
  v.engine_reverse = c.reverse;
  v.weight_shift = c.weight_shift ? 1 : 0;
  // Values no row of the table writes: a skipped row leaves them.
  v.stick_x = v.stick_y = v.rudder = 0.3f;
  v.throttle = v.throttle1 = v.throttle2 = 0.3f;
  for (auto held : c.holds) v.*held = 1;
  // Switches off every axis first, so only the axes named in the row can reach the vehicle,
  // whatever an earlier test or a real device left behind.
  std::fill(std::begin(g_input_manager.axis_active), std::end(g_input_manager.axis_active), false);
  for (auto [axis, value] : c.axes) {
    g_input_manager.axis_active[axis] = true;
    g_input_manager.axis_value[axis] = value;
  }
  s().map_joystick_axes(v);
  for (auto [field, value] : c.floats) EXPECT_FLOAT_EQ(v.*field, value);
  for (auto [field, value] : c.steps) EXPECT_EQ(v.*field, value);
}

using V = vehicle;
INSTANTIATE_TEST_SUITE_P(
    FrameUpdate, FrameUpdateAxes,
    ::testing::Values(
        axis_case{"PlaneEngineLow", plane, false, false, {{engine, -1}}, {},
                  {{&V::throttle, 0}, {&V::throttle1, 0}, {&V::throttle2, 0}}, {}},
        axis_case{"PlaneEngineHigh", plane, false, false, {{engine, 1}}, {},
                  {{&V::throttle, 1}, {&V::throttle1, 1}, {&V::throttle2, 1}}, {}},
        axis_case{"BoatAheadLow", boat, false, false, {{engine, -1}}, {}, {{&V::throttle, 0.5f}}, {}},
        axis_case{"BoatAheadHigh", boat, false, false, {{engine, 1}}, {}, {{&V::throttle, 1}}, {}},
        axis_case{"BoatReverseLow", boat, true, false, {{engine, -1}}, {}, {{&V::throttle, 0.5f}}, {}},
        axis_case{"BoatReverseHigh", boat, true, false, {{engine, 1}}, {}, {{&V::throttle, 0}}, {}},
        axis_case{"BothEnginesAveraged", plane, false, false, {{right_engine, 1}, {left_engine, -0.5f}}, {},
                  {{&V::throttle1, 1}, {&V::throttle2, 0.25f}, {&V::throttle, 0.625f}}, {}},
        axis_case{"ParaBrakes", plane, false, false, {{para_right, 0.6f}, {para_left, 0.2f}}, {},
                  {{&V::stick_x, -0.2f}, {&V::stick_y, -0.4f}}, {}},
        axis_case{"OneParaBrakeAlone", plane, false, false, {{para_right, 0.6f}}, {},
                  {{&V::stick_x, 0.3f}, {&V::stick_y, 0.3f}}, {}},
        axis_case{"FlapAndSpoilerStepsMidway", plane, false, false, {{flaps, 0.5f}, {spoilers, -0.2f}}, {},
                  {{&V::flaps_pos, 0.75f}, {&V::spoilers_pos, 0.4f}}, {{&V::flaps, 3}, {&V::spoilers, 2}}},
        axis_case{"FlapAndSpoilerStepsFull", plane, false, false, {{flaps, 1}, {spoilers, 1}}, {},
                  {{&V::flaps_pos, 1}, {&V::spoilers_pos, 1}}, {{&V::flaps, 4}, {&V::spoilers, 6}}},
        axis_case{"WeightShiftTurnsTheStick", trike, false, true, {{ailerons, 0.5f}, {elevator, 0.5f}}, {},
                  {{&V::stick_x, -0.5f}, {&V::stick_y, 0.5f}}, {}},
        axis_case{"RollLockSkipsItsRowOnly", plane, false, false, {{ailerons, 0.5f}, {rudder, -0.5f}},
                  {&V::stick_x_set}, {{&V::stick_x, 0.3f}, {&V::rudder, -0.5f}}, {}},
        axis_case{"OneThrottleLockSkipsEveryThrottleRow", plane, false, false,
                  {{engine, 1}, {right_engine, 1}, {left_engine, 1}}, {&V::throttle_left_set},
                  {{&V::throttle, 0.3f}, {&V::throttle1, 0.3f}, {&V::throttle2, 0.3f}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- effects order

frame* effect(frame* list, const char* name, float distance, bool array = false) {
  frame* f = nullptr;
  create_frame(list, f, name);
  // The distance is set by hand because these tests call the sort directly, without a frame that
  // could place the camera.
  f->camera_distance = distance;
  if (array) f->type = frame::type_array;
  return f;
}

// Lists the names in slot order. The child array may hold null slots, which are skipped, so the
// result shows the order of the nodes and not their exact slots.
std::vector<std::string> order_of(const frame* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->child_count; ++i)
    if (frame* f = list->children[static_cast<std::size_t>(i)]) names.push_back(f->name);
  return names;
}

// The node type outranks the distance: the array comes first although it is the nearest at 5. The
// interval is strict, so after the sort at 1000 a call at 1200 still leaves the order alone and
// the call at 1201 sorts again.
TEST_F(FrameUpdate, EffectsAreSortedFarToNearArraysFirstEvery200Ms) {
  frame* near_smoke = effect(s().effects, "smoke10", 10);
  effect(s().effects, "array", 5, true);
  frame* far_smoke = effect(s().effects, "smoke50", 50);
  now_ = 1000;
  g_scene_proxie.now_ms = 1000;
  s().sort_effects_by_distance();
  EXPECT_EQ(order_of(s().effects), (std::vector<std::string>{"array", "smoke50", "smoke10"}));

  // The smokes trade places: the order holds until 200 ms have passed.
  near_smoke->camera_distance = 80;
  far_smoke->camera_distance = 20;
  g_scene_proxie.now_ms = 1200;
  s().sort_effects_by_distance();
  EXPECT_EQ(order_of(s().effects), (std::vector<std::string>{"array", "smoke50", "smoke10"}));
  g_scene_proxie.now_ms = 1201;
  s().sort_effects_by_distance();
  EXPECT_EQ(order_of(s().effects), (std::vector<std::string>{"array", "smoke10", "smoke50"}));
}

TEST_F(FrameUpdate, TheSortHoldsALongListAndDistancesThatAreNotNumbers) {
  // More nodes than one block of the child list; a distance that is not a number sorts as 0.
  constexpr int count = 700;
  for (int i = 0; i < count; ++i) effect(s().effects, std::to_string(i).c_str(), static_cast<float>(i));
  effect(s().effects, "nan", nan_value);
  // The sort is due only when the time has passed next_effects_sort_ms, which SetUp leaves at 0,
  // so 1 is the smallest tick that works.
  g_scene_proxie.now_ms = 1;
  s().sort_effects_by_distance();
  const std::vector<std::string> names = order_of(s().effects);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(count + 1));
  // Names equal distances, so the order runs from 699 down to 1 over the first 699 places. The
  // nodes "0" and "nan" both sort as 0 and may share the last two places either way round, which
  // is why the next check accepts both.
  for (int i = 0; i < count - 1; ++i) EXPECT_EQ(names[static_cast<std::size_t>(i)], std::to_string(count - 1 - i));
  EXPECT_TRUE(names[count - 1] == "nan" || names[count] == "nan");
}

// ---------------------------------------------------------------- automatic save

TEST_F(FrameUpdate, TheFirstAutoSaveComesStrictlyAfter10000MsWithTheLocalTime) {
  g_app.auto_save = true;
  g_scene_proxie.local_clock = [] { return platform::civil_time{2026, 5, 1, 13, 45, 7}; };
  g_scene_proxie.status_text.clear();
  // The frame at 5000 only starts the interval. At 15000 exactly 10000 ms have passed, which is
  // not yet enough, and at 15001 the save is due.
  frame_at(5000);
  frame_at(15000);
  EXPECT_FALSE(stepped("save position"));
  // (A frame of ten seconds is a slow one: the status line says that instead.)
  EXPECT_EQ(g_scene_proxie.status_text.find("Auto Save"), std::string::npos) << g_scene_proxie.status_text;
  frame_at(15001);
  EXPECT_TRUE(stepped("save position"));
  // The time comes from local_clock and not from the frame clock. Minutes and seconds are padded
  // to two digits, so second 7 reads 07.
  EXPECT_EQ(g_scene_proxie.status_text, "Auto Save 13:45:07");
  // The next one counts from this save.
  steps_.clear();
  // Counted from the save at 15001, this frame is exactly 10000 ms later and must stay silent. Had
  // the count run on from 15000, the save would already come here.
  frame_at(25001);
  EXPECT_FALSE(stepped("save position"));
  frame_at(25002);
  EXPECT_TRUE(stepped("save position"));
}

TEST_F(FrameUpdate, TheAutoSaveRewritesTheLastPositionFileWithTheCameraOfThatMoment) {
  g_app.auto_save = true;
  tree.folder("situations");
  const std::string file = "situations/# Last Position.txt";
  g_scene_proxie.status_text.clear();
  frame_at(5000);
  frame_at(15001);
  ASSERT_TRUE(tree.exists(file));
  const std::string first = tree.read(file);
  // The 31 characters are the header with its line breaks: 2 before it, 25 of text and 4 after it.
  EXPECT_EQ(first.substr(0, 31), "\r\n// Quelmar Situation File\r\n\r\n");
  EXPECT_NE(first.find("\r\n@\r\nSaved in the global scenery\r\n\r\n"), std::string::npos);
  // Ten seconds later the file holds the camera where it is then.
  s().main_camera.set_position(0, 400, 0);
  // Less than 10000 ms after the save at 15001, so the file must still hold the old camera
  // although the camera has already moved.
  frame_at(20000);
  EXPECT_EQ(tree.read(file), first);
  frame_at(25002);
  EXPECT_NE(tree.read(file).find("400.00\t[camera_alt]\r\n"), std::string::npos) << tree.read(file);
}

// The frames lie 15000 ms apart with the automatic save on, so a save would be due if the
// simulation ran. The empty step list shows that menu mode stops before it, while now_ms still
// follows the clock.
TEST_F(FrameUpdate, MenuModeRunsTheClockAndNothingOfTheSimulation) {
  g_app.in_menu = true;
  g_app.auto_save = true;
  frame_at(5000);
  frame_at(20000);
  EXPECT_EQ(g_scene_proxie.now_ms, 20000);
  EXPECT_TRUE(steps_.empty());
}

// ---------------------------------------------------------------- scenery scan

TEST_F(FrameUpdate, ScanTheFirstScanOnlyRemembersThePosition) {
  index_two_areas();
  // Inside "beta", but the first scan is where the scan starts.
  scan_at(2.5f, 0.5f);
  // The loaded scenery is "alpha" and the camera is inside "beta", so a scan that acted on its
  // first call would already have saved and loaded.
  EXPECT_TRUE(steps_.empty());
  // Less than 0.01 degree further: not checked.
  scan_at(2.509f, 0.5f);
  EXPECT_TRUE(steps_.empty());
}

// The scan in "alpha" sets the starting position. The next one is 2 degrees further, well over the
// 0.01 degree threshold, and lands in an area other than the loaded one.
TEST_F(FrameUpdate, ScanAnotherAreaSavesTheLastPositionThenLoads) {
  index_two_areas();
  scan_at(0.5f, 0.5f);
  scan_at(2.5f, 0.5f);
  ASSERT_TRUE(stepped("save position"));
  ASSERT_TRUE(stepped("load scenery"));
  // The load clears the scene after the save.
  EXPECT_LT(step_index("save position"), step_index("load scenery"));
  EXPECT_LT(step_index("save position"), step_index("terrain data"));
}

TEST_F(FrameUpdate, ScanTheLoadedAreaIsNotLoadedAgain) {
  index_two_areas();
  scan_at(0.2f, 0.5f);
  // A move of 0.3 degrees is enough for a real lookup, so the silence comes from finding the
  // loaded area again and not from the distance threshold.
  scan_at(0.5f, 0.5f);
  EXPECT_TRUE(steps_.empty());
}

// A scenery made over the loaded one's box comes first in the index, yet the loaded one stays.
TEST_F(FrameUpdate, ScanTheLoadedOfTwoEqualAreasIsNotLeft) {
  index_two_areas();
  // Moves "alpha" onto the box of "beta" while keeping it first in the index. A lookup that took
  // the first match would switch from the loaded "beta" to "alpha".
  index_area(1, "alpha", 2);
  g_scene_proxie.scenery_name = "beta";
  scan_at(2.2f, 0.5f);
  scan_at(2.5f, 0.5f);
  EXPECT_TRUE(steps_.empty());
}

TEST_F(FrameUpdate, ScanOutsideEveryAreaObjectsAreClearedOnlyWithElevations) {
  index_two_areas();
  scan_at(0.5f, 0.5f);
  scan_at(10, 10);
  EXPECT_TRUE(steps_.empty());

  s().terrain.cols = s().terrain.rows = 2;
  // The four heights match the 2 by 2 grid set just above. Having elevations is what makes the
  // next scan outside all areas clear the objects.
  s().terrain.elevations = std::make_unique<std::int16_t[]>(4);
  // The camera moves again, because a scan from the same place would fall under the distance
  // threshold and check nothing.
  scan_at(20, 10);
  EXPECT_LT(step_index("save position"), step_index("clear objects"));
  EXPECT_TRUE(stepped("clear objects"));
  EXPECT_FALSE(stepped("load scenery"));
  // Clearing the objects made the group nodes anew.
  EXPECT_NE(s().effects, nullptr);
  EXPECT_NE(s().objects, nullptr);
}

// ---------------------------------------------------------------- views

TEST_F(FrameUpdate, CrossingTheGlobeCeilingAsksForOneResetEachWay) {
  scene_proxie& w = g_scene_proxie;
  g_app.below_high_alt = true;
  g_app.below_objects_alt = false;
  w.camera_altitude = w.high_alt + 10;
  s().switch_views();
  EXPECT_FALSE(g_app.below_high_alt);
  EXPECT_TRUE(g_app.view_reset_pending);

  // Clears the request by hand. The second call on the same side of the ceiling must not raise it
  // again, since the request belongs to the crossing and not to being above.
  g_app.view_reset_pending = false;
  s().switch_views();
  EXPECT_FALSE(g_app.view_reset_pending);

  w.camera_altitude = w.high_alt - 10;
  s().switch_views();
  EXPECT_TRUE(g_app.below_high_alt);
  EXPECT_TRUE(g_app.view_reset_pending);
}

TEST_F(FrameUpdate, ClimbingAboveTheObjectsAltitudeDropsTheAnchorLists) {
  scene_proxie& w = g_scene_proxie;
  g_app.below_objects_alt = true;
  frame* cell = nullptr;
  create_frame(s().anchors, cell, "cell");
  // Points an instance entry at a node in the anchor list. When the climb empties that list the
  // entry must become null too, or it would refer to a node that is no longer there.
  s().instance_frames[0] = cell;
  w.camera_altitude = w.max_objects_alt + 1;
  s().switch_views();
  EXPECT_FALSE(g_app.below_objects_alt);
  EXPECT_EQ(s().anchors->child_count, 0);
  EXPECT_EQ(s().instance_frames[0], nullptr);
}

// The wide setting, not the current fov, decides the answer: a view zoomed to 0.5 still counts as
// wide until set_wide_fov(false) is called.
TEST_F(FrameUpdate, ZoomingInKeepsAWideViewWide) {
  s().main_camera.set_wide_fov(true);
  s().main_camera.fov = 0.5f;
  EXPECT_TRUE(s().is_wide_fov());
  s().main_camera.set_wide_fov(false);
  EXPECT_FALSE(s().is_wide_fov());
  s().main_camera.set_wide_fov(true);
}

// ---------------------------------------------------------------- wave shelter

TEST_F(FrameUpdate, WavesFadeToAQuarterIn075SecondsBehindLandAndRecover) {
  scene_proxie& w = g_scene_proxie;
  w.dense_altitude_active = true;
  g_app.wave_reduction = true;
  w.frame_seconds = 0.05f;
  w.terrain_query = [](float, float) { return 50.0f; };  // land all round, above the water
  // Each call takes off frame_seconds, here 0.05, so 14 calls bring the scale from 1 to 0.3 and
  // the 15th to 0.25. The next call shows that it stops there.
  for (int i = 0; i < 14; ++i) s().damp_waves();
  EXPECT_NEAR(s().terrain.height_scale, 0.3f, 1e-4f);
  s().damp_waves();
  EXPECT_NEAR(s().terrain.height_scale, 0.25f, 1e-4f);
  s().damp_waves();
  EXPECT_FLOAT_EQ(s().terrain.height_scale, 0.25f);

  w.terrain_query = [](float, float) { return -50.0f; };  // open water
  // Recovery runs at the same rate: 10 calls add 0.5 and give 0.75. Ten more would pass 1, so they
  // also test the upper limit.
  for (int i = 0; i < 10; ++i) s().damp_waves();
  EXPECT_NEAR(s().terrain.height_scale, 0.75f, 1e-4f);
  for (int i = 0; i < 10; ++i) s().damp_waves();
  EXPECT_FLOAT_EQ(s().terrain.height_scale, 1.0f);

  // Without the height maps the waves are full at once.
  w.terrain_query = [](float, float) { return 50.0f; };
  // Five calls bring the scale down to 0.75. Ordinary recovery would then give 0.8, so reaching 1
  // in a single call proves the jump.
  for (int i = 0; i < 5; ++i) s().damp_waves();
  w.dense_altitude_active = false;
  s().damp_waves();
  EXPECT_FLOAT_EQ(s().terrain.height_scale, 1.0f);
}

// ---------------------------------------------------------------- ambient sounds

struct sound_case {
  const char* name;
  float rate;
  bool above_water;
  const char* frequency;  // the command the playing sound last got
};
void PrintTo(const sound_case& c, std::ostream* os) { *os << c.name; }

class FrameUpdateSounds : public FrameUpdate, public ::testing::WithParamInterface<sound_case> {};

TEST_P(FrameUpdateSounds, TheFrequencyIsAWholeNumberOfHertzForAnyCameraRate) {
  const sound_case& c = GetParam();
  write_scene_sounds();
  ASSERT_TRUE(g_sound_manager.init());
  s().load_sounds();
  scene_proxie& w = g_scene_proxie;
  const float saved_wind = w.wind_speed;
  w.wind_speed = 5;
  w.camera_altitude = 0;
  w.camera_above_water = c.above_water;
  s().main_camera.rate_z = c.rate;
  s().update_ambient_sounds();
  // Restored before the first assertion that can leave the test, since FrameUpdate's TearDown does
  // not restore the wind speed.
  w.wind_speed = saved_wind;
  // Slot 0 holds the wind heard above water and slot 3 the wave sound heard below it.
  sound_buffer* playing = s().sounds[c.above_water ? 0 : 3];
  ASSERT_NE(playing, nullptr);
  const std::vector<std::string>* log = playing->buffer->command_log();
  ASSERT_NE(log, nullptr);
  std::string last;
  // Keeps the last line that begins with "frequency", because the log may hold other commands and
  // earlier frequencies.
  for (const std::string& line : *log)
    if (line.rfind("frequency", 0) == 0) last = line;
  EXPECT_EQ(last, c.frequency);
}

// The frequency is 100 plus 1000 per unit of speed. Above water the wind of 5 and the camera rate
// add up, so rate 10 gives 15100, and the sum is capped at 50. Under water the rate counts alone,
// so 3 gives 3100. A rate that is not finite counts as 0 and is not capped, which leaves 5100 or
// 100.
INSTANTIATE_TEST_SUITE_P(
    FrameUpdate, FrameUpdateSounds,
    ::testing::Values(sound_case{"WindAtRest", 0, true, "frequency 5100"},
                      sound_case{"WindWithTheCamerasSpeed", 10, true, "frequency 15100"},
                      sound_case{"WindCappedAt50", 1000, true, "frequency 50100"},
                      sound_case{"WindRateNotANumber", nan_value, true, "frequency 5100"},
                      sound_case{"WindRateInfinite", inf_value, true, "frequency 5100"},
                      sound_case{"WaveUnderWater", 3, false, "frequency 3100"},
                      sound_case{"WaveRateNotANumber", nan_value, false, "frequency 100"},
                      sound_case{"WaveRateInfinite", -inf_value, false, "frequency 100"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---------------------------------------------------------------- mouse steering

struct steer_case {
  const char* name;
  bool with_vehicle, gui_has_mouse, designing, use_joystick;
  bool steers;
};
void PrintTo(const steer_case& c, std::ostream* os) { *os << c.name; }

class FrameUpdateSteering : public FrameUpdate, public ::testing::WithParamInterface<steer_case> {
 protected:
  // The test body has ended by now, so its vehicle and its picked frame are gone. The scene's
  // pointer to the one and the selection list's pointer to the other must be dropped before the
  // base teardown works on the scene.
  void TearDown() override {
    s().current_vehicle = nullptr;
    s().mouse.buttons = 0;
    s().mouse.drag_dx = s().mouse.drag_dy = 0;
    g_scene_proxie.gui_has_mouse = false;
    g_scene_proxie.design_tool = 0;
    g_scene_proxie.clear_design_lists();
    FrameUpdate::TearDown();
  }
};

TEST_P(FrameUpdateSteering, ALeftDragSteersUnlessSomethingElseHoldsTheMouse) {
  const steer_case& c = GetParam();
  vehicle v;
  v.type = plane;
  if (c.with_vehicle) s().current_vehicle = &v;
  s().main_camera.viewport.width = 800;
  s().main_camera.viewport.height = 600;
  s().main_camera.rate_z = 0;
  s().mouse.buttons = 1;
  s().mouse.drag_dx = 100;
  s().mouse.drag_dy = -50;
  g_scene_proxie.gui_has_mouse = c.gui_has_mouse;
  g_scene_proxie.design_tool = c.designing ? 1 : 0;
  frame picked;
  if (c.designing) g_scene_proxie.selected_objects.append(&picked);
  g_app.use_joystick = c.use_joystick;
  // With no axis active, the joystick case writes nothing to the vehicle, so its stick stays at 0
  // and shows that the mouse was ignored.
  std::fill(std::begin(g_input_manager.axis_active), std::end(g_input_manager.axis_active), false);
  frame_at(1000);
  if (c.with_vehicle) {
    // The stick is three times the drag's share of the viewport: 3 * 100 / 800 = 0.375 across and
    // 3 * -50 / 600 = -0.25 down.
    EXPECT_FLOAT_EQ(v.stick_x, c.steers ? 0.375f : 0.0f);
    EXPECT_FLOAT_EQ(v.stick_y, c.steers ? -0.25f : 0.0f);
  } else if (c.steers) {
    // Dragging up moves the free camera forward (the placement has taken its share since).
    EXPECT_GT(s().main_camera.rate_z, 0);
  } else {
    EXPECT_FLOAT_EQ(s().main_camera.rate_z, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameUpdate, FrameUpdateSteering,
                         ::testing::Values(steer_case{"VehicleStick", true, false, false, false, true},
                                           steer_case{"VehicleWhileTheGuiHoldsTheMouse", true, true, false, false, false},
                                           steer_case{"VehicleWithTheJoystickOn", true, false, false, true, false},
                                           steer_case{"FreeCamera", false, false, false, false, true},
                                           steer_case{"FreeCameraWhileTheGuiHoldsTheMouse", false, true, false, false,
                                                      false},
                                           steer_case{"FreeCameraWhileDesignObjectsAreSelected", false, false, true,
                                                      false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- chase view

TEST_F(FrameUpdate, TheChaseViewTakesTheCameraOutOfTheCockpitThenWatchesAndChasesAgain) {
  vehicle v;
  v.size = 4;  // the chase stays at least 10 m away
  v.cockpit_view = 1;
  frame* view = nullptr;
  create_frame(s().objects, view, "view_frame");
  view->set_position(10, 100, 20);
  v.view_frame = view;
  camera& c = s().main_camera;
  // Once attached, the camera's position is relative to the view frame. Detaching must turn it
  // into a world position: (0, 1, 0) in a frame at (10, 100, 20) becomes (10, 101, 20).
  view->attach(&c);
  c.set_position(0, 1, 0);
  c.fov_value = 0.785f;
  c.fov = 0.3f;
  s().current_vehicle = &v;

  s().toggle_chase_view();
  EXPECT_FALSE(c.is_attached());
  EXPECT_FLOAT_EQ(c.get_x(), 10);
  EXPECT_FLOAT_EQ(c.get_y(), 101);
  EXPECT_FLOAT_EQ(c.get_z(), 20);
  EXPECT_EQ(v.cockpit_view, 0);
  EXPECT_EQ(c.target, view);
  EXPECT_FLOAT_EQ(c.chase_distance, 10);
  EXPECT_TRUE(c.is_chasing());
  EXPECT_FLOAT_EQ(c.fov, 0.785f);

  // Leftover rates and a zoomed fov, so the next switch has something to reset: watching must stop
  // the camera's motion and return to fov_value.
  c.rate_x = c.rate_y = c.rate_z = 1;
  c.fov = 0.3f;
  s().toggle_chase_view();
  EXPECT_TRUE(c.is_looking_at());
  EXPECT_EQ(c.rate_x, 0);
  EXPECT_EQ(c.rate_z, 0);
  EXPECT_FLOAT_EQ(c.fov, 0.785f);
  EXPECT_FLOAT_EQ(s().mouse.view_heading, c.look_heading);
  s().toggle_chase_view();
  EXPECT_TRUE(c.is_chasing());

  // The scene must let go of the vehicle here, because v ends with this test and FrameUpdate's
  // TearDown does not clear current_vehicle.
  s().current_vehicle = nullptr;
  c.target = nullptr;
  c.look_at_target = false;
  c.set_position(0, 100, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- vehicles and the other parts

class FrameUpdateParts : public FrameUpdate {
 protected:
  // Replaces the vehicle operations and the large frame parts with recorders. The table holds the
  // addresses of the fixture's own a_ and b_, so TearDown empties it before the base teardown runs
  // and before the two members are destroyed.
  void SetUp() override {
    FrameUpdate::SetUp();
    saved_ops_ = g_vehicle_operations;
    g_vehicle_operations.step = [this](vehicle& v) {
      // Records the published index with the name, so the tests also see that stepping_vehicle is
      // set before each vehicle's step.
      steps_.push_back("step " + std::string(v.name) + " as " + std::to_string(g_scene_proxie.stepping_vehicle));
    };
    g_vehicle_operations.bow_point = [this](vehicle& v) { steps_.push_back("bow " + std::string(v.name)); };
    for (const char* part : {"terrain", "sky", "globe", "net session"})
      steps_for_[part] = [this, part] { steps_.emplace_back(part); };
    s().frame_steps.terrain = steps_for_["terrain"];
    s().frame_steps.sky = steps_for_["sky"];
    s().frame_steps.globe = steps_for_["globe"];
    s().frame_steps.net_session = steps_for_["net session"];
    std::snprintf(a_.name, sizeof a_.name, "%s", "a");
    std::snprintf(b_.name, sizeof b_.name, "%s", "b");
    a_.size = 30;
    b_.size = 20;
    s().vehicles[0] = &a_;
    s().vehicles[1] = &b_;
    s().vehicle_count = 2;
  }
  void TearDown() override {
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    g_vehicle_operations = saved_ops_;
    FrameUpdate::TearDown();
  }
  vehicle a_, b_;
  vehicle_operations saved_ops_;  // the program's

 private:
  std::map<std::string, std::function<void()>> steps_for_;
};

TEST_F(FrameUpdateParts, VehiclesStepInTableOrderThenLandSkyAndTheSession) {
  frame_at(1000);
  EXPECT_EQ(steps_, (std::vector<std::string>{"step a as 0", "step b as 1", "terrain", "sky", "net session"}));
  // Outside the vehicle loop no index may stay published, so -1 marks that no vehicle is stepping.
  EXPECT_EQ(g_scene_proxie.stepping_vehicle, -1);
}

TEST_F(FrameUpdateParts, AfterTheVehiclesStepTheirHitsChangeTheTreeAndTheListIsFilled) {
  frame body_a, body_b, rock;
  rock.name = "rock.x";
  a_.body_frame = &body_a;
  b_.body_frame = &body_b;
  b_.side = 2;
  b_.crashed = 1;
  // A shot of a's breaks a placed object while the vehicles step.
  g_vehicle_operations.step = [this, &rock](vehicle& v) {
    // The change is queued while a steps, and b steps after it. The check below runs in both
    // steps, so the rock must stay enabled until all vehicles are done, and only then is the queue
    // applied.
    if (&v == &a_) s().hit_changes.push_back({scene::hit_change::break_object, &rock});
    EXPECT_TRUE(rock.enabled);
  };
  frame_at(1000);
  // The two body frames are local to this test while a_ and b_ live on in the fixture, so the
  // pointers are cleared before the frames go. The target list is emptied at the end for the same
  // reason.
  a_.body_frame = b_.body_frame = nullptr;
  EXPECT_FALSE(rock.enabled);
  EXPECT_EQ(g_scene_proxie.status_text, "rock exploded");
  const scene_proxie& w = g_scene_proxie;
  ASSERT_EQ(w.vehicle_target_count, 2);
  EXPECT_EQ(w.vehicle_targets[0].body, &body_a);
  EXPECT_EQ(w.vehicle_targets[1].side, 2);
  EXPECT_TRUE(w.vehicle_targets[1].crashed);
  g_scene_proxie.vehicle_target_count = 0;
}

// A pause swaps each vehicle's step for its bow report, while the terrain, the sky and the session
// still run.
TEST_F(FrameUpdateParts, PausedVehiclesOnlyReportBowPoints) {
  g_app.paused = true;
  frame_at(1000);
  EXPECT_EQ(steps_, (std::vector<std::string>{"bow a", "bow b", "terrain", "sky", "net session"}));
}

// The program's vehicles report their bows through the world while paused, every frame: the bow
// wave of the nearest stays for the whole pause instead of running out 200 ms into it.
TEST_F(FrameUpdateParts, APauseKeepsTheBowWaveOfTheNearestVehicle) {
  scene_proxie& w = g_scene_proxie;
  const auto saved_keep = w.keep_nearest_bow_point;
  w.keep_nearest_bow_point = [this](const vec3& point, const vec3& velocity, float size, float scale, int) {
    s().keep_nearest_bow_point(point, velocity, size, scale);
  };
  // Puts the program's own bow report back in place of the recorder, since this test follows the
  // point all the way to the terrain.
  g_vehicle_operations.bow_point = saved_ops_.bow_point;
  for (vehicle* v : {&a_, &b_}) {
    give_frames(*v);
    v->in_water = 1;
    v->mass_frame->in_view = true;
    v->model->box_max = {0, 0, 5};  // the bow 5 m ahead
  }
  // With the bow 5 m ahead, a's bow lies at z 45 and b's at -25. The camera is at z 0 at the same
  // height, so b wins with a distance of 25 although it is second in the table.
  a_.mass_frame->set_position(0, 100, 40);
  b_.mass_frame->set_position(0, 100, -30);  // nearer the camera at the origin, 100 m up
  for (vehicle* v : {&a_, &b_}) v->mass_frame->update_world();
  g_app.paused = true;
  // Two seconds of frames 50 ms apart, far beyond the 200 ms a single report lasts. The wave stays
  // only if every paused frame renews it.
  for (std::int32_t t = 1000; t <= 3000; t += 50) {
    frame_at(t);
    ASSERT_GT(s().terrain.bow_valid_until, t) << "the bow wave stays at " << t << " ms";
  }
  EXPECT_NEAR(s().terrain.bow_position.z, -25, 1e-4f);
  EXPECT_NEAR(s().terrain.bow_distance, 25, 1e-3f);
  w.keep_nearest_bow_point = saved_keep;
}

TEST_F(FrameUpdateParts, AboveTheGlobeCeilingOnlyTheGlobeRuns) {
  s().vehicle_count = 0;
  s().main_camera.set_position(0, g_scene_proxie.high_alt + 1000, 0);
  // Both flags already match the height, so this frame sees no crossing and shows the steady state
  // above the ceiling.
  g_app.below_high_alt = false;
  g_app.below_objects_alt = false;
  frame_at(1000);
  EXPECT_EQ(steps_, (std::vector<std::string>{"globe", "net session"}));
}

// The program's own vehicle operations: the scene's frame runs each vehicle's step, which runs
// the operations of its table with the vehicle's index published.
class FrameUpdateVehicleStep : public FrameUpdate {
 protected:
  // Leaves g_vehicle_operations as it is and replaces only the script step inside it, so the
  // program's own vehicle step runs. Slot 1 gets no vehicle although the count is 3, which puts a
  // gap in the table.
  void SetUp() override {
    FrameUpdate::SetUp();
    saved_step_ops_ = g_vehicle_step_operations;
    g_vehicle_step_operations.script_step = [this](vehicle& v) {
      steps_.push_back("script " + std::string(v.name) + " as " + std::to_string(g_scene_proxie.stepping_vehicle));
    };
    std::snprintf(a_.name, sizeof a_.name, "%s", "a");
    std::snprintf(b_.name, sizeof b_.name, "%s", "b");
    s().vehicles[0] = &a_;
    s().vehicles[2] = &b_;
    s().vehicle_count = 3;
  }
  void TearDown() override {
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    g_vehicle_step_operations = saved_step_ops_;
    FrameUpdate::TearDown();
  }
  vehicle a_, b_;

 private:
  vehicle_step_operations saved_step_ops_;
};

TEST_F(FrameUpdateVehicleStep, EveryVehicleOfTheTableGoesThroughTheVehicleStep) {
  a_.ap_heading = 0.5f;
  a_.wpt_course = 2;
  frame_at(1000);
  const auto scripts =
      std::count_if(steps_.begin(), steps_.end(), [](const std::string& x) { return x.rfind("script", 0) == 0; });
  // Two runs for a count of 3: the empty slot is passed over, and b is still published under its
  // slot number 2, not as the second vehicle.
  EXPECT_EQ(scripts, 2);
  EXPECT_NE(std::find(steps_.begin(), steps_.end(), "script a as 0"), steps_.end());
  EXPECT_NE(std::find(steps_.begin(), steps_.end(), "script b as 2"), steps_.end());
  // The waypoint pilot of the own simulation ran: no waypoint, the course is the heading.
  EXPECT_FLOAT_EQ(a_.wpt_course, 0.5f);
  // Paused, nothing steps.
  steps_.clear();
  g_app.paused = true;
  frame_at(1100);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "script a as 0"), 0);
}

}  // namespace

namespace {

TEST_F(FrameUpdate, TheShadowMapIsRedrawnEveryThirdFrameWhileInRange) {
  scene_proxie& w = g_scene_proxie;
  int drawn = 0;
  s().frame_steps.shadow_pass = [&drawn] { ++drawn; };
  s().next_shadow_refresh_ms = 0;
  const float saved_frame_ms = w.frame_ms;
  const bool saved_range = w.below_shadow_altitude;
  w.frame_ms = 20;
  w.below_shadow_altitude = true;
  // Six frames, from 1000 to 1100. A redraw sets the next one three frame times ahead, 3 * 20 = 60
  // ms, so the draws fall at 1000 and 1060.
  for (std::int32_t t = 1000; t < 1120; t += 20) {
    w.now_ms = t;
    s().refresh_shadow_map();
  }
  EXPECT_EQ(drawn, 2);  // at 1000 and 1060

  // Out of range nothing is drawn; a frame time that is not a number still moves on.
  w.below_shadow_altitude = false;
  w.now_ms = 2000;
  s().refresh_shadow_map();
  EXPECT_EQ(drawn, 2);
  w.below_shadow_altitude = true;
  w.frame_ms = nan_value;
  s().refresh_shadow_map();
  EXPECT_EQ(drawn, 3);
  // A frame time that is not a number adds nothing, so the next redraw is due at the current tick.
  // Turning such a value into an integer time would have no defined result.
  EXPECT_EQ(s().next_shadow_refresh_ms, 2000);
  // FrameUpdate's TearDown restores neither the frame time nor the range flag, so the test puts
  // both back itself.
  w.frame_ms = saved_frame_ms;
  w.below_shadow_altitude = saved_range;
}

}  // namespace
