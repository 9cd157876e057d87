// The world in real time at any frame rate, through the scene's frame update on a clock the test
// moves: the bundled launch at full ahead covers the same distance in a minute at 2, 5, 10 and 60
// frames a second, and the bundled jet on its automatic pilot flies its circuit at 2 and 5
// frames a second as it does at 60; frames slower than a second slow the world, and the status
// line says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/bundled_bay.h"
#include "support/temp_tree.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

class RealTime : public situation_vehicles_test {
 protected:
  // Frames at `fps` for `seconds` of clock (60 frames a second as the display gives them).
  static void run_at(bundled_bay& bay, int fps, int seconds) {
    if (fps == 60) bay.run(60 * seconds);
    else bay.run_frames_of(1000 / fps, fps * seconds);
  }
};

// A minute of the launch at full ahead from rest: the same way made at every frame rate, within
// 2 %. Below ten frames a second it made half the way or less (each frame's step held to 100 ms).
TEST_F(RealTime, TheLaunchMakesTheSameWayInAMinuteAtAnyFrameRate) {
  std::vector<float> way;
  for (const int fps : {60, 10, 5, 2}) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    const temp_tree folder;  // each run in a program folder of its own
    bundled_bay bay(s(), folder.root());
    vehicle& launch = launch_at_full_ahead();
    ASSERT_NE(launch.mass_frame, nullptr);
    const vec3 start = launch.mass_frame->get_position();
    run_at(bay, fps, 60);
    const vec3 end = launch.mass_frame->get_position();
    way.push_back(std::hypot(end.x - start.x, end.z - start.z));
    EXPECT_EQ(launch.crashed, 0);
  }
  ASSERT_GT(way[0], 100) << "under way";
  for (std::size_t i = 1; i < way.size(); ++i) EXPECT_NEAR(way[i], way[0], 0.02f * way[0]) << i;
}

// The bundled jet on its automatic pilot round the bay's circuit at 600 m, for two minutes at 60,
// 10, 5, 2 and 1 frames a second: its script takes it past mark after mark and it stays up, never exceeding
// its wing load or hitting the water. Below ten frames a second it flies as at 10 (its steps are
// those of ten frames a second, in sub-steps of the same length), within 5 % of that speed and
// 30 m of that height; it flew in slow motion, over-sped and went into the sea, and at one frame
// a second its sub-steps of 50 ms broke it up.
TEST_F(RealTime, TheJetKeepsItsCircuitAtAnyFrameRate) {
  float ten_low = 0, ten_fastest = 0;
  int ten_marks = 0;
  for (const int fps : {60, 10, 5, 2, 1}) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    const temp_tree folder;  // each run in a program folder of its own
    bundled_bay bay(s(), folder.root());
    s().apply_situation("situations\\Kestrel Bay.txt", *record_);
    vehicle* jet = named("jet");
    ASSERT_NE(jet, nullptr) << g_app.log_text;
    const int first = jet->script_record->current;
    float low = 1e9f, high = -1e9f, fastest = 0;
    for (int second = 0; second < 120; ++second) {
      run_at(bay, fps, 1);
      ASSERT_EQ(jet->crashed, 0) << second << " s: " << g_scene_proxie.status_text;
      low = std::min(low, jet->altitude);
      high = std::max(high, jet->altitude);
      fastest = std::max(fastest, jet->speed);
    }
    EXPECT_GE(jet->script_record->current, first + 8) << "on round the circuit";
    EXPECT_GT(low, 400);
    EXPECT_LT(high, 800);
    EXPECT_EQ(g_scene_proxie.status_text.find("Wing load exceeded"), std::string::npos) << g_scene_proxie.status_text;
    if (fps == 10) {
      ten_low = low, ten_fastest = fastest, ten_marks = jet->script_record->current;
    } else if (fps < 10) {
      EXPECT_NEAR(fastest, ten_fastest, 0.05f * ten_fastest);
      EXPECT_NEAR(low, ten_low, 30);
      EXPECT_NEAR(jet->script_record->current, ten_marks, 1);
    }
  }
}

// Frames of two seconds: each makes up one second of the launch's way, no more, and the status
// line says the world runs behind real time.
TEST_F(RealTime, FramesSlowerThanASecondSlowTheWorldAndTheStatusLineSaysSo) {
  bundled_bay bay(s(), tree.root());
  vehicle& launch = launch_at_full_ahead();
  run_at(bay, 10, 30);  // at its full speed
  g_scene_proxie.status_text.clear();
  const vec3 start = launch.mass_frame->get_position();
  bay.run_frames_of(2000, 10);
  const vec3 end = launch.mass_frame->get_position();
  const float made = std::hypot(end.x - start.x, end.z - start.z);
  EXPECT_NEAR(made, 10 * std::fabs(launch.speed), 0.1f * 10 * std::fabs(launch.speed));
  EXPECT_EQ(g_scene_proxie.status_text, "Slow frames: the simulation runs behind real time");
}


// A slow frame's steps after a shift of the floating origin (the camera put on a vehicle
// kilometres away): the first step is the one the shift lies before, and keeps the elements'
// speeds from before it; the catch-ups after it derive them from positions again, and what steps
// later in the frame (the scenery's objects, after the camera moved) finds the flag as the frame
// set it. Held for every step, the jet flew a second on stale wing speeds; set for the rest of the
// frame, a vehicle's next step counted the shift itself as motion.
TEST_F(RealTime, AShiftOfTheOriginLiesBehindTheFirstStepOfASlowFrameOnly) {
  scene_proxie& w = g_scene_proxie;
  const bool saved = w.origin_unchanged;
  for (const bool shifted : {true, false}) {
    SCOPED_TRACE(shifted ? "after a shift" : "no shift");
    s().passes.restart(1000);
    s().passes.plan(2000, 0.1f);  // a frame a second: nine catch-ups of 100 ms before its own step
    ASSERT_EQ(s().passes.catch_ups(), 9);
    w.origin_unchanged = !shifted;
    std::vector<bool> seen;
    s().each_step([&] { seen.push_back(w.origin_unchanged); });
    std::vector<bool> expected(10, true);
    expected[0] = !shifted;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(w.origin_unchanged, !shifted);
  }
  w.origin_unchanged = saved;
}

}  // namespace
