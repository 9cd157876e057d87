// The automatic-pilot laws of the aircraft, one frame at a time: the shapes the fixed wing takes
// from its speed, its altitude bands, flaps and weight shift, the rate-of-climb hold, the pursuit
// of an engaged target, the para glider's power, and the rotorcraft's collective, bank and yaw
// damping; each against a fake terrain that the test shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "support/autopilot_fixture.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/record/vehicle.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr std::int32_t alt = autopilot::hold_altitude, hdg = autopilot::hold_heading;

class AutopilotAir : public autopilot_test {
 protected:
  void SetUp() override {
    autopilot_test::SetUp();
    world.ground = -1000;
  }
  // An aircraft of `type` flying north at `altitude` and `speed`, the pilot engaged with `flags`;
  // a reference speed of 25 m/s and a gain of 0.1 keep the sticks inside +-1.
  void fly(std::int32_t type, float altitude, float speed, std::int32_t flags) {
    v->type = type;
    v->ref_speed = 25;
    v->auto_pilot_gain = 0.1f;
    v->weight_shift = type == vehicle_type::hang_glider || type == vehicle_type::trike;
    place(0, altitude, 0);
    move(speed);
    v->altitude = altitude;
    v->ground_height = world.ground;
    v->auto_pilot = 1;
    v->engine_on = 1;
    v->ap_flags = flags;
    v->ap_speed = altitude;
    v->ap_heading = 0;
    v->pitch = v->bank = 0;
    v->on_ground = 0;
    v->stick_x_set = v->stick_y_set = v->rudder_set = v->throttle_set = 0;
    std::fill(std::begin(v->ap_state), std::end(v->ap_state), 0.0f);
  }
  // The simulated step of one frame, s.
  void step_of(float seconds) {
    world.steps = 1;
    world.step_seconds = seconds;
  }
  float step() const { return static_cast<float>(world.steps) * world.step_seconds; }
  // The channel's stored error, so that the next error equal to it has no rate.
  void expect_error(autopilot::channel c, float e) { v->ap_state[c] = e; }
  void law() {
    switch (v->type) {
      case vehicle_type::para_glider:
      case vehicle_type::paraplane: v->autopilot_para_glider(world); break;
      case vehicle_type::autogyro: v->autopilot_autogyro(world); break;
      case vehicle_type::helicopter: v->autopilot_helicopter(world); break;
      default: v->autopilot_fixed_wing(world); break;
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Fixed wing, normal flight

TEST_F(AutopilotAir, AFixedWingShapesItsGainsBankLimitAndClimbPitchByItsSpeed) {
  // The stored errors are set to the expected targets: a law that aimed elsewhere would show a
  // rate of (its target - ours) / 0.02 s in the stick.
  const struct {
    const char* what;
    std::int32_t type;
    float reference, speed, gain;
    float g, w, bank_limit, climb_pitch;
  } rows[] = {
      {"below its reference speed: v = reference, r = 1", vehicle_type::airplane, 25, 20, 0.2f, 0.2f, 2, 0.5f, 0.2f},
      {"at twice it: r = 0.5, g = 0.707 x gain", vehicle_type::airplane, 25, 50, 0.2f, 0.2f * 0.70710678f, 4,
       0.7f * std::acos(0.25f), 0.35f},
      {"weight shift: w 1, B 0.5, climb pitch 0.15", vehicle_type::trike, 25, 50, 0.2f, 0.2f * 0.70710678f, 1, 0.5f,
       0.15f},
      // A reference speed of 0 is taken as 1 m/s: r = 1/30, finite shapes.
      {"a reference of 0", vehicle_type::airplane, 0, 30, 0.2f, 0.2f * std::sqrt(25 / 30.0f), 60,
       0.7f * std::acos(1 / 900.0f), 0.5f - 0.3f / 30},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const float sense = r.type == vehicle_type::trike ? -1.0f : 1.0f;  // the bar reverses both
    // A small heading error below the bank limit: the bank flown is w x the error.
    fly(r.type, 1000, r.speed, alt | hdg);
    v->ref_speed = r.reference;
    v->auto_pilot_gain = r.gain;
    v->altitude = v->ap_speed = 1000;
    v->ap_heading = 0.05f;
    const float bank = std::min(r.w * 0.05f, r.bank_limit);
    expect_error(autopilot::lateral, bank);
    expect_error(autopilot::longitudinal, 0);
    law();
    EXPECT_NEAR(v->stick_x, sense * (2 * r.g * bank + 0.1f * r.g * bank * step()), 1e-5f);
    EXPECT_TRUE(v->stick_x_set);
    // A large one: the bank limit; far below the set point: the climb pitch.
    fly(r.type, 500, r.speed, alt | hdg);
    v->ref_speed = r.reference;
    v->auto_pilot_gain = r.gain;
    v->ap_speed = 1000;
    v->ap_heading = 1.5f;
    expect_error(autopilot::lateral, r.bank_limit);
    expect_error(autopilot::longitudinal, r.climb_pitch);
    law();
    EXPECT_NEAR(v->stick_x, sense * (2 * r.g * r.bank_limit + 0.1f * r.g * r.bank_limit * step()), 1e-5f);
    EXPECT_NEAR(v->stick_y, sense * (2 * r.g * r.climb_pitch + 0.1f * r.g * r.climb_pitch * step()), 1e-5f);
    EXPECT_TRUE(std::isfinite(v->stick_x) && std::isfinite(v->stick_y));
  }
}

TEST_F(AutopilotAir, AFixedWingsAltitudeBandsSetItsPowerAndPitch) {
  // "ALT" 1000 m at 30 m/s: the band is +-30 m. A step of 1 s takes the throttle to its target.
  const struct {
    float altitude;
    std::int32_t flaps;
    float throttle, pitch;
  } rows[] = {
      {960, 0, 1, 0.2f},                          // below the band: full power, the climb pitch
      {969.9f, 0, 1, 0.2f},
      {970, 0, 0.75f, 0.25f * 30 / 30},           // its lower edge belongs to it
      {1010, 0, 0.75f, 0.25f * -10 / 30},         // inside: cruise power, pitch by the error
      {1030, 0, 0.75f, 0.25f * -30 / 30},
      {1030.1f, 0, 0.5f, -0.15f},                 // above: descent power, nose down
      {1010, 1, 0.75f, 0.25f * -10 / 30},         // flaps 1 allow nothing
      {1010, 3, 0.55f, 0.25f * -10 / 30},         // flaps 3 take 0.2 off
      {1040, 3, 0.3f, -0.15f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "altitude " << r.altitude << " flaps " << r.flaps);
    fly(vehicle_type::airplane, r.altitude, 30, alt);
    v->ref_speed = 30;
    v->ap_speed = 1000;
    v->flaps = r.flaps;
    v->throttle = 0.4f;
    step_of(1);
    expect_error(autopilot::longitudinal, r.pitch);
    law();
    EXPECT_NEAR(v->throttle, r.throttle, 1e-5f);
    EXPECT_TRUE(v->throttle_set);
    const float g = 0.1f * std::sqrt(25 / 30.0f);
    EXPECT_NEAR(v->stick_y, 2 * g * r.pitch + 0.1f * g * r.pitch, 1e-5f);
    // "HDG" clear and no other source: the lateral stick is the pilot's.
    EXPECT_FALSE(v->stick_x_set);
  }
}

TEST_F(AutopilotAir, AFixedWingWithoutItsEngineOnlyPitchesAndBankingRaisesItsGains) {
  const struct {
    std::int32_t type;
    float altitude, bank, pitch;
  } rows[] = {
      {vehicle_type::glider, 990, 0, 0},                // below the set point: the glide pitch
      {vehicle_type::glider, 1000, 0, 0},
      {vehicle_type::glider, 1010, 0, -0.15f},          // above it: nose down
      {vehicle_type::hang_glider, 990, 0, -0.05f},      // a weight-shift wing glides nose down
      {vehicle_type::glider, 990, 1.2f, 0},             // cos 1.2 = 0.36: the gains / 0.36
      {vehicle_type::glider, 1010, 1.5f, -0.15f},       // cos floored at 0.1
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " altitude " << r.altitude << " bank " << r.bank);
    fly(r.type, r.altitude, 25, alt);
    v->engine_on = 0;
    v->ap_speed = 1000;
    v->bank = r.bank;
    v->throttle = 0.3f;
    expect_error(autopilot::longitudinal, r.pitch);
    law();
    const float k = 0.1f / std::max(std::cos(r.bank), 0.1f);
    const float sense = v->weight_shift ? -1.0f : 1.0f;
    EXPECT_NEAR(v->stick_y, sense * std::clamp(2 * k * r.pitch + 0.1f * k * r.pitch * step(), -1.0f, 1.0f), 1e-5f);
    EXPECT_FLOAT_EQ(v->throttle, 0.3f);
    EXPECT_FALSE(v->throttle_set);
  }
}

TEST_F(AutopilotAir, TheRateOfClimbHoldPitchesByTheRateAndPowersOnTheThirdChannel) {
  fly(vehicle_type::airplane, 1000, 25, autopilot::hold_climb);
  v->aproc = 5;
  v->velocity.y = 2;
  expect_error(autopilot::longitudinal, 5 / 25.0f);
  expect_error(autopilot::third, 3);
  law();
  EXPECT_NEAR(v->stick_y, 0.2f * 0.2f + 0.01f * 0.2f * step(), 1e-5f);
  EXPECT_NEAR(v->throttle, 0.05f * 3 + 0.01f * 3 * step(), 1e-5f);
  EXPECT_TRUE(v->throttle_set && v->stick_y_set);

  // The steepest attitude is 0.785 rad; with the engine off nothing is held.
  fly(vehicle_type::airplane, 1000, 25, autopilot::hold_climb);
  v->aproc = 100;
  expect_error(autopilot::longitudinal, 0.785f);
  law();
  EXPECT_NEAR(v->stick_y, 0.2f * 0.785f + 0.01f * 0.785f * step(), 1e-5f);
  fly(vehicle_type::airplane, 1000, 25, autopilot::hold_climb);
  v->engine_on = 0;
  v->stick_y_set = 0;
  v->throttle_set = 0;
  law();
  EXPECT_FALSE(v->stick_y_set || v->throttle_set);
}

TEST_F(AutopilotAir, AWeightShiftWingReversesWhatItWroteAndLeavesTheRestAlone) {
  // The law's bank stick of +0.4 ends the frame as -0.4: g 0.5, w 1, 0.4 rad of heading error.
  fly(vehicle_type::hang_glider, 1000, 25, hdg);
  v->auto_pilot_gain = 0.5f;
  v->ap_heading = 0.4f;
  v->engine_on = 0;
  expect_error(autopilot::lateral, 0.4f);
  step_of(0);  // no integral, no rate: the proportional part alone
  law();
  EXPECT_NEAR(v->stick_x, -0.4f, 1e-6f);
  v->ap_heading = 1.5f;  // beyond the limit 0.5: 2 x 0.5 x 0.5 = 0.5, reversed
  expect_error(autopilot::lateral, 0.5f);
  law();
  EXPECT_NEAR(v->stick_x, -0.5f, 1e-6f);
  // A pilot's held stick with no heading source this frame is not flipped frame after frame.
  fly(vehicle_type::trike, 1000, 25, 0);
  v->stick_x = 0.4f;
  v->stick_x_set = 1;
  v->stick_y = 1.5f;
  for (int frame = 0; frame < 3; ++frame) law();
  EXPECT_FLOAT_EQ(v->stick_x, 0.4f);
  EXPECT_FLOAT_EQ(v->stick_y, 1.5f);
  // Without weight shift the sticks are clamped.
  fly(vehicle_type::airplane, 1000, 25, 0);
  v->stick_x = 1.5f;
  v->stick_y = -3;
  v->throttle = 2;
  law();
  EXPECT_EQ(v->stick_x, 1);
  EXPECT_EQ(v->stick_y, -1);
  EXPECT_EQ(v->throttle, 1);
}

// On its wheels the aircraft keeps its wings level with the stick and steers the heading with
// the rudder (and so the nose wheel): a rudder that followed the roll correction would turn it
// into its own lean. g = 0.1 and w = 2 here, so the rudder is 2 x (0.2 x bank to fly - 0.4 x turn
// rate), the bank to fly being 2 x the heading error within +-0.5.
TEST_F(AutopilotAir, OnTheGroundTheWingsStayLevelAndTheRudderSteersTheHeading) {
  const struct {
    const char* what;
    float heading_error, bank, turn_rate;
    float rudder, stick_x;
  } rows[] = {
      {"a heading to the right, wings level", 0.1f, 0, 0, 0.08f, 0},
      {"to the left", -0.1f, 0, 0, -0.08f, 0},
      {"already turning toward it: damped", 0.1f, 0, 0.05f, 0.04f, 0},
      {"far off: the bank to fly is held at 0.5", 1.2f, 0, 0, 0.2f, 0},
      {"a fast swing is held at full rudder", 0, 0, -10, 1, 0},
      {"banked on its heading: the stick alone answers", 0, 0.1f, 0, 0, -0.02f},
      {"banked the other way", 0, -0.1f, 0, 0, 0.02f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fly(vehicle_type::airplane, 10, 25, hdg);
    v->on_ground = 1;
    v->ap_heading = r.heading_error;
    v->bank = r.bank;
    v->turn_rate = r.turn_rate;
    expect_error(autopilot::lateral, -r.bank);  // no rate
    law();
    EXPECT_NEAR(v->rudder, r.rudder, 1e-5f);
    EXPECT_TRUE(v->rudder_set);
    EXPECT_NEAR(v->stick_x, r.stick_x, 1e-3f);  // the integral adds a little
    EXPECT_TRUE(v->stick_x_set);
  }
  // In the air the law banks and gives back the rudder it held.
  v->on_ground = 0;
  v->ap_heading = 0.1f;
  v->bank = 0;
  expect_error(autopilot::lateral, 0.2f);
  law();
  EXPECT_GT(v->stick_x, 0);
  EXPECT_EQ(v->rudder, 0);
  EXPECT_FALSE(v->rudder_set);
  // A rudder the law never held stays the pilot's.
  v->rudder = 0.3f;
  law();
  EXPECT_FLOAT_EQ(v->rudder, 0.3f);
}

TEST_F(AutopilotAir, TheChainFliesTheWaypointBeforeLiftAndNothingWithoutASource) {
  // "NAV" with a waypoint answers first, so "LIFT" is not asked and the course is flown.
  fly(vehicle_type::glider, 1000, 25, autopilot::navigate | autopilot::seek_lift);
  v->engine_on = 0;
  v->wpt_index = 1;
  v->wpt_course = 0.7f;
  v->wpt_distance = 1000;
  law();
  EXPECT_FLOAT_EQ(v->ap_heading, 0.7f);
  EXPECT_TRUE(v->stick_x_set);
  // No source and no "HDG": the lateral stick is left alone.
  fly(vehicle_type::glider, 1000, 25, alt);
  v->stick_x = 0.25f;
  law();
  EXPECT_FALSE(v->stick_x_set);
  EXPECT_FLOAT_EQ(v->stick_x, 0.25f);
}

TEST_F(AutopilotAir, RisingGroundAheadRaisesTheSetPointOrTurnsAway) {
  // Flying north at 500 m and 50 m/s toward a ridge between 250 and 350 m ahead: first above
  // the set point at 6 s. A crest of 530 m raises the set point to 580 and the law climbs on the
  // heading it has; one of 600 m turns to the first lower of the seven headings.
  const struct {
    float crest;
    float set_point, heading;
  } rows[] = {{530, 580, 0}, {600, 550, -1.5f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "crest " << r.crest);
    world.terrain = [crest = r.crest](float, float z) { return z > 250 && z < 350 ? crest : 0.0f; };
    fly(vehicle_type::airplane, 500, 50, alt | hdg | autopilot::avoid);
    v->ground_height = 0;
    v->throttle = 0.5f;
    law();
    EXPECT_FLOAT_EQ(v->ap_speed, r.set_point);
    EXPECT_FLOAT_EQ(v->ap_heading, r.heading);
    EXPECT_GT(v->throttle, 0.5f);  // toward full power
    EXPECT_TRUE(v->stick_x_set);
    // Turning left: a left bank.
    if (r.heading < 0) {
      EXPECT_LT(v->stick_x, 0);
    }
  }
}

TEST_F(AutopilotAir, AStepOfZeroLeavesEveryAircraftLawsControlsFinite) {
  for (const std::int32_t type :
       {vehicle_type::hang_glider, vehicle_type::para_glider, vehicle_type::airplane, vehicle_type::paraplane,
        vehicle_type::autogyro, vehicle_type::helicopter}) {
    SCOPED_TRACE(type);
    fly(type, 900, 30, alt | hdg);
    v->ap_speed = 1000;
    v->ap_heading = 1;
    world.effects = true;
    step_of(0);
    for (int frame = 0; frame < 3; ++frame) law();
    for (const float c : {v->stick_x, v->stick_y, v->rudder, v->throttle}) EXPECT_TRUE(std::isfinite(c));
  }
}

// ---------------------------------------------------------------------------------------------
// Fixed wing, pursuit

TEST_F(AutopilotAir, PursuitFliesWithThePilotOffAtFullPowerAndTheGlidePathToTheTarget) {
  const struct {
    const char* what;
    float target_alt, ground, dist;
    float path;
  } rows[] = {
      {"100 m above at 1000 m", 1100, -1000, 1000, std::atan2(100.0f, 1000.0f)},
      {"ground higher than the target", 900, 1050, 1000, std::atan2(50.0f, 1000.0f)},
      {"steep: held at 0.5", 3000, -1000, 100, 0.5f},
      {"far below: held at -0.5", 0, -1000, 100, -0.5f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fly(vehicle_type::airplane, 1000, 25, 0);
    v->auto_pilot = 0;
    v->engage_mode = 1;
    v->engage_target_alt = r.target_alt;
    v->engage_target_dist = r.dist;
    v->ground_height = r.ground;
    v->max_g = 6;
    v->g_slow = 1;  // L = 1
    v->throttle = 0.5f;
    step_of(1);
    expect_error(autopilot::longitudinal, r.path);
    law();
    EXPECT_FLOAT_EQ(v->throttle, 1);
    EXPECT_TRUE(v->throttle_set && v->stick_y_set && v->stick_x_set);
    EXPECT_NEAR(v->stick_y, 0.5f * r.path + 0.05f * r.path, 1e-5f);
  }
}

TEST_F(AutopilotAir, PursuitGainsFallWithTheLoadAndItsBankLimitIsWider) {
  // The same frame at g_slow = 1 and at g_slow = max_g: every term scales with L = 1 / max_g.
  float sticks[2][2];
  for (const int loaded : {0, 1}) {
    fly(vehicle_type::airplane, 1000, 50, 0);
    v->engage_mode = 1;
    v->engage_target_alt = 1100;
    v->engage_target_dist = 1000;
    v->auto_pilot_gain = 0.01f;  // every stick well inside +-1
    v->max_g = 6;
    v->g_slow = loaded ? 6 : 1;
    v->ap_heading = 0.1f;
    law();
    sticks[loaded][0] = v->stick_x;
    sticks[loaded][1] = v->stick_y;
  }
  EXPECT_NEAR(sticks[1][0], sticks[0][0] / 6, 1e-5f);
  EXPECT_NEAR(sticks[1][1], sticks[0][1] / 6, 1e-5f);

  // At r = 0.5 the bank limit is 0.85 acos(0.25) = 1.120 rad.
  fly(vehicle_type::airplane, 1000, 50, 0);
  v->engage_mode = 1;
  v->engage_target_alt = 1000;
  v->engage_target_dist = 1000;
  v->max_g = 6;
  v->g_slow = 1;
  v->ap_heading = 2;
  const float limit = 0.85f * std::acos(0.25f), g = 0.1f * 0.70710678f;
  EXPECT_NEAR(limit, 1.120f, 1e-3f);
  expect_error(autopilot::lateral, limit);
  law();
  EXPECT_NEAR(v->stick_x, 2 * g * limit + 0.1f * g * limit * step(), 1e-5f);
}

TEST_F(AutopilotAir, PursuitGainsStayFiniteAndNeverReverse) {
  const struct {
    const char* what;
    float max_g, g_slow;
    float allowance;
  } rows[] = {
      {"max_g 0 is taken as 1", 0, 0.5f, 0.5f},
      {"max_g 0.5 likewise", 0.5f, 0, 1.5f},
      {"far past its limit: no stick, not a reversed one", 6, 20, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fly(vehicle_type::airplane, 1000, 25, 0);
    v->engage_mode = 1;
    v->engage_target_alt = 1100;
    v->engage_target_dist = 1000;
    v->max_g = r.max_g;
    v->g_slow = r.g_slow;
    const float path = std::atan2(100.0f, 1000.0f);
    expect_error(autopilot::longitudinal, path);
    law();
    const float g = r.allowance * 0.1f;
    EXPECT_NEAR(v->stick_y, 5 * g * path + 0.5f * g * path * step(), 1e-5f);
  }
}

// ---------------------------------------------------------------------------------------------
// The load limits, in normal flight and in pursuit

// A jet (limits +7.5 and -3 g: margins at 6.2 and -2.2, half way at 4.25 and -1) whose law
// pulls (or pushes) hard from a stick of 0.1 (-0.1). Past half way to a limit the stick may move
// toward it by 3 per second and g still in hand, and is eased back by the excess past the
// margin; the load is read ahead by twice its lead over the fast meter. A stick away from the
// limit, a load short of half way and the wheels on the ground leave the law's stick alone.
TEST_F(AutopilotAir, TheStickKeepsTheLoadWithinTheAirframesLimits) {
  constexpr float free = 99;  // the law's own stick
  struct row {
    const char* what;
    float pitch;  // -0.4 pulls up, 0.4 pushes over
    float load, fast_meter;
    bool on_ground;
    float stick;
  };
  const row rows[] = {
      {"level flight", -0.4f, 1, 1, false, free},
      {"past half way: it creeps by what is in hand", -0.4f, 5.2f, 5.2f, false, 0.1f + 0.06f * 1},
      {"rising fast: read ahead", -0.4f, 4, 3, false, 0.1f + 0.06f * 0.2f},
      {"past the margin: eased back", -0.4f, 7, 7, false, 0.1f - 0.06f * 0.8f},
      {"past the negative margin: eased back", 0.4f, -2.6f, -2.6f, false, -0.1f + 0.06f * 0.4f},
      {"half way to the negative limit: it creeps", 0.4f, -1.2f, -1.2f, false, -0.1f - 0.06f * 1},
      {"pulling away from the negative limit", -0.4f, -2.6f, -2.6f, false, free},
      {"pushing away from the positive limit", 0.4f, 7, 7, false, free},
      {"on the wheels", -0.4f, 7, 7, true, free},
  };
  for (const bool pursuit : {false, true}) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(pursuit ? "pursuit, " : "normal, ") + r.what);
      float sticks[2];
      for (const int loaded : {0, 1}) {
        fly(vehicle_type::airplane, 1000, 50, alt);
        v->auto_pilot_gain = 1;
        v->max_g = 7.5f;
        v->min_g = -3;
        v->g_slow = 1;
        v->engage_mode = pursuit;
        v->engage_target_alt = 1000;
        v->engage_target_dist = 1000;
        v->pitch = r.pitch;
        v->on_ground = r.on_ground;
        v->stick_y = r.pitch < 0 ? 0.1f : -0.1f;
        v->load_factor = loaded ? r.load : 1;
        v->g_load = loaded ? r.fast_meter : 1;
        step_of(0.02f);
        expect_error(autopilot::longitudinal, -r.pitch);
        law();
        sticks[loaded] = v->stick_y;
      }
      // The law's own stick moves well past every bound here.
      EXPECT_GT(std::fabs(sticks[0]), 0.5f);
      EXPECT_NEAR(sticks[1], r.stick == free ? sticks[0] : r.stick, 1e-4f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Para glider and paraplane

TEST_F(AutopilotAir, AParaplanesPowerFollowsTheHeightErrorLessTenTimesThePitch) {
  const struct {
    float below, pitch;
    bool engine;
    float error;
  } rows[] = {
      {0, 0, true, 1},          // at the set point: (0 + 25) / 25
      {100, 0, true, 2},        // held at 2
      {-100, 0, true, -2},
      {0, 0.05f, true, 0.5f},
      {0, 0, false, 0},         // no engine: the power is not touched
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "below " << r.below << " pitch " << r.pitch);
    fly(vehicle_type::paraplane, 500, 12, alt);
    v->ap_speed = 500 + r.below;
    v->pitch = r.pitch;
    v->engine_on = r.engine;
    v->throttle = 0.3f;
    expect_error(autopilot::longitudinal, r.error);
    law();
    if (r.engine) EXPECT_NEAR(v->throttle, std::clamp(r.error + 0.1f * r.error * step(), 0.0f, 1.0f), 1e-5f);
    else EXPECT_FLOAT_EQ(v->throttle, 0.3f);
    EXPECT_EQ(v->throttle_set != 0, r.engine);
    EXPECT_FALSE(v->stick_y_set);
  }
  // The bank flown is the heading error within 0.5 rad.
  fly(vehicle_type::para_glider, 500, 12, hdg);
  v->ap_heading = 2;
  v->bank = 0.1f;
  expect_error(autopilot::lateral, 0.4f);
  law();
  EXPECT_NEAR(v->stick_x, 0.4f + 0.1f * 0.4f * step(), 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Helicopter and autogyro

TEST_F(AutopilotAir, ARotorcraftsPowerIsProportionalToTheHeightError) {
  const struct {
    float above;  // altitude above the set point
    float throttle;
  } rows[] = {{0, 0.75f}, {-50, 1}, {-50.0f / 3, 1}, {25, 0.375f}, {50, 0}, {100, 0}};
  for (const std::int32_t type : {vehicle_type::helicopter, vehicle_type::autogyro}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(testing::Message() << "type " << type << " above " << r.above);
      fly(type, 500 + r.above, 0, alt);
      v->ap_speed = 500;
      law();
      EXPECT_NEAR(v->throttle, r.throttle, 1e-5f);
      EXPECT_TRUE(v->throttle_set);
    }
    fly(type, 500, 0, alt);
    v->engine_on = 0;
    v->throttle = 0.3f;
    law();
    EXPECT_FLOAT_EQ(v->throttle, 0.3f);
    EXPECT_FALSE(v->throttle_set);
  }
}

TEST_F(AutopilotAir, ARotorcraftsDiscPitchAndBankTargets) {
  const struct {
    std::int32_t type;
    bool engine;
    float below, pitch;
    float error;
  } rows[] = {
      {vehicle_type::helicopter, true, 0, 0.1f, -0.05f - 0.1f},
      {vehicle_type::helicopter, false, 0, 0.1f, -0.1f},
      {vehicle_type::autogyro, true, 5, 0, 0.1f},      // (set - altitude) / 50
      {vehicle_type::autogyro, true, 100, 0, 0.2f},    // held at 0.2
      {vehicle_type::autogyro, true, -100, 0, -0.1f},  // and at -0.1
      {vehicle_type::autogyro, false, 0, 0.2f, -0.3f},
      {vehicle_type::autogyro, false, 0, -2, 1},       // the error itself held within +-1
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " engine " << r.engine << " below " << r.below);
    fly(r.type, 500, 20, alt);
    v->ap_speed = 500 + r.below;
    v->engine_on = r.engine;
    v->pitch = r.pitch;
    expect_error(autopilot::longitudinal, r.error);
    law();
    EXPECT_NEAR(v->stick_y, std::clamp(5 * r.error + 0.05f * r.error * step(), -1.0f, 1.0f), 1e-5f);
  }
  // The bank flown is the heading error within 0.25 rad. The helicopter's integral is held within
  // 0.25; the autogyro's reaches the stick's whole throw (10 at its gain of 0.1), which it needs
  // against its propeller's torque to fly straight.
  const struct {
    std::int32_t type;
    float sum, held, stick;
  } lateral_rows[] = {{vehicle_type::helicopter, -0.249f, -0.25f, -0.25f - 0.025f},
                      {vehicle_type::autogyro, -2, -2 - 0.25f * step(), -0.25f + 0.1f * (-2 - 0.25f * step())},
                      {vehicle_type::autogyro, -9.999f, -10, -1}};
  for (const auto& r : lateral_rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " sum " << r.sum);
    fly(r.type, 500, 20, hdg);
    v->ap_heading = -1;
    expect_error(autopilot::lateral, -0.25f);
    v->ap_state[vehicle::ap_lat_sum] = r.sum;
    law();
    EXPECT_NEAR(v->ap_state[vehicle::ap_lat_sum], r.held, 1e-5f);
    EXPECT_NEAR(v->stick_x, r.stick, 1e-5f);
  }
}

TEST_F(AutopilotAir, OnlyTheHelicopterDampsItsTurnAndOnlyWithTheRotorsTorque) {
  const struct {
    std::int32_t type;
    bool effects;
    bool damped;
  } rows[] = {{vehicle_type::helicopter, true, true},
              {vehicle_type::helicopter, false, false},
              {vehicle_type::autogyro, true, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type << " effects " << r.effects);
    fly(r.type, 500, 20, 0);
    world.effects = r.effects;
    v->turn_rate = 0.1f;
    v->rudder = 0.4f;
    expect_error(autopilot::third, -0.1f);
    law();
    EXPECT_EQ(v->rudder_set != 0, r.damped);
    if (r.damped) EXPECT_NEAR(v->rudder, 5 * -0.1f + 0.5f * -0.1f * step(), 1e-5f);
    else EXPECT_FLOAT_EQ(v->rudder, 0.4f);
  }
  // A spin faster than a half turn a second is damped as one; the pedals stay within +-1.
  fly(vehicle_type::helicopter, 500, 20, 0);
  world.effects = true;
  v->turn_rate = -10;
  expect_error(autopilot::third, pi);
  law();
  EXPECT_EQ(v->rudder, 1);
  EXPECT_NEAR(v->ap_state[autopilot::third], pi, 1e-6f);
}

TEST_F(AutopilotAir, ALawDoesNothingWhileThePilotIsOff) {
  for (const std::int32_t type :
       {vehicle_type::airplane, vehicle_type::paraplane, vehicle_type::autogyro, vehicle_type::helicopter}) {
    SCOPED_TRACE(type);
    fly(type, 500, 20, alt | hdg);
    v->auto_pilot = 0;
    v->ap_heading = 1;
    v->ap_speed = 600;
    v->stick_x = 2;  // not even clamped
    law();
    EXPECT_FALSE(v->stick_x_set || v->stick_y_set || v->throttle_set || v->rudder_set);
    EXPECT_EQ(v->stick_x, 2);
  }
}

}  // namespace
