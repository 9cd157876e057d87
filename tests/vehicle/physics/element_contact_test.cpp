// Contact laws against values worked out by hand: the depth limit's kick and lift, friction on
// decks, object tops and terrain, the wheel's rolling and skidding, a sinking wreck's buoyancy,
// the object normal, and bumpers against vehicles and objects.
#include <gtest/gtest.h>

#include <cmath>

#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

constexpr float dt = 0.01f;

// A root with one contact child at its origin; the root placed so that the child is `depth`
// under `surface`.
struct one_contact {
  element_tree root = make_root(100, 1000);
  element* c;
  explicit one_contact(std::int32_t kind, float surface = 0, float depth = 0) {
    c = root->add_child(kind, "contact");
    c->kt = 1000;
    c->kd = 0;
    c->max_thrust = 1e6f;
    c->wkt = 0;
    c->wkd = 0;
    place(*root, 0, surface - depth, 0);
  }
};

void expect_vec(const vec3& got, const vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(ContactLaws, PastTheLandingDepthTheRootIsKickedThenLifted) {
  const struct {
    float depth;       // in units of max_land (0.1 m)
    float sink_speed;  // m/s, downward
    float kick;        // the root's upward velocity afterwards
    float lift;        // how far the root was raised
  } cases[] = {
      {1, 8, 0, 0},    // exactly max_land: the spring alone
      {3, 8, 2, 0},    // -0.25 (s . n)
      {3, 40, 5, 0},   // at most 5 m/s
      {3, -4, 0, 0},   // rising already: no kick
      {5, 8, 2, 0},    // five times still kicks
      {6, 8, 0, 0.5f}, // deeper lifts by depth - max_land
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    fake_physics_world w;
    w.ground = 0;
    w.sea_level = -10;
    one_contact t(element_kind::point, 0, c.depth * 0.1f);
    t.c->max_land = 0.1f;
    t.c->velocity = {0, -c.sink_speed, 0};
    const float y0 = t.root->position.y;
    t.c->step_point(w, dt, false);
    EXPECT_NEAR(t.root->velocity.y, c.kick, 1e-5);
    EXPECT_NEAR(t.root->position.y - y0, c.lift, 1e-5);
    EXPECT_NEAR(t.c->position.y, t.root->position.y, 1e-6);  // the lift reaches the whole tree
    // The spring takes max_land at most (kd is 0).
    EXPECT_NEAR(t.c->force.y, 1000 * 0.1f * std::min(c.depth, 1.0f), 1e-3);
    EXPECT_TRUE(t.c->on_ground);
  }
}

TEST(ContactLaws, FrictionOnDecksAndObjectTopsIsATenth) {
  const struct {
    const char* where;
    bool deck, object;
    vec3 velocity;
    float friction_x;
  } cases[] = {
      {"deck, moving with it", true, false, {2, 0, 0}, 0},
      {"deck, standing still", true, false, {0, 0, 0}, 1},  // dragged along by 0.1 kf N
      {"object top, sliding", false, true, {-2, 0, 0}, 1},
      {"terrain, sliding", false, false, {-2, 0, 0}, 10},  // kf N
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    fake_physics_world w;
    w.ground = c.deck || c.object ? -10 : 1;
    w.sea_level = -20;
    one_contact t(element_kind::point, 1, 0.01f);  // N = 1000 x 0.01 = 10 N
    t.c->full_bumper = c.object;
    t.c->ground_height = 1;
    t.c->contact_normal = {0, 1, 0};
    t.c->contact_velocity = c.deck ? vec3{2, 0, 0} : vec3{0, 0, 0};
    t.c->velocity = c.velocity;
    t.c->step_point(w, dt, c.deck);
    expect_vec(t.c->force, {c.friction_x, 10, 0}, 1e-3);
  }
}

TEST(ContactLaws, AWheelRollsBrakesAndSkids) {
  const struct {
    vec3 velocity;  // x across the wheel, z along it
    float brake;
    vec3 force;
    bool skid;
  } cases[] = {
      {{0, 0, 0.2f}, 0.5f, {0, 10, -5.1f}, false},      // full rolling friction from 0.2 m/s
      {{0, 0, 0.1f}, 0.5f, {0, 10, -5.1f * 0.505f}, false},
      {{4, 0, 10}, 0, {-10, 10, -0.1f}, false},          // slip ratio 0.4 at 4 m/s across
      {{6, 0, 15}, 0, {-10, 10, -0.1f}, true},           // and at 6 m/s
      {{0.1f, 0, 10}, 0, {-0.5f, 10, -0.1f}, false},       // slip ratio 0.01: a twentieth of kf N
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.velocity.z);
    fake_physics_world w;
    w.ground = 0;
    w.sea_level = -20;
    one_contact t(element_kind::wheel, 0, 0.01f);
    t.c->brake = c.brake;
    t.c->velocity = c.velocity;
    t.c->step_wheel(w, dt, false);
    expect_vec(t.c->force, c.force, 2e-3);
    EXPECT_EQ(t.root->skid_event, c.skid);
    EXPECT_TRUE(t.c->on_wheels);
    EXPECT_NEAR(t.c->altitude, 0.01f, 1e-6);  // the compression
  }
}

