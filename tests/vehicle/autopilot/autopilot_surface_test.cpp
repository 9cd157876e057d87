// The automatic-pilot laws of boats, land vehicles, submarines and balloons: each law's table of
// input states to the controls and flags it writes. A channel's previous error is set equal to
// the new one where a case shows the gains, so its rate is 0 and the output reads Kp e + Ki e dt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene_graph/frame.h"
#include "support/autopilot_fixture.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/physics/element.h"

namespace {

constexpr float dt = 0.02f;  // the fixture's simulated step: two of 10 ms

// Each test sets set points and hold flags on v, calls one law once per case and reads back what
// it wrote. The controller memory lives in v->ap_state: the last error of a channel at its own
// index, the rates and integrals further along. It persists between calls, so cases that expect
// exact outputs clear it first.
class SurfaceAutopilot : public autopilot_test {
 protected:
  void SetUp() override {
    autopilot_test::SetUp();
    place(0, 0, 0, 0);
    v->auto_pilot = 1;
    // The running engine matters: with it off, the boat law leaves the throttle alone, as a later
    // test shows.
    v->engine_on = 1;
  }
  // The channel's error as it was last frame.
  void previous_error(autopilot::channel c, float e) { v->ap_state[c] = e; }
  // A law overwrites this slot with the error it has just computed, so after a call this reads the
  // present error, with any sign change or limit already applied.
  float error(autopilot::channel c) const { return v->ap_state[c]; }
};

// The expected values fix the gains at Kp = gain and Ki = 0.1 gain. In the first row the stick is
// 2 * 0.3 + 0.2 * 0.3 * 0.02 = 0.6012. The 2.5 rad row is limited twice: the error to 1.5, then
// the stick to 1. One signed output u serves throttle and brake, so at most one of them is above
// 0.
TEST_F(SurfaceAutopilot, TheBoatSteersAndHoldsItsSpeedWithItsGain) {
  const struct {
    const char* what;
    float gain, speed, set_heading, set_speed, previous;
    float error, stick_x, throttle, brake;
  } rows[] = {
      {"ahead, 0.3 rad to the right", 2, 2, 0.3f, 2, 0.3f, 0.3f, 2 * 0.3f + 0.2f * 0.3f * dt, 0, 0},
      {"astern at -2 m/s it steers the other way", 1, -2, 0.3f, -2, -0.3f, -0.3f, -0.3f - 0.1f * 0.3f * dt, 0, 0},
      {"the error is held to 1.5 rad", 1, 2, 2.5f, 2, 1.5f, 1.5f, 1, 0, 0},
      {"below its speed: u = 0.4 opens the throttle", 1, 2.6f, 0, 3, 0, 0, 0, 0.4f + 0.1f * 0.4f * dt, 0},
      {"above it: u = -0.3 closes it and brakes", 1, 2.3f, 0, 2, 0, 0, 0, 0, 0.3f + 0.1f * 0.3f * dt},
  };
  for (const auto& r : rows) {
    // Clears errors, rates and integrals together, so it has to come before the previous errors
    // are seeded; otherwise the integral of one row would leak into the next.
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    v->auto_pilot_gain = r.gain;
    move(r.speed);
    v->ap_flags = autopilot::hold_heading | autopilot::hold_altitude;
    v->ap_heading = r.set_heading;
    v->ap_speed = r.set_speed;
    // The seed carries the sign the law gives the error, hence -0.3 for the row astern. With +0.3
    // a rate would appear and shift the stick.
    previous_error(autopilot::lateral, r.previous);
    previous_error(autopilot::longitudinal, r.set_speed - r.speed);
    // Set before each call so that the check for 0 proves the law releases it.
    v->parking_brake = 1;
    v->autopilot_boat(world);
    EXPECT_NEAR(error(autopilot::lateral), r.error, 1e-5f) << r.what;
    EXPECT_NEAR(v->stick_x, r.stick_x, 1e-5f) << r.what;
    EXPECT_NEAR(v->throttle, r.throttle, 1e-5f) << r.what;
    EXPECT_NEAR(v->brake, r.brake, 1e-5f) << r.what;
    EXPECT_EQ(v->stick_x_set, 1) << r.what;
    EXPECT_EQ(v->throttle_set, 1) << r.what;
    EXPECT_EQ(v->parking_brake, 0) << r.what;
  }
}

// A speed out of reach for minutes left an integral that kept the throttle full long after a
// lower speed was set: it is held where its term (0.1 g of it) alone spans the throttle.
TEST_F(SurfaceAutopilot, TheBoatsSpeedIntegralIsHeldWhereItsTermSpansTheThrottle) {
  const struct {
    // The limit is 10 / gain: at gain 2 the sum stops at 5, where 0.2 * 5 = 1 is the whole
    // throttle range. The last row lies inside its limit and just integrates the error of 1 for
    // one step, 3 + 0.02 = 3.02.
    float gain, sum, held;
  } rows[] = {{1, 100, 10}, {1, -100, -10}, {2, 100, 5}, {0.5f, 3, 3 + 1 * dt}};
  for (const auto& r : rows) {
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    v->auto_pilot_gain = r.gain;
    move(2);
    v->ap_flags = autopilot::hold_altitude;
    v->ap_speed = 3;
    v->ap_state[vehicle::ap_lat_sum + autopilot::longitudinal] = r.sum;
    v->autopilot_boat(world);
    EXPECT_NEAR(v->ap_state[vehicle::ap_lat_sum + autopilot::longitudinal], r.held, 1e-4f) << r.gain << ", " << r.sum;
  }
}

TEST_F(SurfaceAutopilot, TheBoatLeavesWhatItDoesNotHold) {
  v->stick_x = 0.25f;
  v->throttle = 0.6f;
  // The pilot off: nothing.
  v->auto_pilot = 0;
  // Both holds are requested, so only the disengaged pilot can be what keeps the controls as they
  // were.
  v->ap_flags = autopilot::hold_heading | autopilot::hold_altitude;
  v->ap_heading = 1;
  v->autopilot_boat(world);
  EXPECT_FLOAT_EQ(v->stick_x, 0.25f);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);
  EXPECT_EQ(v->stick_x_set + v->throttle_set, 0);
  // Engaged with no heading source and the engine off: still nothing.
  v->auto_pilot = 1;
  v->engine_on = 0;
  // Without hold_heading nothing sets a heading, and although the speed hold is requested, the
  // stopped engine keeps the throttle from being written.
  v->ap_flags = autopilot::hold_altitude;
  v->autopilot_boat(world);
  EXPECT_FLOAT_EQ(v->stick_x, 0.25f);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);
  EXPECT_EQ(v->stick_x_set + v->throttle_set, 0);
}

