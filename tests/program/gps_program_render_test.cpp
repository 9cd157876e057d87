// The GPS in the running program on the bundled content: aboard the launch, the G key opens the
// "GPS MAP" window over the view on the unit that follows the launch; MARK then ENTER, clicked
// with the mouse, put a waypoint on the launch's route with its mark on the water; and the
// launch's panel carries a GPS of its own that fixes itself apart from the main screen's.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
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

TEST_F(GpsInTheProgram, TheLaunchsPanelCarriesAGpsOfItsOwn) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  gui_window* own = panel_instrument(gps_window_proc);
  ASSERT_NE(own, nullptr) << "the boat panel's dggps instrument";
  EXPECT_EQ(own->parent, nullptr);
  gps_unit* unit = gps_unit_of(own);
  ASSERT_NE(unit, nullptr);
  EXPECT_NE(unit, &g_gps_unit);
  EXPECT_FLOAT_EQ(unit->row_scale, 1);

  // Both follow the launch; the main screen's buttons move only the global unit.
  for (int i = 0; i < 20; ++i) draw();
  const vec3 at = g_scene.current_vehicle->mass_frame->get_position();
  EXPECT_GT(unit->last_update, 0) << "the panel ticks its GPS";
  EXPECT_NEAR(unit->position.x, at.x, 1.0f);
  EXPECT_NEAR(unit->position.z, at.z, 1.0f);
  key('G');
  const gui_window* w = g_gui.find_child_by_callback(gps_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  click_button(w, "MENU");
  EXPECT_EQ(g_gps_unit.page, page_menu);
  EXPECT_EQ(unit->page, page_position);
}

}  // namespace