TEST(ContactLaws, ASlipOffsetHoldsAStoppedContact) {
  fake_physics_world w;
  w.ground = 0;
  w.sea_level = -20;
  one_contact t(element_kind::point, 0, 0.01f);
  t.c->velocity = {0.5f, 0, 0};
  for (int i = 0; i < 100; ++i) t.c->step_point(w, dt, false);
  EXPECT_NEAR(length(vec3{t.c->dx, t.c->dy, t.c->dz}), 0.2f, 1e-6);  // at most 0.2 m
  // Stopped, the offset still pulls back with the full friction.
  t.c->force = {0, 0, 0};
  t.c->velocity = {0, 0, 0};
  t.c->step_point(w, dt, false);
  EXPECT_NEAR(t.c->force.x, 0, 1e-6);  // no sliding direction without a velocity
  t.c->force = {0, 0, 0};
  t.c->velocity = {-0.01f, 0, 0};
  t.c->step_point(w, dt, false);
  // Creeping back, it is pulled on toward where it stood: m = 5 ((s + offset) . p), p = -x.
  const float m = 5 * ((-0.01f + (0.2f - 0.0001f)) * -1);
  EXPECT_NEAR(t.c->force.x, -(10 * m) * -1, 1e-3);
  // Leaving the ground forgets the offset.
  place(*t.root, 0, 1, 0);
  t.c->step_point(w, dt, false);
  EXPECT_EQ(t.c->dx, 0);
}

TEST(ContactLaws, AWreckFillsAsItSinks) {
  const struct {
    bool broken;
    float sink_level, max_float, sink_speed, wkd;
  } cases[] = {
      {false, 0, 1e6f, 0, 0}, {true, 0, 1e6f, 0, 0},   {true, 10, 1e6f, 0, 0},
      {true, 20, 1e6f, 0, 0}, {true, 20, 1e6f, 1, 100}, {true, -10, 1e6f, 0, 0}, {true, -10, 600, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sink_level);
    fake_physics_world w;
    one_contact t(element_kind::point, 0, 0.5f);  // half a metre under the water
    t.c->wkt = 1000;
    t.c->wkd = c.wkd;
    t.c->max_float = c.max_float;
    t.c->broken = c.broken;
    t.c->sink_level = c.sink_level;
    t.c->velocity = {0, -c.sink_speed, 0};
    t.c->step_point(w, dt, false);
    float k = 1;
    if (c.broken) k = std::max(0.0f, 1 - 0.05f * (c.sink_level + dt));
    const float buoyancy = std::min(c.max_float, k * 1000 * 0.5f);
    EXPECT_NEAR(t.c->force.y, std::max(0.0f, buoyancy + c.wkd * c.sink_speed), 1e-2);
    EXPECT_FLOAT_EQ(t.c->sink_level, c.sink_level + (c.broken ? dt : 0));
    EXPECT_TRUE(t.c->in_water);
  }
}

TEST(ContactLaws, TheWaterLevelIsSmoothedUnlessItJumps) {
  fake_physics_world w;
  one_contact t(element_kind::point, 0, 10);
  t.c->radius = 0.5f;
  w.sea_level = 2;
  t.c->step_point(w, dt, false);
  EXPECT_FLOAT_EQ(t.c->water_level, 0.25f);  // a tenth of the way to 2.5
  w.sea_level = 20;
  t.c->step_point(w, dt, false);
  EXPECT_FLOAT_EQ(t.c->water_level, 20.5f);  // a new surface
}

TEST(ContactLaws, AnObjectTopTakesTheLastHitNormalWhenItPointsUp) {
  const struct {
    vec3 hit_normal;
    float object_height;
    vec3 normal;
    bool on_object;
  } cases[] = {
      {{0.6f, 0.8f, 0}, 1, {0.6f, 0.8f, 0}, true},
      {{1, 0.005f, 0}, 1, {0, 1, 0}, true},
      {{0, -1, 0}, 1, {0, 1, 0}, true},
      {{0, 1, 0}, 7.3f, {0, 1, 0}, false},  // 5 m or more over the element: not stood on
  };
  for (const auto& c : cases) {
    fake_physics_world w;
    w.ground = 0;
    w.hit_normal = c.hit_normal;
    w.objects.push_back({-5, -5, 5, 5, c.object_height, {}});
    one_contact t(element_kind::point, 1.2f, 0);
    t.root->enabled = false;
    w.run_frame(*t.root);
    expect_vec(t.c->contact_normal, c.normal, 1e-6);
    EXPECT_EQ(t.c->full_bumper, c.on_object);
    EXPECT_FLOAT_EQ(t.c->ground_height, c.object_height);
  }
}

