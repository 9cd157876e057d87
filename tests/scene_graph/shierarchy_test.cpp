/*
 * Checks the animated model node from its key tables up to drawing and picking. The key and play
 * tests fill nodes and fields by hand, without a file, and compare the resulting pose or time. The
 * loading tests write small text models into a temporary tree, and the drawing tests read the log
 * of a recording device after render(). In a loaded model, set_time() interpolates the keys into
 * the target frames' matrices, from which the combined matrices used for drawing follow. Render
 * pass, filters, frame time and pick results are shared through g_app and g_scene_proxie, so the
 * tests set them before the call under test.
 */
#include "scene_graph/shierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "support/animated_model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// %g keeps six significant digits and drops trailing zeros, which is enough for the short values
// written into the test files.
std::string num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// A two-triangle mesh whose box runs from lo to hi.
std::string mesh(const std::string& name, vec3 lo, vec3 hi, const std::string& extra = "") {
  // The four corners form one slanted rectangle from the low edge at lo.z to the high edge at
  // hi.z. Both lo and hi are among them, so the bounding box is exact. The extra text goes inside
  // the mesh's braces, where a material list belongs.
  auto v = [](float x, float y, float z) { return num(x) + ";" + num(y) + ";" + num(z) + ";"; };
  return "Mesh " + name + " {\n 4; " + v(lo.x, lo.y, lo.z) + ", " + v(hi.x, lo.y, lo.z) + ", " + v(hi.x, hi.y, hi.z) +
         ", " + v(lo.x, hi.y, hi.z) + ";\n 2; 3;0,1,2;, 3;0,2,3;;\n" + extra + "}\n";
}

std::string matrix(const mat4& m) {
  std::string s = "FrameTransformMatrix { ";
  // Written row by row, with the translation in the last row, as the row-vector convention has it.
  // The last number is closed by two semicolons instead of a comma.
  for (int i = 0; i < 16; ++i) s += num(m.m[i / 4][i % 4]) + (i < 15 ? "," : ";;");
  return s + " }\n";
}

// Text format 3.3 with 32-bit floats; the reader needs this at the very start of the file.
constexpr const char* header = "xof 0303txt 0032\n";

// A base with an arm two metres up that a position table swings along x over 4800 ticks.
std::string swinging_arm(float arm_length = 1) {
  // Key type 2 is a position table. Its keys replace the frame's translation instead of adding to
  // it, so both repeat the height of 2. Between x = 0 at tick 0 and x = 10 at tick 4800, tick 2400
  // gives x = 5.
  return std::string(header) + "Frame Base {\n" + mesh("BaseMesh", {-1, 0, -1}, {1, 1, 1}) + "Frame Arm {\n" +
         matrix(mat4::translation(0, 2, 0)) + mesh("ArmMesh", {0, 0, 0}, {arm_length, 0.5f, 0.5f}) + "}\n}\n" +
         "AnimationSet Swing {\n Animation {\n  { Arm }\n"
         "  AnimationKey { 2; 2; 0;3;0,2,0;;, 4800;3;10,2,0;;; }\n }\n}\n";
}

