// The GPS unit's fix: the first one, the steps it counts and the origin jumps it does not, the
// track's spacing and its full end, the goto that follows the route in free camera and clears
// beyond a shrunk route, the leg and trip timers, and the 30 ms pacing on a clock that may go back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "navigation/gps_unit.h"
#include "scene_graph/camera.h"
#include "support/gps_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float metres_per_degree = 111120;

class GpsFix : public gps_test {
 protected:
  gps_unit u;
};

TEST_F(GpsFix, TheFirstFixTakesOnlyThePositionAndTheClock) {
  cam().look_heading = -0.5f;
  fix_at(u, {0.01f * metres_per_degree, 5, 0.02f * metres_per_degree}, 0);
  EXPECT_EQ(u.last_update, 1000);
  EXPECT_FLOAT_EQ(u.position.z, 0.02f * metres_per_degree);
  EXPECT_NEAR(u.longitude, 0.01f, 1e-6);
  EXPECT_NEAR(u.latitude, 0.02f, 1e-6);
  EXPECT_EQ(u.track_count, 0);
  EXPECT_NEAR(u.track[0].x, 0.01f, 1e-6);
  EXPECT_NEAR(u.track[0].y, 0.02f, 1e-6);
  EXPECT_EQ(u.track[0].color, u.track_color);
  EXPECT_EQ(u.speed, 0);
  EXPECT_EQ(u.trip, 0);
  EXPECT_EQ(u.heading, 0);
  EXPECT_FLOAT_EQ(u.source_heading, 0.5f) << "minus the camera's look heading";
}

TEST_F(GpsFix, StepsBelowHalfACellCountAndLargerOnesDoNot) {
  const struct {
    vec3 step;
    float trip, speed, heading;
  } cases[] = {
      // 10 m in 0.1 s towards 36.87 degrees (a tenth of 100 m/s goes into the smoothed speed).
      {{6, 0, 8}, 10, 10, std::atan2(6.0f, 8.0f)},
      {{0, 0, -499}, 499, 499, 3.1415927f},  // under the 1114 m spacing of 499 m/s
      // Half the camera's 1000 m origin cell: the origin moved, not the unit.
      {{0, 0, 500}, 0, 0, 0},
      {{0, 300, 400}, 0, 0, 0},  // the step counts upwards too
      // Under 0.1 m the course is the camera's own heading.
      {{0, 0.05f, 0}, 0.05f, 0.05f, 0.5f},
  };
  cam().look_heading = -0.5f;
  for (const auto& c : cases) {
    gps_unit fresh;
    fix_at(fresh, {100, 0, 100}, 0);
    fix_at(fresh, vec3{100, 0, 100} + c.step, 100);
    EXPECT_NEAR(fresh.trip, c.trip, 1e-3) << c.step.z;
    EXPECT_NEAR(fresh.speed, c.speed, 1e-3) << c.step.z;
    EXPECT_NEAR(fresh.heading, c.heading, 1e-5) << c.step.z;
    EXPECT_NEAR(fresh.track_distance, c.trip, 1e-3) << c.step.z;
    // The position and the live point follow in every case.
    EXPECT_FLOAT_EQ(fresh.position.z, 100 + c.step.z);
    EXPECT_EQ(fresh.track_count, 0);
    EXPECT_NEAR(fresh.track[0].y, (100 + c.step.z) / metres_per_degree, 1e-7);
  }
}

TEST_F(GpsFix, SimulatedTimeRunsWithTheRate) {
  g_scene_proxie.sim_rate = 4;
  fix_at(u, {0, 0, 0}, 0);
  fix_at(u, {0, 0, 40}, 100);  // 40 m in 0.4 simulated seconds
  EXPECT_NEAR(u.speed, 10, 1e-4);
}

