/*
 * Follows an array of mesh instances from load to drawing and picking, with the device calls read
 * back from a log. Loading scatters the instances within the spread, sets them on the ground and
 * may drop those under water. An update sorts them by depth into the draw order, at most every so
 * often, and rendering draws far ones as quads and near ones as models. Swaying and ray hits are
 * tested after a render, which has sorted the instances and set how many are drawn.
 */
#include "scene_graph/mesh_array.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "support/model_fixture.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "scene_graph/shared_meshes.h"

namespace {

// Gives each test a one-triangle bush.x and keeps three settings of the global g_scene_proxie that
// tests change. They are put back in TearDown, and the shared meshes are cleared before the base
// class tears down what it set up.
class MeshArray : public model_test {
 protected:
  void SetUp() override {
    model_test::SetUp();
    tree().file("bush.x", x_file(x_mesh({{0, 0, 0}, {0, 2, 0}, {1, 0, 0}}, {{0, 1, 2}})));
    saved_complexity_ = g_scene_proxie.array_complexity;
    saved_now_ = g_scene_proxie.now_ms;
    saved_water_ = g_scene_proxie.water_level;
  }
  void TearDown() override {
    g_scene_proxie.array_complexity = saved_complexity_;
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.water_level = saved_water_;
    clear_shared_meshes();
    model_test::TearDown();
  }
  float saved_complexity_ = 0;
  std::int32_t saved_now_ = 0;
  float saved_water_ = 0;
};

TEST_F(MeshArray, InstancesUnderWaterAreDropped) {
  g_scene_proxie.water_level = 0;
  float lowering = -1;
  // Dry land east of x = 0, sea bed west of it.
  g_scene_proxie.terrain_lowered_query = [&lowering](float x, float, float l) {
    lowering = l;
    return x >= 0 ? 5.0f : -5.0f;
  };
  for (bool skip : {false, true}) {
    // The same seed in both rounds scatters the instances alike, so the difference in count comes
    // from skip_under_water alone.
    seed_rand15(3);
    mesh_array a;
    a.count = 200;
    a.height = 4;
    a.skip_under_water = skip;
    a.set_position(0, 1, 0);
    ASSERT_TRUE(a.load("bush.x"));
    EXPECT_EQ(a.name, "bush.x");
    // The array hands its own height to the query as the lowering.
    EXPECT_FLOAT_EQ(lowering, 4);
    if (!skip) {
      EXPECT_EQ(a.count, 200);
      continue;
    }
    // About half of the 200 fall west of x = 0, where the ground at -5 is below the water at 0.
    // The wide bounds leave room for the random scatter.
    EXPECT_LT(a.count, 150);
    EXPECT_GT(a.count, 50);
    for (int i = 0; i < a.count; ++i) {
      const vec3& p = a.positions[static_cast<std::size_t>(i)];
      EXPECT_GE(p.x, 0);
      EXPECT_FLOAT_EQ(p.y, 4);  // ground 5, node at 1
      EXPECT_LE(std::fabs(p.z), a.spread);
    }
    // The box of the instances, raised by their height; the radius is its diagonal.
    EXPECT_GE(a.box_min.x, 0);
    EXPECT_FLOAT_EQ(a.box_min.y, 4);
    EXPECT_FLOAT_EQ(a.box_max.y, 8);
    EXPECT_FLOAT_EQ(a.radius, length(a.box_max - a.box_min));
  }
}

TEST_F(MeshArray, FarArraysSortLessOften) {
  mesh_array a;
  a.count = 10;
  a.set_position(0, 0, 300);
  ASSERT_TRUE(a.load("bush.x"));
  g_scene_proxie.now_ms = 10000;
  a.update_instances();
  // The sort at 10000 allows the next at 10200, but at 300 m the 500 ms rule holds as well: 10400
  // and 10499 come too early, 10501 does not. Counted from there, 10900 is 399 ms on and waits,
  // 11002 is 501 ms on and sorts.
  ASSERT_EQ(a.next_sort_time, 10200);
  struct sort_case {
    std::int32_t now;
    bool sorts;
  };
  // 300 m away: a new order at most once every 500 ms.
  const sort_case cases[] = {{10400, false}, {10499, false}, {10501, true}, {10900, false}, {11002, true}};
  for (const auto& c : cases) {
    g_scene_proxie.now_ms = c.now;
    // A sort moves next_sort_time, so a change in it is the sign that one took place.
    const std::int32_t before = a.next_sort_time;
    a.update_instances();
    EXPECT_EQ(a.next_sort_time != before, c.sorts) << c.now;
  }
}

TEST_F(MeshArray, FarInstancesAreQuadsNearOnesModelsFarthestFirst) {
  g_scene_proxie.array_complexity = 1;
  g_scene_proxie.dense_distance = 100;
  place_view({0, 0, -50});
  seed_rand15(11);
  mesh_array a;
  a.count = 40;
  a.spread = 150;
  a.sway = false;
  ASSERT_TRUE(a.load("bush.x"));
  clear_device_log();
  g_app.render_pass = 3;
  a.render();
  ASSERT_EQ(a.drawn, 40);
  int far = 0, near_visible = 0;
  for (int k = 0; k < a.drawn; ++k) {
    const auto& e = a.order[static_cast<std::size_t>(k)];
    if (k > 0) {
      EXPECT_GE(a.order[static_cast<std::size_t>(k - 1)].depth, e.depth);
    }
    EXPECT_FLOAT_EQ(e.depth, a.positions[static_cast<std::size_t>(e.index)].z + 50);
    // Far instances are counted whether or not they are in view, near ones only when a sphere of
    // radius 10 around them is visible.
    if (e.depth >= 100)
      ++far;
    else if (a.is_sphere_visible(a.positions[static_cast<std::size_t>(e.index)], 10))
      ++near_visible;
  }
  // Both kinds must occur, or the counts below could agree at zero and prove nothing.
  ASSERT_GT(far, 0);
  ASSERT_GT(near_visible, 0);
  EXPECT_EQ(count_calls("draw_primitive_from_memory 4 2 24"), far);
  EXPECT_EQ(count_calls("draw_indexed_primitive "), near_visible);
  // The quads' states are put back before the models draw.
  EXPECT_EQ(count_calls("render_state 24 8"), 1);
  EXPECT_EQ(count_calls("render_state 24 1"), 1);
}

TEST_F(MeshArray, SwayStepsLikeAnOscillator) {
  g_scene_proxie.array_complexity = 1;
  mesh_array a;
  a.count = 3;
  ASSERT_TRUE(a.load("bush.x"));
  g_scene_proxie.now_ms = 10000;
  a.render();  // sorted once: every instance is drawn
  const float x0 = a.sway_position[0], v0 = a.sway_velocity[0];
  // The velocity is stepped first and the position then uses the new velocity, which keeps the
  // swing from growing. With x0 = 1, v0 = 0 and k = 0.1 the velocity becomes -0.1 and the position
  // 0.99.
  const float k = g_scene_proxie.frame_seconds * a.sway_rate;
  a.frame_move();
  EXPECT_FLOAT_EQ(a.sway_velocity[0], v0 - k * x0);
  EXPECT_FLOAT_EQ(a.sway_position[0], x0 + k * (v0 - k * x0));
  g_app.paused = true;
  a.frame_move();
  g_app.paused = false;
  EXPECT_FLOAT_EQ(a.sway_velocity[0], v0 - k * x0);
}

TEST_F(MeshArray, RaysHitTheInstanceQuads) {
  g_scene_proxie.array_complexity = 1;
  mesh_array a;
  a.count = 1;
  // No spread puts the single instance at the node itself, 20 m ahead of the ray.
  a.spread = 0;
  a.set_position(0, 0, 20);
  ASSERT_TRUE(a.load("bush.x"));
  a.render();
  frame* hit = nullptr;
  float value = 0;
  ASSERT_TRUE(a.hit_ray({0, 0, 1}, {1, 5, 0}, hit, value));
  EXPECT_EQ(hit, &a);
  // The value is the negated distance to the quad. The second ray, at a height of 15, passes over
  // it and leaves hit null.
  EXPECT_FLOAT_EQ(value, -20);
  hit = nullptr;
  EXPECT_FALSE(a.hit_ray({0, 0, 1}, {1, 15, 0}, hit, value));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(MeshArray, UnderWaterTheQuadsGoThroughTheObjectShaders) {
  // The object shaders must exist before the test asks objects_vertex_shader for its id.
  load_effects();
  g_scene_proxie.array_complexity = 1;
  g_scene_proxie.dense_distance = 0;  // every instance is far
  mesh_array a;
  a.count = 5;
  a.set_position(0, 0, 300);
  ASSERT_TRUE(a.load("bush.x"));
  g_app.render_pass = 2;
  clear_device_log();
  a.render();
  const std::string objects = "set_vertex_shader #" + std::to_string(g_scene_proxie.objects_vertex_shader->id());
  // The shader is bound once for the whole array, while the constants and the draw are repeated
  // for each of the 5 instances.
  EXPECT_EQ(count_calls(objects), 1);
  EXPECT_EQ(count_calls("set_vertex_shader_constant_f 12 4"), 5);
  EXPECT_EQ(count_calls("set_vertex_shader_constant_f 17 1"), 5);  // the caustic blur by depth
  EXPECT_EQ(count_calls("draw_primitive_from_memory 4 2 24"), 5);
  // The fixed-function states come back for whatever draws next.
  EXPECT_GE(count_calls("set_texture 2 #0"), 1);
  EXPECT_EQ(count_calls("set_vertex_shader #0"), 1);
  EXPECT_EQ(count_calls("render_state 28 1"), 1);
}

}  // namespace