// Where a point of the target's space lands under its animated matrix.
vec3 moved(const sframe_node& n, vec3 p) { return transform_coord(p, n.matrix); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key interpolation

TEST(SHierarchyKeys, InterpolationFollowsTheKeyTables) {
  // A file quaternion of a quarter turn about +y (the file stores w first; ours holds x, y, z, w).
  const float s = std::sqrt(0.5f);
  // Half the angle goes into a quaternion, so a quarter turn has sin 45° = cos 45° = 0.7071.
  // Slerped half-way from identity it is an eighth turn, which puts (1, 0, 0) at x = z = 0.7071.
  const quat quarter_y{0, s, 0, s};
  struct key_case {
    const char* what;
    // Fills the key tables of the animation node, not of the frame it moves.
    std::function<void(sframe_node&)> keys;
    float time;
    vec3 point;     // a point of the target's space
    vec3 expected;  // where the animated matrix puts it
  };
  // The target's file matrix stands 4 m up: without position keys the pose keeps that height.
  const key_case cases[] = {
      {"a single rotation key holds at every time",
       [&](sframe_node& n) { n.rotation_keys = {{100, quarter_y}}; }, 1234, {1, 0, 0}, {0, 4, 1}},
      // The turn is conjugated into the row-vector convention: +x goes to +z, not to -z.
      {"rotation keys slerp half-way, conjugated",
       [&](sframe_node& n) { n.rotation_keys = {{0, quat::identity()}, {100, quarter_y}}; }, 50, {1, 0, 0},
       {s, 4, s}},
      {"all keys at one time give the first",
       [](sframe_node& n) { n.scale_keys = {{50, {2, 2, 2}}, {50, {3, 3, 3}}}; }, 75, {1, 1, 1}, {2, 6, 2}},
      {"a last key at time 0 gives the first key",
       [](sframe_node& n) { n.position_keys = {{0, {1, 2, 3}}}; }, 7, {0, 0, 0}, {1, 2, 3}},
      {"the last key's time wraps to the first key",
       [](sframe_node& n) { n.position_keys = {{0, {0, 0, 0}}, {100, {10, 0, 0}}}; }, 100, {0, 0, 0}, {0, 0, 0}},
      {"times beyond the last key wrap",
       [](sframe_node& n) { n.position_keys = {{0, {0, 0, 0}}, {100, {10, 0, 0}}}; }, 250, {0, 0, 0}, {5, 0, 0}},
      {"positions interpolate linearly",
       [](sframe_node& n) { n.position_keys = {{0, {0, 0, 0}}, {100, {10, 0, 0}}}; }, 25, {0, 0, 0}, {2.5f, 0, 0}},
      {"matrix keys hold the first key up to half-way",
       [](sframe_node& n) {
         // 50 is exactly half-way between the keys, which still belongs to the first.
         n.matrix_keys = {{0, mat4::translation(1, 0, 0)}, {100, mat4::translation(9, 0, 0)}};
       },
       50, {0, 0, 0}, {1, 0, 0}},
      {"matrix keys switch just after half-way, without blending",
       [](sframe_node& n) {
         // The same keys one tick later: a blend would give about x = 5, the switch gives 9.
         n.matrix_keys = {{0, mat4::translation(1, 0, 0)}, {100, mat4::translation(9, 0, 0)}};
       },
       51, {0, 0, 0}, {9, 0, 0}},
      {"matrix keys alone decide",
       [](sframe_node& n) {
         n.matrix_keys = {{0, mat4::translation(1, 0, 0)}};
         // Has to be ignored: with a matrix key present, the result is x = 1 and not (5, 5, 5).
         n.position_keys = {{0, {5, 5, 5}}};
       },
       0, {0, 0, 0}, {1, 0, 0}},
      {"scale, then rotation, then the file's translation",
       [&](sframe_node& n) {
         // The order shows in the result: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, 2)
         // and lifted to (0, 4, 2). Turning first would leave the x scale without effect and give
         // z = 1.
         n.scale_keys = {{0, {2, 1, 1}}};
         n.rotation_keys = {{0, quarter_y}};
       },
       0, {1, 0, 0}, {0, 4, 2}},
      {"key times above 2^31 count as negative",
       [](sframe_node& n) { n.position_keys = {{0, {1, 0, 0}}, {0x80000000u, {2, 0, 0}}}; }, 1e9f, {0, 0, 0},
       {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SHierarchy h;
    sframe_link link;
    // The nodes belong to the link, so the test holds plain pointers and deletes nothing.
    sframe_node* target = link.new_node();
    target->file_matrix = mat4::translation(0, 4, 0);
    // Deliberately not the file matrix: a height of 4 in the result must have come from
    // file_matrix through interpolate_keys().
    target->matrix = mat4::identity();
    sframe_node* anim = link.new_node();
    anim->target = target;
    c.keys(*anim);
    // Reads the keys of anim and writes the matrix of its target.
    h.interpolate_keys(anim, c.time);
    EXPECT_TRUE(near3(moved(*target, c.point), c.expected, 1e-4f)) << c.what;
  }
}

TEST(SHierarchyKeys, NodesWithoutTargetOrKeysLeaveTheFrameAlone) {
  SHierarchy h;
  sframe_link link;
  sframe_node* target = link.new_node();
  target->matrix = mat4::translation(3, 3, 3);
  sframe_node* no_keys = link.new_node();
  no_keys->target = target;
  // This one has a key but no target, so there is no matrix to write to and the call has to return
  // without following the null pointer.
  sframe_node* no_target = link.new_node();
  no_target->position_keys = {{0, {1, 1, 1}}};
  h.interpolate_keys(no_keys, 10);
  h.interpolate_keys(no_target, 10);
  EXPECT_TRUE(near3(target->matrix.position(), {3, 3, 3}));
}

// ---------------------------------------------------------------------------------------------
// Play

using SHierarchyPlay = scene_graph_test;

TEST_F(SHierarchyPlay, LoopsAndTriggersAdvanceTheTime) {
  struct play_case {
    const char* what;
    // A trigger distance of 0 makes the animation a loop. Above 0 the camera distance decides:
    // nearer than the trigger plays forward, farther plays back.
    float time, speed, trigger, camera;
    bool doors;
    int design;
    bool in_view;
    float expected;
  };
  // 0.5 s frames: 15 key units a frame at speed 30; the length is 4800.
  const play_case cases[] = {
      {"a loop advances", 100, 30, 0, 500, false, 0, true, 115},
      {"a loop wraps once at the end", 4790, 30, 0, 500, false, 0, true, 5},
      {"a negative speed wraps from below 0", 5, -30, 0, 500, false, 0, true, 4790},
      {"a near camera plays forward and stops short of the end", 4795, 30, 50, 40, false, 0, true, 4799.9f},
      {"a far camera plays back", 200, 30, 50, 60, false, 0, true, 185},
      {"a far camera stops at 0", 5, 30, 50, 60, false, 0, true, 0},
      {"open doors play forward whatever the distance", 200, 30, 50, 60, true, 0, true, 215},
      {"a design state holds loops", 100, 30, 0, 500, false, 0x101, true, 100},
      {"a design state without low bits does not", 100, 30, 0, 500, false, 0x100, true, 115},
      {"a design state leaves triggers running", 200, 30, 50, 40, false, 1, true, 215},
      {"out of view nothing moves", 100, 30, 0, 500, false, 0, false, 100},
  };
  // Saved here and put back after the loop, since the cases change it in the global application
  // object.
  const bool doors = g_app.doors_open;
  g_scene_proxie.frame_seconds = 0.5f;
  for (const auto& c : cases) {
    // A new node for each case, with no model loaded: the time advances without any frames to
    // move.
    SHierarchy h;
    h.animated = true;
    h.anim_length = 4800;
    h.anim_time = c.time;
    h.anim_speed = c.speed;
    h.trigger_distance = c.trigger;
    h.camera_distance = c.camera;
    h.in_view = c.in_view;
    g_app.doors_open = c.doors;
    g_scene_proxie.design_tool = c.design;
    h.frame_move();
    EXPECT_NEAR(h.anim_time, c.expected, 1e-3f) << c.what;
  }
  g_app.doors_open = doors;
}

TEST_F(SHierarchyPlay, ALongLoopTakesItsLengthOverTheSpeed) {
  // The speed is left at its default of 30, so 4800 ticks take 160 s.
  SHierarchy h;
  h.animated = true;
  h.anim_length = 4800;
  g_scene_proxie.frame_seconds = 0.5f;
  float previous = 0;
  int wraps = 0;
  for (int i = 0; i < 320; ++i) {  // 160 s
    h.frame_move();
    // A loop played forward can only fall back in time by wrapping.
    wraps += h.anim_time < previous;
    previous = h.anim_time;
  }
  EXPECT_EQ(wraps, 0);
  // 320 steps of 15 give exactly 4800. Reaching the length does not wrap yet; the next frame goes
  // to 4815 and wraps to 15.
  EXPECT_NEAR(h.anim_time, 4800, 1e-3f);
  h.frame_move();
  EXPECT_NEAR(h.anim_time, 15, 1e-3f);
}

// ---------------------------------------------------------------------------------------------
// Loading

using SHierarchyLoad = animated_model_test;

TEST_F(SHierarchyLoad, BuildsNodesMeshesKeysAndBounds) {
  tree.file("models/arm.x", swinging_arm());
  SHierarchy h;
  ASSERT_EQ(h.load("Models\\Arm.X"), gfx::ok);
  // The name is stored in lower case, whatever the caller wrote.
  EXPECT_EQ(h.name, "models\\arm.x");
  EXPECT_EQ(h.texture_folder, "models");
  EXPECT_FALSE(h.unlit);
  EXPECT_FLOAT_EQ(h.anim_length, 4800);
  ASSERT_NE(h.current_link, nullptr);
  // A first load leaves a single link, which is both the head of the list and the current one.
  EXPECT_EQ(h.links.get(), h.current_link);

  sframe_node* arm = h.current_link->find("Arm");
  ASSERT_NE(arm, nullptr);
  ASSERT_NE(h.current_link->animated_nodes, nullptr);
  // The animation points at the very node that the frame tree holds, so posing it moves that
  // frame.
  EXPECT_EQ(h.current_link->animated_nodes->target, arm);
  EXPECT_EQ(h.current_link->animated_nodes->position_keys.size(), 2u);
  EXPECT_TRUE(near3(arm->combined.position(), {0, 2, 0}));
  // The box covers the base and the arm two metres up.
  EXPECT_TRUE(near3(h.box_min, {-1, 0, -1}));
  // The arm mesh ends at y = 0.5 and its frame stands at 2, hence 2.5. The swing out to x = 10 is
  // not in the box, which stays at x = 1.
  EXPECT_TRUE(near3(h.box_max, {1, 2.5f, 1}));
  // The radius is measured from the node's origin to the farthest corner, about 2.87, not from the
  // middle of the box.
  EXPECT_FLOAT_EQ(h.radius, length(vec3{1, 2.5f, 1}));
}

TEST_F(SHierarchyLoad, TimesMoveTheFramesBeyondTheThreshold) {
  tree.file("arm.x", swinging_arm());
  SHierarchy h;
  ASSERT_EQ(h.load("arm.x"), gfx::ok);
  sframe_node* arm = h.current_link->find("Arm");
  h.set_time(2400);
  EXPECT_TRUE(near3(arm->combined.position(), {5, 2, 0}));
  // Changes of a hundredth or less are not applied.
  h.set_time(2400.008f);
  // The change is measured against the time last applied, not last asked for: this is 0.016 from
  // the previous request but 0.008 from 2400, so it is dropped as well.
  h.set_time(2399.992f);
  EXPECT_FLOAT_EQ(h.applied_time, 2400);
  // 4320 is nine tenths of 4800, so x = 9.
  h.set_time(4320);
  EXPECT_TRUE(near3(arm->combined.position(), {9, 2, 0}));
  // The combined matrices carry the node's own placement.
  h.set_position(100, 0, 0);
  // The node's 100 is added to the key's 9 without another set_time(): moving the node refreshes
  // the combined matrices.
  EXPECT_TRUE(near3(arm->combined.position(), {109, 2, 0}));
}

TEST_F(SHierarchyLoad, BadAnimationsEndThemselvesAndTheFileStillLoads) {
  // Three faults, one to a set: a repeated table, an unknown key type, and a target that is
  // defined further down in the file. Their key times of 900, 5000 and 200 would show in the
  // animation length if the refused tables were counted.
  const std::string text = std::string(header) + "Frame Base {\n" + mesh("M", {0, 0, 0}, {1, 1, 1}) +
                           "Frame Arm { }\n}\n"
                           "AnimationSet Faulty {\n"
                           // the second position table ends this animation; the first stays
                           " Animation Twice { { Arm }\n"
                           "  AnimationKey { 2; 1; 100;3;1,0,0;;; }\n"
                           "  AnimationKey { 2; 1; 900;3;2,0,0;;; } }\n"
                           "}\n"
                           "AnimationSet Unknown {\n"
                           " Animation Odd { { Arm } AnimationKey { 3; 1; 5000;3;1,2,3;;; } }\n"
                           "}\n"
                           "AnimationSet Early {\n"
                           " Animation Forward { { Later } AnimationKey { 2; 1; 200;3;0,0,0;;; } }\n"
                           "}\n"
                           "Frame Later { }\n";
  tree.file("faulty.x", text);
  SHierarchy h;
  ASSERT_EQ(h.load("faulty.x"), gfx::ok);
  // The faulty animations stay in the list as nodes, so their state can be checked below.
  sframe_link& link = *h.current_link;
  EXPECT_NE(link.find("Later"), nullptr);
  // Newest first: Forward, Odd, Twice.
  sframe_node* forward = link.animated_nodes;
  ASSERT_NE(forward, nullptr);
  sframe_node* odd = forward->next_animated;
  ASSERT_NE(odd, nullptr);
  sframe_node* twice = odd->next_animated;
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->next_animated, nullptr);

  EXPECT_EQ(twice->target, link.find("Arm"));
  // The key at 100 comes from the first table; the second, with its key at 900, was neither added
  // nor put in its place.
  ASSERT_EQ(twice->position_keys.size(), 1u);
  EXPECT_EQ(twice->position_keys[0].time, 100u);
  EXPECT_TRUE(odd->position_keys.empty() && odd->rotation_keys.empty() && odd->scale_keys.empty());
  EXPECT_EQ(forward->target, nullptr);  // looked up before the frame was read
  EXPECT_TRUE(forward->position_keys.empty());
  // Only keys actually read count towards the length.
  EXPECT_FLOAT_EQ(h.anim_length, 100);
  EXPECT_TRUE(logged("two key tables of type 2"));
  EXPECT_TRUE(logged("unknown key type 3"));
  EXPECT_TRUE(logged("no frame named Later"));
  // Time setting skips the animation without a target.
  h.set_time(50);
  // The single key at tick 100 also holds at tick 50, so the arm stands at x = 1.
  EXPECT_TRUE(near3(link.find("Arm")->matrix.position(), {1, 0, 0}));
}

TEST_F(SHierarchyLoad, AReloadReplacesTheModelAndAFailedOneKeepsIt) {
  tree.file("first.x", swinging_arm(1));
  tree.file("second.x", swinging_arm(3));
  // The face refers to vertex 7 in a mesh of three.
  tree.file("broken.x", std::string(header) + "Frame Base { Mesh Bad { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; } }\n");
  tree.file("garbage.x", "not a model");
  SHierarchy h;
  ASSERT_EQ(h.load("first.x"), gfx::ok);
  ASSERT_EQ(h.load("second.x"), gfx::ok);
  ASSERT_NE(h.links, nullptr);
  // The first model's link is gone; a reload does not add a second one to the list.
  EXPECT_EQ(h.links->next, nullptr);
  EXPECT_EQ(h.links.get(), h.current_link);
  EXPECT_EQ(h.name, "second.x");
  EXPECT_FLOAT_EQ(h.box_max.x, 3);

  // Taken before the failing loads, so that the same link, and not merely an equal one, can be
  // expected afterwards.
  sframe_link* kept = h.current_link;
  const vec3 box_max = h.box_max;
  // Three ways to fail: a mesh that does not hold together, a file that does not exist and a text
  // that is not a model at all. The old model must survive each of them.
  EXPECT_NE(h.load("broken.x"), gfx::ok);
  EXPECT_NE(h.load("missing.x"), gfx::ok);
  EXPECT_NE(h.load("garbage.x"), gfx::ok);
  EXPECT_EQ(h.current_link, kept);
  EXPECT_EQ(h.links->next, nullptr);
  EXPECT_EQ(h.name, "second.x");
  EXPECT_TRUE(near3(h.box_max, box_max));
  EXPECT_TRUE(logged("broken.x"));
  EXPECT_TRUE(logged("Failed to load missing.x: no such file"));
}

TEST_F(SHierarchyLoad, NightVariantsAndScrambledModels) {
  // The "_n" file is loaded and drawn unlit; the node keeps the name asked for.
  tree.file("models/boat.x", swinging_arm(1));
  // The arm lengths differ from file to file and end up in box_max.x, so 1, 2 and 4 tell which
  // file was read.
  tree.file("models/boat_n.x", swinging_arm(2));
  // A model that exists only scrambled is restored for the load.
  tree.file("models/crate.xx", file_util::scramble(swinging_arm(4)));
  // Without a crate_n.x beside it the crate stays lit, while the boat turns unlit.
  SHierarchy night, crate;
  ASSERT_EQ(night.load("models\\boat.x"), gfx::ok);
  EXPECT_TRUE(night.unlit);
  EXPECT_EQ(night.name, "models\\boat.x");
  EXPECT_FLOAT_EQ(night.box_max.x, 2);
  ASSERT_EQ(crate.load("models\\crate.x"), gfx::ok);
  EXPECT_FALSE(crate.unlit);
  EXPECT_EQ(crate.name, "models\\crate.x");
  // Name and folder follow the path asked for, not the scrambled file that was read.
  EXPECT_EQ(crate.texture_folder, "models");
  EXPECT_FLOAT_EQ(crate.box_max.x, 4);
}

TEST_F(SHierarchyLoad, MaterialsAndTheGreyDefault) {
  // Plain has no material list. Dark has one whose diffuse alpha is 0 and whose two faces both use
  // material 0.
  const std::string text = std::string(header) +
                           "Frame F {\n" +
                           mesh("Plain", {0, 0, 0}, {1, 1, 1}) +
                           mesh("Dark", {0, 0, 0}, {1, 1, 1},
                                " MeshMaterialList { 1; 2; 0, 0;;\n"
                                "  Material { 0.2;0.3;0.4;0;; 5; 0;0;0;; 0;0;0;; } }\n") +
                           "}\n";
  tree.file("m.x", text);
  SHierarchy h;
  ASSERT_EQ(h.load("m.x"), gfx::ok);
  sframe_node* f = h.current_link->find("F");
  ASSERT_NE(f, nullptr);
  // Newest first.
  sframe_mesh* dark = f->meshes.get();
  ASSERT_NE(dark, nullptr);
  sframe_mesh* plain = dark->next.get();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dark->name, "Dark");
  ASSERT_EQ(dark->material_count, 1u);
  // Ambient follows diffuse; a clear material keeps a trace of alpha.
  EXPECT_FLOAT_EQ(dark->materials[0].ambient.b, 0.4f);
  // Alpha 0 in the file becomes 0.01.
  EXPECT_FLOAT_EQ(dark->materials[0].diffuse.a, 0.01f);
  // A mesh without a list still gets one material, grey at 0.5 and without a texture, so it has a
  // subset to draw.
  ASSERT_EQ(plain->material_count, 1u);
  EXPECT_FLOAT_EQ(plain->materials[0].diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(plain->materials[0].specular.g, 0.5f);
  EXPECT_EQ(plain->textures[0], nullptr);
}

// ---------------------------------------------------------------------------------------------
// Drawing

class SHierarchyDraw : public animated_model_test {
 protected:
  // A model 20 m ahead of the camera, with one material of the given alpha, textured or not.
  void make(float alpha, bool textured) {
    // The two closing braces end the material and the list that the mesh text below opens. The
    // texture entry has to come before them, inside the material.
    std::string material = "  Material { 1;1;1;" + num(alpha) + ";; 0; 0;0;0;; 0;0;0;; " +
                           (textured ? std::string("TextureFilename { \"skin.bmp\"; } ") : "") + "} }\n";
    if (textured) {
      // A white 2 by 2 image. It has to be on disk before load(), which looks for the model's
      // textures.
      std::vector<std::uint32_t> px(4, 0xFFFFFFFF);
      std::vector<std::uint8_t> bytes;
      // A failed ASSERT leaves make() only, so the calling test goes on and reports its own
      // failures too.
      ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, px.data(), 2, 2, bytes));
      tree.file("skin.bmp", std::string(bytes.begin(), bytes.end()));
    }
    tree.file("a.x", std::string(header) + "Frame F {\n" +
                         mesh("M", {0, 0, 0}, {1, 1, 1}, " MeshMaterialList { 1; 2; 0, 0;;\n" + material) + "}\n");
    ASSERT_EQ(h->load("a.x"), gfx::ok);
    h->set_position(0, 0, 20);
    // Whatever loading sent to the device is dropped, so the counts cover render() alone.
    record().clear_log();
  }
  int draws() { return count_prefix("draw_indexed_primitive "); }
  std::unique_ptr<SHierarchy> h = std::make_unique<SHierarchy>();
};

