// The External Camera, Joystick properties and keys help windows drawn by the GL device at
// 640 x 480 (the screen spans -1 .. 1 both ways): the vehicle camera's picture inside its white
// outline at the upper right, the red bar of an assigned axis as long as its value, the help text
// inside its area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/dialog_render_fixture.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace input_camera_render {

constexpr int W = 640, H = 480;
constexpr int picture_target = 15;

class InputCameraRender : public dialog_render_test<W, H> {
 protected:
  void SetUp() override {
    dialog_render_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    unit_scale();
    root.set_frame(-1, -1, 1, 1, style_none);
    root.style = style_menu_bar;
  }
  void TearDown() override {
    if (g_app.device) {
      root.shut_down();
      g_scene_proxie.render_targets[picture_target].texture.reset();
    }
    dialog_render_test::TearDown();
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    if (x < 0 || x >= W || y < 0 || y >= H) {
      ADD_FAILURE() << x << "," << y << " is off the screen";
      return 0;
    }
    return px[static_cast<std::size_t>(y * W + x)];
  }
  // Some pixel within two of (x, y) near the colour.
  static bool near_pixel(const std::vector<std::uint32_t>& px, int x, int y, std::uint32_t c) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (colour_near(at(px, x + dx, y + dy), c, 40)) return true;
    return false;
  }
  // The screen pixel of a point of a window.
  static void pixel(const gui_window* w, float x, float y, int& px, int& py) {
    const vec3 p = transform_coord({x, y, 0}, w->world);
    px = static_cast<int>((p.x + 1) * 320), py = static_cast<int>((1 - p.y) * 240);
  }
};

TEST_F(InputCameraRender, TheCameraPictureShowsInsideItsWhiteOutlineAtTheUpperRight) {
  // The vehicle camera's picture stands in as one hull-green texel.
  constexpr std::uint32_t hull = 0xFF1E8C3C;
  g_scene_proxie.render_targets[picture_target].texture = solid_texture(hull);
  root.open_child(external_camera_window_proc, 0);
  gui_window* w = root.find_child_by_callback(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  const auto px = draw();
  const gui_rect* bg = w->first_rect();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  pixel(w, bg->x1, bg->y1, x1, y2);
  pixel(w, bg->x2, bg->y2 - 0.08f, x2, y1);
  EXPECT_GT(x1, W / 2);
  EXPECT_LT(y2, H / 2 + 10);
  // The middle of the picture is the hull's colour; its edge is white.
  EXPECT_TRUE(colour_near(at(px, (x1 + x2) / 2, (y1 + y2) / 2), hull, 12));
  // The white outline: its two sides down the picture.
  int white = 0;
  for (int y = y1 + 4; y < y2 - 4; ++y)
    for (int x : {x1, x2}) white += near_pixel(px, std::min(std::max(x, 2), W - 3), y, 0xFFFFFFFF) ? 1 : 0;
  EXPECT_GT(white, (y2 - y1 - 8) * 3 / 2);
  int green = 0;
  for (int y = y1 + 2; y < y2 - 30; ++y)
    for (int x = x1 + 2; x < x2 - 2; ++x) green += colour_near(at(px, x, y), hull, 12) ? 1 : 0;
  EXPECT_GT(green, (x2 - x1 - 4) * (y2 - y1 - 32) * 9 / 10);
}

TEST_F(InputCameraRender, TheLiveBarOfAnAssignedAxisIsAsLongAsItsValue) {
  input_manager& im = g_input_manager;
  const bool saved_active = im.axis_active[1];
  const float saved_value = im.axis_value[1];
  root.open_child(joystick_properties_window_proc, 0);
  gui_window* w = root.find_child_by_callback(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr);
  w->set_position(0, -0.3f);  // taller than this screen: its top row brought in
  // The red run along the bar's middle row, at two values of the axis.
  auto red_run = [&](float value) {
    std::fill(std::begin(im.axis_active), std::end(im.axis_active), false);
    im.axis_active[1] = true;
    im.axis_value[1] = value;
    const auto px = draw();
    int x1 = 0, y = 0, x2 = 0, y2 = 0;
    pixel(w, 0.3f, 1.1f, x1, y);
    pixel(w, 0.7f, 1.1f, x2, y2);
    int n = 0;
    for (int x = x1; x <= x2; ++x) n += red_of(at(px, x, y)) > 150 && green_of(at(px, x, y)) < 90 ? 1 : 0;
    return n;
  };
  const int low = red_run(-0.5f), high = red_run(0.75f);
  // 0.3 .. 0.4 against 0.3 .. 0.65 of the window: 32 and 112 pixels, the text over it aside.
  EXPECT_GT(low, 15);
  EXPECT_LT(low, 34);
  EXPECT_GT(high, 80);
  EXPECT_LT(high, 114);
  im.axis_active[1] = saved_active;
  im.axis_value[1] = saved_value;
}

TEST_F(InputCameraRender, TheKeysHelpTextShowsInItsArea) {
  root.open_child(keys_and_controls_window_proc, 0);
  gui_window* w = root.find_child_by_callback(keys_and_controls_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* text = w->find_child(style_text_window);
  ASSERT_NE(text, nullptr);
  const auto with = draw();
  text->set_text("");
  const auto without = draw();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  pixel(text, -0.65f, 0.95f, x1, y1);
  pixel(text, 0.65f, -0.95f, x2, y2);
  int inside = 0, outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (colour_near(at(with, x, y), at(without, x, y), 24)) continue;
      (x >= x1 - 1 && x <= x2 + 1 && y >= y1 - 1 && y <= y2 + 1 ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 500) << "the help's lines";
  EXPECT_EQ(outside, 0);
}

}  // namespace input_camera_render
