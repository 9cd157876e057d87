// The weapon's configuration and loading, its aiming, arcs and target choice, and its firing per
// kind with and without limited ammunition.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/weapon.h"
#include "effects/weapon_world.h"
#include "scene_graph/visual.h"

namespace {

using WeaponConfig = weapon_test;
using WeaponAim = weapon_test;
using WeaponFire = weapon_test;

TEST_F(WeaponConfig, KindsAndDefaultsFollowFromTheKeys) {
  const struct {
    const char* cfg;
    bool bomb, flame, guided;
    int rounds;
    float reload, damage;
    int group;
  } cases[] = {
      {"25 [kill_radius]", true, false, false, 1, 1, 5, 0},
      {"0.5 [salvo_rate]", false, true, false, 500, 0.2f, 1, -1},
      {"0.5 [salvo_rate] 0 [fixed_rotation]", false, true, false, 500, 0.2f, 1, 0},
      {"300 [launch_vel] 8 [mass]", false, false, false, 1, 1, 10, 0},
      {"1 [weapon_guided] 100 [thrust] 2 [burn_time] 3 [max_rounds] 7 [damage]", false, false, true, 3, 1, 7, 0},
      {"1 [laser_weapon]", false, false, false, 5000, 0.1f, 5, 0},
      {"1 [water_bomb] 0.5 [reload_time]", false, false, false, 5000, 0.5f, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    weapon w;
    w.parse_cfg(c.cfg, "weapon.cfg");
    EXPECT_EQ(w.is_bomb, c.bomb);
    EXPECT_EQ(w.is_flame, c.flame);
    EXPECT_EQ(w.weapon_guided, c.guided);
    EXPECT_EQ(w.max_rounds, c.rounds);
    EXPECT_FLOAT_EQ(w.reload_time, c.reload);
    EXPECT_NEAR(w.damage, c.damage, 1e-4f);
    EXPECT_EQ(w.weapon_group, c.group);
  }
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(WeaponConfig, KeysIgnoreCaseShareTheWidthAndReadFlagsAsPositive) {
  weapon w;
  w.parse_cfg("2 [SCALE] 3 [salvo_size] 1 [water_width] 0.0 [fixed_rotation] -1 [fixed_elevation] "
              "0.01 [explodes_in_water] 4 [Launch_Z] 1.5 [turret_y] 12abc [barrel_x] mesh.dds [bump_name] "
              "7 [unknown_key] 9 [max_engage]",
              "weapon.cfg");
  EXPECT_FLOAT_EQ(w.scale, 2);
  EXPECT_FLOAT_EQ(w.width, 1);
  EXPECT_FALSE(w.fixed_rotation);
  EXPECT_FALSE(w.fixed_elevation);
  EXPECT_TRUE(w.explodes_in_water);
  EXPECT_FLOAT_EQ(w.launch_offset.z, 4);
  EXPECT_FLOAT_EQ(w.turret_offset.y, 1.5f);
  EXPECT_FLOAT_EQ(w.barrel_offset.x, 12);
  EXPECT_EQ(w.bump_name, "mesh.dds");
  EXPECT_FLOAT_EQ(w.max_engage, 9);
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(WeaponConfig, AHostileFileIsLoggedAndKeepsWhatFits) {
  const struct {
    const char* what;
    std::string cfg;
    const char* log;  // nullptr: nothing logged
    std::function<void(const weapon&)> check;
  } cases[] = {
      {"a comment word shifts the pairs", "gun 300 [launch_vel] 2 [mass]", nullptr,
       [](const weapon& w) {
         EXPECT_FLOAT_EQ(w.launch_vel, 0);  // "[launch_vel]" became a value
         EXPECT_TRUE(w.is_bomb);
       }},
      {"200-character tokens", std::string(200, '7') + " " + "[mass" + std::string(195, 'x') + "]", nullptr,
       [](const weapon& w) { EXPECT_FLOAT_EQ(w.mass, 1); }},
      {"a bump texture outside the folder", "..\\x [bump_name] 1 [bump]", "not a file of the weapon's folder",
       [](const weapon& w) { EXPECT_EQ(w.bump_name, ""); }},
      {"not a number", "nan [mass] inf [launch_vel]", nullptr,
       [](const weapon& w) {
         EXPECT_FLOAT_EQ(w.mass, 0);
         EXPECT_FLOAT_EQ(w.launch_vel, 0);
       }},
      {"a negative magazine", "-5 [max_rounds]", "round count -5 is outside",
       [](const weapon& w) { EXPECT_EQ(w.max_rounds, 1); }},
      {"a scale of 1e30", "1e30 [scale]", "scale 1e+30 is outside",
       [](const weapon& w) { EXPECT_FLOAT_EQ(w.scale, 1000); }},
      {"binary bytes", std::string("\x01\xff\x00 [mass] 3\x7f [cd0]", 17), nullptr,
       [](const weapon& w) { EXPECT_FLOAT_EQ(w.cd0, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    weapon w;
    w.parse_cfg(c.cfg, "weapon.cfg");
    c.check(w);
    if (c.log)
      EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
    else
      EXPECT_EQ(g_app.log_text, "");
    EXPECT_TRUE(std::isfinite(w.damage));
  }
}

TEST_F(WeaponConfig, LoadingBuildsTheChainOrFailsWithOneLine) {
  weapon* w = load("1 [turret_y] 2 [barrel_z] 3 [launch_z] 0.3 [gama_base] 300 [launch_vel]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  frame* owner = owners.back().get();
  ASSERT_NE(w->base.get(), nullptr);
  EXPECT_EQ(w->base.get()->parent, owner);
  EXPECT_EQ(w->turret.get()->parent, w->base.get());
  EXPECT_EQ(w->barrel.get()->parent, w->turret.get());
  EXPECT_EQ(w->shell.get()->parent, w->barrel.get());
  EXPECT_EQ(w->shell.get()->name, "shell");
  EXPECT_FLOAT_EQ(w->turret.get()->get_local_y(), 1);
  EXPECT_FLOAT_EQ(w->gama, 0.3f);
  EXPECT_NEAR(w->barrel.get()->get_forward().y, std::sin(0.3f), 1e-5f);  // elevated
  EXPECT_FLOAT_EQ(w->mass, 1);
  EXPECT_EQ(g_app.log_text, "");

  const struct {
    const char* what;
    const char* name;
    const char* log;
  } failures[] = {
      {"no weapon.cfg", "missing", "Failed to load weapons\\missing\\weapon.cfg"},
      {"a name that leaves the folder", "..\\gun", "is not a folder of its own"},
      {"a name longer than 79", "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg",
       "is not a folder of its own"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    g_app.log_text.clear();
    frame owner_node;
    weapon lost;
    lost.name = f.name;
    EXPECT_FALSE(lost.load(&owner_node));
    EXPECT_EQ(owner_node.child_count, 0);
    EXPECT_NE(g_app.log_text.find(f.log), std::string::npos) << g_app.log_text;
  }
  weapon orphan;
  EXPECT_FALSE(orphan.load(nullptr));
}

TEST_F(WeaponConfig, SpraysLasersAndBombsGetTheirEffectNodes) {
  weapon* flame_gun = load("0.5 [salvo_rate] 20 [launch_vel]", {0, 0, 0}, "flamer");
  ASSERT_NE(flame_gun, nullptr);
  ASSERT_NE(flame_gun->spray.get(), nullptr);
  EXPECT_EQ(flame_gun->spray.get()->interval_ms, 2000);
  EXPECT_EQ(flame_gun->spray.get()->kind, sprinkle_kind::flame_spray);
  EXPECT_FLOAT_EQ(flame_gun->mass, 0);

  // A water weapon without a rate would have no interval: once a second, logged.
  weapon* cannon = load("1 [water_cannon] 30 [launch_vel]", {0, 0, 0}, "cannon");
  ASSERT_NE(cannon, nullptr);
  EXPECT_EQ(cannon->spray.get()->interval_ms, 1000);
  EXPECT_EQ(cannon->spray.get()->kind, sprinkle_kind::water_cannon);
  EXPECT_NE(g_app.log_text.find("without a positive [salvo_rate]"), std::string::npos) << g_app.log_text;

  weapon* laser = load("1 [laser_weapon] 0.5 [laser_width]", {0, 0, 0}, "laser");
  ASSERT_NE(laser, nullptr);
  ASSERT_NE(laser->beam.get(), nullptr);
  EXPECT_FLOAT_EQ(laser->beam.get()->beam_length, 5000);
  EXPECT_FLOAT_EQ(laser->beam.get()->flare_size, 5);
  ASSERT_NE(laser->smoke_node.get(), nullptr);
  EXPECT_FALSE(laser->smoke_node.get()->emitting);

  weapon* bomb = load("250 [mass]", {0, 100, 0}, "bomb");
  ASSERT_NE(bomb, nullptr);
  ASSERT_NE(bomb->ccip.get(), nullptr);
  EXPECT_EQ(bomb->ccip.get()->parent, &managed);
}

TEST(WeaponAngles, WrapAndGroups) {
  EXPECT_NEAR(wrap_angle(7), 0.7168f, 1e-4f);
  EXPECT_NEAR(wrap_angle(13), 6.7168f, 1e-4f);  // one turn only
  EXPECT_NEAR(wrap_angle(-7), -0.7168f, 1e-4f);
  EXPECT_TRUE(groups_differ(0, 5));
  EXPECT_TRUE(groups_differ(0, 0));
  EXPECT_TRUE(groups_differ(2, 3));
  EXPECT_FALSE(groups_differ(3, 3));
}

TEST_F(WeaponAim, AnglesLeadDropAndArcs) {
  weapon* w = load("300 [launch_vel] 0 [fixed_rotation] 0 [fixed_elevation]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  frame target;
  w->target.reset(&target);

  target.set_position(0, 10, 100);  // straight ahead, level
  w->aim();
  EXPECT_NEAR(w->aim_beta, 0, 1e-5f);
  EXPECT_NEAR(w->aim_gama, 0.5f * std::asin(9.81f * 100 / 90000), 1e-5f);

  target.set_position(100, 10, 0);  // to the right
  w->aim();
  EXPECT_NEAR(w->aim_beta, -1.5708f, 1e-4f);
  EXPECT_TRUE(w->target_in_arcs(&target));  // a = +1.5708 within the default -2..2

  target.set_position(0, 110, 100);  // 45 degrees up: beyond gama_base_min
  EXPECT_FALSE(w->target_in_arcs(&target));
  target.set_position(0, -90, 100);  // 45 degrees down
  EXPECT_TRUE(w->target_in_arcs(&target));
  target.set_position(0, 10, -100);  // behind
  EXPECT_FALSE(w->target_in_arcs(&target));

  // A target 10 m under the water is aimed at twice its depth above it.
  target.set_position(0, -10, 100);
  w->aim();
  const float d = std::hypot(20.0f, 100.0f);
  EXPECT_NEAR(w->aim_gama, 0.5f * std::asin(9.81f * d / 90000), 1e-4f);

  // Slewing closes five frame times of the difference each frame, within the limits.
  w->aim_beta = 1, w->aim_gama = 3;
  w->beta = w->gama = 0;
  w->slew();
  EXPECT_NEAR(w->beta, 5 * dt, 1e-5f);
  for (int i = 0; i < 600; ++i) w->slew();
  EXPECT_NEAR(w->beta, 1, 1e-3f);
  EXPECT_NEAR(w->gama, 1.25f, 1e-5f);  // held at gama_base_max
  EXPECT_NEAR(w->turret.get()->get_forward().x, -std::sin(1.0f), 1e-3f);
}

// A target placed at no number for a frame is passed over: the wanted angles and the mount keep
// what they had, and the mount follows the target again once it is back, where one such frame
// used to hold the turret at no angle for good.
TEST_F(WeaponAim, ATargetAtNoNumberIsPassedOverForThatFrame) {
  weapon* w = load("300 [launch_vel] 0 [fixed_rotation] 0 [fixed_elevation]", {0, 10, 0});
  ASSERT_NE(w, nullptr);
  frame target;
  w->target.reset(&target);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const vec3 bad : {vec3{nan, 10, 100}, vec3{0, inf, 100}, vec3{-inf, 10, inf}}) {
    SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z);
    target.set_position(100, 10, 0);  // to the right
    w->beta = w->gama = 0;
    w->aim();
    w->slew();
    const float beta = w->beta, gama = w->gama, aim_beta = w->aim_beta, aim_gama = w->aim_gama;
    target.set_position(bad.x, bad.y, bad.z);
    w->aim();
    w->slew();
    EXPECT_EQ(w->aim_beta, aim_beta);
    EXPECT_EQ(w->aim_gama, aim_gama);
    // The mount goes on toward the last good aim.
    EXPECT_LT(w->beta, beta);
    EXPECT_TRUE(std::isfinite(w->gama)) << w->gama;
    EXPECT_GE(w->gama, gama);
    target.set_position(0, 10, 100);  // back, straight ahead
    for (int i = 0; i < 600; ++i) {
      w->aim();
      w->slew();
    }
    EXPECT_NEAR(w->beta, 0, 1e-3f);
    EXPECT_NEAR(w->turret.get()->get_forward().z, 1, 1e-3f);
  }
  w->target.reset(nullptr);
}

TEST_F(WeaponAim, FixedAxesStayAndTargetsGoWithTheirNodes) {
  weapon* w = load("300 [launch_vel]");
  ASSERT_NE(w, nullptr);
  w->aim_beta = 1, w->aim_gama = 1;
  w->slew();
  EXPECT_FLOAT_EQ(w->beta, 0);
  EXPECT_FLOAT_EQ(w->gama, 0);

  frame* target = nullptr;
  ASSERT_TRUE(create_frame(&effects, target, "boat"));
  target->set_position(0, 10, 500);
  w->target.reset(target);
  delete_frame(target);  // the vehicle leaves the scene
  EXPECT_EQ(w->target.get(), nullptr);
  w->aim();  // nothing to aim at, no freed node read
  w->update();
}

TEST_F(WeaponAim, AGuidedWeaponPicksTheCandidateNearestItsAxis) {
  weapon* w = load("1 [weapon_guided] 200 [thrust] 3 [burn_time]");
  ASSERT_NE(w, nullptr);
  frame ahead, aside, far_off;
  ahead.set_position(10, 10, 100);    // 0.0997 rad off
  aside.set_position(30, 10, 100);    // 0.29 rad off
  far_off.set_position(100, 10, 100); // 0.785 rad off
  float best = 0.5f;
  EXPECT_TRUE(w->select_target(&aside, &best));
  EXPECT_TRUE(w->select_target(&ahead, &best));
  EXPECT_NEAR(best, std::atan2(10.0f, 100.0f), 1e-4f);
  EXPECT_FALSE(w->select_target(&far_off, &best));
  EXPECT_EQ(w->target.get(), &ahead);
  float fresh = 0.5f;
  EXPECT_FALSE(w->select_target(&far_off, &fresh));  // a miss while the best is still 0.5 clears
  EXPECT_EQ(w->target.get(), nullptr);

  w->target.reset(&ahead);
  float az = 9, el = 9;
  w->get_target_angles(&az, &el);
  EXPECT_NEAR(az, std::atan2(10.0f, 100.0f), 1e-4f);
  EXPECT_NEAR(el, 0, 1e-4f);
}

TEST_F(WeaponFire, EachKindWithAndWithoutLimitedAmmunition) {
  // A gun with a shot in flight does not fire again, whatever its magazine.
  weapon* gun = load("300 [launch_vel] 5 [max_rounds]");
  ASSERT_NE(gun, nullptr);
  gun->fire();
  EXPECT_TRUE(gun->in_flight);
  EXPECT_EQ(gun->shell.get()->parent, &effects);
  EXPECT_EQ(gun->rounds_fired, 1);
  EXPECT_NEAR(gun->speed, 300, 1e-3f);
  gun->fire();
  EXPECT_EQ(gun->rounds_fired, 1);
  EXPECT_EQ(spawned, std::vector<std::string>{"puff"});

  // A laser of two rounds fires twice; the third leaves the beam off and the weapon empty.
  g_app.limited_ammo = true;
  weapon* laser = load("1 [laser_weapon] 2 [max_rounds]", {0, 0, 0}, "laser");
  ASSERT_NE(laser, nullptr);
  for (int shot = 1; shot <= 2; ++shot) {
    laser->fire();
    EXPECT_TRUE(laser->lasing);
    EXPECT_TRUE(laser->beam.get()->beam_on);
    EXPECT_FALSE(laser->empty);
  }
  laser->fire();
  EXPECT_FALSE(laser->lasing);
  EXPECT_FALSE(laser->beam.get()->beam_on);
  EXPECT_TRUE(laser->empty);

  // A spray stops on the shot after its magazine.
  weapon* flamer = load("0.5 [salvo_rate] 2 [max_rounds] 20 [launch_vel]", {0, 0, 0}, "flamer");
  ASSERT_NE(flamer, nullptr);
  flamer->fire();
  flamer->fire();
  EXPECT_TRUE(flamer->spray.get()->emitting);
  EXPECT_FALSE(flamer->empty);
  ASSERT_NE(flamer->light_node.get(), nullptr);
  flamer->fire();
  EXPECT_FALSE(flamer->spray.get()->emitting);
  EXPECT_FALSE(flamer->spraying);
  EXPECT_TRUE(flamer->empty);

  // Without limited ammunition the magazine refills.
  g_app.limited_ammo = false;
  weapon* free_laser = load("1 [laser_weapon] 1 [max_rounds]", {0, 0, 0}, "laser2");
  ASSERT_NE(free_laser, nullptr);
  free_laser->fire();
  free_laser->fire();
  EXPECT_EQ(free_laser->rounds_fired, 0);
  EXPECT_FALSE(free_laser->empty);
  EXPECT_TRUE(free_laser->lasing);

  // A water bomb drops once per reload time, max_rounds + 1 times before it counts as empty.
  spawned.clear();
  g_app.limited_ammo = true;
  weapon* drop = load("1 [water_bomb] 1 [max_rounds] 0.5 [reload_time] 4 [water_width]", {0, 50, 0}, "drop");
  ASSERT_NE(drop, nullptr);
  for (int i = 0; i < 5; ++i) {
    g_scene_proxie.now_ms += 600;
    drop->fire();
  }
  EXPECT_EQ(spawned, (std::vector<std::string>{"splash 4", "splash 4"}));
}

TEST_F(WeaponFire, DisablingEndsTheShotAndEmptiesTheWeapon) {
  weapon* gun = load("300 [launch_vel] 5 [max_rounds]");
  ASSERT_NE(gun, nullptr);
  gun->fire();
  frame target;
  gun->target.reset(&target);
  gun->disable();
  EXPECT_FALSE(gun->in_flight);
  EXPECT_TRUE(gun->empty);
  EXPECT_EQ(gun->target.get(), nullptr);
  EXPECT_EQ(gun->shell.get()->parent, gun->barrel.get());
  EXPECT_EQ(gun->smoke_node.get(), nullptr);
  EXPECT_EQ(effects.child_count, 0);
}

}  // namespace

namespace {

using WeaponBeams = weapon_test;

TEST_F(WeaponBeams, ALaserEndsAtTheSurfaceOrAfterItsBurnTime) {
  // Level over flat land: no crossing within 1000 m, no spot.
  weapon* level = load("1 [laser_weapon] 2 [burn_time]", {0, 10, 0}, "laser");
  ASSERT_NE(level, nullptr);
  level->fire();
  level->update();
  EXPECT_FLOAT_EQ(level->beam.get()->beam_length, 1000);
  EXPECT_FALSE(level->beam.get()->flare_on);
  EXPECT_FALSE(level->smoke_node.get()->emitting);
  int frames = 0;
  while (level->lasing && frames < 600) {
    g_scene_proxie.now_ms += 16;
    level->update();
    ++frames;
  }
  EXPECT_NEAR(frames * dt, 2, 2 * dt);
  EXPECT_FALSE(level->beam.get()->beam_on);

  // Pointed down at the sea from above it: it ends on the water, not on the sea bed.
  ground = -100;
  weapon* down = load("1 [laser_weapon] 2 [burn_time] -0.7853982 [gama_base] -1 [gama_base_min]", {0, 50, 0}, "down");
  ASSERT_NE(down, nullptr);
  down->fire();
  down->update();
  EXPECT_TRUE(down->beam.get()->flare_on);
  // Ten steps of the search, each keeping three quarters of the span: within half of what is left.
  EXPECT_NEAR(down->beam.get()->beam_length, 50 * std::sqrt(2.0f), 0.5f * 1000 * std::pow(0.75f, 10.0f));

  // A hit from the world's resolution ends the beam there.
  g_scene_proxie.weapon_hit_resolver = [&](const vec3&, const vec3&, float damage, float& d, bool&) {
    EXPECT_FLOAT_EQ(damage, 5);
    d = -120;
    g_scene_proxie.hit_vehicle_frame = nullptr;  // scenery, not a vehicle
    return true;
  };
  g_scene_proxie.now_ms += 200;
  down->update();
  EXPECT_FLOAT_EQ(down->beam.get()->beam_length, 120);
  EXPECT_EQ(g_scene_proxie.firing_weapon, down);
  g_scene_proxie.weapon_hit_resolver = nullptr;
}

TEST_F(WeaponBeams, ASprayStopsEmittingAfterItsBurnTimeAndFlamesStopWhereTheyLand) {
  weapon* flamer = load("8 [salvo_rate] 20 [launch_vel] 2 [time_max]", {0, 1, 0}, "flamer");
  ASSERT_NE(flamer, nullptr);
  flamer->fire();
  flamer->update();
  flamer->update();
  EXPECT_FALSE(flamer->spray.get()->emitting);  // no burn time: one step of emission
  EXPECT_TRUE(flamer->spraying);
  // A particle below the water stops on it; one under the ground stops on the ground.
  sprinkle* s = flamer->spray.get();
  s->count = 2;
  s->state[0] = s->state[1] = 0;
  g_scene_proxie.water_level = 0;
  ground = -100;
  s->position2[0] = {0, -0.5f, 5};
  s->velocity[0] = {0, -3, 10};
  s->position2[1] = {0, 5, 5};
  flamer->update();
  EXPECT_EQ(s->state[0], 1);
  EXPECT_FLOAT_EQ(s->position2[0].y, 0);
  EXPECT_EQ(s->state[1], 0);
  // Eleven object hits: the eleventh burns.
  object_hit_test = [](const vec3&) { return true; };
  spawned.clear();
  for (int i = 0; i < 11; ++i) {
    s->state[1] = 0;
    s->count = 2;
    flamer->update();
  }
  EXPECT_EQ(spawned, (std::vector<std::string>{"explosion 25", "fire 2"}));
  EXPECT_EQ(flamer->shell.get()->get_local_z(), flamer->launch_offset.z);  // back at the muzzle
  object_hit_test = nullptr;
  for (int i = 0; i < 200 && flamer->spraying; ++i) flamer->update();
  EXPECT_FALSE(flamer->spraying);
  EXPECT_EQ(s->count, 0);  // every particle dropped after time_max
}

}  // namespace