TEST_F(SHierarchyDraw, PassesAndFiltersChooseTheDraws) {
  struct draw_case {
    const char* what;
    float alpha;
    bool textured;
    // Pass 3 is the main pass and 2 the one with caustics. Filter 0 lets everything through, 1
    // opaque subsets and 2 translucent ones.
    int pass, filter;
    bool above_water;
    int draws;
    bool caustic, glass;
  };
  const draw_case cases[] = {
      {"opaque, main pass", 1, true, 3, 0, true, 1, false, false},
      {"opaque skipped by the translucent-only filter", 1, true, 3, 2, true, 0, false, false},
      {"translucent skipped by the opaque-only filter", 0.5f, true, 3, 1, true, 0, false, false},
      {"translucent drawn by the translucent-only filter", 0.5f, true, 3, 2, true, 1, false, false},
      {"caustics draw the subset again, added", 1, true, 2, 0, true, 2, true, false},
      {"an untextured clear material reflects as glass", 0.5f, false, 3, 0, true, 1, false, true},
      {"no glass in the underwater light", 0.5f, false, 3, 0, false, 1, false, false},
  };
  // These two belong to the application object and are put back at the end.
  const int pass = g_app.render_pass;
  const bool above = g_app.above_water_light;
  gfx::device& d = *g_app.device;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // make() loads into the node that is there, so each case gets a new one first.
    h = std::make_unique<SHierarchy>();
    make(c.alpha, c.textured);
    g_app.render_pass = c.pass;
    g_scene_proxie.subset_filter = c.filter;
    g_app.above_water_light = c.above_water;
    h->render();
    // The caustic case counts two draws: the subset itself and the same subset again for the added
    // light.
    EXPECT_EQ(draws(), c.draws);
    EXPECT_EQ(count("render_state 20 2"), c.caustic ? 1 : 0);          // added over the subset
    EXPECT_EQ(count("stage_state 0 1 14"), c.glass ? 1 : 0);           // blended by the factor alpha
    EXPECT_EQ(count("render_state 143 1"), 1);                          // normals kept unit length
    // Everything the draw changed is set back.
    if (c.caustic) {
      // The added pass uses its own blend factors and fog colour. If they stayed set, whatever is
      // drawn next would be added to the picture too.
      EXPECT_EQ(d.render_state(gfx::rs::src_blend), gfx::blend::src_alpha);
      EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
      EXPECT_EQ(d.render_state(gfx::rs::fog_color), g_app.fog_color);
    }
    EXPECT_EQ(d.texture_stage_state(0, gfx::tss::color_op), gfx::texop::modulate);
    // 0 here although the log shows a 1 above: normalizing is switched on for the draw and off
    // again after it.
    EXPECT_EQ(d.render_state(gfx::rs::normalize_normals), 0u);
    EXPECT_EQ(d.texture_stage_state(0, gfx::tss::texture_transform_flags), gfx::ttf::disable);
    EXPECT_EQ(d.texture_stage_state(0, gfx::tss::texcoord_index), 0u);
  }
  g_app.render_pass = pass;
  g_app.above_water_light = above;
  // Back to no filter, so that later tests draw opaque and translucent subsets alike.
  g_scene_proxie.subset_filter = 0;
}

