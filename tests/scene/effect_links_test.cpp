// The program's links to the effect nodes: the vehicle files' smoke, flame, trail and sprinkle
// factories, the builders' wake width and spray spacing, and the world's spawned effects, as the
// program installs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/trail.h"
#include "effects/wake.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/record_app.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/effects/vehicle_effects.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

namespace {

// Sends a request through the installed link and checks where each value lands on the node. The
// cast yields null for a node of another class, so it also proves that a smoke was made.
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
  // The request's fire flag does not turn the node into a fire; is_fire is expected on the smoke
  // that spawn_fire makes, further down.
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
  // Relighting goes by the live count: configured_count is still 32 here, yet the emitter stays
  // off.
  s->count = 0;
  g_vehicle_effects.relight_smoke(*s);
  EXPECT_FALSE(s->emitting);
}

// Covers two factories and the diameter query. A flame shows its size at once, while a trail
// remembers its diameter but starts with no width.
TEST(EffectLinks, VehicleFlamesAndTrailsAreMadeAsTheFilesAsk) {
  ASSERT_TRUE(g_vehicle_effects.make_flame);
  frame parent;
  flame_request r;
  r.diameter = 0.8f;
  r.trail = true;
  // Works out to 0.7245, and the flame must take it unchanged as its wavelength.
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
  // The flame is stretched along z to four times its diameter: 4 x 0.8 = 3.2.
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
  // The diameter is readable although the width is still 0, so the two are kept apart. A node that
  // is not a trail answers 0.
  EXPECT_FLOAT_EQ(g_vehicle_effects.trail_diameter(*tr), 2.5f);
  EXPECT_FLOAT_EQ(g_vehicle_effects.trail_diameter(*f), 0);
}

// The width given by the builder is stored as half_width without being halved.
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
  // One request field chooses between stern and bow wake, and the row layout has to follow it: two
  // vertices a row for a stern wake, four for a bow wake.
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
  // The controls take plain frames and find the class themselves. The test first drives a wake, a
  // smoke, a flame and a trail with their own controls, then hands nodes to controls meant for
  // another class.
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
  // Reads the setup back from the node. The request named no particle count, so the expected one
  // comes from a default-constructed smoke instead of a number written here.
  const smoke_setup set = c.smoke_setup_of(*s);
  EXPECT_EQ(set.particles, smoke().configured_count) << "the smoke's own count, not 0";
  EXPECT_FLOAT_EQ(set.size, 0.3f);
  EXPECT_FLOAT_EQ(set.interval, s->interval);
  EXPECT_TRUE(set.wash_drift);
  EXPECT_FALSE(set.horn || set.idle);
  // The same call switched the wake off above; on a smoke it must change nothing.
  c.set_emitting(*s, false);
  EXPECT_TRUE(s->emitting) << "a smoke is not a wake";
  const vec3 drift{0, 0, -3};
  // Sets the live count, the start age and, through a pointer, the drift. A null pointer means
  // that the previous drift is kept, as the next call checks.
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
  // The three sizes go straight into the scale; the fourfold stretch along z applies only when the
  // flame is made.
  c.set_flame_sizes(*f, vec3{1, 2, 3});
  EXPECT_FLOAT_EQ(f->scale_y, 2);
  EXPECT_FLOAT_EQ(f->scale_z, 3);

  trail_request tr;
  tr.diameter = 2.5f;
  auto* t = dynamic_cast<trail*>(g_vehicle_effects.make_trail(parent, tr));
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(c.trail_strength(*t), 2.5f);
  // A marker value: update_trail must leave the stored levels alone.
  t->level[1] = 700;
  c.update_trail(*t, 1.25f);
  EXPECT_FLOAT_EQ(t->width, 1.25f);
  EXPECT_FLOAT_EQ(t->level[1], 700) << "the width only: smoke_frame's step lays it";

  // Nodes of other classes.
  EXPECT_FLOAT_EQ(c.flame_size(*t), 0);
  EXPECT_FLOAT_EQ(c.trail_strength(*f), 0);
  EXPECT_EQ(c.smoke_setup_of(*w).particles, 0);
  // These calls return nothing to check, so they show that a foreign node is accepted. The flame's
  // scale_x must still be the 1 set above.
  c.set_flow(*s, vec3{9, 9, 9});
  c.set_flame_sizes(*t, vec3{9, 9, 9});
  c.update_trail(*f, 9);
  c.drive_smoke(*f, 9, 9, &drift);
  EXPECT_FLOAT_EQ(f->scale_x, 1);
}

