#include "platform/gfx/anim.h"

#include <gtest/gtest.h>

#include "platform/gfx/xfile.h"
#include "support/x_encode.h"

using gfx::animation_controller;
using gfx::animation_set;

namespace {

void expect_near(const mat4& a, const mat4& b, float eps = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "row " << r << " column " << c;
}

gfx::x_document read(const std::vector<std::uint8_t>& bytes) {
  gfx::x_document doc;
  std::string error;
  EXPECT_TRUE(gfx::read_x(bytes, doc, error)) << error;
  return doc;
}

gfx::x_document read_text(std::string_view body) {
  return read(xtest::bytes_of(std::string("xof 0303txt 0032\n") + std::string(body)));
}

animation_set set_named(const gfx::x_document& doc, const char* name) {
  animation_set s;
  std::string error;
  EXPECT_TRUE(gfx::read_animation_set(*doc.find(name), gfx::ticks_per_second(doc), s, error)) << error;
  return s;
}

// The fixture's frames as a controller sees them.
struct wheel_rig {
  mat4 body = mat4::translation(0, 2, 0);
  mat4 wheel_l = mat4::translation(-1, 0, 0);
  mat4 wheel_r = mat4::translation(1, 0, 0);
  animation_controller controller;
  wheel_rig() {
    gfx::x_document doc = read(xtest::read_fixture("hierarchy.x"));
    controller.add_set(set_named(doc, "Roll"));
    controller.add_set(set_named(doc, "Idle"));
    controller.register_output("Body", &body);
    controller.register_output("Wheel_L", &wheel_l);
    controller.register_output("Wheel_R", &wheel_r);
  }
};

}  // namespace

TEST(animation_keys, tables_of_every_type) {
  gfx::x_document doc = read_text(R"(
AnimationKey rot { 0; 2; 0;4;1,0,0,0;;, 10;4;0.5,0.1,0.2,0.3;;; }
AnimationKey scale { 1; 1; 5;3;1,2,3;;; }
AnimationKey pos { 2; 2; 0;3;1,2,3;;, 4294967295;3;4,5,6;;; }
AnimationKey mat { 4; 1; 7;16;1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1;;; }
AnimationKey extra { 2; 1; 3;4;1,2,3,99;;; }
)");
  gfx::animation_key_table t;
  std::string error;
  ASSERT_TRUE(gfx::read_animation_key(*doc.find("rot"), t, error)) << error;
  EXPECT_EQ(t.type, gfx::animation_key_type::rotation);
  ASSERT_EQ(t.rotations.size(), 2u);
  // Stored w first in the file; kept as read, not conjugated.
  EXPECT_EQ(t.rotations[1].time, 10u);
  EXPECT_EQ(t.rotations[1].rotation, (quat{0.1f, 0.2f, 0.3f, 0.5f}));
  ASSERT_TRUE(gfx::read_animation_key(*doc.find("scale"), t, error));
  EXPECT_EQ(t.type, gfx::animation_key_type::scale);
  EXPECT_EQ(t.vectors[0].value, (vec3{1, 2, 3}));
  ASSERT_TRUE(gfx::read_animation_key(*doc.find("pos"), t, error));
  EXPECT_EQ(t.vectors[1].time, 4294967295u);  // signed readers see -1
  EXPECT_EQ(static_cast<std::int32_t>(t.last_time()), -1);
  ASSERT_TRUE(gfx::read_animation_key(*doc.find("mat"), t, error));
  EXPECT_EQ(t.matrices[0].matrix, mat4::translation(5, 6, 7));
  ASSERT_TRUE(gfx::read_animation_key(*doc.find("extra"), t, error));  // surplus values are skipped
  EXPECT_EQ(t.vectors[0].value, (vec3{1, 2, 3}));
}

TEST(animation_keys, bad_tables_are_errors) {
  gfx::x_document doc = read_text(R"(
AnimationKey three { 3; 1; 0;3;1,2,3;;; }
AnimationKey five { 5; 1; 0;3;1,2,3;;; }
AnimationKey short { 0; 1; 0;3;1,0,0;;; }
)");
  for (const char* name : {"three", "five", "short"}) {
    gfx::animation_key_table t;
    std::string error;
    EXPECT_FALSE(gfx::read_animation_key(*doc.find(name), t, error)) << name;
    EXPECT_FALSE(error.empty());
  }
}

