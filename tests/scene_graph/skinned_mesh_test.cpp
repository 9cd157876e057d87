/*
 * Loads a small two-bone figure and checks its skeleton, tracks, draws and picking against known
 * numbers. Each test starts from a fresh model, loads it by name from a temporary file tree, poses
 * it and then compares either the matrices in its frames or the device calls written to a log. A
 * posed frame's matrix reaches the skin through pointers set up at load, so the drawing tests can
 * recompute the expected blend matrices from the same frames. Device caps, the pick state and the
 * pass filters are globals, so a test that changes one in mid-course sets it back before its next
 * check. The log is cleared just before the render under test, so that earlier calls aren't
 * counted.
 */
#include "scene_graph/skinned_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "app/d3d_app.h"
#include "support/animated_model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
// value; after a failed read the test goes on with whatever the text holds.
std::string fixture(const std::string& name) {
  std::string text;
  EXPECT_TRUE(platform::read_file(std::string(QUELMAR_FIXTURES) + "/models/" + name, text)) << name;
  return text;
}

// Writes a matrix row by row in the form of the device log's lines. %g keeps six significant
// digits, so the comparison is on rounded text and not on bits.
std::string transform_line(int n, const mat4& m) {
  char line[512];
  std::snprintf(line, sizeof line, "set_transform %d %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", n, m.m[0][0],
                m.m[0][1], m.m[0][2], m.m[0][3], m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3], m.m[2][0], m.m[2][1],
                m.m[2][2], m.m[2][3], m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
  return line;
}

// Turn about z of a frame's transform, in degrees.
float z_turn(const mat4& m) { return std::atan2(m.m[0][1], m.m[0][0]) * 57.29578f; }

// The file is put in the tree but not loaded, so that a test can change the device caps first or
// load something else.
class SkinnedMesh : public animated_model_test {
 protected:
  void SetUp() override {
    animated_model_test::SetUp();
    tree.file("figure.x", fixture("figure.x"));
  }
  skin_frame* frame_named(const char* n) {
    return static_cast<skin_frame*>(gfx::find_frame(skin.frame_root, n));
  }
  // Needs a successful load: the frame's pointer is followed without a check.
  skin_mesh_container* figure() { return static_cast<skin_mesh_container*>(frame_named("Lower")->meshes); }
  // The logged calls of the vertex-blending draw, in short.
  std::vector<std::string> blend_calls() {
    // Keeps the order of the calls and drops all others. The space that ends each prefix stops a
    // longer number from matching, and the substr offsets are the prefix lengths: 17 for
    // "render_state 151 ", 31 for the software switch.
    std::vector<std::string> out;
    for (const auto& l : record().log()) {
      if (l.rfind("set_transform 256 ", 0) == 0) out.push_back("world0");
      if (l.rfind("set_transform 257 ", 0) == 0) out.push_back("world1");
      if (l.rfind("render_state 151 ", 0) == 0) out.push_back("blend " + l.substr(17));
      if (l.rfind("set_software_vertex_processing ", 0) == 0) out.push_back("software " + l.substr(31));
      if (l.rfind("set_material ", 0) == 0) out.push_back("material");
      if (l.rfind("draw_indexed_primitive ", 0) == 0) out.push_back("draw");
    }
    return out;
  }
  CSkinnedMesh skin;
};

}  // namespace

