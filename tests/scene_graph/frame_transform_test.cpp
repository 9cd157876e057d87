/*
 * Checks how a frame derives its world matrix from its local one and its parent's, and how setters
 * and read-outs deal with scale, degenerate input, a stale inverse and angle signs. Changing a
 * node's transform refreshes the world matrices of its visible descendants at once, so most checks
 * follow the setter directly. Velocity is different: it needs successive update_displacement calls
 * and depends on g_scene_proxie.sim_seconds. Throughout, a heading of pi/2 turns +z to +x and +x
 * to -z, which is the key to most of the expected vectors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene_graph/frame.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

using FrameTransform = scene_graph_test;

// Applied to the world matrix, since an unchanged local one does not show that the values derived
// from it are free of NaN and infinity.
bool finite(const mat4& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

TEST_F(FrameTransform, WorldFollowsTheParentAndHiddenSubtreesFreeze) {
  frame grandchild, child, root;
  root.attach(&child);
  child.attach(&grandchild);
  child.set_position(0, 0, 5);
  grandchild.set_position(1, 0, 0);
  root.set_orientation(pi / 2, 0, 0);  // +z turns to +x
  EXPECT_TRUE(near3(child.get_position(), {5, 0, 0}));
  // Within root the grandchild sits at (1, 0, 5); the quarter turn takes z = 5 to x = 5 and x = 1
  // to z = -1.
  EXPECT_TRUE(near3(grandchild.get_position(), {5, 0, -1}));

  // Hiding the child stops the update there, so the grandchild freezes too although it is itself
  // enabled. Setting the flag back refreshes nothing; update_world has to run from the root.
  child.enabled = false;
  root.set_position(100, 0, 0);
  EXPECT_TRUE(near3(child.get_position(), {5, 0, 0}));
  EXPECT_TRUE(near3(grandchild.get_position(), {5, 0, -1}));
  child.enabled = true;
  root.update_world();
  EXPECT_TRUE(near3(grandchild.get_position(), {105, 0, -1}));
}

TEST_F(FrameTransform, AbsolutePlacementKeepsItsOwnOrientation) {
  frame child, root;
  root.attach(&child);
  child.absolute_placement = true;
  child.set_position(0, 0, 10);
  root.set_orientation(pi / 2, 0, 0);
  // The parent's turn still carries the position round, from (0, 0, 10) to (10, 0, 0); only the
  // axes ignore it.
  EXPECT_TRUE(near3(child.get_position(), {10, 0, 0}));
  EXPECT_TRUE(near3(child.get_forward(), {0, 0, 1}));
}

// A model leaf: keeps its own box and radius, as a mesh does.
struct model_leaf : frame {
  model_leaf() {
    type = type_mesh;
    local_box_min = {-1, -1, -1};
    local_box_max = {1, 1, 1};
    local_radius = 1.8f;
  }
};

TEST_F(FrameTransform, ScaleMultipliesBoxAndRadius) {
  model_leaf m;
  m.scale(1, 1, 1);
  EXPECT_FALSE(m.scaled);
  // A scale of one returns early: the radius stays 0 instead of becoming the local 1.8.
  EXPECT_EQ(m.radius, 0.0f);  // not recomputed

  m.scale(2, 2, 2);
  EXPECT_TRUE(m.scaled);
  EXPECT_TRUE(near3(m.box_min, {-2, -2, -2}));
  EXPECT_TRUE(near3(m.box_max, {2, 2, 2}));
  EXPECT_FLOAT_EQ(m.radius, 3.6f);
}

TEST_F(FrameTransform, SetScaleOnARotatedNodeSurvivesReorientation) {
  frame f;
  f.set_orientation(0.7f, 0.3f, -0.2f);
  f.set_scale(2, 3, 4);
  EXPECT_NEAR(f.get_scale_x(), 2, 1e-5);
  EXPECT_NEAR(f.get_scale_y(), 3, 1e-5);
  EXPECT_NEAR(f.get_scale_z(), 4, 1e-5);
  // Angles alone describe axes of length one, so the setter has to carry the lengths 2, 3 and 4
  // over to the new axes.
  f.set_orientation(-1.2f, 0.1f, 0.5f);
  EXPECT_NEAR(f.get_scale_x(), 2, 1e-5);
  EXPECT_NEAR(f.get_scale_y(), 3, 1e-5);
  EXPECT_NEAR(f.get_scale_z(), 4, 1e-5);
  // The direction setter keeps the lengths too.
  f.set_direction(1, 0, 0, 0, 1, 0);
  EXPECT_NEAR(f.get_scale_z(), 4, 1e-5);
  // The forward axis has length 4 here, hence the normalize before comparing.
  EXPECT_TRUE(near3(normalize(f.get_forward()), {1, 0, 0}));
}

TEST_F(FrameTransform, DegenerateInputLeavesTheNodeUnchanged) {
  struct degenerate_case {
    const char* what;
    void (*apply)(frame&);
  };
  const degenerate_case cases[] = {
      {"forward parallel to up", [](frame& f) { f.set_direction(0, 2, 0, 0, 1, 0); }},
      {"forward opposite to up", [](frame& f) { f.set_direction(0, -1, 0, 0, 1, 0); }},
      {"set_scale to zero", [](frame& f) { f.set_scale(0, 1, 1); }},
      {"set_scale to NaN", [](frame& f) { f.set_scale(1, std::nanf(""), 1); }},
      {"scale by zero", [](frame& f) { f.scale(1, 0, 1); }},
  };
  for (const auto& c : cases) {
    frame f;
    // Starts from a pose other than the identity, so a setter that falls back to a default pose
    // fails as well.
    f.set_orientation(0.4f, 0.2f, 0.1f);
    f.set_position(1, 2, 3);
    const mat4 before = f.local;
    c.apply(f);
    EXPECT_TRUE(f.local == before) << c.what;
    EXPECT_TRUE(finite(f.world)) << c.what;
  }

  // A zero axis row cannot be given a length.
  frame flat;
  // Setting a length stretches the existing axis, and a zero row has no direction to stretch, even
  // for a requested length of 1.
  flat.local.m[1][0] = flat.local.m[1][1] = flat.local.m[1][2] = 0;
  const mat4 before = flat.local;
  flat.set_scale(1, 1, 1);
  EXPECT_TRUE(flat.local == before);
}

TEST_F(FrameTransform, ZeroDirectionsFallBackToTheAxes) {
  frame f;
  // The starting heading of 1 shows that a zero forward gives +z, not the previous direction.
  // Unlike parallel vectors, zero vectors are replaced rather than refused.
  f.set_orientation(1, 0, 0);
  f.set_direction(0, 0, 0, 0, 1, 0);
  EXPECT_TRUE(near3(f.get_forward(), {0, 0, 1}));
  f.set_direction(1, 0, 0, 0, 0, 0);
  EXPECT_TRUE(near3(f.get_forward(), {1, 0, 0}));
  EXPECT_TRUE(near3(f.world.up(), {0, 1, 0}));
}

TEST_F(FrameTransform, LookAtStraightUpOrAtItselfKeepsTheNode) {
  frame f, above, same;
  f.set_orientation(0.5f, 0, 0);
  above.set_position(0, 10, 0);
  const mat4 before = f.local;
  f.look_at(&above);
  EXPECT_TRUE(f.local == before);
  // Both nodes are at the origin. Passing the zero offset on to set_direction would turn the node
  // to +z and lose its heading of 0.5.
  f.look_at(&same);
  EXPECT_TRUE(f.local == before);

  frame target;
  target.set_position(10, 0, 10);
  f.look_at(&target);
  EXPECT_TRUE(near3(f.get_forward(), normalize(vec3{1, 0, 1})));
}

TEST_F(FrameTransform, LookAtUnderARotatedParent) {
  frame child, root, target;
  root.set_orientation(pi / 2, 0, 0);
  root.set_position(5, 0, 0);
  root.attach(&child);
  target.set_position(5, 0, -20);
  child.look_at(&target);
  // The world direction must be brought into the parent's axes before it is stored; otherwise
  // root's quarter turn would be applied on top and the child would face -x.
  EXPECT_TRUE(near3(child.get_forward(), {0, 0, -1}));
  EXPECT_TRUE(near3(child.get_position(), {5, 0, 0}));
}

TEST_F(FrameTransform, PitchSignRoundTrips) {
  frame f;
  // Positive pitch of the orientation setter turns the nose down; get_pitch reads it as down.
  f.set_orientation(0, 0.3f, 0);
  EXPECT_LT(f.get_forward_y(), 0);
  EXPECT_NEAR(f.get_pitch(), -0.3f, 1e-5);
  // What the cameras rely on: the read-out angles put back give the same axes.
  f.set_orientation(1.1f, -0.4f, 0);
  const vec3 forward = f.get_forward();
  frame g;
  // Setter and getter use opposite pitch signs: -0.4 going in reads back as 0.4, so it is negated
  // before being set again.
  g.set_orientation(f.get_heading(), -f.get_pitch(), 0);
  EXPECT_TRUE(near3(g.get_forward(), forward));
  EXPECT_NEAR(f.get_heading(), 1.1f, 1e-5);
}

TEST_F(FrameTransform, RotationsAboutParentAndOwnAxes) {
  frame f;
  f.set_position(10, 0, 0);
  f.rotate_parent_axes(pi / 2, 0, 0);
  // The axes are the parent's but the pivot is the node's own origin; turning about the parent's
  // origin would swing it to (0, 0, -10).
  EXPECT_TRUE(near3(f.get_position(), {10, 0, 0}));
  EXPECT_TRUE(near3(f.get_forward(), {1, 0, 0}));

  // Pitch about the node's own right axis tips the nose; about the parent's x axis (now the
  // node's forward axis) it only rolls the node.
  frame own, outer;
  own.set_orientation(pi / 2, 0, 0);
  outer.set_orientation(pi / 2, 0, 0);
  own.rotate_own_axes(0, 0.3f, 0);
  outer.rotate_parent_axes(0, 0.3f, 0);
  EXPECT_TRUE(near3(own.get_forward(), {std::cos(0.3f), -std::sin(0.3f), 0}));
  EXPECT_TRUE(near3(outer.get_forward(), {1, 0, 0}));

  frame m;
  m.set_orientation(pi / 2, 0, 0);
  m.move_local(0, 0, 5);  // along its own forward axis
  EXPECT_TRUE(near3(m.get_position(), {5, 0, 0}));
  EXPECT_NEAR(m.local_dir_to_parent_x(0, 0, 1), 1.0f, 1e-6);
  EXPECT_NEAR(m.local_dir_to_parent_z(1, 0, 0), -1.0f, 1e-6);
}

TEST_F(FrameTransform, WorldToLocalUsesTheRefreshedInverse) {
  frame child, root;
  root.attach(&child);
  child.set_position(0, 0, 10);
  vec3 p{0, 0, 12};
  child.world_to_local(p);
  EXPECT_TRUE(near3(p, {0, 0, 2}));
  root.set_orientation(pi / 2, 0, 0);  // the cached inverse goes stale
  // The turn only marks the inverse; the next world_to_local rebuilds it. The child is now at (10,
  // 0, 0) facing +x, so (12, 0, 0) lies 2 ahead of it.
  EXPECT_TRUE(child.inverse_stale);
  vec3 q{12, 0, 0};
  child.world_to_local(q);
  EXPECT_TRUE(near3(q, {0, 0, 2}));
  vec3 d{1, 0, 0};
  child.world_to_local_direction(d);
  // Directions ignore the child's position: world +x is simply its forward axis.
  EXPECT_TRUE(near3(d, {0, 0, 1}));
}

TEST_F(FrameTransform, VelocityComesFromTheDisplacement) {
  g_scene_proxie.sim_seconds = 0.02f;
  frame f;
  f.update_displacement();
  EXPECT_EQ(f.get_velocity_x(), 0.0f);  // needs two updates
  f.set_position(1, 0, 0);
  f.update_displacement();
  // 1 m in 0.02 s is 50 m/s.
  EXPECT_FLOAT_EQ(f.get_velocity_x(), 50.0f);

  // The frame of an origin shift keeps the velocity of the frame before.
  g_scene_proxie.origin_unchanged = false;
  // Taken as motion, this jump of -1000 m would read as -50000 m/s.
  f.set_position(-999, 0, 0);
  f.update_displacement();
  EXPECT_FLOAT_EQ(f.get_velocity_x(), 50.0f);

  // A stopped simulation reads as standing still, not as a division by zero.
  g_scene_proxie.sim_seconds = 0.0f;
  // No update_displacement comes in between: the getter looks at sim_seconds when it is read.
  EXPECT_EQ(f.get_velocity_x(), 0.0f);
}

TEST_F(FrameTransform, RelativeMotionInAnotherNodesAxes) {
  g_scene_proxie.sim_seconds = 1.0f;
  frame viewer, mover;
  viewer.set_orientation(pi / 2, 0, 0);  // looking along +x
  viewer.update_displacement();
  mover.set_position(10, 0, 0);
  mover.update_displacement();
  mover.set_position(10, 0, 3);  // 3 m/s north
  mover.update_displacement();
  vec3 p, v;
  viewer.frame_to_local(&mover, p);
  viewer.relative_velocity_local(&mover, v);
  // Facing +x, the viewer has -z on its right, so 3 m north becomes x = -3 and 10 m east becomes z
  // = 10.
  EXPECT_TRUE(near3(p, {-3, 0, 10}));
  EXPECT_TRUE(near3(v, {-3, 0, 0}));  // north is to the viewer's left
  vec3 o;
  // offset_to stays in world axes, whatever way the viewer faces.
  EXPECT_TRUE(near3(viewer.offset_to(&mover, o), {10, 0, 3}));
}

TEST_F(FrameTransform, BehaviourSettersAndReset) {
  frame f;
  f.set_velocity(0, 0, 0);
  EXPECT_FALSE(f.moving);
  f.set_velocity(0, 0, 1);
  EXPECT_TRUE(f.moving);
  EXPECT_EQ(f.set_spin(0, 1, 0, 0.5f), &f);
  EXPECT_TRUE(f.spinning);
  f.scale(2, 2, 2);
  f.enabled = false;
  f.reset_transform();
  EXPECT_TRUE(f.enabled);
  EXPECT_FALSE(f.moving || f.spinning || f.scaled);
  // Hidden nodes keep their old world matrix, so this also shows that the reset does not leave the
  // node frozen at its doubled scale.
  EXPECT_TRUE(f.world == mat4::identity());
}

TEST(FrameHelpers, AnglesAndMatrixReadOuts) {
  // Rotation comes first and translation last, so the offset does not disturb the angles.
  // matrix_pitch reads with the sign opposite to the one put in, as get_pitch does.
  const mat4 m = mat4::rotation_yaw_pitch_roll(0.5f, -0.25f, 0.1f) * mat4::translation(1, 2, 3);
  EXPECT_NEAR(matrix_heading(m), 0.5f, 1e-5);
  EXPECT_NEAR(matrix_pitch(m), 0.25f, 1e-5);
  EXPECT_NEAR(matrix_roll(m), std::atan2(m.m[0][1], m.m[1][1]), 1e-6);
  vec3 p;
  transform_point(p, {1, 0, 0}, m);
  EXPECT_TRUE(near3(p, transform_coord({1, 0, 0}, m)));
  vec3 d;
  transform_direction(d, {1, 0, 0}, m);
  EXPECT_TRUE(near3(d, transform_normal({1, 0, 0}, m)));
  // The bits are reinterpreted, not converted: 1.0f has a biased exponent of 127 and a zero
  // mantissa.
  EXPECT_EQ(float_to_dword(1.0f), 0x3F800000u);

  struct wrap_case {
    float in, out;
  };
  for (const auto& c : {wrap_case{4.0f, 4.0f - 2 * pi}, wrap_case{-4.0f, -4.0f + 2 * pi}, wrap_case{1.0f, 1.0f}})
    EXPECT_NEAR(wrap_angle(c.in), c.out, 1e-6) << c.in;
  float delta = 3.5f, follow = 0.0f;
  // What is taken from delta is added to follow, so the sum is kept: 3.5 + 0 becomes about -2.783
  // + 6.283.
  wrap_angle_delta(delta, follow);
  EXPECT_NEAR(delta, 3.5f - 2 * pi, 1e-6);
  EXPECT_NEAR(follow, 2 * pi, 1e-6);
}

}  // namespace