TEST_F(SurfaceAutopilot, AnAvoidanceHoldStopsTheBoatsChainBeforeTheWindAndTheWaypoint) {
  // Every later source would set a heading of its own.
  g_scene_proxie.wind_beta = pi;
  v->has_sails = 1;
  v->auto_sail_road = 1;
  v->engine_on = 0;
  v->ap_flags = autopilot::avoid | autopilot::navigate | autopilot::hold_heading;
  v->wpt_index = 1;
  // The sources are given different headings, 2 from the waypoint and -0.4 from the hold, so the
  // final ap_heading tells which one won.
  v->wpt_course = 2;
  v->ap_heading = -0.4f;
  v->avoid_until = world.now + 1000;
  v->autopilot_boat(world);
  EXPECT_FLOAT_EQ(v->ap_heading, -0.4f);
  EXPECT_NEAR(error(autopilot::lateral), -0.4f, 1e-6f);
  // Once it ends, the upwind limit comes first and the waypoint is not asked.
  world.now += 1000;
  v->autopilot_boat(world);
  EXPECT_NEAR(v->ap_heading, 1.0f, 1e-5f);
}

// The gains are 0.1 k for the error and 0.01 k for its integral, with k = 10 / max(speed, 10). For
// a negative set point the error changes sign, so that a positive one still means more throttle:
// at -4 with -3 asked it is -1, and the vehicle brakes.
TEST_F(SurfaceAutopilot, ALandVehicleHoldsItsSpeedAheadOrAsternAndSoftensWithSpeed) {
  const struct {
    const char* what;
    float speed, set;
    std::uint8_t reverse;
    float error, k;
  } rows[] = {
      {"ahead below 10 m/s: k = 1", 4, 6, 0, 2, 1},
      {"astern at -3 sets the reverse gear", 0, -3, 1, 3, 1},
      {"astern and backing faster than asked", -4, -3, 1, -1, 1},
      {"a set point of 0 clears it", 1, 0, 0, -1, 1},
      {"at 20 m/s the gains halve", 20, 22, 0, 2, 0.5f},
  };
  for (const auto& r : rows) {
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    move(r.speed);
    v->ap_flags = autopilot::hold_altitude;
    v->ap_speed = r.set;
    // Starts in the opposite gear, so a law that left the gear alone would fail every row.
    v->engine_reverse = r.reverse ? 0 : 1;
    previous_error(autopilot::longitudinal, r.error);
    v->autopilot_auto(world);
    EXPECT_EQ(v->engine_reverse, r.reverse) << r.what;
    EXPECT_NEAR(error(autopilot::longitudinal), r.error, 1e-5f) << r.what;
    const float u = 0.1f * r.k * r.error + 0.01f * r.k * r.error * dt;
    EXPECT_NEAR(v->throttle, std::clamp(u, 0.0f, 1.0f), 1e-5f) << r.what;
    // Braking is the negative part of u, capped by gear_max_kf rather than by 1.
    EXPECT_NEAR(v->brake, std::max(0.0f, std::min(-u, v->gear_max_kf)), 1e-5f) << r.what;
  }
  // The helm: 0.3 rad at 20 m/s with k = 0.5; astern it steers the other way.
  for (const float speed : {20.0f, -2.0f}) {
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    move(speed);
    v->heading = 0;
    v->ap_flags = autopilot::hold_heading;
    v->ap_heading = 0.3f;
    // Astern at -2 the maximum picks 10, so k = 1 and the stick is about -0.3006; at 20 m/s, k =
    // 0.5 and it is about 0.1503.
    const float e = speed < 0 ? -0.3f : 0.3f, k = 10 / std::max(speed, 10.0f);
    previous_error(autopilot::lateral, e);
    v->autopilot_auto(world);
    EXPECT_NEAR(v->stick_x, k * e + 0.1f * k * e * dt, 1e-5f) << speed;
  }
}

