// The scenery weapons in the scene: a ".wpn" object placed under its anchor cell, broken by a
// shell that a vehicle fires at it (the resolvers reach the real ground weapon), a hostile vessel
// in its range drawing its fire, and the kill a vehicle's shot is credited with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/model_fixture.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

constexpr float dt = 1.0f / 60;

// An armed vessel's station: a vehicle's shot at it would provoke it.
struct idle_station : weapon_station {};

std::string box(const vec3& low, const vec3& high) {
  box_model b;
  b.low = low;
  b.high = high;
  return box_x(b);
}

class SceneryWeapons : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_effects_ = w.effects_group;
    saved_terrain_ = w.terrain_query;
    saved_now_ = w.now_ms;
    saved_water_ = w.water_level;
    saved_sim_ = w.sim_seconds, saved_frame_ = w.frame_seconds;
    saved_beam_ = w.weapon_hit_resolver, saved_object_ = w.object_hit_resolver;
    saved_vehicle_ = w.vehicle_hit_resolver, saved_bow_ = w.keep_nearest_bow_point;
    effects_ptr_ = &effects;
    w.effects_group = &effects_ptr_;
    // The ground 100 m down, for the heights asked of the world and of the scene's terrain,
    // which places the gun at the depth outside its (absent) grid: another suite's header read
    // sank it under the water, where the shells burst before they reached it.
    saved_depth_ = w.outside_depth;
    w.terrain_query = [](float, float) { return -100.0f; };
    w.outside_depth = -100;
    w.now_ms = 100000;
    w.water_level = -1000;
    w.sim_seconds = w.frame_seconds = dt;
    w.firing_vehicle = -1;
    w.status_text.clear();
    s().link_weapon_hits(w);
    s().hit_changes.clear();
    s().model_count = 0;
    s().instance_count = 0;
    s().file_instance_count = 0;
    ASSERT_NE(s().anchors, nullptr);
    ASSERT_TRUE(create_frame(s().anchors, cell, "cell"));
    cell->radius = 2000;  // as the anchor grid sizes its cells
    tree.file("weapons/coastal/weapon.cfg",
              "800 [launch_vel] 10 [mass] 0.001 [cross_section] 0 [fixed_rotation] 0 [fixed_elevation] "
              "2 [axis_allied] 2 [turret_y] 1 [reload_time] 3 [time_max] 30 [damage]");
    tree.file("weapons/coastal/base.x", box({-2, 0, -2}, {2, 2, 2}));
    tree.file("weapons/coastal/broken.x", box({-2, 0, -2}, {2, 0.5f, 2}));
  }
  void TearDown() override {
    shooter.reset();
    delete_frame(cell);
    // The vehicles go first: an ejected crew flies in the effects group.
    s().clear(true);
    effects.release_children();
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_effects_;
    w.terrain_query = saved_terrain_;
    w.outside_depth = saved_depth_;
    w.now_ms = saved_now_;
    w.water_level = saved_water_;
    w.sim_seconds = saved_sim_, w.frame_seconds = saved_frame_;
    w.weapon_hit_resolver = saved_beam_, w.object_hit_resolver = saved_object_;
    w.vehicle_hit_resolver = saved_vehicle_, w.keep_nearest_bow_point = saved_bow_;
    w.firing_vehicle = -1;
    w.firing_weapon = nullptr;
    s().hit_changes.clear();
    s().model_count = 0;
    s().instance_count = 0;
    vehicle_table_test::TearDown();
  }
  // The scenery's "coastal.wpn" object at the cell's origin, as the scenery places it.
  ground_weapon* place_gun() {
    const int t = s().model_count++;
    s().model_names[static_cast<std::size_t>(t)] = "coastal.wpn";
    auto& params = s().model_params[static_cast<std::size_t>(t)];
    params = {};
    params[2] = params[3] = params[4] = 1;
    params[scene::type_available] = 1;
    s().instance_types[0] = t;
    s().instance_count = 1;
    s().instances[0].values[4] = 1, s().instances[0].values[5] = 1, s().instances[0].values[6] = 1;
    s().create_object_instance(cell, nullptr, nullptr, nullptr, t, 0, 0, 0);
    return dynamic_cast<ground_weapon*>(s().instance_frames[0]);
  }
  // Vehicle i at a point with a mass-frame radius and side.
  vehicle& placed(int i, const vec3& at, float radius, int side) {
    vehicle& v = this->at(i);
    v.mass_frame->set_position(at.x, at.y, at.z);
    v.mass_frame->radius = radius;
    v.side = side;
    return v;
  }
  // Frames of the scene's step as far as the weapons go: the vehicles' list, the placed objects
  // (the scenery weapons among them), the changes the hits made; until `done` or the seconds.
  void run(float seconds, const std::function<void()>& each = {}, const std::function<bool()>& done = {}) {
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) {
      g_scene_proxie.now_ms += 16;
      if (each) each();
      s().fill_vehicle_targets();
      s().anchors->frame_move();
      s().apply_hit_changes();
      if (done && done()) return;
    }
  }
  // A gun of vehicle 0, on its smoke frame, fired at a node once it has laid onto it; steps as
  // the vehicles' weapon step does (the shooter named) until the shot ends.
  void shoot_from_vehicle_0(frame& target, const std::string& cfg) {
    tree.file("weapons/deck/weapon.cfg", cfg);
    shooter = std::make_unique<weapon>();
    shooter->name = "deck";
    ASSERT_TRUE(shooter->load(at(0).smoke_frame));
    shooter->target.reset(&target);
    scene_proxie& w = g_scene_proxie;
    auto weapon_step = [&] {
      w.firing_vehicle = 0;
      shooter->aim();
      shooter->slew();
      shooter->update();
      w.firing_vehicle = -1;
    };
    run(2, weapon_step);
    shooter->fire();
    ASSERT_TRUE(shooter->in_flight);
    run(5, weapon_step, [&] { return !shooter->in_flight; });
  }

  frame* cell = nullptr;
  frame effects;
  std::unique_ptr<weapon> shooter;

 private:
  frame* effects_ptr_ = nullptr;
  frame** saved_effects_ = nullptr;
  std::function<float(float, float)> saved_terrain_;
  std::int32_t saved_now_ = 0;
  float saved_water_ = 0, saved_sim_ = 0, saved_frame_ = 0, saved_depth_ = 0;
  decltype(scene_proxie::weapon_hit_resolver) saved_beam_;
  decltype(scene_proxie::object_hit_resolver) saved_object_;
  decltype(scene_proxie::vehicle_hit_resolver) saved_vehicle_;
  decltype(scene_proxie::keep_nearest_bow_point) saved_bow_;
};

