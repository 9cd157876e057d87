// The checks around a vehicle's physics: sample_environment before the pilots, check_crash after
// the physics, each against a fake world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;

// Runs sample_environment against the fake world. The real frame time of 0.04 s and the simulated
// step of 2 x 0.05 = 0.1 s differ on purpose, so a result shows which of the two clocks it was
// worked out with.
class VehicleSampling : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    world.now = 100000;
    world.real_seconds = 0.04f;
    world.steps = 2;
    world.step_seconds = 0.05f;
    v->fuel_time = 3600;
    // The view test looks from a camera at the origin with no frustum, at the default reach,
    // whatever camera, reach and culling switches an earlier test left.
    scene_proxie& w = g_scene_proxie;
    // The values must be saved before the lines below overwrite them. They are listed in the order
    // of the members of view_values, which the braces fill by position.
    saved_view_ = {w.camera_world, w.camera_view, w.camera_projection, w.max_objects_dist,
                   g_app.always_in_view, g_app.no_culling, g_app.offscreen_pass};
    w.camera_world = w.camera_view = w.camera_projection = nullptr;
    // Takes the reach from a freshly made graph_world, so the test follows the default if that
    // ever changes.
    w.max_objects_dist = graph_world{}.max_objects_dist;
    g_app.always_in_view = g_app.no_culling = g_app.offscreen_pass = false;
  }
  void TearDown() override {
    // The globals go back before the base fixture is torn down, so that later tests in the same
    // process find the view they left.
    scene_proxie& w = g_scene_proxie;
    const view_values& s = saved_view_;
    w.camera_world = s.camera_world;
    w.camera_view = s.camera_view;
    w.camera_projection = s.camera_projection;
    w.max_objects_dist = s.max_objects_dist;
    g_app.always_in_view = s.always_in_view;
    g_app.no_culling = s.no_culling;
    g_app.offscreen_pass = s.offscreen_pass;
    vehicle_state_test::TearDown();
  }
  // Moves only the frame. Altitude, heading and the other derived values stay those of the
  // previous sample until sample() is called, and several tests depend on that gap.
  void place(float x, float y, float z, float heading = 0) {
    v->mass_frame->set_orientation(heading, 0, 0);
    v->mass_frame->set_position(x, y, z);
  }
  void sample() { v->sample_environment(world); }

 private:
  struct view_values {
    mat4 *camera_world, *camera_view, *camera_projection;
    float max_objects_dist;
    bool always_in_view, no_culling, offscreen_pass;
  } saved_view_{};
};

// Temperature falls in a straight line from 288 at sea level to 216.7 at 11000 m, so 1000 m gives
// 288 - 71.3 / 11 = 281.518. Above that it stays at 216.7 while the density goes on falling. The
// first and second row differ only in the split between position and origin, whose sum counts.
TEST_F(VehicleSampling, StandardAtmosphereAtTheAltitudeAboveSeaLevel) {
  const struct {
    float y, origin;  // altitude = y + origin
    float density, temperature;
  } rows[] = {
      {0, 0, 1.225f, 288},
      {100, 900, 1.11164f, 281.518f},
      {1000, 10000, 0.363911f, 216.7f},  // 11000 m: still the lower formula
      {1001, 10000, 0.363856f, 216.7f},
  };
  for (const auto& r : rows) {
    world.origin_y = r.origin;
    place(0, r.y, 0);
    sample();
    EXPECT_FLOAT_EQ(v->altitude, r.y + r.origin);
    EXPECT_NEAR(v->air_density, r.density, 2e-5f) << v->altitude;
    EXPECT_NEAR(v->air_temperature, r.temperature, 1e-3f) << v->altitude;
  }
}

// At Mach 1 the air brought to rest is warmer by the factor 1 + 0.2 x 1^2 = 1.2, so 288 becomes
// 345.6, and the glow level is 2898 / 345.6, about 8.39.
TEST_F(VehicleSampling, MachOneAt340MetresASecondAtSeaLevel) {
  place(0, 0, 0);
  v->speed = v->forward_airspeed = 340.2f;
  sample();
  EXPECT_NEAR(v->mach, 1.0f, 1e-3f);
  EXPECT_NEAR(v->stagnation_temperature, 288 * 1.2f, 0.1f);
  EXPECT_NEAR(v->glow_level, 2898 / (288 * 1.2f), 0.01f);
  // In thin air the glow grows with 2e-5 / density.
  world.origin_y = 100000;
  sample();
  EXPECT_NEAR(v->glow_level, 722.6f, 1.0f);
}

