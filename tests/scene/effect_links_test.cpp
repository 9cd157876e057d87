// The program's links to the effect nodes: the vehicle files' smoke, flame and trail factories,
// the builders' wake width and the world's spawned smokes, as the program installs them.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/trail.h"
#include "effects/wake.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle_build.h"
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

TEST(EffectLinks, VehicleFlamesAndTrailsAreMadeAsTheFilesAsk) {
  ASSERT_TRUE(g_vehicle_effects.make_flame);
  frame parent;
  flame_request r;
  r.diameter = 0.8f;
  r.trail = true;
  r.level = 0.5f * 2898 / 2000;  // 2000 K
  r.offset = 1.5f;
  auto* f = dynamic_cast<flame*>(g_vehicle_effects.make_flame(parent, r));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parent, &parent);
  EXPECT_TRUE(f->owned);
  EXPECT_FLOAT_EQ(f->wavelength, r.level);
  EXPECT_FLOAT_EQ(f->offset, 1.5f);
  EXPECT_FLOAT_EQ(f->diameter, 0.8f);
  EXPECT_FLOAT_EQ(f->scale_x, 0.8f);  // full size until the vehicle scales it
  EXPECT_FLOAT_EQ(f->scale_z, 3.2f);
  EXPECT_EQ(f->vertex_count, flame::mesh_vertices);
  EXPECT_EQ(f->vertices[0].color, f->color_ramp()[0]);  // coloured
  EXPECT_NE(f->live_trail(), nullptr);

  ASSERT_TRUE(g_vehicle_effects.make_trail);
  ASSERT_TRUE(g_vehicle_effects.trail_diameter);
  trail_request t;
  t.diameter = 2.5f;
  auto* tr = dynamic_cast<trail*>(g_vehicle_effects.make_trail(parent, t));
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->vertex_count, 512);
  EXPECT_FLOAT_EQ(tr->width, 0);  // nothing laid until the vehicle's control sets a width
  EXPECT_FLOAT_EQ(tr->material.diffuse.r, 0.75f);
  EXPECT_FLOAT_EQ(g_vehicle_effects.trail_diameter(*tr), 2.5f);
  EXPECT_FLOAT_EQ(g_vehicle_effects.trail_diameter(*f), 0);
}

TEST(EffectLinks, TheBuildersSetTheBowWakesWidth) {
  ASSERT_TRUE(g_vehicle_build_services.set_wake_width);
  wake w;
  g_vehicle_build_services.set_wake_width(w, 2.1f);
  EXPECT_FLOAT_EQ(w.half_width, 2.1f);
  frame other;
  g_vehicle_build_services.set_wake_width(other, 2.1f);  // not a wake: nothing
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
