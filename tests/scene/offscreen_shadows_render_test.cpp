// A shadow cascade drawn on the GL back end: a box standing on flat land writes its depth, seen
// from the light, into the cascade map only where it stands; the land and a box buried under it
// leave the map empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

constexpr int first_cascade_target = 18;
constexpr int map_size = 1024;

class OffscreenShadows : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped()) return;
    device_->end_scene();  // the pass begins its own
    g_app.device = std::move(device_);
    tree_ = std::make_unique<temp_tree>();
    scene_proxie& w = g_scene_proxie;
    saved_sun_ = w.sun_light;
    saved_sky_light_ = w.sky_light;
    saved_range_ = w.below_shadow_altitude;
    saved_in_view_ = g_app.always_in_view;
    saved_dist_ = w.max_objects_dist;
    ASSERT_TRUE(g_app.create_render_to_surface(w.shadow_rts, map_size, map_size, gfx::format::r32f));
    ASSERT_TRUE(g_app.create_render_target_texture(w.render_targets[first_cascade_target].texture, map_size, map_size,
                                                   gfx::format::r32f));
    ASSERT_NO_FATAL_FAILURE(create_program_mesh_effect());
    scene_ = std::make_unique<scene>();
    scene_->reset_frame_lists(true);
  }

  void TearDown() override {
    if (g_app.device) {
      scene_proxie& w = g_scene_proxie;
      if (scene_) {
        for (frame** list : {&scene_->objects, &scene_->effects, &scene_->managed, &scene_->anchors, &scene_->transps,
                             &scene_->runways, &scene_->roads})
          delete_frame(*list);
        scene_.reset();
        relink_program_scene();
      }
      w.mesh_effect = ::mesh_effect{};
      w.shadow_rts.reset();
      w.render_targets[first_cascade_target].texture.reset();
      w.sun_light = saved_sun_;
      w.sky_light = saved_sky_light_;
      w.below_shadow_altitude = saved_range_;
      w.max_objects_dist = saved_dist_;
      g_app.always_in_view = saved_in_view_;
      g_app.render_pass = draw_pass::ordinary;
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
    }
    tree_.reset();
    gl_device_test::TearDown();
  }

  // A box between the two corners, in a model of the file under the "objects" list.
  void add_box(const char* file, vec3 a, vec3 b) {
    tree_->file(file, box_x({.low = a, .high = b, .winding = box_winding::counterclockwise}));
    auto* m = new mesh;
    m->owned = true;  // deleted with the list
    scene_->objects->attach(m);
    ASSERT_TRUE(m->load(file)) << file;
  }

  std::unique_ptr<temp_tree> tree_;
  std::unique_ptr<scene> scene_;

 private:
  gfx::light saved_sun_{};
  gfx::light* saved_sky_light_ = nullptr;
  bool saved_range_ = false, saved_in_view_ = false;
  float saved_dist_ = 0;
};

TEST_F(OffscreenShadows, CascadeMapHoldsTheBoxDepthOnlyWhereTheBoxIs) {
  scene_proxie& w = g_scene_proxie;
  // The sun straight overhead; the free camera at the origin looking north, so cascade 0 is
  // 64 m wide around (0, 0, 32) and its light sits 128 m above that, 256 m deep.
  w.sky_light = nullptr;
  w.sun_light.direction = {0, -1, 0};
  w.below_shadow_altitude = true;
  // The culling of the main view is not under test.
  g_app.always_in_view = true;
  scene_->main_camera.world = mat4::identity();
  const vec3 low{4, 0, 36}, high{12, 2, 44};  // 8 x 8 m, north-east of the centre
  add_box("standing.x", low, high);
  add_box("buried.x", {-12, -8, 36}, {-4, -6, 44});  // under the land, north-west
  // The land: a flat square at height 0 covering the whole light box, fixed function.
  scene_->pass_steps.terrain_depth = [] {
    gfx::device& d = *g_app.device;
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    d.set_render_state(gfx::rs::zenable, 1);
    d.set_render_state(gfx::rs::zwrite_enable, 1);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_transform(gfx::ts::world, mat4::identity());
    d.set_fvf(gfx::fvf::xyz);
    const float ground[] = {-100, 0, -100, -100, 0, 200, 100, 0, -100, 100, 0, 200};
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, ground, 3 * sizeof(float));
  };

  scene_->compute_cascade_light(0, true);
  scene_->render_cascade_shadow_pass(0);

  gfx::texture& map = *w.render_targets[first_cascade_target].texture;
  gfx::locked_rect lr;
  ASSERT_EQ(map.lock_rect(0, lr, nullptr, gfx::lock_flag::read_only), gfx::ok);
  auto depth = [&](int column, int row) {
    const auto* line = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(lr.bits) +
                                                      static_cast<std::ptrdiff_t>(row) * lr.pitch);
    return line[column];
  };
  // 16 texels a metre; east to the right, north up (row 0 is the top).
  const float per_metre = map_size / 64.0f;
  auto column_of = [&](float x) { return map_size / 2 + x * per_metre; };
  auto row_of = [&](float z) { return map_size / 2 - (z - 32) * per_metre; };
  // The box's top seen from 128 m above the centre, in a box 256 m deep.
  const float top_depth = (128 - high.y) / 256;
  int outside = 0, missing = 0, inside = 0;
  for (int row = 0; row < map_size; ++row)
    for (int column = 0; column < map_size; ++column) {
      const float c = static_cast<float>(column) + 0.5f, r = static_cast<float>(row) + 0.5f;
      const float value = depth(column, row);
      const bool in_box = c > column_of(low.x) + 1 && c < column_of(high.x) - 1 && r > row_of(high.z) + 1 &&
                          r < row_of(low.z) - 1;
      const bool near_edge = c > column_of(low.x) - 1 && c < column_of(high.x) + 1 && r > row_of(high.z) - 1 &&
                             r < row_of(low.z) + 1;
      if (in_box) {
        ++inside;
        if (std::fabs(value - top_depth) > 1e-3f) ++missing;
      } else if (!near_edge && value != 0.0f) {
        ++outside;
      }
    }
  map.unlock_rect(0);
  EXPECT_GT(inside, 120 * 120);
  EXPECT_EQ(missing, 0) << "texels of the box without its depth " << top_depth;
  EXPECT_EQ(outside, 0) << "texels outside the box that are not empty";
}

}  // namespace