TEST_F(VehicleSampling, SurfacesUnderTheVehicleObjectsAndDecks) {
  // The sea at 1 stands above the ground at -20, so the surface height is 8 - 1 = 7 while the
  // height above the ground is 8 + 20 = 28.
  world.ground = -20;
  world.sea_level = 1;
  place(10, 8, 10, pi / 2);  // facing east
  v->velocity = {5, -1, 4};
  sample();
  EXPECT_FLOAT_EQ(v->ground_height, -20);
  EXPECT_FLOAT_EQ(v->water_height, 1);
  EXPECT_FLOAT_EQ(v->height_above_ground, 28);
  EXPECT_FLOAT_EQ(v->height_above_surface, 7);
  EXPECT_EQ(v->on_deck, 0);
  EXPECT_FLOAT_EQ(v->deck_velocity.x, 5);
  // Facing east, only the x part of the velocity is along the hull; the 4 to the north does not
  // count.
  EXPECT_NEAR(v->water_speed, 5, 1e-5f);

  // A pier under it, then a ship's deck moving at (3, 0, 4).
  world.objects.push_back({0, 0, 20, 20, 3, {0, 0, 0}});
  sample();
  EXPECT_FLOAT_EQ(v->ground_height, 3);
  EXPECT_FLOAT_EQ(v->height_above_surface, 5);
  world.decks.push_back({0, 0, 20, 20, 6, {3, 0, 4}});
  sample();
  EXPECT_EQ(v->on_deck, 1);
  // The deck is marked once in this sample, and the two samples before it marked none.
  EXPECT_EQ(world.deck_marks, 1);
  EXPECT_FLOAT_EQ(v->ground_height, 6);
  EXPECT_FLOAT_EQ(v->height_above_ground, 2);
  // Velocity relative to the deck: (5, -1, 4) less (3, 0, 4) is (2, -1, 0). The speed along the
  // heading drops from 5 to 2 with it.
  EXPECT_FLOAT_EQ(v->deck_velocity.x, 2);
  EXPECT_FLOAT_EQ(v->deck_velocity.y, -1);
  EXPECT_FLOAT_EQ(v->deck_velocity.z, 0);
  EXPECT_NEAR(v->water_speed, 2, 1e-5f);
}

// The wind angle has to be worked out before the heading is renewed. The first sample therefore
// measures from heading 0 and gives 0 - pi/2; the second, with the heading now pi/2, gives 0 for
// the same air.
TEST_F(VehicleSampling, TheAirIsTheVelocityLessTheWindAgainstLastFramesHeading) {
  world.wind = {0, 0, 5};
  place(0, 100, 0);
  v->heading = 0;
  v->velocity = {10, 0, 5};  // the air comes from the east, the vehicle already faces it
  v->mass_frame->set_orientation(pi / 2, 0, 0);
  sample();
  EXPECT_FLOAT_EQ(v->air_velocity.x, 10);
  EXPECT_FLOAT_EQ(v->air_velocity.z, 0);
  EXPECT_FLOAT_EQ(v->airspeed, 10);
  EXPECT_NEAR(v->wind_angle, -pi / 2, 1e-5f);  // against the heading of the frame before
  EXPECT_NEAR(v->heading, pi / 2, 1e-5f);
  sample();
  EXPECT_NEAR(v->wind_angle, 0, 1e-5f);
}

TEST_F(VehicleSampling, AttitudeAndItsRatesOverTheSimulatedStep) {
  place(0, 50, 0, 0.2f);
  // Gives the rates a previous attitude and height to be measured from.
  sample();
  // The rates are smoothed, so they must start from zero for the expected numbers to hold. Turning
  // 0.1 rad in 0.1 s is 1 rad/s, of which one sample takes in a tenth, 0.1; climbing 2 m is 20
  // m/s, of which it takes in 2.
  v->turn_rate = v->vertical_speed = 0;
  // 0.1 rad and 2 m more in a step of 2 x 0.05 s.
  v->mass_frame->set_orientation(0.3f, -0.25f, 0.4f);
  v->mass_frame->set_position(0, 52, 0);
  sample();
  EXPECT_NEAR(v->heading, 0.3f, 1e-5f);
  EXPECT_NEAR(v->pitch, 0.25f, 1e-5f);  // positive up
  EXPECT_NEAR(v->bank, -0.4f, 1e-5f);
  // The attitude is all a replay keeps of the turn: its pose (yaw heading, pitch -pitch, roll
  // -bank) turns the frame back to where it stood.
  const mat4 pose = mat4::rotation_yaw_pitch_roll(v->heading, -v->pitch, -v->bank);
  // Checks the signs of the three angles together: one wrong sign would still pass a magnitude
  // check but would not rebuild the same rotation.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pose.m[r][c], v->mass_frame->local.m[r][c], 1e-5f) << r << c;
  EXPECT_NEAR(v->turn_rate, 0.1f, 1e-4f);
  EXPECT_NEAR(v->vertical_speed, 2.0f, 1e-3f);

  // Across the half turn the heading change is the short way round.
  v->turn_rate = 0;
  v->mass_frame->set_orientation(3.1f, 0, 0);
  sample();
  // The swing from 0.3 to 3.1 has left a large rate behind, which would blend into the next
  // result.
  v->turn_rate = 0;
  v->mass_frame->set_orientation(-3.1f, 0, 0);
  sample();
  // From 3.1 to -3.1 the short way is 2 pi - 6.2, about 0.083 rad. A plain difference would give
  // -6.2 and a violent turn the other way.
  EXPECT_NEAR(v->turn_rate, 0.1f * (2 * pi - 6.2f) / 0.1f, 1e-3f);
}

// With a step of zero or less there is no time to divide by, so both rates are skipped. The rates
// are set by hand after the first sample, so any recomputation or blending would show.
TEST_F(VehicleSampling, AStepOfNothingLeavesTheRatesAsTheyWere) {
  for (int steps : {0, -1}) {
    place(0, 50, 0, 0.2f);
    sample();
    world.steps = steps;
    v->turn_rate = 0.7f;
    v->vertical_speed = 0.3f;
    v->mass_frame->set_orientation(0.5f, 0, 0);
    v->mass_frame->set_position(0, 60, 0);
    sample();
    EXPECT_FLOAT_EQ(v->turn_rate, 0.7f);
    EXPECT_FLOAT_EQ(v->vertical_speed, 0.3f);
    EXPECT_NEAR(v->heading, 0.5f, 1e-5f);  // the attitude itself is taken
    // The next pass needs a real step again for its first sample.
    world.steps = 2;
  }
}