TEST_F(SkinnedMesh, LoadsFramesBonesControllerAndBounds) {
  // Asked for in mixed case, the model is found and keeps its name in lower case.
  ASSERT_EQ(skin.load("Figure.X"), gfx::ok);
  EXPECT_EQ(skin.name, "figure.x");
  ASSERT_NE(skin.frame_root, nullptr);
  EXPECT_EQ(skin.frame_root->name, "Lower");
  ASSERT_NE(skin.anim_controller, nullptr);
  EXPECT_EQ(skin.anim_controller->set_count(), 2u);
  EXPECT_FLOAT_EQ(skin.anim_length, 1);
  EXPECT_FLOAT_EQ(skin.ticks_per_second, 4800);
  // Length in ticks is seconds times ticks per second: 1 * 4800.
  EXPECT_FLOAT_EQ(skin.anim_length_ticks, 4800);

  skin_mesh_container* c = figure();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->skin, nullptr);
  // Each bone points at its frame's world matrix.
  ASSERT_EQ(c->bone_matrix_pointers.size(), 2u);
  // Addresses are compared, not values: the skin reads the frames' own matrices, so a new pose
  // needs no copying.
  EXPECT_EQ(c->bone_matrix_pointers[0], &frame_named("Lower")->combined_matrix);
  EXPECT_EQ(c->bone_matrix_pointers[1], &frame_named("Upper")->combined_matrix);
  // The offset undoes the bone's rest place: Upper stands at y 2, so a vertex at y 3 becomes 1 in
  // the bone's space.
  EXPECT_TRUE(near3(c->bone_offsets[1].position(), {0, -2, 0}));
  // The file has no normals and no materials: computed normals, one grey material.
  EXPECT_TRUE(c->source_mesh.layout().has(gfx::vertex_usage::normal));
  EXPECT_TRUE(near3(c->source_mesh.read3(0, gfx::vertex_usage::normal), {0, 0, -1}));
  ASSERT_EQ(c->material_count, 1u);
  EXPECT_FLOAT_EQ(c->materials[0].diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(c->materials[0].specular.g, 0.5f);
  EXPECT_EQ(c->influence_count, 2u);
  // Groups from the split on are drawn in software; a split equal to the count means there are
  // none.
  EXPECT_EQ(c->software_split, c->attribute_group_count);

  EXPECT_TRUE(near3(skin.box_min, {-0.5f, 0, 0}));
  EXPECT_TRUE(near3(skin.box_max, {0.5f, 3, 0}));
  // The radius runs from the origin to the farthest point: sqrt(0.25 + 9), about 3.04.
  EXPECT_FLOAT_EQ(skin.radius, length(vec3{0.5f, 3, 0}));
}

TEST_F(SkinnedMesh, CombinationsBeyondTheBlendLimitDrawInSoftware) {
  // A device that blends one matrix only: the stretched middle quad needs two.
  g_app.caps.max_vertex_blend_matrices = 1;
  // The limit has to be set before this call, since the groups and their split are already fixed
  // when it returns.
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  skin_mesh_container* c = figure();
  ASSERT_EQ(c->attribute_group_count, 3u);
  // Groups 0 and 1 need one bone each and stay in hardware; group 2 needs two, over the limit of
  // one.
  EXPECT_EQ(c->software_split, 2u);

  skin.set_position(0, 0, 10);
  skin.set_time(0.5f);
  record().clear_log();
  skin.render();
  // The blend value is the number of matrices less one, so 0 stands for a single bone. The upper
  // quad shares the lower one's material and doesn't set it again, while the software part starts
  // with its own material call. The last "blend 0" leaves blending off for whatever is drawn next.
  const std::vector<std::string> expected = {
      "world0", "blend 0", "material", "draw",                                  // lower quad
      "world0", "blend 0", "draw",                                              // upper quad
      "software 1", "world0", "world1", "blend 1", "material", "draw", "software 0",  // middle quad
      "blend 0"};
  EXPECT_EQ(blend_calls(), expected);
  // The blend matrices are the bone offsets on the posed frames.
  const mat4 upper = c->bone_offsets[1] * frame_named("Upper")->combined_matrix;
  // Offset first, then frame: vectors are rows here, so the left matrix acts first.
  const mat4 lower = c->bone_offsets[0] * frame_named("Lower")->combined_matrix;
  EXPECT_EQ(count(transform_line(256, upper)), 2);  // upper quad, then slot 0 of the middle one
  EXPECT_EQ(count(transform_line(257, lower)), 1);
}

