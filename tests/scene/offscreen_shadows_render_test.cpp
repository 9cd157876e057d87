// A shadow cascade drawn on the GL back end: a box standing on flat land writes its depth, seen
// from the light, into the cascade map only where it stands; the land and a box buried under it
// leave the map empty. Then the main pass under that map: a box in the low sun does not darken
// along its own outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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
    if (IsSkipped() || HasFatalFailure()) return;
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

namespace offscreen_shadow_edges {

// Boxes in the main pass under the first cascade of a coarse map (128 texels over the free
// camera's 64 m: half a metre a texel), so that what the map's grid does to a shadow shows as
// whole pixels of a 256 x 256 picture; a low sun from the east.
class ShadowEdges : public OffscreenShadows {
 protected:
  static constexpr int map_texels = 128, view_size = 256;

  void SetUp() override {
    OffscreenShadows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene_proxie& w = g_scene_proxie;
    w.shadow_rts.reset();
    w.render_targets[first_cascade_target].texture.reset();
    ASSERT_TRUE(g_app.create_render_to_surface(w.shadow_rts, map_texels, map_texels, gfx::format::r32f));
    ASSERT_TRUE(g_app.create_render_target_texture(w.render_targets[first_cascade_target].texture, map_texels,
                                                   map_texels, gfx::format::r32f));
    ASSERT_TRUE(g_app.create_render_to_surface(view_rts_, view_size, view_size, gfx::format::a8r8g8b8));
    saved_white_ = w.global_textures[texture_slot::white];
    w.global_textures[texture_slot::white] = solid_texture(0xFFFFFFFF);
    w.sky_light = nullptr;
    w.sun_light.direction = normalize(vec3{-0.9f, -0.35f, 0.25f});
    w.sun_light.diffuse = {1, 1, 1, 1};
    w.sun_light.ambient = {0.2f, 0.2f, 0.2f, 1};
    w.below_shadow_altitude = true;
    g_app.always_in_view = true;
    scene_->main_camera.world = mat4::identity();  // cascade 0 around (0, 0, 32)
    scene_->pass_steps.terrain_depth = nullptr;
  }
  void TearDown() override {
    if (g_app.device) g_scene_proxie.global_textures[texture_slot::white] = saved_white_;
    view_rts_.reset();
    OffscreenShadows::TearDown();
  }

  // A box whose faces are drawn from both sides, as a hull's skin is, with its normals.
  void add_placed_box(const char* file, vec3 low, vec3 high, const mat4& placement) {
    tree_->file(file, box_x({.low = low, .high = high, .winding = box_winding::both, .normals = true}));
    auto* m = new mesh;
    m->owned = true;
    scene_->objects->attach(m);
    ASSERT_TRUE(m->load(file)) << file;
    m->local = placement;
    m->update_world();
  }

  void cast_shadows() {
    for (int i = 0; i < 3; ++i) scene_->compute_cascade_light(i, true);
    scene_->render_cascade_shadow_pass(0);
  }

  // The boxes seen from `eye` in the main pass, top row first: with the cascade maps, or with
  // maps whose one texel lies behind every point (nothing shadowed).
  std::vector<std::uint32_t> look(vec3 eye, vec3 at, vec3 up, bool shadows) {
    gfx::device& d = *g_app.device;
    gfx::texture_ptr picture, open;
    EXPECT_TRUE(g_app.create_render_target_texture(picture, view_size, view_size, gfx::format::a8r8g8b8));
    EXPECT_EQ(d.create_texture(1, 1, 1, 0, gfx::format::r32f, gfx::pool::managed, open), gfx::ok);
    gfx::locked_rect one;
    if (open && open->lock_rect(0, one) == gfx::ok) {
      const float far = 1;
      std::memcpy(one.bits, &far, sizeof far);
      open->unlock_rect(0);
    }
    gfx::surface_ptr surface;
    if (!picture || picture->surface_level(0, surface) != gfx::ok || view_rts_->begin_scene(surface) != gfx::ok) {
      ADD_FAILURE() << "no picture to draw into";
      return {};
    }
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    g_app.set_default_render_states(true);
    d.set_transform(gfx::ts::view, mat4::look_at_lh(eye, at, up));
    d.set_transform(gfx::ts::projection, mat4::perspective_fov_lh(0.9f, 1, 0.5f, 200));
    scene_->set_mesh_effect_params();
    if (!shadows)
      for (const char* map : {"g_ShadowTexture0", "g_ShadowTexture1", "g_ShadowTexture2"})
        g_scene_proxie.mesh_effect.effect->set_texture(map, open);
    g_app.render_pass = draw_pass::shadow_receiving;
    if (scene_->draw_steps.list) scene_->draw_steps.list(scene_->objects);
    g_app.render_pass = draw_pass::ordinary;
    view_rts_->end_scene(gfx::filter::none);
    std::vector<std::uint32_t> px;
    gfx::locked_rect lr;
    EXPECT_EQ(picture->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only), gfx::ok);
    if (!lr.bits) return px;
    for (int row = 0; row < view_size; ++row) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) +
                                                                static_cast<std::ptrdiff_t>(row) * lr.pitch);
      px.insert(px.end(), line, line + view_size);
    }
    picture->unlock_rect(0);
    return px;
  }

 private:
  gfx::render_to_surface_ptr view_rts_;
  gfx::texture_ptr saved_white_;
};

// A closed box throws no shadow on itself: each face the sun shines on is in front of everything
// else of the box. The map's texels just past the box's outline are empty, and they darkened a
// saw-tooth band of the lit faces along that outline (the teeth along a heeled hull's gunwale).
TEST_F(ShadowEdges, AHeeledBoxLitLowThrowsNoShadowOnItself) {
  add_placed_box("hull.x", {-4, -1, -4}, {4, 1, 4},
                 mat4::rotation_z(-0.35f) * mat4::rotation_y(0.3f) * mat4::translation(0, 1, 32));
  ASSERT_FALSE(HasFatalFailure());
  cast_shadows();
  const vec3 eye{-9, 7, 24}, at{0, 1, 32}, up{0, 1, 0};
  const std::vector<std::uint32_t> shadowed = look(eye, at, up, true), open = look(eye, at, up, false);
  ASSERT_EQ(shadowed.size(), open.size());
  int sunlit = 0, darker = 0;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (green_of(open[i]) > 150) ++sunlit;
    if (green_of(shadowed[i]) + 8 < green_of(open[i])) ++darker;
  }
  EXPECT_GT(sunlit, 5000) << "the sunlit top in view";
  EXPECT_EQ(darker, 0) << "pixels of the box darkened by its own shadow";
}

}  // namespace offscreen_shadow_edges
