// The program's links to the effect nodes: the vehicle files' smoke factory and the world's
// spawned smokes, as the globals install them.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/smoke.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle_effects.h"
#include "world/scene_proxie.h"

namespace {

TEST(EffectLinks, VehicleSmokesAreMadeAsTheFileAsks) {
  ASSERT_TRUE(g_vehicle_effects.make_smoke);
  frame parent;
  smoke_request r;
  r.fire = true;
  r.horn = true;
  r.red = 10, r.green = 20, r.blue = 30;
  r.particles = 32;
  r.size = 1.5f;
  r.growth = 1.5f;
  r.speed = 7.5f;
  frame* node = g_vehicle_effects.make_smoke(parent, r);
  ASSERT_NE(node, nullptr);
  auto* s = dynamic_cast<smoke*>(node);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->parent, &parent);
  EXPECT_TRUE(s->owned);
  EXPECT_TRUE(s->use_shaders);
  EXPECT_FALSE(s->is_fire);
  EXPECT_TRUE(s->horn);
  EXPECT_FALSE(s->idle);
  EXPECT_EQ(s->green, 20);
  EXPECT_EQ(s->configured_count, 32);
  EXPECT_EQ(s->count, 32);
  EXPECT_FLOAT_EQ(s->rise, 7.5f);
  EXPECT_FLOAT_EQ(s->start_size, 1.5f);
  EXPECT_EQ(s->name, "[Smoke]");

  // A repaired vehicle relights its emitters that have particles.
  ASSERT_TRUE(g_vehicle_effects.relight_smoke);
  s->emitting = false;
  g_vehicle_effects.relight_smoke(*s);
  EXPECT_TRUE(s->emitting);
  s->emitting = false;
  s->count = 0;
  g_vehicle_effects.relight_smoke(*s);
  EXPECT_FALSE(s->emitting);
}

TEST(EffectLinks, TheWorldSpawnsBurningOutSmokes) {
  ASSERT_TRUE(g_scene_proxie.spawn_smoke);
  frame parent;
  g_scene_proxie.spawn_smoke(parent, 2);
  ASSERT_EQ(parent.child_count, 1);
  auto* s = dynamic_cast<smoke*>(parent.children[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->start_size, 2);
  EXPECT_FLOAT_EQ(s->growth, 2);
  EXPECT_FLOAT_EQ(s->rise, 5);
  EXPECT_EQ(s->count, 64);
  EXPECT_EQ(s->red, 255);
  EXPECT_FLOAT_EQ(s->burn_rate, 0.25f);
  EXPECT_FALSE(s->hit_testable);
  for (float bad : {0.0f, -1.0f, NAN, 1e30f}) g_scene_proxie.spawn_smoke(parent, bad);
  EXPECT_EQ(parent.child_count, 1);
}

}  // namespace
