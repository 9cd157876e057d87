// Wing, drag, body, balloon and mass laws against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

// Elements here are stepped once, so a rate per second shows up as rate * dt: 0.9 per second
// becomes 0.009.
constexpr float dt = 0.01f;
constexpr float g = 9.81f;

// A wing under a root at 1000 m (clear of the ground), moving at `speed` with angle of attack
// `alpha` in its Y-Z plane.
struct wing_case {
  fake_physics_world w;
  element_tree root = make_root(100, 1000);
  element* wing;
  wing_case(float alpha, float speed) {
    wing = root->add_child(element_kind::wing, "wing");
    place(*root, 0, 1000, 0);
    // A positive alpha means the wing sinks while it moves forward, so the air meets it from
    // below. With alpha 0.5 and speed 100 the velocity is about (0, -47.9, 87.8).
    wing->velocity = {0, -speed * std::sin(alpha), speed * std::cos(alpha)};
  }
  // Lift and drag coefficients out of the force: lift along +y rotated by alpha, drag along -v.
  void coefficients(float alpha, float speed, float& cl, float& cd) const {
    // Call this after `step_wing`, since it reads the force that the step leaves. The speed must
    // not be zero, because q is the divisor; the test at rest checks the force itself instead.
    const float q = 0.5f * wing->density * speed * speed * wing->wing_sur;
    // The two directions are perpendicular unit vectors, so each dot product picks out one
    // coefficient without a share of the other.
    const vec3 drag_dir{0, std::sin(alpha), -std::cos(alpha)};
    const vec3 lift_dir{0, std::cos(alpha), std::sin(alpha)};
    cl = dot(wing->force, lift_dir) / q;
    cd = dot(wing->force, drag_dir) / q;
  }
};

