// A skinned figure drawn through the device's vertex blending at two animation times: the pixels
// where the bones put its upper end, worked out here from the bone matrices, change with the pose.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "scene_graph/skinned_mesh.h"
#include "app/d3d_app.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"

namespace {

class SkinnedFigure : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string text;
    ASSERT_TRUE(platform::read_file(std::string(QUELMAR_FIXTURES) + "/models/figure.x", text));
    tree.file("figure.x", text);
    // The model draws through the application's device.
    g_app.device = std::move(device_);
    saved_caps = g_app.caps;
    g_app.caps = g_app.device->caps();
  }
  void TearDown() override {
    if (g_app.device) {
      skin.release_children();
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
      g_app.caps = saved_caps;
    }
    gl_device_test::TearDown();
  }

  // Draws the figure posed at `seconds`; returns where a point of the upper quad lands on the screen.
  void draw_at(float seconds, const vec3& upper_point, int& x, int& y) {
    gfx::device& d = *g_app.device;
    skin.set_time(seconds);
    auto* c = static_cast<skin_mesh_container*>(gfx::find_frame(skin.frame_root, "Lower")->meshes);
    const mat4 bone = c->bone_offsets[1] * *c->bone_matrix_pointers[1];
    const vec4 clip = transform(transform_coord(upper_point, bone), view * projection);
    x = static_cast<int>(std::lround((clip.x / clip.w + 1) * 0.5f * width));
    y = static_cast<int>(std::lround((1 - clip.y / clip.w) * 0.5f * height));
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    skin.render();
  }
  // The back buffer of the application's device, top row first.
  std::uint32_t screen(int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    if (x < 0 || y < 0 || x >= w || y >= h) {
      ADD_FAILURE() << x << "," << y << " is off the screen";
      return 0;
    }
    return px[static_cast<std::size_t>(y) * w + x];
  }
  bool lit(int x, int y) {
    const std::uint32_t c = screen(x, y);
    return red_of(c) > 200 && green_of(c) > 200 && blue_of(c) > 200;
  }
  bool dark(int x, int y) {
    const std::uint32_t c = screen(x, y);
    return red_of(c) < 30 && green_of(c) < 30 && blue_of(c) < 30;
  }

  temp_tree tree;
  CSkinnedMesh skin;
  gfx::device_caps saved_caps;
  mat4 view = mat4::identity();
  mat4 projection = mat4::perspective_fov_lh(1.0471976f, 1.0f, 0.1f, 100.0f);
};

}  // namespace

TEST_F(SkinnedFigure, TwoTimesShowTwoPoses) {
  ASSERT_EQ(skin.load("figure.x"), gfx::ok);
  // The file's first set bends the figure (set 0 is its last, which lifts it).
  ASSERT_NE(skin.anim_controller, nullptr);
  skin.select_animation_set(skin.anim_controller->find_set("Bend"));
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
  d.set_render_state(gfx::rs::lighting, 0);  // plain white, whatever the light
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  skin.set_position(0, -1.5f, 4);

  // A point near the top of the upper quad: straight up at rest, swung well aside after three
  // quarters of the bend.
  const vec3 tip{0, 2.8f, 0};
  int rest_x, rest_y, bent_x, bent_y;
  draw_at(0, tip, rest_x, rest_y);
  ASSERT_GE(rest_y, 0);
  EXPECT_TRUE(lit(rest_x, rest_y)) << rest_x << "," << rest_y;
  EXPECT_TRUE(dark(rest_x + 12, rest_y)) << "nothing beside the figure";

  draw_at(0.75f, tip, bent_x, bent_y);
  EXPECT_GT(std::abs(bent_x - rest_x), 6);
  EXPECT_TRUE(lit(bent_x, bent_y)) << bent_x << "," << bent_y;
  EXPECT_TRUE(dark(rest_x, rest_y)) << "the upper end has left its rest place";

  // Back at rest the first picture returns.
  draw_at(0, tip, rest_x, rest_y);
  EXPECT_TRUE(lit(rest_x, rest_y));
  EXPECT_TRUE(dark(bent_x, bent_y));
}