TEST_F(SkinnedMesh, CombinationsWithinTheLimitDrawInHardware) {
  ASSERT_EQ(g_app.caps.max_vertex_blend_matrices, 4);
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  // Four matrices are enough for both bones, so all three quads fit in one group and one draw.
  ASSERT_EQ(figure()->attribute_group_count, 1u);
  EXPECT_EQ(figure()->software_split, 1u);
  skin.set_position(0, 0, 10);
  record().clear_log();
  skin.render();
  const std::vector<std::string> expected = {"world0", "world1", "blend 1", "material", "draw", "blend 0"};
  EXPECT_EQ(blend_calls(), expected);
  EXPECT_EQ(count("render_state 29 1"), 1);  // specular on around the draw
  EXPECT_EQ(count("render_state 29 0"), 1);
  // Not drawn again in the translucent-only pass, nor with the camera too near.
  g_scene_proxie.subset_filter = 2;
  record().clear_log();
  skin.render();
  // The filter goes back first, so that only the distance can stop the next draw. The log isn't
  // cleared in between, so the last count covers both renders.
  g_scene_proxie.subset_filter = 0;
  EXPECT_EQ(count_prefix("draw_indexed_primitive "), 0);
  skin.min_draw_distance = 10;
  skin.render();
  EXPECT_EQ(count_prefix("draw_indexed_primitive "), 0);
}

TEST_F(SkinnedMesh, TracksSelectBlendAndPlaceTheSets) {
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  const gfx::animation_controller& c = *skin.anim_controller;
  // A reference into the frame, so each later pose shows through it; another load would leave it
  // dangling.
  const mat4& upper = frame_named("Upper")->transform;

  // Set 0 is the file's last set (Lift), set 1 its first (Bend).
  ASSERT_EQ(c.set(0).name, "Lift");
  ASSERT_EQ(c.set(1).name, "Bend");
  skin.select_animation_set(0);
  EXPECT_EQ(c.track_state(0).set, 0);
  EXPECT_TRUE(c.track_state(0).enabled);
  EXPECT_FALSE(c.track_state(1).enabled);
  EXPECT_FLOAT_EQ(c.track_state(1).weight, 0);
  skin.set_time(0.5f);
  EXPECT_TRUE(near3(upper.position(), {0, 2.5f, 0}));
  EXPECT_NEAR(z_turn(upper), 0, 1e-3f);
  // An unknown set leaves the track's set; the rest still applies.
  skin.blend_animation_sets(1, 0, 0.3f, 0.7f);
  // Track 0 keeps set 1 from the blend above, but its weight goes from 0.3 to 1 and track 1 is
  // switched off.
  skin.select_animation_set(7);
  EXPECT_EQ(c.track_state(0).set, 1);
  EXPECT_FLOAT_EQ(c.track_state(0).weight, 1);
  EXPECT_FALSE(c.track_state(1).enabled);

  struct blend_case {
    const char* what;
    float weight_a, weight_b;
    vec3 position;
    float turn;  // degrees, either way round
  };
  // At 0.5 s Bend has turned 45 degrees at y 2 and Lift has risen to 2.5 without turning. Half of
  // each gives y 2.25 and 22.5 degrees.
  const blend_case cases[] = {
      {"set a only", 1, 0, {0, 2, 0}, 45},
      {"set b only", 0, 1, {0, 2.5f, 0}, 0},
      {"an even blend", 0.5f, 0.5f, {0, 2.25f, 0}, 22.5f},
  };
  for (const auto& bc : cases) {
    skin.blend_animation_sets(1, 0, bc.weight_a, bc.weight_b);
    skin.set_time(0.5f);
    EXPECT_TRUE(near3(upper.position(), bc.position)) << bc.what;
    EXPECT_NEAR(std::fabs(z_turn(upper)), bc.turn, 1e-2f) << bc.what;
  }

  // Separate track times, frames in ticks and steps of time.
  skin.set_track_times(0.25f, 0.75f);
  EXPECT_DOUBLE_EQ(c.track_state(0).position, 0.25);
  EXPECT_DOUBLE_EQ(c.track_state(1).position, 0.75);
  // 2400 ticks at 4800 a second is 0.5 s, and both tracks go there whatever their separate times
  // were.
  skin.set_frame(2400);
  EXPECT_DOUBLE_EQ(c.track_state(0).position, 0.5);
  EXPECT_DOUBLE_EQ(c.track_state(1).position, 0.5);
  // With track 1 at weight 0 the pose is Bend alone: 45 degrees at 0.5 s, so 67.5 at 0.75 s.
  skin.set_track_weight(1, 0);
  skin.advance_time(0.25f);
  EXPECT_DOUBLE_EQ(c.track_state(0).position, 0.75);
  EXPECT_NEAR(std::fabs(z_turn(upper)), 67.5f, 1e-2f);
  // The world matrices follow at once.
  EXPECT_TRUE(near3(frame_named("Upper")->combined_matrix.position(), skin.world.position() + vec3{0, 2, 0}));
}

