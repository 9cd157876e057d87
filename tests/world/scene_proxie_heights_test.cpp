#include <gtest/gtest.h>

#include "scene_graph/camera.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

class WorldQueries : public scene_graph_test {
 protected:
  void SetUp() override {
    scene_graph_test::SetUp();
    g_scene_proxie.terrain_query = nullptr;  // the empty world
    g_scene_proxie.water_query = nullptr;
  }
};

TEST_F(WorldQueries, EmptyWorldIsSeaOverTheOutsideDepth) {
  scene_proxie& w = g_scene_proxie;
  w.origin_y = 30;
  float h = 1;
  w.terrain_height(5, 5, h);
  EXPECT_FLOAT_EQ(h, w.outside_depth - 30);
  w.water_height(5, 5, h);
  EXPECT_FLOAT_EQ(h, w.water_level - 30);
  float ground = 7;
  EXPECT_FALSE(w.object_height_at(0, 0, ground, nullptr));
  EXPECT_FALSE(w.find_deck_under(0, 0, ground, 0));
  EXPECT_FLOAT_EQ(ground, 7);
}

TEST_F(WorldQueries, VisibilityThroughAirAndWater) {
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 10000;
  w.fog_sea = 50;
  place_view({0, 10, 0});
  EXPECT_FLOAT_EQ(w.visibility_at_height(5), 10000);
  EXPECT_FLOAT_EQ(w.visibility_at_height(-10), 100);  // half the sight line under water
  EXPECT_NEAR(w.visibility_at_height(-9990), 50.05f, 1e-3);
  place_view({0, -10, 0});
  EXPECT_FLOAT_EQ(w.visibility_at_height(-20), 50);
}

TEST_F(WorldQueries, MovingTheOriginShiftsTheSceneTheOtherWay) {
  scene_proxie& w = g_scene_proxie;
  vec3 moved{0, 0, 0};
  w.shift_scene = [&](float dx, float dy, float dz) { moved = {dx, dy, dz}; };
  w.move_origin(1000, 0, -2000);
  EXPECT_FLOAT_EQ(w.origin_x, 1000);
  EXPECT_FLOAT_EQ(w.origin_z, -2000);
  EXPECT_TRUE(near3(moved, {-1000, 0, 2000}));
}

TEST_F(WorldQueries, MotionRelativeToTheMainCamera) {
  scene_proxie& w = g_scene_proxie;
  frame bell;
  bell.set_position(0, 0, 20);
  vec3 p{1, 1, 1}, v{1, 1, 1};
  frame* program_camera = w.main_camera;  // the program's scene has one
  w.main_camera = nullptr;
  w.camera_relative_motion(&bell, p, v);  // no camera
  EXPECT_TRUE(near3(p, {0, 0, 0}));
  {
    camera cam;
    w.main_camera = &cam;
    cam.set_orientation(pi, 0, 0);  // facing south
    w.camera_relative_motion(&bell, p, v);
    EXPECT_TRUE(near3(p, {0, 0, -20}));
    w.camera_relative_motion(nullptr, p, v);
    EXPECT_TRUE(near3(v, {0, 0, 0}));
  }
  w.main_camera = program_camera;
}

}  // namespace
