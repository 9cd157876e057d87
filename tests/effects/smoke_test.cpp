// The smoke emitter: its ring, interval and sub-step laws, drift, burn-out, colour ramps, drawing
// on the record device and ray test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/smoke.h"
#include "platform/random.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

namespace {

// A record device in g_app, a camera at the origin looking north, and the world fields the
// smoke reads, restored afterwards.
class smoke_test : public record_app_test {
 protected:
  // Saves the world fields before overwriting them, so TearDown can put back what the previous
  // test left. The base SetUp and the device come first, because the tests draw through
  // g_app.device.
  void SetUp() override {
    record_app_test::SetUp();
    make_device(64, 64);
    scene_proxie& w = g_scene_proxie;
    // The values fill the struct by position, so this list must keep the order in which saved_
    // declares its fields. Two neighbouring floats swapped here would still compile and be
    // restored to the wrong places.
    saved_ = {w.wind_x, w.wind_z, w.current_x, w.current_z, w.water_level, w.origin_y, w.vehicle_pass,
              g_app.render_pass, w.pick_nearest, w.pick_distance, w.hit_normal, w.sim_seconds,
              w.origin_unchanged, w.frame_seconds, w.camera_orientation, w.camera_heading_matrix,
              w.camera_world, w.camera_view, w.camera_projection};
    w.wind_x = w.wind_z = w.current_x = w.current_z = 0;
    w.water_level = 0, w.origin_y = 0;
    w.vehicle_pass = 0;
    g_app.render_pass = draw_pass::ordinary;
    w.pick_nearest = false;
    w.frame_seconds = 0.1f;
    projection_ = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f);
    // The world holds a pointer into this fixture, not a copy. TearDown has to put the old pointer
    // back before the fixture is destroyed.
    w.camera_projection = &projection_;
    place_camera({0, 0, 0}, {0, 0, 1});
    // A fixed seed makes the random draws of a test repeat from run to run, so its bounds either
    // hold or fail consistently.
    seed_rand15(7);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.wind_x = saved_.wind_x, w.wind_z = saved_.wind_z, w.current_x = saved_.current_x;
    w.current_z = saved_.current_z, w.water_level = saved_.water_level, w.origin_y = saved_.origin_y;
    w.vehicle_pass = saved_.vehicle_pass, g_app.render_pass = saved_.render_pass;
    w.pick_nearest = saved_.pick_nearest, w.pick_distance = saved_.pick_distance;
    w.hit_normal = saved_.hit_normal, w.sim_seconds = saved_.sim_seconds;
    w.origin_unchanged = saved_.origin_unchanged, w.frame_seconds = saved_.frame_seconds;
    w.camera_orientation = saved_.camera_orientation, w.camera_heading_matrix = saved_.camera_heading_matrix;
    w.camera_world = saved_.camera_world, w.camera_view = saved_.camera_view;
    w.camera_projection = saved_.camera_projection;
    record_app_test::TearDown();
  }
  // A level camera (no roll) at `eye` looking along `forward`, published in the world; its
  // heading and pitch rotation turns the quads, its heading alone the ray test's.
  void place_camera(const vec3& eye, const vec3& forward) {
    const vec3 f = normalize(forward);
    // Within about 8 degrees of vertical, y is nearly parallel to the view and gives no usable
    // side axis, so z serves as up. The steep camera of the drawing-order test has f.y of about
    // -0.89 and still uses y.
    const vec3 up = std::fabs(f.y) > 0.99f ? vec3{0, 0, 1} : vec3{0, 1, 0};
    camera_view = mat4::look_at_lh(eye, eye + f, up);
    inverse(camera_view, camera_world);
    // The heading is measured from north (+z) towards +x: forward (0, 0, 1) gives 0 and (1, 0, 0)
    // gives a quarter turn. Pitch drops out because f.y is not used.
    camera_heading = mat4::rotation_y(std::atan2(f.x, f.z));
    camera_orientation = camera_world;
    // Clearing the translation row leaves a pure rotation, so the eye position cannot shift what
    // this matrix turns.
    camera_orientation.m[3][0] = camera_orientation.m[3][1] = camera_orientation.m[3][2] = 0;
    scene_proxie& w = g_scene_proxie;
    w.camera_world = &camera_world, w.camera_view = &camera_view;
    w.camera_heading_matrix = &camera_heading, w.camera_orientation = &camera_orientation;
  }
  // Returns the log lines that begin with the prefix, in the order they were logged. A trailing
  // space in the prefix matters: "draw_primitive " does not match "draw_primitive_from_memory".
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : device_log())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  static void clear_log() { clear_device_log(); }

  // These are members because place_camera publishes their addresses to the world. As locals they
  // would dangle as soon as it returned.
  mat4 camera_world = mat4::identity(), camera_view = mat4::identity();
  mat4 camera_heading = mat4::identity(), camera_orientation = mat4::identity();

  // A set-up smoke, owned by the test, at rest at `at`.
  std::unique_ptr<smoke> make(const vec3& at = {0, 0, 0}, bool fire = false) {
    auto s = std::make_unique<smoke>();
    // The kind is set before setup, which picks the name "[Fire]" or "[Smoke]" from it.
    s->is_fire = fire;
    s->set_position(at.x, at.y, at.z);
    s->setup("");
    return s;
  }
  // Sets the frame time alone and leaves it in the world afterwards. A test that depends on
  // sim_seconds, such as the one with a moving emitter, has to set that itself.
  static void step(smoke& s, float dt, int frames = 1) {
    g_scene_proxie.frame_seconds = dt;
    for (int i = 0; i < frames; ++i) s.frame_move();
  }

 private:
  mat4 projection_ = mat4::identity();
  struct {
    float wind_x, wind_z, current_x, current_z, water_level, origin_y;
    int vehicle_pass, render_pass;
    bool pick_nearest;
    float pick_distance;
    vec3 hit_normal;
    float sim_seconds;
    bool origin_unchanged;
    float frame_seconds;
    mat4 *camera_orientation, *camera_heading_matrix, *camera_world, *camera_view, *camera_projection;
  } saved_{};
};

