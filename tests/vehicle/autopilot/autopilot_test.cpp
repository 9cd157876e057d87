// The automatic pilot's frame: the controller step, the heading error, the hold on the 31-bit
// clock, the heading chain, and the guidance (waypoint, upwind limit, ground and terrain
// avoidance, slope lift) against a shaped fake terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/clock.h"
#include "vehicle/physics/physics_world.h"
#include "support/autopilot_fixture.h"
#include "vehicle/autopilot/autopilot.h"

namespace {

using autopilot::gains;

class AutopilotFrame : public autopilot_test {};

TEST_F(AutopilotFrame, TheControllerStepStoresTheErrorItsRateAndItsHeldIntegral) {
  const struct {
    float previous, sum, error, step, limit;
    float rate, new_sum;
  } rows[] = {
      {0.1f, 0.5f, 0.3f, 0.02f, autopilot::no_limit, 10, 0.506f},
      {0.1f, 1.49f, 1.0f, 0.02f, 1.5f, 45, 1.5f},    // the integral stops at its bound
      {0.0f, -1.49f, -1.0f, 0.02f, 1.5f, -50, -1.5f},
      {0.1f, 0.5f, 0.3f, 0.0f, autopilot::no_limit, 7, 0.5f},    // no step: rate and sum kept
      {0.1f, 0.5f, 0.3f, -0.02f, autopilot::no_limit, 7, 0.5f},  // nor a negative one
  };
  for (const auto& r : rows) {
    for (const auto c : {autopilot::lateral, autopilot::longitudinal, autopilot::third}) {
      const int rate_at = static_cast<int>(vehicle::ap_lat_rate) + c, sum_at = static_cast<int>(vehicle::ap_lat_sum) + c;
      std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
      v->ap_state[c] = r.previous;
      v->ap_state[rate_at] = 7;
      v->ap_state[sum_at] = r.sum;
      const float out = autopilot::controller_step(*v, c, r.error, {2, -0.5f, 0.1f}, r.step, r.limit);
      SCOPED_TRACE(testing::Message() << "step " << r.step << " channel " << c);
      EXPECT_FLOAT_EQ(v->ap_state[c], r.error);
      EXPECT_NEAR(v->ap_state[rate_at], r.rate, 1e-3f);
      EXPECT_NEAR(v->ap_state[sum_at], r.new_sum, 1e-5f);
      EXPECT_NEAR(out, 2 * r.error - 0.5f * r.rate + 0.1f * r.new_sum, 1e-3f);
      // The other channels are untouched.
      float others = 0;
      for (int i = 0; i < vehicle::ap_channel_count; ++i)
        if (i % 3 != c) others += std::fabs(v->ap_state[i]);
      EXPECT_EQ(others, 0);
    }
  }
}

TEST_F(AutopilotFrame, TheHeadingErrorGoesTheShortWayRoundOneTurnAtMost) {
  const struct {
    float heading, set, limit;
    bool astern;
    float error;
  } rows[] = {
      {3.1f, -3.1f, 10, false, 0.0831853f},  // through +-pi, not -6.2
      {-3.1f, 3.1f, 10, false, -0.0831853f},
      {0, 7, 10, false, 0.716815f},  // one turn only
      {0, -7, 10, false, -0.716815f},
      {0, 2, 1.5f, false, 1.5f},  // the law's limit
      {0, -2, 1.5f, false, -1.5f},
      {0, 0.3f, 1.5f, true, -0.3f},  // astern the other way
  };
  for (const auto& r : rows) {
    v->heading = r.heading;
    v->ap_heading = r.set;
    EXPECT_NEAR(autopilot::heading_error(*v, r.limit, r.astern), r.error, 1e-5f) << r.heading << " to " << r.set;
  }
}

TEST_F(AutopilotFrame, AHoldRunsItsThreeSecondsAcrossTheClocksWrapAndAStaleStampIsNoHold) {
  constexpr std::int32_t wrap_edge = 0x7FFFFFFF;
  const struct {
    std::int32_t set_at, now;
    bool runs;
  } rows[] = {
      {100000, 100000, true},
      {100000, 102999, true},
      {100000, 103000, false},
      {wrap_edge - 1000, wrap_edge, true},                                   // the hold ends after the wrap
      {wrap_edge - 1000, platform::tick_after(wrap_edge - 1000, 2999), true},
      {wrap_edge - 1000, platform::tick_after(wrap_edge - 1000, 3000), false},
      {wrap_edge - 5000, platform::tick_after(wrap_edge - 5000, 6000), false},  // not frozen by it
  };
  for (const auto& r : rows) {
    const std::int32_t until = platform::tick_after(r.set_at, autopilot::avoid_hold_ms);
    EXPECT_EQ(autopilot::hold_runs(r.now, until), r.runs) << r.set_at << " at " << r.now;
  }
  // A vehicle that never avoided holds 0: half a wrap later that is no hold.
  EXPECT_FALSE(autopilot::hold_runs(0x50000000, 0));
  EXPECT_FALSE(autopilot::hold_runs(0x3FFFFFFF, 0));
}

TEST_F(AutopilotFrame, TheAircraftChainStopsAtItsFirstTrueSource) {
  // Every source would answer: the waypoint with its course, the lift with the heading.
  v->ap_flags = autopilot::navigate | autopilot::seek_lift | autopilot::hold_heading;
  v->wpt_index = 1;
  v->wpt_course = 1.0f;
  v->heading = 0.2f;
  v->ap_heading = -0.7f;
  // The avoidance answered: neither the waypoint nor the lift is asked.
  EXPECT_TRUE(autopilot::aircraft_heading_chain(*v, true));
  EXPECT_FLOAT_EQ(v->ap_heading, -0.7f);
  // Then the waypoint, and the lift is not asked.
  EXPECT_TRUE(autopilot::aircraft_heading_chain(*v, false));
  EXPECT_FLOAT_EQ(v->ap_heading, 1.0f);
  // Without a waypoint the lift sets it (no slope: straight on).
  v->wpt_index = 0;
  EXPECT_TRUE(autopilot::aircraft_heading_chain(*v, false));
  EXPECT_FLOAT_EQ(v->ap_heading, 0.2f);
  // "HDG" alone holds the set point as it is.
  v->ap_flags = autopilot::hold_heading;
  v->ap_heading = -0.7f;
  EXPECT_TRUE(autopilot::aircraft_heading_chain(*v, false));
  EXPECT_FLOAT_EQ(v->ap_heading, -0.7f);
  v->ap_flags = 0;
  EXPECT_FALSE(autopilot::aircraft_heading_chain(*v, false));
}

TEST_F(AutopilotFrame, TheBrakeAndThrottlePairBrakesInProportionUpToFullFriction) {
  const struct {
    float u, max_kf;
    float brake, throttle;
  } rows[] = {
      {-0.3f, 0.75f, 0.3f, -0.3f},  // the law clamps the throttle to 0 at its end
      {-0.3f, 0.2f, 0.2f, -0.3f},
      {0.4f, 0.75f, 0, 0.4f},
      {0, 0.75f, 0, 0},
  };
  for (const auto& r : rows) {
    v->gear_max_kf = r.max_kf;
    v->parking_brake = 1;
    v->throttle_set = 0;
    autopilot::brake_and_throttle(*v, r.u);
    EXPECT_FLOAT_EQ(v->brake, r.brake) << r.u;
    EXPECT_FLOAT_EQ(v->throttle, r.throttle) << r.u;
    EXPECT_EQ(v->throttle_set, 1);
    EXPECT_EQ(v->parking_brake, 0);
  }
}

// The program's own step table runs the law of the vehicle's type on the program's world.
TEST_F(AutopilotFrame, TheProgramsStepRunsTheLawOfTheVehiclesType) {
  physics_world* const saved = g_physics_world;
  g_physics_world = &world;
  for (const std::int32_t type : {vehicle_type::balloon, vehicle_type::land, vehicle_type::boat, vehicle_type::sub}) {
    for (const std::uint8_t engaged : {0, 1}) {
      v->type = type;
      place(0, 0, 0, 0);
      v->auto_pilot = engaged;
      v->ap_flags = autopilot::hold_heading;
      v->ap_heading = 0.5f;
      v->stick_x = 0;
      v->stick_x_set = 0;
      v->ap_state[vehicle::ap_lat_error] = 0.5f;  // no kick of the rate term
      v->step();
      EXPECT_EQ(v->stick_x_set, engaged) << type;
      EXPECT_EQ(v->stick_x > 0, engaged != 0) << type;
    }
  }
  g_physics_world = saved;
}

class AutopilotGuidance : public autopilot_test {};

TEST_F(AutopilotGuidance, NavTakesTheWaypointsCourseOnlyWhileOneIsFollowed) {
  const struct {
    std::int32_t flags, index;
    bool answer;
    float heading;
  } rows[] = {
      {autopilot::navigate, 2, true, 1.25f},
      {autopilot::navigate, 0, false, -0.5f},
      {autopilot::hold_heading, 2, false, -0.5f},
  };
  for (const auto& r : rows) {
    v->ap_flags = r.flags;
    v->wpt_index = r.index;
    v->wpt_course = 1.25f;
    v->ap_heading = -0.5f;
    EXPECT_EQ(v->take_target_heading(), r.answer);
    EXPECT_FLOAT_EQ(v->ap_heading, r.heading);
  }
}

TEST_F(AutopilotGuidance, ASailingBoatIntoTheWindIsSentToTheEdgeOfTheNoGoZone) {
  // The wind blows toward the south: it comes from heading 0.
  g_scene_proxie.wind_beta = pi;
  const struct {
    const char* what;
    std::int32_t sails, option, engine;
    float heading;
    std::int32_t flags;
    float course;
    bool answer;
    float set;
  } rows[] = {
      {"straight into it: d = 0 counts as positive", 1, 1, 0, 0, 0, 0, true, 0.8f},
      {"left of the wind, its own edge", 1, 1, 0, -0.3f, 0, 0, true, -0.8f},
      {"right of the wind, its own edge", 1, 1, 0, 0.5f, 0, 0, true, 0.8f},
      {"outside the zone", 1, 1, 0, 0.9f, 0, 0, false, 9},
      {"the waypoint outside, on the other side", 1, 1, 0, 0.3f, autopilot::navigate, -1.2f, true, -0.8f},
      {"the waypoint inside the zone: own side", 1, 1, 0, -0.3f, autopilot::navigate, 0.5f, true, -0.8f},
      {"no sails", 0, 1, 0, 0, 0, 0, false, 9},
      {"no SAIL option", 1, 0, 0, 0, 0, 0, false, 9},
      {"under engine", 1, 1, 1, 0, 0, 0, false, 9},
  };
  for (const auto& r : rows) {
    v->has_sails = r.sails;
    v->auto_sail_road = static_cast<std::uint8_t>(r.option);
    v->engine_on = static_cast<std::uint8_t>(r.engine);
    v->upwind_angle = 0.8f;
    v->heading = r.heading;
    v->ap_flags = r.flags;
    v->wpt_index = 1;
    v->wpt_course = r.course;
    v->ap_heading = 9;
    EXPECT_EQ(v->limit_upwind(), r.answer) << r.what;
    EXPECT_NEAR(r.answer ? wrap_angle(v->ap_heading) : v->ap_heading, r.set, 1e-5f) << r.what;
  }
}

TEST_F(AutopilotGuidance, GroundAheadTurnsToTheLowestOfSevenHeadingsAndHoldsThreeSeconds) {
  // A valley along bearing 0.5 from the boat; 4 m above its keel straight ahead.
  world.terrain = [](float x, float z) { return 10 * std::fabs(std::atan2(x, z) - 0.5f) - 1; };
  place(0, 0, 0, 0);
  move(5);
  v->ap_flags = autopilot::avoid;
  v->ap_heading = -2;
  world.height_queries = 0;
  EXPECT_TRUE(v->avoid_ground(world));
  EXPECT_NEAR(v->ap_heading, 0.5f, 1e-5f);
  EXPECT_EQ(v->avoid_until, world.now + 3000);
  EXPECT_LE(world.height_queries, 8);

  // The hold lasts 3000 ms whatever the bit.
  v->ap_flags = 0;
  v->ap_heading = -2;
  world.now += 2999;
  EXPECT_TRUE(v->avoid_ground(world));
  world.now += 1;
  EXPECT_FALSE(v->avoid_ground(world));
  EXPECT_FLOAT_EQ(v->ap_heading, -2);

  // Ground ahead no higher than the boat: nothing set; only an earlier hold answers.
  world.terrain = nullptr;
  world.ground = -1;
  v->ap_flags = autopilot::avoid;
  EXPECT_FALSE(v->avoid_ground(world));
  v->avoid_until = platform::tick_after(world.now, 1000);  // a collision warning's hold
  EXPECT_TRUE(v->avoid_ground(world));
  EXPECT_FLOAT_EQ(v->ap_heading, -2);
}

TEST_F(AutopilotGuidance, ARidgeAheadRaisesTheSetPointOrTurnsToTheLowestHeading) {
  // Flying north at 50 m/s and 500 m toward a ridge 250 to 350 m ahead: first seen at 6 s.
  const struct {
    const char* what;
    float ridge;
    bool everywhere;
    bool answer;
    float set_altitude, heading;
  } rows[] = {
      {"530 m ridge: climb over it", 530, false, true, 580, 2},
      {"600 m ridge: turn to the lowest", 600, false, true, 550, -1.5f},
      {"600 m everywhere: nothing lower", 600, true, false, 500, 2},
  };
  for (const auto& r : rows) {
    world.origin_y = 100;  // heights above sea level, not world heights
    world.terrain = [&r](float, float z) { return r.everywhere || (z > 250 && z < 350) ? r.ridge : 0.0f; };
    place(0, 400, 0, 0);
    v->altitude = 500;
    move(50);
    v->ap_flags = autopilot::avoid;
    v->ap_speed = 500;
    v->ap_heading = 2;
    v->avoid_until = 0;
    world.height_queries = 0;
    EXPECT_EQ(v->avoid_terrain_ahead(world), r.answer) << r.what;
    EXPECT_FLOAT_EQ(v->ap_speed, r.set_altitude) << r.what;
    EXPECT_NEAR(v->ap_heading, r.heading, 1e-5f) << r.what;
    EXPECT_LE(world.height_queries, 24) << r.what;
  }

  // Standing on a slope above its set point (a landing's flare leaves it at the ground): it
  // cannot climb, so nothing is set and no hold starts that would stop a script's stay.
  world.origin_y = 0;
  world.terrain = [](float x, float) { return 40 + 0.1f * x; };
  place(0, 41, 0, 0);
  v->altitude = 41;
  move(0.8f);
  v->on_ground = 1;
  v->ap_flags = autopilot::avoid;
  v->ap_speed = 36;
  v->ap_heading = 2;
  v->avoid_until = 0;
  EXPECT_FALSE(v->avoid_terrain_ahead(world));
  EXPECT_FLOAT_EQ(v->ap_speed, 36);
  EXPECT_FLOAT_EQ(v->ap_heading, 2);
}

TEST_F(AutopilotGuidance, AGliderSeeksLiftUnlessTheWaypointIsWithinAOneInFiveGlide) {
  // The slope to the right of a glider heading north faces the wind: 0.6 m/s rising air there.
  g_scene_proxie.wind_x = -1;
  g_scene_proxie.height_normal_query = [](float x, float, float* h, vec3* n) {
    *h = 0;
    *n = x > 0 ? vec3{0.6f, 0.8f, 0} : vec3{0, 1, 0};
  };
  place(0, 300, 0, 0);
  v->ap_flags = autopilot::seek_lift | autopilot::navigate;
  v->wpt_index = 1;
  v->wpt_distance = 1000;
  v->wpt_count = 1;
  v->wpt_alt[0] = 100;
  g_scene_proxie.route_count = 3;
  g_scene_proxie.route_alt[2] = 100;
  const struct {
    const char* what;
    float altitude;
    std::int32_t own_count, index;
    bool answer;
  } rows[] = {
      {"150 m above the waypoint", 250, 1, 1, true},
      {"250 m above it glides there", 350, 1, 1, false},
      {"the world's route when it has none", 350, 0, 3, false},
      {"an index past its own route reads nothing", 350, 1, 3, true},
      {"nor past the world's", 350, 0, 4, true},
  };
  for (const auto& r : rows) {
    v->altitude = r.altitude;
    v->wpt_count = r.own_count;
    v->wpt_index = r.index;
    v->ap_heading = -2;
    EXPECT_EQ(v->seek_slope_lift(), r.answer) << r.what;
    EXPECT_NEAR(v->ap_heading, r.answer ? 0.3f : -2.0f, 1e-5f) << r.what;
  }
  // Without "LIFT" nothing.
  v->ap_flags = 0;
  EXPECT_FALSE(v->seek_slope_lift());
}

}  // namespace
