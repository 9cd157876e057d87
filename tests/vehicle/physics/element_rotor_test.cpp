// Main and tail rotors, cables and hooks against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_graph/frame.h"
#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

// Each test sets an element's state by hand, calls its rotor or cable step directly and reads back
// the force, moment or torque the step leaves, along with any speed, phase, rest length or fuel it
// changed. No whole frame is run, so the pull or lift is checked where it arises and not through
// the root's motion. Results are added to accumulators that start empty in a new tree, so table
// rows build a new case and a test that steps again clears the force first. Some state carries
// from one step to the next, such as the rotor's last thrust and axis or the cable's rest length,
// and several tests preset it.
constexpr float dt = 0.01f;

struct rotor_case {
  fake_physics_world w;
  element_tree root = make_root(1000, 1000);
  element* r;
  explicit rotor_case(std::int32_t kind, float y = 100) {
    w.ground = 0;
    w.sea_level = -10;
    r = root->add_child(kind, "rotor");
    place(*root, 0, y, 0);
  }
  // A powered main rotor of radius 3 m without blades in the air (no air torque).
  void powered(float hp, float inertia) {
    // With no blade chord the air gives no torque, so the drive alone changes the rotor speed and
    // the expected values need no drag term.
    r->c_blade = 0;
    r->rotor_powered = true;
    r->engine_on = true;
    r->motor_hp = hp;
    r->i_yy = inertia;
  }
};

TEST(RotorLaws, TheGovernorHoldsTheTipAt200MetresASecond) {
  rotor_case t(element_kind::mrotor);
  t.powered(100, 100);
  const float target = 200.0f / 3;
  // 30 s is ample: the 5 rad/s^2 bound brings the rotor near 66.7 rad/s in about 13 s. In the last
  // percent the torque fades with the remaining gap, so the speed closes in from below without
  // overshooting.
  for (int i = 0; i < 3000; ++i) t.r->step_main_rotor(t.w, dt);
  EXPECT_GT(t.r->rotor_speed, 0.99f * target);
  EXPECT_LE(t.r->rotor_speed, target);
  EXPECT_NEAR(target, 66.7f, 0.05f);
}

TEST(RotorLaws, TheDriveFallsLinearlyOverTheLastPercent) {
  const float target = 200.0f / 3;
  // Rated power over the target speed, about 1118.6 N m. The inertia of 1000 puts the acceleration
  // bound at 5000 N m, well above it, so the bound does not hide the governor's slope.
  const float full = 100 * 745.7f / target;
  // The share is (1 - speed share) / 0.01, held between 0 and 1: at 0.995 that is 0.005 / 0.01 =
  // 0.5. Fuel burns by the same share, so a rotor at or over its target uses none.
  const struct {
    float speed_share;
    float torque_share;
  } cases[] = {{0.5f, 1}, {0.99f, 1}, {0.995f, 0.5f}, {1, 0}, {1.01f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed_share);
    rotor_case t(element_kind::mrotor);
    t.powered(100, 1000);
    t.r->rotor_speed = c.speed_share * target;
    const float fuel = t.r->fuel_left;
    t.r->step_main_rotor(t.w, dt);
    EXPECT_NEAR(t.r->rotor_torque, c.torque_share * full, 0.01f * full);
    EXPECT_NEAR(fuel - t.r->fuel_left, c.torque_share * dt, 1e-3f);
  }
}

TEST(RotorLaws, TheDriveNeverOutrunsTheInertiaBound) {
  rotor_case t(element_kind::mrotor);
  t.powered(10000, 10);
  t.r->step_main_rotor(t.w, dt);
  // The power alone would allow about 111855 N m, so the bound of 5 times the inertia decides.
  // Without it this light rotor would pass its target within a single step.
  EXPECT_FLOAT_EQ(t.r->rotor_torque, 5 * 10);
  EXPECT_FLOAT_EQ(t.r->rotor_speed, dt * 5);  // 5 rad/s^2
}

