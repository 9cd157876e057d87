// The docking panel worked through the main window's mouse messages on a moored vessel of the
// program's scene: its buttons and labels where the dock points sit, the marks of the lines in
// their colours, "+" and "-" beside a hovered line that is on and the rest length they change
// while held, the mooring commands, the buoy outline of the dialog form, and a dialog and a dock
// instrument open together, one deleted while the other goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dialogs/equipment/effects_group.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "support/gps_fixture.h"

namespace docking_panel_test {

namespace dp = docking_panel;

TEST(DockingPanelTables, EachDockPointHasOneSlotAndItsLabel) {
  const struct {
    int point;       // 0-based
    int slot;
    float x1, y1;    // the button's lower left corner
  } cases[] = {
      {2, 0, -0.857f, 0.429f}, {4, 1, -0.387f, 0.429f}, {6, 2, 0.083f, 0.429f},  {0, 3, 0.553f, 0.429f},
      {3, 4, -0.857f, -0.643f}, {5, 5, -0.387f, -0.643f}, {7, 6, 0.083f, -0.643f}, {1, 7, 0.553f, -0.643f},
      {12, 8, -0.857f, 0.15f}, {9, 9, -0.857f, -0.1f},
      {13, 10, -0.857f, -0.35f}, {10, 11, 0.557f, 0.15f}, {8, 12, 0.557f, -0.1f}, {11, 13, 0.557f, -0.35f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dp::slot_of_point[c.point], c.slot) << c.point;
    EXPECT_EQ(dp::point_of_slot(c.slot), c.point);
    float r[4];
    dp::slot_rect(c.slot, r);
    EXPECT_NEAR(r[0], c.x1, 1e-4f) << c.slot;
    EXPECT_NEAR(r[1], c.y1, 1e-4f) << c.slot;
  }
  EXPECT_EQ(dp::line_label(0, 0), "Dock 1");
  EXPECT_EQ(dp::line_label(8, 1 << 8), "Anchor 9");
  EXPECT_EQ(dp::line_label(13, 1 << 8), "Dock 14");
  // Orange exactly while stretched.
  EXPECT_EQ(dp::mark_colour(10.001f, 10), dp::stretched_colour);
  EXPECT_EQ(dp::mark_colour(10, 10), dp::slack_colour);
  EXPECT_EQ(dp::mark_colour(9, 10), dp::slack_colour);
}

class DockingPanel : public vehicle_editor_test {
 protected:
  scene_effects_group effects_;  // made before SetUp, gone after TearDown
  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_gui.procs.docking_panel = docking_panel_window_proc;
    ASSERT_NE(g_scene.effects, nullptr);
    v = &add_vehicle("ketch", {});
    v->size = 10;
    v->weight = 20000;
    v->root_element = new element;
    v->model->box_min = {-2, -1, -5};
    v->model->box_max = {2, 2, 5};
    v->dock_points = 1 << 8;
  }
  void TearDown() override {
    v->set_dock_flags(0);
    vehicle_editor_test::TearDown();
  }
  gui_window* open_dialog() {
    gui_window* w = open(docking_panel_window_proc);
    lay_out_window(w);
    return w;
  }
  static void frame(gui_window* w) {
    lay_out_window(w);
    w->send(gui_event::tick);
  }
  // The pointer over the rect of `text`.
  static void hover_over(gui_window* w, const char* text) {
    const gui_rect* r = rect_with_text(w, text);
    ASSERT_NE(r, nullptr) << text;
    int px = 0, py = 0;
    window_pixel(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), px, py);
    g_gui.handle_mouse_move(px, py, 0);
    frame(w);
  }
  // The rect held pressed for `frames` frames, then let go.
  static void hold(gui_window* w, const char* text, int frames) {
    const gui_rect* r = rect_with_text(w, text);
    ASSERT_NE(r, nullptr) << text;
    int px = 0, py = 0;
    window_pixel(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), px, py);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
    for (int i = 0; i < frames; ++i) frame(w);
    g_gui.handle_mouse_up();
  }
  static bool on(const gui_window* w, const char* text) {
    const gui_rect* r = rect_with_text(w, text);
    return r && r->checked;
  }
  // Whether a filled mark of the colour covers the rectangle of dock point k.
  static bool mark_at(const overlay_record& drawn, int k, std::uint32_t colour) {
    const float* r = dp::mark_rects[k];
    for (const auto& f : drawn.fills(colour))
      if (std::fabs(f[0] - r[0]) < 1e-4f && std::fabs(f[1] - r[1]) < 1e-4f && std::fabs(f[2] - r[2]) < 1e-4f &&
          std::fabs(f[3] - r[3]) < 1e-4f)
        return true;
    return false;
  }

  vehicle* v = nullptr;
};

