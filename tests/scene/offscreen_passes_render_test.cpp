// The water reflection drawn on the GL back end: a box standing in the water shows mirrored below
// the horizon, and the water plane clips away its part under water, whether the box is drawn by
// the fixed-function pipeline or through the mesh effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/effect.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/gl_scene_fixture.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

constexpr int reflection_target = 5;

struct draw_case {
  const char* name;
  bool through_effect;
};
void PrintTo(const draw_case& c, std::ostream* os) { *os << c.name; }

class OffscreenPasses : public gl_scene_test, public ::testing::WithParamInterface<draw_case> {
 protected:
  static constexpr int width = 64, height = 64;
  static void SetUpTestSuite() { open_suite(width, height); }

  void SetUp() override {
    gl_scene_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(g_app.device->begin_scene(), gfx::ok);
    scene& s = gl_scene_test::s();
    scene_proxie& w = g_scene_proxie;
    saved_steps_ = s.draw_steps;
    saved_water_steps_ = s.water_steps;
    saved_in_view_ = g_app.always_in_view;
    saved_clear_ = g_app.clear_color;
    saved_above_ = w.camera_above_water;
    saved_height_ = w.camera_height_above_surface;
    saved_origin_y_ = w.origin_y;
    saved_water_level_ = w.water_level;
    std::copy(std::begin(w.sky_color), std::end(w.sky_color), saved_sky_);
    g_app.always_in_view = true;
    // The picture is cleared to the sky colour: a dark one, told apart from the box.
    w.sky_color[0] = w.sky_color[1] = 0;
    w.sky_color[2] = 80;
    w.camera_above_water = true;
    w.camera_height_above_surface = 1;
    w.origin_y = 0;
    w.water_level = 0;
    s.terrain.use_objects_in_ref = true;
    s.reset_frame_lists(true);
    // Only the box: no sky, terrain or clouds.
    s.draw_steps = {};
    s.water_steps = {};
    s.main_camera.make_active();
    s.main_camera.set_orientation(0, 0, 0);
    s.main_camera.set_position(0, 1, 0);

    ASSERT_TRUE(g_app.create_render_to_surface(w.screen_rts, width, height, gfx::format::x8r8g8b8));
    ASSERT_TRUE(g_app.create_render_target_texture(w.render_targets[reflection_target].texture, width, height,
                                                   gfx::format::x8r8g8b8));
    tree_ = std::make_unique<temp_tree>();
    // A thin box 6 m wide from 4 m under the water to 4 m above it, 20 m ahead of the camera,
    // white where lit or not.
    tree_->file("box.x", box_x({.low = {-3, -4, 20}, .high = {3, 4, 20.5f}, .emissive = {1, 1, 1}}));
  }

  void TearDown() override {
    if (g_app.device) {
      scene& s = gl_scene_test::s();
      scene_proxie& w = g_scene_proxie;
      s.draw_steps = saved_steps_;
      s.water_steps = saved_water_steps_;
      w.screen_rts.reset();
      w.render_targets[reflection_target].reset();
      w.mesh_effect.effect.reset();
      w.mesh_effect.get_handles();
      w.water_effect.effect.reset();
      w.terrain_effect.effect.reset();
      w.release_shaders();
      g_app.clear_texture_cache();
      g_app.always_in_view = saved_in_view_;
      g_app.clear_color = saved_clear_;
      g_app.render_pass = draw_pass::ordinary;
      w.camera_above_water = saved_above_;
      w.camera_height_above_surface = saved_height_;
      w.origin_y = saved_origin_y_;
      w.water_level = saved_water_level_;
      std::copy(std::begin(saved_sky_), std::end(saved_sky_), w.sky_color);
      s.clear(true);
    }
    tree_.reset();
    gl_scene_test::TearDown();
  }

  // The reflection picture's pixel where the world point shows through the mirrored view.
  std::uint32_t reflected_pixel(const std::vector<std::uint32_t>& picture, const vec3& p) {
    camera& c = s().main_camera;
    const vec4 clip = transform(p, c.view_matrix(false) * c.projection);
    const float x = clip.x / clip.w, y = clip.y / clip.w;
    const int column = static_cast<int>((x + 1) * 0.5f * width), row = static_cast<int>((1 - y) * 0.5f * height);
    EXPECT_TRUE(column >= 0 && column < width && row >= 0 && row < height) << p.y;
    last_row = row;
    return picture.at(static_cast<std::size_t>(row * width + column));
  }

