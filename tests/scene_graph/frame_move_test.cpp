/*
 * Sets up small node trees, calls frame_move on them and checks the transforms, child lists and
 * call counts that result. The inputs come through the global g_scene_proxie: simulated seconds,
 * wind, night mode and the terrain and water queries, which have to be set before the move that
 * reads them. Nodes of type mover count the calls that reach them, which shows whether a parent
 * passed a call on. Stack children are declared before the nodes that hold them, so the holder
 * dies first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene_graph/frame.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Counts the per-frame calls that reach it.
struct mover : frame {
  // Runs the base move after counting, so a mover still moves itself and its children; the other
  // overrides count and pass nothing on.
  void frame_move() override {
    ++moves;
    frame::frame_move();
  }
  void shift_origin() override { ++shifts; }
  void apply_sound_volume() override { ++volumes; }
  void stop_sounds() override { ++stops; }
  int moves = 0, shifts = 0, volumes = 0, stops = 0;
};

using FrameMove = scene_graph_test;

TEST_F(FrameMove, SpinTurnsAboutTheOwnAxisBySimulatedTime) {
  frame f;
  f.set_spin(0, 0, 1, 1.0f);
  g_scene_proxie.sim_seconds = 0.5f;
  f.frame_move();
  // 1 rad/s for 0.5 s is 0.5 rad about z, which takes the right axis from +x towards +y.
  EXPECT_TRUE(near3(f.world.right(), {std::cos(0.5f), std::sin(0.5f), 0}));
  const mat4 before = f.world;
  g_scene_proxie.sim_seconds = 0.0f;  // stopped simulation
  f.frame_move();
  EXPECT_TRUE(f.world == before);
}

TEST_F(FrameMove, MoveGoesAlongTheOwnAxes) {
  frame f;
  f.set_orientation(pi / 2, 0, 0);
  f.set_velocity(0, 0, 10);
  g_scene_proxie.sim_seconds = 1.0f;
  f.frame_move();
  // The heading turns own +z to +x; applied along the parent's axes, the same velocity would end
  // at (0, 0, 10).
  EXPECT_TRUE(near3(f.get_position(), {10, 0, 0}));
}

TEST_F(FrameMove, TerrainFollowingAndSlope) {
  g_scene_proxie.terrain_query = [](float x, float) { return x; };  // rises 1 m per metre east
  g_scene_proxie.sim_seconds = 1.0f;

  frame flat;
  flat.set_velocity(4, 0, 0);
  flat.follow_terrain = true;
  flat.frame_move();
  // The ground is sampled after the step: x = 4 gives height 4, while the starting place would
  // give 0.
  EXPECT_TRUE(near3(flat.get_position(), {4, 4, 0}));
  EXPECT_TRUE(near3(flat.world.up(), {0, 1, 0}));

  frame tilted;
  tilted.set_velocity(6, 0, 0);
  tilted.align_to_slope = true;
  tilted.frame_move();
  // Ground rising one for one to the east has a normal along (-1, 1, 0). Slope alignment sets the
  // height as well, here 6 at x = 6, without follow_terrain.
  EXPECT_TRUE(near3(tilted.world.up(), normalize(vec3{-5, 5, 0})));
  EXPECT_FLOAT_EQ(tilted.get_y(), 6);
  EXPECT_NEAR(dot(tilted.world.up(), tilted.get_forward()), 0, 1e-6);
}

TEST_F(FrameMove, WindSockHangsInCalmAndFollowsTheWind) {
  frame sock;
  sock.wobble = true;
  g_scene_proxie.wind_speed = 0;
  g_scene_proxie.wind_x = g_scene_proxie.wind_z = 0;
  sock.frame_move();
  EXPECT_TRUE(near3(sock.get_forward(), {0, -1, 0}));

  g_scene_proxie.wind_speed = 30;
  g_scene_proxie.wind_x = 30;  // blowing towards the east
  for (int i = 0; i < 50; ++i) {
    sock.frame_move();
    for (float w : sock.wobble_state) ASSERT_LE(std::fabs(w), 1.0f);
    EXPECT_NEAR(sock.get_heading(), pi / 2, 0.05f);
    // Nearly horizontal, still hanging a little.
    EXPECT_LT(sock.get_pitch(), 0.0f);
    // The checks hold from the first step on, so the sock takes the wind's direction at once; the
    // margins leave room for its wobble.
    EXPECT_GT(sock.get_pitch(), -0.11f);
  }
}

TEST_F(FrameMove, WindVaneTurnsOnlyItsHeading) {
  frame vane;
  vane.heading_drift = true;
  const float w1 = vane.wobble_state[1];
  g_scene_proxie.wind_x = 0;
  g_scene_proxie.wind_z = -20;  // towards the south
  vane.frame_move();
  // South lies where the heading wraps, so a little wobble may give a value near pi or near -pi.
  EXPECT_NEAR(std::fabs(vane.get_heading()), pi, 0.05f);
  EXPECT_NEAR(vane.get_pitch(), 0, 1e-6);
  EXPECT_EQ(vane.wobble_state[1], w1);
}

TEST_F(FrameMove, FloatingNodeCentresItsBoxOnTheWater) {
  g_scene_proxie.water_query = [](float, float) { return 2.0f; };
  frame buoy;
  buoy.box_min = {-1, -1, -1};
  buoy.box_max = {1, 3, 1};
  buoy.float_on_water = true;
  buoy.frame_move();
  // The box runs from -1 to 3, so its centre is 1 above the node's origin: 2 - 1 = 1.
  EXPECT_FLOAT_EQ(buoy.get_y(), 1);
}

TEST_F(FrameMove, MarkedChildrenAreRemovedAndTheRestStillMove) {
  frame group;
  auto* first = new mover;
  auto* gone_a = new mover;
  auto* gone_b = new mover;
  auto* last = new mover;
  for (mover* m : {first, gone_a, gone_b, last}) {
    m->owned = true;
    group.attach(m);
  }
  // The marked nodes are neighbours, so a walk that steps over the gap left by the first would
  // miss the second.
  gone_a->remove_pending = gone_b->remove_pending = true;
  group.frame_move();
  ASSERT_EQ(group.child_count, 2);
  EXPECT_EQ(group.children[0], first);
  EXPECT_EQ(group.children[1], last);
  EXPECT_EQ(first->moves, 1);
  EXPECT_EQ(last->moves, 1);
  group.release_children();
}

TEST_F(FrameMove, NodeHeldByTwoLinksIsLeftAlone) {
  mover below;
  frame shared, a, b;
  shared.attach(&below);
  shared.set_velocity(1, 0, 0);
  a.attach(&shared, true);
  b.attach(&shared, true);
  shared.frame_move();
  EXPECT_TRUE(near3(shared.local.position(), {0, 0, 0}));
  EXPECT_EQ(below.moves, 0);
  a.release_children();
  // With one link left the node moves again and reaches its child.
  shared.frame_move();
  EXPECT_EQ(below.moves, 1);
  b.release_children();
}

TEST_F(FrameMove, NightOnlyNodesFollowTheModes) {
  mover child;
  frame lamp;
  lamp.attach(&child);
  lamp.mode_visibility = true;
  lamp.frame_move();
  EXPECT_FALSE(lamp.enabled);
  EXPECT_EQ(child.moves, 0);  // a hidden node does not move its children
  g_scene_proxie.night = true;
  // Visibility is settled before the children are walked, so the child moves in the same call that
  // shows the lamp.
  lamp.frame_move();
  EXPECT_TRUE(lamp.enabled);
  EXPECT_EQ(child.moves, 1);
}

TEST_F(FrameMove, SoundAndOriginCallsReachEveryChild) {
  mover a, b;
  frame group;
  group.attach(&a);
  group.attach(&b);
  group.shift_origin();
  group.apply_sound_volume();
  group.stop_sounds();
  for (mover* m : {&a, &b}) {
    EXPECT_EQ(m->shifts, 1);
    EXPECT_EQ(m->volumes, 1);
    EXPECT_EQ(m->stops, 1);
  }
  // The result is the number of children shifted, and their world positions are current straight
  // away.
  EXPECT_EQ(group.move_children_by(0, 0, 5), 2);
  EXPECT_FLOAT_EQ(b.get_z(), 5);
}

}  // namespace
