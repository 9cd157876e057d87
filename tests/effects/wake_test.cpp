// Wakes: the two kinds' buffers, the row list growing, fading and shrinking, the head's spread
// and opacity laws, drift and current, the texture wrap, the lift towards the camera's side, the
// drawing and its pass choice, the origin shift, and what a wake refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_world.h"
#include "effects/wake.h"
#include "support/record_app.h"

namespace {

class wake_test : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(32, 32);
  }
  std::unique_ptr<wake> make(bool stern, float spacing = 4, float half_width = 1) {
    auto w = std::make_unique<wake>();
    EXPECT_TRUE(w->setup(stern));
    w->row_spacing = spacing;
    w->half_width = half_width;
    return w;
  }
  // One frame of dt at `speed` m/s along the node's forward axis (north).
  static void step(wake& w, float speed, float dt = 0.05f) {
    g_scene_proxie.sim_seconds = dt;
    const vec3 at = w.get_position() + vec3{0, 0, speed * dt};
    w.set_position(at.x, at.y, at.z);
    w.displacement = {0, 0, speed * dt};
    w.frame_move();
  }
  std::vector<std::string> draws() const {
    std::vector<std::string> out;
    for (const std::string& l : device_log())
      if (l.rfind("draw_indexed_primitive ", 0) == 0) out.push_back(l);
    return out;
  }
  static vec3 at(const sprite_vertex& v) { return {v.x, v.y, v.z}; }
  effect_world world;
};

using WakeRows = wake_test;
using WakeDraw = wake_test;

TEST_F(WakeRows, SetupBuildsTheKindsBuffers) {
  auto s = make(true);
  EXPECT_EQ(s->type, frame::type_wake);
  EXPECT_TRUE(s->stern);
  EXPECT_EQ(s->vertex_count, 50);
  EXPECT_EQ(s->vertex_buffer->length(), 54u * 24);
  EXPECT_EQ(s->index_buffer->length(), 162u * 2);
  const std::uint32_t stern_first[] = {0, 1, 3, 3, 2, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->index_buffer->index(static_cast<std::uint32_t>(i)), stern_first[i]);
  EXPECT_EQ(s->index_buffer->index(143), 46u);  // the last pair's last index: a = 46
  EXPECT_EQ(s->vertex_data()[1].u, 1.0f);

  auto b = make(false);
  EXPECT_EQ(b->vertex_count, 100);
  EXPECT_EQ(b->vertex_buffer->length(), 108u * 24);
  const std::uint32_t bow_first[] = {0, 1, 5, 5, 4, 0, 2, 3, 6, 3, 7, 6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b->index_buffer->index(static_cast<std::uint32_t>(i)), bow_first[i]);
  EXPECT_EQ(b->vertex_data()[0].u, 1.0f);
  EXPECT_EQ(b->vertex_data()[3].u, 1.0f);
  EXPECT_EQ(b->vertex_data()[1].u, 0.0f);
}

TEST_F(WakeRows, HeadRowFollowsTheEmitterWithTheSpeedLaws) {
  struct row {
    bool stern;
    float speed, opacity, outer_speed;
  };
  // Stern at strength 1: opacity ln(1 + v), about 2.4 at 10 m/s, edges out at v / 4. Bow: edges
  // out at 0.63 v.
  for (const row& r : {row{true, 10, std::log(11.0f), 2.5f}, row{false, 10, std::log(11.0f), 6.3f},
                       row{true, 0, 0, 0}}) {
    SCOPED_TRACE(r.stern);
    auto w = make(r.stern);
    step(*w, r.speed);
    EXPECT_NEAR(w->speed, r.speed, 1e-3f);
    EXPECT_NEAR(w->rows[0].opacity, r.opacity, 1e-4f);
    // The node faces north: right is east, and the head's spread points west (inwards).
    EXPECT_NEAR(w->rows[0].spread_x, -r.outer_speed, 1e-3f);
    const sprite_vertex* v = w->vertex_data();
    EXPECT_NEAR(v[0].x, 1, 1e-5f);  // half-width to the right
    EXPECT_NEAR(v[1].x, r.stern ? -1 : 1, 1e-5f);
    EXPECT_NEAR(v[0].z, w->get_z(), 1e-4f);
  }
}

TEST_F(WakeRows, RowsGrowToTwentyFiveAndShrinkAsTheTailFades) {
  auto w = make(true, 2);
  int most = 0;
  for (int f = 0; f < 2000; ++f) {
    step(*w, 10);
    most = std::max(most, w->row_count);
    ASSERT_GE(w->row_count, 1);
    ASSERT_LE(w->row_count, 25);
    ASSERT_LT(w->texture_distance, 25.0f);
  }
  EXPECT_EQ(most, 25);
  EXPECT_FLOAT_EQ(w->radius, 25 * 2.0f);
  // Stopped: no more rows, the old ones only fade.
  const int rows = w->row_count;
  for (int f = 0; f < 100; ++f) step(*w, 0);
  EXPECT_EQ(w->row_count, rows);
  EXPECT_LT(w->rows[static_cast<std::size_t>(rows - 1)].opacity, 0.5f);
}