  std::unique_ptr<temp_tree> tree_;
  int last_row = 0;

 private:
  scene::render_draw_steps saved_steps_;
  scene::water_pass_steps saved_water_steps_;
  bool saved_in_view_ = false, saved_above_ = true;
  std::uint32_t saved_clear_ = 0;
  float saved_height_ = 0, saved_origin_y_ = 0, saved_water_level_ = 0;
  int saved_sky_[3] = {};
};

TEST_P(OffscreenPasses, BoxShowsMirroredBelowTheHorizonWithoutItsPartUnderWater) {
  const draw_case& c = GetParam();
  scene& s = gl_scene_test::s();
  mesh box;
  ASSERT_TRUE(box.load("box.x"));
  box.in_passes = true;
  if (c.through_effect) {
    g_scene_proxie.load_effects();
    ASSERT_NE(g_scene_proxie.mesh_effect.effect, nullptr);
    // Its depth, near 1 this far away, as colour.
    ASSERT_EQ(g_scene_proxie.mesh_effect.effect->set_technique("PrepareShadow"), gfx::ok);
  }
  int boxes_drawn = 0;
  s.draw_steps.list = [&](frame* list) {
    if (list != s.objects) return;
    gfx::device& d = *g_app.device;
    // White where drawn fixed-function: no light, no fog, both sides.
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::fog_enable, 0);
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    const int saved_pass = g_app.render_pass;
    g_app.render_pass = c.through_effect ? draw_pass::shadow_map : draw_pass::ordinary;
    box.render();
    g_app.render_pass = saved_pass;
    ++boxes_drawn;
  };

  g_app.device->end_scene();
  s.render_reflection_texture();
  ASSERT_EQ(boxes_drawn, 1);
  std::vector<std::uint32_t> picture;
  gfx::surface_ptr surface;
  ASSERT_EQ(g_scene_proxie.render_targets[reflection_target].texture->surface_level(0, surface), gfx::ok);
  ASSERT_EQ(g_app.device->read_surface(surface, picture), gfx::ok);
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(width * height));
  g_app.device->begin_scene();

  const std::uint32_t sky = 0xFF000050;
  ASSERT_EQ(g_app.clear_color, sky);
  auto bright = [](std::uint32_t px) { return red_of(px) > 200 && green_of(px) > 200 && blue_of(px) > 200; };
  // Above the water the box is mirrored below the horizon (the camera stands 1 m up).
  const std::uint32_t above = reflected_pixel(picture, {0, 2, 20});
  EXPECT_TRUE(bright(above)) << std::hex << above;
  EXPECT_GT(last_row, height / 2);
  const std::uint32_t above_side = reflected_pixel(picture, {2, 3, 20});
  EXPECT_TRUE(bright(above_side)) << std::hex << above_side;
  // Its part under water would show above the horizon: the water plane took it away.
  const std::uint32_t under = reflected_pixel(picture, {0, -2, 20});
  EXPECT_TRUE(colour_near(under, sky, 0)) << std::hex << under;
  EXPECT_LT(last_row, height / 2);
  const std::uint32_t under_deep = reflected_pixel(picture, {-2, -3.5f, 20});
  EXPECT_TRUE(colour_near(under_deep, sky, 0)) << std::hex << under_deep;
  // Beside the box nothing was drawn.
  EXPECT_TRUE(colour_near(reflected_pixel(picture, {6, 2, 20}), sky, 0));
  // The clip plane is off again.
  EXPECT_EQ(g_app.device->render_state(gfx::rs::clip_plane_enable), 0u);
}

// The water drawn over the reflection picture the scene made: a water pixel shows what the
// mirrored view drew at its own place on the screen, so the box's reflection lies on the water
// below the box, upright under it, and nowhere else.
class WaterReflection : public OffscreenPasses {
 protected:
  void TearDown() override {
    if (g_app.device) {
      scene_proxie& w = g_scene_proxie;
      terrain& t = s().terrain;
      w.sun_light = saved_sun_;
      w.sky_light = saved_sky_light_;
      w.reflections_on = saved_reflections_;
      w.waves_on = saved_waves_;
      t.water_texture.reset();
      t.spray_texture.reset();
      t.use_refmap = t.use_refrac = true;
      t.bump = 1;
    }
    OffscreenPasses::TearDown();
  }
  // Where a world point lies on the screen of the ordinary view: column, row.
  std::pair<int, int> on_screen(const vec3& p) {
    camera& c = s().main_camera;
    const vec4 clip = transform(p, c.view_matrix(true) * c.projection);
    return {static_cast<int>((clip.x / clip.w + 1) * 0.5f * width),
            static_cast<int>((1 - clip.y / clip.w) * 0.5f * height)};
  }

