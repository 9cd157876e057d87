#include "scene_graph/hierarchy.h"

#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "support/model_fixture.h"
#include "world/scene_proxie.h"

namespace {

std::string triangle(const char* name) { return x_mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}}, {x_subset{}}, {}, name); }

std::string matrix(const char* values) { return std::string("FrameTransformMatrix { ") + values + ";; }\n"; }

// A body frame with its transform and mesh and two wheel frames, each with a mesh.
std::string car_x() {
  return x_file("Frame Body {\n" + matrix("1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1") + triangle("BodyMesh") +
                "Frame Wheel_L {\n" + matrix("1,0,0,0, 0,1,0,0, 0,0,1,0, -1,0,0,1") + triangle("") + "}\n" +
                "Frame Wheel_R {\n" + matrix("1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1") + triangle("") + "}\n}\n");
}

mesh* mesh_child(frame* f, int i) {
  if (!f || i >= f->child_count) return nullptr;
  frame* c = f->children[static_cast<std::size_t>(i)];
  return c && c->type == frame::type_mesh ? static_cast<mesh*>(c) : nullptr;
}

using Hierarchy = model_test;

TEST_F(Hierarchy, FramesBecomeMeshNodesWithNamesTransformsAndMeshes) {
  tree().file("cars/car.x", car_x());
  hierarchy h;
  ASSERT_TRUE(h.load("Cars\\Car.X"));
  EXPECT_EQ(h.name, "cars\\car.x");
  EXPECT_EQ(h.texture_folder, "cars");
  ASSERT_EQ(h.child_count, 1);
  mesh* body = mesh_child(&h, 0);
  ASSERT_NE(body, nullptr);
  // A Frame's own Mesh object names the node last.
  EXPECT_EQ(body->name, "bodymesh");
  EXPECT_TRUE(near3(body->local.position(), {0, 2, 0}));
  EXPECT_EQ(body->material_count, 1u);
  ASSERT_EQ(body->child_count, 2);
  mesh* left = mesh_child(body, 0);
  mesh* right = mesh_child(body, 1);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->name, "wheel_l");
  EXPECT_EQ(right->name, "wheel_r");
  EXPECT_TRUE(near3(right->world.position(), {1, 2, 0}));
  for (const mesh* m : {body, left, right}) {
    EXPECT_EQ(m->owner, &h);
    EXPECT_TRUE(m->owned);
  }
  // The bounds cover the whole tree.
  EXPECT_GE(h.radius, length(vec3{2, 2, 0}));

  EXPECT_EQ(h.find_mesh("WHEEL", "_r"), left);
  EXPECT_EQ(h.find_mesh("Wheel_R"), right);
  EXPECT_EQ(h.find_mesh("wheel", "wheel"), nullptr);
  EXPECT_EQ(h.find_mesh("door"), nullptr);
}

TEST_F(Hierarchy, FindMeshSkipsNodesOfOtherKinds) {
  hierarchy h;
  frame* plain = nullptr;
  ASSERT_TRUE(create_frame(&h, plain, "door_frame"));
  mesh* door = nullptr;
  ASSERT_EQ(create_mesh(&h, door), gfx::ok);
  door->set_name("door_mesh");
  EXPECT_EQ(h.find_mesh("DOOR"), door);
}

TEST_F(Hierarchy, TransformsOfAnotherSizeAreIgnored) {
  // The file's own declaration gives the transform a 17th value.
  const std::string text = x_file(
      "template FrameTransformMatrix {\n <F6F23F41-7686-11cf-8F52-0040333594A3>\n Matrix4x4 frameMatrix;\n FLOAT extra;\n}\n"
      "Frame Odd {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,5,5,1;; 7; }\n" +
      triangle("") + "}\n");
  tree().file("odd.x", text);
  hierarchy h;
  ASSERT_TRUE(h.load("odd.x")) << g_app.log_text;
  ASSERT_EQ(h.child_count, 1);
  EXPECT_EQ(h.children[0]->local, mat4::identity());
}

TEST_F(Hierarchy, LightModesSetBeforeLoadingReachEveryNode) {
  tree().file("car.x", car_x());
  hierarchy h;
  h.set_light_modes(true, false);
  ASSERT_TRUE(h.load("car.x"));
  mesh* body = mesh_child(&h, 0);
  ASSERT_NE(body, nullptr);
  for (const mesh* m : {body, mesh_child(body, 0), mesh_child(body, 1)}) {
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->self_lit);
    EXPECT_TRUE(m->special);
  }
}

TEST_F(Hierarchy, ATopLevelMeshLoadsIntoTheNodeItself) {
  tree().file("single.x", x_file(triangle("Plate")));
  hierarchy h;
  ASSERT_TRUE(h.load("single.x"));
  EXPECT_EQ(h.child_count, 0);
  EXPECT_EQ(h.material_count, 1u);
  EXPECT_EQ(h.name, "plate");
  // Releasing the children keeps the node's own mesh.
  h.release_children();
  EXPECT_EQ(h.material_count, 1u);
}

