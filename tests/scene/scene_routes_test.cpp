// The world route and the vehicles' routes through the world context's route operations: the
// full world route, altitudes over land and water, the marks (hidden over land, hidden with
// [see_waypoints] off, reused in child order and never deleted), reversing, removing, the next
// waypoint, the vehicle numbers checked, and the move to a geographic position with its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "scene/scene_messages.h"
#include "scene_graph/frame.h"
#include "scenery/blinker.h"
#include "support/temp_tree.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class SceneRoutes : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_.route_count = w.route_count;
    std::copy_n(w.route_east, 64, saved_.east);
    std::copy_n(w.route_north, 64, saved_.north);
    std::copy_n(w.route_alt, 64, saved_.alt);
    saved_terrain_ = w.terrain_query;
    saved_geo_ = w.geo_to_world_query;
    saved_shift_ = w.shift_scene;
    saved_water_ = w.water_level;
    saved_see_ = g_app.see_waypoints;
    saved_below_ = g_app.below_high_alt;
    saved_high_ = w.high_alt;
    w.route_count = 0;
    w.water_level = 2;
    w.high_alt = 15240;
    g_app.see_waypoints = true;
    // Grid metres are thousandths of a degree; land (10 m) from x = 500 east, else sea 30 m deep.
    w.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * 1000;
      *z = north * 1000;
    };
    w.terrain_query = [](float x, float) { return x >= 500 ? 10.0f : -30.0f; };
    w.shift_scene = [this](float, float dy, float) { shifted_y += dy; };
    s().link_vehicle_services(w);
    w.make_waypoint_mark = [this](frame& group) {
      frame* f = nullptr;
      if (!create_frame(&group, f, "wpt")) return static_cast<frame*>(nullptr);
      f->type = frame::type_blinker;
      ++marks_made;
      return f;
    };
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.make_waypoint_mark = nullptr;
    w.route_count = saved_.route_count;
    std::copy_n(saved_.east, 64, w.route_east);
    std::copy_n(saved_.north, 64, w.route_north);
    std::copy_n(saved_.alt, 64, w.route_alt);
    w.terrain_query = saved_terrain_;
    w.geo_to_world_query = saved_geo_;
    w.shift_scene = saved_shift_;
    w.water_level = saved_water_;
    w.origin_y = 0;
    w.high_alt = saved_high_;
    g_app.see_waypoints = saved_see_;
    g_app.below_high_alt = saved_below_;
    vehicle_table_test::TearDown();
    g_scene.link_vehicle_services(w);
  }

  // The blinker children of the "transps" group in order.
  std::vector<frame*> marks() const {
    std::vector<frame*> out;
    const frame* g = s().transps;
    for (int i = 0; i < g->child_count; ++i)
      if (frame* c = g->children[static_cast<std::size_t>(i)]; c && c->type == frame::type_blinker) out.push_back(c);
    return out;
  }
  static void give_route(vehicle& v, int count, int next) {
    v.wpt_count = count;
    v.wpt_index = next;
    for (int i = 0; i < count; ++i) {
      v.wpt_east[i] = 0.01f * static_cast<float>(i + 1);
      v.wpt_north[i] = 0.02f * static_cast<float>(i + 1);
      v.wpt_alt[i] = static_cast<float>(i);
    }
  }
  static void give_world_route(int count) {
    scene_proxie& w = g_scene_proxie;
    w.route_count = count;
    for (int i = 0; i < count; ++i) {
      w.route_east[i] = 0.1f * static_cast<float>(i + 1);
      w.route_north[i] = 0.05f;
      w.route_alt[i] = static_cast<float>(i);
    }
  }

  int marks_made = 0;
  float shifted_y = 0;

 private:
  struct {
    int route_count = 0;
    float east[64] = {}, north[64] = {}, alt[64] = {};
  } saved_;
  std::function<float(float, float)> saved_terrain_;
  std::function<void(float, float, float*, float*)> saved_geo_;
  std::function<void(float, float, float)> saved_shift_;
  float saved_water_ = 0, saved_high_ = 0;
  bool saved_see_ = true, saved_below_ = true;
};