TEST(RotorLaws, ARotorAtRestInStillAirHasNoForce) {
  rotor_case t(element_kind::mrotor);
  t.r->step_main_rotor(t.w, dt);
  EXPECT_TRUE(t.r->force == (vec3{0, 0, 0}));
  EXPECT_EQ(t.r->rotor_speed, 0);
}

TEST(RotorLaws, ASpinningRotorLiftsAndIsSlowedByTheAir) {
  rotor_case t(element_kind::mrotor);
  t.r->rotor_speed = 40;
  t.r->control_angle = 0.1f;
  t.r->step_main_rotor(t.w, dt);
  EXPECT_GT(t.r->force.y, 0);
  EXPECT_NEAR(t.r->rotor_thrust, t.r->force.y, 1e-2);
  EXPECT_LT(t.r->rotor_speed, 40);  // no drive: the air torque slows it
  EXPECT_FALSE(t.r->engine_on);
}

TEST(RotorLaws, TheInflowFadesNearTheGround) {
  const float R = 3;
  const float b = 1.225f * 3.14159265f * R * R;
  // About 3.8 m/s for 1000 N. It uses sea level density, and the tolerance below covers the
  // slightly thinner air at 9 m.
  const float vi = 0.5f * std::sqrt(2 * 1000 / b);
  // The inflow grows in proportion to height up to one rotor diameter, 6 m, and stays constant
  // above: 3 m gives 3 / 6 = 0.5. Without real effects it is zero even at full height.
  const struct {
    float height;
    bool real_effects;
    float inflow;
  } cases[] = {{6, true, vi}, {9, true, vi}, {3, true, 0.5f * vi}, {0, true, 0}, {6, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    rotor_case t(element_kind::mrotor, c.height);
    t.w.effects = c.real_effects;
    // Set before the step because the inflow comes from the previous thrust; the step then works
    // out a new one.
    t.r->rotor_thrust = 1000;  // of the last step
    t.r->c_blade = 0;
    t.r->step_main_rotor(t.w, dt);
    EXPECT_NEAR(t.r->relative_velocity.y, c.inflow, 2e-3);
  }
}

TEST(RotorLaws, TheTorqueReactsOnTheAirframeOnlyWithRealEffects) {
  for (bool real : {false, true})
    for (bool ccw : {false, true}) {
      SCOPED_TRACE(std::to_string(real) + std::to_string(ccw));
      rotor_case t(element_kind::mrotor);
      t.w.effects = real;
      t.powered(100, 1000);
      t.r->rotor_ccw = ccw;
      t.r->step_main_rotor(t.w, dt);
      const float reaction = real ? (ccw ? -1.0f : 1.0f) * t.r->rotor_torque : 0.0f;
      EXPECT_NEAR(t.r->moment.y, reaction, 1e-3);
    }
}

TEST(RotorLaws, TiltingTheRotorGivesTheGyroscopicMoment) {
  rotor_case t(element_kind::mrotor);
  t.r->c_blade = 0;
  t.r->rotor_speed = 50;
  t.r->set_yaw_pitch_roll(0, 0.01f, 0);  // tilted forward by 0.01 rad since the last step
  // The step takes this as the axis it had last time and derives the tilt rate from the change
  // over dt, then stores the new axis. A stale value here would count as a false rotation.
  t.r->up = {0, 1, 0};
  const vec3 s = t.r->world.up();
  const vec3 rate = (s - vec3{0, 1, 0}) / dt;
  t.r->step_main_rotor(t.w, dt);
  const vec3 g = (50.0f * 1000) * cross(s, rate);
  EXPECT_NEAR(t.r->moment.x, -g.x, 1e-1);
  EXPECT_NEAR(t.r->moment.z, -g.z, 1e-1);
  EXPECT_TRUE(t.r->up == s);
}

TEST(RotorLaws, ThePhaseWrapsOnceAboveAFullTurn) {
  // 6.2 + 10 x 0.01 = 6.3 passes 2 pi and wraps to about 0.017. A phase below zero is left as it
  // is.
  const struct {
    float phase, speed, after;
  } cases[] = {{6.2f, 10, 6.3f - 2 * 3.14159265f}, {0, -10, -0.1f}, {1, 10, 1.1f}};
  for (const auto& c : cases) {
    rotor_case t(element_kind::mrotor);
    t.r->c_blade = 0;
    // So much inertia keeps the speed constant through the step, making the phase advance exactly
    // speed x dt.
    t.r->i_yy = 1e9f;
    t.r->rotor_phase = c.phase;
    t.r->rotor_speed = c.speed;
    t.r->step_main_rotor(t.w, dt);
    EXPECT_NEAR(t.r->rotor_phase, c.after, 1e-4) << c.phase;
  }
}

TEST(RotorLaws, ATailRotorIsLinearInPitchAndInflow) {
  // Every call builds a new rotor, so no speed or force carries over between the samples compared.
  auto thrust = [](float omega, float pitch, float forward_speed) {
    rotor_case t(element_kind::trotor);
    t.r->rotor_speed = omega;
    t.r->control_angle = pitch;
    t.r->velocity = {0, 0, forward_speed};
    t.r->step_tail_rotor(t.w, dt);
    EXPECT_NEAR(t.r->force.x, 0, 1e-6);
    return t.r->force.z;
  };
  for (float pitch : {0.0f, 0.3f}) EXPECT_EQ(thrust(0, pitch, 0), 0);
  const float t0 = thrust(50, 0, 0);
  // Doubling the pitch must double the change from the zero-pitch thrust; comparing differences
  // leaves any constant part out of the check.
  EXPECT_NEAR(thrust(50, 0.2f, 0) - t0, 2 * (thrust(50, 0.1f, 0) - t0), 1e-2);
  const float u0 = thrust(50, 0.1f, 0);
  EXPECT_NEAR(thrust(50, 0.1f, -4) - u0, 2 * (thrust(50, 0.1f, -2) - u0), 1e-2);
  // Blade elements of two blades: b (3 omega u R + 2 theta omega^2 R^2) R rho c a / 12.
  const float rho = 1.225f * std::pow(1 - 2.2557e-5f * 100, 4.2561f);
  // The -2 m/s gives an inflow u of 2, so the bracket is 900 + 4500 = 5400 and the thrust about
  // 3603 N at 100 m.
  EXPECT_NEAR(thrust(50, 0.1f, -2), 2 * (3 * 50 * 2 * 3 + 2 * 0.1f * 2500 * 9) * 3 * rho * 0.2f * 5.5f / 12, 1e-2);
}

// ---------------------------------------------------------------------------------------------

struct cable_case {
  fake_physics_world w;
  element_tree root = make_root(1000, 1000);
  element* c;
  // Owned by the case and deleted in its destructor; the cable only points to it.
  frame* post = nullptr;
  explicit cable_case(float distance) {
    c = root->add_child(element_kind::cable, "cable");
    c->cable_rest_length = 10;
    c->cable_stiffness = 1000;
    c->cable_damping = 0;
    c->cable_max_force = 1000;
    c->cable_pay_out = false;
    create_frame(nullptr, post, "post");
    post->set_position(distance, 0, 0);
    c->attached_frame = post;
    place(*root, 0, 0, 0);
  }
  ~cable_case() { delete_frame(post); }
};

TEST(CableLaws, RopesBarsAndLinesPullAsTheyShould) {
  // The pull is 1000 x (distance - 10), limited to 1000 N either way: 10.5 m gives 500, 12 m would
  // give 2000 and is cut. A slipping rope lengthens by dt x excess / stiffness, here 0.01 m. Only
  // a rigid bar pushes.
  const struct {
    const char* what;
    float distance;
    bool rigid, pay_out, slips;
    float pull;  // along +x, toward the post
    float rest_after;
  } cases[] = {
      {"slack rope", 8, false, false, true, 0, 10},
      {"tow bar pushed", 8, true, false, true, -1000, 10},
      {"tow bar pulled", 10.5f, true, false, true, 500, 10},
      {"rope within its strength", 10.5f, false, false, true, 500, 10},
      {"rope over-pulled slips", 12, false, false, true, 1000, 10 + dt * 1000 / 1000},
      {"rope over-pulled holds", 12, false, false, false, 1000, 10},
      {"paying out", 12, false, true, true, 1000, 10.2f},
      {"paying out slack", 9, false, true, true, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cable_case t(c.distance);
    t.c->cable_rigid = c.rigid;
    t.c->cable_pay_out = c.pay_out;
    t.c->cable_slips = c.slips;
    t.c->step_cable(t.w, dt);
    EXPECT_NEAR(t.c->force.x, c.pull, 1e-2);
    EXPECT_NEAR(t.c->cable_rest_length, c.rest_after, 1e-4);
    EXPECT_FLOAT_EQ(t.c->cable_length, c.distance);
  }
}

TEST(CableLaws, ADampedRopeFeelsTheClosingSpeed) {
  cable_case t(10.5f);
  t.c->cable_damping = 100;
  t.c->velocity = {1, 0, 0};                                 // toward the post
  // A bare frame has no velocity of its own to read, so the fake world supplies the post's.
  t.w.velocity_of = [](const frame&) { return vec3{-1, 0, 0}; };  // and the post toward it
  t.c->step_cable(t.w, dt);
  EXPECT_NEAR(t.c->force.x, 500 - 100 * 2, 1e-2);
}

TEST(CableLaws, ASlippingRopeGrowsUntilItsPullIsTheMost) {
  cable_case t(12);
  for (int i = 0; i < 2000; ++i) {
    // The step adds to the force, so without this the last check would see the sum of all the
    // pulls.
    t.c->force = {0, 0, 0};
    t.c->step_cable(t.w, dt);
  }
  // The excess stretch shrinks by a hundredth each step, until 12 - 11 = 1 m of stretch gives
  // exactly the 1000 N limit.
  EXPECT_NEAR(t.c->cable_rest_length, 11, 1e-3);
  EXPECT_NEAR(t.c->force.x, 1000, 1);
}

TEST(CableLaws, TheTiedVehicleFeelsThePullFor200msAfterTheLastStep) {
  fake_physics_world w;
  element_tree mine = make_root(1000, 1000, "mine");
  element_tree other = make_root(1000, 1000, "other");
  element* tow = mine->add_child(element_kind::hook, "tow");
  element* hook = other->add_point(0, 0, -2, element_kind::hook, "hook");
  tow->cable_rest_length = 10;
  tow->cable_pay_out = false;
  tow->cable_stiffness = 100;
  tow->cable_damping = 0;
  tow->attached_element = hook;
  place(*mine, 0, 0, 0);
  place(*other, 0, 0, 15);  // the hook 13 m away
  w.now = 5000;
  tow->step_cable(w, dt);
  EXPECT_NEAR(tow->force.z, 300, 1e-3);
  EXPECT_TRUE(hook->external_force == -tow->force);
  EXPECT_EQ(hook->external_until, 5200);
  // Released: the pull it last felt stays until its time runs out.
  tow->attached_element = nullptr;
  w.now = 5100;
  // Cleared so that a step wrongly handing on the force after release would show as a zero on the
  // hook.
  tow->force = {0, 0, 0};
  tow->step_cable(w, dt);
  EXPECT_NEAR(hook->external_force.z, -300, 1e-3);
  EXPECT_EQ(hook->external_until, 5200);
  // Slack, it still hands on its whole accumulator, nothing or what its children gave.
  tow->attached_element = hook;
  place(*other, 0, 0, 5);
  tow->force = {0, 7, 0};
  tow->step_cable(w, dt);
  EXPECT_TRUE(hook->external_force == (vec3{0, -7, 0}));
}

}  // namespace
