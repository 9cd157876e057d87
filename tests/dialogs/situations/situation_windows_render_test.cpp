// The Select Situation window drawn by the GL device at 800 x 600: the chosen situation's picture
// in its rect, in the picture's own colour, and the scenery map drawn where the map belongs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/situation.h"

namespace situation_windows_render {

constexpr int W = 800, H = 600;
constexpr std::uint32_t orange = 0xFFE08020;

class SituationWindowsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_in_menu_ = g_app.in_menu;
    saved_procs_ = g_gui.procs;
    link_dialogs();
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    tree.file("situations/Kestrel Bay.txt",
              "10.5\t[camera_east]\r\n20.5\t[camera_north]\r\n@\r\nThe bay in the morning\r\n");
    const std::vector<std::uint32_t> solid(64 * 48, orange);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, solid.data(), 64, 48, jpg));
    tree.file("situations/Kestrel Bay.jpg", std::string(jpg.begin(), jpg.end()));
    platform::forget_listings();
    root.fit_to_viewport();
    root.style = style_panel;
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_situation.reset();
    g_gui.procs = saved_procs_;
    g_app.in_menu = saved_in_menu_;
    g_app.clear_texture_cache();
    gl_app_test::TearDown();
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y * W + x)];
  }
  // The pixel of a point given in fractions of the screen's half width and height.
  static int pixel_x(float fx) { return static_cast<int>((fx + 1) * W / 2); }
  static int pixel_y(float fy) { return static_cast<int>((1 - fy) * H / 2); }

  temp_tree tree;
  gui root;
  bool saved_in_menu_ = false;
  gui_window_procs saved_procs_;
};

TEST_F(SituationWindowsRender, ThePictureShowsInItsRectAndTheMapInItsPlace) {
  root.open_child(select_situation_window_proc, 0);
  gui_window* w = root.find_child_by_callback(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->find_child(style_list)->selected_list_text(), "Kestrel Bay");
  const auto px = draw_window_alone(&root);
  // The picture spans -0.55 W .. 0.1 W and 0.18 H .. 0.85 H: orange in the middle and near its
  // corners.
  for (auto [fx, fy] : {std::pair{-0.225f, 0.515f}, std::pair{-0.5f, 0.8f}, std::pair{0.05f, 0.23f}}) {
    const int x = pixel_x(fx), y = pixel_y(fy);
    EXPECT_TRUE(colour_near(at(px, x, y), orange, 40)) << fx << "," << fy << ": " << std::hex << at(px, x, y);
  }
  // The map, 0.15 W .. 0.95 W along the top: drawing it changes its place and nothing left of it.
  gui_window* map = w->find_child_by_callback(scenery_select_map_window_proc);
  ASSERT_NE(map, nullptr);
  map->open = false;
  const auto without = draw_window_alone(&root);
  map->open = true;
  int inside = 0, left_of_it = 0;
  const int map_left = pixel_x(0.15f), map_right = pixel_x(0.95f), map_top = pixel_y(0.85f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (colour_near(at(px, x, y), at(without, x, y), 8)) continue;
      if (x >= map_left - 1 && x <= map_right + 1 && y >= map_top - 1)
        ++inside;
      else
        ++left_of_it;
    }
  EXPECT_GT(inside, (map_right - map_left) * 10);
  EXPECT_EQ(left_of_it, 0);
}

}  // namespace situation_windows_render
