/*
 * Checks how frame culls, walks and bounds a tree of nodes, and what its draw code sends to the
 * device. The culling tests mostly use a leaf that counts its draws, and the bounds tests compare
 * boxes and radii worked out by hand. The FrameDrawing tests put a recording device behind g_app
 * and count lines in its log. Flags in g_app and g_scene_proxie steer the passes, so they have to
 * be set before the render they are meant for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/record_device.h"
#include "platform/window.h"
#include "scene_graph/frame.h"
#include "app/d3d_app.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// A leaf that counts its draws in each pass.
struct probe : frame {
  explicit probe(int kind = type_mesh) { type = kind; }
  void render() override {
    // The base call comes first because it decides in_view for this pass; counting before it would
    // use the previous result.
    frame::render();
    if (in_view) ++drawn;
  }
  void render_plain() override { ++plain; }
  void render_height() override { ++height; }
  void render_sonar() override { ++sonar; }
  int drawn = 0, plain = 0, height = 0, sonar = 0;
};

using FrameCulling = scene_graph_test;

TEST_F(FrameCulling, DistanceWindowAndFrustum) {
  struct culling_case {
    const char* what;
    vec3 position;
    float radius;
    float max_objects_dist;
    float min_view_distance;
    bool in_view;
  };
  // The radius is taken off the distance at the far limit, 300 - 120 = 180 being within 200, but
  // not at the near one: 40 m is too close even with a radius of 500. A min_view_distance of -1
  // sets no lower limit.
  const culling_case cases[] = {
      {"far side beyond the object distance", {0, 0, 300}, 10, 200, -1, false},
      {"large radius reaches into the distance", {0, 0, 300}, 120, 200, -1, true},
      {"100 m behind: within the near margin", {0, 0, -100}, 1, 7000, -1, true},
      {"300 m behind: culled", {0, 0, -300}, 1, 7000, -1, false},
      {"far off to the side", {2000, 0, 300}, 1, 7000, -1, false},
      {"inside the minimum distance", {0, 0, 40}, 500, 7000, 50, false},
      {"beyond the minimum distance", {0, 0, 60}, 1, 7000, 50, true},
  };
  for (const auto& c : cases) {
    probe p;
    p.set_position(c.position.x, c.position.y, c.position.z);
    p.radius = c.radius;
    p.min_view_distance = c.min_view_distance;
    g_scene_proxie.max_objects_dist = c.max_objects_dist;
    p.render();
    EXPECT_EQ(p.in_view, c.in_view) << c.what;
    EXPECT_FLOAT_EQ(p.camera_distance, length(c.position)) << c.what;
    // The test without drawing agrees.
    p.in_view = !c.in_view;
    p.test_visible();
    EXPECT_EQ(p.in_view, c.in_view) << c.what;
  }
}

TEST_F(FrameCulling, ShortcutsPassTheRenderButNotTheTest) {
  probe p;
  p.set_position(0, 0, -300);  // behind the camera
  p.always_visible = false;
  g_app.offscreen_pass = true;
  p.render();
  EXPECT_TRUE(p.in_view);
  g_app.offscreen_pass = false;

  p.link_count = 1;  // shared nodes are placed by their parents and never culled
  p.render();
  EXPECT_TRUE(p.in_view);
  p.test_visible();
  EXPECT_FALSE(p.in_view);
  p.link_count = 0;
}

TEST_F(FrameCulling, HiddenNodeDrawsNothingBelowIt) {
  probe child;
  frame group;
  group.attach(&child);
  group.enabled = false;
  // In an off-screen pass the view test lets nodes through, which leaves the cleared enabled flag
  // as the one reason for drawing nothing.
  g_app.offscreen_pass = true;
  group.render();
  EXPECT_FALSE(group.in_view);
  EXPECT_EQ(child.drawn, 0);
  group.render_plain();
  group.render_height();
  group.render_sonar();
  EXPECT_EQ(child.plain + child.height + child.sonar, 0);
  EXPECT_EQ(group.render_type(frame::type_mesh), 0);

  group.enabled = true;
  group.render_plain();
  group.render_height();
  group.render_sonar();
  EXPECT_EQ(child.plain, 1);
  EXPECT_EQ(child.height, 1);
  EXPECT_EQ(child.sonar, 1);
}

TEST_F(FrameCulling, RenderTypeDrawsDirectChildrenOfOneKind) {
  probe mesh_child(frame::type_mesh), light_child(frame::type_light), grandchild(frame::type_mesh);
  frame plain_child, group;
  plain_child.attach(&grandchild);
  group.attach(&mesh_child);
  group.attach(&light_child);
  group.attach(&plain_child);
  // Both stand in view, so the light is left out for its type and not by culling. The grandchild
  // is a mesh too, but lies one level too deep.
  for (frame* f : {static_cast<frame*>(&mesh_child), static_cast<frame*>(&light_child)}) f->set_position(0, 0, 10);
  EXPECT_EQ(group.render_type(frame::type_mesh), 3);
  EXPECT_EQ(mesh_child.drawn, 1);
  EXPECT_EQ(light_child.drawn, 0);
  EXPECT_EQ(grandchild.drawn, 0);
}

TEST_F(FrameCulling, SharedChildIsPlacedByEachParentBeforeItDraws) {
  struct where : frame {
    void render() override { seen.push_back(get_position()); }
    std::vector<vec3> seen;
  } model;
  frame a, b;
  a.set_position(10, 0, 0);
  b.set_position(0, 0, 20);
  // The model has one world matrix, which each parent writes just before drawing it. The position
  // is therefore recorded inside render; after both passes only b's placement would be left.
  a.attach(&model, true);
  b.attach(&model, true);
  model.local = mat4::translation(1, 0, 0);
  a.render();
  b.render();
  ASSERT_EQ(model.seen.size(), 2u);
  EXPECT_TRUE(near3(model.seen[0], {11, 0, 0}));
  EXPECT_TRUE(near3(model.seen[1], {1, 0, 20}));
  a.release_children();
  b.release_children();
}

TEST(PointInView, ConeOfTheActiveCamera) {
  mat4 view = mat4::identity();
  float fov = 1.0f;
  // This test has no fixture, and the proxy would be left pointing at locals of this function, so
  // the old pointers are put back at the end.
  mat4* saved_view = g_scene_proxie.camera_view;
  float* saved_fov = g_scene_proxie.camera_fov;
  g_scene_proxie.camera_view = &view;
  g_scene_proxie.camera_fov = &fov;
  EXPECT_TRUE(is_point_in_view(0, 0, 100));
  // At 100 m ahead the edge lies between 90 and 110 m to the side. The last point would fail at
  // its true depth, 2 / 1, but passes at 5 m, 2 / 5 = 0.4.
  EXPECT_TRUE(is_point_in_view(90, 0, 100));
  EXPECT_FALSE(is_point_in_view(110, 0, 100));
  EXPECT_FALSE(is_point_in_view(0, 0, 0.005f));  // at the eye
  EXPECT_TRUE(is_point_in_view(0, 2, 1));        // near points are measured at 5 m
  g_scene_proxie.camera_view = saved_view;
  g_scene_proxie.camera_fov = saved_fov;
}

using FrameBounds = scene_graph_test;

TEST_F(FrameBounds, BoxAndRadiusTakeTheChildrenIn) {
  frame leaf, group;
  leaf.type = frame::type_mesh;
  leaf.local_box_min = {-1, -1, -1};
  leaf.local_box_max = {1, 1, 1};
  leaf.local_radius = 1.5f;
  group.attach(&leaf);
  leaf.set_position(10, 0, 0);
  group.compute_box();
  group.compute_radius();
  EXPECT_TRUE(near3(group.box_min, {0, -1, -1}));  // the group's own empty box at its origin counts
  EXPECT_TRUE(near3(group.box_max, {11, 1, 1}));
  EXPECT_FLOAT_EQ(group.radius, 11.5f);
  // A plain group keeps the result as its own bounds.
  EXPECT_TRUE(near3(group.local_box_max, {11, 1, 1}));
  EXPECT_FLOAT_EQ(group.local_radius, 11.5f);
}

TEST_F(FrameBounds, PlainGroupBoundsNeverShrink) {
  frame leaf, group;
  leaf.type = frame::type_mesh;
  leaf.local_box_min = {-1, -1, -1};
  leaf.local_box_max = {1, 1, 1};
  leaf.local_radius = 1;
  group.attach(&leaf);
  leaf.set_position(50, 0, 0);
  group.compute_box();
  group.compute_radius();
  // A fresh result here would be 6 for both. The first pass stored 51 as the group's own bounds,
  // and the second starts from those, so the larger values stay.
  leaf.set_position(5, 0, 0);
  group.compute_box();
  group.compute_radius();
  EXPECT_FLOAT_EQ(group.box_max.x, 51);
  EXPECT_FLOAT_EQ(group.radius, 51);
}

TEST_F(FrameBounds, SharedFirstChildLendsItsOwnBounds) {
  frame model, placement;
  model.type = frame::type_mesh;
  model.local_box_min = {-2, 0, -4};
  model.local_box_max = {2, 3, 4};
  model.local_radius = 5;
  placement.type = frame::type_visual;  // not a plain frame: its own bounds stay untouched
  placement.attach(&model, true);
  // No compute call follows: scale itself brings the bounds up to date, doubling the model's box
  // and its radius of 5.
  placement.scale(2, 2, 2);
  EXPECT_TRUE(near3(placement.box_min, {-4, 0, -8}));
  EXPECT_TRUE(near3(placement.box_max, {4, 6, 8}));
  EXPECT_FLOAT_EQ(placement.radius, 10);
  placement.release_children();
}

TEST_F(FrameBounds, BoxSwitchesReachTheWholeSubtree) {
  frame leaf, group;
  group.attach(&leaf);
  EXPECT_EQ(group.show_boxes(), 1);
  EXPECT_TRUE(group.show_box && leaf.show_box);
  EXPECT_EQ(group.hide_boxes(), 1);
  EXPECT_FALSE(group.show_box || leaf.show_box);
}

// Night or the design tool alone is enough to enable such a node, and it goes off again when both
// are clear. The refresh is called on the group and has to reach the child.
TEST_F(FrameBounds, ModeVisibilityFollowsNightAndDesign) {
  frame lamp, group;
  group.attach(&lamp);
  lamp.mode_visibility = true;
  group.refresh_visibility();
  EXPECT_FALSE(lamp.enabled);
  g_scene_proxie.night = true;
  EXPECT_TRUE(group.refresh_visibility());
  EXPECT_TRUE(lamp.enabled);
  g_scene_proxie.night = false;
  g_scene_proxie.design_tool = 1;
  group.refresh_visibility();
  EXPECT_TRUE(lamp.enabled);
  g_scene_proxie.design_tool = 0;
  group.refresh_visibility();
  EXPECT_FALSE(lamp.enabled);
}

// The draw passes on the recording device.
class FrameDrawing : public scene_graph_test {
 protected:
  // The order matters: open windows are shut down before the null backend starts, the class is
  // registered before its window is created, and the backend is chosen before create_device. The
  // log is cleared last, so counts leave out the device's creation.
  void SetUp() override {
    scene_graph_test::SetUp();
    platform::shutdown_windows();
    ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
    platform::register_window_class("main", platform::default_window_proc, 0);
    g_app.main_window = platform::create_window("main", "main", platform::style_overlapped_window, 0, 0, 648, 511);
    gfx::record_config() = gfx::record_adapter_config{};
    g_app.backend = gfx::backend::record;
    saved_log_ = g_app.log_text;
    ASSERT_TRUE(g_app.create_device());
    log().clear_log();
  }
  void TearDown() override {
    g_app.release_device();
    platform::shutdown_windows();
    g_app.main_window = nullptr;
    g_app.backend = gfx::backend::gl;
    g_app.log_text = saved_log_;
    scene_graph_test::TearDown();
  }
  gfx::record_log& log() { return dynamic_cast<gfx::record_log&>(*g_app.device); }
  int count(const std::string& line) {
    int n = 0;
    for (const auto& l : log().log()) n += l == line;
    return n;
  }
  std::string saved_log_;
};

TEST_F(FrameDrawing, FogDensityFollowsTheVisibilityAtTheBoxCentre) {
  frame f;
  f.set_position(0, 0, 10);
  g_scene_proxie.fog_air = 2300;
  f.render();
  // The density is 2.3 divided by the visibility: 2.3 / 2300 = 0.001 in air, 2.3 / 46 = 0.05 in
  // the sea. The render state holds the float as raw bits, hence the conversion.
  EXPECT_FLOAT_EQ(gfx::float_bits::to(g_app.device->render_state(gfx::rs::fog_density)), 0.001f);
  // Below the water (the fog set-up has lowered the above-water flag) the sea's visibility counts.
  f.set_position(0, -10, 10);
  g_scene_proxie.fog_sea = 46;
  place_view({0, -5, 0});
  g_app.above_water_light = false;
  f.render();
  g_app.above_water_light = true;
  EXPECT_FLOAT_EQ(gfx::float_bits::to(g_app.device->render_state(gfx::rs::fog_density)), 0.05f);
}

TEST_F(FrameDrawing, BoxOutlineTurnsLightingOffAndOnAgain) {
  const std::string off = "render_state 137 0", on = "render_state 137 1";
  frame f;
  f.set_position(0, 0, 10);
  f.render();
  EXPECT_EQ(count(off), 0);

  f.show_box = true;
  f.render();
  // The log is not cleared between renders, so counts are running totals: off stays at 1 when the
  // off-screen pass skips the outline and reaches 2 when wireframe draws it without show_box.
  EXPECT_EQ(count(off), 1);
  EXPECT_EQ(count(on), 1);

  // Off-screen views leave the outline out unless everything is drawn as wire.
  g_app.offscreen_pass = true;
  f.render();
  EXPECT_EQ(count(off), 1);
  g_app.wireframe = true;
  f.show_box = false;
  f.render();
  EXPECT_EQ(count(off), 2);
}

}  // namespace
