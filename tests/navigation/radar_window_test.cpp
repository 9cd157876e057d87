// The radar window worked as a user works it: laid out at its scale with its 22 controls, then
// clicked and turned through the mouse; the range table, the offsets, the modes, the target
// acquisition and the knobs on the instance; the main screen's windows sharing one instance and
// a parentless window keeping its own; and the texts the display draws as they change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_radar.h"
#include "support/gps_fixture.h"
#include "support/radar_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Metres in a nautical mile. The radar keeps its ranges in miles but its offsets in metres, so
// expected offsets are shares of the range times this.
constexpr float nm = 1852;

class RadarWindow : public radar_test {
 protected:
  counted_scene_sounds sounds;
};

// A window with a parent is scaled to 0.75 of the vertical screen scale (1 gives 0.75, 2 gives
// 1.5). A parentless one stays at 1 even when the screen scale is 2. Every expected coordinate
// below is a base value times that scale.
TEST_F(RadarWindow, TheWindowIsLaidOutAtItsScale) {
  const struct {
    float screen_scale_y;
    bool parent;
    float s;
  } cases[] = {{1, true, 0.75f}, {2, true, 1.5f}, {2, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    // Set ahead of opening, so that the layout is made with it.
    g_draw_2d.screen_scale_y = c.screen_scale_y;
    gui_window* w = c.parent ? open_child() : &open_parentless();
    ASSERT_NE(w, nullptr);
    const naval_radar& r = radar_of(w);
    EXPECT_EQ(&r, c.parent ? &g_naval_radar_child : &g_naval_radar_root);
    EXPECT_EQ(r.instance, c.parent ? 1 : 0);
    EXPECT_EQ(r.window, w);
    const float s = c.s;
    EXPECT_FLOAT_EQ(r.size, s);
    EXPECT_TRUE(w->custom_draw && w->wants_tick);

    const gui_rect* title = w->find_rect(kind_title_bar);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->text, "MARINE RADAR");
    EXPECT_FLOAT_EQ(title->x1, -0.82f * s);
    EXPECT_FLOAT_EQ(title->y2, 0.76f * s);
    const gui_rect* background = w->find_rect(kind_picture);
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->picture) << "the radar's picture";
    const gui_rect* panel = w->find_rect(kind_filler);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->picture) << "the control panel's picture";
    EXPECT_FALSE(panel->filled || panel->outlined);
    EXPECT_EQ(panel->fill[3], 127);

    int buttons = 0, knobs = 0;
    // Rect numbers run from 1 to rect_count inclusive, hence the unusual bounds.
    for (int i = 1; i <= w->rect_count; ++i) {
      const gui_rect* q = w->rect_at(i);
      if (q->kind != kind_dark_tile_button && q->kind != kind_knob) continue;
      (q->kind == kind_knob ? knobs : buttons) += 1;
      // A parentless window's captions take the smallest font alone.
      EXPECT_EQ(q->font_small, !c.parent) << q->text;
      if (!c.parent) {
        EXPECT_FALSE(q->font_medium || q->font_bold) << q->text;
      }
    }
    EXPECT_EQ(buttons, 15);
    EXPECT_EQ(knobs, 6);
    const gui_rect* up = control(w, "RNG +");
    ASSERT_NE(up, nullptr);
    EXPECT_FLOAT_EQ(up->x1, 0.527f * s);
    EXPECT_FLOAT_EQ(up->y2, -0.617f * s);
    EXPECT_FALSE(up->toggle);
    EXPECT_TRUE(control(w, "TRACK")->toggle);
    // The kind is passed because a caption alone can be ambiguous: VRM and EBL each name both a
    // toggle button and a knob.
    const gui_rect* gain = control(w, "GAIN", kind_knob);
    ASSERT_NE(gain, nullptr);
    EXPECT_FLOAT_EQ(gain->knob_angle_min, 2.5f);
    EXPECT_FLOAT_EQ(gain->knob_angle_max, -2.5f);
    EXPECT_FLOAT_EQ(gain->offset_x, 0) << "GAIN starts at 0";
    EXPECT_FLOAT_EQ(control(w, "SEA", kind_knob)->offset_x, 1);

    EXPECT_FLOAT_EQ(r.ppi_bottom, -0.76f * s);
    EXPECT_FLOAT_EQ(r.ppi_top, 0.69f * s);
    EXPECT_FLOAT_EQ(r.ppi_left, -0.79f * s);
    // The picture's width is 0.75 of its height: from -0.76 to 0.69 is 1.45, so at scale 1 the
    // right edge is -0.79 + 1.0875 = 0.2975. The centre is the middle of the two vertical edges,
    // (-0.76 + 0.69) / 2 = -0.035.
    EXPECT_NEAR(r.ppi_right, -0.79f * s + 0.75f * 1.45f * s, 1e-6f);
    EXPECT_FLOAT_EQ(r.ppi_centre_y, -0.035f * s);
    g_gui.clear();
  }
}

