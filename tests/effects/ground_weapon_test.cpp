// The scenery weapon: loading from an object name (the scenery's own weapons first), the search
// of the world's vehicle list by side, range, arcs and order, the firing pace, the guided
// weapons' slower search, breaking into "broken.x", and a single step of its children a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/ground_weapon.h"
#include "effects/weapon_world.h"
#include "scene_graph/mesh.h"
#include "support/model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// A child that counts its frame steps.
struct step_counter : frame {
  int steps = 0;
  void frame_move() override {
    ++steps;
    frame::frame_move();
  }
};

// A level gun turning freely through the default arcs, its shell gone after `flight` seconds.
std::string gun_cfg(float flight = 0.5f, const std::string& extra = "") {
  return "800 [launch_vel] 10 [mass] 0 [fixed_rotation] 0 [fixed_elevation] " + std::to_string(flight) +
         " [time_max] " + extra;
}

std::string model() { return x_file(x_mesh({{-1, -2, -1}, {1, 3, 1}, {1, -2, 1}}, {{0, 1, 2}})); }

class GroundWeapon : public weapon_test {
 protected:
  void SetUp() override {
    weapon_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_count_ = w.vehicle_target_count;
    for (int i = 0; i < scene_proxie::vehicle_target_capacity; ++i) saved_targets_[i] = w.vehicle_targets[i];
    saved_scenery_ = w.scenery_name;
    w.vehicle_target_count = 0;
    w.scenery_name.clear();
    ground = -1000;  // the shells fly out their time
  }
  void TearDown() override {
    scenery.release_children();
    bodies.clear();
    scene_proxie& w = g_scene_proxie;
    w.vehicle_target_count = saved_count_;
    for (int i = 0; i < scene_proxie::vehicle_target_capacity; ++i) w.vehicle_targets[i] = saved_targets_[i];
    w.scenery_name = saved_scenery_;
    weapon_test::TearDown();
  }
  // Weapons and vehicles stand this high over the sea.
  static constexpr float height = 10;
  // A ground weapon of this weapon.cfg, loaded from "gun.wpn", over the origin.
  ground_weapon& place(const std::string& cfg, const std::string& folder = "weapons/gun") {
    tree().file(folder + "/weapon.cfg", cfg);
    ground_weapon* g = nullptr;
    EXPECT_TRUE(create_ground_weapon(&scenery, g));
    g->load("gun.wpn");
    g->set_position(0, height, 0);
    return *g;
  }
  // A vehicle of the world's list: its body at a point, of a side.
  frame& vehicle_at(const vec3& at, int side = 0, bool crashed = false) {
    bodies.push_back(std::make_unique<frame>());
    frame& body = *bodies.back();
    body.set_position(at.x, at.y + height, at.z);
    scene_proxie& w = g_scene_proxie;
    w.vehicle_targets[w.vehicle_target_count++] = {&body, side, crashed};
    return body;
  }
  // One frame of the scene: the clock on by a frame, then the weapon's step.
  void step(ground_weapon& g, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      g_scene_proxie.now_ms += 16;
      g.frame_move();
    }
  }

  frame scenery;
  std::vector<std::unique_ptr<frame>> bodies;

 private:
  int saved_count_ = 0;
  scene_proxie::vehicle_target saved_targets_[scene_proxie::vehicle_target_capacity];
  std::string saved_scenery_;
};

TEST_F(GroundWeapon, LoadsTheFolderOfItsObjectNameTheSceneryOwnFirst) {
  ground_weapon& common = place(gun_cfg());
  ASSERT_TRUE(common.weapon);
  EXPECT_EQ(common.type, frame::type_ground_weapon);
  EXPECT_EQ(common.name, "gun.wpn");
  EXPECT_EQ(common.weapon->name, "gun");
  EXPECT_EQ(common.weapon->folder, "weapons\\gun");
  EXPECT_EQ(common.weapon->base.get()->parent, &common);

  g_scene_proxie.scenery_name = "isle";
  g_scene_proxie.vehicle_folder = "vehicles\\launch";
  ground_weapon& own = place(gun_cfg(), "scenery/isle/weapons/gun");
  ASSERT_TRUE(own.weapon);
  EXPECT_EQ(own.weapon->folder, "scenery\\isle\\weapons\\gun");
  // The redirect is put back for whatever was loading.
  EXPECT_EQ(g_scene_proxie.vehicle_folder, "vehicles\\launch");
  g_scene_proxie.vehicle_folder.clear();
  EXPECT_EQ(ground_weapon::weapon_name_of("gun.wpn_old"), "gun");
}

