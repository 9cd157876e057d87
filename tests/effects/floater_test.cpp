// The floater: its hull dimensions, the choice of water, ground and fall, and its motion
// against the physics computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <vector>

#include "effects/floater.h"
#include "world/scene_proxie.h"

namespace {

// Still water at `water` over flat ground at `ground`, in rendered metres, and the frame time;
// the world's answers are put back afterwards.
class floater_test : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_terrain_ = w.terrain_query;
    saved_water_ = w.water_query;
    saved_seconds_ = w.frame_seconds;
    w.terrain_query = [this](float, float) { return ground; };
    w.water_query = [this](float, float) { return water; };
    w.frame_seconds = 1.0f / 60;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.terrain_query = saved_terrain_;
    w.water_query = saved_water_;
    w.frame_seconds = saved_seconds_;
  }
  // A floater with a box of width x length (along x and z) at height y.
  static std::unique_ptr<floater> make(float width, float length, float rest, float y, bool use_mass = false) {
    auto f = std::make_unique<floater>();
    f->box_min = {-0.5f * width, -1, -0.5f * length};
    f->box_max = {0.5f * width, 1, 0.5f * length};
    f->rest_depth = rest;
    f->use_mass = use_mass;
    f->set_position(0, y, 0);
    return f;
  }
  static void run(floater& f, float seconds, float dt) {
    g_scene_proxie.frame_seconds = dt;
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) f.frame_move();
  }

  float ground = -100, water = 0;

 private:
  std::function<float(float, float)> saved_terrain_, saved_water_;
  float saved_seconds_ = 0.01f;
};

using FloaterDimensions = floater_test;
using FloaterMotion = floater_test;

