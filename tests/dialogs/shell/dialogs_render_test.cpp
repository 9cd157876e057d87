// The program's windows drawn by the GL device at 640 x 480 (the screen spans -1 .. 1 both ways):
// the start screen's title, a button's picture and the version label where they belong; the
// menu titles only with the pointer near the top edge, one menu open under the pointer; the
// question box with its picture's black keyed out, and a message's text clear of its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialog_render_fixture.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/start_screen.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

// Where pixels lie: their bounding box.
struct extent {
  int left = W, right = -1, top = H, bottom = -1;
  bool empty() const { return right < 0; }
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

class DialogsRender : public dialog_render_test<W, H> {
 protected:
  void SetUp() override {
    dialog_render_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_ = {g_app.in_menu, g_app.paused, g_app.check_the_news};
    g_app.check_the_news = false;
    g_app.title = "Quelmar";
    g_app.version = "Version 1.0";
    root.fit_to_viewport();  // the start screen, at W = H = 1
  }
  void TearDown() override {
    if (g_app.device) {
      root.shut_down();
      g_app.in_menu = saved_[0], g_app.paused = saved_[1], g_app.check_the_news = saved_[2];
    }
    dialog_render_test::TearDown();
  }
  static int px_x(float x) { return static_cast<int>((x + 1) * 320); }
  static int px_y(float y) { return static_cast<int>((1 - y) * 240); }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y * W + x)];
  }
  // Where two pictures differ by more than a little.
  static extent differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    extent e;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!colour_near(at(a, x, y), at(b, x, y), 24)) e.add(x, y);
    return e;
  }
  // The rect drawn, then not drawn: the pixels it changed lie inside its box.
  void expect_drawn_within(gui_rect* r, float x1, float y1, float x2, float y2) {
    const auto with = draw();
    r->visible = false;
    const auto without = draw();
    r->visible = true;
    const extent e = differences(with, without);
    ASSERT_FALSE(e.empty()) << "nothing drawn";
    EXPECT_GE(e.left, px_x(x1) - 1);
    EXPECT_LE(e.right, px_x(x2) + 1);
    EXPECT_GE(e.top, px_y(y2) - 1);
    EXPECT_LE(e.bottom, px_y(y1) + 1);
    // And it fills a good part of it.
    EXPECT_GT(e.right - e.left, (px_x(x2) - px_x(x1)) / 3);
  }

  std::array<bool, 3> saved_{};
};

TEST_F(DialogsRender, TheStartScreenShowsItsTitleButtonPicturesAndVersion) {
  ASSERT_EQ(root.callback, main_menu_window_proc);
  const auto px = draw();
  // The background fills the screen: no black corner.
  for (auto [x, y] : {std::pair{2, 2}, std::pair{W - 3, 2}, std::pair{2, H - 3}, std::pair{W - 3, H - 3}})
    EXPECT_FALSE(colour_near(at(px, x, y), 0xFF000000, 10)) << x << "," << y;
  // The title, from 0.4 W to 0.9 W and 0.65 H to 0.9 H.
  gui_rect* logo = nullptr;
  for (int i = 1; i <= root.rect_count && !logo; ++i)
    if (gui_rect* r = root.rect_at(i); r->kind == kind_picture && r->x1 == 0.4f) logo = r;
  ASSERT_NE(logo, nullptr);
  expect_drawn_within(logo, 0.4f, 0.65f, 0.9f, 0.9f);
  // Resume's picture, its badge at the left of the button.
  gui_rect* resume = root.rect_at(start_screen().buttons[button_resume]);
  gfx::texture_ptr picture = resume->picture;
  const auto with = draw();
  resume->picture.reset();
  const auto without = draw();
  resume->picture = picture;
  const extent badge = differences(with, without);
  ASSERT_FALSE(badge.empty());
  EXPECT_GE(badge.left, px_x(-0.9f) - 1);
  EXPECT_LE(badge.right, px_x(-0.9f) + (px_x(-0.65f) - px_x(-0.9f)) / 3);
  EXPECT_GE(badge.top, px_y(resume->y2) - 1);
  EXPECT_LE(badge.bottom, px_y(resume->y1) + 1);
  // The version label in white, right of the middle along the top.
  gui_rect* label = root.find_rect(kind_label);
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->text, "Quelmar - Version 1.0");
  expect_drawn_within(label, 0, 1 - 0.18f, 0.9f, 1 - 0.1f);
}

