/*
 * Checks how a light node fills its device light from colour, range and placement, and how it
 * takes part in the light tables that lights share. A light claims a table index when it is made
 * or attached again, and rendering weighs its distance against the limits and adds it to
 * lit_count. That count belongs to one frame, so tests move g_scene_proxie.frame_count on by hand
 * when they need a fresh one. The shared distance limit follows how the last frame's count
 * compares with g_app.max_active_lights.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "scene_graph/light.h"
#include "app/d3d_app.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Light = scene_graph_test;

TEST_F(Light, NewLightDefaults) {
  light l;
  EXPECT_EQ(l.type, frame::type_light);
  EXPECT_EQ(l.name, "[Light]");
  EXPECT_EQ(l.index, 0);
  EXPECT_FLOAT_EQ(l.device_light.range, 1000);
  EXPECT_FLOAT_EQ(l.device_light.attenuation0, 1);
  EXPECT_FLOAT_EQ(l.device_light.attenuation1, 0.01f);
  EXPECT_FLOAT_EQ(l.device_light.attenuation2, 0);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.g, 0.8f);
  EXPECT_FLOAT_EQ(l.device_light.specular.b, 0.5f);
  EXPECT_FLOAT_EQ(l.device_light.ambient.r, 0.5f);
  EXPECT_FLOAT_EQ(l.radius, 5);
  EXPECT_EQ(l.local_radius, 0);
  EXPECT_TRUE(near3(l.box_max, {5, 5, 5}));
}

TEST_F(Light, ColoursAndRange) {
  light l;
  // Diffuse takes 0.8 of the colour, specular and ambient take half of it: red 1 gives diffuse
  // 0.8, green 0.5 gives specular 0.25.
  l.set_color(1, 0.5f, 0);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(l.device_light.specular.g, 0.25f);
  EXPECT_FLOAT_EQ(l.device_light.ambient.b, 0);
  EXPECT_FLOAT_EQ(l.device_light.ambient.a, 1);
  l.device_light.diffuse.a = 0.3f;
  l.set_diffuse(1, 1, 1);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.b, 0.8f);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.a, 0.3f);  // alpha kept

  l.set_range(50);
  // The linear attenuation is 10 / range, here 10 / 50 = 0.2; the default range of 1000 gives
  // 0.01.
  EXPECT_FLOAT_EQ(l.device_light.attenuation1, 0.2f);
  // The range limits the switching distance to five times itself.
  g_app.max_active_lights = 8;
  // Five times 50 is 250, so 240 lies inside the limit and 260 outside.
  l.set_position(0, 0, 240);
  l.render();
  EXPECT_EQ(g_light_tables.lit_count, 1);
  l.set_position(0, 0, 260);
  // Without a new frame the count would still hold the 1 from the render above.
  ++g_scene_proxie.frame_count;
  l.render();
  EXPECT_EQ(g_light_tables.lit_count, 0);
}

TEST_F(Light, PlacementFollowsTheNode) {
  frame holder;
  light* l = nullptr;
  ASSERT_EQ(create_light(&holder, l), gfx::ok);
  EXPECT_TRUE(l->owned);
  EXPECT_EQ(l->parent, &holder);
  holder.set_orientation(pi / 2, 0, 0);
  holder.set_position(3, 4, 5);
  // No render is needed: moving the parent rewrites the child's device light at once.
  EXPECT_TRUE(near3(l->device_light.position, {3, 4, 5}));
  EXPECT_TRUE(near3(l->device_light.direction, {1, 0, 0}));
  holder.release_children();
}

TEST_F(Light, IndicesAreReusedAndNeverOverrun) {
  std::vector<std::unique_ptr<light>> lights;
  for (int i = 0; i < light::index_count; ++i) lights.push_back(std::make_unique<light>());
  EXPECT_EQ(lights.back()->index, light::index_count - 1);
  // All taken: the next light gets none and stays dark, without touching the tables.
  light extra;
  EXPECT_EQ(extra.index, -1);
  extra.set_forced(true);
  extra.render();
  EXPECT_EQ(g_light_tables.lit_count, 0);

  // Deleting a light frees its index for the next one.
  light* seventh = lights[7].release();
  // The pointer was released from its unique_ptr first, so delete_frame is the one place that
  // frees it and lights[7] stays null.
  seventh->set_forced(true);
  delete_frame(seventh);
  light next;
  // Index 7 is the sole free one, as extra still holds -1.
  EXPECT_EQ(next.index, 7);
  EXPECT_FALSE(g_light_tables.forced[7]);  // the old light's forcing went with it
}

TEST_F(Light, DistanceLimitAdaptsToTheDeviceLightCount) {
  g_app.max_active_lights = 8;
  std::vector<std::unique_ptr<light>> lights;
  for (int i = 0; i < 20; ++i) {
    lights.push_back(std::make_unique<light>());
    lights.back()->set_position(0, 0, 100.0f + 45.0f * static_cast<float>(i));  // 100 .. 955 m
  }
  g_scene_proxie.frame_count = 1;  // the first frame finds nothing lit before it
  for (auto& l : lights) l->render();
  float previous = g_light_tables.distance_limit;
  EXPECT_FLOAT_EQ(previous, 5000);
  // The frame before had 20 lights on against 8 allowed, so the limit falls by 10 a frame. From
  // 5000 it needs 400 steps and reaches 1000 in frame 401, well before the loop ends.
  for (int frame_no = 2; frame_no < 500; ++frame_no) {
    g_scene_proxie.frame_count = frame_no;
    for (auto& l : lights) l->render();
    const float limit = g_light_tables.distance_limit;
    EXPECT_TRUE(limit == previous - 10 || limit == 1000) << frame_no;
    previous = limit;
  }
  // Never below 1000 m, so all 20 stay on and the limit rests at its floor.
  EXPECT_FLOAT_EQ(g_light_tables.distance_limit, 1000);
  EXPECT_EQ(g_light_tables.lit_count, 20);

  // Moving them out leaves fewer on than the device takes: the limit grows again.
  for (auto& l : lights) l->set_position(0, 0, 4000);
  // Two frames are needed: this one still sees the 20 of the frame before and stays at 1000, but
  // lights none at 4000 m. The next one sees 0 and grows to 1010.
  g_scene_proxie.frame_count = 1000;
  for (auto& l : lights) l->render();
  g_scene_proxie.frame_count = 1001;
  for (auto& l : lights) l->render();
  EXPECT_FLOAT_EQ(g_light_tables.distance_limit, 1010);
}

TEST_F(Light, ForcedLightIsOnWheneverItRendersWhileEnabled) {
  g_app.max_active_lights = 8;
  light far_light;
  far_light.set_position(0, 0, 100000);
  far_light.set_forced(true);
  far_light.render();
  EXPECT_EQ(g_light_tables.lit_count, 1);
  far_light.enabled = false;
  far_light.render();
  // The disabled render adds nothing; the 1 is left from the first render of the same frame.
  EXPECT_EQ(g_light_tables.lit_count, 1);
}

TEST_F(Light, NearestHitPrefersTheCloserLight) {
  light far_light, near_light;
  frame group;
  // The group's sphere must take in both lights, or the ray could be turned away before it reaches
  // the children.
  group.radius = 1000;
  group.attach(&far_light);
  group.attach(&near_light);
  far_light.set_position(0, 0, 40);
  near_light.set_position(0, 0, 30);
  g_scene_proxie.pick_nearest = true;
  frame* hit = nullptr;
  float d = 0;
  group.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d);
  EXPECT_EQ(hit, &near_light);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 30);

  // First-hit mode reports the positive distance to the centre.
  g_scene_proxie.pick_nearest = false;
  hit = nullptr;
  EXPECT_TRUE(far_light.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d));
  // The distance runs to the centre, 40, not to the sphere's surface at 35. The next ray starts
  // 5.1 off the axis and misses the radius of 5.
  EXPECT_FLOAT_EQ(d, 40);
  EXPECT_FALSE(far_light.hit_ray({0, 0, 1}, {5.1f, 0, 0}, hit, d));
  group.release_children();
}

// A light that a parent released without owning it is kept by its creator and placed again.
TEST_F(Light, AReleasedLightLightsAgainWhenPlacedAgain) {
  g_app.max_active_lights = 8;
  light lamp;
  frame first, second;
  first.attach(&lamp);
  lamp.set_forced(true);
  first.release_children();
  EXPECT_EQ(lamp.index, -1);
  second.attach(&lamp);
  ASSERT_GE(lamp.index, 0);
  // The forcing is remembered by the light itself and written again under whichever index it now
  // gets.
  EXPECT_TRUE(g_light_tables.forced[lamp.index]);
  lamp.set_position(0, 0, 10);
  lamp.render();
  EXPECT_EQ(g_light_tables.lit_count, 1);
  second.release_children();
}

TEST_F(Light, RangesOfZeroOrLessAreRefused) {
  // NaN compares false with everything, so a plain test for zero or less would let it through.
  for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    light l;
    l.set_range(50);
    l.set_range(bad);
    EXPECT_FLOAT_EQ(l.device_light.range, 50) << bad;
    EXPECT_FLOAT_EQ(l.device_light.attenuation1, 0.2f) << bad;
  }
}

}  // namespace
