// The blinker: its rhythm stepped, its colour by the camera's bearing, its light shown only at
// night while lit, the children a definition builds (plain light, model and light, floating),
// and a definition that does not open.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "effects/floater.h"
#include "scene_graph/mesh.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/scenery_world.h"
#include "support/temp_tree.h"

namespace {

class Blinker : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
  }
  void TearDown() override { g_app.log_text = saved_log_; }

  // A blinker under the root loaded from `text` as "common\test.def".
  blinker& make(const std::string& text) {
    tree_.file("common/test.def", text);
    blinker* b = nullptr;
    EXPECT_TRUE(create_blinker(&root_, b));
    loaded_ = b->load("common\\test.def", 1, 1, 1);
    return *b;
  }
  // The camera `distance` metres from the origin at `bearing` radians clockwise from north.
  void camera_at(float bearing, float distance = 100) {
    world_.place_camera({distance * std::sin(bearing), 0, distance * std::cos(bearing)}, bearing + pi);
  }

  scenery_world world_;
  temp_tree tree_;
  frame root_;
  bool loaded_ = false;

 private:
  std::string saved_log_;
};

TEST_F(Blinker, AShortLightIsLitHalfASecondOfEachSecondAndAHalf) {
  blinker& b = make("2 0.5 1 1.5 0 0 0");
  ASSERT_TRUE(loaded_);
  b.phase_time = 0;
  g_scene_proxie.frame_seconds = 0.125f;
  std::string pattern;
  for (int k = 0; k < 24; ++k) {
    b.frame_move();
    pattern += b.lit() ? '#' : '.';
  }
  EXPECT_EQ(pattern, "####........####........");
  EXPECT_FLOAT_EQ(b.phase_time, 1.5f);  // the cycle wraps: time stays within it
  // White and a 2 m light at the blinker's origin, no model.
  ASSERT_NE(b.light, nullptr);
  EXPECT_EQ(b.model, nullptr);
  EXPECT_EQ(b.child_count, 1);
  EXPECT_FLOAT_EQ(b.light->width, 2);
  EXPECT_TRUE(b.light->light_decal);
  EXPECT_FALSE(b.light->sway);
  EXPECT_FLOAT_EQ(b.light->material.diffuse.g, 1);
}

TEST_F(Blinker, TheSectorSeenFromTheCameraColoursTheLight) {
  blinker& b = make("1 1 1 3 0.5 255 0 0 2.0 0 255 0 4.0 0 0 255 0");
  struct view {
    float bearing;
    float r, g, b;
  };
  for (const view& v : {view{0.2f, 0, 0, 1}, view{1, 1, 0, 0}, view{3, 0, 1, 0}, view{5, 0, 0, 1}}) {
    camera_at(v.bearing);
    b.render();
    EXPECT_NEAR(b.camera_bearing, v.bearing, 1e-4f);
    const auto& c = b.light->material.diffuse;
    EXPECT_FLOAT_EQ(c.r, v.r) << "bearing " << v.bearing;
    EXPECT_FLOAT_EQ(c.g, v.g) << "bearing " << v.bearing;
    EXPECT_FLOAT_EQ(c.b, v.b) << "bearing " << v.bearing;
  }
}

TEST_F(Blinker, TheLightIsDrawnOnlyAtNightWhileLit) {
  blinker& b = make("2 0.5 1 1.5 0 0 0");
  camera_at(0);
  b.phase = 0;  // lit
  b.render();
  EXPECT_FALSE(b.light->in_view);  // by day
  EXPECT_TRUE(b.light->enabled);   // and given back to its own step
  g_scene_proxie.night = true;
  b.render();
  EXPECT_TRUE(b.light->in_view);
  b.phase = 1;  // dark
  b.render();
  EXPECT_FALSE(b.light->in_view);
  EXPECT_TRUE(b.light->enabled);
}

TEST_F(Blinker, AModelComesFirstAndTheLightAfterItScaledByTheDefinition) {
  tree_.file("common/post.x", "not a model");
  blinker& b = make("1 1 1 0 1 Post 1 2 3 2 2 2 0 5 0 0.5 0.75 0");
  ASSERT_NE(b.model, nullptr);
  ASSERT_NE(b.light, nullptr);
  EXPECT_FALSE(b.floating);
  ASSERT_EQ(b.child_count, 2);
  EXPECT_EQ(b.children[0], b.model);
  EXPECT_EQ(b.children[1], b.light);
  EXPECT_FLOAT_EQ(b.model->get_local_z(), 3);
  EXPECT_FLOAT_EQ(b.model->local_scale_y(), 2);
  EXPECT_FLOAT_EQ(b.light->get_local_y(), 5);
  EXPECT_FLOAT_EQ(b.light->width, 0.5f);
  EXPECT_FLOAT_EQ(b.light->height, 0.75f);
}

TEST_F(Blinker, AFloatingModelCarriesTheLightOnAFloater) {
  blinker& b = make("1 1 1 0 1 buoy_float 0 0 0 1 1.5 1 0 3 0 1 1 0");
  EXPECT_TRUE(b.floating);
  ASSERT_EQ(b.child_count, 1);
  auto* f = dynamic_cast<floater*>(b.children[0]);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->rest_depth, 1.5f);
  ASSERT_EQ(f->child_count, 2);
  EXPECT_EQ(f->children[0], b.model);
  EXPECT_EQ(f->children[1], b.light);
  b.frame_move();
  EXPECT_FLOAT_EQ(b.radius, f->get_local_y() + f->radius);
}

TEST_F(Blinker, ADefinitionThatDoesNotOpenLeavesNoLight) {
  blinker* b = nullptr;
  ASSERT_TRUE(create_blinker(&root_, b));
  EXPECT_FALSE(b->load("common\\missing.def", 1, 1, 1));
  EXPECT_EQ(b->light, nullptr);
  EXPECT_EQ(b->child_count, 0);
  EXPECT_EQ(b->name, "common\\missing.def");
  EXPECT_EQ(b->def.phase_count, 2);  // 1 s lit, 3 s dark, no sectors
  EXPECT_EQ(b->def.sector_count, 0);
  g_scene_proxie.night = true;
  b->render();  // nothing of its own to draw
  b->frame_move();
}

TEST_F(Blinker, AWaypointMarkIsABlinkerOfTheWaypointDefinition) {
  tree_.file("common/blink_wpt.def", "2 0.5 1 1.5 0 1 0 255 255 0 0");
  frame* mark = make_waypoint_mark(root_);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->parent, &root_);
  EXPECT_EQ(mark->type, frame::type_blinker);
  auto* b = dynamic_cast<blinker*>(mark);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name, "common\\blink_wpt.def");
  EXPECT_NE(b->light, nullptr);
  EXPECT_EQ(b->def.sector_count, 3);
}

}  // namespace
