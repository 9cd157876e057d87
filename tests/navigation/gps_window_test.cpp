// The GPS window worked as a user works it: built at its scale with the device picture, the
// display and the fifteen buttons, then clicked through the main window's mouse messages; the
// buttons' work on each kind of page; the one unit behind every window, shown by a parentless
// window through a view of its own, freed however the window goes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "panels/panel.h"
#include "support/gps_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class GpsWindow : public gps_test {
 protected:
  void SetUp() override {
    gps_test::SetUp();
    saved_unit_ = std::make_unique<gps_unit>(g_gps_unit);
    g_gps_unit = gps_unit{};
    screen_.enter();
    g_scene_proxie.send_game_message = [this](int type, int) { sent.push_back(type); };
  }
  void TearDown() override {
    screen_.leave();
    g_gps_unit = *saved_unit_;
    gps_test::TearDown();
  }

  // The main screen's GPS window, drawn once so that the pointer finds its rects.
  static gui_window* open_gps() { return open_laid_out(gps_window_proc); }
  static void draw(gui_window* w) { lay_out_window(w); }
  static void press(const gui_window* w, const char* text, int times = 1) { click_text(w, text, times); }

  std::vector<int> sent;

 private:
  std::unique_ptr<gps_unit> saved_unit_;
  main_screen_windows screen_;
};

TEST_F(GpsWindow, TheWindowIsLaidOutAtItsScale) {
  const struct {
    float screen_scale_y;
    bool parent;
    float a;
  } cases[] = {{1, true, 0.75f}, {2, true, 1.5f}, {2, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    g_draw_2d.screen_scale_y = c.screen_scale_y;
    gui_window alone;
    gui_window* w = &alone;
    if (c.parent) {
      g_gui.open_child(gps_window_proc, 0);
      w = g_gui.find_child_by_callback(gps_window_proc);
    } else {
      alone.set_callback(gps_window_proc);
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gps_unit_of(w), &g_gps_unit);
    const gps_view* u = gps_view_of(w);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u == &g_gps_unit, c.parent);
    const float a = c.a;
    EXPECT_FLOAT_EQ(u->row_scale, a);
    EXPECT_FLOAT_EQ(u->left, -0.69f * a);
    EXPECT_FLOAT_EQ(u->right, 0.3f * a);
    EXPECT_FLOAT_EQ(u->bottom, -0.65f * a);
    EXPECT_FLOAT_EQ(u->top, 0.65f * a - 0.08f);
    EXPECT_FLOAT_EQ(u->centre_y, 0.5f * (u->top + u->bottom));
    EXPECT_TRUE(w->custom_draw);

    const gui_rect* picture = w->find_rect(kind_picture);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->picture) << "the device's picture";
    EXPECT_FLOAT_EQ(picture->x1, -0.74f * a);
    EXPECT_FLOAT_EQ(picture->y2, 0.69f * a + 0.08f);
    const gui_rect* title = w->find_rect(kind_title_bar);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->text, "GPS MAP");
    EXPECT_FLOAT_EQ(title->y1, -0.72f * a) << "the whole device drags the window";
    const gui_rect* display = w->find_rect(kind_filler);
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->x2, 0.3f * a);
    EXPECT_FLOAT_EQ(display->y2, 0.65f * a);
    EXPECT_EQ(display->fill[0] + display->fill[1] + display->fill[2], 3 * 255);
    const gui_rect* enter = rect_with_text(w, "ENTER");
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->kind, kind_dark_tile_button);
    EXPECT_FLOAT_EQ(enter->x1, 0.32f * a);
    EXPECT_FLOAT_EQ(enter->y1, -0.62f * a);
    int buttons = 0;
    for (int i = 1; i <= w->rect_count; ++i) buttons += w->rect_at(i)->kind == kind_dark_tile_button;
    EXPECT_EQ(buttons, 15);
    g_gui.clear();
  }
}

TEST_F(GpsWindow, ZoomStopsAtItsLimits) {
  gui_window* w = open_gps();
  g_gps_unit.page = page_map_north_up;
  press(w, "Z IN", 100);
  EXPECT_FLOAT_EQ(g_gps_unit.zoom, 1000000);
  press(w, "Z OUT", 100);
  EXPECT_FLOAT_EQ(g_gps_unit.zoom, 1);
}