TEST(animation_sets, built_from_the_file_with_its_tick_rate) {
  gfx::x_document doc = read(xtest::read_fixture("hierarchy.x"));
  EXPECT_EQ(gfx::ticks_per_second(doc), 100);
  EXPECT_EQ(gfx::ticks_per_second(read(xtest::read_fixture("skinned.x"))), 4800);
  animation_set roll = set_named(doc, "Roll");
  EXPECT_EQ(roll.name, "Roll");
  ASSERT_EQ(roll.animations.size(), 2u);
  EXPECT_EQ(roll.animations[0].target, "Wheel_L");
  EXPECT_EQ(roll.period_ticks(), 100);
  EXPECT_EQ(roll.period(), 1);

  // Animations without a frame or without keys are left out; a second table of one kind is an error.
  gfx::x_document odd = read_text(R"(
AnimationSet S {
  Animation { AnimationKey { 2; 1; 0;3;0,0,0;;; } }
  Animation { { F } }
  Animation { { F } AnimationKey { 2; 1; 0;3;0,0,0;;; } }
}
AnimationSet Twice { Animation { { F } AnimationKey { 2; 1; 0;3;0,0,0;;; } AnimationKey { 2; 1; 0;3;0,0,0;;; } } }
AnimationSet Bad { Animation { { F } AnimationKey { 3; 1; 0;3;0,0,0;;; } } }
)");
  animation_set s;
  std::string error;
  ASSERT_TRUE(gfx::read_animation_set(*odd.find("S"), 4800, s, error)) << error;
  EXPECT_EQ(s.animations.size(), 1u);
  EXPECT_FALSE(gfx::read_animation_set(*odd.find("Twice"), 4800, s, error));
  EXPECT_NE(error.find("two key tables"), std::string::npos) << error;
  EXPECT_FALSE(gfx::read_animation_set(*odd.find("Bad"), 4800, s, error));
  EXPECT_NE(error.find("key type 3"), std::string::npos) << error;
}