using SmokeStep = smoke_test;
using SmokeDraw = smoke_test;

TEST_F(SmokeStep, ConstructionAndSetupFollowTheMembers) {
  smoke s;
  EXPECT_EQ(s.type, frame::type_smoke);
  EXPECT_EQ(s.name, "smoke");
  EXPECT_EQ(s.red, 127);
  s.set_color(300.9f, -4.2f, 12.7f);  // truncated, not clamped
  EXPECT_EQ(s.red, 300);
  EXPECT_EQ(s.green, -4);
  EXPECT_EQ(s.blue, 12);
  // Not a number becomes 0 and values out of range stop at plus or minus 1000000000, since
  // converting them directly to int would be undefined in C++.
  s.set_color(NAN, 1e30f, -1e30f);  // what no integer holds
  EXPECT_EQ(s.red, 0);
  EXPECT_EQ(s.green, 1000000000);
  EXPECT_EQ(s.blue, -1000000000);

  auto fire = make({0, 0, 0}, true);
  EXPECT_EQ(fire->name, "[Fire]");
  EXPECT_EQ(make()->name, "[Smoke]");
  EXPECT_EQ(fire->particles[255].slot, 255);
  // Setup parks the unused particles a million metres down. Later tests rely on this height to
  // tell an emitted particle from a parked one.
  EXPECT_EQ(fire->particles[7].position.y, -1000000.0f);
  // The product is 25 m, the radius that the ray test has to pass outside of.
  EXPECT_FLOAT_EQ(fire->radius, 0.5f * 25 * 2);
  fire->reset_particles();
  EXPECT_EQ(fire->particles[200].age, smoke::parked_age);
}

// Count is a public field that can change at any time, so both setup and the step are expected to
// bring it into 0 to 256: 300 becomes 256 and -5 becomes 0.
TEST_F(SmokeStep, CountIsKeptWithinTheRing) {
  struct row {
    int set, after_setup, after_step;
  };
  for (const row& r : {row{300, 256, 256}, row{-5, 0, 0}, row{0, 0, 0}, row{40, 40, 40}}) {
    SCOPED_TRACE(r.set);
    smoke s;
    s.count = r.set;
    s.setup("");
    EXPECT_EQ(s.count, r.after_setup);
    // The bad value is written again because setup has already corrected it; without this the step
    // would have nothing to clamp.
    s.count = r.set;
    step(s, 0.1f);
    EXPECT_EQ(s.count, r.after_step);
    EXPECT_TRUE(std::isfinite(s.radius));
  }
}

