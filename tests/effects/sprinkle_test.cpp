// The sprinkle node: setup by kind, the four burst emitters, the burst step (fade, colours,
// gravity, ending and the flash light), the floating-origin shift, and bad burst settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effect_world.h"
#include "effects/sprinkle.h"
#include "platform/random.h"
#include "scene_graph/light.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A record device, the world fields the node reads, and the textures of every kind in a
// temporary working folder, told apart by their widths.
class sprinkle_test : public record_app_test {
 protected:
  // The world fields and the working folder must exist before the pictures are written and before
  // a setup loads them. Each picture is one row of opaque white, since its width alone identifies
  // it.
  void SetUp() override {
    record_app_test::SetUp();
    make_device(64, 64);
    world_ = std::make_unique<effect_world>();
    tree_ = std::make_unique<temp_tree>();
    for (const auto& [file, width] : picture_widths) write_picture(file, width, 1, std::vector<std::uint32_t>(width, ~0u));
    seed_rand15(11);
  }
  // Undoes the set-up in reverse order, so the folder and world fields go before the record device
  // that the base class made.
  void TearDown() override {
    tree_.reset();
    world_.reset();
    record_app_test::TearDown();
  }

  // The widths are all different, so a loaded texture can be traced to its file by width() without
  // comparing pixels.
  static constexpr std::pair<const char*, int> picture_widths[] = {
      {"graphics/flame.dds", 1}, {"graphics/splash.dds", 2},   {"graphics/blast.dds", 4},
      {"graphics/bsplash.dds", 8}, {"graphics/ssplash.dds", 16}, {"mine.dds", 32}};

  static int width_of(const gfx::texture_ptr& t) { return t ? t->width() : 0; }

  // A set-up burst of this kind, owned by the test.
  static std::unique_ptr<sprinkle> burst(sprinkle_kind kind, int count = 255, float energy = 25, float size = 1.5f) {
    // Count, energy and size are assigned before setup, which already uses energy to scatter the
    // points and size to shape the meshes. The burst is not yet thrown; the test calls an emitter
    // for that.
    auto s = std::make_unique<sprinkle>();
    s->count = count, s->energy = energy, s->size = size;
    EXPECT_TRUE(s->setup(nullptr, kind));
    return s;
  }
  static void step(sprinkle& s, float seconds, int frames = 1) {
    // Both clocks get the same value, because some parts of the node run on frame_seconds and
    // others on sim_seconds. Tests that need to tell them apart set the two themselves.
    g_scene_proxie.frame_seconds = seconds;
    g_scene_proxie.sim_seconds = seconds;
    for (int i = 0; i < frames; ++i) s.frame_move();
  }

  std::unique_ptr<effect_world> world_;
  std::unique_ptr<temp_tree> tree_;
};

// The draws of a render, in order.
std::vector<std::string> draws_of(const std::vector<std::string>& log) {
  // The prefix has no trailing space on purpose, so draws from the vertex buffer and draws from
  // memory are both kept, in their order.
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.rfind("draw_primitive", 0) == 0) out.push_back(l);
  return out;
}

using SprinkleSetup = sprinkle_test;
using SprinkleBurst = sprinkle_test;
using SprinkleSpray = sprinkle_test;
using SprinkleDraw = sprinkle_test;

// Streams over a ground of a chosen height, put back afterwards.
class SprinkleStream : public sprinkle_test {
 protected:
  void SetUp() override {
    sprinkle_test::SetUp();
    saved_query_ = g_scene_proxie.terrain_query;
    // The lambda captures the fixture and reads ground at the time of the call, so a test can
    // change the height after SetUp. It also means the query must not outlive the fixture.
    g_scene_proxie.terrain_query = [this](float, float) { return ground; };
  }
  void TearDown() override {
    // Put back first, while the fixture that the lambda points to is still whole.
    g_scene_proxie.terrain_query = saved_query_;
    sprinkle_test::TearDown();
  }
  float ground = -20;

 private:
  std::function<float(float, float)> saved_query_;
};

// ---- setup

TEST_F(SprinkleSetup, TexturesFollowTheKind) {
  struct row {
    sprinkle_kind kind;
    const char* file;
    int t0, t1, t2, t3;  // texture widths, 0 for none
    bool buffer;
  };
  using k = sprinkle_kind;
  // Widths name the files: flame_spray loads flame, splash twice and blast (1, 2, 2, 4), and
  // ignores a file passed to it, as the water kinds do. The two hull sprays are the kinds without
  // a vertex buffer, because they draw from memory.
  const row rows[] = {
      {k::smoke_burst, nullptr, 0, 0, 0, 0, true},   {k::splash, nullptr, 0, 0, 0, 0, true},
      {k::bow_spray, nullptr, 0, 0, 0, 0, false},    {k::side_spray, nullptr, 0, 0, 0, 0, false},
      {k::smoke_burst, "mine.dds", 32, 0, 0, 0, true}, {k::bow_spray, "mine.dds", 32, 0, 0, 0, false},
      {k::flame_spray, "mine.dds", 1, 2, 2, 4, true}, {k::flame_spray, nullptr, 1, 2, 2, 4, true},
      {k::water_drop, "mine.dds", 8, 16, 0, 0, true}, {k::water_cannon, nullptr, 8, 16, 0, 0, true},
      {k::none, "mine.dds", 32, 0, 0, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(r.kind) << " " << (r.file ? r.file : "null"));
    sprinkle s;
    ASSERT_TRUE(s.setup(r.file, r.kind));
    EXPECT_EQ(s.kind, r.kind);
    EXPECT_EQ(width_of(s.textures[0]), r.t0);
    EXPECT_EQ(width_of(s.textures[1]), r.t1);
    EXPECT_EQ(width_of(s.textures[2]), r.t2);
    EXPECT_EQ(width_of(s.textures[3]), r.t3);
    EXPECT_EQ(s.vertex_buffer != nullptr, r.buffer);
  }
}