// Each axis is broken in turn, by a NaN or an infinity. The position is refused before any
// question is put to the world, and the last good altitude, surfaces and wind stay in use.
TEST_F(VehicleSampling, APositionThatIsNoNumberNeverReachesTheWorld) {
  world.ground = -7;
  world.wind = {1, 0, 2};
  place(3, 20, 4);
  sample();
  const float altitude = v->altitude, ground = v->ground_height, water = v->water_height;
  const float turn = v->turn_rate;
  // Counting starts after the good sample, so the final zero covers the three bad ones only.
  world.queries = 0;
  // Changed after the good sample: if the wind were fetched again, wind.x would read 9 and not 1.
  world.wind = {9, 9, 9};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const vec3 p : {vec3{nan, 20, 4}, vec3{3, std::numeric_limits<float>::infinity(), 4}, vec3{3, 20, nan}}) {
    v->mass_frame->set_position(p.x, p.y, p.z);
    sample();
    EXPECT_EQ(world.non_finite_queries, 0);
    EXPECT_FLOAT_EQ(v->altitude, altitude);
    EXPECT_FLOAT_EQ(v->ground_height, ground);
    EXPECT_FLOAT_EQ(v->water_height, water);
    EXPECT_FLOAT_EQ(v->wind.x, 1);
    EXPECT_TRUE(std::isfinite(v->air_density));
    EXPECT_TRUE(std::isfinite(v->vertical_speed));
    EXPECT_FLOAT_EQ(v->turn_rate, turn);
  }
  EXPECT_EQ(world.queries, 0);
}

// Each lag closes a fifth of the remaining gap per sample: 0, 0.2, then 0.2 + 0.2 x 0.8 = 0.36,
// and half of that for the rudder at 0.5. The surface deflections are half the lagged values, with
// the sign turned for the elevator and the rudder. The fuel fraction is 900 / 3600.
TEST_F(VehicleSampling, FuelLagsAndDeflections) {
  place(0, 10, 0);
  v->fuel = 900;
  v->stick_x = 1;
  v->stick_y = -1;
  v->rudder = 0.5f;
  sample();
  EXPECT_FLOAT_EQ(v->fuel_fraction, 0.25f);
  EXPECT_FLOAT_EQ(v->lag_factor, 0.2f);  // 5 x the real frame time, whatever the sim rate
  EXPECT_FLOAT_EQ(v->stick_x_lag, 0.2f);
  sample();
  EXPECT_FLOAT_EQ(v->stick_x_lag, 0.36f);
  EXPECT_FLOAT_EQ(v->stick_y_lag, -0.36f);
  EXPECT_FLOAT_EQ(v->rudder_lag, 0.18f);
  EXPECT_FLOAT_EQ(v->aileron_anim, 0.18f);
  EXPECT_FLOAT_EQ(v->elevator_anim, 0.18f);
  EXPECT_FLOAT_EQ(v->rudder_anim, -0.09f);
}

TEST_F(VehicleSampling, ASingleEngineFollowsItsThrottle) {
  const struct {
    const char* name;
    int type;
    bool has_engine, engine_on;
    float throttle;
    float target;
    bool reverse;
  } cases[] = {
      {"boat stopped idles", vehicle_type::boat, true, true, 0.5f, 0.2f, false},
      {"boat slow astern", vehicle_type::boat, true, true, 0.4f, 0.2f, true},
      {"boat full astern", vehicle_type::boat, true, true, 0, 1, true},
      {"boat full ahead", vehicle_type::boat, true, true, 1, 1, false},
      {"boat engine off", vehicle_type::boat, true, false, 1, 0, false},
      {"boat without engine", vehicle_type::boat, false, true, 1, 0, false},
      {"airplane idle", vehicle_type::airplane, true, true, 0.1f, 0.2f, false},
      {"airplane cruise", vehicle_type::airplane, true, true, 0.7f, 0.7f, false},
  };
  place(0, 10, 0);
  // Half a second closes half the gap to the target: from 0.6 toward 0.2 gives 0.4 in one sample.
  world.real_seconds = 0.5f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->type = c.type;
    v->has_engine = c.has_engine;
    v->engine_on = c.engine_on;
    v->throttle = c.throttle;
    v->rpm = 2400;
    // Reset in each case, since sampling writes the level and the next case's expectation starts
    // from 0.6.
    v->engine_level = 0.6f;
    v->engine_reverse = 0;
    sample();
    // A vehicle without an engine has the switch turned off for it, even though the case turned it
    // on.
    EXPECT_EQ(v->engine_on != 0, c.has_engine && c.engine_on);
    EXPECT_NEAR(v->engine_level, 0.6f + 0.5f * (c.target - 0.6f), 1e-5f);
    EXPECT_EQ(v->engine_reverse != 0, c.reverse);
    EXPECT_FLOAT_EQ(v->throttle1, c.throttle);
    EXPECT_FLOAT_EQ(v->throttle2, c.throttle);
    EXPECT_FLOAT_EQ(v->rpm1, 2400);
    EXPECT_FLOAT_EQ(v->rpm2, 2400);
  }
  // A boat left at 0.5 settles at idle.
  v->type = vehicle_type::boat;
  v->has_engine = v->engine_on = 1;
  v->throttle = 0.5f;
  world.real_seconds = 0.05f;
  // Each sample leaves 0.95 of the gap, so after 400 nothing measurable remains of the level the
  // last case ended with.
  for (int i = 0; i < 400; ++i) sample();
  EXPECT_NEAR(v->engine_level, 0.2f, 1e-4f);
}

