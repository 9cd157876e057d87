#include <gtest/gtest.h>

#include "scene_graph/frame.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// A leaf that answers the hit tests with a sphere of `size` around its position and reports the
// distance along a ray to its centre, as the geometry leaves do.
struct ball : frame {
  explicit ball(float size = 1) { radius = size; type = type_mesh; }
  bool hit_point(float x, float y, float z, frame*& hit) override {
    if (distance(get_position(), {x, y, z}) > radius) return false;
    hit = this;
    return true;
  }
  bool hit_frame(frame* other, frame*& hit) override {
    const vec3 p = other->get_position();
    return hit_point(p.x, p.y, p.z, hit);
  }
  bool hit_ray(const vec3& d, const vec3& o, frame*& hit, float& dist) override {
    const vec3 to = get_position() - o;
    if (length(cross(to, d)) > radius) return false;
    const float along = dot(to, d);
    if (!g_scene_proxie.pick_nearest) {
      hit = this;
      dist = along;
      return true;
    }
    if (along > 0 && along < g_scene_proxie.pick_distance) {
      g_scene_proxie.pick_distance = dist = along;
      hit = this;
    }
    return false;
  }
  void get_height(float, float, float& height, frame*& hit) override {
    if (get_y() > height) {
      height = get_y();
      hit = this;
    }
  }
};

// Nodes are declared children first so that they outlive their parents.
using FrameHit = scene_graph_test;

TEST_F(FrameHit, PointTestsUseACubeWithTheHitMargin) {
  ball leaf(12);
  frame group;
  group.radius = 9;
  frame* hit = nullptr;
  // A plain node without children is never hit.
  EXPECT_FALSE(group.hit_point(0, 0, 0, hit));
  group.attach(&leaf);
  // 10.5 m along x is inside the cube (10.5 < 9 + 2); the leaf then decides.
  EXPECT_TRUE(group.hit_point(10.5f, 0, 0, hit));
  EXPECT_EQ(hit, &leaf);
  hit = nullptr;
  EXPECT_FALSE(group.hit_point(11.0f, 0, 0, hit));  // strict
  EXPECT_FALSE(group.hit_point(0, 0, -11.5f, hit));
  EXPECT_EQ(hit, nullptr);

  frame other;
  other.set_position(10.5f, 0, 0);
  EXPECT_TRUE(group.hit_frame(&other, hit));
  EXPECT_TRUE(group.hit_vector({0, 10.5f, 0}, hit));
  group.hit_testable = false;
  EXPECT_FALSE(group.hit_vector({0, 0, 0}, hit));
}

TEST_F(FrameHit, SharedChildReportsThePlacement) {
  ball model(1);
  frame placement;
  placement.radius = 5;
  placement.set_position(100, 0, 0);
  placement.attach(&model, true);
  model.world = mat4::identity();  // left where another placement put it
  frame* hit = nullptr;
  EXPECT_TRUE(placement.hit_point(100.5f, 0, 0, hit));
  EXPECT_EQ(hit, &placement);
  hit = nullptr;
  float d = 0;
  EXPECT_TRUE(placement.hit_ray({0, 0, 1}, {100, 0, -50}, hit, d));
  EXPECT_EQ(hit, &placement);
  placement.release_children();
}

TEST_F(FrameHit, RayMissingTheSphereSkipsTheChildren) {
  ball leaf(100);  // would answer anything
  frame group;
  group.attach(&leaf);
  group.set_position(0, 0, 50);
  group.radius = 10;
  frame* hit = nullptr;
  float d = 0;
  EXPECT_FALSE(group.hit_ray({0, 0, 1}, {10.1f, 0, 0}, hit, d));
  EXPECT_EQ(hit, nullptr);
  // Along the same line but behind the origin still passes the sphere test.
  EXPECT_TRUE(group.hit_ray({0, 0, 1}, {9.9f, 0, 100}, hit, d));
  EXPECT_EQ(hit, &leaf);
}

TEST_F(FrameHit, FloatersAndOwnersAreReportedForTheirParts) {
  ball part_a(1), part_b(1);
  frame floater, model, group;
  floater.type = frame::type_floater;
  floater.attach(&part_a);
  part_b.owner = &model;
  model.attach(&part_b);
  group.attach(&floater);
  group.attach(&model);
  for (frame* f : {&group, &floater, &model}) f->radius = 1000;
  part_a.set_position(0, 0, 10);
  part_b.set_position(5, 0, 10);

  frame* hit = nullptr;
  float d = 0;
  EXPECT_TRUE(group.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d));
  EXPECT_EQ(hit, &floater);
  hit = nullptr;
  EXPECT_TRUE(group.hit_ray({0, 0, 1}, {5, 0, 0}, hit, d));
  EXPECT_EQ(hit, &model);
}

TEST_F(FrameHit, NearestModeVisitsEverythingAndKeepsTheClosest) {
  ball far_ball(1), near_ball(1);
  frame group;
  group.radius = 1000;
  group.attach(&far_ball);
  group.attach(&near_ball);
  far_ball.set_position(0, 0, 40);
  near_ball.set_position(0, 0, 30);
  g_scene_proxie.pick_nearest = true;
  g_scene_proxie.pick_distance = 1000000;
  frame* hit = nullptr;
  float d = 0;
  EXPECT_FALSE(group.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d));
  EXPECT_EQ(hit, &near_ball);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 30);

  // First-hit mode stops at the first child in order.
  g_scene_proxie.pick_nearest = false;
  hit = nullptr;
  EXPECT_TRUE(group.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d));
  EXPECT_EQ(hit, &far_ball);
}