TEST_F(SprinkleSetup, ANewSprinkleIsInertAndAPointBufferScattersWithinTheEnergy) {
  sprinkle s;
  EXPECT_EQ(s.kind, sprinkle_kind::none);
  EXPECT_EQ(s.type, frame::type_frame);
  EXPECT_FLOAT_EQ(s.spread.x, 0.35f);
  s.count = 40;
  // Kind none has no step of its own, so the count stays and the node does not ask to be removed,
  // even though nothing was thrown.
  step(s, 0.1f, 3);  // stepped as nothing
  EXPECT_EQ(s.count, 40);
  EXPECT_FALSE(s.remove_pending);

  s.energy = 3;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::splash));
  const color_vertex* p = s.points();
  ASSERT_NE(p, nullptr);
  float reach = 0;
  for (int i = 0; i < sprinkle::capacity; ++i) {
    reach = std::max({reach, std::fabs(p[i].x), std::fabs(p[i].y), std::fabs(p[i].z)});
    EXPECT_EQ(p[i].color, 0xFFFFFFFFu);
  }
  // The upper bound is the energy itself. The lower one shows that the scatter uses the full
  // range: among this many random coordinates the largest should come close to 3.
  EXPECT_LE(reach, 3.0f);
  EXPECT_GT(reach, 2.5f);

  s.energy = NAN;  // nothing that is not a number reaches the buffer
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::splash));
  for (int i = 0; i < sprinkle::capacity; ++i) EXPECT_TRUE(std::isfinite(s.points()[i].x));
}

// The flame buffer holds three quads (18 vertices), then 16 atlas cells at one size and the same
// 16 at twice that size: 18 + 96 + 96 = 210 vertices. Drawing picks its start vertex from this
// layout, so the order must not change.
TEST_F(SprinkleSetup, TheFlameMeshAndTheSprayCorners) {
  sprinkle f;
  f.size = 2;
  ASSERT_TRUE(f.setup(nullptr, sprinkle_kind::flame_spray));
  EXPECT_GE(f.vertex_buffer->length(), sprinkle::flame_vertices * sizeof(uv_vertex));
  const uv_vertex* v = f.flame_mesh();
  ASSERT_NE(v, nullptr);
  // The front cross-section takes u 0.25-0.75, v 0-0.5; the long quads v 0.5-1, z from -3a to a.
  EXPECT_FLOAT_EQ(v[0].x, -1); EXPECT_FLOAT_EQ(v[0].y, 1); EXPECT_FLOAT_EQ(v[0].u, 0.25f); EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[3].x, 1); EXPECT_FLOAT_EQ(v[3].u, 0.75f); EXPECT_FLOAT_EQ(v[3].v, 0.5f);
  EXPECT_FLOAT_EQ(v[6].z, 2); EXPECT_FLOAT_EQ(v[8].z, -6); EXPECT_FLOAT_EQ(v[9].v, 1);
  EXPECT_FLOAT_EQ(v[12].y, 1); EXPECT_FLOAT_EQ(v[12].z, -6); EXPECT_FLOAT_EQ(v[12].u, 0);
  // Atlas cell 6 (row 1, column 2): half size 5a, then the same cell of half size 10a.
  for (int base : {18, 114}) {
    // Six vertices a cell puts cell 6 at 36 past the base. In a 4 x 4 atlas it is row 1, column 2,
    // so its corner starts at u 2 / 4 and v 1 / 4.
    const uv_vertex* c = v + base + 6 * 6;
    const float h = base == 18 ? 10.0f : 20.0f;
    EXPECT_FLOAT_EQ(c[0].x, -h); EXPECT_FLOAT_EQ(c[0].y, h);
    EXPECT_FLOAT_EQ(c[0].u, 0.5f); EXPECT_FLOAT_EQ(c[0].v, 0.25f);
    EXPECT_FLOAT_EQ(c[3].u, 0.75f); EXPECT_FLOAT_EQ(c[3].v, 0.5f);
  }
  // Vertex 209 is the last one, in cell 15 at the larger size. Its u of 1 is the right edge of the
  // atlas and its v of 0.75 the top of the last row.
  EXPECT_FLOAT_EQ(v[209].x, 20); EXPECT_FLOAT_EQ(v[209].u, 1); EXPECT_FLOAT_EQ(v[209].v, 0.75f);

  sprinkle s;
  s.size = 4;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::bow_spray));
  // The corners reach half the size from the centre, 4 / 2 = 2. Corner 0 is the lower left with v
  // 1, as v runs downwards, and corner 3 the upper right.
  EXPECT_FLOAT_EQ(s.corner[0].x, -2); EXPECT_FLOAT_EQ(s.corner[0].y, -2); EXPECT_FLOAT_EQ(s.corner[0].v, 1);
  EXPECT_FLOAT_EQ(s.corner[3].x, 2); EXPECT_FLOAT_EQ(s.corner[3].y, 2); EXPECT_FLOAT_EQ(s.corner[3].u, 1);
  EXPECT_EQ(s.corner[2].color, 0xFFFFFFFFu);
}

// ---- emitters

TEST_F(SprinkleBurst, EachEmitterThrowsAsItsTableSays) {
  // An energy of 16 has an exact root of 4, far enough from 16 to tell a law that uses the energy
  // from one that uses its root.
  const float E = 16, root = 4;
  {
    auto s = burst(sprinkle_kind::splash, 64, E);
    s->emit_splash();
    EXPECT_FALSE(s->remove_when_done);
    EXPECT_FLOAT_EQ(s->damping, 5);
    EXPECT_FLOAT_EQ(s->intensity, 768);
    for (int i = 0; i < 64; ++i) {
      const vec3 v = s->velocity[static_cast<std::size_t>(i)];
      EXPECT_LE(v.y, 0.0f);  // downwards or level
      // The sideways limit is 0.25 x 2 x 4 = 2.
      EXPECT_LE(std::hypot(v.x, v.z), 0.25f * 2 * root + 1e-4f);
      // The points start at the node with colour 0, fully transparent, until the first step
      // colours them.
      EXPECT_EQ(s->points()[i].color, 0u);
      EXPECT_FLOAT_EQ(s->points()[i].x, 0);
    }
    EXPECT_EQ(s->velocity[64].y, 0.0f);  // beyond the count nothing is thrown
  }
  {
    auto s = burst(sprinkle_kind::smoke_burst, 128, E);
    // An emitter is expected to switch a finished node back on, since a kept burst ends by being
    // disabled.
    s->enabled = false;
    s->emit_explosion();
    EXPECT_TRUE(s->enabled);
    bool down = false, up = false;
    for (int i = 0; i < 128; ++i) {
      const float v = length(s->velocity[static_cast<std::size_t>(i)]);
      // The root law gives speeds from 5 x 4 = 20 to 10 x 4 = 40.
      EXPECT_GE(v, 5 * root - 1e-3f); EXPECT_LE(v, 10 * root + 1e-3f);
      (s->velocity[static_cast<std::size_t>(i)].y < 0 ? down : up) = true;
    }
    EXPECT_TRUE(down && up);  // all round
  }
  {
    auto s = burst(sprinkle_kind::smoke_burst, 128, E);
    const vec3 d = normalize(vec3{1, 1, 0});
    s->emit_directed(d);
    EXPECT_FLOAT_EQ(s->intensity, 768);
    for (int i = 0; i < 128; ++i) {
      const vec3 v = s->velocity[static_cast<std::size_t>(i)];
      // The range is 0.2 x 16 = 3.2 to 1.2 x 16 = 19.2; with the root it would end at 4.8.
      EXPECT_GE(length(v), 0.2f * E - 1e-3f); EXPECT_LE(length(v), 1.2f * E + 1e-3f);  // E itself, not its root
      // Each direction stays inside a cone of 0.15 radians, about 8.6 degrees, around d. The dot
      // product of unit vectors is the cosine of the angle, so a larger value means a narrower
      // cone.
      EXPECT_GT(dot(normalize(v), d), std::cos(0.15f));
    }
  }
  {
    auto s = burst(sprinkle_kind::splash, 255, E);
    s->spread = {0.5f, 0.7f, 0.5f};
    s->enabled = false;
    s->emit_burst();
    EXPECT_TRUE(s->enabled);
    for (int i = 0; i < 255; ++i) {
      const vec3 v = s->velocity[static_cast<std::size_t>(i)];
      EXPECT_GE(v.y, 0.0f);
      // The spread scales each axis separately: at most 0.5 x 10 x 4 = 20 sideways and 0.7 x 10 x
      // 4 = 28 upwards, with no particle thrown down.
      EXPECT_LE(std::hypot(v.x, v.z), 0.5f * 10 * root + 1e-3f);
      EXPECT_LE(v.y, 0.7f * 10 * root + 1e-3f);
    }
  }
}