TEST_F(Hierarchy, FailuresAreReported) {
  // A face that names a missing vertex: the only mesh of the file cannot be read.
  const std::string broken_mesh = "Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,9;; }\n";
  tree().file("dangling.x", x_file("Frame Body {\n" + triangle("") + "{ Elsewhere }\n}\n"));
  tree().file("garbage.x", "xof 0303txt 0032\nFrame Body { 12 }\n");
  tree().file("unreadable.x", x_file("Frame Body {\n" + broken_mesh + "}\n"));
  tree().file("empty.x", x_file("Frame Body {\n}\n"));
  struct failure_case {
    const char* file;
    int children;        // nodes under the hierarchy afterwards
    bool bounds_computed;  // a node at the origin without geometry has no extent either
    const char* log;     // a line the log must hold, or null
  };
  const failure_case cases[] = {
      {"missing.x", 0, false, nullptr},
      {"garbage.x", 0, false, "Cannot read the model"},
      {"dangling.x", 1, false, "refers to a missing"},
      {"unreadable.x", 1, false, "holds no mesh that loads"},
      {"empty.x", 1, false, "holds no mesh that loads"},
  };
  for (const auto& c : cases) {
    g_app.log_text.clear();
    hierarchy h;
    EXPECT_FALSE(h.load(c.file)) << c.file;
    EXPECT_NE(g_app.log_text.find(c.file), std::string::npos) << c.file << " has no log line";
    EXPECT_EQ(h.child_count, c.children) << c.file;
    EXPECT_EQ(h.radius > 0, c.bounds_computed) << c.file;
    if (c.log) {
      EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << c.file << ": " << g_app.log_text;
    }
  }
}

// Exporters often write meshes without a material list: they load in the default grey, and a
// mesh that cannot be read does not fail the rest of the tree.
TEST_F(Hierarchy, MeshesWithoutMaterialsLoadInTheDefaultGrey) {
  const std::string no_material =
      x_file("Frame Body {\n" + triangle("") + "Frame Wheel {\n" +
             x_mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}}, {}) + "}\n" +
             "Frame Door {\nMesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,9;; }\n}\n}\n");
  tree().file("no_material.x", no_material);
  hierarchy h;
  g_app.log_text.clear();
  ASSERT_TRUE(h.load("no_material.x"));
  mesh* body = mesh_child(&h, 0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->material_count, 1u);
  ASSERT_EQ(body->child_count, 2);
  const mesh* wheel = mesh_child(body, 0);
  ASSERT_NE(wheel, nullptr);
  ASSERT_EQ(wheel->material_count, 1u);
  EXPECT_FLOAT_EQ(wheel->materials[0].diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(wheel->materials[0].diffuse.a, 1.0f);
  EXPECT_EQ(wheel->textures[0], nullptr);
  // The door's mesh is unreadable: its node stays empty and the log names it.
  const mesh* door = mesh_child(body, 1);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->material_count, 0u);
  EXPECT_NE(g_app.log_text.find("Cannot read the mesh"), std::string::npos) << g_app.log_text;
  // ... and the file it lies in.
  EXPECT_NE(g_app.log_text.find("Failed to load no_material.x: not every mesh in it could be read"), std::string::npos)
      << g_app.log_text;
  EXPECT_GT(h.radius, 0);
}

TEST_F(Hierarchy, ReferencedFramesAreNotMadeAgain) {
  // A frame that names its own parent would otherwise nest without end.
  tree().file("loop.x", x_file("Frame Top {\n" + triangle("") + "Frame Inner {\n" + triangle("") + "{ Top }\n}\n}\n"));
  hierarchy h;
  ASSERT_TRUE(h.load("loop.x"));
  ASSERT_EQ(h.child_count, 1);
  ASSERT_EQ(h.children[0]->child_count, 1);
  EXPECT_EQ(h.children[0]->children[0]->child_count, 0);
}

TEST_F(Hierarchy, ChildrenStandOnTheGround) {
  tree().file("car.x", car_x());
  hierarchy h;
  ASSERT_TRUE(h.load("car.x"));
  // Make the wheels direct children, as a scenery group is laid out.
  mesh* body = mesh_child(&h, 0);
  ASSERT_NE(body, nullptr);
  h.scale(1, 2, 1);
  h.set_position(10, 50, 0);
  g_scene_proxie.terrain_query = [](float x, float) { return x; };
  const float before = body->get_y();
  h.place_on_ground = false;
  h.place_children_on_ground();
  EXPECT_FLOAT_EQ(body->get_y(), before);
  h.place_on_ground = true;
  h.place_children_on_ground();
  EXPECT_NEAR(body->get_y(), body->get_x(), 1e-4f);
}

}  // namespace