// throttle_set decides which way the values flow. Clear, the common throttle becomes the mean of
// the two levers, (0.8 + 0.4) / 2 = 0.6; set, it is copied to both. The engine levels start from
// zero and cover half the way to each lever, and the common level and rpm are means too.
TEST_F(VehicleSampling, TwinThrottlesMoveTogetherOrMakeTheirMean) {
  place(0, 10, 0);
  world.real_seconds = 0.5f;
  v->twin_engines = 1;
  v->has_engine = v->engine_on = 1;
  v->type = vehicle_type::airplane;
  v->throttle1 = 0.8f;
  v->throttle2 = 0.4f;
  v->rpm1 = 2000;
  v->rpm2 = 3000;
  v->throttle_set = 0;  // the pilot moved only the engine levers
  sample();
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);
  EXPECT_FLOAT_EQ(v->engine1_level, 0.4f);
  EXPECT_FLOAT_EQ(v->engine2_level, 0.2f);
  EXPECT_FLOAT_EQ(v->engine_level, 0.3f);
  EXPECT_FLOAT_EQ(v->rpm, 2500);

  v->throttle_set = 1;
  v->throttle = 0.3f;
  sample();
  EXPECT_FLOAT_EQ(v->throttle1, 0.3f);
  EXPECT_FLOAT_EQ(v->throttle2, 0.3f);

  // A twin boat reverses when either lever is astern.
  v->type = vehicle_type::boat;
  v->throttle_set = 0;
  v->throttle1 = 0.9f;
  v->throttle2 = 0.45f;
  // Zeroed so that the levels below are simply half of each target.
  v->engine1_level = v->engine2_level = 0;
  sample();
  // Only the second lever is below 0.5; the first is well ahead, yet one is enough.
  EXPECT_EQ(v->engine_reverse, 1);
  EXPECT_FLOAT_EQ(v->engine1_level, 0.4f);  // half of max(0.2, 0.8)
  EXPECT_FLOAT_EQ(v->engine2_level, 0.1f);  // half of the idle 0.2
}

// A quarter second takes off a quarter: 0.8 becomes 0.6 and -0.4 becomes -0.3, so the decay works
// toward zero from either side. Holding the flow stops only the flow, holding the thrusters stops
// both thrusters, and with automatic zeroing off nothing decays.
TEST_F(VehicleSampling, ReleasedFlowAndThrustersDecayWithAutoZero) {
  place(0, 10, 0);
  world.real_seconds = 0.25f;
  const struct {
    bool autozero, flow_held, thrusters_held;
    float flow, thrusters;
  } rows[] = {
      {true, false, false, 0.6f, 0.75f * -0.4f},
      {true, true, false, 0.8f, 0.75f * -0.4f},
      {true, false, true, 0.6f, -0.4f},
      {false, false, false, 0.8f, -0.4f},
  };
  for (const auto& r : rows) {
    g_app.controls_autozero = r.autozero;
    // Restored in each row, because the sample before may have reduced them.
    v->flow = 0.8f;
    v->bow_thruster = v->stern_thruster = -0.4f;
    v->flow_set = r.flow_held;
    v->thrusters_set = r.thrusters_held;
    sample();
    EXPECT_FLOAT_EQ(v->flow, r.flow);
    EXPECT_FLOAT_EQ(v->bow_thruster, r.thrusters);
    EXPECT_FLOAT_EQ(v->stern_thruster, r.thrusters);
  }
}

// The parking brake sets the brake to gear_max_kf at once, although it was 0. After release it
// falls by a fixed 1 per second, 0.2 in this frame, and not by a share of its value, which would
// give 0.64.
TEST_F(VehicleSampling, TheParkingBrakeHoldsAndReleasedBrakesEaseOff) {
  place(0, 10, 0);
  world.real_seconds = 0.2f;
  v->gear_min_kf = 0.05f;
  v->gear_max_kf = 0.8f;
  v->parking_brake = 1;
  v->brake = 0;
  sample();
  EXPECT_FLOAT_EQ(v->brake, 0.8f);
  v->parking_brake = 0;
  sample();
  EXPECT_FLOAT_EQ(v->brake, 0.6f);
  // A brake being held neither grows nor eases in this frame.
  v->brakes_set = 1;
  sample();
  EXPECT_FLOAT_EQ(v->brake, 0.6f);
  v->brakes_set = 0;
  for (int i = 0; i < 10; ++i) sample();
  // Three samples would bring 0.6 down to zero; gear_min_kf stops it at 0.05 and the remaining
  // samples must not take it lower.
  EXPECT_FLOAT_EQ(v->brake, 0.05f);
}