// The water effects' sprinkles: a bow spray and a splash as the vehicle asks for them, the
// builders' spacing, and what the water line and the visual state hand them each frame.
TEST(EffectLinks, TheWaterEffectsSprinklesAreMadeAndDrivenAsTheVehicleAsks) {
  // Makes one bow spray and one splash, then drives each through the controls that the vehicle
  // uses every frame.
  ASSERT_TRUE(g_vehicle_effects.make_sprinkle && g_vehicle_effects.bow_spray_reach &&
              g_vehicle_build_services.set_spray_spacing);
  const vehicle_effect_controls& c = g_vehicle_effect_controls;
  ASSERT_TRUE(c.drive_bow_spray && c.burst_splash);
  frame parent;
  sprinkle_request bow;
  // The request carries the kind as a number: 3 gives a bow spray, 1 a splash, and 9 at the end of
  // the test gives a node of no kind.
  bow.kind = 3;
  bow.size = 0.5f;
  bow.spacing = 5.1f;
  auto* spray = dynamic_cast<sprinkle*>(g_vehicle_effects.make_sprinkle(parent, bow));
  ASSERT_NE(spray, nullptr);
  EXPECT_EQ(spray->parent, &parent);
  EXPECT_TRUE(spray->owned);
  EXPECT_EQ(spray->kind, sprinkle_kind::bow_spray);
  EXPECT_FLOAT_EQ(spray->size, 0.5f);
  EXPECT_FLOAT_EQ(spray->emitter_gap, 5.1f);
  EXPECT_EQ(spray->count, 0) << "a spray starts empty";
  g_vehicle_build_services.set_spray_spacing(*spray, 0);
  EXPECT_FLOAT_EQ(spray->emitter_gap, 0) << "a rebuild's monohull";

  sprinkle_request splash;
  splash.kind = 1;
  splash.particles = 255;
  splash.energy = 4;
  splash.size = 0.24f;
  // The tint arrives in the sprinkle's spread member.
  splash.tint = {0.5f, 0.7f, 0.5f};
  splash.delete_after_burst = false;
  auto* side = dynamic_cast<sprinkle*>(g_vehicle_effects.make_sprinkle(parent, splash));
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->kind, sprinkle_kind::splash);
  EXPECT_EQ(side->count, 255);
  EXPECT_FLOAT_EQ(side->energy, 4);
  EXPECT_FLOAT_EQ(side->spread.y, 0.7f);
  EXPECT_FALSE(side->remove_when_done) << "kept for the next burst";

  // The spray's place, fade and start life, each kept in its range.
  const struct {
    // The first three values are handed to the control and the next three are what the spray must
    // hold afterwards.
    float ahead, level, immersion;
    float offset, fade, gain;
  } frames[] = {{4, 75, 1.6f, 4, 75, 1.6f},
                {4, 300, 2.6f, 4, 255, 2},
                {3, -5, -0.6f, 3, 0, 0},
                {NAN, NAN, NAN, 0, 0, 0},
                {2, 1e30f, 1e30f, 2, 255, 2}};
  // Fade is held to 0..255 and gain to 0..2, while the offset passes through as given. A level of
  // 300 becomes 255, an immersion of -0.6 becomes 0, and a NaN becomes 0 in each of the three. The
  // rows share one spray, so a value left from the row before would show.
  for (const auto& f : frames) {
    c.drive_bow_spray(*spray, f.ahead, f.level, f.immersion);
    EXPECT_FLOAT_EQ(spray->forward_offset, f.offset) << f.ahead;
    EXPECT_FLOAT_EQ(spray->fade_rate, f.fade) << f.level;
    EXPECT_FLOAT_EQ(spray->alpha_gain, f.gain) << f.immersion;
  }
  c.drive_bow_spray(*spray, 4, 100, 1);
  EXPECT_FLOAT_EQ(g_vehicle_effects.bow_spray_reach(*spray), 4.5f) << "size plus the offset";
  c.set_emitting(*spray, true);
  EXPECT_TRUE(spray->emitting);
  c.set_emitting(*spray, false);
  EXPECT_FALSE(spray->emitting);

  // The splash placed a tenth of its energy beyond the water line, left behind, and started.
  side->enabled = false;
  // Height 0.8, 4 ahead, speed 6. The energy is 4, so z becomes 4 + 0.1 x 4 = 4.4, and the speed
  // is applied backwards as -6.
  c.burst_splash(*side, 0.8f, 4, 6);
  EXPECT_FLOAT_EQ(side->get_local_y(), 0.8f);
  EXPECT_FLOAT_EQ(side->get_local_z(), 4.4f);
  // The cast is needed because sprinkle has a member named velocity of its own, the particles'
  // velocities, which hides the one in frame.
  EXPECT_FLOAT_EQ(static_cast<frame&>(*side).velocity.z, -6) << "the node's own velocity";
  EXPECT_TRUE(side->enabled);
  EXPECT_FLOAT_EQ(side->intensity, sprinkle::start_intensity);
  side->intensity = 0;
  c.burst_splash(*side, NAN, 4, 6);
  EXPECT_FLOAT_EQ(side->intensity, 0) << "a height that is not a number starts nothing";

  // Other nodes pass by.
  frame plain;
  // A plain frame fits none of these controls: the calls must return without effect, and the reach
  // query answers 0.
  c.drive_bow_spray(plain, 1, 1, 1);
  c.burst_splash(plain, 1, 1, 1);
  g_vehicle_build_services.set_spray_spacing(plain, 1);
  EXPECT_FLOAT_EQ(g_vehicle_effects.bow_spray_reach(plain), 0);
  bow.kind = 9;
  auto* inert = dynamic_cast<sprinkle*>(g_vehicle_effects.make_sprinkle(parent, bow));
  ASSERT_NE(inert, nullptr);
  EXPECT_EQ(inert->kind, sprinkle_kind::none) << "an unknown kind is stepped and drawn as nothing";
}

