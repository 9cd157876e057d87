// The array: counts from outside, the scatter (dropping instances under water), the strobe's run,
// the thinning by [array_complexity], the depth order, the vegetation field following the camera
// and hiding high above the ground, and growing out of view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "app/d3d_app.h"
#include "platform/random.h"
#include "scenery/array.h"
#include "scenery/scenery_world.h"

namespace {

class Array : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    scene_proxie& w = g_scene_proxie;
    saved_complexity_ = w.array_complexity;
    saved_terrain_ = w.terrain_query;
    saved_textures_ = w.textures_height_query;
    saved_near_ = w.texture_near_camera_query;
    saved_height_ = w.camera_height_above_surface;
    saved_plants_ = g_app.use_plants;
    saved_paused_ = g_app.paused;
    w.terrain_query = [](float, float) { return 1.0f; };
    w.textures_height_query = [](float, float, std::uint32_t, float* h, float) { *h = 2; };
    w.texture_near_camera_query = [](std::uint32_t, float) { return true; };
    w.camera_height_above_surface = 2;
    g_app.use_plants = true;
    g_app.paused = false;
    seed_rand15(5);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.array_complexity = saved_complexity_;
    w.terrain_query = saved_terrain_;
    w.textures_height_query = saved_textures_;
    w.texture_near_camera_query = saved_near_;
    w.camera_height_above_surface = saved_height_;
    g_app.use_plants = saved_plants_;
    g_app.paused = saved_paused_;
    g_app.log_text = saved_log_;
  }
  // A loaded array of `n` instances scattered within `r` metres of the origin.
  std::unique_ptr<array> make(int n, float r = 100, bool lights = false) {
    auto a = std::make_unique<array>();
    a->count = n;
    a->field_radius = r;
    a->light_array = lights;
    if (lights) a->sway = false;
    a->load(lights ? "graphics\\light.dds" : "graphics\\palm.png");
    return a;
  }

  scenery_world world_;

 private:
  std::string saved_log_;
  float saved_complexity_ = 0, saved_height_ = 0;
  decltype(scene_proxie::terrain_query) saved_terrain_;
  decltype(scene_proxie::textures_height_query) saved_textures_;
  decltype(scene_proxie::texture_near_camera_query) saved_near_;
  bool saved_plants_ = true, saved_paused_ = false;
};

TEST_F(Array, CountsFromOutsideAreHeldToTheirRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float value;
    int count;
    bool logged;
  };
  for (const row& r : {row{40, 40, false}, row{0, 0, false}, row{100000, 100000, false}, row{40.7f, 40, false},
                       row{1e9f, 0, true}, row{-3, 0, true}, row{nan, 0, true}}) {
    g_app.log_text.clear();
    array a;
    a.set_count(r.value);
    EXPECT_EQ(a.count, r.count) << r.value;
    EXPECT_EQ(g_app.log_text.find("out of range") != std::string::npos, r.logged) << r.value;
  }
}

TEST_F(Array, TheScatterStaysInItsSquareOnTheGroundAndDropsWhatLiesUnderWater) {
  auto a = make(200, 50);
  ASSERT_EQ(a->count, 200);
  for (int i = 0; i < a->count; ++i) {
    const vec3& p = a->positions[static_cast<std::size_t>(i)];
    ASSERT_LE(std::fabs(p.x), 50);
    ASSERT_LE(std::fabs(p.z), 50);
    ASSERT_FLOAT_EQ(p.y, 1);  // the ground under the node
    ASSERT_GE(a->instance_scale[static_cast<std::size_t>(i)], 0.75f);
  }
  EXPECT_FLOAT_EQ(a->box_max.y, 11);  // ground plus the height

  g_scene_proxie.water_level = 5;  // over all the ground
  auto wet = make(50);
  EXPECT_EQ(wet->count, 0);
  wet->render();  // draws nothing
  auto reeds = std::make_unique<array>();
  reeds->count = 50;
  reeds->drop_under_water = false;
  reeds->load("reeds.png");
  EXPECT_EQ(reeds->count, 50);
}

TEST_F(Array, AStrobeOfTenLightsPassesTheRowInHalfASecond) {
  auto a = make(10, 100, true);
  a->strobe = true;
  g_scene_proxie.frame_seconds = 0.05f;
  std::vector<int> lit;
  for (int k = 0; k < 10; ++k) {
    a->frame_move();
    lit.push_back(static_cast<int>(a->strobe_position));
  }
  EXPECT_EQ(std::set<int>(lit.begin(), lit.end()).size(), 10u) << "each light once";
  EXPECT_NEAR(a->strobe_position, 0, 1e-3f);  // round once in 0.5 s
  g_app.paused = true;
  a->frame_move();
  EXPECT_NEAR(a->strobe_position, 0, 1e-3f);
}

