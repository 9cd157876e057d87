// The element tree against physics worked out in the test: Archimedes' draft, free fall, a wing's
// coefficients, a hot-air envelope's lift from the gas law, and a braked car's stopping distance.
#include <gtest/gtest.h>

#include <cmath>

#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

constexpr float g = 9.81f;
constexpr float water_density = 1000;

TEST(PhysicsSanity, ABoxFloatsAtArchimedesDraft) {
  const float mass = 1000;
  const float area = 2 * 2;  // four bottom corners 2 m apart
  fake_physics_world w;
  w.steps = 2;
  element_tree root = make_root(mass, 1000, "raft");
  add_corners(*root, element_kind::point, 1, 0, 1, "corner");
  for_each_child(*root, [&](element& p) {
    p.wkt = water_density * g * area / 4;  // each corner carries a quarter of the waterplane
    p.wkd = 3000;
    p.wkf = 0;
    p.max_float = 1e6f;
  });
  place(*root, 0, 0, 0);
  w.run_frames(*root, 1500);  // 30 s
  const float draft = mass / (water_density * area);
  EXPECT_NEAR(-root->position.y, draft, 0.005f);
}

TEST(PhysicsSanity, AFreeFallGathersGTimesTheTime) {
  for (int frames : {1, 10, 100}) {
    fake_physics_world fresh;
    fresh.steps = 2;
    element_tree r = make_root(80, 10);
    place(*r, 0, 5000, 0);
    fresh.run_frames(*r, frames);
    const float t = static_cast<float>(frames * 2) * 0.01f;
    EXPECT_NEAR(r->velocity.y, -g * t, g * 0.01f + 1e-4f) << frames;
  }
}

TEST(PhysicsSanity, AWingHeldAtAnAngleGivesItsCoefficients) {
  // Lift slope 5.5, zero-lift drag 0.05, induced factor 0.05, stall at 0.25 rad: CL = a/2 sin 2a
  // blended past the stall toward sin 2a over one stall sine; CD = (k CL^2 + CD0)(1 - |sin a|)
  // + sin^2 a with the unstalled CL. Worked out by hand:
  const struct {
    float alpha, cl, cd;
  } table[] = {
      {0.05f, 0.27454f, 0.05358f},
      {0.2f, 1.07090f, 0.12549f},
      {0.35f, 1.33645f, 0.25355f},
      {0.6f, 0.93204f, 0.48359f},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.alpha);
    fake_physics_world w;
    element_tree root = make_root(100, 1000);
    element* wing = root->add_child(element_kind::wing, "wing");
    place(*root, 0, 500, 0);
    const float speed = 50;
    wing->velocity = {0, -speed * std::sin(row.alpha), speed * std::cos(row.alpha)};
    wing->step_wing(w, 0.01f);
    const float q = 0.5f * wing->density * speed * speed;
    const vec3 lift_dir{0, std::cos(row.alpha), std::sin(row.alpha)};
    const vec3 drag_dir{0, std::sin(row.alpha), -std::cos(row.alpha)};
    EXPECT_NEAR(dot(wing->force, lift_dir) / (q * wing->wing_sur), row.cl, 2e-4);
    EXPECT_NEAR(dot(wing->force, drag_dir) / (q * wing->wing_sur), row.cd, 2e-4);
  }
}

TEST(PhysicsSanity, AHotAirEnvelopeLiftsByTheGasLaw) {
  // Standard atmosphere: T = 288.15 - 0.0065 h, p = p0 (T / 288.15)^(g M / (R L)), rho = p / (R T).
  const float volume = 2000, gas_celsius = 100;
  for (float h : {0.0f, 1000.0f, 3000.0f}) {
    SCOPED_TRACE(h);
    const double T = 288.15 - 0.0065 * h;
    const double p = 101325 * std::pow(T / 288.15, 5.2559);
    const double rho = p / (287.05 * T);
    const double lift = volume * g * rho * (1 - T / (gas_celsius + 273.15));
    fake_physics_world w;
    element e;
    e.kind = element_kind::balloon;
    e.is_hot_air = true;
    e.volume = volume;
    e.temp_gas = gas_celsius;
    e.output_rate = 0;
    e.position = {0, h, 0};
    e.step_balloon(w, 0.01f);
    EXPECT_NEAR(e.force.y, lift, 0.005 * lift);
  }
}

TEST(PhysicsSanity, ABrakedCarStopsInVSquaredOverTwoGMu) {
  const float mu = 0.75f, speed = 20;
  fake_physics_world w;
  w.steps = 2;
  w.ground = 0;
  w.sea_level = -50;
  element_tree root = make_root(1000, 1500, "car");
  add_corners(*root, element_kind::wheel, 0.8f, -0.5f, 1.5f, "wheel");
  for_each_child(*root, [&](element& wheel) {
    wheel.kt = 200000;
    wheel.kd = 10000;
    wheel.max_thrust = 1e6f;
    wheel.brake = mu - wheel.kw;
  });
  place(*root, 0, 0.5f, 0);
  w.run_frames(*root, 100);  // settle on the springs
  const vec3 v{0, 0, speed};
  root->update_world(&v);
  const float start = root->position.z;
  int frames = 0;
  while (root->velocity.z > 0 && frames < 1000) {
    w.run_frame(*root);
    ++frames;
  }
  const float distance = root->position.z - start;
  const float expected = speed * speed / (2 * g * mu);
  EXPECT_NEAR(distance, expected, 0.03f * expected);
}

}  // namespace