// With no particles the smoke's own work is skipped, but the base step must still run. The child
// marked for removal is the probe: it disappears only if that step reached it.
TEST_F(SmokeStep, CountZeroMovesNothingButStepsTheChildren) {
  auto s = make();
  s->count = 0;
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(s.get(), child, "child"));
  child->remove_pending = true;
  const smoke_particle before = s->particles[0];
  step(*s, 0.1f);
  EXPECT_EQ(s->particles[0].age, before.age);
  EXPECT_EQ(s->particles[0].position.y, before.position.y);
  EXPECT_EQ(s->child_count, 0);  // the base step removed the pending child
}

TEST_F(SmokeStep, IntervalFollowsSpeedRiseAndSize) {
  struct row {
    const char* name;
    float rise, start_size, factor, eject;
    float interval;
  };
  // The interval is start_size x factor / speed, where the speed is the rise plus the length of
  // the ejection, or 1 if both are 0. For the third row that is 3 x 1 / (2 + 4) = 0.5; adding the
  // two as vectors would give about 0.67.
  const row rows[] = {
      {"at rest with no rise: v = 1", 0, 0.5f, 2, 0, 1.0f},
      {"rise sets the speed", 10, 2, 1, 0, 0.2f},
      {"ejection adds to the rise", 2, 3, 1, 4, 0.5f},
      {"start size 0: one millisecond", 5, 0, 1, 0, smoke::min_interval},
      {"not a number: one millisecond", 5, NAN, 1, 0, smoke::min_interval},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    smoke s;
    s.rise = r.rise;
    s.start_size = r.start_size;
    s.interval_factor = r.factor;
    s.eject_velocity = {0, 0, r.eject};
    s.setup("");
    step(s, 0.01f);
    EXPECT_FLOAT_EQ(s.interval, r.interval);
  }
}

// A frame is cut into int(0.05 / 0.02) + 1 = 3 sub-steps of about 0.0167 s. The emission clock
// passes 0.02 s at the second, and the one sub-step left after that is too short for another
// emission.
TEST_F(SmokeStep, ThreeSubStepsForAFrameOfTwoAndAHalfIntervals) {
  auto s = make();
  s->rise = 0;
  s->start_size = 0.02f;  // interval 0.02 at rest
  s->growth = 0;
  // Setup runs again because make already ran it with the default sizes.
  s->setup("");
  step(*s, 0.05f);
  const float h = 0.05f / 3;
  // One emission, at the second sub-step: the new particle aged one sub-step, the record it
  // pushed aged all three.
  EXPECT_NEAR(s->particles[0].age, h, 1e-6f);
  EXPECT_NEAR(s->particles[1].age, 3 * h, 1e-6f);
  // The interval is stored in the particle, where life_of reads it, so a later change of the
  // emitter does not alter the life of smoke already in the air.
  EXPECT_FLOAT_EQ(s->particles[0].interval, 0.02f);
  EXPECT_LT(std::fabs(s->particles[0].position.x), 0.0101f);  // within half the start size
  EXPECT_EQ(s->particles[2].position.y, -1000000.0f);         // parked records stay parked
}

// A start size of 0 drives the interval to its one-millisecond floor. The frame of 0.1 s is then
// split into 100 sub-steps of a millisecond, which keeps the work of one frame finite.
TEST_F(SmokeStep, TinyIntervalsAreBoundedToAHundredSubSteps) {
  auto s = make();
  s->start_size = 0;
  s->count = 256;
  s->setup("");
  step(*s, 0.1f);  // int(0.1 / 0) sub-steps without the bound
  // A hundred sub-steps of a millisecond emit at most every second one.
  int emitted = 0;
  // Parked particles lie at y -1000000, so any y above -1 marks one that was emitted.
  for (const smoke_particle& p : s->particles)
    if (p.position.y > -1) ++emitted;
  EXPECT_GE(emitted, 50);
  EXPECT_LE(emitted, 100);
  for (const smoke_particle& p : s->particles) EXPECT_TRUE(std::isfinite(p.position.x));
}

// Once emission stops, size and interval freeze while age and height go on changing. Particle 0
// can be followed by its index because nothing new is pushed in front of it.
TEST_F(SmokeStep, OnlyAnEmittingSmokeGrowsAndEmits) {
  auto s = make();
  s->growth = 1;
  step(*s, 0.1f, 10);
  const float interval = s->interval;
  const float size0 = s->particles[0].size, age0 = s->particles[0].age;
  const vec3 p0 = s->particles[0].position;
  s->emitting = false;
  // The large rise serves twice: it would alter a recomputed interval, and it shows that particles
  // already in flight follow the current rise, 99 x 0.5 s = 49.5 m.
  s->rise = 99;  // an interval recomputed now would change
  step(*s, 0.1f, 5);
  EXPECT_EQ(s->interval, interval);
  EXPECT_EQ(s->particles[0].size, size0);
  EXPECT_NEAR(s->particles[0].age, age0 + 0.5f, 1e-4f);
  EXPECT_NEAR(s->particles[0].position.y, p0.y + 99 * 0.5f, 1e-3f);  // no new particle took place 0
}