TEST_F(SprinkleBurst, TheFirstExplosionLightsAFlashThatTheNextReuses) {
  auto s = burst(sprinkle_kind::smoke_burst);
  s->emit_explosion();
  light* flash = s->flash;
  ASSERT_NE(flash, nullptr);
  // Five times the starting intensity of 768 gives 3840, the same factor the step uses afterwards.
  EXPECT_FLOAT_EQ(flash->device_light.range, 3840);
  EXPECT_TRUE(flash->owned);
  step(*s, 0.05f);
  EXPECT_FLOAT_EQ(flash->device_light.range, 5 * s->intensity);  // shrinks with the burst

  step(*s, 0.05f, 400);  // faded
  EXPECT_TRUE(s->remove_pending);
  EXPECT_FALSE(flash->enabled);

  // The finished burst is revived by hand: the removal request is withdrawn before anything acts
  // on it, and the node is enabled again.
  s->remove_pending = false, s->enabled = true;
  s->emit_explosion();
  // The same pointer shows that the second explosion switched the old light on again instead of
  // adding another one to the node.
  EXPECT_EQ(s->flash, flash);
  EXPECT_TRUE(flash->enabled);
  step(*s, 0.05f);  // the range follows the new burst from its first step
  EXPECT_FLOAT_EQ(flash->device_light.range, 5 * s->intensity);
}

// ---- the burst step

TEST_F(SprinkleBurst, SmokeColoursRunFromWhiteToRedInStaggeredGroups) {
  struct row {
    float intensity;
    int group;
    std::uint32_t argb;
  };
  // Each group runs 64 behind the one before. An intensity of 384 in group 3 counts as 384 - 3 x
  // 64 = 192, or 0xC0 in alpha and red, with 192 - 128 = 64, or 0x40, in green. In group 2 an
  // intensity of 100 falls to -28 and is held at 0.
  for (const row& r : {row{768, 0, 0xFFFFFFFF}, row{384, 0, 0xFFFFFF80}, row{200, 0, 0xC8C84800},
                       row{384, 3, 0xC0C04000}, row{100, 2, 0x00000000}, row{NAN, 0, 0}, row{1e30f, 0, 0xFFFFFFFF}}) {
    SCOPED_TRACE(r.intensity);
    EXPECT_EQ(sprinkle::smoke_color(r.intensity, r.group), r.argb);
  }
  // The step colours particle i with group i mod 4 of the faded intensity.
  auto s = burst(sprinkle_kind::smoke_burst, 9, 100);
  s->emit_explosion();
  step(*s, 0.01f);
  // One step takes off the fraction 10 x dt / root of the energy. The energy is 100, so the
  // divisor is 10 and the intensity falls by one hundredth, from 768 to 760.32.
  const float faded = 768 * (1 - 10 * 0.01f / 10);
  EXPECT_FLOAT_EQ(s->intensity, faded);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s->points()[i].color, sprinkle::smoke_color(faded, i % 4)) << i;
}

TEST_F(SprinkleBurst, SplashesShareOneGreyFromTheLight) {
  EXPECT_EQ(sprinkle::splash_color(768, 0), 0xFFFFFFFFu);
  // Alpha is the intensity held to 0 to 255, so 100 gives 0x64 and -3 gives 0. The second argument
  // is the green of the light and sets the grey: 255 in darkness, 230 (0xE6) at full light.
  EXPECT_EQ(sprinkle::splash_color(100, 1), 0x64E6E6E6u);
  EXPECT_EQ(sprinkle::splash_color(-3, 1), 0x00E6E6E6u);
  for (float green : {0.0f, 1.0f}) {
    SCOPED_TRACE(green);
    g_scene_proxie.light_color[1] = green;
    auto s = burst(sprinkle_kind::splash, 30);
    s->emit_burst();
    step(*s, 0.02f);
    const std::uint32_t c = s->points()[0].color;
    EXPECT_EQ(c & 0xFF, green == 0 ? 255u : 230u);
    // After one step of 0.02 s the intensity is still 768 x 0.96, about 737, far above the 255
    // where alpha would begin to drop.
    EXPECT_EQ(c >> 24, 255u);
    for (int i = 1; i < 30; ++i) EXPECT_EQ(s->points()[i].color, c);
  }
}

