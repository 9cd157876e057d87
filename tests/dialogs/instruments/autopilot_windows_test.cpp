// The two autopilot windows worked through the main window's mouse messages on a vehicle of the
// program's scene: the arrows' steps, held arrows repeating on the world clock, the mode word and
// the script after every click, the readout the overlay is asked to draw, and a window that
// follows the vehicle rather than its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "dialogs/vehicles/vehicle_window_maths.h"
#include "support/gps_fixture.h"
#include "vehicle/script/script.h"

namespace autopilot_windows_test {

// Degrees in one radian: multiply radians by it to read degrees, divide degrees by it to store
// radians, as in -1 / deg for one degree to the left.
constexpr float deg = 57.29578f;
constexpr float pi = 3.14159265f;

// The quarter step is added away from zero and the rest cut off, so a value just short of a whole
// step counts as having reached it: 2.4 gives 2.65 and so 2, while -2.8 gives -3.05 and so -3. NaN
// and a quotient too large for an int both give 0.
TEST(VehicleWindowMaths, WholeStepsCountsAQuarterStepAhead) {
  const struct {
    float value, step;
    int steps;
  } cases[] = {
      {1000, 30.48f, 33},  // 32.81 + 0.25
      {1030, 30.48f, 34},  // 33.79 + 0.25
      {-1030, 30.48f, -34},
      {3280.84f, 1, 3281},
      {2.4f, 1, 2},
      {-2.8f, 1, -3},
      {NAN, 1, 0},
      {1e30f, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::whole_steps(c.value, c.step), c.steps) << c.value << " / " << c.step;
}

// Gives each test an airplane called "trainer" with no mode engaged and the pilot off. Tests act
// on the window by mouse and read the result from v, and since the buttons are also brought up to
// date while drawing, a change made directly to the vehicle needs a draw before the buttons are
// checked.
class AutopilotWindow : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    tree.folder("vehicles/trainer");
    v = &add_vehicle("trainer", {});
    v->type = vehicle_type::airplane;
    v->ap_flags = 0;
    v->auto_pilot = 0;
  }
  gui_window* open_aviation() { return open(aviation_autopilot_window_proc); }
  gui_window* open_marine() {
    // The type is set before the window opens, so the window already finds a boat on its first
    // layout. A test that needs another type with this window has to open it directly.
    v->type = vehicle_type::boat;
    return open(marine_autopilot_window_proc);
  }
  static void draw(gui_window* w) { lay_out_window(w); }
  // The rect's middle pressed, the frames drawn at these world-clock times, then let go.
  static void hold(gui_window* w, const char* caption, const std::vector<std::int32_t>& frames_at) {
    // The rectangles must be laid out before the middle of one can be turned into a pixel.
    lay_out_window(w);
    const gui_rect* r = rect_with_text(w, caption);
    // A fatal assertion in a helper leaves only the helper: the calling test runs on, with no
    // button pressed.
    ASSERT_NE(r, nullptr) << caption;
    int px = 0, py = 0;
    window_pixel(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), px, py);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
    // Each time stands for one frame: the clock is set first, then the layout gives the held arrow
    // its chance to repeat.
    for (std::int32_t t : frames_at) {
      g_scene_proxie.now_ms = t;
      lay_out_window(w);
    }
    // The release over the arrow counts as a click, so a hold ends with one step more than its
    // repeats.
    g_gui.handle_mouse_up();
  }
  // A caption that no rectangle carries reads as off, the same as an unchecked button.
  static bool button_on(const gui_window* w, const char* caption) {
    const gui_rect* r = rect_with_text(w, caption);
    return r && r->checked;
  }
  static std::string title(const gui_window* w) {
    const gui_rect* t = w->find_rect(kind_title_bar);
    return t && t->text ? t->text : "";
  }

  // Points at the vehicle add_vehicle returned. Clearing g_scene.current_vehicle leaves this
  // pointer as it is, so a test can still check that the vehicle was not touched.
  vehicle* v = nullptr;
};

// ---------------------------------------------------------------- arrows

struct arrow_case {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  bool marine;
  const char* mode;   // the button engaged first ("" none)
  float present;      // the present value the mode takes (altitude, climb, heading or speed)
  const char* arrow;
  // The member the arrow should change. Aviation ALT keeps its altitude in ap_speed, the same
  // member that marine SPD uses for its speed.
  float vehicle::*field;
  float expected;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const arrow_case& c, std::ostream* os) { *os << c.name; }

