// The chart plotter's window worked through the toolkit's mouse messages (record back end): its
// layout with and without a parent window, the measuring tool's grips and copied position,
// selecting a waypoint and moving items, the tools on a vehicle that has gone, moving to a point
// (the clock across midnight, another area's scenery, the objects dropped off the grid), browsing
// an area chosen in the message box, the wheel, and the synchronisation with the loaded scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_map.h"
#include "platform/window.h"
#include "scene_graph/camera.h"
#include "support/chart_fixture.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The number of the Windows wheel message. Its wParam holds the signed turn in the high word, 120
// to a notch, hence the shifts by 16 in the wheel test.
constexpr int wm_mousewheel = 522;

// Each test runs on fresh copies of the two global charts, with no device behind the windows. What
// the chart sends or adds to a route is caught in sent and added instead of leaving the test.
class ChartWindow : public chart_test {
 protected:
  void SetUp() override {
    chart_test::SetUp();
    // Whatever window layer is still up goes down first, so that the test starts on the null back
    // end and not on an earlier test's windows or clipboard.
    platform::shutdown_windows();
    ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
    // The charts are globals that the window procedure works on directly, so their state is copied
    // aside here and put back in TearDown.
    saved_child_ = std::make_unique<naval_map>(g_naval_map_child);
    saved_root_ = std::make_unique<naval_map>(g_naval_map_root);
    g_naval_map_child = naval_map{};
    g_naval_map_root = naval_map{};
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    g_scene_proxie.send_game_message = [this](int type, int) { sent.push_back(type); };
    g_scene_proxie.add_waypoint = [this](float east, float north, int n) { added.push_back({east, north, float(n)}); };
    // Known clock values for the tests of moving to a point, which expect hours and days counted
    // from them.
    g_scene_proxie.time_of_day = 10;
    g_scene_proxie.date_value = 132;
  }
  // The windows are cleared while the test's charts are still in place, so whatever closing does
  // to a chart falls on them and not on the restored copies.
  void TearDown() override {
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    g_naval_map_child = *saved_child_;
    g_naval_map_root = *saved_root_;
    platform::shutdown_windows();
    chart_test::TearDown();
  }

  // The main screen's chart, drawn once so that the pointer finds its rects.
  static gui_window* open_chart() { return open_laid_out(chart_map_window_proc); }
  // Turns the window point into a whole pixel and leaves the button down, so a release() has to
  // follow. The rounding is why the tests compare places with a tolerance of some thousandths of a
  // unit, or with the chart's own cursor.
  static void press_at(const gui_window* w, float x, float y) {
    int px = 0, py = 0;
    window_pixel(w, x, y, px, py);
    g_gui.handle_mouse_button(px, py, 1);
  }
  // Moves with the button still held; it drags only after a press_at.
  static void drag_to(const gui_window* w, float x, float y) {
    int px = 0, py = 0;
    window_pixel(w, x, y, px, py);
    g_gui.handle_mouse_move(px, py, 1);
  }
  static void hover_at(const gui_window* w, float x, float y) {
    int px = 0, py = 0;
    window_pixel(w, x, y, px, py);
    g_gui.handle_mouse_move(px, py, 0);
  }
  static void release() { g_gui.handle_mouse_up(); }
  // The window point of a place on the chart.
  static window_point at(geo_point p) { return g_naval_map_child.geo_to_window(p.east, p.north); }
  // The message box's answer as its window gives it.
  static void answer(gui_window* w, int tag, bool accepted, bool checked, const char* reply = "") {
    // No box is opened: the fields its answer would leave are filled in and the event is sent
    // straight to the window. In these tests tag 3 answers the move to a point and tag 4 the
    // choice of a scenery; checked is the "On ground" tick of the move.
    draw_2d& d = g_draw_2d;
    d.msgbox_tag = tag;
    d.msgbox_result = accepted ? 1 : 0;
    d.msgbox_checked = checked;
    std::snprintf(d.msgbox_reply, sizeof d.msgbox_reply, "%s", reply);
    w->send(gui_event::message_box_answer);
  }

  // Message types in the order they were sent; the message's other argument is dropped.
  std::vector<int> sent;
  // East, north and the number passed along with them, made a float so that the three fit one
  // array.
  std::vector<std::array<float, 3>> added;

