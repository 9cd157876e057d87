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

TEST(EffectLinks, WakesAreMadeAsTheWaterEffectsAsk) {
  ASSERT_TRUE(g_vehicle_effects.make_wake);
  frame parent;
  for (const bool stern : {true, false}) {
    auto* w = dynamic_cast<wake*>(g_vehicle_effects.make_wake(parent, wake_request{stern, 6.5f, 1.5f}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, &parent);
    EXPECT_TRUE(w->owned);
    EXPECT_EQ(w->stern, stern);
    EXPECT_EQ(w->row_vertices(), stern ? 2 : 4) << "set up as its kind";
    EXPECT_FLOAT_EQ(w->row_spacing, 6.5f);
    EXPECT_FLOAT_EQ(w->half_width, 1.5f);
  }
}

// The visual state's controls reach the node of their class and pass any other node by.
TEST(EffectLinks, TheVisualStatesControlsDriveTheNodes) {
  const vehicle_effect_controls& c = g_vehicle_effect_controls;
  ASSERT_TRUE(c.set_emitting && c.set_flow && c.smoke_setup_of && c.drive_smoke && c.flame_size &&
              c.build_flame_sprites && c.set_flame_sizes && c.trail_strength && c.update_trail);
  frame parent;
  auto* w = dynamic_cast<wake*>(g_vehicle_effects.make_wake(parent, wake_request{true, 5, 1}));
  ASSERT_NE(w, nullptr);
  c.set_emitting(*w, false);
  EXPECT_FALSE(w->emitting);
  c.set_flow(*w, vec3{1, 0, -2});
  EXPECT_FLOAT_EQ(w->drift.z, -2);

  // A propeller's wash: no count of its own, drawn below the water, drifting with the lever.
  smoke_request r;
  r.size = 0.3f;
  r.under_water = true;
  r.wash_drift = true;
  auto* s = dynamic_cast<smoke*>(g_vehicle_effects.make_smoke(parent, r));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->underwater);
  const smoke_setup set = c.smoke_setup_of(*s);
  EXPECT_EQ(set.particles, smoke().configured_count) << "the smoke's own count, not 0";
  EXPECT_FLOAT_EQ(set.size, 0.3f);
  EXPECT_FLOAT_EQ(set.interval, s->interval);
  EXPECT_TRUE(set.wash_drift);
  EXPECT_FALSE(set.horn || set.idle);
  c.set_emitting(*s, false);
  EXPECT_TRUE(s->emitting) << "a smoke is not a wake";
  const vec3 drift{0, 0, -3};
  c.drive_smoke(*s, 6, 0.25f, &drift);
  EXPECT_EQ(s->count, 6);
  EXPECT_FLOAT_EQ(s->start_age, 0.25f);
  EXPECT_FLOAT_EQ(s->eject_velocity.z, -3);
  c.drive_smoke(*s, 7, 0, nullptr);
  EXPECT_FLOAT_EQ(s->eject_velocity.z, -3) << "no drift given: it stays";

  flame_request fr;
  fr.diameter = 0.6f;
  auto* f = dynamic_cast<flame*>(g_vehicle_effects.make_flame(parent, fr));
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(c.flame_size(*f), 0.6f);
  c.build_flame_sprites(*f, 1.1f);
  EXPECT_FLOAT_EQ(f->wavelength, 1.1f);
  EXPECT_EQ(f->vertices[0].color, f->color_ramp()[0]) << "coloured again from the new level";
  c.set_flame_sizes(*f, vec3{1, 2, 3});
  EXPECT_FLOAT_EQ(f->scale_y, 2);
  EXPECT_FLOAT_EQ(f->scale_z, 3);

  trail_request tr;
  tr.diameter = 2.5f;
  auto* t = dynamic_cast<trail*>(g_vehicle_effects.make_trail(parent, tr));
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(c.trail_strength(*t), 2.5f);
  t->level[1] = 700;
  c.update_trail(*t, 1.25f);
  EXPECT_FLOAT_EQ(t->width, 1.25f);
  EXPECT_FLOAT_EQ(t->level[1], 700) << "the width only: smoke_frame's step lays it";

  // Nodes of other classes.
  EXPECT_FLOAT_EQ(c.flame_size(*t), 0);
  EXPECT_FLOAT_EQ(c.trail_strength(*f), 0);
  EXPECT_EQ(c.smoke_setup_of(*w).particles, 0);
  c.set_flow(*s, vec3{9, 9, 9});
  c.set_flame_sizes(*t, vec3{9, 9, 9});
  c.update_trail(*f, 9);
  c.drive_smoke(*f, 9, 9, &drift);
  EXPECT_FLOAT_EQ(f->scale_x, 1);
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