TEST_F(SprinkleBurst, AnUndampedSplashParticleFollowsTheParabolaOfItsStartVelocity) {
  auto s = burst(sprinkle_kind::splash, 1, 400);
  s->emit_burst();
  // Without damping there is neither drag nor fading, so gravity alone shapes the path and the
  // burst cannot end during the thousand steps.
  s->damping = 0;
  // Read before the first step, because gravity changes the stored velocity from then on.
  const vec3 v0 = s->velocity[0];
  const float h = 0.001f, g = 9.81f;
  int n = 0;
  for (; n < 1000; ++n) step(*s, h);
  const float t = static_cast<float>(n) * h;
  const color_vertex p = s->points()[0];
  // The step moves by the velocity after gravity: the parabola lies h t g / 2 above it.
  EXPECT_NEAR(p.x, v0.x * t, 1e-3f * std::fabs(v0.x * t) + 1e-4f);
  EXPECT_NEAR(p.z, v0.z * t, 1e-3f * std::fabs(v0.z * t) + 1e-4f);
  // Over one second in steps of 0.001 s the gap to the parabola is about 0.0049. The tolerance
  // allows twice that plus a millimetre for the rounding of a thousand additions.
  EXPECT_NEAR(p.y, v0.y * t - 0.5f * g * t * t, 0.5f * g * h * t + 1e-3f);
  EXPECT_FLOAT_EQ(s->intensity, 768);
}

// Fading and ending must not depend on having particles; otherwise an empty burst would stay in
// the scene for good.
TEST_F(SprinkleBurst, ABurstOfNoParticlesOnlyFadesAndThenEnds) {
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove);
    auto s = burst(sprinkle_kind::smoke_burst, 0);
    s->emit_burst();
    // Set after the emitter has run, because an emitter may write this flag itself, as emit_splash
    // does when it clears it.
    s->remove_when_done = remove;
    step(*s, 0.1f);
    // With an energy of 25 the root is 5, so a step of 0.1 s leaves 1 - 10 x 0.1 / 5 = 0.8 of the
    // intensity.
    EXPECT_FLOAT_EQ(s->intensity, 768 * 0.8f);
    int frames = 1;
    while (s->enabled && !s->remove_pending && frames < 100) step(*s, 0.1f), ++frames;
    // The burst ends once its intensity drops below 1: 768 x 0.8^29 is about 1.19 and 768 x 0.8^30
    // about 0.95.
    EXPECT_EQ(frames, 30);  // 768 x 0.8^30 < 1 <= 768 x 0.8^29
    EXPECT_EQ(s->remove_pending, remove);
    EXPECT_EQ(s->enabled, remove);  // a kept burst is only disabled
  }
}

TEST_F(SprinkleBurst, OutOfViewABurstFadesFasterAndStandsStill) {
  auto s = burst(sprinkle_kind::splash, 20, 100);
  s->emit_burst();
  step(*s, 0.1f);
  const color_vertex before = s->points()[5];
  const float level = s->intensity;
  s->in_view = false;
  step(*s, 0.1f);
  // In view, an energy of 100 would leave 0.9 of the intensity in this step. Out of view the loss
  // doubles to 0.2, while the points are not moved.
  EXPECT_FLOAT_EQ(s->intensity, level * 0.8f);
  EXPECT_FLOAT_EQ(s->points()[5].y, before.y);
}

TEST_F(SprinkleBurst, BadCountsAndStrengthsStartNothingAndNeverReachTheBuffer) {
  using emit_fn = void (*)(sprinkle&);
  // Lambdas without captures convert to plain function pointers, so the four emitters can share
  // one loop. The directed one gets a direction that is not a number, which must spoil neither the
  // velocities nor the points.
  const emit_fn emitters[] = {[](sprinkle& s) { s.emit_splash(); }, [](sprinkle& s) { s.emit_explosion(); },
                              [](sprinkle& s) { s.emit_directed({NAN, 0, 1}); }, [](sprinkle& s) { s.emit_burst(); }};
  for (emit_fn emit : emitters) {
    for (int count : {-1, 100000}) {
      SCOPED_TRACE(count);
      auto s = burst(sprinkle_kind::smoke_burst, count);
      emit(*s);
      // A negative count becomes 0 and one that is too large becomes the capacity, so later loops
      // over count stay inside the arrays.
      EXPECT_EQ(s->count, count < 0 ? 0 : sprinkle::capacity);
      step(*s, 0.02f, 3);
      for (int i = 0; i < sprinkle::capacity; ++i) ASSERT_TRUE(finite(s->velocity[static_cast<std::size_t>(i)]));
    }
    for (float energy : {0.0f, -5.0f, NAN, 1e30f}) {
      for (float size : {1.5f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << energy << " " << size);
        // Remembering the length of the log lets the search below look at new text alone; the
        // message of an earlier case would otherwise be found again.
        const std::size_t log_start = g_app.log_text.size();
        auto s = burst(sprinkle_kind::splash, 255, energy, size);
        emit(*s);
        // 1e30 is finite and positive, so such a burst does start, and its points must still be
        // finite after the step.
        const bool starts = std::isfinite(energy) && energy > 0 && size > 0;
        EXPECT_EQ(s->count, starts ? 255 : 0);
        EXPECT_EQ(g_app.log_text.find("starts nothing", log_start) != std::string::npos, !starts);
        step(*s, 0.02f);
        if (!starts) {
          // How a refused burst ends depends on whether its emitter left it to be removed or kept:
          // either removal is requested or the node is disabled.
          EXPECT_TRUE(s->remove_pending || !s->enabled);  // ended
          EXPECT_EQ(s->flash, nullptr);
        }
        // The whole capacity is checked and not just the count, as one bad number in the unused
        // part of the buffer would count as a failure too.
        for (int i = 0; i < sprinkle::capacity; ++i) {
          const color_vertex& p = s->points()[i];
          ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        }
      }
    }
  }
}

// ---- the floating-origin shift

