// The decal: its sway rate and bounds by size, the light's blink rhythm and when its glow shows,
// its colour, and the ray test on the glow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "scene_graph/frame.h"
#include "scenery/decal.h"
#include "scenery/scenery_world.h"

namespace {

TEST(DecalSize, SwayRateFollowsTheHeightWithinItsClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float height, rate;
  };
  const row rows[] = {{0.4f, 5}, {40, 1}, {10, 1}, {2.5f, 2}, {0, 5}, {-1, 5}, {nan, 5}};
  for (const row& r : rows) {
    decal d;
    d.height = r.height;
    d.rebuild_quad();
    EXPECT_FLOAT_EQ(d.sway_rate, r.rate) << "height " << r.height;
  }
}

TEST(DecalSize, BoundsAndQuadFollowTheSize) {
  decal d;
  d.width = 10, d.height = 2;
  d.rebuild_quad();
  EXPECT_FLOAT_EQ(d.radius, 5);
  EXPECT_FLOAT_EQ(d.local_radius, 5);
  EXPECT_FLOAT_EQ(d.box_min.x, -5);
  EXPECT_FLOAT_EQ(d.box_max.y, 2);
  EXPECT_FLOAT_EQ(d.box_max.z, 5);
  // Upright on its bottom edge, centred on x: the top corners at the height, u v across.
  EXPECT_FLOAT_EQ(d.quad[0].x, -5);
  EXPECT_FLOAT_EQ(d.quad[0].y, 2);
  EXPECT_FLOAT_EQ(d.quad[3].x, 5);
  EXPECT_FLOAT_EQ(d.quad[3].y, 0);
  EXPECT_FLOAT_EQ(d.quad[3].u, 1);
  EXPECT_FLOAT_EQ(d.quad[3].v, 1);
  d.height = 20;
  d.rebuild_quad();
  EXPECT_FLOAT_EQ(d.radius, 20);
}

TEST(DecalSize, ColourIsTheMaterialsDiffuseAndAmbient) {
  decal d;
  EXPECT_FLOAT_EQ(d.material.diffuse.r, 1);
  d.set_color(255, 0, 51, 255);
  EXPECT_FLOAT_EQ(d.material.diffuse.r, 1);
  EXPECT_FLOAT_EQ(d.material.ambient.b, 0.2f);
  EXPECT_FLOAT_EQ(d.material.diffuse.g, 0);
  EXPECT_FLOAT_EQ(d.material.diffuse.a, 1);
}

class DecalLight : public ::testing::Test {
 protected:
  scenery_world world_;
};

TEST_F(DecalLight, ABlinkingLightIsLitOneSecondAndDarkTwo) {
  decal d;
  d.light_decal = true, d.blinking = true, d.sway = false;
  g_scene_proxie.night = true;
  // Stepped every 100 ms from 100 ms on: the first step turns it on, and each change comes at
  // the first step past the 1000 ms (lit) or 2000 ms (dark) after the last one.
  std::vector<int> changes;
  bool shown = false;
  for (int t = 100; t <= 6000; t += 100) {
    g_scene_proxie.now_ms = t;
    d.frame_move();
    if (d.glow_shown() != shown) changes.push_back(t);
    shown = d.glow_shown();
  }
  EXPECT_EQ(changes, (std::vector<int>{100, 1200, 3300, 4400}));
}

TEST_F(DecalLight, TheGlowShowsAtNightOutsideTheShadowAndBodyPasses) {
  decal d;
  d.light_decal = true;
  EXPECT_FALSE(d.glow_shown());  // by day
  g_scene_proxie.night = true;
  EXPECT_TRUE(d.glow_shown());
  g_app.render_pass = draw_pass::shadow_map;
  EXPECT_FALSE(d.glow_shown());
  g_app.render_pass = draw_pass::caustics;
  EXPECT_TRUE(d.glow_shown());
  g_scene_proxie.vehicle_pass = 1;
  EXPECT_FALSE(d.glow_shown());
  g_scene_proxie.vehicle_pass = 0;
  d.light_decal = false;
  EXPECT_FALSE(d.glow_shown());  // a plain picture has no glow
}

TEST_F(DecalLight, SwayTurnsThePairAtItsRate) {
  decal d;
  d.height = 10;  // 1 rad/s
  d.rebuild_quad();
  d.sway_a = 0, d.sway_b = 0.5f;
  g_scene_proxie.frame_seconds = 0.001f;
  for (int k = 0; k < 1571; ++k) d.frame_move();  // a quarter turn
  EXPECT_NEAR(d.sway_a, 0.5f, 0.01f);
  EXPECT_NEAR(d.sway_b, 0, 0.01f);
  d.enabled = false;  // a hidden decal stands still
  const float a = d.sway_a;
  d.frame_move();
  EXPECT_EQ(d.sway_a, a);
}

TEST_F(DecalLight, TheRayTestHitsTheGlowAsDrawn) {
  auto parent = std::make_unique<frame>();
  decal* d = nullptr;
  ASSERT_TRUE(create_decal(parent.get(), d));
  EXPECT_TRUE(d->owned);
  d->width = d->height = 2;
  d->rebuild_quad();
  d->set_position(0, 0, 20);
  d->camera_distance = 20;
  // The glow of a 2 m light 20 m away is scaled by sqrt(0.02 x 1 x 20) -> 1 and centred on it.
  frame* hit = nullptr;
  float distance = 0;
  EXPECT_TRUE(d->hit_ray({0, 0, 1}, {0.3f, 0.2f, 0}, hit, distance));
  EXPECT_EQ(hit, d);
  EXPECT_NEAR(-distance, 19, 0.01f);  // moved 1 m towards the camera
  hit = nullptr;
  EXPECT_FALSE(d->hit_ray(normalize(vec3{0.2f, 0, 1}), {0, 0, 0}, hit, distance));  // 4 m beside
  EXPECT_EQ(hit, nullptr);
  // Picking the nearest keeps the distance in the world instead.
  g_scene_proxie.pick_nearest = true;
  EXPECT_FALSE(d->hit_ray({0, 0, 1}, {0.3f, 0.2f, 0}, hit, distance));
  EXPECT_EQ(hit, d);
  EXPECT_NEAR(g_scene_proxie.pick_distance, 19, 0.01f);
}

}  // namespace