TEST(AeroLaws, StallBlendsTheLiftTowardAFlatPlate) {
  // h = sin(wing_alm + control_stall) = sin 0.3; beyond it the lift blends over one h.
  const float h = std::sin(0.3f);
  // With h = 0.2955 the blends are 0 at 0.25 rad, about 0.32 at 0.4 and 0.62 at 0.5. At 0.7 the
  // ratio is 1.18 and is clamped to 1, a full flat plate.
  const struct {
    float alpha;
    bool stalled;
  } cases[] = {{0.25f, false}, {0.4f, true}, {0.5f, true}, {0.7f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    wing_case t(c.alpha, 30);
    t.wing->control_stall = 0.05f;
    t.wing->step_wing(t.w, dt);
    const float s = std::sin(c.alpha), s2 = std::sin(2 * c.alpha);
    const float plain = 0.5f * 5.5f * s2;
    const float blend = std::min(std::max((s - h) / h, 0.0f), 1.0f);
    const float cl = c.stalled ? blend * s2 + (1 - blend) * plain : plain;
    // The drag takes the unblended lift even in a stall. Its first part fades with 1 - s while the
    // plate's s * s grows: at 0.25 rad, 0.103 + 0.061 = 0.164.
    const float cd = (0.05f * plain * plain + 0.05f) * (1 - s) + s * s;
    float got_cl = 0, got_cd = 0;
    t.coefficients(c.alpha, 30, got_cl, got_cd);
    EXPECT_NEAR(got_cl, cl, 1e-4);
    EXPECT_NEAR(got_cd, cd, 1e-4);
    EXPECT_EQ(t.wing->stalled, c.stalled);
    EXPECT_NEAR(t.wing->angle_of_attack, c.alpha, 1e-5);
  }
}

TEST(AeroLaws, ALowStallSineCountsAsOneTenth) {
  wing_case t(0.12f, 30);
  t.wing->wing_alm = 0.05f;  // sin 0.05 < 0.1: h = 0.1, so 0.12 rad (sin 0.1197) stalls a little
  t.wing->step_wing(t.w, dt);
  EXPECT_TRUE(t.wing->stalled);
  float cl = 0, cd = 0;
  t.coefficients(0.12f, 30, cl, cd);
  const float s = std::sin(0.12f), s2 = std::sin(0.24f);
  // The blend is about 0.197 and the lift about 0.57. With h left at sin 0.05 the ratio would pass
  // 1, and the lift would drop to the plate's 0.238.
  const float blend = (s - 0.1f) / 0.1f;
  EXPECT_NEAR(cl, blend * s2 + (1 - blend) * 0.5f * 5.5f * s2, 1e-4);
}

TEST(AeroLaws, APositiveLiftWingOnlyDragsAtNegativeAngles) {
  for (bool positive : {false, true}) {
    SCOPED_TRACE(positive);
    wing_case t(-0.1f, 30);
    t.wing->positive_cl = positive;
    t.wing->step_wing(t.w, dt);
    float cl = 0, cd = 0;
    t.coefficients(-0.1f, 30, cl, cd);
    // Without the flag the same angle gives a lift coefficient of about -0.546. The flag cuts off
    // the lift alone, so drag is expected in both cases.
    if (positive)
      EXPECT_NEAR(cl, 0, 1e-6);
    else
      EXPECT_NEAR(cl, 0.5f * 5.5f * std::sin(-0.2f), 1e-4);
    EXPECT_GT(cd, 0);
  }
}

TEST(AeroLaws, TheSlipstreamBlowsOverRuddersAndElevatorsOnly) {
  const struct {
    std::int32_t control;
    float prop_wash;
    float extra;  // added to wing_vz
  } cases[] = {
      {control_code::rudder, 0.5f, 5},  {control_code::elevator, 0.5f, 5}, {control_code::rudder, 0, 0},
      {control_code::wingl, 0.5f, 0},   {control_code::aileronl, 0.5f, 0},  {control_code::none, 0.5f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    wing_case t(0, 20);
    // The wash is set on the root, and the wing must pick it up from there, scaled by its own
    // `prop_wash`: 10 * 0.5 = 5. At zero angle the airspeed is all forward, so it grows by the
    // same amount.
    t.root->wash_speed = 10;
    t.wing->control = c.control;
    t.wing->prop_wash = c.prop_wash;
    t.wing->step_wing(t.w, dt);
    EXPECT_FLOAT_EQ(t.wing->wing_vz, 20 + c.extra);
    EXPECT_FLOAT_EQ(t.wing->airspeed, 20 + c.extra);
  }
}

TEST(AeroLaws, ASlowWingRelaxesItsAngleAndHasNoForceAtRest) {
  wing_case t(0, 0);
  t.wing->wing_al0 = 0.1f;
  t.wing->control_angle = 0.2f;
  t.wing->step_wing(t.w, dt);
  // A wing at rest has no direction of flow to take an angle from. It starts at 0 and covers 0.3 *
  // 0.01 = 0.003 rad in this step.
  EXPECT_FLOAT_EQ(t.wing->angle_of_attack, 0.3f * dt);  // toward al0 + control over one second
  EXPECT_TRUE(t.wing->force == (vec3{0, 0, 0}));
}

TEST(AeroLaws, AWingAboveTheAirHasNoForceAndNoStall) {
  wing_case t(0.5f, 100);
  t.w.origin_y = 100000;  // 101000 m up
  // Set beforehand to show that the step clears an old stall. The angle is still worked out from
  // the motion, though no force comes of it.
  t.wing->stalled = true;
  t.wing->step_wing(t.w, dt);
  EXPECT_FALSE(t.wing->stalled);
  EXPECT_TRUE(t.wing->force == (vec3{0, 0, 0}));
  EXPECT_NEAR(t.wing->angle_of_attack, 0.5f, 1e-5);
}

TEST(AeroLaws, ADragBodyTakesItsAnglesOverTheGroundAndItsForceFromTheAir) {
  fake_physics_world w;
  w.wind = {0, 0, -10};  // a headwind on a body at rest
  element_tree root = make_root(100, 1000);
  element* body = root->add_child(element_kind::drag, "hull");
  body->wing_sur = 2;
  body->wing_cd0 = 0.5f;
  place(*root, 0, 1000, 0);
  body->step_drag(w, dt);
  // The body does not move over the ground, so both angles stay zero although the air passes it at
  // 10 m/s.
  EXPECT_EQ(body->angle_of_attack, 0);
  EXPECT_EQ(body->sideslip, 0);
  EXPECT_FLOAT_EQ(body->airspeed, 10);
  // 100 is the airspeed squared. The wind blows toward -z and pushes the body that way.
  const float q = 0.5f * body->density * 100;
  EXPECT_NEAR(body->force.z, -q * 2 * 0.5f, 1e-3);
}

TEST(AeroLaws, AnOffsetCentreOfMassTurnsTheBody) {
  const struct {
    vec3 offset;
    float roll_moment;  // about z, for weight at +x
  } cases[] = {{{0.1f, 0, 0}, 0}, {{0.5f, 0, 0}, -0.5f * 1000 * g}};
  // An offset of 0.1 is small enough to be ignored. At 0.5 the whole offset counts as the lever
  // arm: -0.5 * 1000 * 9.81 = -4905 about z.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset.x);
    element_tree root = make_root(1000, 1000);
    root->dx = c.offset.x;
    root->step_body(dt);
    EXPECT_FLOAT_EQ(root->force.y, -1000 * g);
    EXPECT_NEAR(root->moment.z, c.roll_moment, 1e-2);
  }
}

TEST(AeroLaws, APointMassAddsItsWeightAndInertia) {
  element e;
  e.mass = 80;
  e.acceleration = {1, 2, 3};
  e.step_mass(dt);
  // The inertia acts against the acceleration on each axis, and the weight is added on y alone:
  // -160 - 784.8 = -944.8.
  EXPECT_TRUE(e.force == (vec3{-80, -160 - 80 * g, -240}));
}

TEST(AeroLaws, BalloonsHeatFillAndStayPhysical) {
  // Heat or volume changes by throttle - 0.1 per second while there is fuel, and by -0.1 without
  // it, whatever the lever says. Burning 1 - 0.1 gives 0.9; a lever at -0.5 gives -0.6. Fuel falls
  // by the throttle per second, but a negative lever does not refill it. The temperature stops at
  // -272.15 and the volume at 0, where 0.0001 - 0.001 would go below.
  const struct {
    const char* what;
    bool hot;
    float fuel, throttle, temp_gas, volume;
    float temp_after, volume_after, fuel_after;
  } cases[] = {
      {"burning", true, 100, 1, 60, 100, 60 + 0.9f * dt, 100, 100 - dt},
      {"out of fuel", true, 0, 1, 60, 100, 60 - 0.1f * dt, 100, 0},
      {"colder than nothing", true, 0, 0, -300, 100, -272.15f, 100, 0},
      {"gas valve shut", false, 100, 0, 60, 100, 60, 100 - 0.1f * dt, 100},
      {"gas run out", false, 0, 0, 60, 0.0001f, 60, 0, 0},
      {"gas flowing", false, 100, 0.5f, 60, 100, 60, 100 + 0.4f * dt, 100 - 0.5f * dt},
      // A lever below zero cools or empties the envelope faster, and burns no fuel.
      {"burner lever below zero", true, 100, -0.5f, 60, 100, 60 - 0.6f * dt, 100, 100},
      {"gas lever below zero", false, 100, -0.5f, 60, 100, 60, 100 - 0.6f * dt, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_physics_world w;
    element e;
    e.is_hot_air = c.hot;
    e.fuel_left = c.fuel;
    e.throttle = c.throttle;
    e.temp_gas = c.temp_gas;
    e.volume = c.volume;
    e.position = {0, 100, 0};
    e.step_balloon(w, dt);
    EXPECT_NEAR(e.temp_gas, c.temp_after, 1e-4);
    EXPECT_NEAR(e.volume, c.volume_after, 1e-6);
    EXPECT_NEAR(e.fuel_left, c.fuel_after, 1e-6);
    EXPECT_TRUE(std::isfinite(e.rho_gas));
    EXPECT_TRUE(std::isfinite(e.force.y));
    if (c.hot) {
      // Adding 273 turns `temp_gas` into an absolute temperature. The lower limit of -272.15 keeps
      // this divisor at 0.85 or more, so the gas density stays finite and positive.
      EXPECT_NEAR(e.rho_gas, e.density * e.temperature / (e.temp_gas + 273), 1e-6);
    }
  }
}

}  // namespace
