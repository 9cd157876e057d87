// The GPS unit's commands on the scene's route operations: the man overboard astern of the
// course, the mark at the map cursor, each menu row, the goto chosen on the Goto page with a
// cursor beyond the route, and the route messages they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "navigation/gps_unit.h"
#include "scene/scene_nav_links.h"
#include "support/gps_fixture.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float metres_per_degree = 111120;

class GpsCommands : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    saved_.save();
    scene_proxie& w = g_scene_proxie;
    w.route_count = 0;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.geo_to_world_query = nullptr;
    w.grid_to_geo_query = nullptr;
    s().link_vehicle_services(w);
    link_nav_scene(s(), g_nav_scene);
    w.clear_all_tracks = [this] { ++tracks_cleared; };
    // What each route message would carry: the world route as it stands when it is sent.
    w.send_game_message = [this](int type, int player) {
      sent.push_back({type, player, g_scene_proxie.route_count});
    };
  }
  void TearDown() override {
    saved_.restore();
    vehicle_table_test::TearDown();
    g_scene.link_vehicle_services(g_scene_proxie);
  }
  vehicle& current(const char* name = "launch") {
    EXPECT_TRUE(s().add_vehicle(name));
    s().current_vehicle = s().vehicles[static_cast<std::size_t>(s().vehicle_count - 1)];
    return *s().current_vehicle;
  }
  // Adds n points 0.001 degree apart through the scene (to the current vehicle, or in free camera
  // to the world route).
  void add_points(int n) {
    for (int i = 0; i < n; ++i) s().add_waypoint(0.001f * static_cast<float>(i + 1), 0.5f, 0);
    if (s().current_vehicle) s().load_route_from_vehicle();
  }

  struct message {
    int type, player, route_count;
    bool operator==(const message&) const = default;
  };
  std::vector<message> sent;
  int tracks_cleared = 0;
  gps_unit u;
  nav_world_values saved_;
};

TEST_F(GpsCommands, ManOverboardGoesAHundredMetresAsternAndIsSent) {
  const struct {
    float heading, east, north;  // metres from the fix
  } cases[] = {{0, 0, -100}, {1.5707964f, -100, 0}, {3.1415927f, 0, 100}};
  for (const auto& c : cases) {
    g_scene_proxie.route_count = 0;
    sent.clear();
    u.position = {1000, 0, 2000};
    u.heading = c.heading;
    u.cursor = 0;
    u.select_goto();
    ASSERT_EQ(g_scene_proxie.route_count, 1) << c.heading;
    EXPECT_NEAR(g_scene_proxie.route_east[0] * metres_per_degree, 1000 + c.east, 0.01f) << c.heading;
    EXPECT_NEAR(g_scene_proxie.route_north[0] * metres_per_degree, 2000 + c.north, 0.01f) << c.heading;
    EXPECT_EQ(u.goto_index, 1);
    EXPECT_EQ(sent, (std::vector<message>{{13, 99, 1}}));
  }
}

TEST_F(GpsCommands, ManOverboardFromAVehicleBecomesItsNextWaypointAndLeavesWithTheRoute) {
  vehicle& v = current();
  add_points(2);
  v.wpt_index = 1;
  u.position = {0, 0, 0};
  u.select_goto();
  EXPECT_EQ(v.wpt_count, 3);
  EXPECT_EQ(v.wpt_index, 3);
  EXPECT_EQ(g_scene_proxie.route_count, 3);
  EXPECT_EQ(u.goto_index, 3);
  EXPECT_NEAR(v.wpt_north[2] * metres_per_degree, -100, 0.01f);
  // The route message carries the new point.
  EXPECT_EQ(sent, (std::vector<message>{{13, 99, 3}}));
}

TEST_F(GpsCommands, AMarkGoesAtTheMapCursor) {
  u.longitude = 1;
  u.latitude = 2;
  u.pan_east = 0.01f;
  u.pan_north = -0.02f;
  u.mark_waypoint();
  ASSERT_EQ(g_scene_proxie.route_count, 1);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_east[0], 1.01f);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_north[0], 1.98f);
  EXPECT_EQ(sent, (std::vector<message>{{13, 99, 1}}));
  EXPECT_EQ(u.goto_index, 0) << "a mark is not a goto";
}

// The map panned past the pole and the date line: the mark goes at the pole, on the other side of
// the date line, and the route sent is the route kept.
TEST_F(GpsCommands, AMarkPannedOffTheGlobeStaysOnIt) {
  u.longitude = 179.5f;
  u.latitude = 89.5f;
  u.pan_east = 3;
  u.pan_north = 60.5f;
  u.mark_waypoint();
  ASSERT_EQ(g_scene_proxie.route_count, 1);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_east[0], -177.5f);
  EXPECT_EQ(g_scene_proxie.route_north[0], 90);
  EXPECT_EQ(sent, (std::vector<message>{{13, 99, 1}}));
}