 private:
  std::unique_ptr<naval_map> saved_child_, saved_root_;
  std::int32_t saved_style_ = 0;
};

TEST_F(ChartWindow, TheWindowIsLaidOutWithItsToolsAndWithoutThreeOfThemAlone) {
  // s is the factor on every coordinate of the layout: the pad runs from -0.585 to 0.3 across as a
  // child window, and from -0.78 to 0.4 alone.
  const struct {
    bool parent;
    float s;
    const char* centre_caption;
  } cases[] = {{true, 0.75f, "CENTR"}, {false, 1, "CNTR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    // Used only in the pass without a parent, where it never joins the toolkit's windows; in the
    // other pass w points to the opened child instead.
    gui_window alone;
    gui_window* w = &alone;
    if (c.parent)
      w = open_chart();
    else
      alone.set_callback(chart_map_window_proc);
    ASSERT_NE(w, nullptr);
    naval_map& m = *naval_map_of(w);
    // The parent decides which of the two global charts serves the window, so both can be open
    // without sharing a view.
    EXPECT_EQ(&m, c.parent ? &g_naval_map_child : &g_naval_map_root);
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.instance, c.parent ? 1 : 0);
    EXPECT_FLOAT_EQ(m.window_scale, c.s);
    const gui_rect* pad = w->find_rect(kind_position_pad);
    ASSERT_NE(pad, nullptr);
    EXPECT_FLOAT_EQ(pad->x1, -0.78f * c.s);
    EXPECT_FLOAT_EQ(pad->x2, 0.4f * c.s);
    EXPECT_FLOAT_EQ(m.pad_right(), 0.4f * c.s);
    // Window units to a degree of latitude: at zoom 360 the child chart gives 1.56 * 0.75 = 1.17
    // units.
    EXPECT_FLOAT_EQ(m.scale_y, 1.56f * c.s * m.zoom / 360);
    EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "Map of empty scenery area");
    EXPECT_NE(rect_with_text(w, c.centre_caption), nullptr);
    for (const char* caption : {"MOV SL", "MOV TP", "SCENERY"})
      EXPECT_EQ(rect_with_text(w, caption) != nullptr, c.parent) << caption;
    for (const char* caption : {"3D", "TOPO", "MARIN", "PHOTO", "OBJCT", "Z IN", "DIST"})
      EXPECT_NE(rect_with_text(w, caption), nullptr) << caption;
    EXPECT_TRUE(rect_with_text(w, "MARIN")->checked);
    EXPECT_EQ(m.mode(), chart_mode::marine);
    // The measuring line's ends at a quarter and three quarters of the pad.
    EXPECT_FLOAT_EQ(m.measure_points[0].x, 0.75f * pad->x1 + 0.25f * pad->x2);
    // In the child window the first end's x comes to 0.75 * -0.585 + 0.25 * 0.3 = -0.36375. One
    // coordinate of each end is enough to tell the quarter from the three quarters.
    EXPECT_FLOAT_EQ(m.measure_points[1].y, 0.25f * pad->y1 + 0.75f * pad->y2);
    if (!c.parent) {
      // The rect keeps its slot and is merely invisible, so asking for it by slot still gives a
      // rect and not null.
      const gui_rect* hidden = m.rect(slot_move_selected);
      ASSERT_NE(hidden, nullptr);
      EXPECT_FALSE(hidden->visible) << "moving selected items is not offered";
      // The window is a local of this pass, so it is closed before it goes out of scope.
      alone.close();
    }
    g_gui.clear();
  }
}