TEST_F(SprinkleBurst, AShiftMovesTheWorldPointsOfTheKindOnly) {
  const vec3 shift{1000, 2, -500};
  g_scene_proxie.origin_shift = shift;
  // A burst's points are a buffer of the node's own; a bow spray draws quads and has none.
  for (sprinkle_kind kind : {sprinkle_kind::smoke_burst, sprinkle_kind::bow_spray}) {
    const bool buffered = kind == sprinkle_kind::smoke_burst;
    SCOPED_TRACE(buffered ? "burst" : "bow spray");
    sprinkle s;
    s.energy = 5;
    ASSERT_TRUE(s.setup(nullptr, kind));
    // With a count of 10, slot 9 is the last to move and slot 10 the first left alone, which pins
    // the end of the loop from both sides.
    s.count = 10;
    ASSERT_EQ(s.points() != nullptr, buffered);
    const std::vector<color_vertex> before =
        buffered ? std::vector<color_vertex>(s.points(), s.points() + 512) : std::vector<color_vertex>{};
    s.shift_origin();
    // The shift is subtracted from world points: 0 - 1000 = -1000 in x and 0 + 500 = 500 in z.
    EXPECT_FLOAT_EQ(s.position[9].x, -1000); EXPECT_FLOAT_EQ(s.position2[9].z, 500);
    EXPECT_FLOAT_EQ(s.position[10].x, 0); EXPECT_FLOAT_EQ(s.position2[10].y, 0);
    if (buffered) { EXPECT_FLOAT_EQ(s.points()[3].x, before[3].x); }  // the burst's points stay with the node
  }
  // The streams' jet points and splash drops are world points too.
  for (sprinkle_kind kind : {sprinkle_kind::water_drop, sprinkle_kind::water_cannon}) {
    SCOPED_TRACE(static_cast<int>(kind));
    sprinkle s;
    ASSERT_TRUE(s.setup(nullptr, kind));
    // The two counts differ so that each array is seen to follow its own: the stream stops after
    // slot 2 and the splash drops after slot 6.
    s.count = 3, s.drop_count = 7;
    ASSERT_NE(s.points(), nullptr) << "the set-up made the point buffer";
    const color_vertex jet = s.points()[2], past = s.points()[3];
    s.shift_origin();
    EXPECT_FLOAT_EQ(s.position2[6].x, -1000); EXPECT_FLOAT_EQ(s.position2[7].x, 0);
    // The two kinds keep their stream in different places, water_drop in position and water_cannon
    // in the vertex buffer. A shift that handled one of them alone would make the other jump.
    if (kind == sprinkle_kind::water_drop) {
      EXPECT_FLOAT_EQ(s.position[2].y, -2); EXPECT_FLOAT_EQ(s.position[3].y, 0);
    } else {
      EXPECT_FLOAT_EQ(s.points()[2].x, jet.x - 1000); EXPECT_FLOAT_EQ(s.points()[3].x, past.x);
    }
  }
}

TEST_F(SprinkleBurst, CreatedOwnedUnderItsParentAndReleasedWithIt) {
  frame parent;
  sprinkle* s = nullptr;
  ASSERT_TRUE(create_sprinkle(&parent, s));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->owned);
  EXPECT_EQ(s->parent, &parent);
  s->energy = 4;
  ASSERT_TRUE(s->setup("mine.dds", sprinkle_kind::smoke_burst));
  s->count = 50;
  s->emit_explosion();
  ASSERT_NE(s->flash, nullptr);
  sprinkle* alone = nullptr;
  ASSERT_TRUE(create_sprinkle_unattached(alone));
  EXPECT_EQ(alone->parent, nullptr);
  EXPECT_TRUE(delete_frame(alone));
  // The flash is a child of the sprinkle, so it goes in the same release. The pointer s must not
  // be used after this.
  parent.release_children();  // deletes the owned sprinkle, its light and its resources
}

// ---- drawing

TEST_F(SprinkleDraw, BurstsDrawOnePointListOfSpritesAndPutTheStatesBack) {
  float fov = 0.8f;
  float* saved_fov = g_scene_proxie.camera_fov;
  // The world keeps a pointer to a local variable here, so the saved one has to be put back before
  // the test returns.
  g_scene_proxie.camera_fov = &fov;
  struct row {
    sprinkle_kind kind;
    float sprite;  // the point size the kind asks for
  };
  // The size divided by the field of view makes sprites larger when the view narrows. Smoke also
  // scales with its intensity, 0.005 x 768 x 1.5 / 0.8 = 7.2, while a splash has the fixed factor
  // 2 and gets 3.75.
  for (const row& r : {row{sprinkle_kind::smoke_burst, 0.005f * 768 * 1.5f / 0.8f}, row{sprinkle_kind::splash, 2 * 1.5f / 0.8f}}) {
    SCOPED_TRACE(static_cast<int>(r.kind));
    auto s = burst(r.kind, 200, 25, 1.5f);
    s->emit_burst();
    clear_device_log();
    s->render();
    std::vector<std::string> draws;
    for (const std::string& l : device_log())
      if (l.rfind("draw_primitive ", 0) == 0) draws.push_back(l);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], "draw_primitive 1 0 200");
    gfx::device& d = *g_app.device;
    // Render states are 32-bit integers, so the float size is stored as its bit pattern and has to
    // be compared in that form.
    EXPECT_EQ(d.render_state(gfx::rs::point_size), float_to_dword(r.sprite));
    EXPECT_EQ(d.render_state(gfx::rs::point_sprite_enable), 0u);
    EXPECT_EQ(d.render_state(gfx::rs::point_scale_enable), 0u);
    EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
    EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
    EXPECT_EQ(d.render_state(gfx::rs::ambient), 0u);

    // Not in the shadow pass, a vehicle's own pass, or with nothing to show.
    clear_device_log();
    g_scene_proxie.vehicle_pass = 1;
    s->render();
    // Each condition is undone before the next is tried, so the three renders are refused for
    // three separate reasons.
    g_scene_proxie.vehicle_pass = 0;
    g_app.render_pass = draw_pass::shadow_map;
    s->render();
    g_app.render_pass = draw_pass::ordinary;
    s->count = 0;
    s->render();
    for (const std::string& l : device_log()) EXPECT_NE(l.rfind("draw_primitive", 0), 0u) << l;
  }
  g_scene_proxie.camera_fov = saved_fov;
}

// ---- hull sprays

// A set-up hull spray at the origin, facing north, moving north at `speed` through still water
// over a frame of `seconds`.
std::unique_ptr<sprinkle> spray(sprinkle_kind kind, float speed, float seconds, float size = 0.5f) {
  // Builds a spray whose speed follows from its motion: the displacement is speed x seconds, and
  // update_spray divides it by sim_seconds again. The caller must leave sim_seconds alone until
  // then.
  auto s = std::make_unique<sprinkle>();
  s->size = size;
  EXPECT_TRUE(s->setup(nullptr, kind));
  s->emitting = true;
  s->world = mat4::identity();
  s->displacement = {0, 0, speed * seconds};
  g_scene_proxie.sim_seconds = seconds;
  return s;
}