  gfx::light saved_sun_ = g_scene_proxie.sun_light;
  gfx::light* saved_sky_light_ = g_scene_proxie.sky_light;
  bool saved_reflections_ = g_scene_proxie.reflections_on, saved_waves_ = g_scene_proxie.waves_on;
};

TEST_F(WaterReflection, TheWaterShowsTheBoxMirroredUnderIt) {
  scene& s = gl_scene_test::s();
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  mesh box;
  ASSERT_TRUE(box.load("box.x"));
  box.in_passes = true;
  s.draw_steps.list = [&](frame* list) {
    if (list != s.objects) return;
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::fog_enable, 0);
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    box.render();
  };
  d.end_scene();
  s.render_reflection_texture();
  ASSERT_EQ(d.begin_scene(), gfx::ok);

  // The program's water effect with its flat reflecting technique, still water, no sun glint.
  w.load_effects();
  ASSERT_NE(w.water_effect.effect, nullptr);
  terrain& t = s.terrain;
  g_app.create_solid_texture(t.water_texture, 4, 4, false, 0xFF808080);
  g_app.create_solid_texture(t.spray_texture, 4, 4, false, 0xFFFFFFFF);
  t.use_refmap = true;
  t.use_refrac = false;
  t.bump = 0;
  w.reflections_on = true;
  w.waves_on = false;
  w.sky_light = nullptr;
  w.sun_light.diffuse = {0, 0, 0, 0};
  s.main_camera.set_view_projection(true);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  t.set_water_technique();
  gfx::effect& fx = *w.water_effect.effect;
  fx.set_matrix(w.water_effect.g_mWorldViewProjection, d.transform(gfx::ts::view) * d.transform(gfx::ts::projection));
  fx.set_matrix(w.water_effect.g_mWorld, mat4::identity());
  // The water plane from 1 m to 200 m ahead, 10 m deep.
  terrain_vertex quad[6] = {};
  const vec3 corners[6] = {{-60, -10, 1}, {60, -10, 1}, {60, -10, 200}, {-60, -10, 1}, {60, -10, 200}, {-60, -10, 200}};
  for (int i = 0; i < 6; ++i) quad[i].position = corners[i];
  unsigned passes = 0;
  ASSERT_EQ(fx.begin(passes), gfx::ok);
  fx.begin_pass(0);
  d.set_fvf(terrain_vertex_fvf);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(terrain_vertex)), gfx::ok);
  fx.end_pass();
  fx.end();
  std::vector<std::uint32_t> px;
  int bw = 0, bh = 0;
  ASSERT_EQ(d.read_back_buffer(px, bw, bh), gfx::ok);
  ASSERT_EQ(bw, width);
  auto at = [&](std::pair<int, int> p) {
    EXPECT_TRUE(p.first >= 0 && p.first < width && p.second > height / 2 && p.second < height)
        << p.first << "," << p.second;
    return px.at(static_cast<std::size_t>(p.second * width + p.first));
  };

  // The box stands from the water to 4 m up, 20 m ahead: its image in the water lies as deep.
  for (const vec3 image : {vec3{0, -2, 20}, vec3{2, -3, 20}, vec3{-2, -1, 20}}) {
    const std::uint32_t mirrored = at(on_screen(image));
    const std::uint32_t beside = at(on_screen({image.x + 6, image.y, image.z}));
    EXPECT_GT(red_of(mirrored), red_of(beside) + 60) << image.x << "," << image.y << std::hex << " " << mirrored << " "
                                                     << beside;
  }
  // Deeper than the box is tall, the water mirrors the dark sky above it.
  const std::uint32_t over_the_box = at(on_screen({0, -6, 20}));
  EXPECT_LT(red_of(over_the_box), 60) << std::hex << over_the_box;
}

INSTANTIATE_TEST_SUITE_P(OffscreenPasses, OffscreenPasses,
                         ::testing::Values(draw_case{"fixed_function", false}, draw_case{"mesh_effect", true}),
                         [](const ::testing::TestParamInfo<draw_case>& i) { return std::string(i.param.name); });

}  // namespace
