// The scene graph linked with the layers below it and nothing above: the application services'
// globals are defined here, and the graph answers from its blank world. A link failure of this
// program means a lower layer has come to need a higher one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/d3d_app.h"
#include "app_globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/graph_world.h"
#include "scene_graph/shared_meshes.h"

namespace {

TEST(SceneGraphAlone, TheBlankWorldIsStillWaterOverTheSeaBed) {
  graph_world& w = *g_graph_world;
  w.origin_y = 3;
  float ground = 0, water = 0;
  w.terrain_height(10, 20, ground);
  w.water_height(10, 20, water);
  EXPECT_FLOAT_EQ(ground, w.outside_depth - 3);
  EXPECT_FLOAT_EQ(water, w.water_level - 3);
  float ceiling_ground = 1;
  EXPECT_FALSE(w.object_height_at(0, 0, ceiling_ground, nullptr));
  EXPECT_EQ(w.pool_texture(w.alloc_pool_texture()), nullptr);
  w.origin_y = 0;
}

TEST(SceneGraphAlone, ATreeMovesWithItsParentAndTheOriginShift) {
  frame* root = nullptr;
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(nullptr, root, "root"));
  ASSERT_TRUE(create_frame(root, child, "child"));
  root->set_position(1, 2, 3);
  child->set_position(10, 0, 0);
  root->update_world();
  EXPECT_FLOAT_EQ(child->get_position().x, 11);

  g_graph_world->shift_scene = [root](float dx, float dy, float dz) {
    const vec3 p = root->get_position();
    root->set_position(p.x + dx, p.y + dy, p.z + dz);
    root->update_world();
  };
  g_graph_world->move_origin(1, 0, 0);
  EXPECT_FLOAT_EQ(g_graph_world->origin_x, 1);
  EXPECT_FLOAT_EQ(child->get_position().x, 10);
  g_graph_world->shift_scene = nullptr;
  g_graph_world->origin_x = 0;
  EXPECT_TRUE(delete_frame(root));
}

TEST(SceneGraphAlone, TheModelCacheIsTheGraphsOwnTable) {
  EXPECT_NE(g_shared_meshes, nullptr);
  EXPECT_EQ(g_shared_meshes->model_count, 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  g_app.log_file_name.clear();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