// A waypoint is made on the globe, as every receiver of the route would hold it: a map panned
// past the date line puts it on the other side, one panned past a pole at the pole; one that is
// not a place is not made.
TEST_F(SceneRoutes, AWaypointIsMadeOnTheGlobe) {
  s().add_waypoint(-200, 150, 0);
  s().add_waypoint(190, -95, 0);
  s().add_waypoint(180, 10, 0);
  s().add_waypoint(905, 10, 0);
  s().add_waypoint(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  scene_proxie& w = g_scene_proxie;
  ASSERT_EQ(w.route_count, 4);
  EXPECT_FLOAT_EQ(w.route_east[0], 160);
  EXPECT_EQ(w.route_north[0], 90);
  EXPECT_FLOAT_EQ(w.route_east[1], -170);
  EXPECT_EQ(w.route_north[1], -90);
  EXPECT_EQ(w.route_east[2], 180);
  EXPECT_FLOAT_EQ(w.route_east[3], -175);
}

TEST_F(SceneRoutes, AFullWorldRouteRefusesAnAddEvenToAShortVehicleRoute) {
  add({"launch"});
  scene_proxie& w = g_scene_proxie;
  give_world_route(63);
  w.add_waypoint(0.1f, 0.1f, 1);
  EXPECT_EQ(at(0).wpt_count, 0);
  EXPECT_EQ(w.route_count, 63);

  give_world_route(62);
  w.add_waypoint(0.1f, 0.1f, 1);
  EXPECT_EQ(at(0).wpt_count, 1);
  EXPECT_EQ(at(0).wpt_index, 1);  // its first waypoint is the one it steers to
  EXPECT_EQ(w.route_count, 62);   // a vehicle's waypoint stays its own
}

TEST_F(SceneRoutes, LandGetsTheGroundAltitudeAndAHiddenMarkWaterTheWaterLevel) {
  scene_proxie& w = g_scene_proxie;
  w.add_waypoint(0.1f, 0.2f, 0);  // at sea: (100, 200)
  w.add_waypoint(0.9f, 0.2f, 0);  // on land: (900, 200)
  ASSERT_EQ(w.route_count, 2);
  EXPECT_FLOAT_EQ(w.route_east[1], 0.9f);
  EXPECT_FLOAT_EQ(w.route_alt[0], 2);
  EXPECT_FLOAT_EQ(w.route_alt[1], 10);
  const std::vector<frame*> m = marks();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NEAR(m[0]->get_x(), 100, 1e-3);
  EXPECT_NEAR(m[0]->get_y(), 2, 1e-3);
  EXPECT_NEAR(m[0]->get_z(), 200, 1e-3);
  EXPECT_TRUE(m[0]->enabled);
  EXPECT_FALSE(m[1]->enabled);
  EXPECT_FLOAT_EQ(m[0]->min_view_distance, 10);

  // Switched off, every mark hides at the next refresh and none is made.
  g_app.see_waypoints = false;
  w.update_waypoint_marks(0);
  for (const frame* f : marks()) EXPECT_FALSE(f->enabled);
  EXPECT_EQ(marks_made, 2);
}

TEST_F(SceneRoutes, MarksAreReusedInChildOrderAndNeverDeleted) {
  scene_proxie& w = g_scene_proxie;
  frame* plain = nullptr;
  create_frame(s().transps, plain, "cell");  // not a blinker: passed over
  for (float east : {0.1f, 0.2f, 0.3f}) w.add_waypoint(east, 0, 0);
  ASSERT_EQ(marks_made, 3);
  const std::vector<frame*> first = marks();
  w.remove_last_waypoint(0);
  w.remove_last_waypoint(0);
  EXPECT_EQ(w.route_count, 1);
  EXPECT_EQ(marks(), first);
  EXPECT_TRUE(first[0]->enabled);
  EXPECT_FALSE(first[1]->enabled);
  EXPECT_FALSE(first[2]->enabled);

  w.add_waypoint(0.4f, 0, 0);
  EXPECT_EQ(marks_made, 3);
  EXPECT_TRUE(first[1]->enabled);
  EXPECT_NEAR(first[1]->get_x(), 400, 1e-3);
  EXPECT_TRUE(plain->enabled);
}

TEST_F(SceneRoutes, ReversingTurnsTheWorldRouteAndGivesItToTheCurrentVehicle) {
  add({"launch"});
  scene_proxie& w = g_scene_proxie;
  struct reverse_case {
    const char* name;
    int count;
    std::vector<float> east_after;
  };
  const reverse_case cases[] = {
      {"three waypoints", 3, {0.3f, 0.2f, 0.1f}},
      {"one waypoint: unchanged", 1, {0.1f}},
      {"none: only copied", 0, {}},
  };
  s().attach_camera_to_vehicle(0, 0);
  for (const reverse_case& c : cases) {
    SCOPED_TRACE(c.name);
    give_route(at(0), 5, 4);
    give_world_route(c.count);
    w.reverse_route();
    ASSERT_EQ(w.route_count, c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_FLOAT_EQ(w.route_east[i], c.east_after[static_cast<std::size_t>(i)]);
      EXPECT_FLOAT_EQ(w.route_alt[i], static_cast<float>(c.count - 1 - i));
    }
    EXPECT_EQ(at(0).wpt_count, c.count);
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(at(0).wpt_east[i], w.route_east[i]) << i;
    EXPECT_EQ(at(0).wpt_index, 4);  // not changed
  }
}

TEST_F(SceneRoutes, RemovingTheLastWaypointMovesTheNextOneBack) {
  add({"launch", "sloop"});
  scene_proxie& w = g_scene_proxie;
  give_route(at(0), 3, 3);
  give_route(at(1), 3, 1);
  w.remove_last_waypoint(1);
  EXPECT_EQ(at(0).wpt_count, 2);
  EXPECT_EQ(at(0).wpt_index, 2);
  EXPECT_EQ(at(1).wpt_count, 3);

  // In free camera every route loses its last waypoint, none below zero.
  give_world_route(1);
  give_route(at(1), 0, 0);
  w.remove_last_waypoint(0);
  w.remove_last_waypoint(0);
  EXPECT_EQ(w.route_count, 0);
  EXPECT_EQ(at(0).wpt_count, 0);
  EXPECT_EQ(at(0).wpt_index, 0);
  EXPECT_EQ(at(1).wpt_count, 0);

  // Aboard, the world route follows the current vehicle's.
  give_route(at(1), 4, 4);
  give_world_route(9);
  s().attach_camera_to_vehicle(1, 0);
  w.remove_last_waypoint(0);
  EXPECT_EQ(at(1).wpt_count, 3);
  EXPECT_EQ(w.route_count, 3);
}

TEST_F(SceneRoutes, AVehicleNumberOutsideTheTableAndAFullVehicleRouteChangeNothing) {
  add({"launch", "sloop"});
  scene_proxie& w = g_scene_proxie;
  give_route(at(0), 2, 2);
  give_world_route(5);
  for (int n : {-1, 3, 24}) {
    SCOPED_TRACE(n);
    w.add_waypoint(0.1f, 0.1f, n);
    w.remove_last_waypoint(n);
    w.set_goto_waypoint(1, n);
    EXPECT_EQ(w.route_count, 5);
    EXPECT_EQ(at(0).wpt_count, 2);
    EXPECT_EQ(at(0).wpt_index, 2);
    EXPECT_EQ(at(1).wpt_count, 0);
  }
  give_route(at(1), 64, 1);
  w.add_waypoint(0.5f, 0.5f, 2);
  EXPECT_EQ(at(1).wpt_count, 64);
  EXPECT_FLOAT_EQ(at(1).wpt_east[63], 0.64f);
}

TEST_F(SceneRoutes, TheWaypointToSteerToStaysWithinTheRoute) {
  add({"launch", "sloop"});
  scene_proxie& w = g_scene_proxie;
  give_route(at(0), 3, 1);
  give_route(at(1), 1, 1);
  w.set_goto_waypoint(7, 1);
  EXPECT_EQ(at(0).wpt_index, 3);
  w.set_goto_waypoint(-2, 1);
  EXPECT_EQ(at(0).wpt_index, 0);
  w.set_goto_waypoint(2, 0);  // every vehicle, each within its own route
  EXPECT_EQ(at(0).wpt_index, 2);
  EXPECT_EQ(at(1).wpt_index, 1);
}

TEST_F(SceneRoutes, TheRouteOfTheSelectedVehicleIsCopiedWholeAndFreeCameraEmptiesIt) {
  add({"launch"});
  scene_proxie& w = g_scene_proxie;
  give_route(at(0), 2, 1);
  at(0).wpt_east[40] = 7;  // beyond the count: copied all the same
  s().attach_camera_to_vehicle(0, 0);
  EXPECT_EQ(w.route_count, 2);
  EXPECT_FLOAT_EQ(w.route_east[1], 0.02f);
  EXPECT_FLOAT_EQ(w.route_east[40], 7);
  EXPECT_EQ(marks().size(), 2u);

  s().detach_camera(false);
  w.load_route_from_vehicle();
  EXPECT_EQ(w.route_count, 0);
  EXPECT_FLOAT_EQ(w.route_east[40], 0);
  for (const frame* f : marks()) EXPECT_FALSE(f->enabled);
}

TEST_F(SceneRoutes, AMarkRefreshGivesThePeersVehiclesTheWorldRoute) {
  add({"launch", "sloop"});
  scene_proxie& w = g_scene_proxie;
  at(1).net_peer = 7;
  give_world_route(3);
  w.update_waypoint_marks(7);
  EXPECT_EQ(at(1).wpt_count, 3);
  EXPECT_FLOAT_EQ(at(1).wpt_east[2], 0.3f);
  EXPECT_EQ(at(0).wpt_count, 0);
  EXPECT_EQ(marks().size(), 3u);
}

TEST_F(SceneRoutes, AMoveTo2500MetresPutsTheOriginAt2000AndTheVehicle500Above) {
  add({"launch"});
  scene_proxie& w = g_scene_proxie;
  s().attach_camera_to_vehicle(0, 1);
  g_app.below_high_alt = false;
  w.go_to_geo_position(0.1f, 0.2f, 2500);
  EXPECT_FLOAT_EQ(w.origin_y, 2000);
  EXPECT_FLOAT_EQ(shifted_y, -2000);
  const frame& top = *at(0).mass_frame;
  EXPECT_NEAR(top.get_x(), 100, 1e-3);
  EXPECT_NEAR(top.get_y(), 500, 1e-3);
  EXPECT_NEAR(top.get_z(), 200, 1e-3);
  EXPECT_TRUE(g_app.below_high_alt);
  ASSERT_NE(at(0).root_element, nullptr);
  EXPECT_NEAR(at(0).root_element->position.y, 500, 1e-3);  // the physics goes along

  // Without a vehicle the camera goes; above the high altitude the globe stands in.
  s().detach_camera(false);
  s().current_vehicle = nullptr;
  w.go_to_geo_position(-0.3f, 0.1f, 16400);
  EXPECT_FLOAT_EQ(w.origin_y, 16000);
  EXPECT_NEAR(s().main_camera.get_y(), 400, 1e-3);
  EXPECT_NEAR(s().main_camera.get_x(), -300, 1e-3);
  EXPECT_FALSE(g_app.below_high_alt);
}

// A peer's position is held to the altitudes the move takes where it is decoded: the top of
// that range (a peer's 1e9 m) is taken as it is, with no refusal outside the log's gate.
TEST_F(SceneRoutes, APeersPositionAtTheTopOfTheRangeIsTakenWhereItIsApplied) {
  add({"launch"});
  s().attach_camera_to_vehicle(0, 1);
  g_app.log_text.clear();
  net_session n;
  n.active = n.connected = true;
  auto b = n.buffer(net::position);
  std::fill(b.begin(), b.end(), 0);
  platform::store_le_float(b.data() + 4, 0.25f);
  platform::store_le_float(b.data() + 8, 0.5f);
  platform::store_le_float(b.data() + 12, 1e9f);
  const bool idle = g_app.idle;
  g_app.idle = false;
  scene_messages::receive(s(), n, net::make_header(net::position, 1), 1);
  g_app.idle = idle;
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_y + at(0).mass_frame->get_y(), 100000);
  EXPECT_FLOAT_EQ(at(0).mass_frame->get_x(), 250);
  EXPECT_FALSE(logged("refused")) << g_app.log_text;
}