TEST_F(SprinkleSpray, NothingIsThrownAtOrBelowTwoAndAHalfMetresASecond) {
  struct row {
    float speed;
    bool throws;
  };
  for (const row& r : {row{2.5f, false}, row{2.6f, true}, row{0, false}}) {
    SCOPED_TRACE(r.speed);
    // Half a second keeps the limit exact in floating point: 2.5 x 0.5 = 1.25, and 1.25 / 0.5 is
    // 2.5 again, so the first row tests the boundary itself.
    auto s = spray(sprinkle_kind::bow_spray, r.speed, 0.5f);
    s->update_spray();
    EXPECT_FLOAT_EQ(s->speed, r.speed);
    EXPECT_EQ(s->radius[0] > 0, r.throws);
    s->emitting = false;  // nor when the owner stops it, at any speed
    // A thrown particle has a radius above 0, so clearing the slot first lets the next update show
    // whether it threw anything.
    s->radius[0] = 0;
    s->update_spray();
    EXPECT_EQ(s->radius[0], 0.0f);
  }
}

TEST_F(SprinkleSpray, ThePairStartsAtTheWaterAndTheBowSprayThrowsItOutwards) {
  g_scene_proxie.water_level = 1.5f;
  for (sprinkle_kind kind : {sprinkle_kind::bow_spray, sprinkle_kind::side_spray}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto s = spray(kind, 10, 0.001f);  // one sub-step
    s->update_spray();
    const bool bow = kind == sprinkle_kind::bow_spray;
    EXPECT_EQ(s->position2[0], s->position2[1]);  // no gap: one point
    // A side spray starts half its size, 0.25, below the water and a bow spray right at it. Either
    // may then start up to 0.25 higher at random.
    const float base = bow ? 1.5f : 1.5f - 0.25f;
    EXPECT_GE(s->position2[0].y, base); EXPECT_LE(s->position2[0].y, base + 0.25f);
    // The bow pair separates sideways at the ship's speed, 10 to each side; the side spray gets no
    // sideways velocity.
    EXPECT_FLOAT_EQ(s->velocity[0].x, bow ? 10 : 0);
    EXPECT_FLOAT_EQ(s->velocity[1].x, bow ? -10 : 0);
    EXPECT_FLOAT_EQ(s->velocity[0].y, s->radius[0]);  // bigger particles go higher
    // The radius is random between half and one and a half times the size of 0.5.
    EXPECT_GE(s->radius[1], 0.25f); EXPECT_LE(s->radius[1], 0.75f);
    EXPECT_FLOAT_EQ(s->life[0], 256);  // fade_rate x alpha_gain: drawn with alpha 0 until it moves
  }
  auto s = spray(sprinkle_kind::bow_spray, 10, 0.001f);
  s->emitter_gap = 2;
  s->update_spray();
  // The pair stands a full gap apart in x, with particle 0 on the positive side.
  EXPECT_NEAR(s->position2[0].x - s->position2[1].x, 2, 1e-5f);
}

TEST_F(SprinkleSpray, SubStepsAreBoundedAndTheCountStaysWithinItsPool) {
  auto s = spray(sprinkle_kind::bow_spray, 40, 0.1f);
  s->spacing = 0;  // every frame takes the most sub-steps
  for (int frame = 0; frame < 60; ++frame) {
    s->update_spray();
    ASSERT_LE(s->count, sprinkle::spray_capacity);
    ASSERT_GE(s->count, 0);
  }
  for (int i = 0; i < s->count; ++i) ASSERT_TRUE(finite(s->position2[static_cast<std::size_t>(i)]));
  // Shows that the spray really filled up, since the limits above would also hold for one that
  // threw nothing.
  EXPECT_GT(s->count, 50);
  s->emitting = false;  // the particles die out
  for (int frame = 0; frame < 200; ++frame) s->update_spray();
  EXPECT_LE(s->count, 1);
  s->in_view = false;  // leaving the view empties it at once
  s->emitting = true;
  s->update_spray();
  EXPECT_EQ(s->count, 0);
}

TEST_F(SprinkleSpray, ASprayWithoutSizeThrowsNothing) {
  for (float size : {0.0f, -1.0f, NAN}) {
    SCOPED_TRACE(size);
    auto s = spray(sprinkle_kind::side_spray, 10, 0.1f, size);
    // Particles left from before must go as well: a size that is unusable empties the spray
    // instead of merely stopping new throws.
    s->count = 20;
    s->update_spray();
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->radius[0], 0.0f);
  }
}

// ---- weapon streams

TEST_F(SprinkleStream, TheLeadingDropMeetsTheHigherOfTheGroundAndTheWater) {
  struct row {
    float ground, water, origin_y, lead_y;
    bool hits;
    float surface;
  };
  // The surface is the higher of the ground and water_level - origin_y. In the third row that is 3
  // - 1 = 2 over a ground of -20, so a drop at 1.9 lands and one at 2.1 does not.
  for (const row& r : {row{5, 0, 0, 4.9f, true, 5}, row{5, 0, 0, 5.1f, false, 0}, row{-20, 3, 1, 1.9f, true, 2},
                       row{-20, 3, 1, 2.1f, false, 0}, row{1, 3, 0, 2.5f, true, 3}}) {
    SCOPED_TRACE(testing::Message() << r.ground << " " << r.water << " " << r.origin_y << " " << r.lead_y);
    ground = r.ground;
    g_scene_proxie.water_level = r.water, g_scene_proxie.origin_y = r.origin_y;
    // The step is so short that the drops hardly move, and the test height is the one set below.
    g_scene_proxie.sim_seconds = 1e-6f;
    for (sprinkle_kind kind : {sprinkle_kind::water_drop, sprinkle_kind::water_cannon}) {
      sprinkle s;
      s.size = 0.5f;
      ASSERT_TRUE(s.setup(nullptr, kind));
      s.count = 3;  // all three below or above: only the leading one is tested and consumed
      // The leading drop is the last in the array, as new ones enter at the front. The rising
      // radii identify it: 0.3 belongs to index 2.
      for (std::size_t i = 0; i < 3; ++i) s.position[i] = {7, r.lead_y, 9}, s.radius[i] = 0.1f * static_cast<float>(i + 1);
      if (kind == sprinkle_kind::water_cannon) {
        // The cannon's jet points live in the vertex buffer and not in position, so they have to
        // be written through a lock, which is released before the step.
        void* bits = nullptr;
        ASSERT_GE(s.vertex_buffer->lock(0, 0, bits), 0);
        for (int i = 0; i < 3; ++i) static_cast<color_vertex*>(bits)[i] = {7, r.lead_y, 9, ~0u};
        s.vertex_buffer->unlock();
      }
      s.frame_move();
      EXPECT_EQ(s.hit, r.hits);
      // One drop is consumed even though all three are past the surface, and it leaves one splash
      // drop behind.
      EXPECT_EQ(s.count, r.hits ? 2 : 3);
      EXPECT_EQ(s.drop_count, r.hits ? 1 : 0);
      if (!r.hits) continue;
      EXPECT_FLOAT_EQ(s.hit_point.y, r.surface);
      EXPECT_FLOAT_EQ(s.hit_point.x, 7);
      EXPECT_NEAR(s.position2[0].y, r.surface + 0.5f, 1e-3f);  // the splash drop starts a size above
      EXPECT_GE(s.velocity2[0].y, 0.0f);
      if (kind == sprinkle_kind::water_drop) { EXPECT_NEAR(s.last_drop_radius, 0.3f, 1e-5f); }
    }
  }
}

