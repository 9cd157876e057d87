// The body scene node, and the program's physics world: what the element trees read of the
// running program's world context and settings.
#include <gtest/gtest.h>

#include <cstring>

#include "app/d3d_app.h"
#include "support/box_model.h"
#include "support/model_fixture.h"
#include "vehicle/physics/body.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/physics/scene_physics_world.h"
#include "world/scene_proxie.h"

namespace {

using BodyNode = model_test;

// Deleting the parent is the whole cleanup. The body hangs under it as an owned frame, so the
// node, its root element and the added point must all go with that one call; deleting `b` as well
// would release it twice.
TEST_F(BodyNode, ABodyIsAnOwnedFrameOfType15WithARoot) {
  frame* parent = nullptr;
  ASSERT_TRUE(create_frame(nullptr, parent, "parent"));
  body* b = nullptr;
  ASSERT_EQ(create_body(parent, b), gfx::ok);
  EXPECT_EQ(b->type, frame::type_body);
  EXPECT_EQ(b->type, 15);
  EXPECT_TRUE(b->owned);
  EXPECT_EQ(b->parent, parent);
  ASSERT_NE(b->root, nullptr);
  EXPECT_EQ(b->root->kind, element_kind::body);
  b->root->add_child(element_kind::point, "p");  // released with the node
  delete_frame(parent);
}

TEST_F(BodyNode, ABoxModelGivesEightCornerPoints) {
  box_model box;
  box.low = {-1, -0.5f, -2};
  box.high = {1, 0.5f, 3};
  tree().file("crate.x", box_x(box));
  body* b = nullptr;
  ASSERT_EQ(new_body(b), gfx::ok);
  ASSERT_TRUE(b->load_box_model("crate.x"));
  EXPECT_STREQ(b->root->name, "crate.x");
  const vec3 lo = box.low, hi = box.high;
  // The order of the corners is part of the check: x changes fastest, then z, then y. Bit 0 of the
  // index picks the high x, bit 1 the high z and bit 2 the high y, so corner 5 is {1, 0.5, -2}.
  const vec3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                           {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
  int i = 0;
  for (const element* e = b->root->first_child; e; e = e->next_sibling, ++i) {
    // Stops at a ninth child before `corners` is read past its end; the count after the loop
    // catches too few.
    ASSERT_LT(i, 8);
    EXPECT_EQ(e->kind, element_kind::point);
    EXPECT_STREQ(e->name, "box_point");
    EXPECT_TRUE(e->local.position() == corners[i]) << i;
  }
  EXPECT_EQ(i, 8);
  delete_frame(b);
}

// A failed load reports false and leaves its reason in the application log. The root element stays
// in place without children, so the node can still be deleted as usual.
TEST_F(BodyNode, AModelThatDoesNotLoadAddsNoPoints) {
  body* b = nullptr;
  ASSERT_EQ(new_body(b), gfx::ok);
  EXPECT_FALSE(b->load_box_model("missing.x"));
  EXPECT_EQ(b->root->first_child, nullptr);
  EXPECT_NE(g_app.log_text.find("Failed to load missing.x"), std::string::npos);
  delete_frame(b);
}

// ---------------------------------------------------------------------------------------------
// The program's physics world answers from the program's world context and settings.

class ProgramPhysicsWorld : public ::testing::Test {
 protected:
  // The tests write to the program's globals, and `set_status` changes the status text through the
  // physics world. A field that a new test changes must be saved here and put back in `TearDown`,
  // or its value leaks into later tests.
  void SetUp() override {
    saved_steps_ = w_.sub_steps;
    saved_step_ = w_.sub_step_seconds;
    saved_now_ = w_.now_ms;
    saved_water_ = w_.water_level;
    saved_origin_ = w_.origin_y;
    saved_unchanged_ = w_.origin_unchanged;
    saved_status_ = w_.status_text;
    saved_paused_ = g_app.paused;
    saved_effects_ = g_app.real_effects;
    saved_collision_ = g_app.check_collision;
  }
  // Restoring here and not at the end of a test also covers a test that a failed ASSERT leaves
  // early.
  void TearDown() override {
    w_.sub_steps = saved_steps_;
    w_.sub_step_seconds = saved_step_;
    w_.now_ms = saved_now_;
    w_.water_level = saved_water_;
    w_.origin_y = saved_origin_;
    w_.origin_unchanged = saved_unchanged_;
    w_.status_text = saved_status_;
    g_app.paused = saved_paused_;
    g_app.real_effects = saved_effects_;
    g_app.check_collision = saved_collision_;
  }

  // A reference, not a copy: the physics world under test must see what is written through it.
  scene_proxie& w_ = g_scene_proxie;
  int saved_steps_ = 0;
  float saved_step_ = 0;
  std::int32_t saved_now_ = 0;
  float saved_water_ = 0, saved_origin_ = 0;
  bool saved_unchanged_ = false;
  std::string saved_status_;
  bool saved_paused_ = false, saved_effects_ = false, saved_collision_ = false;
};

TEST_F(ProgramPhysicsWorld, TheProgramLinksItsWorldContext) {
  // An ASSERT, because the pointer is dereferenced next.
  ASSERT_EQ(g_physics_world, &g_scene_physics_world);
  physics_world& p = *g_physics_world;
  w_.sub_steps = 3;
  w_.sub_step_seconds = 0.007f;
  w_.now_ms = 123456;
  w_.water_level = 4;
  w_.origin_y = 1000;
  w_.origin_unchanged = true;
  g_app.real_effects = true;
  g_app.check_collision = false;
  g_app.paused = true;
  EXPECT_EQ(p.sub_steps(), 3);
  EXPECT_FLOAT_EQ(p.sub_step_seconds(), 0.007f);
  EXPECT_EQ(p.clock_ms(), 123456);
  // The frame time and the dampening are not set above, so they are compared with whatever the
  // context holds now.
  EXPECT_FLOAT_EQ(p.real_frame_seconds(), w_.frame_seconds.load());
  EXPECT_FLOAT_EQ(p.dampening(), w_.dampening);
  EXPECT_FLOAT_EQ(p.water_level(), 4);
  EXPECT_FLOAT_EQ(p.origin_height(), 1000);
  EXPECT_TRUE(p.origin_unchanged());
  EXPECT_TRUE(p.real_effects());
  EXPECT_FALSE(p.check_collision());
  EXPECT_TRUE(p.paused());
  // The same points are asked of the context directly, so the expected heights and wind do not
  // depend on the scenery in place.
  float terrain = 0, water = 0;
  w_.terrain_height(10, 20, terrain);
  w_.water_height(10, 20, water);
  EXPECT_FLOAT_EQ(p.terrain_height(10, 20), terrain);
  EXPECT_FLOAT_EQ(p.water_height(10, 20), water);
  vec3 wind{0, 0, 0};
  w_.wind_at(wind, 1, 2, 3);
  EXPECT_TRUE(p.wind_at({1, 2, 3}) == wind);
  // Here the data runs the other way, from the physics into the world context.
  p.set_status("Refresh in body calculation - test");
  EXPECT_EQ(w_.status_text, "Refresh in body calculation - test");
}

TEST_F(ProgramPhysicsWorld, ABodyNodeStepsInTheProgramWorldUnlessPaused) {
  body* b = nullptr;
  ASSERT_EQ(new_body(b), gfx::ok);
  b->set_position(0, 5000, 0);
  w_.sub_steps = 2;
  w_.sub_step_seconds = 0.01f;
  w_.origin_unchanged = true;
  g_app.paused = true;
  // These paused frames must not add velocity either: the sum below has room for five sub-steps of
  // weight and no more.
  b->frame_move();
  b->frame_move();
  EXPECT_FLOAT_EQ(b->get_y(), 5000);
  g_app.paused = false;
  // Three frames of two sub-steps make six. The first has no force to act on yet, which leaves
  // five: -9.81 * 0.01 * 5 = -0.4905 m/s.
  for (int i = 0; i < 3; ++i) b->frame_move();
  // Five sub-steps of weight (the first moves with nothing yet) over three frames.
  const float v = -9.81f * 0.01f * 5;
  EXPECT_NEAR(b->root->velocity.y, v, 1e-4);
  EXPECT_LT(b->get_y(), 5000);
  // Row 3 of a matrix holds the translation. The node has no parent, so the root element's local
  // height, the node's height and its world height must all agree after the move.
  EXPECT_FLOAT_EQ(b->get_y(), b->root->local.m[3][1]);
  EXPECT_FLOAT_EQ(b->world.m[3][1], b->get_y());
  delete_frame(b);
}

}  // namespace
