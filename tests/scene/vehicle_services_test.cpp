// The scene's services to its vehicles: road following, overlap clearance, the collision-course
// warning, the camera handed back, every track cleared, the tests on the current vehicle as the
// world context answers them, and where the selected station's target shows on the view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene_hud.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

class VehicleServices : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    saved_horn_ = g_app.collision_horn;
    g_app.collision_horn = true;
  }
  void TearDown() override {
    g_app.collision_horn = saved_horn_;
    vehicle_table_test::TearDown();
  }
  // A road group at `at` holding one road line through the points (relative to the group).
  void road(const vec3& at, const std::vector<vec3>& points) {
    frame* group = nullptr;
    ASSERT_TRUE(create_frame(s().roads, group, "road group"));
    group->set_position(at.x, at.y, at.z);
    visual* line = nullptr;
    ASSERT_EQ(create_visual(group, line), gfx::ok);
    line->points = points;
    line->point_count = static_cast<int>(points.size());
    line->radius = 100;
  }
  void place(int i, const vec3& p, const vec3& velocity = {0, 0, 0}, bool in_water = true) {
    at(i).mass_frame->set_position(p.x, p.y, p.z);
    at(i).velocity = velocity;
    at(i).in_water = in_water ? 1 : 0;
  }

 private:
  bool saved_horn_ = true;
};

// ---------------------------------------------------------------- roads

TEST_F(VehicleServices, ACarSteersTowardTheRoadPointAheadAndReversingBehind) {
  add({"car"});
  vehicle& car = at(0);  // at the origin, facing north (+z)
  road({0, 0, 0}, {{3, 0, 40}, {3, 0, 60}, {-3, 0, -40}, {-3, 0, -60}});
  car.speed = 5;
  ASSERT_TRUE(s().follow_road(car));
  EXPECT_EQ(car.road_steering, 1);
  EXPECT_NEAR(car.stick_x, 5 * 3 / std::sqrt(9.0f + 1600), 1e-4);
  car.speed = -2;
  car.road_steering = 0;
  ASSERT_TRUE(s().follow_road(car));
  EXPECT_NEAR(car.stick_x, -5 * 3 / std::sqrt(9.0f + 1600), 1e-4);
}

TEST_F(VehicleServices, APointExactlyTenMetresAwayIsNeverChosen) {
  add({"car"});
  vehicle& car = at(0);
  car.stick_x = 0.25f;
  road({0, 0, 0}, {{0, 0, 10}});
  EXPECT_FALSE(s().follow_road(car));
  EXPECT_FLOAT_EQ(car.stick_x, 0.25f);
  EXPECT_EQ(car.road_steering, 0);
  // A road group outside the searched tile is not looked at.
  road({s().object_tile_size + 1, 0, 0}, {{-s().object_tile_size, 0, 50}});
  EXPECT_FALSE(s().follow_road(car));
}

// ---------------------------------------------------------------- overlap

TEST_F(VehicleServices, APlacedVehicleMovesBackUntilItOverlapsNoOther) {
  add({"car", "car", "car"});  // size 4: overlapping nearer than 4 m
  place(1, {0, 0, 0});
  place(2, {0, 0, -4});
  place(0, {0, 0, 0});
  // The camera looks north: back is south, by the vehicle's own radius per overlap found.
  s().clear_vehicle_overlap(0);
  EXPECT_FLOAT_EQ(at(0).mass_frame->get_z(), -8);
  EXPECT_FLOAT_EQ(at(0).mass_frame->get_x(), 0);
  s().clear_vehicle_overlap(7);  // outside the table: nothing
}

TEST_F(VehicleServices, AVehicleOfNoSizeInsideAnotherStaysAndIsLogged) {
  add({"tanker", "car"});
  at(1).size = 0;
  place(0, {5, 0, 5});
  place(1, {6, 0, 5});
  s().clear_vehicle_overlap(1);
  EXPECT_FLOAT_EQ(at(1).mass_frame->get_x(), 6);
  EXPECT_TRUE(logged("Vehicle car still overlaps another after 1 passes"));
}

// ---------------------------------------------------------------- collision course

