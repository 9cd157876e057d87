// The lights, parts and sails panels worked through the main window's mouse messages on a vehicle
// of the program's scene: the group switches and the master, the captions of a boat and of an
// aircraft, the diagram's marks and bars, the parts list with and without a vehicle, the sheets
// that keep their side, the wind readout and the wedges on the dial.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "support/gps_fixture.h"

namespace equipment_panels_test {

namespace lp = lights_panel;
namespace sp = sails_panel;
constexpr float pi = 3.14159265f;

// ---------------------------------------------------------------- the sums

TEST(LightsDiagram, LightsMapOntoTheViewsWithBarsOnlyOffTheCentre) {
  // The extents are 4 by 3 by 10, and the expected centres follow from dividing by them. Side
  // view: x is z/10 and y is 0.4 + y/6, so a light at y 1.5, z 2.5 lands at (0.25, 0.65). Top
  // view: y is -0.3 - x/8, so x 1 gives -0.425. The aircraft view scales both axes to 0.7 of the
  // extent, so z 2.5 gives 0.175.
  const lp::box_extent box{{-2, -1, -5}, {2, 2, 5}};
  const struct {
    const char* name;
    lp::light_mark (*view)(const vec3&, const lp::box_extent&);
    vec3 light;
    float centre_x, centre_y;
    bool bar;
  } cases[] = {
      {"side, a masthead", lp::boat_side, {1, 1.5f, 2.5f}, 0.25f, 0.65f, true},
      {"side, on deck", lp::boat_side, {1, 0.2f, 2.5f}, 0.25f, 0.4f + 0.1f / 3, false},
      {"top, to port", lp::boat_top, {1, 1.5f, 2.5f}, 0.25f, -0.425f, true},
      {"top, on the centre line", lp::boat_top, {0.2f, 1.5f, -5}, -0.5f, -0.325f, false},
      {"aircraft, a wing tip", lp::other_view, {1, 0, 2.5f}, 0.175f, 0.175f, true},
      {"aircraft, the tail", lp::other_view, {0.5f, 0, -5}, 0.0875f, -0.35f, false},
  };
  for (const auto& c : cases) {
    // A mark is two opposite corners, x0, y0, x1, y1, so its centre is the mean of entries 0 and 2
    // and of entries 1 and 3.
    const lp::light_mark m = c.view(c.light, box);
    EXPECT_NEAR(0.5f * (m.mark[0] + m.mark[2]), c.centre_x, 1e-5f) << c.name;
    EXPECT_NEAR(0.5f * (m.mark[1] + m.mark[3]), c.centre_y, 1e-5f) << c.name;
    EXPECT_NEAR(m.mark[2] - m.mark[0], 0.04f, 1e-5f) << c.name;
    EXPECT_EQ(m.has_bar, c.bar) << c.name;
  }
  // The top view's bar runs from the hull side to the mark.
  const lp::light_mark top = lp::boat_top({1, 1.5f, 2.5f}, box);
  // The centre of the mark is at -0.3 - 0.125 = -0.425 and half its width is 0.02, so the bar ends
  // on the mark's near edge at -0.405, having started at the hull side at -0.4.
  EXPECT_NEAR(top.bar[1], -0.4f, 1e-5f);
  EXPECT_NEAR(top.bar[3], -0.125f - 0.3f + 0.02f, 1e-5f);
}

TEST(LightsDiagram, AFlatBoxGivesNumbersNotNaN) {
  // A model without size has zero extent on the three axes, and a plain division by it would turn
  // this light's coordinates into infinities. isfinite turns down infinity as well as NaN.
  const lp::box_extent flat{{0, 0, 0}, {0, 0, 0}};
  for (auto view : {lp::boat_side, lp::boat_top, lp::other_view}) {
    const lp::light_mark m = view({1, 2, 3}, flat);
    for (float f : m.mark) EXPECT_TRUE(std::isfinite(f));
    for (float f : m.bar) EXPECT_TRUE(std::isfinite(f));
  }
}

TEST(SailsSums, SheetsKeepTheirSideAndTheWindReadsFromTheLeft) {
  // The slider's 0 to 255 gives an angle of 0 to pi/2, and the sign comes from the sheet's present
  // angle. A present angle of 0 counts as positive, so 255 then gives +pi/2, while -0.3 gives
  // -pi/2.
  const struct {
    float slider, present, sheet;
  } sheets[] = {{255, -0.3f, -pi / 2}, {255, 0, pi / 2}, {127.5f, 0.2f, pi / 4}, {0, -1, 0}};
  for (const auto& c : sheets) EXPECT_NEAR(sp::sheet_from_slider(c.slider, c.present), c.sheet, 1e-6f) << c.slider;
  // The way back drops the sign: -pi/4 is half of the range and reads 127.5, the same as +pi/4
  // would.
  EXPECT_NEAR(sp::slider_from_sheet(-pi / 4), 127.5f, 1e-3f);
  EXPECT_NEAR(sp::slider_from_sheet(pi / 2), 255, 1e-3f);
  // A positive angle is wind from the left, so the bearing counts down from 360. 0.5 rad is 28.6
  // degrees, cut to 28, which leaves 332; -0.5 reads 028, and 0 reads 000 and not 360. The speed
  // is multiplied by about 1.946, so 5 becomes 9.73.
  EXPECT_EQ(sp::wind_text(5, 0.5f), "Apparent\nWind\n9.73 kts\nFrom 332~");
  EXPECT_EQ(sp::wind_text(0, -0.5f), "Apparent\nWind\n0.00 kts\nFrom 028~");
  EXPECT_EQ(sp::wind_text(1, 0), "Apparent\nWind\n1.95 kts\nFrom 000~");
  // Angle 0 points straight up and a positive angle turns to the left. The vertical reach is 4/3
  // of the length, 0.4 for 0.3, while the horizontal reach is the length itself.
  const vec3 up = sp::wedge_tip(-0.16f, -0.47f, 0.3f, 0);
  EXPECT_NEAR(up.x, -0.16f, 1e-6f);
  EXPECT_NEAR(up.y, -0.47f + 0.4f, 1e-6f);
  const vec3 left = sp::wedge_tip(0, 0, 0.3f, pi / 2);
  EXPECT_NEAR(left.x, -0.3f, 1e-6f);
}

// ---------------------------------------------------------------- the windows

class EquipmentPanel : public vehicle_editor_test {
 protected:
  // The box has the extents used in the LightsDiagram sums, so positions worked out there hold for
  // the marks drawn here. The flood lights belong to the application and not to the vehicle, so
  // their state is saved and switched off for a known start.
  void SetUp() override {
    vehicle_editor_test::SetUp();
    saved_flood_ = g_app.flood_lights;
    g_app.flood_lights = false;
    v = &add_vehicle("ketch", {});
    v->model->box_min = {-2, -1, -5};
    v->model->box_max = {2, 2, 5};
  }
  void TearDown() override {
    g_app.flood_lights = saved_flood_;
    vehicle_editor_test::TearDown();
  }
  // A caption the window does not show counts as not checked, so a null rectangle is never read.
  static bool on(const gui_window* w, const char* text) {
    const gui_rect* r = rect_with_text(w, text);
    return r && r->checked;
  }
  vehicle* v = nullptr;