TEST(animation_sets, sampling_interpolates_wraps_and_holds) {
  animation_set s;
  s.ticks_per_second = 10;
  gfx::animation a;
  a.target = "F";
  a.positions = {{20, {0, 0, 0}}, {60, {4, 0, 0}}};
  a.scales = {{0, {1, 1, 1}}, {100, {3, 3, 3}}};
  // A quarter turn about y in the file's sense, which runs the other way round in ours.
  a.rotations = {{0, quat::identity()}, {100, quat::rotation_axis({0, 1, 0}, pi / 2)}};
  s.animations.push_back(a);
  struct at_time {
    double seconds;
    float x;       // position
    float scale;
    float angle;   // about y
  };
  const at_time cases[] = {
      {0, 0, 1, 0},            // before the first position key: held
      {4, 2, 1.8f, -pi / 5},   // half-way between the position keys
      {8, 4, 2.6f, -2 * pi / 5},  // after the last position key: held
      {10, 0, 1, 0},           // the period wraps to the start
      {-1, 4, 2.8f, -0.45f * pi},  // negative times wrap from the end
      {14, 2, 1.8f, -pi / 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    vec3 scale{9, 9, 9}, t{9, 9, 9};
    quat r = quat::identity();
    s.sample(s.animations[0], c.seconds, scale, r, t);
    EXPECT_NEAR(t.x, c.x, 1e-4f);
    EXPECT_NEAR(scale.y, c.scale, 1e-4f);
    expect_near(mat4::rotation_quaternion(r), mat4::rotation_y(c.angle));
  }
  // Components without keys keep what the caller passed in.
  gfx::animation only_position;
  only_position.positions = {{0, {1, 1, 1}}};
  vec3 scale{2, 2, 2}, t{0, 0, 0};
  quat r = quat::rotation_axis({1, 0, 0}, 0.5f);
  s.sample(only_position, 3, scale, r, t);
  EXPECT_EQ(scale, (vec3{2, 2, 2}));
  EXPECT_EQ(r, quat::rotation_axis({1, 0, 0}, 0.5f));
  EXPECT_EQ(t, (vec3{1, 1, 1}));
}

TEST(animation_sets, matrix_keys_are_interpolated) {
  gfx::x_document doc = read(xtest::read_fixture("skinned.x"));
  animation_set bend = set_named(doc, "Bend");
  ASSERT_EQ(bend.animations.size(), 1u);
  EXPECT_EQ(bend.period(), 1);
  vec3 scale{1, 1, 1}, t{0, 0, 0};
  quat r = quat::identity();
  bend.sample(bend.animations[0], 0.5, scale, r, t);
  EXPECT_NEAR(t.x, 1, 1e-5f);
  EXPECT_NEAR(t.y, 0.5f, 1e-5f);
}

TEST(animation_controller, select_blend_and_advance) {
  wheel_rig rig;
  animation_controller& c = rig.controller;
  EXPECT_EQ(c.track_count(), 2);
  EXPECT_EQ(c.find_set("Idle"), 1);
  EXPECT_EQ(c.find_set("Walk"), -1);

  // Nothing enabled: matrices stay.
  c.advance_time(0.5);
  EXPECT_EQ(rig.body, mat4::translation(0, 2, 0));

  ASSERT_TRUE(c.set_track_set(0, 0));
  c.set_track_enabled(0, true);
  c.advance_time(0.5);
  expect_near(rig.body, mat4::translation(0, 3, 0));
  // The wheel turns -45 degrees about x (file rotations are conjugated) and moves half-way.
  expect_near(rig.wheel_l, mat4::rotation_x(-pi / 4) * mat4::translation(-1, 0, 1));
  EXPECT_EQ(rig.wheel_r, mat4::translation(1, 0, 0));  // no set animates it

  // Two tracks: the weighted average of their poses.
  ASSERT_TRUE(c.set_track_set(1, 1));
  c.set_track_enabled(1, true);
  c.set_track_position(0, 0.5);
  c.set_track_position(1, 0);
  c.advance_time(0);
  expect_near(rig.body, mat4::translation(0, 2.5f, 0));
  c.set_track_weight(1, 0);
  c.advance_time(0);
  expect_near(rig.body, mat4::translation(0, 3, 0));  // weights 1 and 0: set 0 alone
  c.set_track_weight(0, 1);
  c.set_track_weight(1, 3);
  c.advance_time(0);
  expect_near(rig.body, mat4::translation(0, 2.25f, 0));
  // A track whose set leaves a frame alone does not pull it towards the rest pose.
  expect_near(rig.wheel_l, mat4::rotation_x(-pi / 4) * mat4::translation(-1, 0, 1));

  EXPECT_FALSE(c.set_track_set(2, 0));
  EXPECT_FALSE(c.set_track_set(0, 5));
  EXPECT_EQ(c.track_state(0).set, 0);
}

TEST(animation_controller, negative_speed_runs_backwards_and_wraps) {
  wheel_rig rig;
  animation_controller& c = rig.controller;
  c.set_track_set(0, 0);
  c.set_track_enabled(0, true);
  c.set_track_speed(0, -1);
  c.set_track_position(0, 0.25);
  c.advance_time(0.5);
  EXPECT_DOUBLE_EQ(c.track_state(0).position, -0.25);
  EXPECT_DOUBLE_EQ(c.time(), 0.5);
  expect_near(rig.body, mat4::translation(0, 3.5f, 0));  // -0.25 s wraps to 0.75 s
  c.set_track_speed(0, 2);
  c.advance_time(-0.5);  // negative steps too
  EXPECT_DOUBLE_EQ(c.track_state(0).position, -1.25);
  EXPECT_DOUBLE_EQ(c.time(), 0);
  expect_near(rig.body, mat4::translation(0, 3.5f, 0));
  // A disabled track keeps its position.
  c.set_track_enabled(0, false);
  c.advance_time(1);
  EXPECT_DOUBLE_EQ(c.track_state(0).position, -1.25);
}

TEST(animation_controller, unanimated_components_keep_the_rest_pose) {
  // A frame turned at rest, moved by position keys only, keeps its turn and scale.
  animation_set s;
  s.ticks_per_second = 1;
  gfx::animation a;
  a.target = "F";
  a.positions = {{0, {0, 0, 0}}, {2, {2, 0, 0}}};
  s.animations.push_back(a);
  mat4 frame = mat4::scaling(2, 2, 2) * mat4::rotation_y(0.5f) * mat4::translation(7, 7, 7);
  animation_controller c;
  c.add_set(s);
  c.register_output("F", &frame);
  c.set_track_set(0, 0);
  c.set_track_enabled(0, true);
  c.advance_time(1);
  expect_near(frame, mat4::scaling(2, 2, 2) * mat4::rotation_y(0.5f) * mat4::translation(1, 0, 0));
}

// Each frame finds its animation by name in every set, the first of a name when a set has two,
// and keeps finding it after more sets were added.
TEST(animation_controller, frames_find_their_animation_in_each_set) {
  auto moving = [](const char* target, float x) {
    gfx::animation a;
    a.target = target;
    a.positions = {{0, {x, 0, 0}}, {2, {x, 0, 0}}};
    return a;
  };
  animation_set first, second;
  first.ticks_per_second = second.ticks_per_second = 1;
  first.animations = {moving("A", 1), moving("B", 2), moving("A", 9)};
  second.animations = {moving("B", 5), moving("A", 4)};
  mat4 a = mat4::identity(), b = mat4::identity(), c = mat4::identity();
  animation_controller ctl;
  ctl.register_output("A", &a);
  ctl.add_set(first);
  for (int i = 0; i < 40; ++i) ctl.add_set(second);  // the list of sets grows and moves
  ctl.register_output("B", &b);
  ctl.register_output("C", &c);
  struct set_case {
    std::size_t set;
    float a_x, b_x;
  };
  for (const auto& sc : {set_case{0, 1, 2}, set_case{40, 4, 5}}) {
    ctl.set_track_set(0, sc.set);
    ctl.set_track_enabled(0, true);
    ctl.advance_time(0.5);
    EXPECT_NEAR(a.m[3][0], sc.a_x, 1e-5f) << sc.set;
    EXPECT_NEAR(b.m[3][0], sc.b_x, 1e-5f) << sc.set;
    EXPECT_EQ(c, mat4::identity()) << sc.set;
  }
}