TEST_F(SHierarchyDraw, AnimatedFramesAreDrawnWhereTheKeysPutThem) {
  tree.file("arm.x", swinging_arm());
  ASSERT_EQ(h->load("arm.x"), gfx::ok);
  h->set_position(0, 0, 20);
  h->set_time(2400);
  record().clear_log();
  h->render();
  // The arm's world transform: its key position on top of the node's.
  const mat4 arm = mat4::translation(5, 2, 20);
  char line[512];
  // Transform 256 is Direct3D's world matrix. The text is compared as a whole, so the numbers must
  // be printed with %g in row order, just as the recording device writes them.
  std::snprintf(line, sizeof line, "set_transform 256 %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", arm.m[0][0],
                arm.m[0][1], arm.m[0][2], arm.m[0][3], arm.m[1][0], arm.m[1][1], arm.m[1][2], arm.m[1][3], arm.m[2][0],
                arm.m[2][1], arm.m[2][2], arm.m[2][3], arm.m[3][0], arm.m[3][1], arm.m[3][2], arm.m[3][3]);
  EXPECT_EQ(count(line), 1);
  // One draw for the base and one for the arm, as either mesh has a single material.
  EXPECT_EQ(draws(), 2);
  // Unlit models switch lighting off around their draw; near cameras see nothing.
  h->unlit = true;
  record().clear_log();
  h->render();
  // Off once and on again once: the switch surrounds the whole model and not each mesh, or there
  // would be two of either.
  EXPECT_EQ(count("render_state 137 0"), 1);
  EXPECT_EQ(count("render_state 137 1"), 1);
  // The model is 20 m away, nearer than the 50 m from which it may be drawn.
  h->min_draw_distance = 50;
  record().clear_log();
  h->render();
  EXPECT_EQ(draws(), 0);
}