TEST_F(GpsWindow, AnArrowOnTheGotoPageShowsTheMapAndEnterComesBackWithoutACommand) {
  set_route({{0, 0.001f}, {0, 0.002f}});
  gui_window* w = open_gps();
  press(w, "GOTO");
  EXPECT_EQ(g_gps_unit.page, page_goto);
  press(w, "<");
  EXPECT_EQ(g_gps_unit.page, page_map_north_up);
  EXPECT_EQ(g_gps_unit.previous_page, page_goto);
  press(w, "ENTER");
  EXPECT_EQ(g_gps_unit.page, page_goto);
  EXPECT_EQ(g_gps_unit.goto_index, 0);
  EXPECT_EQ(g_scene_proxie.route_count, 2);
  EXPECT_TRUE(sent.empty());
  press(w, ">");
  press(w, "QUIT");
  EXPECT_EQ(g_gps_unit.page, page_goto) << "QUIT on the map comes back too";
}

TEST_F(GpsWindow, QuitCancelsTheGotoOnlyOnTheGotoPage) {
  set_route({{0, 0.001f}, {0, 0.002f}});
  vehicle& v = make_current_vehicle();
  gui_window* w = open_gps();
  const struct {
    const char* page_button;
    bool cancels;
  } cases[] = {{"GOTO", true}, {"MARK", false}, {"MENU", false}};
  for (const auto& c : cases) {
    v.wpt_index = 2;
    g_gps_unit.goto_index = 2;
    g_gps_unit.page = g_gps_unit.previous_page = page_compass;
    press(w, c.page_button);
    press(w, "v");
    press(w, "QUIT");
    EXPECT_EQ(g_gps_unit.goto_index, c.cancels ? 0 : 2) << c.page_button;
    EXPECT_EQ(v.wpt_index, c.cancels ? 0 : 2) << c.page_button;
    EXPECT_EQ(g_gps_unit.page, page_compass) << c.page_button;
    EXPECT_EQ(g_gps_unit.cursor, 0) << c.page_button;
  }
  EXPECT_EQ(g_scene_proxie.route_count, 2);
}

TEST_F(GpsWindow, ModeStepsThroughTheFirstFivePages) {
  gui_window* w = open_gps();
  const int after[] = {1, 2, 3, 4, 0, 1, 2, 3};  // from each of the eight pages; Menu gives head up
  for (int from = 0; from < 8; ++from) {
    g_gps_unit.page = from;
    g_gps_unit.pan_east = g_gps_unit.pan_north = 0.5f;
    press(w, "MODE");
    EXPECT_EQ(g_gps_unit.page, after[from]) << from;
    EXPECT_EQ(g_gps_unit.previous_page, after[from]) << from;
    EXPECT_EQ(g_gps_unit.pan_east + g_gps_unit.pan_north, 0) << from;
  }
}

TEST_F(GpsWindow, TheArrowsPanTheMapMoveTheListsCursorOrShowTheMap) {
  gui_window* w = open_gps();
  gps_unit& u = g_gps_unit;
  u.zoom = 600;
  u.page = page_map_north_up;
  press(w, "^");
  press(w, ">", 2);
  EXPECT_FLOAT_EQ(u.pan_north, 0.1f);
  EXPECT_FLOAT_EQ(u.pan_east, 0.2f);
  press(w, "O");
  EXPECT_EQ(u.pan_north + u.pan_east, 0);
  // Head up with the course east the picture is turned: "^" goes east, "<" north.
  u.page = page_map_head_up;
  u.map_rotation = 1.5707964f;
  press(w, "^");
  EXPECT_NEAR(u.pan_east, 0.1f, 1e-6);
  EXPECT_NEAR(u.pan_north, 0, 1e-6);
  press(w, "<");
  EXPECT_NEAR(u.pan_north, 0.075f, 1e-6);
  EXPECT_NEAR(u.pan_east, 0.1f, 1e-6);
  // On a list page "^" and "v" move the cursor, never above the first row.
  u.page = page_menu;
  u.cursor = 0;
  press(w, "^");
  EXPECT_EQ(u.cursor, 0);
  press(w, "v", 3);
  EXPECT_EQ(u.cursor, 3);
  // On the Position page any of them shows the map.
  u.page = u.previous_page = page_position;
  press(w, "Z IN");
  EXPECT_EQ(u.page, page_map_north_up);
  EXPECT_EQ(u.previous_page, page_position);
  EXPECT_FLOAT_EQ(u.zoom, 600) << "the first press only shows the map";
}