TEST_F(GpsFix, TrackPointsAreSpacedByTheSpeed) {
  // 0.1 x speed^1.5 metres, at least 25: 25 m at 10 m/s (not 3.2), 100 m at 100 m/s.
  const struct {
    float speed;
    int before, after;  // 100 ms steps without a fixed point, and with one
  } cases[] = {{10, 24, 26}, {100, 9, 11}};
  for (const auto& c : cases) {
    gps_unit fresh;
    fix_at(fresh, {0, 0, 0}, 0);
    fresh.speed = c.speed;
    float z = 0;
    for (int i = 1; i <= c.after; ++i) {
      z += 0.1f * c.speed;
      fix_at(fresh, {0, 0, z}, 100);
      if (i == c.before) {
        EXPECT_EQ(fresh.track_count, 0) << c.speed;
      }
    }
    ASSERT_EQ(fresh.track_count, 1) << c.speed;
    EXPECT_NEAR(fresh.speed, c.speed, 0.01f);
    // The point fixed where the spacing was passed, the live one still on it.
    EXPECT_LT(fresh.track_distance, 0.1f * c.speed + 1e-3f);
    const float fixed_at = z - fresh.track_distance;
    EXPECT_NEAR(fresh.track[0].y, fixed_at / metres_per_degree, 1e-7) << c.speed;
    EXPECT_NEAR(fresh.track[1].y, z / metres_per_degree, 1e-7) << c.speed;
  }
}

TEST_F(GpsFix, TheNineHundredTwentyFifthPointDropsTheOldestHundred) {
  fix_at(u, {0, 0, 0}, 0);
  for (int i = 0; i < gps_unit::track_capacity; ++i) u.track[i].x = static_cast<float>(i);
  u.track_count = 924;
  u.track_distance = 24.5f;
  fix_at(u, {0, 0, 1}, 100);  // 25.5 m since the last point
  EXPECT_EQ(u.track_count, 825);
  EXPECT_EQ(u.track[0].x, 100);
  EXPECT_EQ(u.track[823].x, 923);
  // The point just fixed and the live point: both where the unit is.
  for (int i : {824, 825}) {
    EXPECT_EQ(u.track[i].x, 0) << i;
    EXPECT_NEAR(u.track[i].y, 1 / metres_per_degree, 1e-9) << i;
  }
}

TEST_F(GpsFix, InFreeCameraTheGotoStepsPastEachWaypointWithTheMarkSound) {
  counted_scene_sounds sounds;
  set_route({{0, 0.001f}, {0, 0.002f}});
  fix_at(u, {0, 0, 0}, 0);
  u.goto_index = 1;
  // North through A (111 m north) and B (222 m north) in 10 m steps.
  std::vector<int> gotos;
  for (int i = 0; i <= 40; ++i) {
    const int before = u.goto_index;
    fix_at(u, {0, 0, 10.0f * static_cast<float>(i)}, 100);
    if (u.goto_index != before) gotos.push_back(u.goto_index);
  }
  EXPECT_EQ(gotos, (std::vector<int>{2, 0})) << "to B once A fell behind, then none after the last";
  EXPECT_EQ(sounds.plays(8), 2);
}

TEST_F(GpsFix, WithAVehicleTheUnitFollowsTheVehiclesGotoAndNeverStepsItself) {
  counted_scene_sounds sounds;
  set_route({{0, 0.001f}, {0, 0.002f}});
  vehicle& v = make_current_vehicle();
  v.wpt_index = 1;
  v.heading = 1.25f;
  for (int i = 0; i <= 40; ++i) {
    v.mass_frame->set_position(0, 0, 10.0f * static_cast<float>(i));
    g_scene_proxie.now_ms += 100;
    u.update();
    ASSERT_EQ(u.goto_index, 1) << i;
  }
  EXPECT_EQ(sounds.plays(8), 0);
  EXPECT_FLOAT_EQ(u.source_heading, 1.25f);
  EXPECT_FLOAT_EQ(u.position.z, 400);
  v.wpt_index = 2;
  u.update();
  EXPECT_EQ(u.goto_index, 2);
}