TEST_F(SprinkleStream, AFullSplashKeepsItsCountAndReplacesItsOldestDrop) {
  sprinkle s;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::water_drop));
  g_scene_proxie.sim_seconds = 1e-6f;
  s.count = 1, s.position[0] = {0, -1, 0};
  s.drop_count = sprinkle::stream_capacity;
  // The height carries the index, 100 + j, so a drop can be recognised after it has moved to
  // another slot.
  for (std::size_t j = 0; j < 512; ++j) s.position2[j] = {0, 100 + static_cast<float>(j), 0};
  s.frame_move();
  EXPECT_TRUE(s.hit);
  EXPECT_EQ(s.drop_count, sprinkle::stream_capacity);
  // The new drop takes slot 0 and the old slot 0, at height 100, moves to slot 1. The one in the
  // last slot falls out, so the count stays the same.
  EXPECT_NEAR(s.position2[1].y, 100, 1e-3f);  // the others moved up one place
}

TEST_F(SprinkleStream, StreamsEmitOnePerIntervalAndKeepTheirLimits) {
  struct row {
    sprinkle_kind kind;
    int most;
  };
  // The limits are one short of a power of two, 63 blobs or 511 drops. The 700 emissions below go
  // past either one, so the count is seen to stop there.
  for (const row& r : {row{sprinkle_kind::flame_spray, 63}, row{sprinkle_kind::water_drop, 511},
                       row{sprinkle_kind::water_cannon, 511}}) {
    SCOPED_TRACE(static_cast<int>(r.kind));
    sprinkle s;
    s.size = 0.1f;
    ASSERT_TRUE(s.setup(nullptr, r.kind));
    s.world = mat4::translation({0, 1000, 0});  // far above anything: nothing lands
    s.speed = 0, s.interval_ms = 10, s.emitting = true;
    // With steps this short, 700 frames last 0.07 s, too little for anything to fall far from its
    // height of 1000.
    g_scene_proxie.sim_seconds = 1e-4f, g_scene_proxie.frame_seconds = 1e-4f;
    for (int t = 1; t <= 700; ++t) {
      g_scene_proxie.now_ms = 11 * t;  // strictly after the interval
      s.emitted = false;
      s.frame_move();
      ASSERT_TRUE(s.emitted);
    }
    EXPECT_EQ(s.count, r.most);
    // Exactly 10 ms have passed since the last emission. The interval must be exceeded and not
    // just reached, so nothing comes out.
    g_scene_proxie.now_ms += 10;  // not after the next interval
    s.emitted = false;
    s.frame_move();
    EXPECT_FALSE(s.emitted);
  }
}

TEST_F(SprinkleStream, AFlameOutOfViewNeitherMovesNorEmits) {
  sprinkle s;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::flame_spray));
  // State 0 is a flying blob that moves by its velocity. State 1 is an impact, which uses the y of
  // its velocity as an animation clock.
  s.count = 2, s.velocity[0] = {0, 0, 30}, s.state[1] = 1;
  s.in_view = false, s.emitting = true;
  g_scene_proxie.now_ms = 1000;
  s.update_flame();
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.position2[0].z, 0.0f);
  s.in_view = true;
  // The different clocks separate the two motions: the blob flies 30 x 0.1 = 3 on sim_seconds and
  // the impact advances 24 x 0.5 = 12 on frame_seconds. The emission then shifts both up one slot.
  g_scene_proxie.frame_seconds = 0.5f, g_scene_proxie.sim_seconds = 0.1f;
  s.update_flame();
  EXPECT_EQ(s.count, 3);
  EXPECT_FLOAT_EQ(s.position2[1].z, 3);   // the blob flew and moved up one place
  EXPECT_FLOAT_EQ(s.velocity[2].y, 12);   // the impact's clock: 24 frames a second
}

TEST_F(SprinkleStream, AJetPointLandsWhereLinearDragUnderGravityPutsIt) {
  sprinkle s;
  s.size = 1e-4f;
  ASSERT_TRUE(s.setup(nullptr, sprinkle_kind::water_cannon));
  const float c = std::sqrt(0.5f);
  s.world = mat4::identity();
  // Row 2 is the forward axis in this row-vector layout and becomes (0, c, c). A speed of 30 thus
  // starts with about 21.2 both upwards and north.
  s.world.m[1][1] = c, s.world.m[1][2] = -c, s.world.m[2][1] = c, s.world.m[2][2] = c;  // 45 degrees up
  s.speed = 30, s.emitting = true;
  g_scene_proxie.water_level = 0, g_scene_proxie.origin_y = 0;
  const float h = 1e-4f;
  g_scene_proxie.sim_seconds = h, g_scene_proxie.frame_seconds = h;
  g_scene_proxie.now_ms = 1;
  s.frame_move();
  // Emission stops after one frame, so a single jet point is followed to its landing.
  s.emitting = false;
  int frames = 0;
  while (!s.hit && frames < 100000) s.frame_move(), ++frames;
  ASSERT_TRUE(s.hit);
  // v(t) = (v0 + g/k) e^(-kt) - g/k: the landing time solves y(t) = 0, then the range is x(t).
  const double k = 0.1, g = 9.81, v = 30 * std::sqrt(0.5);
  auto y = [&](double t) { return (v + g / k) / k * (1 - std::exp(-k * t)) - g / k * t; };
  double lo = 1, hi = 10;
  // Bisection for the landing time: y is positive at 1 s and negative at 10 s, and the conditional
  // picks which end moves to the middle. A hundred halvings narrow it to the precision of a
  // double.
  for (int i = 0; i < 100; ++i) (y(0.5 * (lo + hi)) > 0 ? lo : hi) = 0.5 * (lo + hi);
  const double range = v / k * (1 - std::exp(-k * lo));
  // The formula lands after about 4.05 s at roughly 71 m, so the tolerance of one percent allows
  // about 0.7 m for the stepping.
  EXPECT_NEAR(s.hit_point.z, range, 0.01 * range);
  EXPECT_NEAR(s.hit_point.x, 0, 1e-3);
}