TEST_F(ChartWindow, TheMeasuringToolCopiesThePlaceAndGrabsTheNearerEndOrTheSecond) {
  gui_window* w = open_chart();
  ASSERT_NE(w, nullptr);
  naval_map& m = g_naval_map_child;
  click_text(w, "DIST");
  ASSERT_TRUE(m.measure_mode);
  // grip is 0 for none, else the end's number counted from 1. In the third case the press is 0.05
  // from both ends and the second wins; in the last it is about 0.36 from both, too far to grab
  // either.
  const struct {
    const char* what;
    window_point first, second;
    float x, y;
    int grip;
  } cases[] = {
      {"near the first", {-0.3f, -0.3f}, {0.1f, 0.3f}, -0.27f, -0.28f, 1},
      {"near the second", {-0.3f, -0.3f}, {0.1f, 0.3f}, 0.12f, 0.32f, 2},
      {"between two near ends", {-0.2f, 0}, {-0.1f, 0}, -0.15f, 0, 2},
      {"near neither", {-0.3f, -0.3f}, {0.1f, 0.3f}, -0.1f, 0, 0},
  };
  for (const auto& c : cases) {
    m.measure_points[0] = c.first;
    m.measure_points[1] = c.second;
    press_at(w, c.x, c.y);
    EXPECT_EQ(m.measure_grip, c.grip) << c.what;
    // The expected text is made from the chart's own cursor, since the press was rounded to a
    // pixel and c.x, c.y would differ in the printed decimals.
    const geo_point p = m.cursor_point();
    char clip[64];
    std::snprintf(clip, sizeof clip, "%f   %f", static_cast<double>(p.east), static_cast<double>(p.north));
    EXPECT_EQ(platform::clipboard_text(), clip) << c.what;
    char status[128];
    std::snprintf(status, sizeof status, "Position ( %8.6f, %8.6f ) copied to clipboard", static_cast<double>(p.east),
                  static_cast<double>(p.north));
    EXPECT_EQ(g_scene_proxie.status_text, status);
    // The grabbed end follows the mouse.
    drag_to(w, c.x + 0.05f, c.y - 0.05f);
    // With grip 0 there is no end to compare, and the index below would be -1.
    if (c.grip) {
      EXPECT_NEAR(m.measure_points[c.grip - 1].x, c.x + 0.05f, 0.004f) << c.what;
      EXPECT_NEAR(m.measure_points[c.grip - 1].y, c.y - 0.05f, 0.005f) << c.what;
    }
    // The button must come up before the next case, or its press would arrive in the middle of
    // this drag.
    release();
  }
}

TEST_F(ChartWindow, AClickOnTheSelectedVehiclesWaypointSelectsItWithoutPanning) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  // A copy, because a pan changes m.centre and the expectations need the place it started from.
  const geo_point c = m.centre;
  vehicle& v = add_vehicle(c.east - 0.01f, c.north);
  // The arrays count from 0 but selected_waypoint and selected_vehicle count from 1, with 0 for no
  // waypoint: the second waypoint, at index 1, is expected as 2.
  v.wpt_count = 2;
  v.wpt_east[0] = c.east + 0.005f, v.wpt_north[0] = c.north + 0.004f;
  v.wpt_east[1] = c.east - 0.004f, v.wpt_north[1] = c.north - 0.006f;
  m.selected_vehicle = 1;
  // At this zoom a degree of latitude is 1.17 * 20000 / 360 = 65 units, so the waypoints, 0.01
  // degrees apart in latitude, stand 0.65 units from each other and a press cannot mean both.
  m.zoom = 20000;
  // The scales are fields worked out from the zoom. Having set the zoom by hand, the test must
  // redo them before at() and the expectations use them.
  m.update_scales();
  const window_point p = at({v.wpt_east[1], v.wpt_north[1]});
  press_at(w, p.x, p.y);
  EXPECT_EQ(m.selected_waypoint, 2);
  EXPECT_EQ(m.selected_vehicle, 1);
  drag_to(w, p.x + 0.1f, p.y + 0.1f);
  EXPECT_FLOAT_EQ(m.centre.east, c.east) << "the chart does not pan";
  EXPECT_FLOAT_EQ(m.centre.north, c.north);
  release();

  // A press on open water pans the chart with the mouse.
  const window_point q = at({c.east, c.north + 0.008f});
  press_at(w, q.x, q.y);
  EXPECT_EQ(m.selected_waypoint, 0);
  drag_to(w, q.x + 0.1f, q.y - 0.05f);
  // The chart follows the mouse, so its centre goes the other way: 0.1 units to the right takes it
  // west by 0.1 / scale_x. The tolerance is the pixel rounding, turned into degrees the same way.
  EXPECT_NEAR(m.centre.east, c.east - 0.1f / m.scale_x, 0.004f / m.scale_x);
  EXPECT_NEAR(m.centre.north, c.north + 0.05f / m.scale_y, 0.005f / m.scale_y);
  release();
}