TEST_F(GroundWeapon, OneThatDoesNotLoadStaysAnInertObject) {
  ground_weapon* g = nullptr;
  ASSERT_TRUE(create_ground_weapon(&scenery, g));
  EXPECT_FALSE(g->load("missing.wpn"));
  EXPECT_EQ(g->weapon, nullptr);
  EXPECT_NE(g_app.log_text.find("Failed to load weapons\\missing\\weapon.cfg"), std::string::npos);
  vehicle_at({0, 0, 100});
  step(*g, 3);
  g->set_broken();
  EXPECT_EQ(g->child_count, 0);
}

TEST_F(GroundWeapon, FactoriesMakeOwnedNodesWithAndWithoutAParent) {
  ground_weapon* attached = nullptr;
  ASSERT_TRUE(create_ground_weapon(&scenery, attached));
  EXPECT_TRUE(attached->owned);
  EXPECT_EQ(attached->parent, &scenery);
  ground_weapon* loose = nullptr;
  ASSERT_TRUE(create_ground_weapon_unattached(loose));
  EXPECT_TRUE(loose->owned);
  EXPECT_EQ(loose->parent, nullptr);
  delete_frame(loose);
}

TEST_F(GroundWeapon, EngagesTheFirstHostileVehicleInRangeAndArcsInListOrder) {
  const struct {
    const char* what;
    int weapon_side;
    std::vector<std::pair<vec3, int>> vehicles;  // position, side
    int engaged;                                  // index, -1 none
  } cases[] = {
      {"side 0 engages side 0", 0, {{{0, 0, 100}, 0}}, 0},
      {"side 2 ignores side 2", 2, {{{0, 0, 100}, 2}}, -1},
      {"side 2 engages side 1 and side 0", 2, {{{0, 0, 100}, 2}, {{0, 0, 300}, 1}}, 1},
      {"side 2 engages side 0", 2, {{{0, 0, 100}, 0}}, 0},
      {"2001 m is out of range", 0, {{{0, 0, 2001}, 0}}, -1},
      {"1999 m is in range", 0, {{{0, 0, 1999}, 0}}, 0},
      {"behind, out of the arcs", 0, {{{0, 0, -100}, 0}}, -1},
      {"the earlier one, not the nearer", 0, {{{100, 0, 1500}, 0}, {{0, 0, 50}, 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene_proxie.vehicle_target_count = 0;
    ground_weapon& g = place(gun_cfg(0.5f, std::to_string(c.weapon_side) + " [axis_allied]"));
    std::vector<frame*> listed;
    for (const auto& [at, side] : c.vehicles) listed.push_back(&vehicle_at(at, side));
    step(g);
    EXPECT_EQ(g.weapon->target.get(), c.engaged < 0 ? nullptr : listed[static_cast<std::size_t>(c.engaged)]);
    step(g);
    EXPECT_EQ(g.weapon->in_flight, c.engaged >= 0);
    ground_weapon* placed = &g;
    delete_frame(placed);
  }
}

TEST_F(GroundWeapon, ACrashedVehicleIsPassedByAndAGunTurnsToItsTarget) {
  ground_weapon& g = place(gun_cfg());
  vehicle_at({0, 0, 100}, 0, true);
  frame& live = vehicle_at({300, 0, 300});
  step(g);
  EXPECT_EQ(g.weapon->target.get(), &live);
  // Turning towards a target 45 degrees to the right.
  step(g, 60);
  EXPECT_NEAR(g.weapon->beta, -0.785f, 0.05f);
}

TEST_F(GroundWeapon, FiresAtMostOnceAReloadAndOnlyOnceItsShotHasEnded) {
  const struct {
    const char* what;
    float reload, flight;
    int gap;  // frames of 16 ms between two shots
  } cases[] = {
      {"the reload paces it", 5, 0.5f, 5000 / 16 + 1},
      // The shell flies its time in steps of 1/60 s, a step a frame.
      {"the shell in flight does", 0.1f, 1, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene_proxie.vehicle_target_count = 0;
    ground_weapon& g = place(gun_cfg(c.flight, std::to_string(c.reload) + " [reload_time]"));
    vehicle_at({0, 0, 500});
    std::vector<int> shots;
    bool flying = false;
    for (int i = 0; i < 4 * c.gap; ++i) {
      step(g);
      if (g.weapon->in_flight && !flying) shots.push_back(i);
      flying = g.weapon->in_flight;
    }
    ASSERT_EQ(shots.size(), 4u);
    for (std::size_t k = 1; k < shots.size(); ++k) EXPECT_NEAR(shots[k] - shots[k - 1], c.gap, 1) << k;
    ground_weapon* placed = &g;
    delete_frame(placed);
  }
}

TEST_F(GroundWeapon, AGuidedWeaponSearchesOnceASecond) {
  ground_weapon& g = place("1 [weapon_guided] 100 [thrust] 2 [burn_time] 10 [mass] 0 [fixed_rotation]");
  step(g);
  vehicle_at({0, 0, 500});
  step(g, 30);  // within the second
  EXPECT_EQ(g.weapon->target.get(), nullptr);
  step(g, 35);
  EXPECT_NE(g.weapon->target.get(), nullptr);
}

TEST_F(GroundWeapon, BrokenItStopsForGoodAndShowsTheWreckOfItsOwnFolder) {
  // The common folder's wreck must not be taken for the scenery's own weapon.
  tree().file("weapons/gun/broken.x", model());
  g_scene_proxie.scenery_name = "isle";
  tree().file("scenery/isle/weapons/gun/base.x", model());
  tree().file("scenery/isle/weapons/gun/broken.x", model());
  ground_weapon& g = place(gun_cfg(0.5f, "2 [scale]"), "scenery/isle/weapons/gun");
  ASSERT_TRUE(g.weapon);
  vehicle_at({0, 0, 100});
  step(g, 2);
  ASSERT_TRUE(g.weapon->in_flight);
  g.set_broken();
  EXPECT_TRUE(g.broken);
  EXPECT_TRUE(g.weapon->empty);
  EXPECT_FALSE(g.weapon->in_flight);
  EXPECT_FALSE(g.weapon->base.get()->enabled);
  mesh* wreck = nullptr;
  for (int i = 0; i < g.child_count; ++i)
    if (auto* m = dynamic_cast<mesh*>(g.children[static_cast<std::size_t>(i)])) wreck = m;
  ASSERT_NE(wreck, nullptr);
  EXPECT_EQ(wreck->name.find("scenery\\isle\\weapons\\gun\\broken.x"), 0u) << wreck->name;
  EXPECT_NEAR(wreck->local_scale_x(), 2, 1e-4f);
  // Breaking twice makes no second wreck.
  const int children = g.child_count;
  g.set_broken();
  EXPECT_EQ(g.child_count, children);
  // It neither searches, aims nor fires again.
  const float beta = g.weapon->beta;
  g.weapon->target.reset(nullptr);
  step(g, 120);
  EXPECT_EQ(g.weapon->target.get(), nullptr);
  EXPECT_FALSE(g.weapon->in_flight);
  EXPECT_FLOAT_EQ(g.weapon->beta, beta);
}

TEST_F(GroundWeapon, WithoutAWreckTheIntactModelStays) {
  tree().file("weapons/gun/base.x", model());
  ground_weapon& g = place(gun_cfg());
  const int children = g.child_count;
  g.set_broken();
  EXPECT_TRUE(g.weapon->empty);
  EXPECT_TRUE(g.weapon->base.get()->enabled);
  EXPECT_EQ(g.child_count, children);
}

TEST_F(GroundWeapon, ItsChildrenStepOnceAFrame) {
  ground_weapon& g = place(gun_cfg());
  auto* counter = new step_counter;
  counter->owned = true;
  g.attach(counter);
  vehicle_at({0, 0, 100});
  step(g, 5);
  EXPECT_EQ(counter->steps, 5);
}

}  // namespace
