// What a shot does to the scene: the beam, the shell against the placed objects and against the
// vehicles, the hostility of a vessel shot at, the scenery weapons, the changes a destruction
// makes once the walk is over, the kills, the bow point kept for the sea and the vehicle list
// of the scenery weapons, all through the world context's callables as the weapons call them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// A leaf answering the point and ray tests with a sphere of its radius, as geometry does.
struct ball : frame {
  explicit ball(float size, int kind = type_mesh) {
    radius = size;
    type = kind;
    owned = true;
  }
  bool hit_point(float x, float y, float z, frame*& hit) override {
    if (!enabled || distance(get_position(), {x, y, z}) > radius + g_scene_proxie.hit_margin) return false;
    hit = this;
    return true;
  }
  bool hit_ray(const vec3& d, const vec3& o, frame*& hit, float& dist) override {
    if (!enabled) return false;
    const vec3 to = get_position() - o;
    const float along = dot(to, d);
    if (length(cross(to, d)) > radius || along <= 0) return false;
    if (along < g_scene_proxie.pick_distance) {
      g_scene_proxie.pick_distance = dist = along;
      hit = this;
    }
    return false;
  }
};

// An armed vehicle's station; nothing of it is used by the hits.
struct idle_station : weapon_station {};

class WeaponHits : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_beam_ = w.weapon_hit_resolver;
    saved_object_ = w.object_hit_resolver;
    saved_vehicle_ = w.vehicle_hit_resolver;
    saved_bow_ = w.keep_nearest_bow_point;
    saved_margin_ = w.hit_margin;
    saved_water_ = w.water_level;
    saved_now_ = w.now_ms;
    w.now_ms = 100000;  // well past any vehicle's last crash
    s().link_weapon_hits(w);
    s().ground_weapons = {};
    s().hit_changes.clear();
    w.firing_vehicle = -1;
    w.firing_weapon = nullptr;
    w.hit_margin = 2;
    w.water_level = -1000;
    w.status_text.clear();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.weapon_hit_resolver = saved_beam_;
    w.object_hit_resolver = saved_object_;
    w.vehicle_hit_resolver = saved_vehicle_;
    w.keep_nearest_bow_point = saved_bow_;
    w.hit_margin = saved_margin_;
    w.water_level = saved_water_;
    w.now_ms = saved_now_;
    w.firing_vehicle = -1;
    w.last_hit_node = nullptr;
    s().hit_changes.clear();
    vehicle_table_test::TearDown();
  }
  // A node of the scenery at a point, under the group (or under `parent`).
  ball& object(frame* parent, const vec3& at, float radius, int kind = frame::type_mesh) {
    auto* b = new ball(radius, kind);
    parent->attach(b);
    b->set_position(at.x, at.y, at.z);
    return *b;
  }
  // Vehicle i placed at a point, of a mass-frame radius, side and station count.
  vehicle& armed(int i, const vec3& at, float radius, int side, int stations = 1) {
    vehicle& v = this->at(i);
    v.mass_frame->set_position(at.x, at.y, at.z);
    v.mass_frame->radius = radius;
    v.side = side;
    for (int k = 0; k < stations; ++k) v.stations[v.station_count++] = new idle_station;
    return v;
  }
  bool shell(const vec3& at, float damage, vec3 direction = {0, 0, 1}) {
    return g_scene_proxie.resolve_vehicle_hit(at, direction, damage);
  }
  std::string said() const { return g_scene_proxie.status_text; }

  decltype(scene_proxie::weapon_hit_resolver) saved_beam_;
  decltype(scene_proxie::object_hit_resolver) saved_object_;
  decltype(scene_proxie::vehicle_hit_resolver) saved_vehicle_;
  decltype(scene_proxie::keep_nearest_bow_point) saved_bow_;
  float saved_margin_ = 2, saved_water_ = 0;
  std::int32_t saved_now_ = 0;
};