TEST_F(GpsFix, AGotoBeyondAShrunkRouteClears) {
  set_route({{0, 0.001f}, {0, 0.002f}});
  fix_at(u, {0, 0, 0}, 0);
  u.goto_index = 3;
  fix_at(u, {0, 0, 1}, 100);
  EXPECT_EQ(u.goto_index, 0);
  // A vehicle's goto beyond the route clears the unit's, not the vehicle's.
  vehicle& v = make_current_vehicle();
  v.wpt_index = 5;
  fix_at(u, {0, 0, 2}, 100);
  EXPECT_EQ(u.goto_index, 0);
  EXPECT_EQ(v.wpt_index, 5);
}

TEST_F(GpsFix, TheGotoGivesDistanceAndBearingToItsWaypoint) {
  set_route({{0.003f, 0.004f}});  // 333.36 m east and 444.48 m north of the origin
  fix_at(u, {0, 0, 0}, 0);
  u.goto_index = 1;
  fix_at(u, {0, 0, 0}, 100);
  EXPECT_NEAR(u.goto_distance, 0.005f * metres_per_degree, 0.01f);
  EXPECT_NEAR(u.goto_bearing, std::atan2(3.0f, 4.0f), 1e-5);
}

TEST_F(GpsFix, TimersCountByTheGotoAndTheStopwatch) {
  set_route({{0, 0.01f}, {0, 0.02f}});
  const struct {
    int goto_index;
    bool running;
    float total, leg;  // after 1 s more
  } cases[] = {
      {0, false, 7, 0},  // stopped, no goto: TOTAL stands
      {0, true, 8, 0},   // running
      {1, false, 8, 4},  // a goto counts whether or not the timer runs
      {2, true, 8, 0},   // a new leg starts from 0
  };
  for (const auto& c : cases) {
    gps_unit fresh;
    fix_at(fresh, {0, 0, 0}, 0);
    fresh.goto_index = c.goto_index;
    fresh.leg_index = 1;
    fresh.running = c.running;
    fresh.total_time = 7;
    fresh.leg_time = 3;
    fix_at(fresh, {0, 0, 0}, 1000);
    EXPECT_NEAR(fresh.total_time, c.total, 1e-4) << c.goto_index << c.running;
    EXPECT_NEAR(fresh.leg_time, c.leg, 1e-4) << c.goto_index << c.running;
  }
}

TEST_F(GpsFix, FixesComeEvery30MsAndAtOnceAfterTheClockWentBack) {
  const struct {
    std::int32_t last, now;
    bool due;
  } cases[] = {
      {1000, 1030, false},
      {1000, 1031, true},
      {1000, 400, true},                  // a clock set back by a reload
      {0x7FFFFFF0, 12, true},             // the 31-bit clock wrapped
      {0x7FFFFFF0, 0x7FFFFFF0 + 5, false},
  };
  for (const auto& c : cases) {
    gps_unit fresh;
    fresh.last_update = c.last;
    EXPECT_EQ(fresh.fix_due(c.now), c.due) << c.last << " " << c.now;
  }
}

TEST_F(GpsFix, TheFrameStepFixesTheGlobalUnitAgainAfterTheClockWentBack) {
  const gps_unit saved = g_gps_unit;
  g_gps_unit = gps_unit{};
  fix_at(g_gps_unit, {0, 0, 0}, 0);
  g_scene_proxie.now_ms = 1020;
  cam().set_position(0, 0, 5);
  update_gps();
  EXPECT_EQ(g_gps_unit.position.z, 0) << "20 ms: not yet";
  g_scene_proxie.now_ms = 300;
  update_gps();
  EXPECT_EQ(g_gps_unit.position.z, 5);
  EXPECT_EQ(g_gps_unit.last_update, 300);
  EXPECT_EQ(g_gps_unit.trip, 5) << "the step counts; the time that went back adds none";
  EXPECT_EQ(g_gps_unit.speed, 0);
  g_gps_unit = saved;
}

}  // namespace