TEST_F(SceneRoutes, AMoveToNoPlaceOnTheGlobeIsRefusedAndLogged) {
  add({"launch"});
  scene_proxie& w = g_scene_proxie;
  s().attach_camera_to_vehicle(0, 1);
  at(0).mass_frame->set_position(5, 6, 7);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct place {
    const char* name;
    float east, north, altitude;
  };
  const place refused[] = {
      {"east not a number", nan, 0, 0},  {"east beyond 180", 180.5f, 0, 0}, {"north beyond -90", 0, -90.5f, 0},
      {"above 100 km", 0, 0, 100010},    {"1e30 up", 0, 0, 1e30f},          {"deeper than any sea", 0, 0, -1e30f},
      {"altitude infinite", 0, 0, std::numeric_limits<float>::infinity()},
  };
  for (const place& p : refused) {
    SCOPED_TRACE(p.name);
    w.go_to_geo_position(p.east, p.north, p.altitude);
    EXPECT_FLOAT_EQ(w.origin_y, 0);
    EXPECT_FLOAT_EQ(at(0).mass_frame->get_x(), 5);
    EXPECT_FLOAT_EQ(at(0).mass_frame->get_y(), 6);
    EXPECT_TRUE(logged("is refused"));
  }
}

}  // namespace

namespace {

TEST_F(SceneRoutes, TheScenesOwnMarksAreBlinkersOfTheWaypointDefinitionAtTheWater) {
  temp_tree tree;
  tree.file("common/blink_wpt.def", "2 0.5 1 1.5 0 1 0 255 255 0 0");
  scene_proxie& w = g_scene_proxie;
  s().link_vehicle_services(w);  // the scene's mark maker instead of the fixture's
  w.add_waypoint(0.1f, 0.2f, 0);
  const std::vector<frame*> m = marks();
  ASSERT_EQ(m.size(), 1u);
  const auto* b = dynamic_cast<const blinker*>(m[0]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name, "common\\blink_wpt.def");
  ASSERT_NE(b->light, nullptr);
  EXPECT_EQ(b->def.sector_count, 3);
  EXPECT_TRUE(b->enabled);
  EXPECT_NEAR(b->get_y(), 2, 1e-3);  // at the water level
  EXPECT_EQ(marks_made, 0);
}

}  // namespace