TEST_F(SmokeStep, WindAboveTheWaterCurrentBelow) {
  scene_proxie& w = g_scene_proxie;
  w.wind_x = 3, w.wind_z = 1;
  w.current_x = -1, w.current_z = -2;
  w.water_level = 10, w.origin_y = 2;  // rendered water line at y 8
  auto s = make({0, 5, 0});            // water line 3 m above the emitter
  // With emission off, particles 0 and 1 keep the slots and positions given to them below.
  s->emitting = false;
  s->rise = 1;
  s->particles[0].position = {0, 4, 0};  // above the line
  s->particles[1].position = {0, 2, 0};  // below it
  // In 0.1 s the upper particle drifts with the wind by 3 x 0.1 = 0.3 in x, the lower with the
  // current by -1 x 0.1 = -0.1. Both rise by 1 x 0.1, whichever side of the line they are on.
  step(*s, 0.1f);
  EXPECT_NEAR(s->particles[0].position.x, 0.3f, 1e-5f);
  EXPECT_NEAR(s->particles[0].position.z, 0.1f, 1e-5f);
  EXPECT_NEAR(s->particles[1].position.x, -0.1f, 1e-5f);
  EXPECT_NEAR(s->particles[1].position.z, -0.2f, 1e-5f);
  EXPECT_NEAR(s->particles[0].position.y, 4.1f, 1e-5f);
  EXPECT_NEAR(s->particles[1].position.y, 2.1f, 1e-5f);
}

// Particle positions are relative to the emitter. To stay put in the world while the emitter goes
// 1 m north, a particle's own z must fall by 1.
TEST_F(SmokeStep, AMovingEmitterLeavesItsParticlesBehind) {
  auto s = make();
  s->rise = 0;
  s->emitting = false;
  g_scene_proxie.sim_seconds = 0.1f;
  g_scene_proxie.origin_unchanged = true;
  step(*s, 0.1f);             // the first step records the position
  s->set_position(0, 0, 1);   // 10 m/s north
  // The move is measured before the next step, which then has the 1 m displacement to take off the
  // particles.
  s->update_displacement();
  const float z = s->particles[3].position.z;
  step(*s, 0.1f);
  EXPECT_NEAR(s->particles[3].position.z, z - 1.0f, 1e-4f);
}

TEST_F(SmokeStep, ASpawnedFireBurnsOutAfterAboutFiftySeconds) {
  // The scene service's fire of strength 1.
  auto s = std::make_unique<smoke>();
  s->rise = 5, s->start_size = 1, s->growth = 1, s->burn_rate = 0.05f, s->is_fire = true;
  s->set_color(191, 127, 127);
  s->setup("");
  int frames = 0;
  // The frame limit ends the loop if the fire fails to burn out; the check on the time below then
  // reports it.
  while (!s->remove_pending && frames < 10000) {
    step(*s, 0.1f);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.1f, 50.0f, 0.25f);
  // Start size over rise, 1 / 5, still holds when the fire has burnt out.
  EXPECT_FLOAT_EQ(s->interval, 0.2f);
}

TEST_F(SmokeStep, ColourRamps) {
  struct row {
    bool fire;
    float fade;
    bool drawn;
    std::uint32_t argb;
  };
  // A fire works from 512 x fade cut to an integer: 0.25 gives 128, or 0x80 in alpha and red,
  // while 10.5 / 512 gives 10, the lowest level drawn here, and 9.9 / 512 gives 9, which is not
  // drawn. Smoke keeps its own colour and takes 127 x fade as alpha, so 0.5 gives 63, or 0x3F.
  const row rows[] = {
      {true, 1, true, 0xFFFFFFFF},       {true, 0.5f, true, 0xFFFF8000},
      {true, 0.25f, true, 0x80800000},   {true, 9.9f / 512, false, 0},
      {true, 10.5f / 512, true, 0x0A0A0000}, {false, 1, true, 0x7F102030},
      {false, 0.5f, true, 0x3F102030},   {false, 0.07f, false, 0},
  };
  smoke plain, fire;
  plain.set_color(16, 32, 48);
  fire.is_fire = true;
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << (r.fire ? "fire " : "smoke ") << r.fade);
    std::uint32_t argb = 0;
    EXPECT_EQ((r.fire ? fire : plain).particle_color(r.fade, argb), r.drawn);
    // The colour counts only when the function returns true; a refused particle promises nothing
    // about argb.
    if (r.drawn) {
      EXPECT_EQ(argb, r.argb);
    }
  }
  plain.set_color(400, -3, 255);  // the stored colour is clamped when drawn
  std::uint32_t argb = 0;
  ASSERT_TRUE(plain.particle_color(1, argb));
  EXPECT_EQ(argb, 0x7FFF00FFu);
}