TEST_F(RadarWindow, OnlyItsOwnEventsAreTakenAndOthersComeBack) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  // A handled event returns 0, while an event the radar does not take returns its own number.
  EXPECT_EQ(r.handle_event(w, gui_event::tick), 0);
  for (int event : {gui_event::close, gui_event::reshown, gui_event::wheel_up, 15})
    EXPECT_EQ(r.handle_event(w, event), event);
}

TEST_F(RadarWindow, TheRangeButtonsStepThroughTheTableAndTheOffsetsKeepTheirShare) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  EXPECT_FLOAT_EQ(r.range_nm, 1);
  EXPECT_FLOAT_EQ(r.ring_nm, 0.2f) << "a fresh radar's rings";
  // The gain is moved off its start so that the jitter check after the range change has something
  // to show: the jitter is 0.01 over the gain, whatever the range.
  drag_knob(w, "GAIN", 0.5f);
  ASSERT_FLOAT_EQ(r.gain, 3);
  click(w, ">", 3);
  EXPECT_NEAR(r.offset_east, 0.3f * nm, 0.05f);
  click(w, "RNG +");
  EXPECT_FLOAT_EQ(r.range_nm, 1.5f);
  EXPECT_FLOAT_EQ(r.ring_nm, 0.5f);
  EXPECT_NEAR(r.offset_east, 0.3f * 1.5f * nm, 0.05f);
  EXPECT_FLOAT_EQ(r.jitter, 0.01f / 3);
  click(w, "RNG -");
  EXPECT_FLOAT_EQ(r.range_nm, 1);
  EXPECT_FLOAT_EQ(r.ring_nm, 0.25f) << "the table's spacing from the first change on";
  EXPECT_NEAR(r.offset_east, 0.3f * nm, 0.05f);
  // Three presses of ">" and one of each range button; the knob drag adds nothing.
  EXPECT_EQ(sounds.plays(4), 5);

  // MODE and "O" bring the own point back to the centre; "O" also clears the image.
  for (const char* reset : {"MODE", "O"}) {
    click(w, "^", 2);
    // Without an offset to clear, the checks after the reset would pass even if the button did
    // nothing.
    ASSERT_NE(r.offset_north, 0);
    click(w, reset);
    EXPECT_EQ(r.offset_east, 0) << reset;
    EXPECT_EQ(r.offset_north, 0) << reset;
  }
  EXPECT_TRUE(r.clear_request);
}

TEST_F(RadarWindow, AtTheEndsOfTheTableTheRangeStaysAndTheButtonStillClicks) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  const struct {
    int index;
    const char* button;
    float range;
  } cases[] = {{9, "RNG +", 24}, {0, "RNG -", 0.15f}};
  for (const auto& c : cases) {
    // The index and the range are separate fields, so both are set to keep them in step: index 0
    // goes with 0.15 NM and index 9 with 24 NM.
    r.range_index = c.index;
    r.range_nm = c.range;
    click(w, c.button);
    EXPECT_EQ(r.range_index, c.index) << c.button;
    EXPECT_FLOAT_EQ(r.range_nm, c.range) << c.button;
    // One play is expected in both passes, not a running total of two, so the count has to start
    // afresh between them.
    EXPECT_EQ(sounds.plays(4), 1) << c.button;
  }
}

TEST_F(RadarWindow, ArrowsMoveTheOwnPointATenthOfTheRangeAndNoFurtherThanTheRange) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  const struct {
    const char* arrow;
    float naval_radar::*offset;
    float sign;
  } cases[] = {{"^", &naval_radar::offset_north, 1}, {"v", &naval_radar::offset_north, -1},
               {">", &naval_radar::offset_east, 1}, {"<", &naval_radar::offset_east, -1}};
  for (const auto& c : cases) {
    // Each arrow starts from the centre; otherwise "v" would start from the full northward offset
    // that "^" left behind.
    click(w, "O");
    click(w, c.arrow);
    EXPECT_NEAR(r.*c.offset, c.sign * 0.1f * nm, 0.01f) << c.arrow;
    // With the first press this makes 13 tenths of the range, which is held at the full 1 NM, 1852
    // m.
    click(w, c.arrow, 12);
    EXPECT_FLOAT_EQ(r.*c.offset, c.sign * nm) << c.arrow;
  }
}

