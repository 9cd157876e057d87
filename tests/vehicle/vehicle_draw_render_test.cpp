// A vehicle loaded from its folder and drawn by the scene's body pass on the GL back end: its
// hull appears where the vehicle is placed, and nowhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// A 2 x 2 m square hull facing the camera (normals toward -z) that glows red: its colour is its
// own whatever light falls on it.
const char* hull_x =
    "xof 0303txt 0032\n"
    "Mesh {\n 6;\n -1;1;0;, 1;1;0;, 1;-1;0;, -1;1;0;, 1;-1;0;, -1;-1;0;;\n"
    " 2;\n 3;0,1,2;, 3;3,4,5;;\n"
    " MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    " MeshMaterialList { 1; 2; 0,0;;\n"
    "  Material { 0;0;0;1;; 0; 0;0;0;; 1;0;0;; }\n"
    " }\n}\n";

class VehicleDrawRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped()) return;
    saved_in_view_ = g_app.always_in_view;
    g_app.always_in_view = true;
    g_app.device = std::move(device_);
    tree_ = std::make_unique<temp_tree>();
    tree_->file("vehicles/tug/vehicle.cfg", "boat\t[type]\n");
    tree_->file("vehicles/tug/vehicle.x", hull_x);
    saved_managed_ = g_scene_proxie.managed_group;
    create_frame(nullptr, managed_, "managed");
    g_scene_proxie.managed_group = &managed_;

    gfx::device& d = *g_app.device;
    d.set_transform(gfx::ts::view, mat4::identity());
    d.set_transform(gfx::ts::projection, projection);
    d.set_render_state(gfx::rs::lighting, 1);
    d.set_render_state(gfx::rs::ambient, 0);
    g_app.render_pass = draw_pass::ordinary;
  }
  void TearDown() override {
    if (g_app.device) {
      v_.reset();
      g_scene_proxie.managed_group = saved_managed_;
      delete_frame(managed_);
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
      g_app.always_in_view = saved_in_view_;
    }
    tree_.reset();
    gl_device_test::TearDown();
  }
  // The back buffer after the vehicle's body pass with the vehicle at (x, y, z).
  std::vector<std::uint32_t> draw_at(float x, float y, float z) {
    v_->mass_frame->set_position(x, y, z);
    gfx::device& d = *g_app.device;
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    g_vehicle_operations.render_body(*v_, false);
    d.end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
    d.begin_scene();
    return px;
  }
  // The pixel a world point projects to (the view is the identity).
  static void pixel_of(const vec3& p, const mat4& projection, int& x, int& y) {
    const vec4 clip = transform(p, projection);
    x = static_cast<int>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * width));
    y = static_cast<int>(std::floor((0.5f - clip.y / clip.w * 0.5f) * height));
  }

  const mat4 projection = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 100.0f);
  std::unique_ptr<vehicle> v_;
  frame* managed_ = nullptr;

 private:
  std::unique_ptr<temp_tree> tree_;
  frame** saved_managed_ = nullptr;
  bool saved_in_view_ = false;
};

TEST_F(VehicleDrawRender, TheHullAppearsWhereTheVehicleIsPlaced) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  v_->visible = 1;
  for (float side : {-2.0f, 2.0f}) {
    SCOPED_TRACE(side);
    const std::vector<std::uint32_t> px = draw_at(side, 0, 12);
    // Where the model's origin lands, and the same place on the other side of the screen.
    EXPECT_NEAR(v_->model->get_position().x, side, 1e-4f);
    int x = 0, y = 0;
    pixel_of(v_->model->get_position(), projection, x, y);
    ASSERT_GE(x, 1);
    ASSERT_LT(x, width - 1);
    ASSERT_GE(y, 1);
    ASSERT_LT(y, height - 1);
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(y * width + x)), 0xFFFF0000, 3));
    const int mirrored = width - 1 - x;
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(y * width + mirrored)), 0xFF000000, 0));
  }
}

}  // namespace
