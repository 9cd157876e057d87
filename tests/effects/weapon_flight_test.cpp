// Projectile flight against the test's own physics on a flat world at 60 frames a second, the
// bomb sight and impact prediction, aiming then firing, guidance, and what a shot's end makes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/smoke.h"
#include "effects/weapon.h"
#include "effects/weapon_world.h"

namespace {

using WeaponFlight = weapon_test;
using WeaponBombSight = weapon_test;
using WeaponShotEnds = weapon_test;

// The test's own standard atmosphere.
double density(double h) {
  return h <= 11000 ? 1.225 * std::pow(1 - 2.2557e-5 * h, 4.2561) : 2.06211 / std::exp(1.57688e-4 * h);
}

struct fall {
  vec3 at;
  double speed;
  double time;
};
// Fine steps of dv/dt = g - rho(h) S cd0 |v| v / 2m until the height goes below 0.
fall integrate(vec3 p0, vec3 v0, double mass, double area, double cd0) {
  double p[3] = {p0.x, p0.y, p0.z}, v[3] = {v0.x, v0.y, v0.z};
  const double h = 1e-4;
  double t = 0;
  while (p[1] >= 0 && t < 200) {
    const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double k = density(p[1]) * area * cd0 * s / (2 * mass);
    for (int i = 0; i < 3; ++i) v[i] -= k * v[i] * h;
    v[1] -= 9.81 * h;
    for (int i = 0; i < 3; ++i) p[i] += v[i] * h;
    t += h;
  }
  return {{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])},
          std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), t};
}

TEST(WeaponAtmosphere, TheStandardAtmosphereMeetsAtTheTropopause) {
  EXPECT_NEAR(air_density_at(0), 1.225f, 1e-5f);
  EXPECT_NEAR(air_density_at(11000), 0.36391f, 1e-4f);
  EXPECT_NEAR(air_density_at(11000.5f), 0.36391f, 1e-4f);
}

