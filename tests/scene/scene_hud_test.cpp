// What the flight pictures show of the running scene: the current vehicle's values, or the
// active camera's attitude without one.
#include <gtest/gtest.h>

#include "scene/scene_hud.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// The proxy holds the camera's attitude as pointers, so a test may aim them at its own locals.
// They have to be put back afterwards, or a later read would go through the address of a variable
// that no longer exists.
class SceneHudValues : public scene_test {
 protected:
  void TearDown() override {
    // The tests store the address of a local vehicle here, and that local is gone once the test
    // body returns. It is cleared before the base class tears down, so nothing there can follow
    // it.
    s().current_vehicle = nullptr;
    g_scene_proxie.camera_pitch = saved_pitch_;
    g_scene_proxie.camera_heading = saved_heading_;
    g_scene_proxie.camera_roll = saved_roll_;
    scene_test::TearDown();
  }
  // These initializers run when the fixture object is built, before SetUp and the test body, and
  // so capture the pointers as they were before the test.
  float* saved_pitch_ = g_scene_proxie.camera_pitch;
  float* saved_heading_ = g_scene_proxie.camera_heading;
  float* saved_roll_ = g_scene_proxie.camera_roll;
};

// The numbers given are all different, so a value that lands in the wrong field shows up as a
// mismatch. Several change name on the way: bank becomes roll, load_factor becomes g_load, and
// crashed becomes broken.
TEST_F(SceneHudValues, TheCurrentVehicleGivesAttitudeAndStatus) {
  vehicle v;
  v.type = vehicle_type::boat;
  v.pitch = 0.1f;
  v.heading = 1.2f;
  v.bank = -0.3f;
  v.altitude = 12;
  v.speed = 7;
  v.load_factor = 1.5f;
  v.wpt_index = 2;
  v.wpt_course = 0.7f;
  v.wpt_distance = 900;
  v.has_engine = 1;
  v.engine_on = 1;
  v.throttle = 0.6f;
  v.fuel_fraction = 0.4f;
  v.engine_reverse = 1;
  v.auto_pilot = 1;
  v.crashed = 1;
  v.flaps = 3;
  v.has_flaps = 1;
  v.gear_down = 0;
  s().current_vehicle = &v;
  const hud_values h = scene_hud_values(s(), g_scene_proxie);
  ASSERT_TRUE(h.has_vehicle);
  EXPECT_FLOAT_EQ(h.pitch, 0.1f);
  EXPECT_FLOAT_EQ(h.heading, 1.2f);
  EXPECT_FLOAT_EQ(h.roll, -0.3f);
  EXPECT_FLOAT_EQ(h.look_pitch, 0);
  EXPECT_FLOAT_EQ(h.look_heading, 0);
  EXPECT_EQ(h.vehicle.type, vehicle_type::boat);
  EXPECT_FLOAT_EQ(h.vehicle.altitude, 12);
  EXPECT_FLOAT_EQ(h.vehicle.speed, 7);
  EXPECT_FLOAT_EQ(h.vehicle.g_load, 1.5f);
  EXPECT_EQ(h.vehicle.next_waypoint, 2);
  EXPECT_FLOAT_EQ(h.vehicle.waypoint_bearing, 0.7f);
  EXPECT_FLOAT_EQ(h.vehicle.waypoint_distance, 900);
  EXPECT_TRUE(h.vehicle.has_engine && h.vehicle.engine_on && h.vehicle.reverse_on);
  EXPECT_FLOAT_EQ(h.vehicle.throttle, 0.6f);
  EXPECT_FLOAT_EQ(h.vehicle.fuel, 0.4f);  // the tank's fraction, not its seconds
  EXPECT_TRUE(h.vehicle.autopilot_on);
  EXPECT_TRUE(h.vehicle.broken);
  EXPECT_TRUE(h.vehicle.has_flaps);
  EXPECT_EQ(h.vehicle.flaps_step, 3);
  EXPECT_FALSE(h.vehicle.gear_down);
}

// The selected station's weapon, its rounds left and whether it is destroyed.
TEST_F(SceneHudValues, TheSelectedStationGivesItsWeaponAndRoundsLeft) {
  // A station with fixed counts: 40 rounds held less 3 used gives the 37 left that the cases
  // expect.
  struct gun : weapon_station {
    const char* weapon_name() const override { return "turret_gun"; }
    int rounds_used() const override { return 3; }
    int rounds_held() const override { return 40; }
    bool is_destroyed() const override { return destroyed; }
    bool destroyed = false;
  };
  vehicle v;
  auto* second = new gun;  // the vehicle owns its stations
  second->destroyed = true;
  v.station_count = 2;
  v.stations[0] = new gun;
  v.stations[1] = second;
  s().current_vehicle = &v;
  // The selection counts from 1: 1 reads stations[0] and 2 reads stations[1]. Both 0 (nothing
  // selected) and 3 (past the station_count of 2) must answer that no station is loaded.
  const struct {
    int selected;
    bool loaded, destroyed;
    int rounds_left;
  } cases[] = {{0, false, false, 0}, {1, true, false, 37}, {2, true, true, 37}, {3, false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    v.station_selected = c.selected;
    const hud_values h = scene_hud_values(s(), g_scene_proxie);
    EXPECT_EQ(h.vehicle.selected_station, c.selected);
    EXPECT_EQ(h.vehicle.station_loaded, c.loaded);
    // Without a loaded station the weapon fields are not compared, so the zeros and false values
    // in the outer rows only fill the table.
    if (!c.loaded) continue;
    EXPECT_EQ(h.vehicle.weapon_name, "turret_gun");
    EXPECT_EQ(h.vehicle.weapon_destroyed, c.destroyed);
    EXPECT_EQ(h.vehicle.rounds_left, c.rounds_left);
  }
}

TEST_F(SceneHudValues, WithoutAVehicleTheActiveCameraIsShown) {
  float pitch = 0.2f, heading = -1.0f, roll = 0.05f;
  g_scene_proxie.camera_pitch = &pitch;
  g_scene_proxie.camera_heading = &heading;
  g_scene_proxie.camera_roll = &roll;
  g_scene_proxie.camera_altitude = 340;
  const hud_values h = scene_hud_values(s(), g_scene_proxie);
  EXPECT_FALSE(h.has_vehicle);
  EXPECT_FLOAT_EQ(h.pitch, 0.2f);
  EXPECT_FLOAT_EQ(h.heading, -1.0f);
  EXPECT_FLOAT_EQ(h.roll, 0.05f);
  EXPECT_FLOAT_EQ(h.camera_altitude, 340);
  // The field of view comes from the scene's main camera, unlike the attitude and altitude, which
  // come from the proxy.
  EXPECT_FLOAT_EQ(h.fov, s().main_camera.fov);
}

}  // namespace