TEST_F(ChartWindow, MovingSelectedItemsClearsTheVehicleFirstThenDragsAWaypointOrAVehicle) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  m.zoom = 20000;
  m.update_scales();
  const geo_point c = m.centre;
  vehicle& a = add_vehicle(c.east - 0.01f, c.north);
  vehicle& b = add_vehicle(c.east + 0.01f, c.north - 0.005f);
  b.type = vehicle_type::boat;
  b.wpt_count = 1;
  b.wpt_east[0] = c.east + 0.003f, b.wpt_north[0] = c.north + 0.003f;
  // The first vehicle starts out selected, so the picks below show the selection passing to the
  // second.
  m.selected_vehicle = 1;
  // A sea bed 20 down everywhere: heights of 0 below can then only come from the water's surface,
  // not from the terrain.
  g_scene_proxie.terrain_query = [](float, float) { return -20.0f; };
  click_text(w, "MOV SL");
  ASSERT_TRUE(rect_with_text(w, "MOV SL")->checked);

  // The other vehicle's waypoint is picked, and dragged.
  const window_point p = at({b.wpt_east[0], b.wpt_north[0]});
  press_at(w, p.x, p.y);
  EXPECT_EQ(m.selected_vehicle, 2);
  EXPECT_EQ(m.selected_waypoint, 1);
  // Kept from the press, because the waypoint is placed at the pressed point plus the mouse's way
  // since then. The signs are plus here, unlike in a pan, as the item moves and the chart stands
  // still.
  const geo_point pressed = m.press_geo;
  drag_to(w, p.x + 0.06f, p.y - 0.04f);
  const window_point cursor = m.pad_cursor();
  EXPECT_NEAR(b.wpt_east[0], pressed.east + (cursor.x - m.press_pad.x) / m.scale_x, 1e-6f);
  EXPECT_NEAR(b.wpt_north[0], pressed.north + (cursor.y - m.press_pad.y) / m.scale_y, 1e-6f);
  EXPECT_FLOAT_EQ(b.wpt_alt[0], 0) << "the water stands above the sea bed";
  EXPECT_FLOAT_EQ(m.centre.east, c.east) << "no pan";
  release();

  // The boat itself: on the water where it is dropped.
  const geo_point bp = naval_map::vehicle_point(b);
  const window_point q = at(bp);
  press_at(w, q.x, q.y);
  EXPECT_EQ(m.selected_vehicle, 2);
  EXPECT_EQ(m.selected_waypoint, 0);
  drag_to(w, q.x - 0.1f, q.y);
  const geo_point moved = naval_map::vehicle_point(b);
  EXPECT_NEAR(moved.east, m.press_geo.east + (m.pad_cursor().x - m.press_pad.x) / m.scale_x, 1e-5f);
  // Asks for at least half of the 0.1 units dragged, so that a boat which never moved cannot pass.
  EXPECT_LT(moved.east, bp.east - 0.05f / m.scale_x);
  EXPECT_FLOAT_EQ(b.mass_frame->get_y(), 0);
  release();
  EXPECT_NE(naval_map::vehicle_point(a).east, moved.east);
}

// A waypoint dragged past the date line goes on at the other side of the globe.
TEST_F(ChartWindow, AWaypointDraggedPastTheDateLineGoesOnAtTheOtherSide) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  m.centre = {179.99f, 0};
  m.zoom = 20000;
  m.update_scales();
  vehicle& b = add_vehicle(179.98f, 0);
  b.wpt_count = 1;
  b.wpt_east[0] = 179.997f, b.wpt_north[0] = 0.002f;
  m.selected_vehicle = 1;
  g_scene_proxie.terrain_query = [](float, float) { return -20.0f; };
  click_text(w, "MOV SL");
  const window_point p = at({b.wpt_east[0], b.wpt_north[0]});
  press_at(w, p.x, p.y);
  // Without the waypoint in hand the drag would prove nothing about wrapping, so the test stops
  // here.
  ASSERT_EQ(m.selected_waypoint, 1);
  drag_to(w, p.x + 0.2f, p.y);
  // The place the drag would reach if longitude ran on past 180; the stored value is expected a
  // full turn lower, so 180.001 would be kept as -179.999.
  const float past = m.press_geo.east + (m.pad_cursor().x - m.press_pad.x) / m.scale_x;
  ASSERT_GT(past, 180) << "the drag did not reach past the date line";
  // Floats near 180 are about 0.000015 apart, so the tolerance is wider than the 1e-6 used for the
  // waypoint dragged farther from the date line.
  EXPECT_NEAR(b.wpt_east[0], past - 360, 1e-4f);
  EXPECT_NEAR(b.wpt_north[0], 0.002f, 1e-4f);
  release();
}