TEST_F(SceneryWeapons, AShellFromAVehicleBreaksTheGunIntoItsWreck) {
  ground_weapon* gun = place_gun();
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->weapon);
  EXPECT_EQ(gun->parent, cell);
  add({"sloop"});
  const vec3 g = gun->get_position();
  placed(0, {g.x, g.y + 3, g.z - 150}, 5, 1);
  // Out of the gun's arcs (behind it), so it does not answer.
  shoot_from_vehicle_0(*gun->weapon->turret.get(), "400 [launch_vel] 10 [mass] 0.001 [cross_section] 0 [fixed_rotation] 0 [fixed_elevation] 50 [damage]");
  EXPECT_TRUE(gun->broken);
  EXPECT_TRUE(gun->weapon->empty);
  EXPECT_FALSE(gun->weapon->base.get()->enabled);
  bool wreck = false;
  for (int i = 0; i < gun->child_count; ++i)
    if (auto* m = dynamic_cast<mesh*>(gun->children[static_cast<std::size_t>(i)]))
      wreck = wreck || (m->enabled && m->name == "weapons\\coastal\\broken.x");
  EXPECT_TRUE(wreck);
  EXPECT_EQ(g_scene_proxie.status_text, "coastal.wpn was hit");
}

TEST_F(SceneryWeapons, AHostileVesselInRangeDrawsItsFireAndNoFriendOneDoes) {
  ground_weapon* gun = place_gun();
  ASSERT_NE(gun, nullptr);
  add({"sloop", "launch"});
  const vec3 g = gun->get_position();
  vehicle& friendly = placed(0, {g.x - 20, g.y + 3, g.z + 150}, 8, 2);
  // A big hull: hit, not destroyed (a crash would clear its hostility).
  vehicle& enemy = placed(1, {g.x + 20, g.y + 3, g.z + 300}, 40, 1);
  enemy.stations[enemy.station_count++] = new idle_station;
  // Whoever stepped last, the scenery weapon's shots are nobody's.
  g_scene_proxie.firing_vehicle = 0;
  bool aimed_at_friend = false, aimed_at_enemy = false;
  run(3, {}, [&] {
    aimed_at_friend = aimed_at_friend || gun->weapon->target.get() == friendly.body_frame;
    aimed_at_enemy = aimed_at_enemy || gun->weapon->target.get() == enemy.body_frame;
    return enemy.mass_frame->damage > 0;
  });
  EXPECT_TRUE(aimed_at_enemy);
  EXPECT_FALSE(aimed_at_friend);
  EXPECT_GT(enemy.mass_frame->damage, 0);
  EXPECT_EQ(friendly.mass_frame->damage, 0);
  // A scenery weapon's shot provokes nobody.
  EXPECT_EQ(enemy.hostile, 0);
  EXPECT_EQ(enemy.crashed, 0);
}

TEST_F(SceneryWeapons, AVesselDestroyedByAVehicleSShotCountsAKillThatEndsTheUntilKills) {
  add({"sloop", "launch"});
  vehicle& target = placed(1, {0, -90, 200}, 5, 2);
  target.user_controlled = 1;  // its crew stays aboard
  placed(0, {0, -90, 0}, 5, 1);
  ASSERT_TRUE(at(0).script_record);
  script& plan = *at(0).script_record;
  plan.until_kills = 1;
  const int kills = plan.kills;
  shoot_from_vehicle_0(*target.body_frame, "400 [launch_vel] 10 [mass] 0.001 [cross_section] 0 [fixed_rotation] 0 [fixed_elevation] 50 [damage]");
  EXPECT_EQ(target.crashed, 1);
  EXPECT_EQ(g_scene_proxie.status_text, "launch exploded");
  EXPECT_EQ(plan.kills, kills + 1);
  // The script's "until kills" reads it: the command ends.
  const int before = plan.current;
  plan.check_until(at(0), true);
  EXPECT_EQ(plan.current, before + 1);
}

}  // namespace