// The stick is the signed square root of the bearing error to the tow's attachment: for the target
// ahead and to the left, e = -pi / 4 gives about -0.886. It is not limited to 1, since straight
// behind gives about 1.77.
TEST_F(SurfaceAutopilot, ATowedLandVehicleFollowsWhatTowsItWhateverThePilot) {
  element cable;
  element other;
  v->tow_element = &cable;
  frame* post = nullptr;
  create_frame(nullptr, post, "post");
  const struct {
    const char* what;
    bool to_frame;
    vec3 target;
    float stick_x;
  } rows[] = {
      {"straight behind: e = pi", true, {0, 0, -50}, std::sqrt(pi)},
      {"straight ahead: e = 0", true, {0, 0, 50}, 0},
      {"to the left, by the other vehicle's element", false, {-50, 0, 50}, -std::sqrt(pi / 4)},
  };
  // The tow takes over with the pilot off as well as on, and the heading and speed holds set below
  // must have no effect in either case.
  for (const std::uint8_t engaged : {0, 1}) {
    for (const auto& r : rows) {
      cable.position = {0, 0, 0};
      // Exactly one attachment is set per row, so each row exercises one way of finding the
      // target.
      cable.attached_frame = r.to_frame ? post : nullptr;
      cable.attached_element = r.to_frame ? nullptr : &other;
      post->set_position(r.target.x, r.target.y, r.target.z);
      other.position = r.target;
      v->auto_pilot = engaged;
      v->ap_flags = autopilot::hold_heading | autopilot::hold_altitude;
      v->ap_heading = 1;
      v->ap_speed = 10;
      v->throttle = 0.2f;
      v->stick_x_set = 0;
      v->autopilot_auto(world);
      EXPECT_NEAR(v->stick_x, r.stick_x, 1e-5f) << r.what;
      EXPECT_EQ(v->stick_x_set, 1) << r.what;
      // Nothing else that frame.
      EXPECT_FLOAT_EQ(v->throttle, 0.2f) << r.what;
    }
  }
  // Attached to nothing: driven as without a tow.
  cable.attached_frame = nullptr;
  cable.attached_element = nullptr;
  v->auto_pilot = 1;
  // The flags and the set speed of 10 remain from the last pass of the loop, so the speed hold now
  // opens the throttle that the tow had left at 0.2.
  previous_error(autopilot::longitudinal, 10);
  v->autopilot_auto(world);
  EXPECT_GT(v->throttle, 0.2f);
  // The cable is a local of this test, so the vehicle must let go of it before the test returns.
  v->tow_element = nullptr;
  delete_frame(post);
}

