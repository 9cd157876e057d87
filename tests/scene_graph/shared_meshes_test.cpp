#include "scene_graph/shared_meshes.h"

#include <gtest/gtest.h>

#include "scene_graph/mesh.h"
#include "support/model_fixture.h"
#include "scene/scene.h"

namespace {

class SharedMeshes : public model_test {
 protected:
  // The tests count the program's table and fake it full: they start from an empty one (a mesh
  // another test left cached would be counted, or dropped undeleted when the count is faked back).
  void SetUp() override {
    model_test::SetUp();
    clear_shared_meshes();
  }
  void TearDown() override {
    clear_shared_meshes();
    model_test::TearDown();
  }
};

TEST_F(SharedMeshes, OneMeshAName) {
  tree().file("tree.x", x_file(x_mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}})));
  mesh *a = nullptr, *b = nullptr, *c = nullptr;
  load_shared_mesh(a, "tree.x");
  load_shared_mesh(b, "tree.x");
  load_shared_mesh(c, "TREE.x");  // the name as asked for is the key
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a->material_count, 1u);
  EXPECT_FALSE(a->owned);
  EXPECT_EQ(g_scene.model_count, 2);
  // Users give it back without deleting it.
  release_shared_mesh(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(g_scene.models[0], a);

  mesh* missing = nullptr;
  load_shared_mesh(missing, "missing.x");
  ASSERT_NE(missing, nullptr);  // empty, but a mesh
  EXPECT_EQ(missing->material_count, 0u);
}

TEST_F(SharedMeshes, AFullTableLoadsUnsharedMeshesThatUsersDelete) {
  tree().file("tree.x", x_file(x_mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}})));
  g_scene.model_count = scene::model_capacity;
  mesh *a = nullptr, *b = nullptr;
  load_shared_mesh(a, "tree.x");
  load_shared_mesh(b, "tree.x");
  g_scene.model_count = 0;
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->owned);
  EXPECT_EQ(a->material_count, 1u);
  release_shared_mesh(a);
  release_shared_mesh(b);
  EXPECT_EQ(a, nullptr);
}

}  // namespace