TEST_F(WakeRows, AtRestRowsOnlyDriftWithTheCurrentAndFade) {
  auto w = make(true);
  for (int f = 0; f < 40; ++f) step(*w, 5);
  const int rows = w->row_count;
  ASSERT_GE(rows, 3);
  g_scene_proxie.current_x = 1;
  const vec3 before = at(w->vertex_data()[4]);
  const float opacity = w->rows[2].opacity;
  step(*w, 0, 0.05f);
  EXPECT_EQ(w->row_count, rows);
  EXPECT_EQ(w->rows[0].opacity, 0.0f);  // ln 1
  EXPECT_EQ(w->rows[0].spread_x, 0.0f);
  EXPECT_NEAR(w->rows[2].opacity, opacity * (1 - 0.05f / 2), 1e-5f);
  const vec3 moved = at(w->vertex_data()[4]) - before;
  EXPECT_NEAR(moved.z, 0, 1e-5f);
  EXPECT_GT(moved.x, 0.05f * 1 - 0.05f * std::fabs(w->rows[2].spread_x) / (1 - 5 * 0.05f / 2) - 1e-4f);
}

TEST_F(WakeRows, ALongFrameFadesTheRowsWithoutTurningThemInsideOut) {
  for (bool stern : {true, false}) {
    SCOPED_TRACE(stern);
    auto w = make(stern, 1);
    for (int f = 0; f < 40; ++f) step(*w, 5);
    ASSERT_GE(w->row_count, 3);
    const float outward = w->rows[2].spread_x;  // the edges' sideways speed keeps its sign
    ASSERT_NE(outward, 0.0f);
    w->emitting = false;
    step(*w, 5, 2.0f);  // k = 2: the plain factors 1 - 5k, 1 - 2k and 1 - k would be negative
    EXPECT_EQ(w->rows[2].spread_x, 0.0f);
    EXPECT_EQ(w->rows[2].opacity, 0.0f);
    step(*w, 5, 0.05f);
    EXPECT_EQ(w->vertex_data()[stern ? 4 : 8].color >> 24, 0u);
  }
}

TEST_F(WakeRows, OutOfViewThenBackWithOneRowThatDrawsNothing) {
  auto w = make(true);
  for (int f = 0; f < 40; ++f) step(*w, 5);
  w->in_view = false;
  step(*w, 5);
  EXPECT_EQ(w->row_count, 0);
  EXPECT_EQ(w->next_row_distance, 0.0f);
  w->in_view = true;
  step(*w, 5);  // a spacing travelled at once: the wake starts with one row
  EXPECT_EQ(w->row_count, 1);
  EXPECT_EQ(w->next_row_distance, 4.0f);
  clear_device_log();
  w->render();
  EXPECT_TRUE(draws().empty());
}

TEST_F(WakeRows, TextureWrapsAfterTwentyFiveSpacings) {
  auto w = make(true, 1);
  w->texture_distance = 24.9f;
  const float v5 = w->vertex_data()[5].v;
  step(*w, 10, 0.05f);  // half a spacing more
  EXPECT_NEAR(w->texture_distance, 24.9f + 0.5f - 25, 1e-4f);
  EXPECT_NEAR(w->vertex_data()[5].v, v5 - 25, 1e-4f);
  EXPECT_NEAR(w->vertex_data()[0].v, w->texture_distance, 1e-6f);  // the new head
}

TEST_F(WakeRows, LiftTowardsTheCamerasSideOfTheSurface) {
  struct row {
    float camera_height, spacing, lift;
  };
  for (const row& r : {row{10, 4, 0.04f}, row{-5, 4, -0.04f}, row{0.5f, 400, 0.5f}, row{-30, 400, -1}}) {
    g_scene_proxie.camera_height_above_water = r.camera_height;
    auto w = make(true, r.spacing);
    step(*w, 5);
    EXPECT_NEAR(w->lift, r.lift, 1e-5f);
    EXPECT_NEAR(w->vertex_data()[0].y, r.lift, 1e-5f);  // water level 0
  }
  // The bow kind's outer edges lie on the water, the inner ones are lifted.
  g_scene_proxie.water_level = 3;
  auto b = make(false);
  for (int f = 0; f < 10; ++f) step(*b, 5);
  EXPECT_NEAR(b->vertex_data()[4].y, 3, 1e-5f);
  EXPECT_NEAR(b->vertex_data()[5].y, 3 + b->lift, 1e-5f);
}

