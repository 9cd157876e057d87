// A selected object shows its bounding box: the yellow outline drawn on the GL back end passes
// through the box's corners as the test's own projection puts them; taken out of the selection,
// the object is drawn without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace selected_box_render_test {

// A hut of 4 x 4 m under a pyramid roof 4 m high: the top corners of its box lie in the open.
constexpr const char* hut_x =
    "xof 0303txt 0032\n"
    "Mesh {\n 5;\n -2;0;-2;, 2;0;-2;, 2;0;2;, -2;0;2;, 0;4;0;;\n"
    " 6;\n 3;0,4,1;, 3;1,4,2;, 3;2,4,3;, 3;3,4,0;, 3;0,1,2;, 3;0,2,3;;\n"
    " MeshMaterialList { 1; 1; 0;; Material { 0;0;0;1;; 0; 0;0;0;; 0;0;0.6;; } }\n}\n";

constexpr int side = 128;

class SelectedBox : public gl_app_test<side, side> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_in_view_ = g_app.always_in_view;
    g_app.always_in_view = true;
    g_scene_proxie.clear_design_lists();
    tree_.file("hut.x", hut_x);
  }
  void TearDown() override {
    if (g_app.device) {
      g_scene_proxie.clear_design_lists();
      g_app.clear_texture_cache();
      g_app.always_in_view = saved_in_view_;
      g_app.render_pass = 3;
    }
    gl_app_test::TearDown();
  }
  // The hut drawn from 12 m south and 8 m up, looking at its middle; the back buffer read back.
  std::vector<std::uint32_t> draw(mesh& hut) {
    gfx::device& d = *g_app.device;
    d.set_transform(gfx::ts::view, view);
    d.set_transform(gfx::ts::projection, projection);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    d.set_render_state(gfx::rs::lighting, 1);
    d.set_render_state(gfx::rs::ambient, 0xFFFFFFFF);
    g_app.render_pass = 3;
    hut.render();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
    EXPECT_EQ(w * h, side * side);
    d.begin_scene();
    return px;
  }
  // The pixel a world point projects to.
  void project(const vec3& p, int& x, int& y) const {
    const vec4 c = transform(transform(p, view), projection);
    x = static_cast<int>(std::lround((c.x / c.w + 1) * 0.5f * side - 0.5f));
    y = static_cast<int>(std::lround((1 - c.y / c.w) * 0.5f * side - 0.5f));
  }
  static bool yellow(std::uint32_t c) { return red_of(c) > 200 && green_of(c) > 200 && blue_of(c) < 80; }
  // Whether a yellow pixel lies within a pixel of (x, y).
  static bool yellow_near(const std::vector<std::uint32_t>& px, int x, int y) {
    for (int v = y - 1; v <= y + 1; ++v)
      for (int u = x - 1; u <= x + 1; ++u)
        if (u >= 0 && v >= 0 && u < side && v < side && yellow(px[static_cast<std::size_t>(v * side + u)])) return true;
    return false;
  }

  const mat4 view = mat4::look_at_lh({0, 8, -12}, {0, 2, 0}, {0, 1, 0});
  const mat4 projection = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 100.0f);
  temp_tree tree_;

 private:
  bool saved_in_view_ = false;
};

TEST_F(SelectedBox, TheYellowOutlinePassesTheProjectedCorners) {
  mesh hut;
  ASSERT_TRUE(hut.load("hut.x"));
  hut.set_position(0, 0, 0);
  hut.compute_box();
  g_scene_proxie.add_to_selection(&hut);
  ASSERT_TRUE(hut.show_box);

  std::vector<std::uint32_t> px = draw(hut);
  // The roof's four corners, where only the outline is drawn; the roof's tip, amid the top
  // face's outline, stays dark.
  for (const vec3& corner : {vec3{-2, 4, -2}, vec3{2, 4, -2}, vec3{2, 4, 2}, vec3{-2, 4, 2}}) {
    int x = 0, y = 0;
    project(corner, x, y);
    EXPECT_TRUE(yellow_near(px, x, y)) << corner.x << ", " << corner.z << " at " << x << ", " << y;
  }
  int x = 0, y = 0;
  project({0, 4, 0}, x, y);
  EXPECT_FALSE(yellow_near(px, x, y));

  // Out of the selection: no outline.
  g_scene_proxie.clear_selection();
  px = draw(hut);
  project({2, 4, -2}, x, y);
  EXPECT_FALSE(yellow_near(px, x, y));
}

}  // namespace selected_box_render_test