TEST_F(ChartWindow, AVehicleThatWentIsNeitherDrawnNorEdited) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  add_vehicle(m.centre.east, m.centre.north);
  vehicle& gone = add_vehicle(m.centre.east + 0.001f, m.centre.north);
  gone.wpt_count = 1;
  m.selected_vehicle = 2;
  // Only the pointer leaves the table. The vehicle itself lives on, so the reference can be put
  // back below, while selected_vehicle still says 2 with one entry left.
  table.pop_back();  // the scene removed it
  click_text(w, "ADD WP");
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(sent.empty()) << "no route changed, no message";
  // Has to exist before draw_routes is called, so that it catches what is drawn.
  overlay_record drawn;
  m.draw_routes(g_draw_2d);
  EXPECT_TRUE(drawn.shapes.empty());

  // With the vehicle there the tool adds at the cursor and the route leaves as message 13.
  table.push_back(&gone);
  click_text(w, "ADD WP");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_FLOAT_EQ(added[0][0], m.cursor_point().east);
  // The number handed on with the place is that of the selected vehicle.
  EXPECT_FLOAT_EQ(added[0][2], 2);
  EXPECT_EQ(sent, (std::vector<int>{13}));
}

TEST_F(ChartWindow, MovingToAPointShiftsTheClockLoadsAnotherAreaOrDropsTheObjectsOffTheGrid) {
  add_area("isle", 10, 10, 11, 11);
  const int far_isle = add_area("far_isle", 40, 10, 41, 11);
  // A grid from 10 to 11 degrees both ways, all of it 30 below the water; targets outside it count
  // as off the grid.
  set_grid(10, 10, 10, 11, 10, 11, std::vector<std::int16_t>(100, -30));
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "isle";
  constexpr float day = 0.06575342f;
  // The clock moves by int(target / 15) - int(camera / 15) hours. From -20 to 10.5 that is 0 -
  // (-1) = 1, so 23.5 becomes 0.5 and the date gains a day. A target of 500 is first brought round
  // to 140, giving 9 - 0 hours and 10 becomes 19.
  const struct {
    const char* what;
    geo_point camera, target;
    float time_before, time_after, date_after;
    int browsed, loaded, cleared;
  } cases[] = {
      {"within the grid, in the same zone", {10.2f, 10.5f}, {10.8f, 10.5f}, 10, 10, 132, 0, 0, 0},
      {"an hour east, across midnight", {-20, 10.5f}, {10.5f, 10.5f}, 23.5f, 0.5f, 132 + day, 0, 0, 0},
      {"into the other area, two hours east", {10.5f, 10.5f}, {40.5f, 10.5f}, 10, 12, 132, far_isle, far_isle, 0},
      {"off the grid in no area", {10.5f, 10.5f}, {20, 10.5f}, 10, 11, 132, 0, 0, 1},
      {"far off the globe: round the date line, held at the pole", {10.5f, 10.5f}, {500, 95}, 10, 19, 132, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These records outlive a case, so they are zeroed for the expected 0 to mean that nothing was
    // loaded or cleared this time.
    loaded_area = objects_cleared = 0;
    g_scene_proxie.time_of_day = c.time_before;
    g_scene_proxie.date_value = 132;
    // 111120 metres make a degree, 60 nautical miles of 1852; the chart works in degrees and the
    // camera in metres.
    place_camera(c.camera.east * 111120, 5, c.camera.north * 111120);
    gui_window* w = open_chart();
    naval_map& m = g_naval_map_child;
    m.browsed_area = c.browsed;
    m.centre = c.target;  // the pad's cursor stands at its centre: the point under it
    answer(w, 3, true, true);
    EXPECT_FLOAT_EQ(g_scene_proxie.time_of_day, c.time_after);
    EXPECT_FLOAT_EQ(g_scene_proxie.date_value, c.date_after);
    EXPECT_EQ(loaded_area, c.loaded);
    EXPECT_EQ(objects_cleared, c.cleared);
    // The free camera stands on the target, on the globe, "On ground": a metre over the water.
    const float east = c.target.east > 180 ? c.target.east - 360 : c.target.east;
    const float north = std::clamp(c.target.north, -90.0f, 90.0f);
    EXPECT_NEAR(cam().get_x(), east * 111120, 1);
    EXPECT_NEAR(cam().get_z(), north * 111120, 1);
    EXPECT_FLOAT_EQ(cam().get_y(), 1);
    if (c.loaded) {
      EXPECT_FLOAT_EQ(g_scene_proxie.camera_east, east) << "the new area loads round the target";
    }
    // Closes this case's window so that the next one opens and lays out its own.
    g_gui.clear();
  }
}

TEST_F(ChartWindow, AMoveGoingBackOverMidnightTakesADayOffAndNoOrCancelChangesNothing) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  g_scene_proxie.time_of_day = 0.5f;
  place_camera(20 * 111120, 5, 0);
  m.centre = {-16, 0};  // int(-16 / 15) - int(20 / 15) = -2 hours
  // The box is ticked but the answer is No: the tick alone must not start a move.
  answer(w, 3, false, true);
  EXPECT_FLOAT_EQ(g_scene_proxie.time_of_day, 0.5f) << "No changes nothing";
  answer(w, 3, true, false);
  // Two hours back from 0.5 is -1.5, which is 22.5 on the day before.
  EXPECT_FLOAT_EQ(g_scene_proxie.time_of_day, 22.5f);
  EXPECT_FLOAT_EQ(g_scene_proxie.date_value, 132 - 0.06575342f);
  EXPECT_NEAR(cam().get_x(), -16 * 111120, 1);
  EXPECT_FLOAT_EQ(cam().get_y(), 5 + 0) << "in the air: at least where it flew";
  // The list covers the whole test, so it also shows that the refused answer sent nothing.
  EXPECT_EQ(sent, (std::vector<int>{11})) << "without a scenery the camera's place goes to the others";
}

