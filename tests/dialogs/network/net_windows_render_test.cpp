// The network and animal windows drawn by the GL device at 640 x 480: the Netplay window's field
// texts inside their fields, and the Select animals preview showing its jpg, left and right kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialog_render_fixture.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/net_session.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace net_windows_render_test {

// px_x and px_y carry half of these sizes as 320 and 240, so a change here needs a change there.
constexpr int W = 640, H = 480;

class NetWindowsRender : public dialog_render_test<W, H> {
 protected:
  void SetUp() override {
    dialog_render_test::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it is asked
    // for here before the rest touches the GUI.
    if (IsSkipped() || HasFatalFailure()) return;
    unit_scale();
    root.style = style_menu_bar;
  }
  void TearDown() override {
    // The Netplay test points this at a session in its own body, which is gone by now, so the
    // global one is put back before the base class tears down.
    if (g_app.device) g_window_session = &g_net_session;
    dialog_render_test::TearDown();
  }
  // Window x runs from -1 to 1, left to right: -0.5 becomes pixel 160.
  static int px_x(float x) { return static_cast<int>((x + 1) * 320); }
  // Window y grows upwards and pixel rows downwards, hence the flip: 0.5 becomes row 120.
  static int px_y(float y) { return static_cast<int>((1 - y) * 240); }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y * W + x)];
  }

  temp_tree tree;
};

TEST_F(NetWindowsRender, TheNetplayFieldsShowTheirTextsInsideThem) {
  net_session s;
  std::snprintf(s.own_name, sizeof s.own_name, "%s", "Skipper");
  g_window_session = &s;
  root.open_child(netplay_window_proc, 0);
  gui_window* w = root.find_child_by_callback(netplay_window_proc);
  ASSERT_NE(w, nullptr);
  // The name, the remote address and the remote port: each text's pixels lie in its field.
  std::vector<gui_rect*> fields;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r->kind == kind_edit_field) fields.push_back(r);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_STREQ(fields[1]->text, "Skipper");
  EXPECT_STREQ(fields[2]->text, "127.0.0.1");
  EXPECT_STREQ(fields[3]->text, "2502");
  // Each field is drawn with and without its text, and the pixels that differ are taken as the
  // text.
  for (gui_rect* f : {fields[1], fields[2], fields[3]}) {
    SCOPED_TRACE(f->text);
    // A copy, because the field is emptied before its text is put back.
    const std::string text = f->text;
    const auto with = draw_window_alone(w);
    f->set_text("");
    const auto without = draw_window_alone(w);
    f->set_text(text.c_str());
    // The box starts inside out, so the first differing pixel sets all four sides, and right stays
    // at -1 when none differs.
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!colour_near(at(with, x, y), at(without, x, y), 24)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no text drawn";
    // One pixel of slack covers the truncation in px_x and px_y. As y is flipped, y2 is the upper
    // edge and y1 the lower.
    EXPECT_GE(left, px_x(f->x1) - 1);
    EXPECT_LE(right, px_x(f->x2) + 1);
    EXPECT_GE(top, px_y(f->y2) - 1);
    EXPECT_LE(bottom, px_y(f->y1) + 1);
  }
}

TEST_F(NetWindowsRender, TheAnimalPreviewShowsItsPicture) {
  // Red on the left half, blue on the right.
  constexpr int side = 16;
  std::vector<std::uint32_t> pixels(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixels[static_cast<std::size_t>(y * side + x)] = x < side / 2 ? 0xFFD02020 : 0xFF2040D0;
  std::vector<std::uint8_t> bytes;
  // Jpg is lossy, so the colours are compared below with a tolerance of 40.
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, pixels.data(), side, side, bytes));
  tree.file("animals/gull/animal.jpg", std::string(bytes.begin(), bytes.end()));
  tree.file("animals/gull/animal.cfg", "@\nGull.\n");
  // Comes after both files are written and before the window opens to list them.
  platform::forget_listings();
  root.open_child(select_animals_window_proc, 0);
  gui_window* w = root.find_child_by_callback(select_animals_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->child_at(2);
  click_list_line(root, list, 0);
  const gui_rect* picture = w->find_rect(kind_picture);
  ASSERT_TRUE(picture->picture);
  const auto px = draw_window_alone(w);
  // The two samples lie a quarter of the width in from each side, mid-height, far from the seam
  // between the colours. A mirrored picture would swap them and fail both checks.
  const float mid_y = 0.5f * (picture->y1 + picture->y2);
  const float quarter = 0.25f * (picture->x2 - picture->x1);
  EXPECT_TRUE(colour_near(at(px, px_x(picture->x1 + quarter), px_y(mid_y)), 0xFFD02020, 40));
  EXPECT_TRUE(colour_near(at(px, px_x(picture->x2 - quarter), px_y(mid_y)), 0xFF2040D0, 40));
}

}  // namespace net_windows_render_test
