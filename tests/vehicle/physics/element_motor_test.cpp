// Motor laws against values worked out by hand from the ideal propeller and the jet's ram
// factor: static thrust, the reverse table, mixture, Mach 1, the afterburner, the road drive on
// its side, the water jet's bucket, the thrust profile, and motors that have nothing to divide by.
#include <gtest/gtest.h>

#include <cmath>

#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

constexpr float dt = 0.01f;
constexpr float pi_f = 3.14159265f;

// A motor of `type` under a root at sea level (altitude 0, density 1.225), running flat out.
struct motor_case {
  fake_physics_world w;
  element_tree root = make_root(1000, 1000);
  element* m;
  explicit motor_case(std::int32_t type, float y = 0) {
    w.sea_level = -10;
    m = root->add_child(element_kind::motor, "motor");
    m->motor_type = type;
    m->engine_on = true;
    m->throttle = 1;
    m->rpm = m->rpm_max;
    place(*root, 0, y, 0);
  }
};

// The flight speed at which an ideal propeller taking `power` W has efficiency eta.
float ideal_speed(float eta, float power, float diameter, float density) {
  return eta * std::pow(2 * power / (pi_f * diameter * diameter * density * (1 - eta)), 0.33333f);
}

TEST(MotorLaws, APropellerAtRestGivesItsStaticThrust) {
  motor_case t(motor_kind::prop);
  t.m->prop_wash = 1;
  t.m->step_motor(t.w, dt);
  const float power = 745.7f * 10;
  const float v = ideal_speed(0.1f, power, 0.6f, 1.225f);  // efficiency 0.1 at rest
  const float thrust = power * 0.1f / v;
  EXPECT_NEAR(t.m->thrust, thrust, 1e-2);
  EXPECT_NEAR(t.m->force.z, thrust, 1e-2);
  EXPECT_NEAR(t.m->rotor_torque, power / (6500 * 0.10471976f), 1e-3);
  EXPECT_NEAR(t.m->moment.z, t.m->rotor_torque, 1e-3);
  const float area = pi_f / 4 * 0.36f;
  EXPECT_NEAR(t.root->wash_speed, std::sqrt(v * v + 2 * thrust / (1.225f * area)) - v, 1e-3);
  EXPECT_NEAR(t.m->fuel_left, 3600 - dt, 1e-4);
}

TEST(MotorLaws, AFlowFromBehindTakesTheReverseTable) {
  for (float throttle : {1.0f, -1.0f}) {
    SCOPED_TRACE(throttle);
    motor_case t(motor_kind::prop);
    t.m->throttle = throttle;
    t.m->velocity = {0, 0, -10};  // moving backwards through still air
    t.m->step_motor(t.w, dt);
    const float power = 745.7f * 10;
    // The first table speed at or below -10 m/s, flow from behind: eta_i (1 + eta_i) in the law.
    int j = 20;
    for (int i = 2; i < 20; ++i) {
      const float eta = 0.05f * static_cast<float>(i);
      const float speed = -eta * std::pow(2 * power / (pi_f * 0.36f * 1.225f * (1 + eta)), 0.33333f);
      if (speed <= -10) {
        j = i;
        break;
      }
    }
    EXPECT_EQ(j, 11);
    const float eta = -0.05f * static_cast<float>(j);
    EXPECT_NEAR(t.m->thrust, power * eta / -10 * throttle, 1e-2);
    EXPECT_EQ(t.m->thrust > 0, throttle > 0);
  }
}

TEST(MotorLaws, TheMixtureFactorStopsAnEngineOffItsDensity) {
  const struct {
    float rated;  // the density ratio is 1 / rated at sea level
    bool runs;
    float target_rpm;  // where the engine speed heads
  } cases[] = {
      {1, true, 6500},
      {1 / 1.2f, true, 500 + std::cos(pi_f * 0.2f) * 6000},
      {2, false, 500},       // ratio 0.5
      {0.6666f, false, 500}, // ratio 1.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rated);
    motor_case t(motor_kind::prop);
    t.m->rated_density = c.rated;
    t.m->rpm = 3000;
    t.m->step_motor(t.w, dt);
    EXPECT_EQ(t.m->engine_on, c.runs);
    EXPECT_NEAR(t.m->rpm, 3000 + 3 * (c.target_rpm - 3000) * dt, 0.05f);
  }
}

TEST(MotorLaws, AJetAtMach1GivesOneOverOnePointTwoOfItsStaticThrust) {
  motor_case still(motor_kind::jet);
  still.m->step_motor(still.w, dt);
  motor_case fast(motor_kind::jet);
  fast.m->velocity = {0, 0, std::sqrt(401.86996f * 288)};
  fast.m->step_motor(fast.w, dt);
  EXPECT_NEAR(still.m->thrust, 5000, 1e-2);
  EXPECT_NEAR(fast.m->thrust / still.m->thrust, 1 / 1.2f, 1e-5);
}

