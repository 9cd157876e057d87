// A textured .x model drawn by its node on the GL back end: lit and fogged by the
// fixed-function pipeline, and into the shadow map through the mesh effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// A 4 x 4 m square facing the camera at z = 10 (left triangle opaque, right one of the given
// alpha), normals towards the camera, the texture across it.
std::string square_x(float right_alpha) {
  return "xof 0303txt 0032\n"
         "Mesh {\n 6;\n -2;2;10;, 2;2;10;, 2;-2;10;, -2;2;10;, 2;-2;10;, -2;-2;10;;\n"
         " 2;\n 3;0,1,2;, 3;3,4,5;;\n"
         " MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
         " MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;0;, 1;1;, 0;1;; }\n"
         " MeshMaterialList { 2; 2; 1,0;;\n"
         "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"twotone.bmp\"; } }\n"
         "  Material { 1;1;1;" +
         std::to_string(right_alpha) +
         ";; 0; 0;0;0;; 0;0;0;; TextureFilename { \"twotone.bmp\"; } }\n"
         " }\n}\n";
}

std::uint32_t argb(float r, float g, float b) {
  auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

class MeshRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_in_view_ = g_app.always_in_view;
    g_app.always_in_view = true;
    g_app.device = std::move(device_);
    tree_ = std::make_unique<temp_tree>();
    // Left half red, right half blue (both exact in 16-bit texels).
    const std::uint32_t texels[2] = {0xFFFF0000, 0xFF0000FF};
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, texels, 2, 1, bmp));
    tree_->file("twotone.bmp", std::string(bmp.begin(), bmp.end()));
    gfx::device& d = *g_app.device;
    d.set_transform(gfx::ts::view, mat4::identity());
    d.set_transform(gfx::ts::projection, projection);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    if (g_app.device) {
      g_scene_proxie.mesh_effect.effect.reset();
      g_scene_proxie.mesh_effect.get_handles();
      g_scene_proxie.water_effect.effect.reset();
      g_scene_proxie.terrain_effect.effect.reset();
      g_scene_proxie.release_shaders();
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
      g_app.always_in_view = saved_in_view_;
      g_app.render_pass = 3;
    }
    tree_.reset();
    gl_device_test::TearDown();
  }
  std::uint32_t at(int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px.at(static_cast<std::size_t>(y * w + x));
  }

  const mat4 projection = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 100.0f);
  std::unique_ptr<temp_tree> tree_;
  bool saved_in_view_ = false;
};

TEST_F(MeshRender, TexturedModelIsLitAndFogged) {
  tree_->file("square.x", square_x(1.0f));
  mesh m;
  ASSERT_TRUE(m.load("square.x"));
  gfx::device& d = *g_app.device;
  gfx::light sun{};
  sun.type = gfx::light_type::directional;
  sun.diffuse = {0.8f, 0.8f, 0.8f, 1};
  sun.direction = {0, 0, 1};
  d.set_light(0, sun);
  d.light_enable(0, true);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::ambient, 0);
  const float fog_start = 5, fog_end = 25;
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::linear);
  d.set_render_state(gfx::rs::fog_start, gfx::float_bits::from(fog_start));
  d.set_render_state(gfx::rs::fog_end, gfx::float_bits::from(fog_end));
  d.set_render_state(gfx::rs::fog_color, 0xFF00FF00);
  g_app.render_pass = 3;
  m.render();
  d.end_scene();

  // Lit: texel x 0.8 (N . L = 1, no ambient); fogged linearly by depth 10: 75 % of it is kept.
  const float lit = 0.8f, kept = (fog_end - 10) / (fog_end - fog_start);
  EXPECT_TRUE(colour_near(at(26, 32), argb(kept * lit, 1 - kept, 0), 3));
  EXPECT_TRUE(colour_near(at(38, 32), argb(0, 1 - kept, kept * lit), 3));
  EXPECT_TRUE(colour_near(at(2, 2), 0xFF000000, 0));  // outside the square
  d.begin_scene();
}

TEST_F(MeshRender, ShadowMapPassHoldsTheDepthOfOpaqueSubsetsOnly) {
  tree_->file("square.x", square_x(0.5f));
  mesh m;
  ASSERT_TRUE(m.load("square.x"));
  g_scene_proxie.load_effects();
  ASSERT_NE(g_scene_proxie.mesh_effect.effect, nullptr);
  ASSERT_EQ(g_scene_proxie.mesh_effect.effect->set_technique("PrepareShadow"), gfx::ok);
  g_app.render_pass = 0;
  m.render();
  g_app.device->end_scene();

  // z / w of the square's plane through the projection, in every channel.
  const vec4 clip = transform(vec3{0, 0, 10}, projection);
  const float depth = clip.z / clip.w;
  EXPECT_TRUE(colour_near(at(26, 36), argb(depth, depth, depth), 2));
  // The right triangle is semi-transparent and casts no shadow.
  EXPECT_TRUE(colour_near(at(38, 28), 0xFF000000, 0));
  g_app.device->begin_scene();
}

}  // namespace