TEST_F(RadarWindow, ModeCyclesThroughTheFourOrientations) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  // A fresh radar is north up, so the first press gives head up and the fourth comes back to the
  // start.
  for (int expected : {radar_head_up, radar_course_up, radar_true_motion, radar_north_up}) {
    click(w, "MODE");
    EXPECT_EQ(g_naval_radar_child.mode, expected);
  }
}

TEST_F(RadarWindow, AcquirePassesOverTheOwnVehicle) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  click(w, "ACQ");
  EXPECT_EQ(r.target, 0) << "no vehicle: nothing to acquire";
  add_vehicle("sloop", {0, 0, 500});
  make_current(&add_vehicle("launch", {0, 0, 0}));
  add_vehicle("ship", {300, 0, 0});
  // Targets are numbered from 1 in the order the vehicles were added, and 0 means none. The launch
  // is number 2 and current, so the cycle goes from 1 to 3, then to none, then round to 1.
  for (int expected : {1, 3, 0, 1}) {
    click(w, "ACQ");
    EXPECT_EQ(r.target, expected);
  }
}

TEST_F(RadarWindow, KnobsSetTheirQuantities) {
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  const struct {
    const char* knob;
    float from, to;
    float naval_radar::*field;
    float value;
  } cases[] = {
      {"EBL", 1, 0.25f, &naval_radar::ebl_bearing, 0.25f * 6.2831853f},
      {"RAIN", 1, 0.5f, &naval_radar::rain_clutter, 3},
      {"SEA", 1, 0, &naval_radar::sea_clutter, 5},
      {"GAIN", 0, 0.75f, &naval_radar::gain, 4},
  };
  for (const auto& c : cases) {
    // The drag is relative, so the knob's starting position is taken off: EBL goes from 1 to 0.25
    // by a drag of -0.75, giving a quarter turn, 1.5708 radians.
    drag_knob(w, c.knob, c.to - c.from);
    EXPECT_NEAR(r.*c.field, c.value, 1e-4f) << c.knob;
    EXPECT_NEAR(control(w, c.knob, kind_knob)->offset_x, c.to, 1e-5f) << c.knob;
  }
  // GAIN is the last case, so the gain is still 4 here.
  EXPECT_FLOAT_EQ(r.jitter, 0.01f / 4);
  drag_knob(w, "COLOR", -0.5f);
  // The knob sets only the top byte: 31 is 0x1F, over the fixed colour 3F7FFF.
  EXPECT_EQ(r.tint_color, 0x1F3F7FFFu) << "alpha int(63 x 0.5)";
  EXPECT_EQ(sounds.plays(4), 0) << "knobs turn silently";

  // The VRM knob sets miles of the range it was turned at; a range change keeps them.
  drag_knob(w, "VRM", -0.5f);
  EXPECT_FLOAT_EQ(r.vrm_nm, 0.5f);
  click(w, "RNG +");
  EXPECT_FLOAT_EQ(r.vrm_nm, 0.5f);

  // A window built again shows the knobs where they were left.
  g_gui.clear();
  w = open_child();
  EXPECT_FLOAT_EQ(control(w, "GAIN", kind_knob)->offset_x, 0.75f);
  // The knob's position is kept apart from the miles: at 1.5 NM, 0.5 miles would be a third of a
  // turn, yet the knob still shows 0.5.
  EXPECT_FLOAT_EQ(control(w, "VRM", kind_knob)->offset_x, 0.5f);
}