// The spawner returns nothing and hangs the smoke on the parent itself, so the node is fetched
// from the child list. The strength of 2 is both its start size and its growth.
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
  // Zero, negative, NaN and a finite but absurdly large strength; each must leave the parent with
  // the one child it has.
  for (float bad : {0.0f, -1.0f, NAN, 1e30f}) g_scene_proxie.spawn_smoke(parent, bad);
  EXPECT_EQ(parent.child_count, 1);
}

// The world's spawners in an "effects" group of the test's own, over ground at -20 and water at 1,
// with a record device for the sprinkles' buffers.
class EffectSpawners : public record_app_test {
 protected:
  // Points the world's links at the test's own group and at two constant surfaces. Ground and
  // water differ, so a height of 1 or -20 tells which of them a spawner used.
  void SetUp() override {
    record_app_test::SetUp();
    make_device(64, 64);
    scene_proxie& w = g_scene_proxie;
    effect_spawners& e = g_effect_spawners;
    // The link holds the address of the group pointer, not the group, so it can be set before the
    // group is created a few lines below.
    w.effects_group = &group_;
    w.terrain_query = [](float, float) { return -20.0f; };
    w.water_query = [](float, float) { return 1.0f; };
    e.current_object = nullptr;
    group_ = new frame;
    group_->owned = true;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    effect_spawners& e = g_effect_spawners;
    // The group goes first, with its nodes, while the test's links are still in place. The check
    // after it needs that order: deleting the edited node has to clear current_object.
    delete_frame(group_);
    EXPECT_EQ(e.current_object, nullptr) << "the node that went cleared it";
    w.effects_group = saved_group_;
    w.terrain_query = saved_terrain_;
    w.water_query = saved_water_;
    e.current_object = nullptr;
    // A test may have installed a lambda that refers to its own local variables, which are gone by
    // now, so the link must not outlive the test.
    e.attach_explosion_sound = saved_sound_;
    record_app_test::TearDown();
  }
  frame& effects() { return *group_; }
  // Gives null when the child is not a sprinkle. The index has to be below child_count, which the
  // tests check first.
  sprinkle* child(int i) { return dynamic_cast<sprinkle*>(group_->children[static_cast<std::size_t>(i)]); }
  // Steps the group at 60 frames a second (the nodes' own steps run under it).
  void run(int frames) {
    // Both time steps are set to 1/60 s for the run and put back afterwards, so run(600) is ten
    // seconds. Only the group is stepped, not the whole scene.
    scene_proxie& w = g_scene_proxie;
    const float f = w.frame_seconds, s = w.sim_seconds;
    w.frame_seconds = w.sim_seconds = 1.0f / 60;
    for (int i = 0; i < frames; ++i) group_->frame_move();
    w.frame_seconds = f;
    w.sim_seconds = s;
  }