 private:
  bool saved_flood_ = false;
};

TEST_F(EquipmentPanel, CabinSwitchesTheMasterOnAndMasterOffDarkensEverything) {
  v->cockpit_light = 0;
  // The array holds the single lights and, from 128 on, the group switches. Clearing all of it,
  // with the cockpit light, is what makes the master start unlit.
  std::fill(std::begin(v->light_on), std::end(v->light_on), 0);
  gui_window* w = open(lights_panel_window_proc);
  lay_out_window(w);
  EXPECT_FALSE(on(w, "Master"));
  press(w, "Cabin Light");
  // One press changes two fields, the cockpit light and group switch 130, and lights the master
  // with them.
  EXPECT_EQ(v->cockpit_light, 1);
  EXPECT_EQ(v->light_on[130], 1);
  EXPECT_TRUE(on(w, "Master"));
  press(w, "Anchor Light");
  EXPECT_EQ(v->light_on[128], 1);
  // The master is lit by now, so this press switches off: the cockpit light and the five group
  // switches 128 to 132 must all drop to 0, and the captions must follow.
  press(w, "Master");
  EXPECT_EQ(v->cockpit_light, 0);
  for (int g = 128; g <= 132; ++g) EXPECT_EQ(v->light_on[g], 0) << g;
  for (const char* t : {"Cabin Light", "Anchor Light", "Mesh Lights", "Source Lights", "Running Light"})
    EXPECT_FALSE(on(w, t)) << t;
  press(w, "Flood Lights");
  EXPECT_TRUE(g_app.flood_lights);
}

TEST_F(EquipmentPanel, ABoatAndAnAircraftLabelTheirGroupsInTheNextFrame) {
  gui_window* w = open(lights_panel_window_proc);
  lay_out_window(w);
  EXPECT_NE(rect_with_text(w, "Anchor Light"), nullptr);
  EXPECT_NE(rect_with_text(w, "Running Light"), nullptr);
  // The window stays open while a second vehicle is added and made an aircraft. One more layout
  // has to swap the captions, without the panel being opened again.
  vehicle& plane = add_vehicle("trainer", {});
  plane.type = vehicle_type::airplane;
  lay_out_window(w);
  EXPECT_NE(rect_with_text(w, "Strobe Light"), nullptr);
  EXPECT_NE(rect_with_text(w, "Nav Light"), nullptr);
  // The boat's caption must be gone, which shows that the text was replaced and not added beside
  // the new one.
  EXPECT_EQ(rect_with_text(w, "Anchor Light"), nullptr);
}

TEST_F(EquipmentPanel, ALightsMarkIsFilledWhileOnAndOutlinedWhileOff) {
  // Both lights sit at height 1.5 and one unit off the centre line, far enough out to get a bar in
  // the side view and in the top view.
  v->light_count = 2;
  v->light_pos[0] = {1, 1.5f, 2.5f};
  v->light_pos[1] = {-1, 1.5f, -2.5f};
  v->light_colour[0] = 0xFFFF0000;
  v->light_colour[1] = 0xFF00FF00;
  v->light_on[0] = 1;
  v->light_on[1] = 0;
  v->light_on[130] = 0;
  gui_window* w = open(lights_panel_window_proc);
  // The record has to exist before the layout, since it is the layout that draws the shapes it
  // collects.
  overlay_record drawn;
  lay_out_window(w);
  // The red light lit in both views of the boat; the green one outlined in both.
  const auto red = drawn.fills(0xFFFF0000);
  ASSERT_EQ(red.size(), 2u);
  // The side view is drawn first. Its mark is centred on (0.25, 0.65), and half the mark's width
  // of 0.04 taken off gives the corner (0.23, 0.63).
  EXPECT_NEAR(red[0][0], 0.23f, 1e-4f);
  EXPECT_NEAR(red[0][1], 0.63f, 1e-4f);
  EXPECT_TRUE(drawn.fills(0xFF00FF00).empty());
  int outlines = 0;
  // An unlit light is drawn as a line strip in its own colour, so the strips are counted by the
  // colour of their first vertex, one for each view.
  for (const drawn_shape& s : drawn.shapes)
    if (s.type == gfx::primitive::line_strip && !s.vertices.empty() && s.vertices[0].color == 0xFF00FF00) ++outlines;
  EXPECT_EQ(outlines, 2);
  // Two lights with a bar in each of two views make four. The bars do not depend on the switch, as
  // the unlit green light has its own too.
  EXPECT_EQ(drawn.fills(0x80FFFFFF).size(), 4u) << "two masts and two side bars";
  EXPECT_TRUE(drawn.fills(0xFFFFFF00).empty()) << "no cabin mark while the cabin light is off";
}

TEST_F(EquipmentPanel, ThePartsListNamesEachStateAndCloseAllLowersTheGear) {
  // Opened without a vehicle, the list still has its lines, but with neutral texts that claim no
  // state.
  g_scene.current_vehicle = nullptr;
  gui_window* w = open(vehicle_parts_window_proc);
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(lines(list).front(), "Gear Up/Down");
  EXPECT_EQ(lines(list).back(), "Animation On/Off");
  g_gui.close_child(vehicle_parts_window_proc);

  g_scene.current_vehicle = v;
  v->gear_down = 1;
  v->hook_down = 0;
  v->doors_open = 1;
  // The window is opened afresh for the vehicle, so the window and its list are both fetched again
  // and the earlier pointers are not used further.
  w = open(vehicle_parts_window_proc);
  list = w->find_child(style_list);
  // Line order matters to the clicks below: 0 is the gear, 2 the hook, and 7 to 11 are animations
  // 0 to 4.
  EXPECT_EQ(lines(list), (std::vector<std::string>{"Gear Down", "Cable Up", "Hook Up", "Door Open", "Pdoor Closed",
                                                   "Sweep Closed", "Fold Off", "Anim 0 Off", "Anim 1 Off",
                                                   "Anim 2 Off", "Anim 3 Off", "Anim 4 Off"}));
  click_line(list, 0);
  EXPECT_EQ(v->gear_down, 0);
  EXPECT_EQ(line_text(list, 0), "Gear Up");
  EXPECT_EQ(list->selected_list_index(), 0);
  click_line(list, 2);
  EXPECT_EQ(v->hook_down, 1);
  // Closing means the rest position, which is 0 for the hook and the doors but 1 for the gear: it
  // was raised by the click above and comes down again.
  press(w, "Close All");
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->hook_down, 0);
  EXPECT_EQ(v->doors_open, 0);
  EXPECT_EQ(line_text(list, 0), "Gear Down");
}