TEST_F(Array, HalfTheComplexityDrawsTheFarthestHalf) {
  g_scene_proxie.array_complexity = 0.5f;
  auto a = make(100);
  a->depth_sort();
  EXPECT_EQ(a->drawn_count, 50);
  // Farthest first among those drawn: view depths never rise along the order.
  for (int e = 1; e < a->drawn_count; ++e)
    EXPECT_GE(a->sort_order[static_cast<std::size_t>(e - 1)].depth, a->sort_order[static_cast<std::size_t>(e)].depth);
  // Light strings and full arrays draw all.
  auto lights = make(100, 100, true);
  lights->depth_sort();
  EXPECT_EQ(lights->drawn_count, 100);
}

TEST_F(Array, EqualDepthsKeepAStrictOrderByIndex) {
  auto a = make(64, 100, true);
  for (vec3& p : a->positions) p = {0, 0, 10};  // all at one depth
  a->depth_sort();
  for (int e = 0; e < 64; ++e) EXPECT_EQ(a->sort_order[static_cast<std::size_t>(e)].index, e);
}

TEST_F(Array, TheSortWaitsLongerTheFartherTheArray) {
  auto a = make(10, 10, true);
  a->set_position(0, 0, 500);
  g_scene_proxie.now_ms = 1000;
  a->depth_sort();  // never sorted: at once
  EXPECT_EQ(a->sorted_until, 1200);
  g_scene_proxie.now_ms = 1600;  // 400 ms on: under the 500 ms the distance asks
  a->depth_sort();
  EXPECT_EQ(a->sorted_until, 1200);
  g_scene_proxie.now_ms = 1701;
  a->depth_sort();
  EXPECT_EQ(a->sorted_until, 1901);
}

TEST_F(Array, AVegetationFieldFollowsTheCamera) {
  auto a = std::make_unique<array>();
  a->count = 30;
  a->field_radius = 50;
  a->on_terrain_texture = true;
  a->terrain_texture = 1;
  a->load("grass.png");
  const std::vector<vec3> before = a->positions;

  // A jump of more than twice the radius takes the whole field along, instances unchanged.
  world_.place_camera({300, 0, 0}, 0);
  a->follow_camera();
  EXPECT_FLOAT_EQ(a->get_x(), 300);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(a->positions[i].x, before[i].x);

  // A move of more than the radius re-centres the node; no instance moves in the world, except
  // those the field leaves behind, which wrap to its far side.
  std::vector<vec3> world_before;
  for (int i = 0; i < a->count; ++i) world_before.push_back(a->instance_position(i));
  world_.place_camera({360, 0, 0}, 0);
  a->follow_camera();
  EXPECT_FLOAT_EQ(a->get_x(), 360);
  for (int i = 0; i < a->count; ++i) {
    const vec3 now = a->instance_position(i);
    const vec3& was = world_before[static_cast<std::size_t>(i)];
    if (was.x >= 310)
      EXPECT_FLOAT_EQ(now.x, was.x) << i;
    else
      EXPECT_FLOAT_EQ(now.x, was.x + 100) << i;  // wrapped
    EXPECT_LE(std::fabs(a->positions[static_cast<std::size_t>(i)].x), 50.001f);
  }
}

TEST_F(Array, AVegetationFieldHidesHighAboveTheGround) {
  auto a = std::make_unique<array>();
  a->count = 10;
  a->height = 2;
  a->on_terrain_texture = true;
  a->load("grass.png");
  g_scene_proxie.camera_height_above_surface = 39;
  EXPECT_TRUE(a->refresh_visibility());
  g_scene_proxie.camera_height_above_surface = 41;
  EXPECT_FALSE(a->refresh_visibility());
  EXPECT_FALSE(a->enabled);
}

TEST_F(Array, RescatteringOutOfViewGrowsTheTablesForEveryInstance) {
  auto a = make(10);
  a->in_view = false;
  a->count = 50;
  a->rescatter();
  EXPECT_GE(a->capacity, 50);
  ASSERT_GE(a->positions.size(), 50u);
  for (int i = 10; i < 50; ++i) EXPECT_FLOAT_EQ(a->positions[static_cast<std::size_t>(i)].y, 2) << i;
  a->in_view = true;
  a->frame_move();  // steps and sorts all fifty within the tables
  EXPECT_EQ(a->count, 50);
  // In view, a larger radius spreads the old instances by the ratio.
  const float x0 = a->positions[0].x;
  a->field_radius = 200;
  a->rescatter();
  EXPECT_FLOAT_EQ(a->positions[0].x, 2 * x0);
}

}  // namespace