TEST_F(VehicleServices, BoatsClosingFasterThanFiveMetresASecondRaiseTheWarning) {
  struct course_case {
    const char* name;
    vec3 other, own_velocity, other_velocity;
    bool horn, own_in_water, expected;
  };
  const course_case cases[] = {
      {"head-on at 6 m/s, 170 m", {0, 0, 170}, {0, 0, 3}, {0, 0, -3}, true, true, true},
      {"head-on at 6 m/s, 190 m", {0, 0, 190}, {0, 0, 3}, {0, 0, -3}, true, true, false},
      {"head-on at 5 m/s", {0, 0, 100}, {0, 0, 2.5f}, {0, 0, -2.5f}, true, true, false},
      {"passing abeam", {100, 0, 0}, {0, 0, 3}, {0, 0, -3}, true, true, false},
      {"horn off", {0, 0, 100}, {0, 0, 3}, {0, 0, -3}, false, true, false},
      {"own boat ashore", {0, 0, 100}, {0, 0, 3}, {0, 0, -3}, true, false, false},
      {"at the same point", {0, 0, 0}, {0, 0, 3}, {0, 0, -3}, true, true, true},
  };
  add({"launch", "sloop"});
  for (const course_case& c : cases) {
    g_app.collision_horn = c.horn;
    place(0, {0, 0, 0}, c.own_velocity, c.own_in_water);
    place(1, c.other, c.other_velocity);
    EXPECT_EQ(s().on_collision_course(0), c.expected) << c.name;
  }
  EXPECT_FALSE(s().on_collision_course(-1));
}

// ---------------------------------------------------------------- camera, tracks, tests

TEST_F(VehicleServices, TheCameraInTheCurrentVehicleIsHandedBackChasing) {
  add({"launch", "sloop"});
  s().detach_camera_if_current(at(0));  // not current: nothing
  s().attach_camera_to_vehicle(0, 0);
  s().detach_camera_if_current(at(1));
  EXPECT_TRUE(s().main_camera.is_attached());
  s().detach_camera_if_current(at(0));
  EXPECT_TRUE(s().main_camera.is_chasing());
  EXPECT_EQ(s().main_camera.target, at(0).view_frame);
  EXPECT_EQ(s().current_vehicle, &at(0));
}

TEST_F(VehicleServices, ClearingTheTracksEmptiesEveryHistory) {
  add({"launch", "sloop"});
  for (int i = 0; i < 2; ++i) {
    vehicle& v = at(i);
    v.track_count = v.long_track_count = v.replay_count = 40;
    v.track[3] = {1, 2, 3};
    v.replay_playing = v.replay_loaded = 1;
    v.replay_index = 12;
  }
  s().clear_all_tracks();
  for (int i = 0; i < 2; ++i) {
    const vehicle& v = at(i);
    EXPECT_EQ(v.track_count + v.long_track_count + v.replay_count + v.replay_index, 0);
    EXPECT_EQ(v.track[3].x, 0);
    EXPECT_EQ(v.replay_playing + v.replay_loaded, 0);
  }
}

TEST_F(VehicleServices, TheWorldAsksAboutTheCurrentVehicleThroughTheScene) {
  auto world = std::make_unique<scene_proxie>();
  scene_proxie& w = *world;
  s().link_vehicle_services(w);
  EXPECT_FALSE(w.has_current_vehicle());
  EXPECT_FALSE(w.current_vehicle_has_elements());
  add({"launch"});
  s().attach_camera_to_vehicle(0, 1);
  EXPECT_TRUE(w.has_current_vehicle());
  EXPECT_FALSE(w.current_vehicle_has_components());
  at(0).element_count = 3;
  at(0).component_count = 1;
  EXPECT_TRUE(w.current_vehicle_has_elements());
  EXPECT_TRUE(w.current_vehicle_has_components());
  // The vehicle code's calls land in the scene.
  at(0).size = 4;
  add({"car"});
  place(1, {0, 0, 0});
  place(0, {0, 0, 0});
  w.clear_vehicle_overlap(0);
  EXPECT_LT(at(0).mass_frame->get_z(), 0);
  at(0).element_count = at(0).component_count = 0;
}