TEST_F(VehicleSampling, TheViewTestAndTheFramesDisplacement) {
  g_scene_proxie.origin_unchanged = true;
  place(0, 10, 0);
  sample();
  EXPECT_EQ(v->visible, 1);
  // The frame's own limit of 100 is far short of the next position at 5000, so the vehicle is out
  // of view although no frustum is set.
  v->mass_frame->max_view_distance = 100;
  v->mass_frame->set_position(0, 10, 5000);
  sample();
  EXPECT_EQ(v->visible, 0);
  // The displacement is the movement since the previous sample, which found the frame at z = 0.
  EXPECT_FLOAT_EQ(v->mass_frame->displacement.z, 5000);
}

// The horn stamp lies 100 ticks after now, the avoidance stamp 1000. The turn adds 0.5 to the
// present heading of 1, not to the autopilot's course of 0, and it happens only with bit 8 of
// ap_flags set.
TEST_F(VehicleSampling, ACollisionCourseSoundsTheHornAndWithColTurnsToStarboard) {
  place(0, 0, 0, 1);
  v->vehicle_index = 4;
  v->ap_heading = 0;
  v->ap_flags = 7;
  collision_course = true;
  sample();
  EXPECT_EQ(take_calls(), strings{"collision course 4"});
  EXPECT_EQ(v->horn_on, 1);
  EXPECT_EQ(v->horn_until, 100100);
  EXPECT_EQ(v->avoid_until, 0);
  EXPECT_FLOAT_EQ(v->ap_heading, 0);

  v->ap_flags = 7 | 8;
  // Stamps stay within 31 bits and never turn negative: the largest value less 50, plus 100, comes
  // round to 49. A plain comparison with now would call that long past, so such stamps must be
  // compared through ticks_between.
  world.now = 0x7FFFFFFF - 50;  // the stamps wrap with the clock
  sample();
  EXPECT_EQ(v->horn_until, 49);
  EXPECT_EQ(v->avoid_until, 949);
  EXPECT_EQ(platform::ticks_between(world.now, v->avoid_until), 1000);
  EXPECT_NEAR(v->ap_heading, 1.5f, 1e-5f);

  // Nothing closing, or the horn switched off: no warning, and without the setting no question.
  v->horn_on = 0;
  collision_course = false;
  sample();
  EXPECT_EQ(v->horn_on, 0);
  // Empties the record, so that the last check sees only what the sample after switching the horn
  // off has asked.
  take_calls();
  collision_course = true;
  g_app.collision_horn = false;
  sample();
  EXPECT_EQ(v->horn_on, 0);
  EXPECT_TRUE(take_calls().empty());
}

// ---------------------------------------------------------------- crash check

class VehicleCrashCheck : public VehicleSampling {
 protected:
  void SetUp() override {
    VehicleSampling::SetUp();
    root_ = &give_root();
    // The three sounds that effects() looks for; each slot needs one before a start in it can be
    // seen.
    for (int slot : {5, 10, 15}) give_sound(slot);
    v->type = vehicle_type::airplane;
    // Limits every crash test is measured against. sink_max is negative because it is a vertical
    // speed, so a fall faster than 10 m/s is too hard, and the loads and lag start at values that
    // trigger nothing.
    v->max_g = 6;
    v->min_g = -3;
    v->sink_max = -10;
    v->max_tilt = 1;
    v->g_load = v->g_slow = 1;
    v->lag_factor = 0.2f;
    v->air_density = 1.2f;
    place(0, 0, 0);
  }
  void check() { v->check_crash(world); }
  // The effects of the crash (by severity) and the bursts.
  strings effects() {
    // Sounds are listed first by slot and the recorded calls after them in their own order, so the
    // result does not tell whether a sound began before or after a burst.
    strings out;
    if (starts(5)) out.push_back("break");
    if (starts(10)) out.push_back("explode");
    if (starts(15)) out.push_back("splash sound");
    for (std::string& c : take_calls()) out.push_back(std::move(c));
    return out;
  }
  element* root_ = nullptr;
};