TEST_F(ChartWindow, TheAnswerOfTheSceneryChoiceOnlyMatchesTheIndex) {
  temp_tree tree;
  // Read when the area is browsed: two lines give two locations, and a title's name is the rest of
  // its line, blank included.
  tree.file("scenery/Far_Isle/locations.txt", "40.5 10.5 0\n40.6 10.6 1\n");
  tree.file("scenery/Far_Isle/titles.txt", "40.5 10.7 Far Point\n");
  add_area("isle", 10, 10, 11, 11);
  const int far_isle = add_area("Far_Isle", 40, 10, 40.5f, 11);
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  const float zoom = m.zoom;
  // None of these equals a whole name in the index, so each leaves the view alone. A path is not
  // resolved, even one that would end at a known area, and a name one letter short is no match.
  for (const char* refused : {"..\\..\\etc", "Far_Isle\\..\\isle", "", "Far_Isl"}) {
    answer(w, 4, true, false, refused);
    EXPECT_EQ(m.browsed_area, 0) << refused;
    EXPECT_FLOAT_EQ(m.zoom, zoom);
  }
  // Letter case does not count: this finds the area added as Far_Isle.
  answer(w, 4, true, false, "far_isle");
  EXPECT_EQ(m.browsed_area, far_isle);
  EXPECT_FLOAT_EQ(m.centre.east, 40.25f);
  EXPECT_FLOAT_EQ(m.centre.north, 10.5f);
  EXPECT_FLOAT_EQ(m.zoom, 360) << "an area a degree tall fits";
  EXPECT_EQ(m.location_count, 2);
  EXPECT_EQ(m.title_count, 1);
  EXPECT_STREQ(m.title_names[0].data(), "Far Point");
}

