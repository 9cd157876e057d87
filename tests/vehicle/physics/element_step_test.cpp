// The rigid-body step: sub-step order and delay, events, external forces, the refresh after a
// divergence or a state that is not a number, freezing, origin shifts, the surface gate of the
// contacts, the least mass, determinism, and a point mass riding a rolling hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/random.h"
#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float g = 9.81f;

// A 1000 kg box on four points 1 m apart each way, its points `height` above the ground.
element_tree box_on_points(float height) {
  element_tree root = make_root(1000, 500, "box");
  add_corners(*root, element_kind::point, 1, 0, 1, "corner");
  for_each_child(*root, [](element& p) {
    p.kt = 100000;
    p.kd = 20000;
    p.max_thrust = 1e6f;
    p.max_land = 0.5f;
    p.wkt = 0;
    p.wkd = 0;
  });
  place(*root, 0, height, 0);
  return root;
}

TEST(ElementStep, AForceOfTheLastSubStepMovesTheRootInTheNextFrame) {
  fake_physics_world w;
  w.steps = 2;
  element_tree root = make_root(100, 1000);
  root->enabled = false;  // no weight
  element* rocket = root->add_child(element_kind::motor, "rocket");
  rocket->motor_type = motor_kind::rocket;
  rocket->engine_on = true;
  rocket->throttle = 1;
  rocket->max_thrust = 100;
  place(*root, 0, 100, 0);

  w.run_frame(*root);  // the first sub-step moves with nothing, the second with 100 N
  EXPECT_FLOAT_EQ(root->velocity.z, 100.0f / 100 * 0.01f);
  rocket->engine_on = false;
  w.run_frame(*root);  // the last push still acts in the next frame's first sub-step
  EXPECT_FLOAT_EQ(root->velocity.z, 2 * 100.0f / 100 * 0.01f);
  w.run_frame(*root);
  EXPECT_FLOAT_EQ(root->velocity.z, 2 * 100.0f / 100 * 0.01f);
}

TEST(ElementStep, TheRootIsIntegratedOncePerSubStep) {
  for (int n : {1, 3, 5}) {
    SCOPED_TRACE(n);
    fake_physics_world w;
    w.steps = n;
    element_tree root = make_root(100, 1000);
    place(*root, 0, 100, 0);
    w.run_frames(*root, 2);
    // Gravity enters through the body law, a sub-step late.
    EXPECT_NEAR(root->velocity.y, -g * 0.01f * static_cast<float>(2 * n - 1), 1e-5);
  }
}

TEST(ElementStep, EventsAreClearedOncePerFrame) {
  fake_physics_world w;
  w.steps = 3;
  w.ground = 0;
  element_tree root = box_on_points(-0.01f);  // pressed in from the start
  w.run_frame(*root);
  // The touch of the first sub-step lives through the frame's other two.
  EXPECT_TRUE(root->ground_touch_event);
  EXPECT_TRUE(root->on_ground);
  w.run_frame(*root);
  EXPECT_FALSE(root->ground_touch_event);
  EXPECT_TRUE(root->on_ground);
}

TEST(ElementStep, AnExternalForceActsUntilItsTime) {
  const struct {
    std::int32_t until;  // ms after the first frame's time
    int pushes;          // sub-steps of 10 ms in which it acted
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {25, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.until);
    fake_physics_world w;
    element_tree root = make_root(10, 1000);
    root->enabled = false;
    place(*root, 0, 100, 0);
    root->external_force = {10, 0, 0};
    root->external_until = w.now + c.until;
    w.run_frames(*root, 6);
    EXPECT_NEAR(root->velocity.x, static_cast<float>(c.pushes) * 10.0f / 10 * 0.01f, 1e-6);
  }
}