TEST_F(RadarWindow, TogglesCarryTheirFlagsAndMobMarksTheOwnPosition) {
  g_scene_proxie.origin_x = 3000;
  g_scene_proxie.origin_z = -2000;
  make_current(&add_vehicle("launch", {120, 0, 40}));
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  naval_radar& r = g_naval_radar_child;
  // MOB takes the position that the last update stored, so update must run before the click, and
  // again after the vessel is moved.
  r.update();  // the own position
  const struct {
    const char* button;
    bool naval_radar::*flag;
  } cases[] = {{"VRM", &naval_radar::vrm_on},   {"EBL", &naval_radar::ebl_on},     {"MOB", &naval_radar::mob_on},
               {"RING", &naval_radar::rings_on}, {"OVER", &naval_radar::overlay_on}, {"TRACK", &naval_radar::tracks_on}};
  for (const auto& c : cases) {
    click(w, c.button);
    EXPECT_TRUE(r.*c.flag) << c.button;
    EXPECT_TRUE(control(w, c.button)->checked) << c.button;
  }
  // The mark is in world coordinates, the scene's origin plus the vehicle's place: 3000 + 120 east
  // and -2000 + 40 north.
  EXPECT_FLOAT_EQ(r.mob_east, 3120);
  EXPECT_FLOAT_EQ(r.mob_north, -1960);
  // Switched off, the MOB still takes the position where the own vessel is now.
  place(*current_, {200, 0, 40}, 0);
  r.update();
  click(w, "MOB");
  EXPECT_FALSE(r.mob_on);
  EXPECT_FLOAT_EQ(r.mob_east, 3200);
  // A window built again shows the toggles as they were left.
  g_gui.clear();
  w = open_child();
  EXPECT_TRUE(control(w, "RING")->checked);
  EXPECT_FALSE(control(w, "MOB")->checked);
}

TEST_F(RadarWindow, TheMainScreensWindowsShareAnInstanceAndAParentlessOneKeepsItsOwn) {
  gui_window* a = open_child();
  ASSERT_NE(a, nullptr);
  g_gui.add_child();
  gui_window* b = g_gui.last_child();
  b->set_callback(radar_window_proc);
  draw(b);
  gui_window& cockpit = open_parentless();

  // The second window lies over the first: the clicks reach it.
  click(b, "RNG +");
  click(b, "RING");
  click(&cockpit, "RNG -");
  click(&cockpit, "OVER");
  // From 1 NM the shared instance stepped up to 1.5 and the parentless one down to 0.75, so
  // neither range nor toggle crossed over.
  EXPECT_EQ(&radar_of(a), &radar_of(b));
  EXPECT_FLOAT_EQ(radar_of(a).range_nm, 1.5f);
  EXPECT_TRUE(radar_of(a).rings_on);
  EXPECT_FALSE(radar_of(a).overlay_on);
  EXPECT_FLOAT_EQ(g_naval_radar_root.range_nm, 0.75f);
  EXPECT_TRUE(g_naval_radar_root.overlay_on);
  EXPECT_FALSE(g_naval_radar_root.rings_on);
  // The first main-screen window, built again, shows what was set in the second.
  a->send(gui_event::open);
  EXPECT_TRUE(control(a, "RING")->checked);
  EXPECT_FALSE(control(a, "OVER")->checked);
}

TEST_F(RadarWindow, ClicksAndTurnsChangeTheDrawnTexts) {
  make_current(&add_vehicle("launch", {0, 0, 0}));
  add_vehicle("ship", {0, 0, 900}, 3.1415926f, 5);
  gui_window* w = open_child();
  ASSERT_NE(w, nullptr);
  overlay_record seen;
  // Clears the record and draws one frame. The plain seen.has checks that follow read that same
  // frame, so each change needs a call to this first.
  auto shown = [&](const char* text) {
    seen.clear();
    draw(w);
    return seen.has(text);
  };
  EXPECT_TRUE(shown("RANGE: 1.00 NM"));
  EXPECT_TRUE(seen.has("RING: 0.20 NM"));
  EXPECT_TRUE(seen.has("NORTH UP"));
  EXPECT_FALSE(seen.has("TARGET"));
  click(w, "RNG +");
  EXPECT_TRUE(shown("RANGE: 1.50 NM"));
  EXPECT_TRUE(seen.has("RING: 0.50 NM"));
  click(w, "MODE");
  EXPECT_TRUE(shown("HEAD UP"));
  click(w, "ACQ");
  EXPECT_TRUE(shown("TARGET"));
  EXPECT_TRUE(seen.has("2. ship"));
  click(w, "VRM");
  drag_knob(w, "VRM", -0.5f);
  // Half a turn at the 1.5 NM range set above is 0.75 miles.
  EXPECT_TRUE(shown("VRM 0.75 NM"));
}

}  // namespace