TEST_F(DockingPanel, TheButtonsSitAroundTheHullWithTheirLabels) {
  gui_window* w = open_dialog();
  EXPECT_NE(rect_with_text(w, "Pick and drag the buoys with mouse, Long press +/- to tighten/loosen"), nullptr);
  const gui_rect* anchor = rect_with_text(w, "Anchor 9");
  ASSERT_NE(anchor, nullptr);
  EXPECT_NEAR(anchor->x1, 0.557f, 1e-4f);
  EXPECT_NEAR(anchor->y1, -0.1f, 1e-4f);
  const gui_rect* fourteen = rect_with_text(w, "Dock 14");
  ASSERT_NE(fourteen, nullptr);
  EXPECT_NEAR(fourteen->x1, -0.857f, 1e-4f);
  EXPECT_NEAR(fourteen->y1, -0.35f, 1e-4f);
  EXPECT_EQ(rect_with_text(w, "Dock 9"), nullptr);
  for (const char* t : {"Dock Points", "Dock All", "Dock None", "Anim 0", "Anim 4", "Gear"})
    EXPECT_NE(rect_with_text(w, t), nullptr) << t;
}

TEST_F(DockingPanel, DockAllMoorsTheFirstFourAndTheButtonsFollowTheLines) {
  gui_window* w = open_dialog();
  press(w, "Dock All");
  EXPECT_EQ(v->get_cable_mask(), 15);
  frame(w);
  EXPECT_TRUE(on(w, "Dock 1"));
  EXPECT_TRUE(on(w, "Dock 4"));
  EXPECT_FALSE(on(w, "Dock 5"));
  // A line switched on by its button joins them; Dock None frees every one.
  press(w, "Dock 14");
  EXPECT_EQ(v->get_cable_mask(), 15 | 1 << 13);
  // A line released elsewhere shows at once.
  v->set_dock_flags(v->get_cable_mask() & ~1);
  frame(w);
  EXPECT_FALSE(on(w, "Dock 1"));
  press(w, "Dock None");
  EXPECT_EQ(v->get_cable_mask(), 0);
}

// The middle buttons of the bottom row (slots 5 and 6) moor and release their own points, 6 and 8.
TEST_F(DockingPanel, TheBottomRowsMiddleButtonsMoorTheirOwnPoints) {
  gui_window* w = open_dialog();
  const gui_rect* six = rect_with_text(w, "Dock 6");
  const gui_rect* eight = rect_with_text(w, "Dock 8");
  ASSERT_TRUE(six && eight);
  EXPECT_NEAR(six->x1, -0.387f, 1e-4f);
  EXPECT_NEAR(eight->x1, 0.083f, 1e-4f);
  EXPECT_NEAR(six->y1, -0.643f, 1e-4f);
  press(w, "Dock 6");
  EXPECT_EQ(v->get_cable_mask(), 1 << 5);
  press(w, "Dock 8");
  EXPECT_EQ(v->get_cable_mask(), 1 << 5 | 1 << 7);
  frame(w);
  EXPECT_TRUE(on(w, "Dock 6"));
  EXPECT_TRUE(on(w, "Dock 8"));
  press(w, "Dock 6");
  EXPECT_EQ(v->get_cable_mask(), 1 << 7);
}

TEST_F(DockingPanel, GearIsTheInverseOfGearDown) {
  gui_window* w = open_dialog();
  v->gear_down = 1;
  frame(w);
  EXPECT_FALSE(on(w, "Gear"));
  press(w, "Gear");
  EXPECT_EQ(v->gear_down, 0);
  frame(w);
  EXPECT_TRUE(on(w, "Gear"));
}

// Two animated parts worked apart: each toggle runs its own animation forward, the other back.
TEST_F(DockingPanel, EachAnimToggleSwitchesItsOwnAnimation) {
  vehicle_editor_support::give_two_animations(*v);
  gui_window* w = open_dialog();
  const struct {
    const char* pressed;
    bool on0, on2;
  } steps[] = {{"Anim 2", false, true}, {"Anim 0", true, true}, {"Anim 2", true, false}, {"Anim 0", false, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.pressed);
    const float before0 = v->anim_values[0], before2 = v->anim_values[2];
    press(w, s.pressed);
    frame(w);
    const std::uint8_t want[5] = {s.on0, 0, s.on2, 0, 0};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(v->animation_on[i], want[i]) << i;
      EXPECT_EQ(on(w, ("Anim " + std::to_string(i)).c_str()), want[i] != 0) << i;
    }
    vehicle_editor_support::tick_parts(*v);
    EXPECT_EQ(v->anim_values[0] > before0, s.on0);
    EXPECT_EQ(v->anim_values[2] > before2, s.on2);
  }
}