TEST_F(FloaterDimensions, TheBoxAndRestDepthGiveImmersionAndMass) {
  struct row {
    const char* name;
    float width, length, rest;
    bool use_mass;
    float immersion, mass, w, l;
  };
  const row rows[] = {
      {"given mass, wide and long", 4, 10, 1, true, 0.6f, 1000, 4, 10},
      {"mass from the box", 2, 3, 0.2f, false, 0.5f, 3000, 2, 3},
      {"a small box counts as 1 x 1", 0.4f, 0.4f, 1, false, 1, 1000, 1, 1},
      {"a negative rest depth is its size", 2, 2, -2, false, 2, 8000, 2, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto f = make(r.width, r.length, r.rest, 0, r.use_mass);
    f->sample_hull();
    EXPECT_FLOAT_EQ(f->immersion, r.immersion);
    EXPECT_FLOAT_EQ(f->mass, r.mass);
    EXPECT_FLOAT_EQ(f->width, r.w);
    EXPECT_FLOAT_EQ(f->length, r.l);
    EXPECT_FLOAT_EQ(f->stiffness, f->mass * 9.81f / f->immersion);
    EXPECT_FLOAT_EQ(f->pitch_inertia, 0.25f * f->mass * r.l * r.l);
    EXPECT_FLOAT_EQ(f->max_depth, 6 * f->immersion + std::fabs(r.rest));
  }
}

TEST_F(FloaterMotion, ModesFollowTheSampledHull) {
  // Corners exactly at the surface are dry: the floater falls, and the water takes it once the
  // corners are under.
  auto f = make(2, 2, 1, 0);
  f->frame_move();
  EXPECT_FALSE(f->in_water);
  EXPECT_LT(f->get_local_y(), 0);
  EXPECT_LT(f->heave_velocity, 0);
  f->frame_move();
  EXPECT_TRUE(f->in_water);

  // Deep under water the buoyancy is capped at 50 m/s^2.
  auto deep = make(2, 2, 1, -100);
  deep->heave_damping = 0;
  deep->frame_move();
  EXPECT_FLOAT_EQ(deep->heave_acceleration, 50);

  // Buried under dry ground: capped at 50 too, and never pulled down.
  water = -50;
  ground = 0;
  auto buried = make(2, 2, 1, -10);
  buried->heave_damping = 0;
  buried->frame_move();
  EXPECT_TRUE(buried->on_ground);
  EXPECT_FALSE(buried->in_water);
  EXPECT_FLOAT_EQ(buried->heave_acceleration, 50);
  auto above = make(2, 2, 1, 10);
  above->frame_move();
  EXPECT_FALSE(above->on_ground);
  EXPECT_LT(above->heave_velocity, 0);  // falling

  // A disabled floater neither samples nor moves.
  auto off = make(2, 2, 1, 5);
  off->enabled = false;
  off->frame_move();
  EXPECT_FLOAT_EQ(off->get_local_y(), 5);
  EXPECT_FALSE(off->dimensions_computed);

  // The model below shows its box with the floater's.
  auto shown = make(2, 2, 1, -1);
  frame* model = nullptr;
  ASSERT_TRUE(create_frame(shown.get(), model, "model"));
  shown->show_box = true;
  shown->frame_move();
  EXPECT_TRUE(model->show_box);
}

TEST_F(FloaterMotion, DroppedAMetreAboveStillWaterSettlesAtItsRestDepth) {
  for (bool use_mass : {false, true}) {
    SCOPED_TRACE(use_mass ? "given mass" : "mass from the box");
    auto f = make(2, 3, 1, 1, use_mass);
    run(*f, 20, 1.0f / 60);
    EXPECT_NEAR(f->get_local_y(), -1, 0.01f);
  }
}

TEST_F(FloaterMotion, InShallowWaterItRestsOnTheBottom) {
  ground = -0.3f;  // 0.3 m of water, rest depth 1: the water counts as 1 m above the bottom
  auto f = make(2, 3, 1, 1);
  run(*f, 20, 1.0f / 60);
  EXPECT_NEAR(f->get_local_y(), ground + 1 - 1, 0.01f);
}

TEST_F(FloaterMotion, APitchedFloaterRightsItself) {
  for (bool use_mass : {false, true}) {
    SCOPED_TRACE(use_mass ? "given mass" : "mass from the box");
    auto f = make(4, 10, 1, -1, use_mass);
    f->set_orientation(0, 0.2f, 0);
    f->update_world();
    run(*f, 20, 1.0f / 60);
    EXPECT_LT(std::fabs(f->get_pitch()), 0.02f);
  }
}

// Thrown into a fast turn (6 rad/s in pitch and roll) the floater settles back near level at 10,
// 30 and 60 frames a second alike (the quadratic damping leaves a slow small rocking): the damping
// never overshoots, where the plain step flipped and grew the rates at 10 frames a second from
// 4 rad/s on.
TEST_F(FloaterMotion, AFastTurnSettlesLevelAtAnyFrameRate) {
  for (const float fps : {10.0f, 30.0f, 60.0f}) {
    for (const bool use_mass : {false, true}) {
      SCOPED_TRACE(testing::Message() << fps << " frames a second, " << (use_mass ? "given mass" : "mass from the box"));
      auto f = make(4, 10, 1, -1, use_mass);
      f->pitch_rate = 6;
      f->roll_rate = -6;
      float fastest = 0;
      g_scene_proxie.frame_seconds = 1 / fps;
      for (int i = 0; i < static_cast<int>(30 * fps); ++i) {
        f->frame_move();
        fastest = std::max({fastest, std::fabs(f->pitch_rate), std::fabs(f->roll_rate)});
      }
      EXPECT_LE(fastest, 6.0f) << "the rates only ever fall";
      EXPECT_LT(std::fabs(f->pitch_rate), 0.1f);
      EXPECT_LT(std::fabs(f->roll_rate), 0.1f);
      EXPECT_LT(std::fabs(f->get_pitch()), 0.1f);
      EXPECT_LT(std::fabs(f->get_roll()), 0.1f);
      EXPECT_NEAR(f->get_local_y(), -1, 0.05f);
    }
  }
}

// A step that leaves no number (a rate gone to none) puts the floater back where it stood before
// that step, at rest, and it floats on from there.
TEST_F(FloaterMotion, AStepThatLeavesNoNumberStartsAgainAtRest) {
  auto f = make(4, 10, 1, -1, true);
  f->set_orientation(0, 0.1f, 0);
  run(*f, 1, 1.0f / 60);
  const mat4 before = f->local;
  f->roll_rate = std::numeric_limits<float>::quiet_NaN();
  f->frame_move();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f->local.m[r][c], before.m[r][c]) << r << ", " << c;
  EXPECT_EQ(f->heave_velocity, 0);
  EXPECT_EQ(f->pitch_rate, 0);
  EXPECT_EQ(f->roll_rate, 0);
  run(*f, 20, 1.0f / 60);
  EXPECT_NEAR(f->get_local_y(), -1, 0.01f);
  EXPECT_LT(std::fabs(f->get_pitch()), 0.02f);
}

TEST_F(FloaterMotion, WithoutDampingItHeavesWithThePeriodOfItsStiffness) {
  auto f = make(2, 2, 1, -0.9f);  // 10 cm above its rest depth
  f->heave_damping = 0;
  const float dt = 1.0f / 240;
  g_scene_proxie.frame_seconds = dt;
  std::vector<float> upward;  // times the heave passes its rest depth going up
  float last = f->get_local_y() + 1;
  for (int i = 1; i <= 240 * 12; ++i) {
    f->frame_move();
    const float now = f->get_local_y() + 1;
    if (last < 0 && now >= 0) upward.push_back(static_cast<float>(i) * dt);
    last = now;
  }
  ASSERT_GE(upward.size(), 3u);
  const float period = (upward.back() - upward.front()) / static_cast<float>(upward.size() - 1);
  const float expected = 2 * 3.14159265f * std::sqrt(f->immersion / 9.81f);
  EXPECT_NEAR(period, expected, 0.05f * expected);
}

TEST_F(FloaterMotion, TheFactoryAttachesAnOwnedNode) {
  frame parent;
  floater* f = nullptr;
  ASSERT_TRUE(create_floater(&parent, f));
  EXPECT_EQ(f->parent, &parent);
  EXPECT_TRUE(f->owned);
  EXPECT_EQ(f->type, frame::type_floater);
  EXPECT_EQ(f->name, "floater");
}

}  // namespace