TEST(ContactLaws, OnADeckAWheelSearchesEverySubStepAndFollowsTheDeck) {
  fake_physics_world w;
  w.steps = 3;
  w.ground = -10;
  w.decks.push_back({-10, -10, 10, 10, 1, {2, 0, 0}});
  one_contact t(element_kind::wheel, 1, 0);
  w.run_frame(*t.root);
  EXPECT_EQ(w.deck_marks, 1 + 3);  // the root's search, then the wheel's in each sub-step
  EXPECT_FLOAT_EQ(t.c->ground_height, 1);
  EXPECT_TRUE(t.c->contact_velocity == (vec3{2, 0, 0}));
}

// Two trees: A's bumper looks ahead along +z, B is what it finds.
struct two_vehicles {
  fake_physics_world w;
  element_tree a = make_root(1000, 1000, "a");
  element_tree b = make_root(100, 1000, "b");
  element* bumper;
  two_vehicles() {
    a->enabled = false;
    b->enabled = false;
    bumper = a->add_point(0, 0, 2, element_kind::bumper, "bumper");
    bumper->max_thrust = 1000;
    place(*a, 0, 100, 0);
    place(*b, 0, 100, 6);
  }
};

TEST(ContactLaws, ABumperPushesTheVehicleItHitsFor200ms) {
  two_vehicles t;
  // The ray starts bumper_length behind the bumper: a hit 5.5 m along it is 0.5 m deep.
  t.w.vehicle_hit = fake_physics_world::hit{5.5f, {0, 0, -1}, {0, 0, 0}, t.b.get()};
  t.w.run_frame(*t.a);
  EXPECT_TRUE(t.bumper->bumper_hit);
  EXPECT_EQ(t.bumper->attached_element, t.b.get());
  EXPECT_FLOAT_EQ(t.bumper->ground_height, 0.5f);
  expect_vec(t.bumper->force, {0, 0, -500}, 1e-3);  // k e, capped at min(k, 25 m)
  expect_vec(t.b->external_force, {0, 0, 500}, 1e-3);
  expect_vec(t.b->external_moment, cross(t.b->position - t.bumper->position, t.bumper->force), 1e-3);
  EXPECT_EQ(t.b->external_until, 1000 + 200);
  EXPECT_FALSE(t.a->hit_event || t.a->bump_event);

  int pushes = 0;
  for (int i = 0; i < 30; ++i) {
    if (t.w.now < t.b->external_until) ++pushes;
    t.w.run_frame(*t.b);
  }
  EXPECT_EQ(pushes, 19);
  EXPECT_NEAR(t.b->velocity.z, static_cast<float>(pushes) * 500.0f / 100 * 0.01f, 1e-4);
}

TEST(ContactLaws, ABumperThatFindsNothingWaitsForItsNextTest) {
  two_vehicles t;
  t.w.run_frames(*t.a, 25);
  EXPECT_EQ(t.w.vehicle_ray_tests, 2);  // at 1000 ms and after 1200 ms
  EXPECT_EQ(t.bumper->ground_height, -1000000);
  EXPECT_TRUE(t.bumper->force == (vec3{0, 0, 0}));
  EXPECT_FALSE(t.bumper->bumper_hit);
}

TEST(ContactLaws, ABumperAgainstAnObjectStopsTheApproach) {
  const struct {
    float depth, speed;
    bool hit, crash, bump;
  } cases[] = {
      {0.5f, 0.4f, false, false, true},  // shallow and slow: a bump
      {0.5f, 3, true, false, false},
      {1.5f, 3, true, false, false},
      {1.5f, 6, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    two_vehicles t;
    place(*t.a, 0, 1, 0, {0, 0, c.speed});
    t.w.ground = 0;
    t.w.map_hit = fake_physics_world::hit{6 - c.depth, {0, 0, -1}, {9, 9, 9}, nullptr};
    t.w.run_frame(*t.a);
    EXPECT_TRUE(t.bumper->bumper_hit);
    EXPECT_EQ(t.bumper->attached_element, nullptr);
    EXPECT_TRUE(t.bumper->contact_velocity == (vec3{0, 0, 0}));
    // k = 0.25 max_thrust; the closing speed ac = -speed.
    const float k = 250;
    EXPECT_NEAR(t.bumper->force.z, -std::min(k * (c.depth + c.speed), k), 1e-3);
    EXPECT_NEAR(t.a->velocity.z, 0, 1e-6);  // the approach is taken out of the root
    EXPECT_EQ(t.a->hit_event, c.hit);
    EXPECT_EQ(t.a->crash_event, c.crash);
    EXPECT_EQ(t.a->bump_event, c.bump);
  }
}

TEST(ContactLaws, BumperEventsOfAShallowContact) {
  const struct {
    float closing;
    bool hit, bump;
  } cases[] = {{-0.2f, false, false}, {-0.4f, false, true}, {-0.6f, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closing);
    fake_physics_world w;
    one_contact t(element_kind::bumper, 0, 0);
    t.c->ground_height = 0.5f;
    t.c->contact_normal = {0, 0, -1};
    t.c->velocity = {0, 0, -c.closing};
    t.c->step_bumper(w, dt);
    EXPECT_EQ(t.root->hit_event, c.hit);
    EXPECT_EQ(t.root->bump_event, c.bump);
  }
}

}  // namespace
