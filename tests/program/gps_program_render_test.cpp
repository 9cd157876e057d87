// The GPS in the running program on the bundled content: aboard the launch, the G key opens the
// "GPS MAP" window over the view on the unit that follows the launch; MARK then ENTER, clicked
// with the mouse, put a waypoint on the launch's route with its mark on the water; and the
// launch's panel carries a GPS of its own that fixes itself apart from the main screen's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/gps_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class GpsInTheProgram : public program_start {
 protected:
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // The waypoint marks shown on the water.
  static int shown_marks() {
    int n = 0;
    const frame* group = g_scene.transps;
    for (int i = 0; group && i < group->child_count; ++i)
      if (const frame* f = group->children[static_cast<std::size_t>(i)]; f && f->type == frame::type_blinker && f->enabled)
        ++n;
    return n;
  }
};

TEST_F(GpsInTheProgram, TheGKeyOpensTheGpsAndMarkThenEnterPutAWaypointOnTheRoute) {
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  step(10);

  const gui_window* w = open_by_key('G', gps_window_proc);
  ASSERT_NE(w, nullptr) << "the G key opens the GPS";
  ASSERT_NE(w->find_rect(kind_title_bar), nullptr);
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "GPS MAP");
  draw();
  // The main screen's unit follows the launch, fixed by the frame step.
  const vec3 at = launch->mass_frame->get_position();
  EXPECT_GT(g_gps_unit.last_update, 0);
  EXPECT_NEAR(g_gps_unit.position.x, at.x, 1e-3f);
  EXPECT_NEAR(g_gps_unit.position.z, at.z, 1e-3f);

  const int route = g_scene_proxie.route_count, marks = shown_marks();
  const float east = g_gps_unit.longitude, north = g_gps_unit.latitude;
  click_button(w, "MARK");
  EXPECT_EQ(g_gps_unit.page, page_mark);
  click_button(w, "ENTER");
  ASSERT_EQ(g_scene_proxie.route_count, route + 1);
  EXPECT_EQ(launch->wpt_count, route + 1);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_east[route], east);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_north[route], north);
  EXPECT_EQ(shown_marks(), marks + 1) << "the new waypoint's mark is on the water";
  EXPECT_EQ(g_gps_unit.page, page_position) << "back to the page the GPS showed";
}

// The launch's panel GPS and the G window, open together on the running bay, read the same trip
// and speed in the same frame; each keeps its own page. The panel's GPS once kept a unit of its
// own, started when the panel was shown: it read TRIP 0.01 nm and SPD 4.6 kt beside the window's
// 1.22 nm and 5.5 kt.
TEST_F(GpsInTheProgram, ThePanelsGpsAndTheGWindowReadTheSameTripAndSpeed) {
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  launch->throttle = 1;
  step(20 * 40);  // under way, before the panel shows
  gui_window* own = panel_instrument(gps_window_proc);
  ASSERT_NE(own, nullptr) << "the boat panel's dggps instrument";
  EXPECT_EQ(own->parent, nullptr);
  EXPECT_EQ(gps_unit_of(own), &g_gps_unit);
  ASSERT_NE(gps_view_of(own), nullptr);
  EXPECT_FLOAT_EQ(gps_view_of(own)->row_scale, 1);
  const gui_window* w = open_by_key('G', gps_window_proc);
  ASSERT_NE(w, nullptr);
  step(20 * 10);

  overlay_record drawn;
  draw();
  std::vector<std::string> trips, speeds;
  for (const drawn_text& t : drawn.texts) {
    if (t.text.rfind("TRIP ", 0) == 0) trips.push_back(t.text);
    if (t.text.rfind("SPD ", 0) == 0) speeds.push_back(t.text);
  }
  ASSERT_EQ(trips.size(), 2u) << "the panel's Position page and the window's";
  ASSERT_EQ(speeds.size(), 2u);
  EXPECT_EQ(trips[0], trips[1]);
  EXPECT_EQ(speeds[0], speeds[1]);
  EXPECT_NE(trips[0], "TRIP  0.00 nm") << "under way";
  EXPECT_NE(speeds[0], "SPD 0.0 kt");

  // The window's MENU leaves the panel on its page.
  click_button(w, "MENU");
  EXPECT_EQ(g_gps_unit.page, page_menu);
  EXPECT_EQ(gps_view_of(own)->page, page_position);
}

}  // namespace