TEST_F(WakeRows, DriftFallsOffBehindTheSternAndCarriesTheBow) {
  auto s = make(true);
  auto b = make(false);
  for (int f = 0; f < 40; ++f) step(*s, 5), step(*b, 5);
  s->drift = b->drift = {4, 0, 0};
  const vec3 s1 = at(s->vertex_data()[2]), s3 = at(s->vertex_data()[6]);
  const vec3 b1 = at(b->vertex_data()[5]), b3 = at(b->vertex_data()[13]);
  const float ds1 = s->rows[1].spread_x, ds3 = s->rows[3].spread_x;
  const float db1 = b->rows[1].spread_x, db3 = b->rows[3].spread_x;
  s->emitting = b->emitting = false;  // keep the rows in place
  step(*s, 0, 0.1f), step(*b, 0, 0.1f);
  EXPECT_NEAR(s->vertex_data()[2].x - s1.x, 0.1f * 0.8f * 4 - 0.1f * ds1, 1e-4f);
  EXPECT_NEAR(s->vertex_data()[6].x - s3.x, 0.1f * 0.8f * 0.8f * 0.8f * 4 - 0.1f * ds3, 1e-4f);
  EXPECT_NEAR(b->vertex_data()[5].x - b1.x, 0.1f * 4 - 0.25f * 0.1f * db1, 1e-4f);
  EXPECT_NEAR(b->vertex_data()[13].x - b3.x, 0.1f * 4 - 0.25f * 0.1f * db3, 1e-4f);
}

TEST_F(WakeRows, ARowSpacingThatIsNotPositiveLeavesTheWakeInert) {
  for (float spacing : {0.0f, -2.0f, NAN, INFINITY}) {
    SCOPED_TRACE(spacing);
    auto w = make(true, spacing);
    const std::size_t start = g_app.log_text.size();
    for (int f = 0; f < 5; ++f) step(*w, 10);
    EXPECT_EQ(w->row_count, 0);
    const std::string said = g_app.log_text.substr(start);
    const std::size_t first = said.find("has a row spacing of");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(said.find("has a row spacing of", first + 1), std::string::npos);  // once
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(std::isfinite(w->vertex_data()[i].x));
  }
}

TEST_F(WakeRows, AFailedSetupDoesNothing) {
  wake w;
  g_app.device.reset();
  EXPECT_FALSE(w.setup(true));
  w.row_spacing = 4;
  step(w, 10);
  w.render();
  w.shift_origin();
  EXPECT_EQ(w.vertex_buffer, nullptr);
}

TEST_F(WakeDraw, PrimitiveCountsPassChoiceAndOriginShift) {
  auto s = make(true);
  auto b = make(false);
  for (int f = 0; f < 12; ++f) step(*s, 10), step(*b, 10);
  ASSERT_GE(s->row_count, 2);
  clear_device_log();
  s->render();
  b->render();
  auto d = draws();
  ASSERT_EQ(d.size(), 2u);
  const auto n = static_cast<unsigned>(s->row_count), m = static_cast<unsigned>(b->row_count);
  EXPECT_EQ(d[0], "draw_indexed_primitive 4 0 0 " + std::to_string(2 * n) + " 0 " + std::to_string(2 * n - 2));
  EXPECT_EQ(d[1], "draw_indexed_primitive 4 0 0 " + std::to_string(4 * m) + " 0 " + std::to_string(4 * m - 4));
  gfx::device& dev = *g_app.device;
  EXPECT_EQ(dev.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(dev.render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(dev.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));

  // Drawn in the ordinary passes, or only into the shore-and-wake picture when the sea takes it.
  struct row {
    bool wake_mode, offscreen, drawn;
  };
  for (const row& r : {row{false, false, true}, row{false, true, false}, row{true, false, false}, row{true, true, true}}) {
    g_scene_proxie.waves_on = r.wake_mode;
    g_app.offscreen_pass = r.offscreen;
    clear_device_log();
    s->render();
    EXPECT_EQ(draws().size(), r.drawn ? 1u : 0u) << r.wake_mode << r.offscreen;
  }
  g_app.offscreen_pass = false;
  g_scene_proxie.waves_on = false;
  g_scene_proxie.vehicle_pass = 1;
  clear_device_log();
  s->render();
  EXPECT_TRUE(draws().empty());

  // The live vertices move with the origin.
  const vec3 before = at(s->vertex_data()[3]);
  g_scene_proxie.origin_shift = {10, 1, -5};
  s->shift_origin();
  EXPECT_EQ(at(s->vertex_data()[3]), (before - vec3{10, 1, -5}));
}

TEST_F(WakeDraw, OpacityFollowsTheDaylightUnlessTheSeaTakesThePicture) {
  auto w = make(true);
  for (int f = 0; f < 12; ++f) step(*w, 10);
  g_scene_proxie.light_color[1] = 0.5f;
  step(*w, 10);
  EXPECT_EQ(w->vertex_data()[2].color >> 24, 127u);  // opacity above 1 counts as 1
  g_scene_proxie.waves_on = true;
  step(*w, 10);
  EXPECT_EQ(w->vertex_data()[2].color >> 24, 255u);
}

}  // namespace