// ---------------------------------------------------------------------------------------------
// Ray test

class SHierarchyRay : public scene_graph_test {
 protected:
  // A tall thin object: box (-1, 0, -1) .. (1, 10, 1) at a position.
  static void place(SHierarchy& h, vec3 at) {
    // No mesh is loaded: the ray test works from the position, box and radius alone.
    h.set_position(at.x, at.y, at.z);
    h.box_min = {-1, 0, -1};
    h.box_max = {1, 10, 1};
    h.radius = 10;
  }
};

TEST_F(SHierarchyRay, RaysMeetTheCrossedPlanesOnly) {
  SHierarchy h;
  place(h, {0, 0, 0});
  frame* hit = nullptr;
  float d = 0;
  // Straight down inside the box, parallel to both planes: within the radius, yet a miss.
  EXPECT_FALSE(h.hit_ray({0, -1, 0}, {0.5f, 20, 0.5f}, hit, d));
  // A miss leaves the caller's pointer as it was, which is why hit is cleared before each further
  // ray.
  EXPECT_EQ(hit, nullptr);
  // Across the planes.
  ASSERT_TRUE(h.hit_ray({0, 0, 1}, {0.5f, 5, -20}, hit, d));
  EXPECT_EQ(hit, &h);
  // The ray meets the plane z = 0 after 20 m and d holds -20, whereas pick_distance in the nearest
  // mode is positive.
  EXPECT_NEAR(d, -20, 1e-4f);
  // The normal faces back along the ray, here towards -z for a ray going +z.
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {0, 0, -1}));
  // From behind the other way round: the planes are double-sided.
  hit = nullptr;
  ASSERT_TRUE(h.hit_ray({-1, 0, 0}, {20, 5, 0.5f}, hit, d));
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {1, 0, 0}));
  // Planes behind the origin are no hit.
  hit = nullptr;
  EXPECT_FALSE(h.hit_ray({0, 0, 1}, {0.5f, 5, 20}, hit, d));
  EXPECT_EQ(hit, nullptr);
  // Beyond the radius nothing is tested.
  hit = nullptr;
  // The ray passes 30 m to the side of a node whose radius is 10.
  EXPECT_FALSE(h.hit_ray({0, 0, 1}, {30, 5, -20}, hit, d));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(SHierarchyRay, TheNormalTurnsWithTheNodeWhileThePlanesDoNot) {
  SHierarchy h;
  place(h, {0, 0, 0});
  h.set_orientation(1.5707963f, 0, 0);
  frame* hit = nullptr;
  float d = 0;
  ASSERT_TRUE(h.hit_ray({0, 0, 1}, {0.5f, 5, -20}, hit, d));
  EXPECT_NEAR(d, -20, 1e-4f);
  // The unturned normal is (0, 0, -1), and the node's quarter turn carries it to (-1, 0, 0). The
  // ray still met the plane z = 0 as if the node had not been turned; had the planes turned along,
  // the normal would face the ray.
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {-1, 0, 0}));
}

TEST_F(SHierarchyRay, NearestModeKeepsTheNearestWhateverTheOrder) {
  SHierarchy near_one, far_one;
  place(near_one, {0, 0, 10});
  place(far_one, {0, 0, 30});
  g_scene_proxie.pick_nearest = true;
  // The best distance so far is kept here between calls, so it has to start out larger than any
  // hit before a new pick begins.
  g_scene_proxie.pick_distance = 1000000;
  frame* hit = nullptr;
  float d = 0;
  const vec3 origin{0.5f, 5, 0}, dir{0, 0, 1};
  far_one.hit_ray(dir, origin, hit, d);
  EXPECT_EQ(hit, &far_one);
  near_one.hit_ray(dir, origin, hit, d);
  // Asked again after the nearer one: its 30 m no longer beat the 10 m already kept, so hit must
  // stay with near_one.
  far_one.hit_ray(dir, origin, hit, d);
  EXPECT_EQ(hit, &near_one);
  EXPECT_NEAR(g_scene_proxie.pick_distance, 10, 1e-4f);
}