 private:
  frame* group_ = nullptr;
  // These members are initialised when the fixture is constructed, before SetUp replaces the
  // links, so they hold the program's own values.
  frame** const saved_group_ = g_scene_proxie.effects_group;
  const decltype(scene_proxie::terrain_query) saved_terrain_ = g_scene_proxie.terrain_query;
  const decltype(scene_proxie::water_query) saved_water_ = g_scene_proxie.water_query;
  const decltype(effect_spawners::attach_explosion_sound) saved_sound_ = g_effect_spawners.attach_explosion_sound;
};

// Each burst spawner's node: kind, count, energy, size, where it starts and whether it becomes the
// node the design tools edit.
TEST_F(EffectSpawners, EachBurstTakesItsSettingsAndPlace) {
  scene_proxie& w = g_scene_proxie;
  effect_spawners& e = g_effect_spawners;
  ASSERT_TRUE(e.spawn_splash && e.spawn_smoke_burst && w.spawn_explosion_burst && w.spawn_splash_burst &&
              e.spawn_directed_smoke && e.spawn_fire);
  int sounds = 0;
  // Counts the calls in a local variable. The burst passed in must already be a sprinkle, and the
  // size must be the explosion's strength, 12.
  e.attach_explosion_sound = [&](frame& burst, float size) {
    EXPECT_NE(dynamic_cast<sprinkle*>(&burst), nullptr);
    EXPECT_FLOAT_EQ(size, 12);
    ++sounds;
  };
  frame shooter;
  shooter.set_position(3, 4, 5);
  shooter.set_orientation(1.5707964f, 0, 0);  // facing +x

  using spawn = std::function<void()>;
  // A spawner and what its node should look like; current tells whether it becomes current_object,
  // flash whether it carries a flash node.
  const struct {
    const char* name;
    spawn make;
    sprinkle_kind kind;
    int count;
    float energy, size, y;
    bool current, flash;
  } cases[] = {
      {"explosion", [&] { w.spawn_explosion_burst({7, 500, 9}, nullptr, 12); }, sprinkle_kind::smoke_burst, 255, 12,
       0.72f, 500, true, true},
      {"smoke burst at the water, not the ground or the y given",
       [&] { e.spawn_smoke_burst({7, 500, 9}, nullptr, 12); }, sprinkle_kind::smoke_burst, 255, 12, 0.72f, 1, false,
       false},
      {"splash burst", [&] { w.spawn_splash_burst({7, 500, 9}, nullptr, 12); }, sprinkle_kind::splash, 255, 12, 0.72f,
       500, true, false},
      {"puff", [&] { e.spawn_directed_smoke(shooter, 30, 0.5f); }, sprinkle_kind::smoke_burst, 128, 30, 0.5f, 4, false,
       false},
  };
  for (const auto& c : cases) {
    // Cleared before each spawn, so that a node found here afterwards was put there by this
    // spawner. Deleting the burst at the end of the pass keeps child(0) the new node next time.
    e.current_object = nullptr;
    c.make();
    ASSERT_EQ(effects().child_count, 1) << c.name;
    sprinkle* s = child(0);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->kind, c.kind) << c.name;
    EXPECT_EQ(s->count, c.count) << c.name;
    EXPECT_FLOAT_EQ(s->energy, c.energy) << c.name;
    EXPECT_FLOAT_EQ(s->size, c.size) << c.name;
    EXPECT_FLOAT_EQ(s->get_local_y(), c.y) << c.name;
    EXPECT_FLOAT_EQ(s->intensity, sprinkle::start_intensity) << c.name << ": started";
    // Compares two truth values, so it also fails when a spawner that should leave current_object
    // alone sets it.
    EXPECT_EQ(e.current_object == s, c.current) << c.name;
    EXPECT_EQ(s->flash != nullptr, c.flash) << c.name;
    EXPECT_TRUE(s->owned) << c.name;
    if (c.kind == sprinkle_kind::splash) {
      EXPECT_FLOAT_EQ(s->spread.y, 0.7f);
    }
    delete_frame(s);
    EXPECT_EQ(e.current_object, nullptr) << c.name;
  }
  // The counter covers all four cases, so it also shows that the other three bursts ask for no
  // sound.
  EXPECT_EQ(sounds, 1) << "the explosion's one-shot sound";

  // The puff is blown along the shooter's forward axis.
  e.spawn_directed_smoke(shooter, 30, 0.5f);
  sprinkle* puff = child(0);
  ASSERT_NE(puff, nullptr);
  EXPECT_FLOAT_EQ(puff->get_local_x(), 3);
  const vec3 ahead = shooter.world.forward();
  // A positive dot product means less than 90 degrees from the forward axis: the particles may
  // spread, but none may start backwards.
  for (int i = 0; i < puff->count; ++i) EXPECT_GT(dot(puff->velocity[static_cast<std::size_t>(i)], ahead), 0) << i;
  delete_frame(puff);

  // Under a node the burst goes there and keeps the height it was given.
  frame node;
  // Given a parent, the spawner does not look up the water height, and the shared group gets
  // nothing.
  e.spawn_smoke_burst({0, 500, 0}, &node, 12);
  ASSERT_EQ(node.child_count, 1);
  EXPECT_FLOAT_EQ(node.children[0]->get_local_y(), 500);
  EXPECT_EQ(effects().child_count, 0);

  // A fire of 2: size 2, growing 2 a second and rising at 10, burning out.
  e.spawn_fire({1, 2, 3}, nullptr, 2);
  auto* fire = dynamic_cast<smoke*>(effects().children[0]);
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->is_fire);
  EXPECT_FLOAT_EQ(fire->start_size, 2);
  EXPECT_FLOAT_EQ(fire->growth, 2);
  EXPECT_FLOAT_EQ(fire->rise, 10);
  EXPECT_EQ(fire->red, 191);
  EXPECT_FLOAT_EQ(fire->burn_rate, 0.05f);
  EXPECT_FALSE(fire->hit_testable);
  // The fire is left in the group on purpose of the teardown check: deleting it there has to clear
  // current_object.
  EXPECT_EQ(e.current_object, fire);
}

