// Picking on a panel with the mouse: windows before instruments, panel order before nearness,
// the orthographic ray of the scene's panel, knobs and their labels, the picked name, release.
#include <gtest/gtest.h>

#include <string>

#include "panels/panel_pick_fixture.h"

namespace {

constexpr int gyro = 22, adf = 23, rmi = 24, vor = 25, ils = 26, nsd = 27, hsi = 29, speed = 8;
constexpr float pi_f = 3.14159265f;

class PanelPicking : public panel_pick_test {};

TEST_F(PanelPicking, TheFirstInstrumentInPanelOrderWinsOverANearerOne) {
  add_plate(speed, "far_gauge", 0, 0, 5);
  add_plate(speed, "near_gauge", 0, 0, 1);
  ASSERT_TRUE(b.p.pick(100, 100));  // the middle of the view: the ray along +z from the origin
  EXPECT_EQ(b.p.picked_instrument, 1);
  EXPECT_EQ(b.p.picked_type, speed);
  EXPECT_EQ(b.p.picked_window, 0);
}

TEST_F(PanelPicking, TheScenesPanelIsPickedAlongItsOrthographicView) {
  // The view is one unit high and, square, one wide: the pixel a quarter of the width right of
  // the middle lies 0.25 right of the axis, whatever the depth.
  add_plate(speed, "middle", 0, 0, 1, 0.1f);
  add_plate(speed, "right", 0.25f, 0, 30, 0.1f);
  ASSERT_TRUE(b.p.pick(150, 100));
  EXPECT_EQ(b.p.picked_instrument, 2);
  ASSERT_TRUE(b.p.pick(100, 100));
  EXPECT_EQ(b.p.picked_instrument, 1);
  EXPECT_FALSE(b.p.pick(100, 20)) << "0.4 above the axis meets nothing";
  EXPECT_EQ(b.p.picked_instrument, 0);
  EXPECT_EQ(b.p.picked_type, 0);
}

TEST_F(PanelPicking, AWindowTakesThePressBeforeAnInstrumentBehindIt) {
  add_plate(speed, "gauge", 0, 0, 2);
  add_plate(201, "dgmap", 0, 0, 9);  // its window is placed below
  b.p.rebuild_instrument_windows();
  ASSERT_EQ(b.p.window_count, 1);
  gui_window& w = *b.p.windows[0];
  w.world = mat4::scaling(0.4f, 0.3f, 1) * mat4::translation(0, 0, 3);  // behind the gauge, even
  w.inverse_world = mat4::translation(0, 0, -3) * mat4::scaling(2.5f, 1 / 0.3f, 1);
  ASSERT_TRUE(b.p.pick(100, 100));
  EXPECT_EQ(b.p.picked_window, 1);
  EXPECT_EQ(b.p.picked_type, 201);
  EXPECT_EQ(b.p.picked_instrument, 0);
  std::string name = "unchanged";
  EXPECT_TRUE(b.p.get_picked_name(name));
  EXPECT_EQ(name, "DGMAP");

  // Out of view a window is closed and takes nothing: the gauge is picked.
  b.p.release_pick();
  w.open = false;
  ASSERT_TRUE(b.p.pick(100, 100));
  EXPECT_EQ(b.p.picked_window, 0);
  EXPECT_EQ(b.p.picked_instrument, 1);
  w.open = true;
}

TEST_F(PanelPicking, KnobsTurnTheirWayAndLabelTheirReading) {
  struct knob_case {
    const char* what;
    int type;
    float knob, panel_beta, amount;
    float expected_knob;
    const char* label;
  };
  // With a frame of 0.1 s the step is pi x amount x 0.1: amount 1/pi turns by 0.1 rad.
  constexpr float tenth = 1 / pi_f;
  const knob_case cases[] = {
      {"HSI up", hsi, 0, 0, tenth, 0.1f, "OBS 005~"},
      {"NSD up", nsd, 0, 0, tenth, 0.1f, "OBS 005~"},
      {"VOR the other way", vor, 0, 0, tenth, -0.1f, "OBS 355~"},  // -5.7 truncates to -5
      {"ILS the other way", ils, 0, 0, tenth, -0.1f, "OBS 355~"},
      {"ADF heading", adf, 1, 0, tenth, 0.9f, "Heading 051~"},
      {"an HSI at 3.1 past the half turn", hsi, 3.1f, 0, tenth, 3.2f - 2 * pi_f, "OBS 184~"},
      {"gyro against the panel's heading", gyro, 0.5f, 1, tenth, 0.4f, "Heading 080~"},
      {"RMI likewise", rmi, 0, -1, -tenth, 0.1f, "Heading 309~"},
      {"a gauge has no knob", speed, 0.3f, 0, tenth, 0.3f, ""},
  };
  g_scene_proxie.frame_seconds = 0.1f;
  for (const knob_case& c : cases) {
    SCOPED_TRACE(c.what);
    bare_panel fresh;
    instrument& in = fresh.add(c.type, 0, {}, "knob");
    in.type = c.type;
    in.knob = c.knob;
    fresh.p.beta = c.panel_beta;
    fresh.p.picked_instrument = 1;
    fresh.p.picked_type = c.type;
    std::snprintf(fresh.p.label, sizeof fresh.p.label, "%s", "stale");
    fresh.p.turn_knob(100, 100, c.amount);
    EXPECT_NEAR(in.knob, c.expected_knob, 1e-5f);
    EXPECT_STREQ(fresh.p.label, c.label);
  }
}

TEST_F(PanelPicking, ThePickedNameNamesTheNavRadio) {
  add_plate(vor, "vor", -0.25f, 0, 1);
  add_plate(vor, "vor", 0, 0, 1);
  add_plate(speed, "Speed_kt", 0.25f, 0, 1);
  b.p.rebuild_instrument_windows();  // the first VOR is NAV1, the second NAV2
  struct name_case {
    int x;
    const char* name;
  };
  for (const name_case& c : {name_case{50, "VOR - N1"}, {100, "VOR - N2"}, {150, "SPEED_KT"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(b.p.pick(c.x, 100));
    std::string text;
    EXPECT_TRUE(b.p.get_picked_name(text));
    EXPECT_EQ(text, c.name);
  }
  // A knob label, once turned, is what is shown.
  ASSERT_TRUE(b.p.pick(50, 100));
  g_scene_proxie.frame_seconds = 0.1f;
  b.p.turn_knob(50, 100, 0);
  std::string text;
  b.p.get_picked_name(text);
  EXPECT_EQ(text, "OBS 000~");
  // Released, nothing is picked and the text stays as it was.
  b.p.release_pick();
  EXPECT_EQ(b.p.picked_instrument, 0);
  EXPECT_EQ(b.p.picked_type, 0);
  EXPECT_STREQ(b.p.label, "");
  text = "kept";
  EXPECT_TRUE(b.p.get_picked_name(text));
  EXPECT_EQ(text, "kept");
}

TEST_F(PanelPicking, APressAlwaysEndsTheLastPickFirst) {
  add_plate(adf, "adf", 0, 0, 1);
  ASSERT_TRUE(b.p.pick(100, 100));
  g_scene_proxie.frame_seconds = 0.1f;
  b.p.turn_knob(100, 100, 1);
  ASSERT_STRNE(b.p.label, "");
  EXPECT_FALSE(b.p.pick(10, 10));
  EXPECT_EQ(b.p.picked_instrument, 0);
  EXPECT_STREQ(b.p.label, "");
}

}  // namespace