TEST_F(DialogsRender, MenuTitlesShowWithThePointerAtTheTopEdgeAndOneMenuDropsUnderIt) {
  root.set_callback(menu_bar_window_proc);
  // Anything drawn along the top 0.4 and down to the longest menu's end.
  auto top_pixels = [](const std::vector<std::uint32_t>& px, int x1, int x2, int y1, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += !colour_near(at(px, x, y), 0xFF000000, 10);
    return n;
  };
  root.hover(0, 0);
  auto px = draw();
  EXPECT_EQ(top_pixels(px, 0, W, 0, H), 0) << "nothing without the pointer near the top";
  // Within the top 0.4 but over no title: the titles show, no menu drops.
  root.hover(0, 0.7f);
  px = draw();
  EXPECT_GT(top_pixels(px, 0, W, 0, 23), W * 20);
  EXPECT_EQ(top_pixels(px, 0, W, 26, H), 0);
  // On the Situation title: its three entries drop under it, 0.1 (24 pixels) each.
  root.hover(-0.85f, 0.95f);
  px = draw();
  EXPECT_GT(top_pixels(px, 2, 94, 26, 24 * 4 - 2), 80 * 60);
  EXPECT_EQ(top_pixels(px, 2, 94, 24 * 4 + 2, H), 0);
  EXPECT_EQ(top_pixels(px, 98, W, 26, H), 0);
}

TEST_F(DialogsRender, AQuestionBoxShowsItsPictureWithTheBlackKeyedOut) {
  root.set_frame(-1, -1, 1, 1, style_none);
  root.style = style_panel;
  gui_window owner;
  root.message_box(&owner, "Situation", "OK to delete Harbour", 0, 3, "");
  const auto px = draw();
  // The picture from (0.3, -0.04) to (0.49, 0.18): its corner, black in the bitmap, shows the
  // box's opaque background (Air Force 195, 225, 255); its bubble is white and its mark blue.
  const int x1 = px_x(0.3f), y1 = px_y(0.18f), x2 = px_x(0.49f), y2 = px_y(-0.04f);
  EXPECT_TRUE(colour_near(at(px, x1 + 1, y1 + 1), 0xFFC3E1FF, 12));
  EXPECT_TRUE(colour_near(at(px, x2 - 2, y2 - 2), 0xFFC3E1FF, 12));
  int white = 0, blue = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      const std::uint32_t c = at(px, x, y);
      white += red_of(c) > 235 && green_of(c) > 235 && blue_of(c) > 235;
      blue += blue_of(c) > 150 && red_of(c) < 80 && green_of(c) < 120;
    }
  EXPECT_GT(white, (x2 - x1) * (y2 - y1) / 4);
  EXPECT_GT(blue, 30);
}

// A message's text stays clear of its picture, whatever its kind and however far its lines
// reach: no pixel of the label falls in the picture's rect. The letters are those of a screen of
// twice the scale, wider than the box's widening by line length allows for, as on the 1280 x 1024
// screen where the reasons "Files Not Kept" gave ran under the exclamation mark.
TEST_F(DialogsRender, AMessagesTextStaysClearOfItsPicture) {
  struct large_letters {
    large_letters() {
      g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 2;
      g_draw_2d.create_fonts();
      g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    }
    ~large_letters() { unit_scale(); }
  } letters;
  root.set_frame(-1, -1, 1, 1, style_none);
  root.style = style_panel;
  gui_window owner;
  const struct {
    int kind;
    const char* text;
  } cases[] = {
      {1, "situations/# Last Position.txt cannot be written (Is a directory)"},
      {1, "Its older files are kept in scenery/old/older: move them back"},
      {0, "OK to delete Harbour Approach at Dawn"},
      {7, "OK to move to this point of the scenery map"},
      {9, "Every vehicle of the situation has been loaded again from its folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ": " << c.text);
    root.message_box(&owner, "Files Not Kept", c.text, c.kind, 0, "");
    gui_window* box = root.find_child_by_callback(message_box_window_proc);
    ASSERT_NE(box, nullptr);
    gui_rect* label = box->find_rect(kind_label);
    const gui_rect* picture = box->find_rect(kind_picture);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(picture, nullptr);
    const auto with = draw();
    label->visible = false;
    const auto without = draw();
    label->visible = true;
    const extent text = differences(with, without);
    ASSERT_FALSE(text.empty()) << "no text drawn";
    EXPECT_GT(text.right, (px_x(label->x1) + px_x(picture->x1)) / 2) << "the text reaches toward the picture";
    int over = 0;
    for (int y = px_y(picture->y2); y <= px_y(picture->y1); ++y)
      for (int x = px_x(picture->x1); x <= px_x(picture->x2); ++x)
        if (x >= 0 && x < W && y >= 0 && y < H) over += !colour_near(at(with, x, y), at(without, x, y), 24);
    EXPECT_EQ(over, 0) << "pixels of the text on the picture";
    root.close_child(message_box_window_proc);
  }
}

}  // namespace