TEST(MotorLaws, TheAfterburnerLightsOnceAndBurnsThreeAndAHalfTimes) {
  motor_case t(motor_kind::jetab, 100);
  t.m->fuel_left = 10;  // fine steps of fuel
  const struct {
    float throttle;
    bool lit, event;
  } frames[] = {{0.86f, true, true}, {0.9f, true, false}, {0.5f, false, false}, {0.9f, true, true}};
  for (const auto& f : frames) {
    t.m->throttle = f.throttle;
    const float fuel = t.m->fuel_left;
    t.w.run_frame(*t.root);
    EXPECT_EQ(t.m->afterburner_on, f.lit) << f.throttle;
    EXPECT_EQ(t.root->afterburner_event, f.event) << f.throttle;
    const float n = (t.m->rpm - 500) / 6000;
    EXPECT_NEAR(fuel - t.m->fuel_left, (f.lit ? 3.5f : 1.0f) * n * dt, 1e-5) << f.throttle;
  }
  // Lit, it pushes 1.65 times the plain jet at the same state.
  motor_case plain(motor_kind::jet, 100);
  plain.m->throttle = t.m->throttle;
  plain.m->rpm = t.m->rpm;
  plain.m->velocity = t.m->velocity;
  plain.m->step_motor(plain.w, dt);
  t.m->step_motor(t.w, dt);
  EXPECT_NEAR(t.m->thrust, 1.65f * plain.m->thrust, 1e-1);
}

TEST(MotorLaws, TheRoadDriveNeedsWheelsDownAndItsRoofUp) {
  const struct {
    const char* what;
    bool on_wheels;
    float roll;
    float hp;
    float force;
  } cases[] = {
      {"upright", true, 0, 10, 5000},            // s P_max, limited by max_thrust
      {"small engine", true, 0, 2, 745.7f * 2},  // s P_max below 1 m/s
      {"on its side", true, 1.5707964f, 10, 0},
      {"no wheel contact", false, 0, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    motor_case t(motor_kind::car);
    t.m->motor_hp = c.hp;
    t.root->was_on_wheels = c.on_wheels;
    t.root->set_yaw_pitch_roll(0, 0, c.roll);
    t.m->step_motor(t.w, dt);
    EXPECT_NEAR(length(t.m->force), c.force, 1e-2);
  }
}

TEST(MotorLaws, TheWaterJetsBucketTurnsTheThrustBack) {
  // At rest in the water the speed counts as 1 m/s: the first table speed of 1 m/s or more.
  const float power = 745.7f * 10;
  int j = 20;
  for (int i = 2; i < 20; ++i)
    if (1 <= ideal_speed(0.05f * static_cast<float>(i), power, 0.6f, 1000)) {
      j = i;
      break;
    }
  const float thrust = power * 0.05f * static_cast<float>(j);
  const struct {
    float bucket;
    float force_z;
  } cases[] = {{1, std::min(thrust, 5000.0f)}, {0.75f, std::min(thrust, 5000.0f)}, {0.5f, 0}, {0.25f, -0.125f * thrust},
               {0, -0.25f * thrust}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bucket);
    motor_case t(motor_kind::waterjet, -11);  // a metre under the still water
    t.m->pitch_control = c.bucket;
    t.m->step_motor(t.w, dt);
    EXPECT_TRUE(t.m->in_water);
    EXPECT_NEAR(t.m->force.z, c.force_z, 1e-2);
    EXPECT_NEAR(t.m->force.x, 0, 1e-4);
  }
  // Out of the water nothing pushes, but the engine runs on and burns.
  motor_case dry(motor_kind::boat, 5);
  dry.m->step_motor(dry.w, dt);
  EXPECT_TRUE(dry.m->force == (vec3{0, 0, 0}));
  EXPECT_TRUE(dry.m->engine_on);
  EXPECT_LT(dry.m->fuel_left, 3600);
}

TEST(MotorLaws, TheProfileBlendsTheRowsOfTheThrottle) {
  const struct {
    float throttle;
    float factor;
  } cases[] = {{0.25f, 0.75f}, {0.2f, 0.5f}, {1, 2}, {-1, 0.1f}, {-0.05f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.throttle);
    motor_case plain(motor_kind::boat, -11);
    motor_case profiled(motor_kind::boat, -11);
    profiled.root->has_profile = true;
    for (int i = 0; i < 21; ++i) profiled.root->profile_thrust[i] = 1;
    profiled.root->profile_thrust[0] = 0.1f;
    profiled.root->profile_thrust[9] = 0;  // throttle -0.1
    profiled.root->profile_thrust[10] = 0;
    profiled.root->profile_thrust[12] = 0.5f;
    profiled.root->profile_thrust[13] = 1;
    profiled.root->profile_thrust[20] = 2;
    for (motor_case* t : {&plain, &profiled}) {
      t->m->throttle = c.throttle;
      t->m->step_motor(t->w, dt);
    }
    EXPECT_NEAR(profiled.m->thrust, c.factor * plain.m->thrust, 1e-2);
  }
}