TEST_F(WeaponFlight, WithoutDragALevelShotFallsAsInAVacuum) {
  g_scene_proxie.water_level = -50;  // dry land
  weapon* w = load("100 [launch_vel] 0 [cd0] 5 [max_rounds]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  const float t = fly(*w);
  EXPECT_FALSE(w->in_flight);
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_NEAR(t, 1.428f, dt);
  EXPECT_NEAR(blasts[0].at.z, 100 * 1.428f, 100 * dt);
  EXPECT_NEAR(blasts[0].at.x, 0, 1e-3f);
  EXPECT_FLOAT_EQ(blasts[0].margin, 25);  // the blast's strength: kill_radius
  EXPECT_EQ(spawned, (std::vector<std::string>{"puff", "explosion 25", "smoke 2"}));
  // Back on the barrel at the muzzle, ready again.
  EXPECT_EQ(w->shell.get()->parent, w->barrel.get());
  EXPECT_EQ(effects.child_count, 0);
  EXPECT_FALSE(w->empty);
}

TEST_F(WeaponFlight, WithDragThePathMatchesTheIntegratedOne) {
  weapon* w = load("300 [launch_vel] 10 [mass] 0.01 [cross_section] 0.3 [cd0] 0.3 [gama_base]", {0, 1, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  fly(*w);
  ASSERT_EQ(blasts.size(), 1u);
  const fall f = integrate({0, 1, 0}, {0, 300 * std::sin(0.3f), 300 * std::cos(0.3f)}, 10, 0.01, 0.3);
  EXPECT_NEAR(blasts[0].at.z, f.at.z, 0.01f * f.at.z);
  // Drag shortened it: without it the range would be v0^2 sin(0.6) / g.
  EXPECT_LT(f.at.z, 300 * 300 * std::sin(0.6f) / 9.81f * 0.95f);
}

TEST_F(WeaponFlight, UnderWaterTheShotSlowsWithoutFalling) {
  ground = -100;
  weapon* w = load("20 [launch_vel] 100 [mass] 0.01 [cross_section] 0.5 [cd0] 0 [explodes_in_water] 10 [time_max]",
                   {0, -5, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  for (int i = 0; i < 240; ++i) w->update();
  ASSERT_TRUE(w->in_flight);
  const float k = 1000 * 0.01f * 0.5f / (2 * 100);
  const float expected = 20 / (1 + k * 20 * 4);
  EXPECT_NEAR(w->speed, expected, 0.01f * expected);
  EXPECT_NEAR(w->shell.get()->get_y(), -5, 1e-3f);
  EXPECT_FLOAT_EQ(w->air_density, 1000);
}

TEST_F(WeaponFlight, AShotThatEntersTheWaterBurstsThere) {
  ground = -100;
  weapon* w = load("100 [launch_vel] 0 [cd0] 5 [max_rounds] 30 [kill_radius]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  fly(*w);
  EXPECT_EQ(spawned, (std::vector<std::string>{"puff", "smoke 30"}));
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_LT(blasts[0].at.y, 0);
}

TEST_F(WeaponFlight, TheLastRoundWithLimitedAmmunitionEndsTheWeapon) {
  g_app.limited_ammo = true;
  weapon* w = load("100 [launch_vel] 1 [max_rounds]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  fly(*w);
  EXPECT_TRUE(w->empty);
  EXPECT_TRUE(w->in_flight);  // stays set: it neither fires nor steps again
  EXPECT_FALSE(w->shell.get()->enabled);
  EXPECT_EQ(w->shell.get()->parent, w->barrel.get());
  w->fire();
  EXPECT_EQ(w->rounds_fired, 1);
}

TEST_F(WeaponFlight, AVelocityThatIsNoNumberEndsTheShot) {
  weapon* w = load("100 [launch_vel] 5 [max_rounds]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  w->update();
  w->velocity.x = std::numeric_limits<float>::quiet_NaN();
  w->update();
  EXPECT_FALSE(w->in_flight);
  EXPECT_TRUE(blasts.empty());
  EXPECT_EQ(w->shell.get()->parent, w->barrel.get());
  EXPECT_TRUE(std::isfinite(w->shell.get()->get_position().z));
}

TEST_F(WeaponFlight, AGroupClearedUnderTheShellEndsTheShotAndTheGunStillFires) {
  weapon* w = load("100 [launch_vel] 5 [max_rounds]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  w->fire();
  w->update();
  effects.release_children();  // a scenery load empties the effects group
  EXPECT_EQ(w->shell.get(), nullptr);
  EXPECT_EQ(w->smoke_node.get(), nullptr);
  w->update();
  EXPECT_FALSE(w->in_flight);
  ASSERT_NE(w->shell.get(), nullptr);
  EXPECT_EQ(w->shell.get()->parent, w->barrel.get());
  w->fire();
  EXPECT_TRUE(w->in_flight);
  fly(*w);
  EXPECT_EQ(blasts.size(), 1u);
}

TEST_F(WeaponFlight, AimThenFireHitsAStillAndByItsLeadACrossingTarget) {
  const char* gun = "400 [launch_vel] 20 [mass] 0.005 [cross_section] 0.2 [cd0] 0 [fixed_rotation] "
                    "0 [fixed_elevation] 100 [max_rounds]";
  const float radius = 5;
  const struct {
    const char* what;
    float crossing;  // m/s along x once the shot is away
    bool lead;       // the target's motion is known while aiming
    bool hits;
  } cases[] = {
      {"a still target", 0, true, true},
      {"a crossing target with the lead", 20, true, true},
      {"a crossing target without the lead", 20, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    weapon* w = load(gun, {0, 10, 0});
    ASSERT_NE(w, nullptr);
    frame target;
    target.set_position(0, 10, 600);
    give_velocity(target, {c.lead ? c.crossing : 0, 0, 0});
    w->target.reset(&target);
    for (int i = 0; i < 600; ++i) {
      w->aim();
      w->slew();
    }
    bool hit = false;
    vehicle_hit_test = [&](const vec3& p, const vec3& direction) {
      const vec3 centre = target.get_position();
      if (distance(p, centre) >= radius + g_scene_proxie.hit_radius) return false;
      const float across = length(cross(centre - p, normalize(direction)));
      hit = hit || across < radius;
      return across < radius;
    };
    w->fire();
    give_velocity(target, {c.crossing, 0, 0});
    fly(*w, 5, [&] { target.move_by(c.crossing * dt, 0, 0); });
    EXPECT_EQ(hit, c.hits);
    w->target.reset(nullptr);
    vehicle_hit_test = nullptr;
  }
}

TEST_F(WeaponFlight, AGuidedRocketFarOffItsNoseLosesTheLock) {
  const char* rocket = "1 [weapon_guided] 2000 [thrust] 3 [burn_time] 10 [mass] 0.01 [cross_section] 0.3 [cd0]";
  weapon* w = load(rocket, {0, 10, 0});
  ASSERT_NE(w, nullptr);
  frame near_axis, far_off;
  near_axis.set_position(500 * std::sin(0.5f), 10, 500 * std::cos(0.5f));      // 29 degrees
  far_off.set_position(500 * std::sin(1.1f), 10, 500 * std::cos(1.1f));        // 63 degrees
  w->fire();
  w->target.reset(&near_axis);
  for (int i = 0; i < 30; ++i) w->update();
  EXPECT_EQ(w->target.get(), &near_axis);
  EXPECT_GT(w->velocity.x, 0.5f);  // turned toward it

  weapon* other = load(rocket, {0, 10, 0}, "rocket2");
  ASSERT_NE(other, nullptr);
  other->fire();
  other->target.reset(&far_off);
  other->update();
  EXPECT_EQ(other->target.get(), nullptr);
  const vec3 before = other->velocity;
  for (int i = 0; i < 30; ++i) other->update();
  EXPECT_NEAR(other->velocity.x, before.x, 1e-3f);  // on ballistically

  // Without a motor or a launch speed the guidance starts from a standstill: no number is lost.
  weapon* still = load("1 [weapon_guided] 0 [cd0]", {0, 10, 0}, "still");
  ASSERT_NE(still, nullptr);
  still->fire();
  still->target.reset(&near_axis);
  for (int i = 0; i < 30; ++i) still->update();
  EXPECT_TRUE(std::isfinite(still->shell.get()->get_y()));
}

TEST_F(WeaponBombSight, TheMarkerLeadsALevelBomberByTheFallTime) {
  weapon* bomb = load("250 [mass]", {0, 100, 0}, "bomb");
  ASSERT_NE(bomb, nullptr);
  ASSERT_TRUE(bomb->is_bomb);
  give_velocity(*bomb->base.get(), {0, 0, 50});
  bomb->update();
  const frame* marker = bomb->ccip.get();
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(marker->get_z(), 225.8f, 0.1f);
  EXPECT_NEAR(marker->get_y(), 0, 1e-4f);
  EXPECT_NEAR(bomb->flight_time, 4.515f, 1e-3f);
  EXPECT_NEAR(bomb->time_max, 7.515f, 1e-3f);
  EXPECT_EQ(bomb->target.get(), marker);
}

TEST_F(WeaponBombSight, ThePredictedImpactMatchesTheIntegratedFall) {
  weapon* bomb = load("250 [mass] 0.05 [cross_section] 0.5 [cd0]", {0, 3000, 0}, "bomb");
  ASSERT_NE(bomb, nullptr);
  give_velocity(*bomb->base.get(), {0, 0, 150});
  bomb->predict_impact();
  const fall f = integrate({0, 3000, 0}, {0, 0, 150}, 250, 0.05, 0.5);
  const frame* marker = bomb->ccip.get();
  ASSERT_NE(marker, nullptr);
  EXPECT_NEAR(marker->get_z(), f.at.z, f.speed * 1.0);  // within one step's travel
  EXPECT_NEAR(bomb->time_max, f.time + 3, 1.0);

  // A ground that is no number is never reached: the prediction gives up after its step limit.
  g_scene_proxie.terrain_query = [](float, float) { return std::numeric_limits<float>::quiet_NaN(); };
  bomb->predict_impact();
  EXPECT_FLOAT_EQ(bomb->time_max, weapon::predict_step_limit + 3);
  // A height that is no number stops at once and leaves the marker where it was.
  const vec3 kept = marker->get_position();
  owners.back()->set_position(0, std::numeric_limits<float>::quiet_NaN(), 0);
  bomb->predict_impact();
  EXPECT_TRUE(std::isfinite(marker->get_y()));
  EXPECT_FLOAT_EQ(marker->get_z(), kept.z);
}

TEST_F(WeaponShotEnds, TheWorldResolvesHitsAndEachEndMakesItsEffects) {
  weapon* w = load("100 [launch_vel] 5 [max_rounds] 12 [damage]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  // A vehicle hit alone makes no burst of the weapon's own; the blast still runs.
  vehicle_hit_test = [](const vec3&, const vec3&) { return true; };
  w->fire();
  spawned.clear();
  w->update();
  EXPECT_FALSE(w->in_flight);
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(blasts.size(), 1u);
  ASSERT_FALSE(vehicle_tests.empty());
  EXPECT_FLOAT_EQ(vehicle_tests[0].damage, 12);
  EXPECT_FLOAT_EQ(vehicle_tests[0].margin, 2);  // 100 m/s x 1/60 s is less than 2 m
  EXPECT_EQ(g_scene_proxie.firing_weapon, w);

  // An object hit: a burst and a fire.
  vehicle_hit_test = nullptr;
  object_hit_test = [](const vec3&) { return true; };
  w->fire();
  spawned.clear();
  w->update();
  EXPECT_EQ(spawned, (std::vector<std::string>{"explosion 25", "fire 2"}));

  // A timeout: a burst in the air.
  object_hit_test = nullptr;
  weapon* fuse = load("100 [launch_vel] 5 [max_rounds] 0.5 [time_max] 0 [cd0]", {0, 1000, 0}, "fuse");
  ASSERT_NE(fuse, nullptr);
  fuse->fire();
  spawned.clear();
  EXPECT_NEAR(fly(*fuse), 0.5f, 2 * dt);
  EXPECT_EQ(spawned, std::vector<std::string>{"explosion 25"});
  // A fast shell's margin is its travel in the frame.
  weapon* fast = load("600 [launch_vel] 5 [max_rounds]", {0, 10, 0}, "fast");
  ASSERT_NE(fast, nullptr);
  vehicle_tests.clear();
  fast->fire();
  fast->update();
  ASSERT_FALSE(vehicle_tests.empty());
  EXPECT_NEAR(vehicle_tests[0].margin, fast->speed * dt, 0.5f);
}

}  // namespace
