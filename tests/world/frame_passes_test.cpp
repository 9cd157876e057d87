// The frame's catch-up steps: at any steady frame rate the frame's own step and its catch-ups
// together simulate the real time, each step at most 100 ms; beyond a second of real time a
// frame the world slows and says so every five seconds; a catch-up's clock in the world context.
#include "world/frame_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/d3d_app.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

namespace {

class frame_passes_test : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    saved_max_step_ = g_app.max_step;
    g_app.max_step = 10;
    world_ = std::make_unique<scene_proxie>();
    world_->clock_source = [this] { return now_; };
  }
  void TearDown() override {
    g_app.max_step = saved_max_step_;
    null_window_test::TearDown();
  }
  // One frame `ms` after the last, as the frame update plans it.
  void frame(int ms) {
    now_ += ms;
    world_->update_clock();
    passes_.plan(world_->now_ms, world_->frame_seconds.load());
  }

  std::unique_ptr<scene_proxie> world_;
  frame_passes passes_;
  std::int32_t now_ = 50000;

 private:
  int saved_max_step_ = 10;
};

using FramePasses = frame_passes_test;

// Steady frames of each length: a minute of them simulates a minute within 1 % (the clock's
// smoothing starts from its own first value), no step is longer than 100 ms, and from ten frames a
// second up the frame's own step is all there is.
TEST_F(FramePasses, AMinuteOfFramesAtAnyRateSimulatesAMinute) {
  for (const int ms : {16, 33, 50, 100, 143, 200, 333, 500, 1000}) {
    SCOPED_TRACE(testing::Message() << ms << " ms frames");
    passes_ = frame_passes{};
    world_ = std::make_unique<scene_proxie>();
    world_->clock_source = [this] { return now_; };
    frame(ms);  // the first frame starts the count
    double simulated = 0;
    float longest = 0;
    int catch_ups = 0;
    bool behind = false;
    const int frames = 60000 / ms;
    for (int i = 0; i < frames; ++i) {
      frame(ms);
      simulated += world_->frame_seconds.load();
      longest = std::max(longest, world_->frame_seconds.load());
      for (int k = 0; k < passes_.catch_ups(); ++k) {
        simulated += passes_.catch_up_seconds(k);
        longest = std::max(longest, passes_.catch_up_seconds(k));
      }
      if (i > frames / 2) catch_ups += passes_.catch_ups();
      behind = behind || passes_.fell_behind();
    }
    const double real = frames * ms / 1000.0;
    EXPECT_NEAR(simulated, real, 0.01 * real);
    EXPECT_LE(longest, 0.1f + 1e-6f);
    EXPECT_FALSE(behind);
    if (ms <= 100) { EXPECT_EQ(catch_ups, 0); }
    if (ms >= 200) { EXPECT_GE(catch_ups, (frames / 2 - 1) * (ms / 100 - 1)); }
  }
}

// Frames of two seconds make up one second each: the world runs at half speed, and says so on the
// first such frame and then every five seconds.
TEST_F(FramePasses, BeyondASecondAFrameTheWorldSlowsAndSaysSoEveryFiveSeconds) {
  frame(2000);
  double simulated = 0;
  int notices = 0;
  for (int i = 0; i < 15; ++i) {
    frame(2000);
    EXPECT_TRUE(passes_.fell_behind());
    simulated += world_->frame_seconds.load();
    for (int k = 0; k < passes_.catch_ups(); ++k) simulated += passes_.catch_up_seconds(k);
    notices += passes_.notice_due(world_->now_ms) ? 1 : 0;
  }
  // Each frame makes up its second, less what is under half a step.
  EXPECT_LE(simulated, 15.0 + 1e-3);
  EXPECT_GE(simulated, 15.0 * 0.95);
  EXPECT_EQ(notices, 5);  // 28 s of frames: a notice every 6 s (the first frame 5 s after the last)
  // Back at speed, nothing more is said.
  frame(50);
  EXPECT_FALSE(passes_.fell_behind());
  EXPECT_FALSE(passes_.notice_due(world_->now_ms));
}

// After a restart (a load that held the loop, a pause) nothing is owed: the next frame's own step
// is all; a tick that went back owes nothing either.
TEST_F(FramePasses, ARestartOrATickGoingBackOwesNothing) {
  frame(16);
  now_ += 30000;  // a load
  passes_.restart(now_);
  frame(16);
  EXPECT_EQ(passes_.catch_ups(), 0);
  EXPECT_FALSE(passes_.fell_behind());
  passes_.plan(now_ - 5000, world_->frame_seconds.load());
  EXPECT_EQ(passes_.catch_ups(), 0);
  EXPECT_FALSE(passes_.fell_behind());
}

// A catch-up's clock: its real and simulated seconds and sub-steps as the clock counts them (at
// most fps + 1 sub-steps, each of at most the step length), its moment before the frame's, and the
// frame's own clock back after.
TEST_F(FramePasses, ACatchUpStepPutsItsOwnClockIntoTheWorldAndTheFramesBackAfter) {
  for (int i = 0; i < 40; ++i) frame(250);
  ASSERT_EQ(passes_.catch_ups(), 2);  // 250 ms: the frame's own 100 ms and 150 ms more
  scene_proxie& w = *world_;
  w.sim_rate = 2;
  const float own = w.frame_seconds.load(), sim = w.sim_seconds, sub = w.sub_step_seconds;
  const int subs = w.sub_steps;
  const std::int32_t now = w.now_ms;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const float step = passes_.catch_up_seconds(k);
    {
      const catch_up_clock clock(w, passes_, k);
      EXPECT_FLOAT_EQ(w.frame_seconds.load(), step);
      EXPECT_FLOAT_EQ(w.sim_seconds, 2 * step);
      // Twice the real step simulated in sub-steps of 10 ms, no more than fps + 1 (5) or the
      // ten a 100 ms step takes.
      EXPECT_EQ(w.sub_steps, std::min(10, static_cast<int>(std::ceil(2 * step * 1000 / 10 - 1e-3f))));
      EXPECT_FLOAT_EQ(w.sub_step_seconds, 2 * step / static_cast<float>(w.sub_steps));
      EXPECT_EQ(w.now_ms, now - static_cast<std::int32_t>(std::lround(1000 * passes_.seconds_after(k))));
      EXPECT_LT(w.now_ms, now);
    }
    EXPECT_FLOAT_EQ(w.frame_seconds.load(), own);
    EXPECT_FLOAT_EQ(w.sim_seconds, sim);
    EXPECT_EQ(w.sub_steps, subs);
    EXPECT_FLOAT_EQ(w.sub_step_seconds, sub);
    EXPECT_EQ(w.now_ms, now);
  }
  // The first catch-up's moment comes before the second's.
  EXPECT_GT(passes_.seconds_after(0), passes_.seconds_after(1));
}

}  // namespace