TEST(MotorLaws, AMotorWithNothingToDivideByGivesNoThrust) {
  const struct {
    const char* what;
    float hp, diameter, rpm_max, rpm_min;
  } engines[] = {
      {"no power", 0, 0.6f, 6500, 500},
      {"no propeller", 10, 0, 6500, 500},
      {"no rpm range", 10, 0.6f, 500, 500},
      {"rpm range upside down", 10, 0.6f, 400, 500},
  };
  const std::int32_t types[] = {motor_kind::prop, motor_kind::propvp, motor_kind::car, motor_kind::boat,
                                motor_kind::waterjet, motor_kind::amphib, motor_kind::jet};
  for (const auto& e : engines)
    for (std::int32_t type : types) {
      const bool needs_diameter = type == motor_kind::prop || type == motor_kind::propvp ||
                                  type == motor_kind::boat || type == motor_kind::waterjet;
      const bool needs_power = type != motor_kind::jet;
      if (e.diameter == 0 && !needs_diameter) continue;
      if (e.hp == 0 && !needs_power) continue;
      SCOPED_TRACE(std::string(e.what) + " " + std::to_string(type));
      motor_case t(type, -11);
      t.root->was_on_wheels = true;
      t.m->motor_hp = e.hp;
      t.m->prop_diam = e.diameter;
      t.m->rpm_max = e.rpm_max;
      t.m->rpm_min = e.rpm_min;
      t.m->rpm = 3000;
      t.m->velocity = {0, 0, 3};
      for (int i = 0; i < 3; ++i) t.m->step_motor(t.w, dt);
      EXPECT_TRUE(t.m->force == (vec3{0, 0, 0}));
      EXPECT_TRUE(std::isfinite(t.m->rpm));
      EXPECT_TRUE(std::isfinite(t.m->moment.z));
      EXPECT_EQ(t.m->thrust, 0);
      // Given what it lacked, it builds its tables and pushes.
      t.m->motor_hp = 10;
      t.m->prop_diam = 0.6f;
      t.m->rpm_max = 6500;
      t.m->rpm_min = 500;
      t.m->engine_on = true;
      t.m->step_motor(t.w, dt);
      EXPECT_TRUE(std::isfinite(t.m->force.z));
      EXPECT_GT(std::fabs(t.m->force.z), 1);
    }
}

TEST(MotorLaws, TheVariablePitchPropellerBurnsByItsPowerFraction) {
  for (float throttle : {1.0f, 0.0f}) {
    SCOPED_TRACE(throttle);
    motor_case t(motor_kind::propvp);
    t.m->rpm = 3500;
    t.m->throttle = throttle;
    t.m->fuel_left = 10;
    const float fuel = t.m->fuel_left;
    t.m->step_motor(t.w, dt);
    const float n = (t.m->rpm - 500) / 6000;
    EXPECT_NEAR(fuel - t.m->fuel_left, n * dt, 1e-5);
    EXPECT_GT(t.m->force.z, 0);  // the pitch speed is above the airspeed: it pushes at idle too
  }
}

TEST(MotorLaws, AStoppedEngineWindsDown) {
  for (std::int32_t type : {motor_kind::prop, motor_kind::jetab, motor_kind::rocket, motor_kind::car}) {
    SCOPED_TRACE(type);
    motor_case t(type);
    t.m->prop_wash = 1;
    t.root->wash_speed = 7;
    t.m->thrust = 100;
    t.m->afterburner_on = true;
    t.m->fuel_left = 0;
    t.m->step_motor(t.w, dt);
    EXPECT_FALSE(t.m->engine_on);
    EXPECT_FLOAT_EQ(t.m->rpm, 6500 * (1 - dt));
    EXPECT_EQ(t.m->thrust, 0);
    EXPECT_TRUE(t.m->force == (vec3{0, 0, 0}));
    if (type == motor_kind::jetab) {
      EXPECT_FALSE(t.m->afterburner_on);
    }
    EXPECT_EQ(t.root->wash_speed, type == motor_kind::prop ? 0 : 7);
  }
}

TEST(MotorLaws, AboveItsCeilingAnAirEngineStopsAfterItsLastPush) {
  for (std::int32_t type : {motor_kind::prop, motor_kind::jet, motor_kind::rocket}) {
    SCOPED_TRACE(type);
    motor_case t(type, 3000);
    t.m->max_altitude = 2000;
    t.m->step_motor(t.w, dt);
    EXPECT_GT(t.m->force.z, 0);
    EXPECT_EQ(t.m->engine_on, type == motor_kind::rocket);
  }
}

// A rocket pushes ahead and burns alike whichever way its lever goes: a lever below zero never
// makes fuel.
TEST(MotorLaws, ARocketDoesNotReverseAndBurnsAsHardAstern) {
  for (const float lever : {0.5f, -0.5f}) {
    SCOPED_TRACE(lever);
    motor_case t(motor_kind::rocket);
    t.m->throttle = lever;
    t.m->step_motor(t.w, dt);
    EXPECT_FLOAT_EQ(t.m->force.z, 2500);
    EXPECT_FLOAT_EQ(t.m->fuel_left, 3600 - 0.5f * dt);
  }
}

}  // namespace
