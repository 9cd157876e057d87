// The decks of the scene's vehicles: which deck lies under a point (box edges excluded, the
// stepping vehicle never its own), the deck height and the deck point's velocity on a turning,
// moving body, replays, a stale deck number, and the queries as the physics reaches them.
#include <gtest/gtest.h>

#include "scene_graph/frame.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/scene_physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class SceneDecks : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    saved_stepping_ = g_scene_proxie.stepping_vehicle;
    g_scene_proxie.stepping_vehicle = -1;
  }
  void TearDown() override {
    g_scene_proxie.stepping_vehicle = saved_stepping_;
    g_scene_proxie.deck_velocity = {0, 0, 0};
    vehicle_table_test::TearDown();
  }
  // Vehicle i gets a deck 3 m up in a body box 10 m wide and 40 m long, its root at `at`
  // turned so that its forward axis points east (right axis south), the body frame 2 m forward
  // and 1 m up from the root.
  void deck(int i, const vec3& at, float radius = 25) {
    vehicle& v = this->at(i);
    v.has_deck = 1;
    v.deck_alt = 3;
    mat4 m = mat4::identity();
    m.m[0][0] = 0, m.m[0][2] = -1;  // right: south
    m.m[2][0] = 1, m.m[2][2] = 0;   // forward: east
    m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
    v.mass_frame->local = m;
    v.body_frame->local = mat4::identity();
    v.body_frame->local.m[3][1] = 1;
    v.body_frame->local.m[3][2] = 2;
    v.body_frame->box_min = {-5, -2, -20};
    v.body_frame->box_max = {5, 4, 20};
    v.body_frame->radius = radius;
    v.mass_frame->update_world();
  }

 private:
  int saved_stepping_ = -1;
};

TEST_F(SceneDecks, APointIsOnTheDeckOnlyStrictlyInsideTheBodyBoxInPlan) {
  add({"tanker"});
  deck(0, {100, 0, 50});  // body centre at (102, 1, 50): local x runs south, local z east
  struct plan_case {
    const char* name;
    float x, z;
    bool on_deck;
  };
  const plan_case cases[] = {
      {"body centre", 102, 50, true},
      {"just inside a corner", 121.9f, 45.1f, true},
      {"on the starboard edge", 110, 45, false},
      {"on the bow edge", 122, 50, false},
      {"past the stern", 81, 50, false},
      {"far away", 1000, 50, false},
  };
  for (const plan_case& c : cases) {
    float height = -10;
    g_scene_proxie.deck_vehicle = 9;
    EXPECT_EQ(s().find_deck_under(c.x, c.z, height), c.on_deck) << c.name;
    EXPECT_EQ(g_scene_proxie.deck_vehicle, c.on_deck ? 1 : 0) << c.name;
    EXPECT_FLOAT_EQ(height, c.on_deck ? 4 : -10) << c.name;
  }
  // A deck below the height given leaves it.
  float height = 12;
  EXPECT_TRUE(s().find_deck_under(102, 50, height));
  EXPECT_FLOAT_EQ(height, 12);
}

TEST_F(SceneDecks, OnlyAnotherVehicleWithADeckAndABodyNearEnoughIsFound) {
  add({"tanker", "sloop", "launch"});
  deck(0, {0, 0, 0});
  deck(1, {0, 0, 0});
  float height = 0;
  EXPECT_TRUE(s().find_deck_under(2, 0, height));
  EXPECT_EQ(g_scene_proxie.deck_vehicle, 1);  // the first in table order
  // The vehicle whose step runs never stands on its own deck.
  g_scene_proxie.stepping_vehicle = 0;
  EXPECT_TRUE(s().find_deck_under(2, 0, height));
  EXPECT_EQ(g_scene_proxie.deck_vehicle, 2);
  at(1).has_deck = 0;
  EXPECT_FALSE(s().find_deck_under(2, 0, height));
  EXPECT_EQ(g_scene_proxie.deck_vehicle, 0);
  // Inside the box but beyond the body's radius: the cheap test already refuses.
  g_scene_proxie.stepping_vehicle = -1;
  deck(0, {0, 0, 0}, 10);
  EXPECT_TRUE(s().find_deck_under(2, 0, height));
  EXPECT_FALSE(s().find_deck_under(20, 0, height));
  // Without a body frame a deck vehicle is passed over.
  deck(2, {0, 0, 0});
  at(0).has_deck = 0;
  frame* body = at(2).body_frame;
  at(2).body_frame = nullptr;
  EXPECT_FALSE(s().find_deck_under(2, 0, height));
  at(2).body_frame = body;
}