// A step first rounds the held value to whole steps, then moves by one: altitude 1000 is 33 steps
// of 30.48, so up gives 34 and down 32. Climb 2 is 3.94 steps of 0.508, taken as 4, so up gives 5.
// Speed 5 is 9.73 steps, taken as 9, so up gives 10. The marine heading is not rounded: it moves
// by 0.004363323 radians, a quarter degree, and wraps by a full turn on passing -pi.
const arrow_case arrow_cases[] = {
    {"Alt1000Up", false, "ALT", 1000, "^", &vehicle::ap_speed, 34 * 30.48f},
    {"Alt1030Up", false, "ALT", 1030, "^", &vehicle::ap_speed, 35 * 30.48f},
    {"Alt1000Down", false, "ALT", 1000, "v", &vehicle::ap_speed, 32 * 30.48f},
    {"Roc2Up", false, "ROC", 2, "^", &vehicle::aproc, 5 * 0.508f},
    {"Heading0Left", false, "HDG", 0, "<", &vehicle::ap_heading, -1 / deg},
    {"Heading359Right", false, "HDG", -1 / deg, ">", &vehicle::ap_heading, 0},
    {"AltOffUpInert", false, "", 1000, "^", &vehicle::ap_speed, 0},
    {"HdgOffLeftInert", false, "", 0.5f, "<", &vehicle::ap_heading, 0},
    {"Spd5Up", true, "SPD", 5, "^", &vehicle::ap_speed, 10 * 0.5141388f},
    {"SpdOffUpInert", true, "", 5, "^", &vehicle::ap_speed, 0},
    {"MarineLeftQuarter", true, "HDG", 0.1f, "<", &vehicle::ap_heading, 0.1f - 0.004363323f},
    {"MarineRightQuarter", true, "HDG", 0.1f, ">", &vehicle::ap_heading, 0.1f + 0.004363323f},
    {"MarineWrapsAtMinusPi", true, "HDG", -pi + 0.002f, "<", &vehicle::ap_heading, pi + 0.002f - 0.004363323f},
};

class ArrowStep : public AutopilotWindow, public ::testing::WithParamInterface<arrow_case> {};