TEST_F(ChartWindow, TheWheelZoomsOnlyTheMainScreensChartOverItsPad) {
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  const float zoom = m.zoom;
  // Right of the pad, whose edge in a child window is at 0.4 * 0.75 = 0.3.
  hover_at(w, 0.6f, 0.5f);  // over the tools
  g_gui.handle_key_message(nullptr, wm_mousewheel, std::uintptr_t{120} << 16);
  EXPECT_FLOAT_EQ(m.zoom, zoom);
  hover_at(w, -0.2f, 0.1f);
  // The chart claims the wheel at a tick with the pointer over its pad, so the flag is read only
  // after one.
  w->send(gui_event::tick);
  EXPECT_TRUE(g_app.wheel_taken) << "the camera leaves the wheel to the chart";
  g_gui.handle_key_message(nullptr, wm_mousewheel, std::uintptr_t{120} << 16);
  EXPECT_FLOAT_EQ(m.zoom, zoom * 1.25f) << "once a notch";
  // Through 16 bits -120 becomes 0xFF88 and fills just the high word; widened directly, its sign
  // would set all the bits above as well.
  g_gui.handle_key_message(nullptr, wm_mousewheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(-120)) << 16);
  // A notch down is not the inverse of one up: the pair leaves 1.25 * 0.75 = 0.9375 of the zoom.
  EXPECT_FLOAT_EQ(m.zoom, zoom * 1.25f * 0.75f);

  gui_window alone;
  alone.set_callback(chart_map_window_proc);
  const float root_zoom = g_naval_map_root.zoom;
  // Sent straight to the window, since the toolkit does not hold it and would not pass the wheel
  // on.
  alone.send(gui_event::wheel_up);
  EXPECT_FLOAT_EQ(g_naval_map_root.zoom, root_zoom) << "a parentless chart leaves the wheel alone";
  alone.close();
}

TEST_F(ChartWindow, TheTickMeetsTheLoadedSceneryAndCopiesItsTables) {
  // This area encloses the isle, so the camera stands in both; the title expected below is that of
  // the area named as loaded.
  add_area("wide", -50, 30, -30, 40);
  add_area("isle", -40.1f, 35.0f, -40.0f, 35.1f);
  // A shore running north and south through the middle: 20 m a column.
  std::vector<std::int16_t> shore(400);
  // Column 0 gives (0 - 10) * 20 = -200 and column 19 gives 180. The height crosses 0 at column 10
  // in every row, which makes the shore a straight line to contour.
  for (int k = 0; k < 400; ++k) shore[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k % 20 - 10) * 20);
  set_grid(20, 20, -40.1f, -40.0f, 35.0f, 35.1f, shore);
  runways = {{-40.05f, 35.05f, 0.5f, 800}};
  locations = {{-40.04f, 35.04f, 1}, {-40.06f, 35.06f, 2}};
  title_places = {{-40.05f, 35.07f}};
  // A title's text is kept apart from its place and belongs to the place with the same index.
  title_texts.resize(1);
  std::snprintf(title_texts[0].data(), 40, "Kestrel Point");
  place_camera(-40.05f * 111120, 10, 35.05f * 111120);
  gui_window* w = open_chart();
  naval_map& m = g_naval_map_child;
  // The tables are already filled, but scenery_loaded is still unset, so this tick must not copy
  // them.
  w->send(gui_event::tick);
  EXPECT_EQ(m.location_count, 0) << "nothing loaded yet";
  EXPECT_TRUE(m.world_view);
  EXPECT_FALSE(m.grid_in_view);

  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "isle";
  w->send(gui_event::tick);
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "Map of the isle scenery");
  EXPECT_FLOAT_EQ(m.base_zoom, 360);
  // A degree is then 1.17 * 64 = 74.88 units, so the grid's 0.1 degrees are about 7.5 units tall
  // and reach beyond the view on all sides.
  EXPECT_FLOAT_EQ(m.zoom, 64 * 360);
  EXPECT_EQ(m.location_count, 2);
  EXPECT_EQ(m.runway_count, 1);
  EXPECT_FLOAT_EQ(m.runways[0].length, 800);
  EXPECT_STREQ(m.title_names[0].data(), "Kestrel Point");
  EXPECT_NEAR(m.centre.east, -40.05f, 1e-5f);
  EXPECT_TRUE(m.grid_in_view);
  EXPECT_FALSE(m.world_view) << "the view lies within the grid at this zoom";
  EXPECT_GT(m.contour_vertex_count, 0) << "the shore is contoured";
  // The tick that built the contours also cleared the flag, so they are not built again until
  // something sets it.
  EXPECT_FALSE(m.contours_dirty);

  // Zoomed out past the grid: the world and the grid both show.
  click_text(w, "Z OUT");
  for (int i = 0; i < 8; ++i) click_text(w, "Z OUT");
  // The two view flags are read after a tick, as they were once the scenery was loaded.
  w->send(gui_event::tick);
  EXPECT_TRUE(m.world_view);
  EXPECT_TRUE(m.grid_in_view);
}

}  // namespace
