// The chart's rendered picture on the GL device: straight down, an anchored box comes out as a
// sand-coloured shape on a clear picture; the photographic kind shows the land lit and the sea
// bottom in cyan; the perspective kind draws a vessel as the common boat model where its place
// falls in the picture. Every kind leaves light 0, the night flag, the projections and the
// world's current light as it found them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "navigation/naval_map.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/chart_fixture.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "support/terrain_grid.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int picture_size = 1024;

class ChartPicture : public chart_gl_test {
 protected:
  static void SetUpTestSuite() { open_device(64, 64); }
  static void TearDownTestSuite() { close_device(); }
  void SetUp() override {
    chart_gl_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = std::make_unique<temp_tree>();
    g_nav_scene.groups = [this] { return nav_groups{anchors_.get(), nullptr, nullptr, nullptr, nullptr, nullptr}; };
    g_nav_scene.land = [this] { return land_.get(); };
    g_nav_scene.common_model = [this](int i) { return i == 2 ? boat_.get() : nullptr; };
  }
  void TearDown() override {
    if (anchors_) anchors_->release_children();
    anchors_.reset();
    boat_.reset();
    land_.reset();
    g_scene_proxie.terrain_effect = ::terrain_effect{};
    tree_.reset();
    chart_gl_test::TearDown();
  }
  // A box model loaded from the test's folder.
  std::unique_ptr<mesh> load_box(const box_model& b) {
    static int n = 0;
    const std::string name = "box" + std::to_string(++n) + ".x";
    tree_->file(name, box_x(b));
    auto m = std::make_unique<mesh>();
    EXPECT_TRUE(m->load(name));
    return m;
  }
  // Light 0, the night flag, the world's current light and the camera's projections, to compare.
  struct kept {
    gfx::light light;
    bool night;
    gfx::light* current;
    mat4 projection;
  };
  kept now() const {
    kept k{};
    g_app.device->get_light(0, k.light);
    k.night = g_scene_proxie.night;
    k.current = g_scene_proxie.sky_light;
    k.projection = g_app.device->transform(gfx::ts::projection);
    return k;
  }
  void expect_kept(const kept& before) const {
    const kept after = now();
    EXPECT_EQ(after.light.diffuse.r, before.light.diffuse.r);
    EXPECT_EQ(after.light.direction.x, before.light.direction.x);
    EXPECT_EQ(after.night, before.night);
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(after.projection.m[0][0], before.projection.m[0][0]);
  }

  std::unique_ptr<temp_tree> tree_;
  std::unique_ptr<frame> anchors_;
  std::unique_ptr<mesh> boat_;
  std::unique_ptr<terrain> land_;
};

TEST_F(ChartPicture, StraightDownTheAnchoredObjectsAreSandColouredShapesOnAClearPicture) {
  anchors_ = std::make_unique<frame>();
  auto box = load_box({.low = {-5, 0, -5}, .high = {5, 8, 5}, .winding = box_winding::both, .diffuse = {0.2f, 0.3f, 0.9f}});
  mesh* placed = box.release();
  placed->owned = true;
  anchors_->attach(placed);
  placed->set_position(20, 0, 10);
  anchors_->update_world();
  g_scene_proxie.night = true;
  const kept before = now();

  auto m = make_chart({0, 0}, 1024);
  m->render_picture(0, 5000, 0, 100, picture_silhouettes, 1);
  const std::vector<std::uint32_t> px = picture(1);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(picture_size * picture_size));
  // Straight down, north up: world x east across, z north up, 100 m each way.
  auto column = [](float x) { return static_cast<int>((x / 100 + 1) * 0.5f * picture_size); };
  auto row = [](float z) { return static_cast<int>((1 - z / 100) * 0.5f * picture_size); };
  EXPECT_TRUE(colour_near(at(px, picture_size, column(20), row(10)), 0xFFFAE57B, 2)) << std::hex << at(px, picture_size, column(20), row(10));
  EXPECT_TRUE(colour_near(at(px, picture_size, column(16), row(13)), 0xFFFAE57B, 2));
  for (const auto& [x, z] : {std::pair{-50.0f, -50.0f}, {28.0f, 10.0f}, {20.0f, 18.0f}, {0.0f, 0.0f}})
    EXPECT_EQ(at(px, picture_size, column(x), row(z)), 0u) << x << ", " << z;
  expect_kept(before);
  EXPECT_TRUE(g_scene_proxie.night);
}

