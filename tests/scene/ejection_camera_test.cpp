// The camera through an ejection of the user's vehicle: chasing the ejected pilot, then free with
// no current vehicle and an empty route; and a vehicle removed while the camera chases its ejected
// pilot, or the scenery switched under it, leaves the camera no target that outlives its node.
#include <gtest/gtest.h>

#include "scene_graph/camera.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class EjectionCamera : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_effects_ = w.effects_group;
    w.effects_group = &s().effects;
    s().link_vehicle_services(w);
  }
  void TearDown() override {
    vehicle_table_test::TearDown();
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_effects_;
    g_scene.link_vehicle_services(w);
  }

 private:
  frame** saved_effects_ = nullptr;
};

TEST_F(EjectionCamera, EjectingTwiceLeavesTheFreeCameraWithAnEmptyRoute) {
  add({"launch", "trainer"});
  s().attach_camera_to_vehicle(1, 0);  // in the trainer's cockpit
  vehicle& v = at(1);
  ASSERT_TRUE(v.user_controlled);
  v.wpt_count = 2;
  s().load_route_from_vehicle();
  ASSERT_EQ(g_scene_proxie.route_count, 2);
  camera& c = s().main_camera;
  c.fov = 0.3f;  // zoomed

  v.eject_pilot();
  ASSERT_NE(v.ejector, nullptr);
  EXPECT_EQ(v.ejector->parent, s().effects);
  EXPECT_FALSE(c.is_attached());
  EXPECT_TRUE(c.is_chasing());
  EXPECT_EQ(c.target, v.ejector);
  EXPECT_FLOAT_EQ(c.chase_distance, 20);
  EXPECT_FLOAT_EQ(c.fov, c.fov_value);
  EXPECT_EQ(s().current_vehicle, &v);

  v.eject_pilot();
  EXPECT_EQ(v.ejector, nullptr);
  EXPECT_EQ(c.target, nullptr);
  EXPECT_FALSE(c.is_attached());
  EXPECT_FALSE(c.upright);
  EXPECT_EQ(s().current_vehicle, nullptr);
  EXPECT_FALSE(v.user_controlled);
  EXPECT_EQ(g_scene_proxie.route_count, 0);
  EXPECT_EQ(g_scene_proxie.status_text, "Landed Safely");
}

TEST_F(EjectionCamera, RemovingTheVehicleLetsGoOfItsEjectedPilotFirst) {
  add({"launch", "trainer"});
  s().attach_camera_to_vehicle(1, 0);
  at(1).eject_pilot();
  ASSERT_EQ(s().main_camera.target, at(1).ejector);
  // Another vehicle is made current; the camera is sent back to chase the ejected pilot.
  s().attach_camera_to_vehicle(0, 1);
  s().main_camera.target = at(1).ejector;
  s().remove_vehicle(1);
  EXPECT_EQ(s().main_camera.target, nullptr);
  for (int i = 0; i < s().effects->child_count; ++i) {
    const frame* node = s().effects->children[static_cast<std::size_t>(i)];
    EXPECT_TRUE(!node || node->type != frame::type_ejector);
  }
}

TEST_F(EjectionCamera, AScenerySwitchTakesTheEjectedPilotBackBeforeItsGroupGoes) {
  add({"launch", "trainer"});
  s().attach_camera_to_vehicle(1, 0);
  at(1).eject_pilot();
  ASSERT_NE(at(1).ejector, nullptr);
  s().clear(false);
  ASSERT_EQ(s().vehicle_count, 2);
  EXPECT_EQ(at(1).ejector, nullptr);
  EXPECT_EQ(s().main_camera.target, nullptr);
}

}  // namespace