// The life is 25 x the interval, with the interval capped at 1 and the result kept at 0.1 s or
// more. An interval of 0.001 would give 0.025 s and is raised to 0.1.
TEST_F(SmokeStep, LifeTiesCountToInterval) {
  smoke s;
  smoke_particle p;
  p.interval = 0.2f;
  EXPECT_FLOAT_EQ(s.life_of(p), 25 * 0.2f);
  p.interval = 3;  // capped by the factor
  EXPECT_FLOAT_EQ(s.life_of(p), 25.0f);
  p.interval = 0.001f;
  EXPECT_FLOAT_EQ(s.life_of(p), 0.1f);
}

TEST_F(SmokeDraw, OneDrawOfCameraFacingQuadsWithTheStatesRestored) {
  auto s = make({0, 0, 20});
  s->count = 4;
  // Three seconds of stepping puts live particles into the ring, so there is something to draw.
  step(*s, 0.1f, 30);
  clear_log();
  s->render();
  const auto draws = lines("draw_primitive_from_memory ");
  ASSERT_EQ(draws.size(), 1u);
  // build_quads returns a vertex count, six to a quad. Calling it again with the same camera and
  // particles rebuilds the quads that render has just drawn, so the log can be checked against it.
  const int quads = s->build_quads(camera_heading) / 6;
  EXPECT_GT(quads, 0);
  // The logged numbers are the triangle-list type, two triangles a quad, and 24 bytes a vertex.
  EXPECT_EQ(draws[0], "draw_primitive_from_memory 4 " + std::to_string(2 * quads) + " 24");
  gfx::device& d = *g_app.device;
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::ambient_material_source), 0u);
  EXPECT_EQ(d.render_state(gfx::rs::ambient), 0u);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);

  // The quads face the camera (looking north): each lies in a plane of constant z through its
  // particle, with the particle's half-width.
  const auto& v = s->quad_vertices();
  for (int q = 0; q < quads; ++q) {
    // Vertices 0 and 3 of a quad are opposite corners, upper left and lower right. Equal
    // differences in x and y between them prove the quad square.
    const sprite_vertex& a = v[static_cast<std::size_t>(6 * q)];
    const sprite_vertex& b = v[static_cast<std::size_t>(6 * q + 3)];
    EXPECT_FLOAT_EQ(a.z, b.z);
    EXPECT_NEAR(b.x - a.x, a.y - b.y, 1e-4f);
  }
}