TEST(ElementStep, ADivergedOrLostTreeIsSetUprightAboveTheSurface) {
  const struct {
    const char* what;
    vec3 velocity, turn, place;
    vec3 expected_place;
  } cases[] = {
      {"15001 m/s", {15001, 0, 0}, {0, 0, 0}, {0, 100, 0}, {150.01f, 100, 0}},
      {"151 rad/s", {0, 0, 0}, {0, 151, 0}, {3, 1, 4}, {3, 5, 4}},
      {"NaN speed", {nan, 0, 0}, {0, 0, 0}, {3, 1, 4}, {3, 5, 4}},
      {"NaN turn", {0, 0, 0}, {0, nan, 0}, {3, 100, 4}, {3, 100, 4}},
      {"NaN place", {0, 0, 0}, {0, 0, 0}, {nan, nan, 4}, {0, 5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_physics_world w;
    w.ground = -20;  // the water (at 0) is the higher surface
    element_tree root = box_on_points(0);
    root->enabled = false;
    std::snprintf(root->name, sizeof root->name, "tub");
    root->set_yaw_pitch_roll(0.5f, 0.2f, 0.1f);
    place(*root, c.place.x, c.place.y, c.place.z);
    root->velocity = c.velocity;
    root->angular_velocity = c.turn;
    w.run_frame(*root);
    EXPECT_EQ(w.status, "Refresh in body calculation - tub");
    EXPECT_TRUE(root->velocity == (vec3{0, 0, 0}));
    EXPECT_TRUE(root->angular_velocity == (vec3{0, 0, 0}));
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) EXPECT_EQ(root->local.m[r][col], r == col ? 1.0f : 0.0f);
    EXPECT_NEAR(root->position.x, c.expected_place.x, 1e-2);
    EXPECT_NEAR(root->position.y, c.expected_place.y, 1e-4);
    EXPECT_NEAR(root->position.z, c.expected_place.z, 1e-4);
    EXPECT_EQ(w.non_finite_queries, 0);
  }
}

TEST(ElementStep, ALawThatGivesNoNumberNeverReachesTheWorld) {
  // A mass of no number under a box on the ground: its force poisons the root, which must be
  // refreshed before the points ask the world about their places.
  fake_physics_world w;
  w.steps = 2;
  w.ground = 0;
  element_tree root = box_on_points(0);
  element* load = root->add_child(element_kind::mass, "load");
  load->mass = nan;
  for (int i = 0; i < 3; ++i) w.run_frame(*root);
  EXPECT_GT(w.queries, 0);
  EXPECT_EQ(w.non_finite_queries, 0);
  EXPECT_EQ(w.status, "Refresh in body calculation - box");
  load->mass = 50;
  w.status.clear();
  w.run_frames(*root, 50);
  EXPECT_TRUE(std::isfinite(root->position.y));
  EXPECT_TRUE(std::isfinite(root->first_child->velocity.y));
  EXPECT_EQ(w.status, "");
}

TEST(ElementStep, ABrokenTreeAtRestFreezesAndThawsWhenRepaired) {
  fake_physics_world w;
  w.ground = 0;
  w.sea_level = -10;
  element_tree root = box_on_points(0.05f);
  root->set_broken(true, 1);
  int frames = 0;
  while (!root->frozen && frames < 2000) {
    w.run_frame(*root);
    ++frames;
  }
  ASSERT_TRUE(root->frozen);
  EXPECT_EQ(w.status, "Body is frozen - box");
  EXPECT_FALSE(root->ground_touch_event);
  // Frozen: nothing moves, the velocities stay as they were, no event comes.
  root->velocity = {0, -1, 0};
  const mat4 before = root->local;
  w.run_frames(*root, 5);
  EXPECT_TRUE(root->local == before);
  EXPECT_TRUE(root->velocity == (vec3{0, -1, 0}));
  root->set_broken(false, 0);
  EXPECT_FALSE(root->frozen);
  w.run_frame(*root);
  EXPECT_FALSE(root->local == before);
}

TEST(ElementStep, AnUnbrokenTreeNeverFreezes) {
  fake_physics_world w;
  w.ground = 0;
  element_tree root = box_on_points(0.05f);
  w.run_frames(*root, 600);
  EXPECT_FALSE(root->frozen);
}

TEST(ElementStep, AnOriginShiftFrameKeepsTheElementVelocities) {
  for (bool shift_flagged : {true, false}) {
    SCOPED_TRACE(shift_flagged);
    fake_physics_world w;
    element_tree root = make_root(100, 1000);
    root->enabled = false;
    element* p = root->add_point(0, 0, 2, element_kind::frame, "p");
    place(*root, 0, 100, 0, {3, 0, 0});
    w.run_frames(*root, 3);
    const vec3 v = p->velocity, a = p->acceleration;
    EXPECT_NEAR(v.x, 3, 1e-3);
    // The origin moves by a whole cell: the node jumps; only the frame's flag keeps the jump out
    // of its velocity.
    w.unchanged = !shift_flagged;
    root->local.m[3][0] -= 1000;
    w.run_frame(*root);
    if (shift_flagged) {
      EXPECT_TRUE(p->velocity == v);
      EXPECT_TRUE(p->acceleration == a);
    } else {
      EXPECT_LT(p->velocity.x, -1000);
    }
  }
}

TEST(ElementStep, PointsFarAboveTheSurfaceAskNothingAndPushNothing) {
  const struct {
    float height;  // of the box above the higher of ground (0) and water (-5)
    bool asks;
  } cases[] = {{60, false}, {50.5f, false}, {49, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    fake_physics_world w;
    w.ground = 0;
    w.sea_level = -5;
    element_tree root = box_on_points(c.height);
    w.run_frame(*root);
    const int root_queries = 2;  // the ground and the object tops under the root
    EXPECT_EQ(w.queries > root_queries, c.asks);
    EXPECT_FLOAT_EQ(root->force.y, -1000 * g);
    EXPECT_EQ(root->force.x, 0);
  }
}

TEST(ElementStep, ARootOfNoMassOrInertiaActsAsOneOfTheLeast) {
  const float masses[] = {0, -5, 0.001f, 0.01f};
  for (float m : masses) {
    SCOPED_TRACE(m);
    fake_physics_world w;
    element_tree root = make_root(m, m);
    root->enabled = false;
    place(*root, 0, 100, 0);
    root->external_force = {0.01f, 0, 0};
    root->external_moment = {0, 0.01f, 0};
    root->external_until = w.now + 5;
    w.run_frames(*root, 2);
    EXPECT_FLOAT_EQ(root->velocity.x, 0.01f);  // 1 m/s^2 for 10 ms
    EXPECT_FLOAT_EQ(root->angular_velocity.y, 0.01f);
  }
}

// The moving state of every element of a tree, in walk order.
std::vector<unsigned char> snapshot(const element& root) {
  std::vector<unsigned char> bytes;
  auto add = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  std::vector<const element*> stack{&root};
  while (!stack.empty()) {
    const element* e = stack.back();
    stack.pop_back();
    add(&e->local, sizeof e->local);
    add(&e->world, sizeof e->world);
    for (const vec3* v : {&e->acceleration, &e->velocity, &e->angular_velocity, &e->force, &e->moment,
                          &e->position, &e->contact_normal})
      add(v, sizeof *v);
    for (const float* f : {&e->dx, &e->dy, &e->dz, &e->water_level, &e->ground_height, &e->altitude,
                           &e->sink_level, &e->rest_measure})
      add(f, sizeof *f);
    if (e->first_child) stack.push_back(e->first_child);
    if (e->next_sibling) stack.push_back(e->next_sibling);
  }
  return bytes;
}

// A box tossed onto a slope-less ground beside water: it drops, bounces on its points and
// wheels and slides to a stop, sinking a little where the water is.
std::vector<unsigned char> drop_bounce_slide() {
  seed_rand15(42);
  fake_physics_world w;
  w.steps = 2;
  w.ground = 0;
  w.sea_level = 0.3f;
  w.wind = {2, 0, 1};
  element_tree root = box_on_points(3);
  add_corners(*root, element_kind::wheel, 1.2f, -0.1f, 0.8f, "wheel");
  element* wing = root->add_point(0, 0.5f, 0, element_kind::wing, "fin");
  wing->set_yaw_pitch_roll(0, 0, 1.5707964f);
  root->set_broken(true, 0);  // random sink levels
  root->set_yaw_pitch_roll(0.2f, 0.3f, -0.1f);
  place(*root, 0, 3, 0, {6, 0, 2});
  root->angular_velocity = {0.5f, -0.3f, 0.8f};
  w.run_frames(*root, 400);
  return snapshot(*root);
}

TEST(ElementStep, TheSameInputsGiveTheSameTree) {
  const std::vector<unsigned char> first = drop_bounce_slide();
  const std::vector<unsigned char> second = drop_bounce_slide();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
}

// A hull floating on two water springs with a crew's point mass high above it, set rolling. The
// mass's weight and its inertial reaction come from its own finite-difference acceleration, lagged
// behind the hull's; at any step length that must take energy out of the roll, never put it in,
// and the hull must carry the crew's weight once.
TEST(ElementStep, AMassAloftNeverFeedsTheRoll) {
  constexpr float hull = 1800, crew = 160, spring = 20000, beam = 1.2f, aloft = 2;
  for (float step : {0.002f, 0.005f, 0.0083f, 0.01f}) {
    SCOPED_TRACE(step);
    fake_physics_world w;
    w.damping = 0;
    w.steps = 2;
    w.step_seconds = step;
    element_tree root = make_root(hull, 3500);  // a launch's roll inertia: the mass aloft adds a fifth
    for (float x : {-beam, beam}) {
      element* p = root->add_point(x, 0, 0, element_kind::point, "hull");
      p->radius = 0;
      p->wkt = spring;
      p->wkd = 0;
      p->wkf = 0;
      p->max_float = 1e9f;
    }
    element* mass = root->add_child(element_kind::mass, "crew");
    mass->mass = crew;
    mass->set_position(0, aloft, 0);
    const float afloat = -(hull + crew) * g / (2 * spring);
    place(*root, 0, afloat, 0);
    root->angular_velocity = {0, 0, 0.5f};  // about the hull's forward axis

    const int frames_in_ten_seconds = static_cast<int>(std::lround(10 / (2 * step)));
    float first = 0, last = 0, height = 0;
    for (int ten = 0; ten < 6; ++ten) {
      float widest = 0;
      for (int f = 0; f < frames_in_ten_seconds; ++f) {
        w.run_frame(*root);
        const vec3 up = root->world.up();
        widest = std::max(widest, std::fabs(std::atan2(up.x, up.y)));
        height += root->position.y;
      }
      if (ten == 0) first = widest;
      last = widest;
    }
    EXPECT_GT(first, 0.1f);  // it did roll
    EXPECT_LE(last, first);
    EXPECT_NEAR(height / (6.0f * static_cast<float>(frames_in_ten_seconds)), afloat, 0.02f * -afloat);
  }
}

}  // namespace
