// The test track, run as the tool runs it: every scenario meets every expectation, the bounds are
// the physics of the fixtures' own values, and a second run of a scenario writes the same track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "vehicle/physics_world.h"
#include "world/scene_proxie.h"
#include "track/track_runner.h"

namespace {

constexpr double g = 9.81, pi = 3.14159265358979;

// A number of a fixture's vehicle.cfg, by its key.
double fixture_value(const std::string& folder, const std::string& key) {
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/vehicles/" + folder + "/vehicle.cfg");
  for (std::string line; std::getline(in, line);) {
    if (line.find("[" + key + "]") == std::string::npos) continue;
    std::istringstream words(line);
    double value = 0;
    if (words >> value) return value;
  }
  ADD_FAILURE() << "no [" << key << "] in " << folder;
  return 0;
}

class TestTrack : public ::testing::Test {
 protected:
  void SetUp() override { saved_log_ = g_app.log_text; }
  void TearDown() override { g_app.log_text = saved_log_; }

 private:
  std::string saved_log_;
};

TEST_F(TestTrack, EveryScenarioMeetsItsExpectationsAndRunsTheSameTwice) {
  std::map<std::string, double> bounds;
  for (const track::scenario& s : track::scenarios()) {
    SCOPED_TRACE(s.name);
    const track::run_result first = track::run_scenario(s, QUELMAR_FIXTURES);
    EXPECT_TRUE(first.loaded);
    for (const track::verdict& v : first.verdicts) {
      EXPECT_TRUE(v.passed) << v.expectation << ": " << v.measured << " against " << v.bound;
      bounds[s.name + ": " + v.expectation] = v.bound;
    }
    EXPECT_GT(first.track.size(), static_cast<std::size_t>(s.seconds / 0.2f));
    // A fresh scenario of the same name: its script keeps no state from the first run.
    for (const track::scenario& again : track::scenarios()) {
      if (again.name != s.name) continue;
      EXPECT_EQ(track::run_scenario(again, QUELMAR_FIXTURES).csv(), first.csv());
    }
  }

  // The bounds, worked out here from the fixtures' values.
  const double hull_speed = std::sqrt(g * fixture_value("skiff", "boat_length") / (2 * pi));
  EXPECT_NEAR(bounds["motor_boat: full ahead reaches the hull speed sqrt(g L / 2 pi) within 30 s (m/s)"], hull_speed,
              1e-4);
  const double reference =
      std::sqrt(g * fixture_value("trainer", "mass") / (0.6 * fixture_value("trainer", "wing_sur")));
  EXPECT_NEAR(bounds["airplane: it lifts off near its reference speed, not below 0.85 of it (m/s)"], 0.85 * reference,
              1e-3);
  EXPECT_NEAR(bounds["airplane: it lifts off near its reference speed, not above 1.3 of it (m/s)"], 1.3 * reference,
              1e-3);
}

TEST_F(TestTrack, ARunPutsBackWhatItChangedInTheProgram) {
  scene_proxie& w = g_scene_proxie;
  const std::string folder = std::filesystem::current_path().string();
  physics_world* const physics = g_physics_world;
  const float wind_x = w.wind_x, water_level = w.water_level, step = w.sub_step_seconds;
  const std::int32_t now = w.now_ms;
  const bool had_terrain = static_cast<bool>(w.terrain_query);
  frame** const managed = w.managed_group;
  const bool paused = g_app.paused;
  g_app.paused = true;  // the track runs regardless, and gives it back
  track::scenario s = track::scenarios().front();
  s.seconds = 1;
  EXPECT_TRUE(track::run_scenario(s, QUELMAR_FIXTURES).loaded);
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
  EXPECT_EQ(g_physics_world, physics);
  EXPECT_EQ(w.wind_x, wind_x);
  EXPECT_EQ(w.water_level, water_level);
  EXPECT_EQ(w.sub_step_seconds, step);
  EXPECT_EQ(w.now_ms, now);
  EXPECT_EQ(static_cast<bool>(w.terrain_query), had_terrain);
  EXPECT_EQ(w.managed_group, managed);
  EXPECT_TRUE(g_app.paused);
  g_app.paused = paused;
}

TEST_F(TestTrack, AFolderThatDoesNotLoadFailsItsRun) {
  track::scenario s;
  s.name = "nothing";
  s.folder = "no_such_vehicle";
  s.seconds = 1;
  const track::run_result r = track::run_scenario(s, QUELMAR_FIXTURES);
  EXPECT_FALSE(r.loaded);
  EXPECT_FALSE(r.passed());
  EXPECT_TRUE(r.track.empty());
}

}  // namespace