TEST_F(DockingPanel, PlusAndMinusShowOnlyBesideAHoveredLineThatIsOn) {
  gui_window* w = open_dialog();
  press(w, "Dock 1");
  hover_over(w, "Dock 2");
  const gui_rect* minus = rect_with_text(w, "-");
  const gui_rect* plus = rect_with_text(w, "+");
  ASSERT_TRUE(minus && plus);
  EXPECT_FALSE(minus->visible);
  EXPECT_FALSE(plus->visible);
  hover_over(w, "Dock 1");
  const gui_rect* line = rect_with_text(w, "Dock 1");
  EXPECT_TRUE(minus->visible);
  EXPECT_TRUE(plus->visible);
  EXPECT_NEAR(minus->x2, line->x1, 1e-5f);
  EXPECT_NEAR(minus->x1, line->x1 - 0.1f, 1e-5f);
  EXPECT_NEAR(plus->x1, line->x2, 1e-5f);
  EXPECT_NEAR(plus->y2, line->y2 - 0.04f, 1e-5f);
}

TEST_F(DockingPanel, TheMarkTurnsYellowWhileMinusIsHeldAndOrangeAgainUnderPlus) {
  gui_window* w = open_dialog();
  press(w, "Dock 1");
  element* cable = v->dock_cables[0];
  ASSERT_NE(cable, nullptr);
  cable->cable_length = 5.0f;
  cable->cable_rest_length = 4.955f;
  {
    overlay_record drawn;
    lay_out_window(w);
    EXPECT_TRUE(mark_at(drawn, 0, dp::stretched_colour));
  }
  hover_over(w, "Dock 1");
  // 0.001 x 10 m a frame: five frames pass the length.
  hold(w, "-", 5);
  EXPECT_GT(cable->cable_rest_length, 5.0f);
  EXPECT_LT(cable->cable_rest_length, 5.02f);
  {
    overlay_record drawn;
    lay_out_window(w);
    EXPECT_TRUE(mark_at(drawn, 0, dp::slack_colour));
    EXPECT_FALSE(mark_at(drawn, 0, dp::stretched_colour));
  }
  hover_over(w, "Dock 1");
  hold(w, "+", 3);
  EXPECT_LT(cable->cable_rest_length, 5.0f);
  overlay_record drawn;
  lay_out_window(w);
  EXPECT_TRUE(mark_at(drawn, 0, dp::stretched_colour));
}

TEST_F(DockingPanel, TheClickedLinesBuoyIsOutlinedUntilTheDialogCloses) {
  gui_window* w = open_dialog();
  press(w, "Dock 14");
  ASSERT_NE(v->dock_markers[13], nullptr);
  EXPECT_TRUE(v->dock_markers[13]->show_box);
  EXPECT_GT(g_scene_proxie.object_drag_until, g_scene_proxie.now_ms) << "the buoys can be dragged";
  press(w, "Dock 2");
  EXPECT_FALSE(v->dock_markers[13]->show_box) << "one buoy outlined at a time";
  EXPECT_TRUE(v->dock_markers[1]->show_box);
  g_gui.close_child(docking_panel_window_proc);
  EXPECT_FALSE(v->dock_markers[1]->show_box);
}

TEST_F(DockingPanel, TheInstrumentFormNeverOutlinesAndOutlivesNothing) {
  gui_window* dialog = open_dialog();
  auto instrument = std::make_unique<gui_window>();
  instrument->set_callback(docking_panel_window_proc);
  ASSERT_EQ(instrument->parent, nullptr);
  EXPECT_EQ(rect_with_text(instrument.get(), "Pick and drag the buoys with mouse, Long press +/- to tighten/loosen"),
            nullptr);
  // The instrument's own click moors a line without outlining its buoy or holding the drag.
  gui_rect* line = rect_with_text(instrument.get(), "Dock 3");
  ASSERT_NE(line, nullptr);
  line->checked = true;
  instrument->set_current_rect(line);
  instrument->send(gui_event::released);
  ASSERT_NE(v->dock_markers[2], nullptr);
  EXPECT_FALSE(v->dock_markers[2]->show_box);
  g_scene_proxie.object_drag_until = 0;
  instrument->draw();
  EXPECT_EQ(g_scene_proxie.object_drag_until, 0);
  // The instrument deleted: the dialog works on with its own rects.
  instrument.reset();
  press(dialog, "Dock All");
  EXPECT_EQ(v->get_cable_mask(), 15);
  hover_over(dialog, "Dock 1");
  EXPECT_TRUE(rect_with_text(dialog, "+")->visible);
}

TEST_F(DockingPanel, WithoutAVehicleClicksDoNothing) {
  gui_window* w = open_dialog();
  g_scene.current_vehicle = nullptr;
  press(w, "Dock All");
  EXPECT_EQ(v->get_cable_mask(), 0);
  overlay_record drawn;
  lay_out_window(w);
  EXPECT_FALSE(drawn.fills(0xC0FFFFFF).empty()) << "the hull symbol";
  g_scene.current_vehicle = v;
}

}  // namespace docking_panel_test
