#include "world/scene_proxie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/random.h"
#include "app/d3d_app.h"
#include "support/app_fixture.h"

namespace {

// A world context on a clock the test moves by hand.
class world_clock_test : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    saved_log_ = g_app.log_text;
    saved_max_step_ = g_app.max_step;
    g_app.max_step = 10;
    world_ = std::make_unique<scene_proxie>();
    world_->clock_source = [this] { return now_; };
  }
  void TearDown() override {
    g_app.log_text = saved_log_;
    g_app.max_step = saved_max_step_;
    null_window_test::TearDown();
  }
  // Frames of a steady length up to the given time.
  void run_frames(int frame_ms, std::int32_t until) {
    while (now_ + frame_ms <= until) {
      now_ += frame_ms;
      world_->update_clock();
    }
  }
  bool quit_posted() {
    platform::message m;
    while (platform::peek_message(m))
      if (m.id == platform::msg::quit) return true;
    return false;
  }

  std::unique_ptr<scene_proxie> world_;
  std::int32_t now_ = 0;
  std::string saved_log_;
  int saved_max_step_ = 10;
};

TEST_F(world_clock_test, FirstUpdateMeasuresFromTickZeroAndClampsTheStep) {
  struct row {
    std::int32_t first_tick;
    int fps;
    int sub_steps;
  } rows[] = {
      {1000000, 0, 2},  // long start-up: the rate reads 0; the 19 ms still in sub-steps of 10 ms at most
      {500, 20, 2},     // 1000 / (0.9 + 50) = 19.6 and ceil(19 / 10)
  };
  for (const auto& r : rows) {
    world_ = std::make_unique<scene_proxie>();
    world_->clock_source = [&] { return r.first_tick; };
    world_->update_clock();
    EXPECT_EQ(world_->now_ms, r.first_tick);
    EXPECT_FLOAT_EQ(world_->frame_seconds, 0.019f);  // 0.9 x 0.01 + 0.1 x 0.1
    EXPECT_FLOAT_EQ(world_->sim_seconds, 0.019f);
    EXPECT_EQ(world_->fps, r.fps);
    EXPECT_EQ(world_->sub_steps, r.sub_steps);
    EXPECT_FLOAT_EQ(world_->sub_step_seconds, 0.019f / static_cast<float>(r.sub_steps));
    EXPECT_EQ(world_->frame_count, 1);
  }
}

TEST_F(world_clock_test, SteadyFramesSettleOnTheRateAndPhysicsStep) {
  world_->sim_rate = 4;
  run_frames(40, 8000);
  EXPECT_NEAR(world_->frame_seconds, 0.04f, 1e-5f);
  EXPECT_NEAR(world_->sim_seconds, 0.16f, 1e-4f);
  EXPECT_EQ(world_->fps, 25);
  EXPECT_EQ(world_->sub_steps, 16);  // min(25 + 1, 160 ms / 10 ms)
  EXPECT_NEAR(world_->sub_step_seconds, 0.01f, 1e-5f);

  // A coarser physics step takes fewer sub-steps; a stopped simulation takes none.
  g_app.max_step = 20;
  run_frames(40, 8040);
  EXPECT_EQ(world_->sub_steps, 8);
  world_->sim_rate = 0;
  run_frames(40, 8080);
  EXPECT_EQ(world_->sub_steps, 0);
  EXPECT_EQ(world_->sub_step_seconds, 0.0f);

  // At five frames a second four times as fast: 400 ms a step in the ten sub-steps a 100 ms step
  // takes at 10 ms (the frame rate's own bound, 6, made them 67 ms long).
  g_app.max_step = 10;
  world_->sim_rate = 4;
  run_frames(200, 30000);
  EXPECT_EQ(world_->fps, 5);
  EXPECT_EQ(world_->sub_steps, 10);
  EXPECT_NEAR(world_->sub_step_seconds, 0.04f, 1e-5f);
}