TEST_F(SurfaceAutopilot, OnTheRoadTheRoadFollowerSteersInsteadOfTheHelm) {
  int asked = 0;
  bool found = true;
  // The callback holds references to this test's locals but sits in a global object; it has to be
  // reset to null before the test ends, which the last part does.
  g_scene_proxie.follow_road = [&](vehicle& on) {
    ++asked;
    // The sign is opposite to what the helm would give for a heading of 0.5 to the right, so the
    // stick shows who steered.
    if (found) on.stick_x = -0.7f;
    return found;
  };
  v->ap_flags = autopilot::hold_heading;
  v->ap_heading = 0.5f;
  previous_error(autopilot::lateral, 0.5f);
  v->auto_sail_road = 1;
  v->autopilot_auto(world);
  EXPECT_EQ(asked, 1);
  EXPECT_FLOAT_EQ(v->stick_x, -0.7f);
  // No road near: the helm.
  found = false;
  v->autopilot_auto(world);
  EXPECT_GT(v->stick_x, 0);
  // Without "ROAD" the follower is not asked; nor while no roads exist.
  v->auto_sail_road = 0;
  v->autopilot_auto(world);
  // The count stays at 2: the call that found no road raised it, the one without the road setting
  // did not.
  EXPECT_EQ(asked, 2);
  v->auto_sail_road = 1;
  g_scene_proxie.follow_road = nullptr;
  v->autopilot_auto(world);
  EXPECT_GT(v->stick_x, 0);
}

// The throttle gain factor is min(1, 10 / size), so 60 gives 1/6 and 5 still gives 1. The helm
// factor is min(1, 10 / speed), so 20 m/s gives 0.5. Each depends on its own quantity only.
TEST_F(SurfaceAutopilot, ASubmarinesThrottleGainsShrinkWithItsSizeAndItsHelmWithItsSpeed) {
  const struct {
    float size, speed;
    float kt, ks;
  } rows[] = {{10, 2, 1, 1}, {5, 2, 1, 1}, {60, 2, 1.0f / 6, 1}, {60, 20, 1.0f / 6, 0.5f}};
  for (const auto& r : rows) {
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    v->size = r.size;
    move(r.speed);
    v->ap_flags = autopilot::hold_heading | autopilot::hold_altitude;
    v->ap_speed = r.speed + 1;
    v->ap_heading = 0.2f;
    previous_error(autopilot::lateral, 0.2f);
    previous_error(autopilot::longitudinal, 1);
    v->autopilot_sub(world);
    EXPECT_NEAR(v->throttle, std::min(1.0f, r.kt * (1 + 0.1f * dt)), 1e-5f) << r.size;
    EXPECT_NEAR(v->stick_x, r.ks * (0.2f + 0.1f * 0.2f * dt), 1e-5f) << r.speed;
  }
  // Astern it steers as ahead.
  move(-2);
  v->heading = 0;
  v->autopilot_sub(world);
  // Unlike the boat and the land vehicle, the error keeps its sign when moving backward.
  EXPECT_NEAR(error(autopilot::lateral), 0.2f, 1e-6f);
}

// The altitude error sets a climb target, here 1 m/s per 20 m up to 5 m/s either way, and the
// channel's error is that target less the present climb. The flow is -0.2 times the error,
// negative for the burner and positive for the vent: 20 m below and still gives -0.2.
TEST_F(SurfaceAutopilot, AHotAirBalloonAimsAtAClimbRateWithItsBurner) {
  v->type = vehicle_type::balloon;
  v->is_hot_air = 1;
  v->fuel = 100;
  v->ap_flags = autopilot::hold_altitude;
  const struct {
    const char* what;
    float below, climb, previous;
    float error, flow;
  } rows[] = {
      {"200 m below and climbing at 5 m/s: on target", 200, 5, 0, 0, 0},
      {"200 m below and still: the burner full", 200, 0, 5, 5, -1},
      {"20 m below and still: a 1 m/s target", 20, 0, 1, 1, -0.2f},
      {"200 m above and still: the vent full", -200, 0, -5, -5, 1},
  };
  for (const auto& r : rows) {
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
    v->altitude = 1000;
    // With the altitude hold on a balloon, ap_speed carries the altitude to reach, not a speed.
    v->ap_speed = 1000 + r.below;
    v->vertical_speed = r.climb;
    previous_error(autopilot::longitudinal, r.previous);
    v->flow_set = 0;
    v->autopilot_balloon(world);
    EXPECT_NEAR(error(autopilot::longitudinal), r.error, 1e-5f) << r.what;
    EXPECT_NEAR(v->flow, r.flow, 1e-5f) << r.what;
    EXPECT_EQ(v->flow_set, 1) << r.what;
  }
}