// Two animated parts worked apart from the list: each line runs its own animation.
TEST_F(EquipmentPanel, EachAnimLineSwitchesItsOwnAnimation) {
  vehicle_editor_support::give_two_animations(*v);
  g_scene.current_vehicle = v;
  gui_window* w = open(vehicle_parts_window_proc);
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  click_line(list, 9);  // "Anim 2 Off"
  const std::vector<std::string> all = lines(list);
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(all.begin() + 7, all.end()),
            (std::vector<std::string>{"Anim 0 Off", "Anim 1 Off", "Anim 2 On", "Anim 3 Off", "Anim 4 Off"}));
  // Time has to pass before the values show the switch: animation 2 climbs beyond 5 while
  // animation 0, still off, stays below.
  vehicle_editor_support::tick_parts(*v);
  EXPECT_GT(v->anim_values[2], 5);
  EXPECT_LT(v->anim_values[0], 5);
  // Starting a second animation must leave the first one running.
  click_line(list, 7);
  EXPECT_EQ(line_text(list, 7), "Anim 0 On");
  EXPECT_EQ(line_text(list, 9), "Anim 2 On");
  press(w, "Close All");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v->animation_on[i], 0) << i;
  EXPECT_EQ(line_text(list, 9), "Anim 2 Off");
}