TEST_F(GpsWindow, StartAndStopRunAndClearTheTripTimer) {
  gui_window* w = open_gps();
  gps_unit& u = g_gps_unit;
  u.page = page_compass;
  u.total_time = 50;
  press(w, "START");
  EXPECT_EQ(u.running, 1);
  EXPECT_EQ(u.total_time, 0) << "without a goto it starts from zero";
  EXPECT_EQ(u.page, page_time);
  EXPECT_EQ(u.previous_page, page_compass);
  u.total_time = 12;
  press(w, "STOP");
  EXPECT_EQ(u.running, 0);
  EXPECT_EQ(u.total_time, 12);
  press(w, "STOP");
  EXPECT_EQ(u.total_time, 0) << "a second STOP clears it";
  EXPECT_EQ(u.previous_page, page_time);
  // With a goto the timer keeps the goto's time.
  set_route({{0, 0.001f}});
  u.goto_index = 1;
  u.total_time = 33;
  press(w, "START");
  EXPECT_EQ(u.total_time, 33);
}

TEST_F(GpsWindow, EnterRunsThePagesCommandAndEveryReleaseClicks) {
  counted_scene_sounds sounds;
  gui_window* w = open_gps();
  gps_unit& u = g_gps_unit;
  u.page = u.previous_page = page_position;
  // A release on the display, or on the device beside the buttons, only clicks.
  auto state = [&u] {
    return std::make_tuple(u.page, u.previous_page, u.cursor, u.zoom, u.pan_east, u.pan_north, u.goto_index,
                           u.running, u.total_time);
  };
  const auto before = state();
  click_at(w, u.centre_x, u.centre_y);
  click_at(w, 0.6f * u.row_scale, 0.68f * u.row_scale);
  EXPECT_EQ(sounds.plays(4), 2);
  EXPECT_EQ(state(), before) << "nothing else changed";
  press(w, "MENU");
  press(w, "v", 3);  // ELAPSE RESET
  u.leg_time = u.total_time = 9;
  press(w, "ENTER");
  EXPECT_EQ(u.leg_time + u.total_time, 0);
  EXPECT_EQ(u.page, page_position);
  EXPECT_EQ(sounds.plays(4), 5);
  EXPECT_EQ(sounds.plays(8), 0);
}

TEST_F(GpsWindow, MainScreenWindowsShareTheGlobalUnitAcrossClosing) {
  gui_window* w = open_gps();
  g_gps_unit.page = page_map_head_up;
  g_gps_unit.trip = 1234;
  g_gui.close_child(gps_window_proc);
  EXPECT_EQ(g_gps_unit.trip, 1234);
  w = open_gps();
  EXPECT_EQ(gps_unit_of(w), &g_gps_unit);
  EXPECT_EQ(g_gps_unit.page, page_map_head_up) << "built again, the page stays";
  // Its tick leaves the fixes to the frame step.
  cam().set_position(0, 0, 500);
  g_scene_proxie.now_ms += 1000;
  w->send(gui_event::tick);
  EXPECT_EQ(g_gps_unit.last_update, 0);
}

// What a parentless GPS window's close event leaves in its object slot.
bool slot_emptied_on_close = false;
void watched_gps_proc(gui_window* w, int event) {
  gps_window_proc(w, event);
  if (event == gui_event::close) slot_emptied_on_close = w->user_object[1] == nullptr;
}