TEST_F(SmokeDraw, DrawingOrderAndSkippedPasses) {
  auto s = make({0, 0, 20});
  s->count = 3;
  for (int i = 0; i < 3; ++i) {
    s->particles[static_cast<std::size_t>(i)].age = 0;
    s->particles[static_cast<std::size_t>(i)].interval = 0.2f;
    s->particles[static_cast<std::size_t>(i)].size = 1;
    // The height equals the slot, so the first vertex tells which particle was drawn first. New
    // smoke enters at slot 0, which makes slot 2 the oldest: its top edge is at 2 + 1.
    s->particles[static_cast<std::size_t>(i)].position = {0, static_cast<float>(i), 0};
  }
  // Looking level, plain smoke draws the oldest first; looking down, the newest first.
  ASSERT_EQ(s->build_quads(camera_heading), 18);
  EXPECT_FLOAT_EQ(s->quad_vertices()[0].y, 2 + 1);
  place_camera({0, 30, 0}, {0, -1, 0.5f});
  ASSERT_EQ(s->build_quads(camera_heading), 18);
  EXPECT_FLOAT_EQ(s->quad_vertices()[0].y, 0 + 1);

  place_camera({0, 0, 0}, {0, 0, 1});
  struct row {
    const char* name;
    int render_pass, vehicle_pass;
    bool underwater;
    float water_level;
  };
  // One condition changes in each row while the others would let the smoke draw, so an empty log
  // can be put down to that condition. The emitter is at y 0, above the water at -1.
  const row skipped[] = {
      {"shadow-map pass", draw_pass::shadow_map, 0, false, 0},
      {"vehicle body pass", draw_pass::ordinary, 1, false, 0},
      {"bubbles above the water", draw_pass::ordinary, 0, true, -1},
  };
  for (const row& r : skipped) {
    SCOPED_TRACE(r.name);
    g_app.render_pass = r.render_pass;
    g_scene_proxie.vehicle_pass = r.vehicle_pass;
    g_scene_proxie.water_level = r.water_level;
    s->underwater = r.underwater;
    clear_log();
    s->render();
    EXPECT_TRUE(lines("draw_primitive_from_memory").empty());
  }
  // Bubbles under the water are drawn, and stepped in any case.
  g_app.render_pass = draw_pass::ordinary;
  g_scene_proxie.vehicle_pass = 0;
  // The smoke is still marked underwater from the last row, so raising the water above the emitter
  // is enough to bring the draw back.
  g_scene_proxie.water_level = 1;
  clear_log();
  s->render();
  EXPECT_EQ(lines("draw_primitive_from_memory").size(), 1u);
}

TEST_F(SmokeDraw, RayTest) {
  auto s = make({0, 0, 20});
  s->count = 2;
  s->particles[0] = {0, 1, 0, 0.2f, {0, 0, 0}};
  // This second quad lies 5 m up and reaches 1 m to each side, so the ray at height 0.3 can meet
  // the first one alone.
  s->particles[1] = {1, 1, 0, 0.2f, {0, 5, 0}};
  s->update_world();
  frame* hit = nullptr;
  float d = 0;
  // Through the first quad, from the south.
  ASSERT_TRUE(s->hit_ray({0, 0, 1}, {0.2f, 0.3f, 0}, hit, d));
  EXPECT_EQ(hit, s.get());
  // The distance comes back negated: the quad 20 m along the ray gives d = -20, while
  // pick_distance below holds +20.
  EXPECT_NEAR(-d, 20, 1e-3f);
  EXPECT_NEAR(length(g_scene_proxie.hit_normal), 1, 1e-5f);

  // Nearest-hit mode keeps the nearer hit and goes on.
  g_scene_proxie.pick_nearest = true;
  // The starting distance must exceed the expected 20, or the hit would not count as nearer.
  g_scene_proxie.pick_distance = 1000;
  hit = nullptr;
  s->hit_ray({0, 0, 1}, {0.2f, 0.3f, 0}, hit, d);
  EXPECT_EQ(hit, s.get());
  EXPECT_NEAR(g_scene_proxie.pick_distance, 20, 1e-3f);
  g_scene_proxie.pick_nearest = false;

  // A ray that passes farther than the radius (25 m here) is refused before the children: a
  // child smoke on the ray is not reached.
  smoke* child = nullptr;
  ASSERT_TRUE(create_smoke(s.get(), child));
  child->setup("");
  child->count = 1;
  child->particles[0] = {0, 5, 0, 0.2f, {0, 0, 0}};
  // The child sits 60 m to the side, in the ray's path but well outside its parent's 25 m.
  child->set_position(60, 0, 0);
  hit = nullptr;
  EXPECT_FALSE(s->hit_ray({0, 0, 1}, {60, 0, 0}, hit, d));
  EXPECT_EQ(hit, nullptr);
  // Asked directly, the child is hit by the same ray, so the miss above came from the parent's
  // radius check and not from the child.
  EXPECT_TRUE(child->hit_ray({0, 0, 1}, {60, 0, 0}, hit, d));
}

TEST_F(SmokeStep, FactoriesMakeOwnedNodes) {
  frame parent;
  smoke* s = nullptr;
  ASSERT_TRUE(create_smoke(&parent, s));
  EXPECT_TRUE(s->owned);
  EXPECT_EQ(s->parent, &parent);
  smoke* loose = nullptr;
  ASSERT_TRUE(create_smoke_unattached(loose));
  EXPECT_EQ(loose->parent, nullptr);
  // With no parent to release it, this smoke has to be deleted by the test.
  delete_frame(loose);
}

}  // namespace