// Parts switched elsewhere (a key, a script, the docking panel): the list shown again names them
// at once, and an open list follows them in the next tick with its selection kept.
TEST_F(EquipmentPanel, ThePartsListFollowsPartsSwitchedElsewhere) {
  g_scene.current_vehicle = v;
  v->has_gear = 1;
  v->gear_down = 1;
  v->animation_on[4] = 0;
  gui_window* w = open(vehicle_parts_window_proc);
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(line_text(list, 11), "Anim 4 Off");
  // The toggle hides the window without destroying it, so w and list stay usable. The state
  // changes while it is hidden, and showing it again must refresh the texts without waiting for a
  // tick.
  g_gui.toggle_child(vehicle_parts_window_proc);
  ASSERT_FALSE(w->open);
  v->animation_on[4] = 1;
  g_gui.toggle_child(vehicle_parts_window_proc);
  ASSERT_TRUE(w->open);
  EXPECT_EQ(line_text(list, 11), "Anim 4 On") << "shown again";

  // The click both lowers the hook and selects its line, which gives the later refresh a selection
  // to keep.
  click_line(list, 2);  // the hook
  v->on_key_action(21);     // TOGGLE GEAR
  v->animation_on[0] = 1;  // as a script's command does
  // The lines hold stored text, so a change made outside the list is not seen until the tick
  // rewrites them.
  EXPECT_EQ(line_text(list, 0), "Gear Down") << "not before the tick";
  tick(w);
  EXPECT_EQ(line_text(list, 0), "Gear Up");
  EXPECT_EQ(line_text(list, 7), "Anim 0 On");
  EXPECT_EQ(line_text(list, 2), "Hook Down");
  EXPECT_EQ(list->selected_list_index(), 2);
  g_scene.current_vehicle = nullptr;
  tick(w);
  EXPECT_EQ(line_text(list, 0), "Gear Up/Down") << "no vehicle: the neutral texts";
}

class SailsPanel : public EquipmentPanel {
 protected:
  // The panel opened and drawn once at the clock's `ms`, which its refresh follows.
  static gui_window* open_at(std::int32_t ms) {
    // The clock is set after the opening but before the first layout, so that the layout already
    // runs at `ms` and later times can be counted from it.
    gui_window* w = open(sails_panel_window_proc);
    g_scene_proxie.now_ms = ms;
    lay_out_window(w);
    return w;
  }
  // The n-th horizontal slider in child order, with n from 0 although children count from 1. The
  // count moves on only for sliders, because the style test comes first in the condition; null
  // when there are too few.
  gui_window* slider_after(gui_window* w, int n) {
    int seen = 0;
    for (int i = 1; i <= w->child_count; ++i)
      if (gui_window* c = w->child_at(i); c && c->style == style_slider_h && seen++ == n) return c;
    return nullptr;
  }
};