// An impact's severity is half the speed over the sink limit: with a limit of 10, 15 m/s gives
// 0.75, 30 gives 1.5 and 50 gives 2.5. The expected effects follow from that number and from
// whether the vehicle is on the ground or in the water.
TEST_F(VehicleCrashCheck, EachReasonWithItsTextAndSeverity) {
  const struct {
    const char* name;
    std::function<void(vehicle&, element&)> set;
    const char* text;
    strings effects;  // 2.5 explodes, 1.5 breaks with smoke or a splash, 0.5 only breaks
  } cases[] = {
      {"wing load over", [](vehicle& x, element&) { x.g_slow = 6.5f; }, "Wing load exceeded - tug",
       {"break", "smoke 2 under smoke_frame", "detach camera tug"}},
      {"wing load under", [](vehicle& x, element&) { x.g_slow = -3.5f; }, "Wing load exceeded - tug",
       {"break", "smoke 2 under smoke_frame", "detach camera tug"}},
      {"water impact",
       [](vehicle& x, element& r) {
         // At 12 m/s the severity is only 0.6, but in the water even that brings the splash and
         // its sound in place of the break.
         r.water_entry_event = true;
         x.deck_velocity = {0, -12, 0};
         x.in_water = 1;
       },
       "Water impact - tug", {"splash sound", "splash 25 at 0,0,0", "detach camera tug"}},
      {"ground impact at 30 m/s",
       [](vehicle& x, element& r) {
         r.ground_touch_event = true;
         x.deck_velocity = {0, -30, 0};
         // On the ground a severity of 1.5 throws up a splash where the same severity in the air
         // leaves smoke.
         x.on_ground = 1;
       },
       "Ground impact - tug", {"break", "splash 25 at 0,0,0", "detach camera tug"}},
      {"ground impact at 50 m/s",
       [](vehicle& x, element& r) {
         r.wheel_touch_event = true;
         x.deck_velocity = {0, -50, 0};
       },
       "Ground impact - tug", {"explode", "explosion 25 at 0,0,0", "smoke 2 under smoke_frame", "detach camera tug"}},
      {"ground impact at 15 m/s",
       [](vehicle& x, element& r) {
         r.wheel_touch_event = true;
         x.deck_velocity = {0, -15, 0};
       },
       "Ground impact - tug", {"break", "detach camera tug"}},
      {"gear up at 8 m/s",
       [](vehicle& x, element& r) {
         r.wheel_touch_event = true;
         // 8 m/s is within the sink limit, so it is the raised gear alone that makes this
         // touchdown a crash.
         x.deck_velocity = {0, -8, 0};
         x.has_gear = 1;
         x.gear_down = 0;
       },
       "Gear was up - tug", {"break", "detach camera tug"}},
      {"object collision", [](vehicle&, element& r) { r.crash_event = true; }, "Object collision - tug",
       {"break", "smoke 2 under smoke_frame", "detach camera tug"}},
      {"rotor impact",
       [](vehicle& x, element& r) {
         x.main_rotor = r.add_point(0, 2, 0, element_kind::mrotor, "rotor");
         // The event is on the rotor and not on the root, so the check has to look at the rotor
         // element itself.
         x.main_rotor->ground_touch_event = true;
       },
       "Rotor impact - tug", {"break", "detach camera tug"}},
      {"rotor into the water",
       [](vehicle& x, element& r) {
         x.main_rotor = r.add_point(0, 2, 0, element_kind::mrotor, "rotor");
         x.main_rotor->water_entry_event = true;
       },
       "Rotor impact - tug", {"break", "detach camera tug"}},
      {"capsized on the water",
       [](vehicle& x, element&) {
         x.type = vehicle_type::boat;
         x.in_water = 1;
         // Beyond max_tilt to the negative side; the size of the angle counts, and the next case
         // does the same with the pitch.
         x.bank = -1.2f;
       },
       "Capsized - tug", {"break", "detach camera tug"}},
      {"nose over on the ground",
       [](vehicle& x, element&) {
         x.on_ground = 1;
         x.pitch = 1.1f;
       },
       "Capsized - tug", {"break", "detach camera tug"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->reset_physics();
    world.status.clear();
    c.set(*v, *root_);
    // Drops the calls recorded while the case was being prepared, so that effects() reports the
    // crash alone.
    take_calls();
    check();
    EXPECT_EQ(v->crashed, 1);
    EXPECT_EQ(world.status, c.text);
    EXPECT_EQ(effects(), c.effects);
    // The next case starts from a whole vehicle a second later.
    world.now += 2000;
    vehicle& x = *v;
    x.g_slow = 1, x.deck_velocity = {0, 0, 0}, x.in_water = x.on_ground = 0, x.bank = x.pitch = 0;
    x.has_gear = 0, x.gear_down = 1, x.type = vehicle_type::airplane;
    // The rotor was made by its case under the shared root. It has to go before the next case, or
    // its touch event would report a rotor impact there too. Cases that made no rotor come through
    // here as well.
    delete_element(x.main_rotor);
    root_->water_entry_event = root_->ground_touch_event = root_->wheel_touch_event = root_->crash_event = false;
  }
}

// The limits themselves are still allowed: a load of exactly 6 or -3, and a tilt of exactly 1.
// Tilt is not judged in the air at all, and bump and hit events are not crashes.
TEST_F(VehicleCrashCheck, WithinTheLimitsNothingHappens) {
  const struct {
    const char* name;
    std::function<void(vehicle&, element&)> set;
  } cases[] = {
      {"loads at the limits", [](vehicle& x, element&) { x.g_slow = 6, x.g_load = -3; }},
      {"gentle water entry", [](vehicle& x, element& r) { r.water_entry_event = true, x.deck_velocity = {0, -9, 0}; }},
      {"gentle touchdown", [](vehicle& x, element& r) { r.ground_touch_event = true, x.deck_velocity = {0, -9, 0}; }},
      {"gentle touchdown with the gear down",
       [](vehicle& x, element& r) { r.wheel_touch_event = true, x.has_gear = 1, x.gear_down = 1; }},
      {"a bump, no crash event", [](vehicle&, element& r) { r.bump_event = r.hit_event = true; }},
      {"tilted in the air", [](vehicle& x, element&) { x.bank = 1.5f, x.pitch = -1.5f; }},
      {"tilted to the limit on the ground", [](vehicle& x, element&) { x.on_ground = 1, x.bank = 1; }},
  };
  // No physics reset is needed between these cases, because none may leave the vehicle crashed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*v, *root_);
    check();
    EXPECT_EQ(v->crashed, 0);
    EXPECT_TRUE(world.status.empty());
    EXPECT_TRUE(effects().empty());
    vehicle& x = *v;
    x.g_slow = x.g_load = 1, x.deck_velocity = {0, 0, 0}, x.on_ground = 0, x.bank = x.pitch = 0, x.has_gear = 0;
    root_->water_entry_event = root_->ground_touch_event = root_->wheel_touch_event = false;
    root_->bump_event = root_->hit_event = false;
  }
}

TEST_F(VehicleCrashCheck, TheImpactsExcludeEachOtherAndTheLaterReasonsOnlyReplaceTheText) {
  // Water and ground at once: the water wins; its gentle entry keeps the hard ground from counting.
  root_->water_entry_event = root_->ground_touch_event = root_->crash_event = true;
  // 9 m/s is under the limit. The root's crash event is raised too and must be passed over along
  // with the ground once the water has been chosen.
  v->deck_velocity = {0, -9, 0};
  check();
  EXPECT_EQ(v->crashed, 0);

  // A wing load, a hard landing and a capsize in one frame: the first crashes, the last speaks.
  root_->water_entry_event = root_->crash_event = false;
  v->g_slow = 7;
  // Taken alone this landing has a severity of 2.5 and would explode. The wing load comes first
  // with 1.5, and its effects are the ones that stand.
  v->deck_velocity = {0, -50, 0};
  v->on_ground = 1;
  v->bank = 2;
  check();
  EXPECT_EQ(world.status, "Capsized - tug");
  EXPECT_EQ(effects(), (strings{"break", "splash 25 at 0,0,0", "detach camera tug"}));  // 1.5 on the ground
}

// The impact speed is the velocity along the surface normal: -10 x 0.6 - 10 x 0.8 = -14, so the
// severity is 0.5 x 14 / 10 = 0.7. Taking the vertical part alone would give exactly -10 and no
// crash.
TEST_F(VehicleCrashCheck, TheGroundImpactIsMeasuredAgainstTheSlopeOrTheDeck) {
  world.ground_normal = {0.6f, 0.8f, 0};
  root_->ground_touch_event = true;
  v->deck_velocity = {-10, -10, 0};  // 14 m/s into the slope
  check();
  EXPECT_EQ(world.status, "Ground impact - tug");
  EXPECT_FLOAT_EQ(v->ground_normal.x, 0.6f);
  EXPECT_EQ(effects(), (strings{"break", "detach camera tug"}));  // 0.7

  // Onto a deck, straight down: 10 m/s is not below the limit.
  v->reset_physics();
  world.now += 2000;
  world.status.clear();
  // The world still reports the slope here, so the deck has to override it for the fall to count
  // as 10 m/s straight down.
  v->on_deck = 1;
  check();
  EXPECT_EQ(v->crashed, 0);
}

// A limit that is not negative would make any touchdown a crash or bring a zero into the
// severity's division. With -0.1 in its place, 0.05 m/s passes and 0.3 m/s does not.
TEST_F(VehicleCrashCheck, ASinkLimitOfZeroOrAboveActsAsATenthBelow) {
  for (float limit : {0.0f, 3.0f}) {
    v->reset_physics();
    world.now += 2000;
    v->sink_max = limit;
    root_->ground_touch_event = true;
    v->deck_velocity = {0, -0.05f, 0};
    check();
    EXPECT_EQ(v->crashed, 0) << limit;
    v->deck_velocity = {0, -0.3f, 0};  // severity 0.5 x 0.3 / 0.1: a break with smoke
    check();
    EXPECT_EQ(v->crashed, 1) << limit;
    EXPECT_EQ(effects(), (strings{"break", "smoke 2 under smoke_frame", "detach camera tug"}));
  }
}

// The hook is released by the entry itself, so it goes even at 1 m/s. At 20 m/s the crash is
// handled as well, and its splash and camera calls come before the release.
TEST_F(VehicleCrashCheck, WaterEntryLetsGoOfTheHookWhateverTheSpeed) {
  v->hook_attached = 1;
  v->in_water = 1;
  root_->water_entry_event = true;
  v->deck_velocity = {0, -1, 0};
  check();
  EXPECT_EQ(v->crashed, 0);
  EXPECT_EQ(take_calls(), strings{"release cable and hook"});
  v->deck_velocity = {0, -20, 0};
  check();
  EXPECT_EQ(take_calls(), (strings{"splash 25 at 0,0,0", "detach camera tug", "release cable and hook"}));
}

// After a crash only a water or ground impact may act again. The wreck stays crashed throughout,
// so a new crash is recognised by a new time stamp and a new status text.
TEST_F(VehicleCrashCheck, ACrashedVehicleIsTestedOnlyForLoadWaterAndGround) {
  v->crashed = 1;
  v->crash_time = 0;  // long ago: a new crash would act
  const struct {
    const char* name;
    std::function<void(vehicle&, element&)> set;
    bool crashes;
  } cases[] = {
      {"wing load", [](vehicle& x, element&) { x.g_slow = 9; }, false},
      {"gear up", [](vehicle& x, element& r) { r.wheel_touch_event = true, x.has_gear = 1, x.gear_down = 0; }, false},
      {"object", [](vehicle&, element& r) { r.crash_event = true; }, false},
      {"capsize", [](vehicle& x, element&) { x.in_water = 1, x.bank = 2; }, false},
      {"rotor",
       [](vehicle& x, element& r) {
         x.main_rotor = r.add_point(0, 2, 0, element_kind::mrotor, "rotor");
         x.main_rotor->ground_touch_event = true;
       },
       false},
      {"water impact", [](vehicle& x, element& r) { r.water_entry_event = true, x.deck_velocity = {0, -12, 0}; }, true},
      {"ground impact", [](vehicle& x, element& r) { r.ground_touch_event = true, x.deck_velocity = {0, -12, 0}; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock must move on before each check; otherwise a second crash could be stamped with the
    // same time as the one before and look like none.
    world.now += 2000;
    world.status.clear();
    const std::int32_t before = v->crash_time;
    c.set(*v, *root_);
    check();
    EXPECT_EQ(v->crash_time != before, c.crashes);
    EXPECT_EQ(!world.status.empty(), c.crashes);
    vehicle& x = *v;
    x.g_slow = 1, x.deck_velocity = {0, 0, 0}, x.in_water = 0, x.bank = 0, x.has_gear = 0, x.gear_down = 1;
    delete_element(x.main_rotor);
    root_->water_entry_event = root_->ground_touch_event = root_->wheel_touch_event = root_->crash_event = false;
  }
  // The over-g flag is still kept.
  v->g_load = 12;
  check();
  EXPECT_EQ(v->g_exceeded, 1);
  v->g_load = 1;
  check();
  EXPECT_EQ(v->g_exceeded, 0);
}

// g_load only raises the flag, while g_slow, still at 1 here, is what breaks the wing. A short
// peak in the load therefore costs nothing.
TEST_F(VehicleCrashCheck, TheOverGFlagAloneCrashesNothing) {
  for (float g : {6.5f, -3.5f}) {
    v->g_load = g;
    check();
    EXPECT_EQ(v->g_exceeded, 1) << g;
    EXPECT_EQ(v->crashed, 0);
  }
}

TEST_F(VehicleCrashCheck, WithoutLimitsNothingCrashesYetTheStickCentresAndTheStallClears) {
  g_app.check_limits = false;
  // Everything that would crash the vehicle is set at once: load, hard landing and capsize. With
  // check_limits off even the over-g flag stays down.
  v->g_load = v->g_slow = 20;
  root_->ground_touch_event = true;
  v->deck_velocity = {0, -50, 0};
  v->on_ground = 1;
  v->bank = 3;
  v->stalled = 1;
  v->stick_x = 0.5f;
  check();
  EXPECT_EQ(v->crashed, 0);
  EXPECT_EQ(v->g_exceeded, 0);
  EXPECT_TRUE(world.status.empty());
  // Centring takes off lag_factor's share, 0.2 of 0.5.
  EXPECT_FLOAT_EQ(v->stick_x, 0.4f);
  // Cleared because the vehicle is on the ground, which does not depend on the limits being
  // checked.
  EXPECT_EQ(v->stalled, 0);
}

// Each check leaves 0.8 of the deflection, so -1 becomes -0.8 and 0.25 becomes 0.2. Only the three
// flying types centre, and only while no control is selected and the automatic pilot is off; a
// car, boat or submarine keeps its stick where it was put.
TEST_F(VehicleCrashCheck, ReleasedAircraftControlsCentreThemselves) {
  const struct {
    const char* name;
    int type, selected;
    bool auto_pilot;
    bool centres;
  } cases[] = {
      {"airplane", vehicle_type::airplane, 0, false, true},
      {"helicopter", vehicle_type::helicopter, 0, false, true},
      {"balloon", vehicle_type::balloon, 0, false, true},
      {"car", vehicle_type::land, 0, false, false},
      {"boat", vehicle_type::boat, 0, false, false},
      {"submarine", vehicle_type::sub, 0, false, false},
      {"a control held", vehicle_type::airplane, 1, false, false},
      {"automatic pilot", vehicle_type::airplane, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->type = c.type;
    v->selected_control = c.selected;
    v->auto_pilot = c.auto_pilot;
    // Set again in each case, because centring changes all three.
    v->stick_x = 0.5f;
    v->stick_y = -1;
    v->rudder = 0.25f;
    check();
    EXPECT_FLOAT_EQ(v->stick_x, c.centres ? 0.4f : 0.5f);
    EXPECT_FLOAT_EQ(v->stick_y, c.centres ? -0.8f : -1);
    EXPECT_FLOAT_EQ(v->rudder, c.centres ? 0.2f : 0.25f);
  }
}

TEST_F(VehicleCrashCheck, TheStallWarningClearsOnTheSurfaceAndInThinAir) {
  const struct {
    bool on_ground, in_water;
    float density;
    bool stays;
  } rows[] = {{false, false, 1.2f, true}, {true, false, 1.2f, false}, {false, true, 1.2f, false},
              {false, false, 0.009f, false}, {false, false, 0.01f, true}};
  for (const auto& r : rows) {
    v->on_ground = r.on_ground;
    v->in_water = r.in_water;
    v->air_density = r.density;
    // Raised again in each row, since an earlier row may have cleared it.
    v->stalled = 1;
    check();
    EXPECT_EQ(v->stalled != 0, r.stays) << r.on_ground << r.in_water << r.density;
  }
}

TEST_F(VehicleCrashCheck, TheTextNamesAFolderNameOfFullLength) {
  // A name may fill its array to the last byte, so the status text has to stop at name_size and
  // not look for a zero; reading on would add whatever member follows.
  std::memset(v->name, 'x', sizeof v->name);  // no terminator
  v->g_slow = 9;
  check();
  EXPECT_EQ(world.status, "Wing load exceeded - " + std::string(vehicle::name_size, 'x'));
}

}  // namespace