// The rate reads the frames presented a second, to the nearest: frames of 59 ms and 60 ms make
// 16.8 a second, which the display counts as 17.
TEST_F(world_clock_test, FrameRateIsTheNearestWholeRate) {
  struct rate_case {
    int first_ms, second_ms, fps;
  } cases[] = {{59, 60, 17}, {60, 60, 17}, {62, 63, 16}, {40, 40, 25}, {9, 10, 105}};
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.first_ms);
    world_ = std::make_unique<scene_proxie>();
    now_ = 0;
    world_->clock_source = [this] { return now_; };
    for (int k = 0; k < 200; ++k) {
      const int ms = k % 2 ? c.second_ms : c.first_ms;
      run_frames(ms, now_ + ms);
    }
    EXPECT_EQ(world_->fps, c.fps);
  }
}

TEST_F(world_clock_test, StallsCountAtMostOneHundredMilliseconds) {
  run_frames(10, 1000);
  now_ += 5000;
  world_->update_clock();
  EXPECT_NEAR(world_->frame_seconds, 0.9f * 0.01f + 0.1f * 0.1f, 1e-5f);
  // The frame-rate average takes the whole stall.
  EXPECT_NEAR(world_->frame_ms, 0.9f * 10 + 500, 0.01f);
  EXPECT_EQ(world_->fps, 2);  // 1000 / 509
}

TEST_F(world_clock_test, TimeOfDayPassesMidnightIntoTheNextDate) {
  world_->time_of_day = 23.9f;
  world_->sim_rate = 100;
  run_frames(40, 2000);
  EXPECT_GT(world_->time_of_day, 23.9f);
  EXPECT_LT(world_->time_of_day, 24.0f);
  EXPECT_FLOAT_EQ(world_->date_value, 132.0f);

  run_frames(40, 5000);  // about 4 s at 100 times real time: 0.11 hours
  EXPECT_LT(world_->time_of_day, 0.1f);
  EXPECT_GE(world_->time_of_day, 0.0f);
  EXPECT_FLOAT_EQ(world_->date_value, 132.0f + 24.0f / 365.0f);
}

TEST_F(world_clock_test, LongPauseAtHighRateKeepsTheTimeOfDayWithinTheDay) {
  world_->time_of_day = 12;
  world_->sim_rate = 1024;
  run_frames(40, 40);
  now_ += 3 * 3600 * 1000;  // three hours without frames: 128 simulated days
  world_->update_clock();
  EXPECT_NEAR(world_->time_of_day, 12.0f, 0.01f);
  EXPECT_NEAR(world_->date_value, 132.0f + 128 * 24.0f / 365.0f, 0.01f);
}

TEST_F(world_clock_test, BackwardsTickIsLoggedQuitsAndStillGivesASaneStep) {
  run_frames(40, 4000);
  const float before = world_->frame_seconds;
  g_app.log_text.clear();
  now_ = 100;
  world_->update_clock();
  EXPECT_EQ(g_app.log_text, "Timer has looped, restart the program to avoid errors.\n");
  EXPECT_TRUE(quit_posted());
  EXPECT_EQ(world_->last_tick, 100);
  EXPECT_NEAR(world_->frame_seconds, 0.9f * before + 0.0001f, 1e-6f);
  EXPECT_EQ(world_->fps, 0);  // the average went below zero
  // Sub-steps of at most 10 ms, as many as a 100 ms step may take.
  EXPECT_EQ(world_->sub_steps, static_cast<int>(std::ceil(1000 * world_->frame_seconds / 10)));
  EXPECT_GT(world_->sub_step_seconds, 0.0f);

  // The time of day runs on from the new tick.
  world_->sim_rate = 3600;
  const float hour = world_->time_of_day;
  run_frames(40, 1200);
  EXPECT_GT(world_->time_of_day, hour + 0.9f);
}

TEST_F(world_clock_test, ReflectionCubeFollowsTheNightFlagOncePerChange) {
  std::vector<bool> loads;
  world_->reload_reflection_cube = [&](bool night) { loads.push_back(night); };
  run_frames(40, 40);
  world_->night = true;
  world_->night = false;  // toggled back within the frame
  run_frames(40, 80);
  EXPECT_TRUE(loads.empty());
  world_->night = true;
  run_frames(40, 200);
  EXPECT_EQ(loads, std::vector<bool>{true});
  world_->night = false;
  run_frames(40, 240);
  EXPECT_EQ(loads, (std::vector<bool>{true, false}));
}