TEST_F(SailsPanel, ASheetDraggedToItsEndKeepsItsSideAndHoldsTheRefresh) {
  v->main_sail_angle = -0.3f;
  v->jib_angle = 0;
  v->auto_sail = 1;
  gui_window* w = open_at(1000);
  EXPECT_TRUE(on(w, "Auto Sail"));
  gui_window* main_sheet = slider_after(w, 2);
  ASSERT_NE(main_sheet, nullptr);
  // 0.3 of pi/2 is 0.191, so the slider starts near 48.7 whichever side the sheet is on.
  EXPECT_NEAR(main_sheet->slider_value(), sp::slider_from_sheet(-0.3f), 0.5f);
  hold_slider(main_sheet, 255);
  let_go();
  EXPECT_NEAR(v->main_sail_angle, -pi / 2, 1e-3f);
  hold_slider(slider_after(w, 3), 255);
  let_go();
  EXPECT_NEAR(v->jib_angle, pi / 2, 1e-3f) << "0 counts as positive";
  // The vehicle trims the sheet: the slider shows it only 200 ms after the move.
  v->main_sail_angle = -pi / 4;
  // Both sliders were let go at 1000. At 1150 the hold still runs and the slider stays at 255; at
  // 1250 it has passed, and pi/4 shows as 127.5.
  g_scene_proxie.now_ms = 1150;
  lay_out_window(w);
  EXPECT_NEAR(main_sheet->slider_value(), 255, 0.5f);
  g_scene_proxie.now_ms = 1250;
  lay_out_window(w);
  EXPECT_NEAR(main_sheet->slider_value(), 127.5f, 0.5f);
  press(w, "Auto Sail");
  EXPECT_EQ(v->auto_sail, 0);
}

// "Spinnaker" sets the spinnaker and strikes the jib, and takes it in again; the button follows
// a spinnaker set elsewhere (its key) at the next refresh.
TEST_F(SailsPanel, SpinnakerSetsItAndStrikesTheJib) {
  v->spinnaker = 0;
  v->jib_sail = 1;
  gui_window* w = open_at(1000);
  EXPECT_FALSE(on(w, "Spinnaker"));
  press(w, "Spinnaker");
  EXPECT_EQ(v->spinnaker, 1);
  EXPECT_EQ(v->jib_sail, 0);
  // The second press undoes both halves of the first: the spinnaker comes in and the jib is set
  // again.
  press(w, "Spinnaker");
  EXPECT_EQ(v->spinnaker, 0);
  EXPECT_EQ(v->jib_sail, 1);
  v->spinnaker = 1;
  // The clock moves a full second on so that the refresh is due; the button then picks up a field
  // set without a press.
  g_scene_proxie.now_ms = 2000;
  lay_out_window(w);
  EXPECT_TRUE(on(w, "Spinnaker"));
}

TEST_F(SailsPanel, TheWedgesPointAtTheWindAndTheSails) {
  v->air_velocity = {0, 0, 5};
  v->wind_angle = 0.5f;
  v->main_sail_angle = 0.4f;
  v->main_sail_drive = 0.5f;
  v->jib_angle = -0.6f;
  v->jib_drive = 0;
  gui_window* w = open(sails_panel_window_proc);
  overlay_record drawn;
  lay_out_window(w);
  // The wind wedge uses its angle as it is, while a sail is turned to pi less its angle, so the
  // jib's -0.6 becomes pi + 0.6. A jib without drive still gets a wedge of length 0.1.
  const struct {
    std::uint32_t colour;
    float length, angle;
  } wedges[] = {{0xC0FFA000, 0.175f, 0.5f}, {0xC0008000, 0.175f, pi - 0.4f}, {0xC000FF00, 0.1f, pi + 0.6f}};
  for (const auto& c : wedges) {
    const drawn_shape* found = nullptr;
    // A wedge is a shape of three vertices, told from the others by its colour, and its first
    // vertex is the tip.
    for (const drawn_shape& s : drawn.shapes)
      if (s.vertices.size() == 3 && s.vertices[0].color == c.colour) found = &s;
    ASSERT_NE(found, nullptr) << std::hex << c.colour;
    const vec3 tip = sp::wedge_tip(-0.16f, -0.47f, c.length, c.angle);
    EXPECT_NEAR(found->vertices[0].x, tip.x, 1e-4f) << std::hex << c.colour;
    EXPECT_NEAR(found->vertices[0].y, tip.y, 1e-4f) << std::hex << c.colour;
  }
  const gui_rect* readout = nullptr;
  // Rectangles count from 1. The readout is found by its kind, since its text is the very thing
  // under test, and must match wind_text for 5 and 0.5.
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->kind == kind_text_area) readout = r;
  ASSERT_NE(readout, nullptr);
  EXPECT_STREQ(readout->text, "Apparent\nWind\n9.73 kts\nFrom 332~");
}

}  // namespace equipment_panels_test