// A splash goes first in the group, falls, and once faded goes unless it is still being edited; a
// water bomber's thousand drops leave the group bounded.
TEST_F(EffectSpawners, SplashesGoFirstFallAndDoNotPileUp) {
  effect_spawners& e = g_effect_spawners;
  // Added before the splash, so that finding the splash at index 0 proves it was put in front and
  // not appended.
  frame* other = nullptr;
  ASSERT_TRUE(create_frame(&effects(), other, "other"));
  e.spawn_splash({0, 50, 0}, 2);
  ASSERT_EQ(effects().child_count, 2);
  sprinkle* splash = child(0);
  ASSERT_NE(splash, nullptr) << "first in the group";
  EXPECT_EQ(splash->count, 64);
  EXPECT_FLOAT_EQ(splash->energy, 30);
  EXPECT_FLOAT_EQ(splash->frame::radius, 1000);
  for (int i = 0; i < splash->count; ++i) EXPECT_LE(splash->velocity[static_cast<std::size_t>(i)].y, 0) << i;
  EXPECT_EQ(e.current_object, splash);

  // No view is drawn in this test, so the flag is set by hand.
  splash->in_view = true;
  run(600);
  ASSERT_EQ(effects().child_count, 2) << "faded, it stays while edited";
  EXPECT_FALSE(splash->enabled);
  // A faded splash is kept only while it is current_object; pointing that at another node releases
  // it.
  e.current_object = other;
  run(2);  // marked, then removed by the group's next step
  EXPECT_EQ(effects().child_count, 1) << "and goes once another node is edited";

  // A drop every 20 frames is one each third of a second, so 60 children stand for about 20
  // seconds of drops. Each new splash takes over current_object and so frees the one before it.
  for (int drop = 0; drop < 1000; ++drop) {
    e.spawn_splash({0, 50, 0}, 2);
    run(20);
    ASSERT_LE(effects().child_count, 60) << drop;
  }
}