TEST_F(GpsCommands, AFullRouteTakesNoMarkAndIsStillSent) {
  add_points(scene::max_world_waypoints);
  ASSERT_EQ(g_scene_proxie.route_count, 63);
  u.mark_waypoint();
  EXPECT_EQ(g_scene_proxie.route_count, 63);
  EXPECT_EQ(sent, (std::vector<message>{{13, 99, 63}}));
}

TEST_F(GpsCommands, InFreeCameraTheCommandsKeepTheWorldRoute) {
  add_points(3);
  u.mark_waypoint();
  EXPECT_EQ(g_scene_proxie.route_count, 4) << "not emptied for want of a vehicle";
  u.cursor = 1;  // BACK TRACK
  u.run_menu_entry();
  ASSERT_EQ(g_scene_proxie.route_count, 4);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_east[3], 0.001f);
  u.cursor = 3;  // ELAPSE RESET
  u.run_menu_entry();
  EXPECT_EQ(g_scene_proxie.route_count, 4);
}

TEST_F(GpsCommands, EachMenuRowDoesItsOwnWork) {
  struct row_case {
    int row;
    std::function<void(const gps_unit&, const vehicle&)> check;
    int messages = 0, clears = 0;
  };
  const row_case cases[] = {
      {0,
       [](const gps_unit& g, const vehicle& v) {
         EXPECT_EQ(g.goto_index, 0);
         EXPECT_EQ(v.wpt_index, 0);
         EXPECT_EQ(g_scene_proxie.route_count, 3);
       }},
      {1,
       [](const gps_unit&, const vehicle& v) {
         EXPECT_FLOAT_EQ(g_scene_proxie.route_east[0], 0.003f);
         EXPECT_FLOAT_EQ(v.wpt_east[0], 0.003f);
         EXPECT_FLOAT_EQ(v.wpt_east[2], 0.001f);
       }},
      {2,
       [](const gps_unit& g, const vehicle& v) {
         EXPECT_EQ(v.wpt_count, 2);
         EXPECT_EQ(g_scene_proxie.route_count, 2);
         EXPECT_EQ(g.goto_index, 2);
       },
       1},
      {3,
       [](const gps_unit& g, const vehicle&) {
         EXPECT_EQ(g.leg_time, 0);
         EXPECT_EQ(g.total_time, 0);
         EXPECT_EQ(g.trip, 900);
       }},
      {4,
       [](const gps_unit& g, const vehicle&) {
         EXPECT_EQ(g.trip, 0);
         EXPECT_EQ(g.total_time, 70);
       }},
      {5,
       [](const gps_unit& g, const vehicle&) {
         EXPECT_EQ(g.track_count, 0);
         EXPECT_EQ(g.trip, 900);
       },
       0, 1},
      {6,
       [](const gps_unit& g, const vehicle& v) {
         EXPECT_EQ(g.trip + g.leg_time + g.total_time, 0);
         EXPECT_EQ(g.track_count, 0);
         EXPECT_EQ(g.goto_index, 0);
         EXPECT_EQ(v.wpt_count, 0);
         EXPECT_EQ(v.wpt_index, 0);
         EXPECT_EQ(g_scene_proxie.route_count, 0);
       },
       0, 1},
      {7,
       [](const gps_unit& g, const vehicle& v) {
         EXPECT_EQ(g.goto_index, 3);
         EXPECT_EQ(v.wpt_count, 3);
         EXPECT_EQ(g.trip, 900);
       }},
  };
  vehicle& v = current();
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.row);
    v.wpt_count = 0;
    add_points(3);
    v.wpt_index = 3;
    u = gps_unit{};
    u.goto_index = 3;
    u.trip = 900;
    u.leg_time = 30;
    u.total_time = 70;
    u.track_count = 40;
    u.cursor = c.row;
    sent.clear();
    tracks_cleared = 0;
    u.run_menu_entry();
    c.check(u, v);
    EXPECT_EQ(static_cast<int>(sent.size()), c.messages);
    EXPECT_EQ(tracks_cleared, c.clears);
  }
}

TEST_F(GpsCommands, EnterOnTheGotoPageKeepsTheCursorOnTheRoute) {
  vehicle& v = current();
  add_points(3);
  // "v" pressed many times before the page was drawn and could limit the cursor.
  u.cursor = 40;
  u.select_goto();
  EXPECT_EQ(u.goto_index, 3);
  EXPECT_EQ(v.wpt_index, 3);
  u.cursor = 2;
  u.select_goto();
  EXPECT_EQ(u.goto_index, 2);
  EXPECT_EQ(v.wpt_index, 2);
  EXPECT_TRUE(sent.empty()) << "choosing a waypoint sends nothing";
  EXPECT_EQ(g_scene_proxie.route_count, 3);
}

}  // namespace