// A station that aims at a node.
struct aiming_station : weapon_station {
  frame* aimed_at = nullptr;
  frame* target_frame() const override { return aimed_at; }
  bool has_target() const override { return aimed_at != nullptr; }
};

// The selected station's target on the main camera's view, in units of half its field of view
// (horizontally of half its width), where the HUD draws its marker.
TEST_F(VehicleServices, TheTargetShowsWhereItLiesOnTheMainCamerasView) {
  scene_proxie& w = g_scene_proxie;
  camera& c = s().main_camera;
  ASSERT_EQ(c.parent, nullptr) << "the free camera";
  const float saved_fov = c.fov, saved_aspect = c.aspect;
  c.fov = 1.0f;
  c.aspect = 1.5f;
  c.set_position(10, 2, -5);
  frame target;
  float up = 0, right = 0;
  EXPECT_FALSE(target_view_angles(s(), up, right)) << "no current vehicle";

  add({"launch"});
  s().current_vehicle = &at(0);
  ASSERT_EQ(c.parent, nullptr);
  auto* station = new aiming_station;
  at(0).stations[0] = station;
  at(0).station_count = 1;
  EXPECT_FALSE(target_view_angles(s(), up, right)) << "no station selected";
  at(0).station_selected = 1;
  EXPECT_FALSE(target_view_angles(s(), up, right)) << "a station without a target";
  station->aimed_at = &target;

  struct view_case {
    const char* name;
    float yaw, pitch;  // the camera's turn
    vec3 seen;         // the target in the camera's axes
  };
  const view_case cases[] = {{"ahead, up and to the right", 0, 0, {10, 5, 100}},
                             {"down and to the left", 0, 0, {-30, -20, 60}},
                             {"the camera turned and tilted", 0.7f, -0.2f, {8, -4, 50}}};
  for (const view_case& k : cases) {
    SCOPED_TRACE(k.name);
    c.set_orientation(k.yaw, k.pitch, 0);
    vec3 p{};
    c.local_to_world(p, k.seen);
    target.set_position(p.x, p.y, p.z);
    ASSERT_TRUE(target_view_angles(s(), up, right));
    EXPECT_NEAR(up, 2 * std::atan(k.seen.y / k.seen.z) / 1.0f, 1e-4f);
    EXPECT_NEAR(right, 2 * std::atan(k.seen.x / k.seen.z) / 1.5f, 1e-4f);
    // The HUD draws its marker there.
    const hud_values h = scene_hud_values(s(), w);
    EXPECT_TRUE(h.has_target);
    EXPECT_FLOAT_EQ(h.target_vertical, up);
    EXPECT_FLOAT_EQ(h.target_horizontal, right);
  }
  // A target in the camera's own place has no direction: no marker.
  target.set_position(10, 2, -5);
  EXPECT_FALSE(target_view_angles(s(), up, right));
  EXPECT_FALSE(scene_hud_values(s(), w).has_target);
  at(0).station_selected = 0;
  EXPECT_FALSE(scene_hud_values(s(), w).has_target);

  s().current_vehicle = nullptr;
  c.fov = saved_fov;
  c.aspect = saved_aspect;
  c.set_position(0, 0, 0);
  c.set_orientation(0, 0, 0);
}

// The scripts hunt among the scene's vehicles and land on its runways, as the scene holds them.
TEST_F(VehicleServices, TheScriptsSeeTheScenesVehiclesAndRunways) {
  const script_world saved = g_script_world;
  auto world = std::make_unique<scene_proxie>();
  s().link_vehicle_services(*world);
  add({"launch", "car"});
  s().runways_table[1] = {1, 2, 3, 4};
  s().runway_count = 2;
  const auto vehicles = g_script_world.vehicles();
  ASSERT_EQ(vehicles.size(), 2u);
  EXPECT_EQ(vehicles[1], &at(1));
  const auto runways = g_script_world.runways();
  ASSERT_EQ(runways.size(), 2u);
  EXPECT_EQ(runways[1][2], 3);
  s().runway_count = 0;
  g_script_world = saved;
}

}  // namespace