TEST_F(SkinnedMesh, AutomaticAnimationLoopsAndFollowsTheTrigger) {
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  g_scene_proxie.frame_seconds = 0.5f;
  skin.animated = true;
  // A trigger of 0 means a loop; otherwise the camera distance against the trigger picks the
  // direction, and the position stops at the ends instead of wrapping.
  struct play_case {
    const char* what;
    float position, speed, trigger, camera;
    bool doors;
    int design;
    float expected;  // ticks
  };
  // 15 ticks a frame at speed 30; one loop is 4800 ticks.
  const play_case cases[] = {
      {"a loop advances", 100, 30, 0, 500, false, 0, 115},
      {"a loop wraps at the end", 4790, 30, 0, 500, false, 0, 5},
      {"a negative speed plays back and wraps from below 0", 5, -30, 0, 500, false, 0, 4790},
      {"a near camera plays forward, short of the end", 4795, 30, 50, 40, false, 0, 4799.9f},
      {"a far camera plays back to 0", 5, 30, 50, 60, false, 0, 0},
      {"open doors do not drive a skinned model", 200, 30, 50, 60, true, 0, 185},
      {"a design state holds loops", 100, 30, 0, 500, false, 2, 100},
  };
  const bool doors = g_app.doors_open;
  // Worked through: 4790 + 15 = 4805 wraps to 5, and 5 - 15 = -10 wraps to 4790. With a trigger,
  // 4795 + 15 is held at 4799.9, just short of the end that would wrap to the first pose, and 5 -
  // 15 is held at 0.
  for (const auto& c : cases) {
    skin.anim_position = c.position;
    skin.anim_speed = c.speed;
    skin.trigger_distance = c.trigger;
    skin.camera_distance = c.camera;
    g_app.doors_open = c.doors;
    g_scene_proxie.design_tool = c.design;
    skin.frame_move();
    EXPECT_NEAR(skin.anim_position, c.expected, 1e-3f) << c.what;
    // The pose follows: the position in seconds on both tracks.
    EXPECT_NEAR(skin.anim_controller->track_state(0).position, c.expected / 4800, 1e-6) << c.what;
  }
  // The door flag is global and isn't part of the model, so it is put back by hand.
  g_app.doors_open = doors;
}

TEST_F(SkinnedMesh, WithoutAnimationNothingMovesOrDrawsButRaysStillHit) {
  tree.file("still.x", "xof 0303txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n");
  ASSERT_EQ(skin.load("still.x"), gfx::ok);
  EXPECT_EQ(skin.anim_controller, nullptr);
  EXPECT_FLOAT_EQ(skin.anim_length, 0);
  EXPECT_FLOAT_EQ(skin.anim_length_ticks, 0);
  skin.set_position(0, 0, 10);
  skin.animated = true;
  // Without a controller the time, set and frame calls have nothing to act on and must simply
  // return.
  skin.set_time(0.5f);
  skin.select_animation_set(0);
  skin.frame_move();
  EXPECT_FLOAT_EQ(skin.anim_position, 0);
  record().clear_log();
  skin.render();
  EXPECT_EQ(count_prefix("draw_indexed_primitive "), 0);
  frame* hit = nullptr;
  float d = 0;
  // The ray passes about 0.28 from the model's position, within the radius that a triangle with
  // unit sides gives.
  EXPECT_TRUE(skin.hit_ray({0, 0, 1}, {0.2f, 0.2f, 0}, hit, d));
  EXPECT_EQ(hit, &skin);
}