TEST_F(SprinkleDraw, AHullSprayDrawsAQuadForEachLiveParticle) {
  auto s = std::make_unique<sprinkle>();
  s->size = 0.5f;
  ASSERT_TRUE(s->setup(nullptr, sprinkle_kind::bow_spray));
  s->emitting = true;
  s->displacement = {0, 0, 0.5f};
  g_scene_proxie.sim_seconds = 0.05f;  // 10 m/s
  s->update_spray();
  s->update_spray();
  ASSERT_GT(s->count, 2);
  // Slots 1 and 2 are altered below, and a live particle should remain beyond them.
  ASSERT_GT(s->count, 3);
  s->life[1] = -5;  // a dead one in the middle is skipped
  s->life[2] = 0;   // and one of no size left by a spray at rest
  clear_device_log();
  s->render();
  // The live quads go as one draw of world-space triangles, two a quad.
  const std::vector<std::string> draws = draws_of(device_log());
  ASSERT_EQ(draws.size(), 1u);
  // Two particles are skipped, leaving count - 2 quads of two triangles, with 24 bytes a vertex.
  EXPECT_EQ(draws[0], "draw_primitive_from_memory 4 " + std::to_string(2 * (s->count - 2)) + " 24");
  gfx::device& d = *g_app.device;
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::ambient), 0u);
}

// Flame blobs draw the three crossed quads; impacts their atlas cell by clock and state, up to the
// sixteenth frame; every state changed is put back.
TEST_F(SprinkleDraw, FlameBlobsAndImpactFramesDrawTheirCells) {
  auto s = std::make_unique<sprinkle>();
  s->size = 0.4f;
  ASSERT_TRUE(s->setup(nullptr, sprinkle_kind::flame_spray));
  s->in_view = true;
  struct blob {
    int state;
    float clock;
  };
  const blob blobs[] = {{0, 0}, {1, 3}, {2, 15.5f}, {3, 2}, {3, 16}, {1, -1}};
  s->count = 6;
  for (std::size_t i = 0; i < 6; ++i) {
    s->state[i] = blobs[i].state;
    s->velocity[i] = {0, blobs[i].clock, 0};
    s->position2[i] = {static_cast<float>(i), 0, 0};
  }
  clear_device_log();
  s->render();
  // Start vertices follow the mesh layout: the blob draws three quads from 0, clock 3 begins at 18
  // + 3 x 6 = 36, clock 15.5 is cut to cell 15 at 18 + 90 = 108, and state 3 takes the larger
  // cells from 114 + 2 x 6 = 126.
  const std::vector<std::string> expected = {"draw_primitive 4 0 6", "draw_primitive 4 36 2",
                                             "draw_primitive 4 108 2", "draw_primitive 4 126 2"};
  EXPECT_EQ(draws_of(device_log()), expected) << "frame 16 and a clock below 0 draw nothing";
  gfx::device& d = *g_app.device;
  EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::ambient), 0u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_color), g_app.fog_color);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
}

// Water drops draw a quad each, then the splash drops above the impact level; the jet is one point
// list; the splash drops' size follows the leading drop, or with none the last one consumed.
TEST_F(SprinkleDraw, WaterStreamsDrawTheirDropsJetAndSplashDrops) {
  float fov = 0.5f;
  float* saved_fov = g_scene_proxie.camera_fov;
  g_scene_proxie.camera_fov = &fov;
  const std::string quads = "draw_primitive_from_memory 4 6 24";  // three quads in one draw
  for (const sprinkle_kind kind : {sprinkle_kind::water_drop, sprinkle_kind::water_cannon}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto s = std::make_unique<sprinkle>();
    s->size = 0.5f;
    ASSERT_TRUE(s->setup(nullptr, kind));
    s->in_view = true;
    s->count = 3;
    for (std::size_t i = 0; i < 3; ++i) s->radius[i] = 0.1f * static_cast<float>(i + 1);
    s->drop_count = 4;
    // The height of the impact is the surface for the splash drops: of the four below, the one at
    // 0.5 lies under it and is left out, so three quads remain.
    s->hit_point = {0, 1, 0};
    for (std::size_t j = 0; j < 4; ++j) s->position2[j] = {0, j == 2 ? 0.5f : 2.0f, 0};  // one below the surface
    clear_device_log();
    s->render();
    const std::vector<std::string> expected = {
        kind == sprinkle_kind::water_drop ? quads : std::string("draw_primitive 1 0 3"),  // the drops or the jet
        quads};  // the splash drops above the surface
    EXPECT_EQ(draws_of(device_log()), expected);
    gfx::device& d = *g_app.device;
    // The jet's point size is 2 x size / field of view, here 2 x 0.5 / 0.5 = 2, compared as its
    // bit pattern.
    if (kind == sprinkle_kind::water_cannon) { EXPECT_EQ(d.render_state(gfx::rs::point_size), float_to_dword(2 * 0.5f / 0.5f)); }
    EXPECT_EQ(d.render_state(gfx::rs::alpha_ref), 1u);
    EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);
    EXPECT_EQ(d.render_state(gfx::rs::ambient), 0u);
    EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
    EXPECT_EQ(d.render_state(gfx::rs::point_sprite_enable), 0u);

    // For water drops it is 1.5 x the leading radius, 1.5 x 0.3 = 0.45. The cannon has no radius
    // for each drop and uses 3 x size = 1.5.
    const float lead = kind == sprinkle_kind::water_drop ? 1.5f * 0.3f : 3 * 0.5f;
    EXPECT_FLOAT_EQ(s->splash_half_size(), lead);
    // The stream has run out: the splash drops still show, sized from the last drop consumed.
    s->count = 0;
    // With the stream empty there is no leading drop to read, so the stored radius takes over: 1.5
    // x 0.4 = 0.6. The cannon's size does not depend on it and stays 1.5.
    s->last_drop_radius = 0.4f;
    EXPECT_FLOAT_EQ(s->splash_half_size(), kind == sprinkle_kind::water_drop ? 0.6f : 1.5f);
    clear_device_log();
    s->render();
    EXPECT_EQ(draws_of(device_log()), std::vector<std::string>{quads});
  }
  g_scene_proxie.camera_fov = saved_fov;
}

}  // namespace