// Each kind of spawned node keeps to its count, the oldest going first: a gun firing at a placed
// object starts a fire of some 50 s every shot, and the fires piled up without end.
TEST_F(EffectSpawners, EachKindKeepsToItsCountTheOldestGoingFirst) {
  scene_proxie& w = g_scene_proxie;
  effect_spawners& e = g_effect_spawners;
  // The explosions here have to work without a sound link.
  e.attach_explosion_sound = nullptr;
  frame shooter;
  const int most = effect_spawners::most_of_a_kind;
  const struct {
    const char* name;
    spawned_kind kind;
    std::function<void(float x)> spawn;
  } kinds[] = {
      {"fire", spawned_kind::fire, [&](float x) { e.spawn_fire({x, 0, 0}, nullptr, 2); }},
      {"explosion", spawned_kind::explosion, [&](float x) { w.spawn_explosion_burst({x, 5, 0}, nullptr, 10); }},
      {"smoke burst", spawned_kind::smoke_burst, [&](float x) { e.spawn_smoke_burst({x, 5, 0}, nullptr, 10); }},
      {"splash burst", spawned_kind::splash_burst, [&](float x) { w.spawn_splash_burst({x, 1, 0}, nullptr, 10); }},
      {"puff", spawned_kind::puff, [&](float x) {
         // A puff takes its place from the shooter, so the shooter is moved instead of passing a
         // position.
         shooter.set_position(x, 3, 0);
         e.spawn_directed_smoke(shooter, 30, 0.5f);
       }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    for (int i = 0; i < most + 10; ++i) k.spawn(static_cast<float>(i));
    // The count is already down to the limit before the group is stepped; the surplus nodes leave
    // the child list only with the step that follows.
    EXPECT_EQ(e.live_count(k.kind), most);
    run(1);  // the group's step takes the oldest away
    int in_group = 0;
    float oldest = 1e9f;
    for (int i = 0; i < effects().child_count; ++i) {
      frame* c = effects().children[static_cast<std::size_t>(i)];
      // Empty slots in the child list are passed over, which is why the nodes are counted here and
      // child_count is not compared.
      if (!c) continue;
      ++in_group;
      oldest = std::min(oldest, c->get_x());
    }
    EXPECT_EQ(in_group, most);
    // Nodes 0 to 9 were the surplus, so the oldest one left stands at x = 10 whatever the limit
    // is.
    EXPECT_FLOAT_EQ(oldest, 10) << "the ten oldest went";
    e.current_object = nullptr;
    // Empties the group for the next kind. The live count must fall to 0 through the nodes'
    // removal alone, without another spawn.
    effects().release_children();
    EXPECT_EQ(e.live_count(k.kind), 0) << "the nodes that went are forgotten";
  }
}

// Strengths that are no size, and places that are not numbers, spawn nothing and log it.
TEST_F(EffectSpawners, BadStrengthsSpawnNothing) {
  scene_proxie& w = g_scene_proxie;
  effect_spawners& e = g_effect_spawners;
  frame node;
  // The log is set aside and emptied so that the searches below see only this test's lines; the
  // last statement puts it back.
  const std::string log_before = g_app.log_text;
  g_app.log_text.clear();
  for (const float bad : {0.0f, -5.0f, NAN, 1e30f}) {
    e.spawn_splash({0, 0, 0}, bad);
    e.spawn_smoke_burst({0, 0, 0}, nullptr, bad);
    // Given a parent, so that the node's child count is tested as well as the group's.
    w.spawn_explosion_burst({0, 0, 0}, &node, bad);
    w.spawn_splash_burst({0, 0, 0}, nullptr, bad);
    e.spawn_directed_smoke(node, bad, 0.5f);
    // The energy is good here and only the size is bad; each of the two must be checked by itself.
    e.spawn_directed_smoke(node, 30, bad);
    e.spawn_fire({0, 0, 0}, nullptr, bad);
  }
  w.spawn_explosion_burst({NAN, 0, 0}, nullptr, 12);
  EXPECT_EQ(effects().child_count, 0);
  EXPECT_EQ(node.child_count, 0);
  EXPECT_NE(g_app.log_text.find("spawns nothing"), std::string::npos);

  // Without an effects group nothing is made either.
  w.effects_group = nullptr;
  w.spawn_explosion_burst({0, 0, 0}, nullptr, 12);
  EXPECT_NE(g_app.log_text.find("Effect explosion could not be made"), std::string::npos);
  g_app.log_text = log_before;
}

}  // namespace