TEST_P(ArrowStep, StepsTheHeldValueOnlyWithItsMode) {
  const arrow_case& c = GetParam();
  gui_window* w = c.marine ? open_marine() : open_aviation();
  ASSERT_NE(w, nullptr);
  // All four present values get the same number, because the engaged mode decides which one is
  // copied into the held value.
  v->altitude = v->vertical_speed = v->heading = v->speed = c.present;
  // With the held values at zero, an inert arrow must leave exactly 0. A present value copied
  // without its mode would show up too, as 1000 or 0.5.
  v->ap_speed = v->aproc = v->ap_heading = 0;
  if (*c.mode) press(w, c.mode);
  press(w, c.arrow);
  EXPECT_NEAR(v->*c.field, c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowStep, ::testing::ValuesIn(arrow_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutopilotWindow, HeldArrowsRepeatOnTheWorldClock) {
  // Aviation: the first repeat 100 ms after the press, then every 100 ms; the release clicks once.
  gui_window* w = open_aviation();
  v->altitude = 1000;
  press(w, "ALT");
  // Made after ALT is pressed, so that click is not among the sounds counted for the hold.
  counted_scene_sounds sounds;
  // ALT holds 1000, which is 33 steps. The frames at 50, 99 and 150 fall before a repeat is due,
  // those at 101 and 202 step to 34 and 35, and the release makes 36.
  hold(w, "^", {50, 99, 101, 150, 202});
  EXPECT_NEAR(v->ap_speed, 36 * 30.48f, 1e-3f) << "two repeats and the release: 34, 35, 36 steps";
  EXPECT_EQ(sounds.plays(7), 3) << "each aviation step beeps";
  g_gui.close_child(aviation_autopilot_window_proc);

  // Marine: a click turns a quarter degree; held, whole degrees after 300 ms, silently.
  w = open_marine();
  v->heading = 10.3f / deg;
  press(w, "HDG");
  press(w, "<");
  EXPECT_NEAR(v->ap_heading * deg, 10.05f, 1e-3f);
  // Reading the count also uses it up, so this call drops the beeps of the clicks above and the
  // last check sees the hold alone.
  sounds.plays(7);
  // The aviation hold left the clock at 202. The frame times below count from the press, so it has
  // to happen at 0.
  g_scene_proxie.now_ms = 0;
  // Nothing moves at 100 and 299. The three later frames each step, the first from 10.05 down to
  // the whole degree 10, and the release takes a quarter from 8.
  hold(w, "<", {100, 299, 301, 350, 402});
  EXPECT_NEAR(v->ap_heading * deg, 7.75f, 1e-3f) << "10, 9, 8 held, then the release's quarter";
  EXPECT_EQ(sounds.plays(7), 1) << "only the release beeps";
}

// ---------------------------------------------------------------- clicks

TEST_F(AutopilotWindow, EveryClickBuildsTheModeWordAndAltExcludesRoc) {
  // Each button owns one bit: ALT 1, HDG 2, NAV 4, COL 8, LIFT 16 and ROC 32. ROC replaces ALT,
  // hence 32 and not 33, and ALT then replaces ROC. The second HDG click takes 2 from 31 and
  // leaves 29.
  gui_window* w = open_aviation();
  const struct {
    const char* button;
    int flags;
  } steps[] = {{"ALT", 1}, {"ROC", 32}, {"ALT", 1}, {"HDG", 3}, {"NAV", 7}, {"COL", 15}, {"LIFT", 31}, {"HDG", 29}};
  for (const auto& s : steps) {
    press(w, s.button);
    EXPECT_EQ(v->ap_flags, s.flags) << s.button;
  }
  EXPECT_FALSE(button_on(w, "ROC"));
  g_gui.close_child(aviation_autopilot_window_proc);

  // The buttons are read from the vehicle, so the 29 left by the aviation clicks would otherwise
  // show as engaged marine modes.
  v->ap_flags = 0;
  v->auto_sail_road = 0;
  w = open_marine();
  // SPD uses bit 1 here. SAIL has no bit: it leaves the word at 3 and sets auto_sail_road, which
  // the later clicks must keep.
  const struct {
    const char* button;
    int flags;
    int sail;
  } marine_steps[] = {{"SPD", 1, 0}, {"HDG", 3, 0}, {"SAIL", 3, 1}, {"COL", 11, 1}, {"SPD", 10, 1}};
  for (const auto& s : marine_steps) {
    press(w, s.button);
    EXPECT_EQ(v->ap_flags, s.flags) << s.button;
    EXPECT_EQ(v->auto_sail_road, s.sail) << s.button;
  }
}

TEST_F(AutopilotWindow, TakeOffAndLandingWriteTheScriptAndApClearsIt) {
  gui_window* w = open_aviation();
  // The reference is taken once and read after every click, so the window has to rewrite this
  // record in place and not put another in its stead.
  const script& s = *v->script_record;
  v->altitude = 300;
  v->heading = 1;
  v->vertical_speed = 2;
  press(w, "TO");
  EXPECT_EQ(s.command_count, 1);
  EXPECT_EQ(s.opcodes[0], script::op_takeoff);
  EXPECT_TRUE(s.verbal);
  EXPECT_TRUE(button_on(w, "AP"));
  press(w, "LAND");
  EXPECT_EQ(s.opcodes[0], script::op_land);
  EXPECT_FALSE(button_on(w, "TO"));
  // LAND again: off, and the pilot with it.
  v->auto_pilot = 1;
  press(w, "LAND");
  EXPECT_EQ(s.command_count, 0);
  EXPECT_EQ(v->auto_pilot, 0);
  EXPECT_FALSE(button_on(w, "AP"));
  // AP clears a running take-off and takes the present values.
  press(w, "TO");
  press(w, "AP");
  EXPECT_EQ(s.command_count, 0);
  EXPECT_FALSE(button_on(w, "TO"));
  EXPECT_EQ(v->auto_pilot, 0) << "AP was on with TO, so this click switched it off";
  press(w, "AP");
  EXPECT_EQ(v->auto_pilot, 1);
  EXPECT_FLOAT_EQ(v->ap_speed, 300);
  EXPECT_FLOAT_EQ(v->ap_heading, 1);
  EXPECT_FLOAT_EQ(v->aproc, 2);
  // The script ending switches TO off at the next frame.
  press(w, "TO");
  ASSERT_TRUE(button_on(w, "TO"));
  // With one command in the script, index 1 is past the end, which is how a finished script looks
  // to the window.
  v->script_record->current = 1;
  draw(w);
  EXPECT_FALSE(button_on(w, "TO"));
}

TEST_F(AutopilotWindow, WithoutAVehicleClicksOnlyFlipTheButtons) {
  g_scene.current_vehicle = nullptr;
  gui_window* w = open_marine();
  draw(w);
  EXPECT_EQ(title(w), "Marine Auto Pilot");
  EXPECT_EQ(std::string(rect_with_text(w, "SAIL")->text), "SAIL");
  press(w, "SPD");
  EXPECT_TRUE(button_on(w, "SPD"));
  // The vehicle is still in the scene but no longer current, so the click must not reach it.
  EXPECT_EQ(v->ap_flags, 0);
}

TEST_F(AutopilotWindow, TheButtonsFollowTheVehicleNotItsSlot) {
  v->ap_flags = 2;
  v->auto_pilot = 1;
  gui_window* w = open_aviation();
  draw(w);
  EXPECT_EQ(title(w), "Auto Pilot - trainer");
  EXPECT_TRUE(button_on(w, "HDG"));
  EXPECT_TRUE(button_on(w, "AP"));
  // Another vehicle put into the same slot: its own modes show before a click builds the word.
  g_scene.remove_vehicle(0);
  tree.folder("vehicles/glider");
  vehicle& other = add_vehicle("glider", {});
  // The test means something only if the slot is reused: a window that compared indices alone
  // would see no change here.
  ASSERT_EQ(other.vehicle_index, 0);
  other.type = vehicle_type::glider;
  other.ap_flags = 1;
  other.auto_pilot = 0;
  draw(w);
  EXPECT_EQ(title(w), "Auto Pilot - glider");
  EXPECT_FALSE(button_on(w, "HDG"));
  EXPECT_TRUE(button_on(w, "ALT"));
  // ALT 1 and NAV 4 make 5. Had the first vehicle's HDG button stayed on in place of ALT, the word
  // would be 6.
  press(w, "NAV");
  EXPECT_EQ(other.ap_flags, 5);
  // No vehicle: the title goes back and every button off.
  g_scene.current_vehicle = nullptr;
  draw(w);
  EXPECT_EQ(title(w), "Aviation Auto Pilot");
  EXPECT_FALSE(button_on(w, "ALT"));
}

TEST_F(AutopilotWindow, MarineSailReadsRoadForALandVehicleAndTheGainSliderKeepsOneScale) {
  v->type = vehicle_type::land;
  v->auto_sail_road = 1;
  v->auto_pilot_gain = 0.5f;
  gui_window* w = open(marine_autopilot_window_proc);
  draw(w);
  ASSERT_NE(rect_with_text(w, "ROAD"), nullptr);
  EXPECT_TRUE(button_on(w, "ROAD"));
  gui_window* slider = w->find_child(style_slider_h);
  ASSERT_NE(slider, nullptr);
  EXPECT_NEAR(slider->slider_value(), 127.5f, 1);
  // The slider runs from 0 to 255 for a gain of 0 to 1: 0.5 stands at 127.5, and 204 gives 204 /
  // 255 = 0.8.
  hold_slider(slider, 204);
  let_go();
  EXPECT_NEAR(v->auto_pilot_gain, 0.8f, 0.01f);
  EXPECT_NEAR(slider->slider_value(), 255 * v->auto_pilot_gain, 0.01f);
}

// ---------------------------------------------------------------- readout

// Whether an orange outline (a line strip) was drawn around the orange text `t`.
bool framed_in_orange(const overlay_record& drawn, const std::string& t) {
  constexpr std::uint32_t orange = 0xFFFF8000u;
  for (const drawn_text& text : drawn.texts) {
    if (text.text != t || text.colour != orange) continue;
    for (const drawn_shape& s : drawn.shapes) {
      if (s.type != gfx::primitive::line_strip || s.vertices.empty() || s.vertices[0].color != orange) continue;
      // The box starts inside out, so the first vertex sets all four sides.
      float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
      for (const color_vertex& p : s.vertices) {
        x1 = std::min(x1, p.x), x2 = std::max(x2, p.x), y1 = std::min(y1, p.y), y2 = std::max(y2, p.y);
      }
      const float cx = 0.5f * (text.x1 + text.x2), cy = 0.5f * (text.y1 + text.y2);
      // The outline must enclose the middle of the text, and the width limit keeps a wide orange
      // outline elsewhere from passing as the label's frame.
      if (x1 < cx && cx < x2 && y1 <= cy && cy <= y2 && x2 - x1 < 0.5f) return true;
    }
  }
  return false;
}

TEST_F(AutopilotWindow, TheReadoutShowsWhatIsHeld) {
  gui_window* w = open_aviation();
  v->auto_pilot = 1;
  v->ap_flags = 1 | 2 | 4;
  v->ap_speed = 1000;
  v->ap_heading = 1;
  // Waypoints are lettered from 1, so 2 reads B. Index 0 would give "@", the character before "A",
  // which is why its absence is checked further down.
  v->wpt_index = 2;
  overlay_record drawn;
  draw(w);
  for (const char* t : {"AP", "HDG", "57~", "NAV", "Wpt B", "ALT", "3281 ft"}) EXPECT_TRUE(drawn.has(t)) << t;
  EXPECT_EQ(drawn.find("3281 ft")->colour, 0xFFFF8000u);
  EXPECT_TRUE(framed_in_orange(drawn, "AP"));
  // Climb without altitude, and the waypoint left out when there is none.
  v->ap_flags = 32 | 4;
  // 2.54 is five steps of 0.508, each worth 100 fpm.
  v->aproc = 2.54f;
  v->wpt_index = 0;
  // The record keeps adding up over draws. Without this, the "NAV" of the first drawing would
  // satisfy the check on the second.
  drawn.clear();
  draw(w);
  EXPECT_TRUE(drawn.has("500 fpm"));
  EXPECT_TRUE(drawn.has("NAV"));
  EXPECT_FALSE(drawn.has("Wpt @"));
  g_gui.close_child(aviation_autopilot_window_proc);

  w = open_marine();
  v->ap_flags = 1 | 2;
  v->ap_speed = 10 * 0.5141388f;
  v->ap_heading = 1;
  drawn.clear();
  draw(w);
  EXPECT_TRUE(drawn.has("10 kts"));
  // One radian reads to a tenth of a degree here, where the aviation window shows the whole 57.
  EXPECT_TRUE(drawn.has("57.3~"));
}

TEST_F(AutopilotWindow, TheStatusLineNamesTheCommandAndTheLeg) {
  gui_window* w = open_aviation();
  script& s = *v->script_record;
  // The elapsed time is cut and not rounded, 12.7 giving 12, and a distance of 1852 is one
  // nautical mile. An opcode without a name, such as 40, leaves the front of the line blank but
  // keeps the time and distance.
  const struct {
    std::uint32_t opcode;
    int leg;
    const char* line;
  } cases[] = {
      {script::op_land, 3, "LANDING   Downwind      Elap 12 sec      Dist 1.00 nm"},
      {script::op_moveto, 0, "MOVETO         Elap 12 sec      Dist 1.00 nm"},
      {script::op_animation, 0, "ANIMATION         Elap 12 sec      Dist 1.00 nm"},
      {script::op_fold, 0, "FOLD         Elap 12 sec      Dist 1.00 nm"},
      {40, 0, "         Elap 12 sec      Dist 1.00 nm"},
  };
  overlay_record drawn;
  for (const auto& c : cases) {
    s.reset();
    s.opcodes[0] = c.opcode;
    s.command_count = 1;
    s.state = c.leg;
    s.elapsed = 12.7f;
    s.distance = 1852;
    drawn.clear();
    draw(w);
    EXPECT_TRUE(drawn.has(c.line)) << c.opcode;
  }
}

TEST_F(AutopilotWindow, TheRudderBarRunsFromItsCentre) {
  gui_window* w = open_marine();
  // The centre lies at -0.275 and full rudder reaches 0.325 to either side: 0.5 ends at -0.275 +
  // 0.1625 = -0.1125, and -1 at -0.6. The smaller x comes first whichever way the rudder turns.
  const struct {
    float rudder;
    float x1, x2;
  } cases[] = {{0.5f, -0.275f, -0.1125f}, {-1, -0.6f, -0.275f}};
  overlay_record drawn;
  for (const auto& c : cases) {
    v->rudder = c.rudder;
    v->engine_level = 0;
    drawn.clear();
    draw(w);
    const auto fills = drawn.fills(0xFFFF8000u);
    ASSERT_FALSE(fills.empty());
    bool found = false;
    // Both ends must match within the same fill, since other orange fills may be drawn in the
    // window.
    for (const auto& f : fills) found = found || (std::fabs(f[0] - c.x1) < 1e-3f && std::fabs(f[2] - c.x2) < 1e-3f);
    EXPECT_TRUE(found) << c.rudder;
  }
}

}  // namespace autopilot_windows_test