TEST(MessageLog, KeepsTheNewest1024LinesNewestFirst) {
  auto world = std::make_unique<scene_proxie>();
  for (int i = 0; i < 1025; ++i) EXPECT_EQ(world->push_message("line " + std::to_string(i)), i + 1);
  EXPECT_EQ(world->message_count, 1025);
  EXPECT_STREQ(world->message_log[0], "line 1024");
  EXPECT_STREQ(world->message_log[1], "line 1023");
  EXPECT_STREQ(world->message_log[1023], "line 1");  // line 0 dropped

  world->push_message(std::string(300, 'a'));
  EXPECT_EQ(std::string(world->message_log[0]), std::string(127, 'a'));
  EXPECT_STREQ(world->message_log[1], "line 1024");

  world->clear_messages();
  EXPECT_EQ(world->message_count, 0);
  for (const auto& line : world->message_log) ASSERT_EQ(line[0], '\0');
}

TEST(WorldContext, BuffetTableTakesThreeDrawsPerCellZFirst) {
  seed_rand15(1);
  auto world = std::make_unique<scene_proxie>();
  random15 g(1);
  auto unit = [](int v) { return 1.0f - 2.0f * static_cast<float>(v) / 32767.0f; };
  const float z = unit(g.next()), y = unit(g.next()), x = unit(g.next());
  EXPECT_FLOAT_EQ(world->buffet_vectors[0][0].z, z);
  EXPECT_FLOAT_EQ(world->buffet_vectors[0][0].y, y);
  EXPECT_FLOAT_EQ(world->buffet_vectors[0][0].x, x);
  EXPECT_FLOAT_EQ(world->buffet_vectors[0][1].z, unit(g.next()));
  for (int i = 0; i < 100 * 100 * 3 - 5; ++i) g.next();
  EXPECT_FLOAT_EQ(world->buffet_vectors[99][99].x, unit(g.next()));
  // The shared generator moved on by exactly the table's draws.
  EXPECT_EQ(rand15(), g.next());
}

}  // namespace

namespace {

struct wind_case {
  const char* name;
  float speed, beta;
  float kept_beta, x, z;
};
void PrintTo(const wind_case& c, std::ostream* os) { *os << c.name; }

class WorldWind : public ::testing::TestWithParam<wind_case> {};

TEST_P(WorldWind, KeepsTheDirectionWithinATurnAndSetsTheVelocity) {
  const wind_case& c = GetParam();
  auto w = std::make_unique<scene_proxie>();
  w->set_wind(c.speed, c.beta);
  EXPECT_NEAR(w->wind_beta.load(), c.kept_beta, 1e-5f);
  EXPECT_FLOAT_EQ(w->wind_speed.load(), c.speed);
  EXPECT_NEAR(w->wind_x, c.x, 1e-4f);
  EXPECT_NEAR(w->wind_z, c.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(World, WorldWind,
                         ::testing::Values(wind_case{"North", 10, 0, 0, 0, 10},
                                           wind_case{"EastFromANegativeAngle", 4, -1.5f * pi, 0.5f * pi, 4, 0},
                                           wind_case{"MoreThanATurn", 2, 2 * pi + 1, 1, 2 * std::sin(1.0f), 2 * std::cos(1.0f)},
                                           wind_case{"NotANumber", 3, std::nanf(""), 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorldDate, ClockToTimeOfDayAndDate) {
  auto w = std::make_unique<scene_proxie>();
  w->set_date_from_clock(2006, 3, 2, 13, 30, 36);
  EXPECT_NEAR(w->time_of_day, 13.51f, 1e-5f);
  // Day 31 + 28 + 2 of the year, and one year past 2005.
  EXPECT_NEAR(w->date_value, 61.0f * 24.0f / 365.0f + 24.0f, 1e-4f);
}

}  // namespace