TEST_F(SkinnedMesh, AFailedLoadKeepsTheModel) {
  // A bone whose frame does not exist, and a file that is no model.
  std::string text = fixture("figure.x");
  // Seven characters, quotes included. The quotes keep the change to the bone's reference and off
  // the frame's own bare name.
  text.replace(text.find("\"Upper\""), 7, "\"Nobody\"");
  tree.file("orphan.x", text);
  tree.file("junk.x", "xof 0303txt 0032\nFrame {");
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  skin_frame* root = skin.frame_root;
  EXPECT_NE(skin.load("orphan.x"), gfx::ok);
  EXPECT_NE(skin.load("junk.x"), gfx::ok);
  EXPECT_NE(skin.load("missing.x"), gfx::ok);
  // The same pointer, not just an equal tree: a failed load must leave the current frames in
  // place, since others may hold their addresses.
  EXPECT_EQ(skin.frame_root, root);
  EXPECT_EQ(skin.name, "figure.x");
  EXPECT_TRUE(logged("Bone Nobody"));
  EXPECT_TRUE(logged("Failed to load missing.x: no such file"));
  // A second load replaces the first.
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  EXPECT_NE(skin.frame_root, nullptr);
}

// All three vertices lie at (2, 3, 4), so the box has a size only because the origin is taken in;
// the radius is sqrt(29), about 5.39.
TEST_F(SkinnedMesh, PointModelsGetABoxFromTheOrigin) {
  tree.file("point.x", "xof 0303txt 0032\nMesh M { 3; 2;3;4;, 2;3;4;, 2;3;4;; 1; 3;0,1,2;; }\n");
  ASSERT_EQ(skin.load("point.x"), gfx::ok);
  EXPECT_TRUE(near3(skin.box_min, {0, 0, 0}));
  EXPECT_TRUE(near3(skin.box_max, {2, 3, 4}));
  EXPECT_FLOAT_EQ(skin.radius, length(vec3{2, 3, 4}));
}

TEST_F(SkinnedMesh, RaysHitTheSphereAroundThePosition) {
  // No file is loaded: picking needs only a position and a radius.
  skin.set_position(0, 0, 10);
  skin.radius = 2;
  frame* hit = nullptr;
  float d = 0;
  // Between the limbs or not, within the radius is a hit.
  EXPECT_TRUE(skin.hit_ray({0, 0, 1}, {1.5f, 0, 0}, hit, d));
  EXPECT_EQ(hit, &skin);
  // The distance is from the ray's start to the sphere's centre, sqrt(2.25 + 100) or about 10.11,
  // not to the point where the ray enters.
  EXPECT_FLOAT_EQ(d, length(vec3{-1.5f, 0, 10}));
  hit = nullptr;
  EXPECT_FALSE(skin.hit_ray({0, 0, 1}, {2.5f, 0, 0}, hit, d));
  EXPECT_EQ(hit, nullptr);
  // Nearest mode keeps the nearer one.
  CSkinnedMesh nearer;
  nearer.set_position(0, 0, 5);
  nearer.radius = 2;
  g_scene_proxie.pick_nearest = true;
  // Starts beyond any hit here, so the first one counts. The third call, at 10, must not displace
  // the 5 found by the second.
  g_scene_proxie.pick_distance = 1000000;
  skin.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d);
  nearer.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d);
  skin.hit_ray({0, 0, 1}, {0, 0, 0}, hit, d);
  EXPECT_EQ(hit, &nearer);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 5);
}