TEST_F(FrameHit, HeightQueryPassesOnlyWithinTheRadius) {
  ball low(1), high(1);
  frame group;
  group.radius = 10;
  group.attach(&low);
  group.attach(&high);
  low.set_position(0, 2, 0);
  high.set_position(1, 7, 0);
  float h = 0;
  frame* hit = nullptr;
  group.get_height(3, 3, h, hit);
  EXPECT_FLOAT_EQ(h, 7);
  EXPECT_EQ(hit, &high);
  h = 0;
  hit = nullptr;
  group.get_height(10, 0, h, hit);  // no margin: the edge is outside
  EXPECT_EQ(hit, nullptr);
}

TEST(FrameTriangle, SingleSidedWithMinusTheDistance) {
  float value = 0;
  EXPECT_TRUE(frame::intersect_triangle({0, 0, -5}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, value));
  EXPECT_FLOAT_EQ(value, -5);
  EXPECT_FALSE(frame::intersect_triangle({0, 0, -5}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, value));
  // Outside the edges, and parallel to the plane.
  EXPECT_FALSE(frame::intersect_triangle({0.8f, 0.8f, -5}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, value));
  EXPECT_FALSE(frame::intersect_triangle({0, 0, -5}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, value));
  // Behind the origin the value is positive.
  EXPECT_TRUE(frame::intersect_triangle({0.1f, 0.1f, 5}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, value));
  EXPECT_FLOAT_EQ(value, 5);
}

TEST_F(FrameHit, HullRayMeetsTheBowFaces) {
  frame boat;
  boat.box_min = {-2, -1, -10};
  boat.box_max = {2, 3, 10};
  boat.radius = 15;
  frame* hit = nullptr;
  float value = 0;
  // Along the centre line from ahead: the stem at z = 10.
  ASSERT_TRUE(boat.hit_ray_hull({0, 0, -1}, {0, 1, 30}, hit, value));
  EXPECT_EQ(hit, &boat);
  EXPECT_NEAR(30 + value, 10, 1e-3);  // -value is the distance
  // Near the right side: the right bow face between 7.5 and 10.
  hit = nullptr;
  ASSERT_TRUE(boat.hit_ray_hull({0, 0, -1}, {1.9f, 1, 30}, hit, value));
  const float z = 30 + value;
  EXPECT_GT(z, 7.5f);
  EXPECT_LT(z, 10.0f);
  EXPECT_GT(g_scene_proxie.hit_normal.x, 0);  // facing out to the right and forward
  EXPECT_GT(g_scene_proxie.hit_normal.z, 0);
  // No top and no bottom: a vertical ray through the middle meets nothing.
  hit = nullptr;
  EXPECT_FALSE(boat.hit_ray_hull({0, -1, 0}, {0, 10, 0}, hit, value));
}

TEST_F(FrameHit, BoxRayFollowsTheNodeAndReportsTheFace) {
  frame box;
  box.box_min = {-1, -1, -1};
  box.box_max = {1, 1, 1};
  box.radius = 2;
  box.set_orientation(pi / 2, 0, 0);
  box.set_position(10, 0, 0);
  frame* hit = nullptr;
  float value = 0;
  ASSERT_TRUE(box.hit_ray_box({0, -1, 0}, {10, 10, 0}, hit, value));
  EXPECT_NEAR(value, -9, 1e-4);
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {0, 1, 0}));
  ASSERT_TRUE(box.hit_ray_box({1, 0, 0}, {0, 0, 0}, hit, value));
  EXPECT_NEAR(value, -9, 1e-4);
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {-1, 0, 0}));
  // From inside, every face looks away.
  EXPECT_FALSE(box.hit_ray_box({1, 0, 0}, {10, 0, 0}, hit, value));
  box.enabled = false;
  EXPECT_FALSE(box.hit_ray_box({0, -1, 0}, {10, 10, 0}, hit, value));
}

TEST_F(FrameHit, WindowSelectionOffersLeavesAndSharedPlacements) {
  scene_proxie& w = g_scene_proxie;
  const int before = w.selected_count();
  w.pick_view_projection = mat4::identity();  // screen x, y = world x / z, y / z
  w.pick_window[0] = -1;                      // left, bottom, right, top
  w.pick_window[1] = -1;
  w.pick_window[2] = 1;
  w.pick_window[3] = 1;

  frame inside, outside, at_zero, refused, model, placement, group;
  inside.set_position(0, 0, 10);
  outside.set_position(50, 0, 10);
  at_zero.set_position(0, 0, 0);
  refused.set_position(1, 0, 10);
  refused.no_select = true;
  placement.set_position(2, 2, 10);
  placement.attach(&model, true);
  for (frame* f : {&inside, &outside, &at_zero, &refused, &placement}) group.attach(f);

  group.select_in_window();
  ASSERT_EQ(w.selected_count(), before + 2);
  EXPECT_EQ(w.selected_objects[before], &inside);
  EXPECT_EQ(w.selected_objects[before + 1], &placement);
  EXPECT_TRUE(inside.show_box);
  group.select_in_window();  // already selected: not again
  EXPECT_EQ(w.selected_count(), before + 2);
  placement.release_children();
}

}  // namespace