TEST_F(SurfaceAutopilot, AnEngineDrivenBalloonPitchesTowardItsAltitudeAtFullPower) {
  v->type = vehicle_type::balloon;
  v->is_hot_air = 0;
  v->fuel = 100;
  v->ap_flags = autopilot::hold_altitude;
  v->altitude = 1000;
  v->ap_speed = 1005;
  v->pitch = 0.05f;
  v->throttle = 0.5f;
  // Being 5 m low asks for a pitch of 0.35 * 0.5 = 0.175; less the present 0.05 this leaves 0.125.
  // The longitudinal channel holds this pitch error here, where the hot-air case keeps a climb
  // error.
  const float e = 0.35f * 0.5f - 0.05f;
  previous_error(autopilot::longitudinal, e);
  v->autopilot_balloon(world);
  // The throttle moves by only 0.01 in this step, from 0.5 to 0.51, instead of jumping to full.
  EXPECT_NEAR(v->throttle, 0.5f + 0.5f * dt, 1e-6f);
  EXPECT_NEAR(v->stick_y, e + 0.1f * e * dt, 1e-5f);
  EXPECT_EQ(v->stick_y_set, 1);
  EXPECT_EQ(v->throttle_set, 1);
}

TEST_F(SurfaceAutopilot, ABalloonWithoutFuelHoldsItsHeadingOnly) {
  v->type = vehicle_type::balloon;
  v->is_hot_air = 1;
  v->fuel = 0;
  v->ap_flags = autopilot::hold_altitude | autopilot::hold_heading;
  // The altitude is 100 m short, so the burner would be wanted; the untouched flow and its clear
  // flag show that the empty tank stops it.
  v->ap_speed = v->altitude + 100;
  v->ap_heading = 0.4f;
  previous_error(autopilot::lateral, 0.4f);
  v->flow = 0.3f;
  v->autopilot_balloon(world);
  EXPECT_EQ(v->stick_x_set, 1);
  EXPECT_GT(v->stick_x, 0);
  EXPECT_FLOAT_EQ(v->flow, 0.3f);
  EXPECT_EQ(v->flow_set, 0);
}

TEST_F(SurfaceAutopilot, APausedStepLeavesRatesAndIntegralsAndGivesNumbers) {
  v->ap_flags = autopilot::hold_heading | autopilot::hold_altitude;
  v->ap_heading = 0.3f;
  v->ap_speed = 3;
  move(2);
  v->autopilot_boat(world);
  // Taken after one normal step, as the reference that the steps without elapsed time must not
  // change.
  const float rate = v->ap_state[vehicle::ap_lat_rate], sum = v->ap_state[vehicle::ap_lat_sum];
  for (const int steps : {0, -1}) {
    world.steps = steps;
    // A new set point makes the error differ from the stored one, so a rate divided by a zero step
    // would show up as a value that is not finite.
    v->ap_heading = 0.6f;
    v->autopilot_boat(world);
    v->autopilot_auto(world);
    v->autopilot_sub(world);
    // The balloon call needs these to reach its burner branch and write the flow checked below.
    v->is_hot_air = 1;
    v->fuel = 10;
    v->autopilot_balloon(world);
    EXPECT_FLOAT_EQ(v->ap_state[vehicle::ap_lat_rate], rate);
    EXPECT_FLOAT_EQ(v->ap_state[vehicle::ap_lat_sum], sum);
    for (const float c : {v->stick_x, v->stick_y, v->throttle, v->brake, v->flow}) EXPECT_TRUE(std::isfinite(c));
  }
}

}  // namespace