TEST_F(ChartPicture, ThePhotographicPictureShowsTheLandLitAndTheSeaBottomInCyan) {
  scene_proxie& w = g_scene_proxie;
  std::string errors;
  ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/terrain.effect"), w.terrain_effect.effect,
                                &errors),
            gfx::ok)
      << errors;
  w.terrain_effect.get_handles();
  const float saved_fog_sea = w.fog_sea;
  w.fog_sea = 1e6f;  // the bottom's own colour, not the deep water's
  // 64 x 64 cells of 10 m: an island 50 m high in the middle, the bottom 50 m down about it.
  land_ = std::make_unique<terrain>();
  terrain& t = *land_;
  set_test_grid(t, 64, 10, [](int r, int c) { return r >= 16 && r < 48 && c >= 16 && c < 48 ? 50 : -50; });
  set_solid_land(t, 0xFF40C080);
  t.bump_volume = solid_volume_texture(0xFF8080FF);
  t.dense_bump_volume = solid_volume_texture(0xFF8080FF);
  t.build_tile_grid();
  t.update_level_of_detail();
  const kept before = now();

  auto m = make_chart({0, 0}, 1024);
  m->render_picture(320, 5000, 320, 320, picture_photographic, 0);
  const std::vector<std::uint32_t> px = picture(0);
  w.fog_sea = saved_fog_sea;
  ASSERT_EQ(px.size(), static_cast<std::size_t>(picture_size * picture_size));
  auto pixel = [&](float x, float z) {
    return at(px, picture_size, static_cast<int>(((x - 320) / 320 + 1) * 0.5f * picture_size),
              static_cast<int>((1 - (z - 320) / 320) * 0.5f * picture_size));
  };
  const std::uint32_t land = pixel(320, 320), bottom = pixel(60, 320);
  EXPECT_EQ(alpha_of(land), 255);
  EXPECT_GT(red_of(land), 20) << std::hex << land << ": the land in its own colours";
  EXPECT_GT(green_of(land), red_of(land));
  EXPECT_EQ(alpha_of(bottom), 255);
  EXPECT_LT(red_of(bottom), 4) << std::hex << bottom << ": cyan";
  EXPECT_GT(green_of(bottom), 40);
  EXPECT_GT(blue_of(bottom), 20);
  expect_kept(before);
}

TEST_F(ChartPicture, InPerspectiveAVesselIsTheCommonBoatWhereItsPlaceFalls) {
  boat_ = load_box({.low = {-4, -1, -10}, .high = {4, 1, 10}, .winding = box_winding::both, .normals = true,
                    .diffuse = {1, 0, 0}});
  vehicle& v = add_vehicle(0, 0);
  v.body_frame->box_min = {-2, -1, -10};
  v.body_frame->box_max = {2, 1, 10};  // 20 m: the smaller boat's model
  auto m = make_chart({0, 0}, 1024);
  m->show_contours = false;  // no depth figures over the boat
  place_camera(5000, 10, 5000);
  const kept before = now();

  const float extent = 100;
  const vec3 eye{0, 100, -100};
  m->render_picture(eye.x, eye.y, eye.z, extent, picture_perspective, 1);
  const std::vector<std::uint32_t> px = picture(1);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(picture_size * picture_size));
  const mat4 view_projection = mat4::translation(-eye.x, -eye.y, -eye.z) * mat4::rotation_x(-3.14159265f / 4) *
                               mat4::perspective_fov_lh(1.0f, 1, 0.1f * extent, 10 * extent);
  auto pixel_of = [&](const vec3& p) {
    const vec3 ndc = transform_coord(p, view_projection);
    return at(px, picture_size, static_cast<int>((ndc.x + 1) * 0.5f * picture_size),
              static_cast<int>((1 - ndc.y) * 0.5f * picture_size));
  };
  // The model is scaled to half the hull's length over its radius; the label starts just left of
  // the boat's middle, so the boat is read further left.
  const float scale = 10 / boat_->local_radius;
  const std::uint32_t hull = pixel_of({-2.5f * scale, 0, -3 * scale});
  EXPECT_GT(red_of(hull), 60) << std::hex << hull;
  EXPECT_LT(green_of(hull), 10);
  EXPECT_EQ(alpha_of(hull), 255);
  EXPECT_EQ(alpha_of(pixel_of({-30, 0, 20})), 0) << "clear water around it";
  EXPECT_EQ(alpha_of(pixel_of({-8 * scale, 0, 0})), 0) << "beside the hull";
  expect_kept(before);
}

}  // namespace
