// The height maps and the snapshot drawn by the GL back end: where an object lands in the grid
// the world queries read, and which way up a snapshot comes back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/gl_scene_fixture.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

class OffscreenMaps : public gl_scene_test {
 protected:
  void SetUp() override {
    gl_scene_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = std::make_unique<temp_tree>();
    scene_proxie& w = g_scene_proxie;
    saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
    saved_steps_ = s().draw_steps;
    saved_app_ = {g_app.in_menu, g_app.night_vision, g_app.below_high_alt};
    saved_above_ = w.camera_above_water;
    saved_gui_draw_ = g_gui.draw_enabled;
    w.load_effects();
    w.create_render_targets();
  }

  void TearDown() override {
    if (g_app.device) {
      scene_proxie& w = g_scene_proxie;
      s().anchors = s().roads = s().runways = nullptr;
      s().draw_steps = saved_steps_;
      w.release_render_targets();
      w.release_effects();
      w.release_shaders();
      g_app.clear_texture_cache();
      w.origin_x = saved_origin_[0];
      w.origin_y = saved_origin_[1];
      w.origin_z = saved_origin_[2];
      w.camera_above_water = saved_above_;
      g_app.in_menu = saved_app_[0];
      g_app.night_vision = saved_app_[1];
      g_app.below_high_alt = saved_app_[2];
      g_gui.draw_enabled = saved_gui_draw_;
      g_app.render_pass = draw_pass::ordinary;
      tree_.reset();
    }
    gl_scene_test::TearDown();
  }

  std::unique_ptr<temp_tree> tree_;

 private:
  std::array<float, 3> saved_origin_{};
  scene::render_draw_steps saved_steps_;
  std::array<bool, 3> saved_app_{};
  bool saved_above_ = false, saved_gui_draw_ = true;
};

TEST_F(OffscreenMaps, ABoxNorthEastOfTheCameraLandsAtItsRowAndColumnAsItsHeightPlus5000) {
  // 4 x 12 x 4 m standing on y = 0 around the node, seen whatever the cull mode.
  tree_->file("box.x", box_x({.low = {-2, 0, -2}, .high = {2, 12, 2}, .winding = box_winding::both}));
  frame* group = nullptr;
  ASSERT_TRUE(create_frame(nullptr, group, "anchors"));
  auto* box = new mesh;
  box->owned = true;
  ASSERT_TRUE(box->load("box.x"));
  group->attach(box);
  // 20 m east and 30 m north of the camera; the floating origin only moves the centres.
  box->set_position(20, 0, 30);
  s().anchors = group;
  s().main_camera.set_position(0, 10, 0);
  scene_proxie& w = g_scene_proxie;
  w.origin_x = 100;
  w.origin_y = 0;
  w.origin_z = 200;

  s().update_height_maps();
  delete_frame(group);
  s().anchors = nullptr;

  struct cell {
    const char* what;
    int map, row, col;
    float value;
  };
  // Map 0 has 0.5 m cells: column 256 + 20 / 0.5, row 256 - 30 / 0.5 (north is up). The box
  // covers columns 292 to 299 and rows 192 to 199 of it; map 1 (2 m cells) columns 265, 266 and
  // rows 240, 241.
  const cell cells[] = {
      {"map 0, the box's middle", 0, 196, 296, 12 + 5000},
      {"map 0, its north-west corner", 0, 192, 292, 12 + 5000},
      {"map 0, its south-east corner", 0, 199, 299, 12 + 5000},
      {"map 0, west of it", 0, 196, 291, 0},
      {"map 0, east of it", 0, 196, 300, 0},
      {"map 0, north of it", 0, 191, 296, 0},
      {"map 0, where a south box would be", 0, 316, 296, 0},
      {"map 0, where a west box would be", 0, 196, 216, 0},
      {"map 0, under the camera", 0, 256, 256, 0},
      {"map 0, top-left corner", 0, 0, 0, 0},
      {"map 1, the box", 1, 241, 266, 12 + 5000},
      {"map 1, south of it", 1, 242, 266, 0},
      {"map 1, where a south box would be", 1, 271, 266, 0},
  };
  for (const cell& c : cells) {
    ASSERT_NE(w.height_map_buffers[c.map], nullptr);
    EXPECT_FLOAT_EQ(w.height_map_buffers[c.map][c.row * 512 + c.col], c.value) << c.what;
  }
  EXPECT_FLOAT_EQ(w.height_map_centre[0][0], 100);
  EXPECT_FLOAT_EQ(w.height_map_centre[0][1], 200);
  // The world's height query reads the box back where it stands, and nothing beside it.
  float height = 0;
  EXPECT_TRUE(w.sample_height_map(20, 30, &height, nullptr));
  EXPECT_FLOAT_EQ(height, 12);
  height = 0;
  EXPECT_FALSE(w.sample_height_map(20, -30, &height, nullptr));
  EXPECT_FLOAT_EQ(height, 0);
}

TEST_F(OffscreenMaps, ASnapshotOfASceneSplitInTwoColoursReadsBackTopRowFirst) {
  g_app.in_menu = g_app.night_vision = false;
  g_app.below_high_alt = true;
  g_scene_proxie.camera_above_water = true;
  s().draw_steps = {};
  // The scene: red above, blue below (drawn as the sky behind the world is).
  s().draw_steps.sky_behind = [] {
    gfx::device& d = *g_app.device;
    const viewport full = d.get_viewport();
    viewport half = full;
    half.height = full.height / 2;
    d.set_viewport(half);
    d.clear(gfx::clear_target, 0xFFFF0000, 1.0f, 0);
    half.y = full.y + full.height / 2;
    half.height = full.height - full.height / 2;
    d.set_viewport(half);
    d.clear(gfx::clear_target, 0xFF0000FF, 1.0f, 0);
    d.set_viewport(full);
  };
  gfx::texture_ptr picture;
  s().render_snapshot(picture, 64, 32, false);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width(), 64);
  ASSERT_EQ(picture->height(), 32);
  gfx::locked_rect lr;
  ASSERT_EQ(picture->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only), gfx::ok);
  auto at = [&](int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) + y * lr.pitch)[x] |
           0xFF000000u;
  };
  EXPECT_TRUE(colour_near(at(0, 0), 0xFFFF0000, 1));
  EXPECT_TRUE(colour_near(at(63, 15), 0xFFFF0000, 1));
  EXPECT_TRUE(colour_near(at(0, 16), 0xFF0000FF, 1));
  EXPECT_TRUE(colour_near(at(63, 31), 0xFF0000FF, 1));
  picture->unlock_rect(0);
}

}  // namespace