TEST_F(SceneDecks, TheDeckPointMovesWithTheTurningBody) {
  add({"tanker"});
  deck(0, {100, 0, 50});
  vehicle& v = at(0);
  v.root_element->velocity = {1, 2, 3};
  v.root_element->angular_velocity = {0.1f, 0.2f, 0.3f};
  float height = 0;
  // (110, 47): local (3, 3, 8) on the deck; r = (3, 4, 10) from the root; w x r = (0.8, -0.1,
  // -0.2) in body axes, (-0.2, -0.1, -0.8) in world axes.
  ASSERT_TRUE(s().find_deck_under(110, 47, height));
  EXPECT_FLOAT_EQ(height, 4);
  const vec3 d = g_scene_proxie.deck_velocity;
  EXPECT_NEAR(d.x, 0.8f, 1e-5);
  EXPECT_NEAR(d.y, 1.9f, 1e-5);
  EXPECT_NEAR(d.z, 2.2f, 1e-5);

  // At a point: the vehicle's velocity plus its turn rate about the root, (b, 0, -a) x rate.
  v.velocity = {4, 0, -1};
  v.turn_rate = 0.5f;
  const vec3 p = s().deck_velocity_at(110, 47);  // a = 10, b = -3
  EXPECT_FLOAT_EQ(p.x, 2.5f);
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(p.z, -6);
}

TEST_F(SceneDecks, AReplayedDeckMovesOnlyWhileTheReplayPlays) {
  add({"tanker"});
  deck(0, {0, 0, 0});
  vehicle& v = at(0);
  v.velocity = {3, 0, 4};
  v.turn_rate = 1;
  v.root_element->velocity = {9, 9, 9};
  v.replay_loaded = 1;
  for (int playing = 0; playing < 2; ++playing) {
    v.replay_playing = static_cast<std::uint8_t>(playing);
    const vec3 expected = playing ? vec3{3, 0, 4} : vec3{0, 0, 0};
    float height = 0;
    ASSERT_TRUE(s().find_deck_under(2, 1, height));
    EXPECT_FLOAT_EQ(g_scene_proxie.deck_velocity.x, expected.x) << playing;
    EXPECT_FLOAT_EQ(g_scene_proxie.deck_velocity.z, expected.z) << playing;
    const vec3 at_point = s().deck_velocity_at(2, 1);
    EXPECT_FLOAT_EQ(at_point.x, expected.x) << playing;
    EXPECT_FLOAT_EQ(at_point.z, expected.z) << playing;
  }
}

TEST_F(SceneDecks, AStaleDeckNumberAnswersNoVelocity) {
  add({"tanker"});
  deck(0, {0, 0, 0});
  at(0).velocity = {1, 0, 0};
  for (int number : {0, 2, 25, -3}) {
    g_scene_proxie.deck_vehicle = number;
    const vec3 d = s().deck_velocity_at(0, 0);
    EXPECT_EQ(d.x, 0) << number;
  }
}

TEST_F(SceneDecks, ThePhysicsAndTheCameraReachTheDecksThroughTheWorld) {
  scene_proxie& w = g_scene_proxie;
  const auto saved_query = w.deck_query;
  const auto saved_velocity = w.deck_velocity_query;
  s().link_deck_queries(w);
  add({"tanker"});
  deck(0, {0, 0, 0});
  at(0).velocity = {0, 0, 7};
  float height = 0;
  EXPECT_TRUE(g_scene_physics_world.find_deck_under(2, 0, height, true));
  EXPECT_FLOAT_EQ(height, 4);
  EXPECT_FLOAT_EQ(g_scene_physics_world.deck_velocity_at(2, 0).z, 7);
  height = 0;
  EXPECT_TRUE(w.find_deck_under(2, 0, height, 0));  // the camera's way in
  EXPECT_FALSE(g_scene_physics_world.find_deck_under(50, 0, height, true));
  EXPECT_FLOAT_EQ(g_scene_physics_world.deck_velocity_at(2, 0).z, 0);
  w.deck_query = saved_query;
  w.deck_velocity_query = saved_velocity;
}

}  // namespace