// ---------------------------------------------------------------- hostility

TEST(NotSameTeam, OnlyTwoEqualNonZeroSidesAreFriends) {
  const struct {
    int a, b, hostile;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {2, 0, 1}, {1, 1, 0}, {2, 2, 0}, {1, 2, 1}};
  for (const auto& c : cases) EXPECT_EQ(not_same_team(c.a, c.b), c.hostile) << c.a << " " << c.b;
}

TEST_F(WeaponHits, AVesselShotAtTurnsOnItsAttackerOrCallsOutAFriend) {
  const struct {
    const char* name;
    const char* target;  // folder of the vehicle shot at
    int target_side, shooter_side, stations;
    bool user, already_hostile, scenery_shooter;
    int hostile_after;  // the target's hostile index afterwards
    const char* text;
  } cases[] = {
      {"enemies declare war", "launch", 1, 2, 1, false, false, false, 1, "launch declared war"},
      {"side 0 is everyone's enemy", "launch", 0, 1, 1, false, false, false, 1, "launch declared war"},
      {"a friend is told off", "launch", 1, 1, 1, false, false, false, 0,
       "sloop stop shooting, we are on the same side !"},
      {"a vessel with a target stays on it", "launch", 1, 2, 1, false, true, false, 2, ""},
      {"the user's own vehicle never declares war", "launch", 1, 2, 1, true, false, false, 0, ""},
      {"an unarmed vessel neither", "launch", 1, 2, 0, false, false, false, 0, ""},
      {"nor an aircraft", "trainer", 1, 2, 1, false, false, false, 0, ""},
      {"a land vehicle does", "car", 1, 2, 1, false, false, false, 1, "car declared war"},
      {"a scenery weapon's shot provokes nobody", "launch", 1, 2, 1, false, false, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    add({"sloop", c.target});
    vehicle& shooter = armed(0, {0, 0, -500}, 5, c.shooter_side);
    vehicle& target = armed(1, {0, 0, 0}, 10, c.target_side, c.stations);
    target.user_controlled = c.user ? 1 : 0;
    target.hostile = c.already_hostile ? 2 : 0;
    target.station_selected = 1;
    g_scene_proxie.firing_vehicle = c.scenery_shooter ? -1 : 0;
    g_scene_proxie.status_text.clear();
    // A near miss four radii off the bow: provoked, not damaged.
    EXPECT_FALSE(shell({0, 0, 40}, 5));
    EXPECT_EQ(target.hostile, c.hostile_after);
    EXPECT_EQ(said(), c.text);
    EXPECT_EQ(target.mass_frame->damage, 0);
    if (c.hostile_after == 1 && !c.already_hostile) {
      EXPECT_EQ(target.station_selected, 0);  // the automatic fire picks its station
      EXPECT_EQ(target.horn_on, 1);
      EXPECT_EQ(target.horn_until, g_scene_proxie.now_ms + 1000);
      // Declared once: a second shot finds the target set and says nothing.
      g_scene_proxie.status_text.clear();
      EXPECT_FALSE(shell({0, 0, 40}, 5));
      EXPECT_EQ(said(), "");
    }
    (void)shooter;
    s().clear(true);
  }
}

// ---------------------------------------------------------------- shells against vehicles

TEST_F(WeaponHits, AShellDestroysAVesselAfterTheStepAndCreditsTheShooter) {
  add({"sloop", "launch", "tanker"});
  armed(0, {0, 0, -500}, 5, 1);
  vehicle& target = armed(1, {0, 0, 0}, 10, 1);
  armed(2, {0, 0, 3000}, 30, 0);
  target.user_controlled = 1;  // the user's crew stays aboard
  g_scene_proxie.firing_vehicle = 0;
  const int kills = at(0).script_record->kills;

  ASSERT_TRUE(shell({0, 0, 9}, 6));  // within radius + margin and the line through the centre
  s().apply_hit_changes();
  EXPECT_EQ(target.mass_frame->damage, 6);
  EXPECT_EQ(said(), "launch was hit");
  EXPECT_EQ(target.crashed, 0);

  ASSERT_TRUE(shell({0, 0, 9}, 6));  // 12 > 10
  EXPECT_EQ(target.crashed, 0) << "the crash waits until the walk is over";
  s().apply_hit_changes();
  EXPECT_EQ(target.crashed, 1);
  EXPECT_EQ(said(), "launch exploded");
  EXPECT_EQ(at(0).script_record->kills, kills + 1);

  // A wreck is not destroyed again: no message, no second kill.
  g_scene_proxie.status_text.clear();
  ASSERT_TRUE(shell({0, 0, 9}, 50));
  s().apply_hit_changes();
  EXPECT_EQ(said(), "");
  EXPECT_EQ(at(0).script_record->kills, kills + 1);
}

TEST_F(WeaponHits, TheShellMustPassThroughTheHullAndTheFiringVehicleIsSkipped) {
  add({"sloop", "launch"});
  armed(0, {0, 0, 0}, 10, 1);
  vehicle& target = armed(1, {100, 0, 0}, 10, 1);
  g_scene_proxie.firing_vehicle = 0;
  // Inside the shooter's own hull: never itself.
  EXPECT_FALSE(shell({0, 0, 0}, 5));
  // Within radius + margin of the launch, but its line misses the hull by 11 m.
  vec3 direction{0, 0, 3};
  EXPECT_FALSE(g_scene_proxie.resolve_vehicle_hit({111, 0, 0}, direction, 5));
  EXPECT_FLOAT_EQ(length(direction), 1) << "the direction is normalised in place";
  EXPECT_EQ(target.mass_frame->damage, 0);
  // A light hit (damage 1) counts but shows nothing.
  EXPECT_TRUE(shell({100, 0, 5}, 1));
  s().apply_hit_changes();
  EXPECT_EQ(target.mass_frame->damage, 1);
  EXPECT_EQ(said(), "sloop stop shooting, we are on the same side !");
}

TEST_F(WeaponHits, AnUnderwaterBurstLiftsTheHullAndAScenerySShotCountsNoKill) {
  add({"sloop", "launch"});
  armed(0, {0, 0, -500}, 5, 1);
  vehicle& target = armed(1, {0, -2, 0}, 10, 1);
  g_scene_proxie.water_level = g_scene_proxie.origin_y;  // rendered level 0
  g_scene_proxie.firing_vehicle = -1;
  const int kills = at(0).script_record->kills;
  ASSERT_TRUE(shell({0, -3, 0}, 27));
  EXPECT_FLOAT_EQ(target.root_element->velocity.y, 27 / s().vehicle_radius(target));
  s().apply_hit_changes();
  EXPECT_EQ(target.crashed, 1);
  EXPECT_EQ(at(0).script_record->kills, kills);
  EXPECT_EQ(target.hostile, 0);
}

// The lift of a burst under the water line is its damage over the hull's radius up to a change
// of speed a burst can give (10 m/s): a file's legal [damage] of 1e6 threw a 9 m hull at
// 111 km/s. A burst above the water, or of damage that is no number, lifts nothing.
TEST_F(WeaponHits, AnUnderwaterBurstLiftsTheHullNoFasterThanABurstCan) {
  add({"sloop", "launch"});
  armed(0, {0, 0, -500}, 5, 1);
  vehicle& target = armed(1, {0, -2, 0}, 1e9f, 1);  // survives every burst
  g_scene_proxie.water_level = g_scene_proxie.origin_y;  // rendered level 0
  const float r = s().vehicle_radius(target);
  ASSERT_GT(r, 1);
  const struct {
    float depth, damage, lift;
  } cases[] = {
      {-3, 27, 27 / r},
      {-3, 5 * r, 5},
      {-3, 1e6f, 10},
      {-3, 1e30f, 10},
      {-3, std::numeric_limits<float>::infinity(), 10},
      {-3, std::numeric_limits<float>::quiet_NaN(), 0},
      {-3, -50, 0},
      {1, 1e6f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.damage << " at " << c.depth);
    target.root_element->velocity = {0, 0, 0};
    ASSERT_TRUE(shell({0, c.depth, 0}, c.damage));
    EXPECT_NEAR(target.root_element->velocity.y, c.lift, 1e-5f);
    s().hit_changes.clear();
  }
}

TEST_F(WeaponHits, DamageFromAFileThatIsNoSaneNumberKeepsTheCountsWhole) {
  add({"sloop", "launch"});
  armed(0, {0, 0, -500}, 5, 1);
  vehicle& target = armed(1, {0, 0, 0}, 1e9f, 1);
  g_scene_proxie.firing_vehicle = 0;
  EXPECT_TRUE(shell({0, 0, 1}, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(target.mass_frame->damage, 0);
  EXPECT_TRUE(shell({0, 0, 1}, 1e30f));
  EXPECT_EQ(target.mass_frame->damage, 1000000000);
  // A shell whose position is not a number meets nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(shell({nan, 0, 0}, 5));
  EXPECT_FALSE(g_scene_proxie.resolve_object_hit({0, nan, 0}, {0, 0, 1}, 5));
  float distance = 0;
  bool destroyed = false;
  EXPECT_FALSE(g_scene_proxie.resolve_weapon_hit({nan, 0, 1}, {0, 0, 0}, 5, distance, destroyed));
  s().hit_changes.clear();
}

// ---------------------------------------------------------------- shells against placed objects

TEST_F(WeaponHits, PlacedObjectsBreakAfterTheWalkAndOnlyMidSizedOnesBreak) {
  const struct {
    const char* name;
    float radius;
    bool breaks;
  } cases[] = {{"a hut breaks", 5, true}, {"a hill stands", 100, false}, {"a sizeless node stands", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ball& hut = object(s().anchors, {50, 0, 50}, c.radius);
    hut.name = "scenery\\bay\\Hut.x";
    g_scene_proxie.status_text.clear();
    EXPECT_TRUE(g_scene_proxie.resolve_object_hit({50, 0, 50}, {0, 0, 1}, 3));
    EXPECT_TRUE(g_scene_proxie.resolve_object_hit({50, 1, 50}, {0, 0, 1}, 3));
    EXPECT_TRUE(hut.enabled) << "the tree changes after the walk";
    s().apply_hit_changes();
    EXPECT_EQ(hut.enabled, !c.breaks);
    EXPECT_EQ(said(), c.breaks ? "hut exploded" : "");
    EXPECT_FALSE(g_scene_proxie.resolve_object_hit({500, 0, 500}, {0, 0, 1}, 3));
    s().anchors->release_children();
  }
}

TEST_F(WeaponHits, AModelWithADamagedVariantIsReloadedFromIt) {
  const std::string box = box_x({.low = {-2, 0, -2}, .high = {2, 1, 2}});
  tree.file("common/Hut.x", box);
  tree.file("common/hut_b.x", box);
  mesh* hut = nullptr;
  ASSERT_EQ(create_mesh(s().anchors, hut), gfx::ok);
  ASSERT_TRUE(hut->load("common\\Hut.x"));
  hut->set_position(10, 0, 10);
  hut->radius = 4;
  frame* chimney = nullptr;
  ASSERT_TRUE(create_frame(hut, chimney, "chimney"));
  ASSERT_TRUE(g_scene_proxie.resolve_object_hit({10.5f, 1, 9.7f}, {0, 0, 1}, 5));  // on its roof
  EXPECT_EQ(hut->child_count, 1) << "nothing changes during the walk";
  s().apply_hit_changes();
  EXPECT_TRUE(hut->enabled);
  EXPECT_EQ(hut->child_count, 0);
  EXPECT_NE(hut->model, nullptr);
  EXPECT_EQ(said(), "hut_b exploded");
}

TEST_F(WeaponHits, AScenerySWeaponBreaksOnceAndNeverHitsItself) {
  frame* gun_base = nullptr;
  ASSERT_TRUE(create_frame(s().anchors, gun_base, "coastal_gun"));
  gun_base->type = frame::type_ground_weapon;
  gun_base->radius = 8;
  gun_base->set_position(0, 0, 0);
  ball& barrel = object(gun_base, {0, 0, 0}, 3);
  auto* own = reinterpret_cast<weapon*>(&barrel);  // stands for the scenery weapon's own weapon
  bool destroyed = false;
  std::vector<std::string> broken;
  s().ground_weapons.weapon_of = [own](frame&) { return own; };
  s().ground_weapons.is_destroyed = [&destroyed](frame&) { return destroyed; };
  s().ground_weapons.set_broken = [&](frame& node) {
    broken.push_back(node.name);
    destroyed = true;
  };

  g_scene_proxie.firing_weapon = own;
  EXPECT_FALSE(g_scene_proxie.resolve_object_hit({0, 0, 0}, {0, 0, 1}, 50));
  EXPECT_EQ(gun_base->damage, 0);

  g_scene_proxie.firing_weapon = nullptr;
  EXPECT_TRUE(g_scene_proxie.resolve_object_hit({0, 0, 0}, {0, 0, 1}, 5));
  EXPECT_TRUE(g_scene_proxie.resolve_object_hit({0, 0, 0}, {0, 0, 1}, 5));  // 10 > 8
  EXPECT_TRUE(g_scene_proxie.resolve_object_hit({0, 0, 0}, {0, 0, 1}, 5));  // in the same frame
  EXPECT_TRUE(broken.empty());
  s().apply_hit_changes();
  EXPECT_EQ(broken, std::vector<std::string>{"coastal_gun"});
  EXPECT_EQ(said(), "coastal_gun was hit");
  // Broken: still hit, nothing more.
  EXPECT_TRUE(g_scene_proxie.resolve_object_hit({0, 0, 0}, {0, 0, 1}, 5));
  s().apply_hit_changes();
  EXPECT_EQ(broken.size(), 1u);
  EXPECT_EQ(gun_base->damage, 15);
}

// ---------------------------------------------------------------- beams

TEST_F(WeaponHits, ABeamTakesAFifthOfItsDamageAndGivesTheNearestHit) {
  ball& far_rock = object(s().objects, {0, 0, 80}, 5);
  ball& rock = object(s().objects, {0, 0, 30}, 5);
  float distance = 0;
  bool destroyed = false;
  // Damage 4 never harms: 0.8 a hit truncates to nothing.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(g_scene_proxie.resolve_weapon_hit({0, 0, 1}, {0, 0, 0}, 4, distance, destroyed));
  EXPECT_EQ(rock.damage, 0);
  EXPECT_EQ(g_scene_proxie.last_hit_node, &rock);
  EXPECT_FLOAT_EQ(distance, -30) << "a hit ahead comes back negative";
  // Damage 10: 2, 4, 6: the third breaks a node of radius 5.
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(g_scene_proxie.resolve_weapon_hit({0, 0, 1}, {0, 0, 0}, 10, distance, destroyed));
    EXPECT_EQ(rock.damage, 2 * i);
    EXPECT_EQ(destroyed, i == 3);
  }
  EXPECT_FALSE(rock.enabled);
  // The next one reaches the rock behind.
  ASSERT_TRUE(g_scene_proxie.resolve_weapon_hit({0, 0, 1}, {0, 0, 0}, 10, distance, destroyed));
  EXPECT_EQ(g_scene_proxie.last_hit_node, &far_rock);
  EXPECT_FALSE(destroyed);
  // Nothing in the way: no hit, the last node forgotten.
  EXPECT_FALSE(g_scene_proxie.resolve_weapon_hit({1, 0, 0}, {0, 0, 0}, 10, distance, destroyed));
  EXPECT_EQ(g_scene_proxie.last_hit_node, nullptr);
}

TEST_F(WeaponHits, ABeamOnAVesselProvokesItAndCountsAFifth) {
  add({"sloop", "launch"});
  armed(0, {0, 0, 0}, 5, 2);
  vehicle& target = armed(1, {0, 0, 200}, 1, 1);
  target.body_frame->attach(new ball(4));  // at the vehicle's position
  g_scene_proxie.firing_vehicle = 0;
  float distance = 0;
  bool destroyed = false;
  ASSERT_TRUE(g_scene_proxie.resolve_weapon_hit({0, 0, 1}, {0, 0, 0}, 10, distance, destroyed));
  EXPECT_EQ(g_scene_proxie.hit_vehicle_frame, target.body_frame);
  EXPECT_EQ(target.hostile, 1);
  EXPECT_EQ(target.mass_frame->damage, 2);
  EXPECT_FALSE(destroyed);
  s().apply_hit_changes();
  EXPECT_EQ(target.crashed, 1);
  EXPECT_EQ(said(), "launch exploded");
  // A crashed vessel is passed by.
  EXPECT_FALSE(g_scene_proxie.resolve_weapon_hit({0, 0, 1}, {0, 0, 0}, 10, distance, destroyed));
}

// ---------------------------------------------------------------- the sea's bow point, the list

TEST_F(WeaponHits, TheBowPointOfTheVehicleNearestTheCameraIsKept) {
  ASSERT_TRUE(g_scene_proxie.keep_nearest_bow_point);
  s().terrain.bow_distance = 1000000;
  g_scene_proxie.keep_nearest_bow_point({0, 0, 30}, {0, 0, 5}, 12, 1.5f, 0);
  g_scene_proxie.keep_nearest_bow_point({0, 0, 20}, {0, 0, 7}, 9, 0.5f, 1);
  g_scene_proxie.keep_nearest_bow_point({0, 0, 40}, {0, 0, 9}, 40, 2, 2);
  EXPECT_FLOAT_EQ(s().terrain.bow_distance, 20);
  EXPECT_FLOAT_EQ(s().terrain.bow_position.z, 20);
  EXPECT_FLOAT_EQ(s().terrain.bow_velocity.z, 7);
  EXPECT_FLOAT_EQ(s().terrain.bow_length, 9);
  EXPECT_FLOAT_EQ(s().terrain.bow_wake_scale, 0.5f);
  EXPECT_EQ(s().terrain.bow_valid_until, g_scene_proxie.now_ms + 200);
}

TEST_F(WeaponHits, TheScenerySWeaponsSearchTheVehicleListUntilAVehicleGoes) {
  add({"sloop", "launch"});
  at(0).side = 2;
  at(1).crashed = 1;
  s().fill_vehicle_targets();
  const scene_proxie& w = g_scene_proxie;
  ASSERT_EQ(w.vehicle_target_count, 2);
  EXPECT_EQ(w.vehicle_targets[0].body, at(0).body_frame);
  EXPECT_EQ(w.vehicle_targets[0].side, 2);
  EXPECT_TRUE(w.vehicle_targets[1].crashed);
  s().remove_vehicle(1);
  EXPECT_EQ(w.vehicle_target_count, 0);
  EXPECT_EQ(w.vehicle_targets[1].body, nullptr);
}

TEST_F(WeaponHits, TheProgramSWorldContextResolvesHits) {
  // What the world context held before this test linked its own scene: the program's links.
  EXPECT_TRUE(saved_beam_);
  EXPECT_TRUE(saved_object_);
  EXPECT_TRUE(saved_vehicle_);
  EXPECT_TRUE(saved_bow_);
}

}  // namespace