// A cockpit's GPS (a parentless window) and the main screen's read the one unit: its fix, trip
// and timers, and what either's commands do to them. Page, cursor, zoom and pan are each window's
// own. A cockpit's GPS once kept a unit of its own, started afresh with each panel: it read
// another trip and speed than the main screen's for the same vehicle.
TEST_F(GpsWindow, AParentlessWindowShowsTheOneUnitThroughAViewOfItsOwnUntilItGoes) {
  gui_window* main = open_gps();
  auto alone = std::make_unique<gui_window>();
  gui_window* w = alone.get();
  w->set_callback(gps_window_proc);
  EXPECT_EQ(gps_unit_of(w), &g_gps_unit);
  const gps_view* own = gps_view_of(w);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, static_cast<const gps_view*>(&g_gps_unit));
  // A release on one of its buttons, as the panel's pointer gives it.
  const auto release_on = [w](const char* text) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (w->rect_at(i)->text && std::strcmp(w->rect_at(i)->text, text) == 0) w->current_rect = i;
    ASSERT_TRUE(w->current_text_is(text));
    w->send(gui_event::released);
  };

  // The pages: each window steps its own.
  release_on("MODE");
  EXPECT_EQ(own->page, page_compass);
  EXPECT_EQ(g_gps_unit.page, page_position);
  press(main, "Z IN");
  EXPECT_EQ(g_gps_unit.page, page_map_north_up);
  EXPECT_EQ(own->page, page_compass);
  EXPECT_FLOAT_EQ(own->zoom, 4096);

  // The frame step's fixes are the cockpit's; its tick takes none of its own.
  for (float north : {0.0f, 463.0f, 926.0f}) fix_at(g_gps_unit, {0, 0, north}, 1000);
  const float trip = g_gps_unit.trip;
  ASSERT_NEAR(trip, 926, 0.01f);
  g_scene_proxie.now_ms += 1000;
  w->send(gui_event::tick);
  EXPECT_FLOAT_EQ(g_gps_unit.trip, trip);
  // Both show it on their Position pages.
  const auto trip_shown = [](gui_window* window) {
    overlay_record drawn;
    window->send(gui_event::custom_draw);
    for (const drawn_text& t : drawn.texts)
      if (t.text.rfind("TRIP", 0) == 0) return t.text;
    return std::string("none");
  };
  press(main, "QUIT");  // back from the map the zoom button showed
  ASSERT_EQ(g_gps_unit.page, page_position);
  for (int i = 0; i < 4; ++i) release_on("MODE");
  ASSERT_EQ(own->page, page_position);
  EXPECT_EQ(trip_shown(w), "TRIP  0.50 nm");
  EXPECT_EQ(trip_shown(main), "TRIP  0.50 nm");

  // TRIP RESET on the cockpit's Menu page resets the one trip, on its own cursor.
  release_on("MENU");
  for (int i = 0; i < 4; ++i) release_on("v");
  release_on("ENTER");
  EXPECT_EQ(g_gps_unit.trip, 0);
  EXPECT_EQ(own->page, page_position);
  EXPECT_EQ(g_gps_unit.page, page_position);
  EXPECT_EQ(g_gps_unit.cursor, 0);
  EXPECT_EQ(trip_shown(main), "TRIP  0.00 nm");

  // Closed, its view goes; the next event makes a fresh one.
  w->send(gui_event::close);
  EXPECT_EQ(gps_view_of(w), nullptr);
  w->send(gui_event::custom_draw);
  ASSERT_NE(gps_view_of(w), nullptr);
  EXPECT_EQ(gps_view_of(w)->page, page_position);
  alone.reset();  // the window's end sends its close: the leak check sees no view left
}

TEST_F(GpsWindow, APanelsUnloadFreesItsWindowsUnitsShownOrHidden) {
  for (bool hidden : {false, true}) {
    slot_emptied_on_close = false;
    panel p;
    auto* w = new gui_window;
    w->set_callback(watched_gps_proc);
    ASSERT_NE(gps_view_of(w), nullptr);
    w->open = !hidden;  // out of the view the panel marks it closed without an event
    p.windows[0] = w;
    p.window_count = 1;
    p.delete_windows();
    EXPECT_TRUE(slot_emptied_on_close) << hidden;
  }
}

TEST_F(GpsWindow, ClosingARootWithTheGpsFreesItsUnit) {
  slot_emptied_on_close = false;
  gui roots;
  roots.external_roots[1].set_callback(watched_gps_proc);
  ASSERT_NE(gps_view_of(&roots.external_roots[1]), nullptr);
  roots.shut_down();
  EXPECT_TRUE(slot_emptied_on_close);
}

}  // namespace
