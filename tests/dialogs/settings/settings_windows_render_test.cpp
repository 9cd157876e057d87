// The settings windows drawn by the GL device at 640 x 480 (the screen spans -1 .. 1 both ways):
// Water Settings' colour swatch takes the colour a drag of "Water Red" gives, and Graphic
// Settings draws its pale yellow tooltip beside the hovered box.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/gl_overlay_fixture.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace settings_windows_render_test {

constexpr int W = 640, H = 480;

class SettingsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_color_ = {g_scene_proxie.sea_color[0], g_scene_proxie.sea_color[1], g_scene_proxie.sea_color[2]};
    saved_worker_ = g_scene.terrain.worker_enabled;
    saved_shadow_ = g_app.use_shadow;
    begin_overlay_drawing(W, H, false);
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    root.set_frame(-1, -1, 1, 1, style_menu_bar);
    ASSERT_TRUE(g_scene.terrain.waves.make_plan());
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_scene.terrain.waves.release_plan();
    for (int i = 0; i < 3; ++i) g_scene_proxie.sea_color[i] = saved_color_[static_cast<std::size_t>(i)];
    g_scene.terrain.worker_enabled = saved_worker_;
    g_app.use_shadow = saved_shadow_;
    end_overlay_drawing();
    gl_app_test::TearDown();
  }
  std::vector<std::uint32_t> draw() { return draw_window_alone(&root); }
  static int px_x(float x) { return static_cast<int>((x + 1) * 320); }
  static int px_y(float y) { return static_cast<int>((1 - y) * 240); }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, float x, float y) {
    return px[static_cast<std::size_t>(px_y(y) * W + px_x(x))];
  }
  static const gui_rect* named(const gui_window* w, const char* text) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->text && std::strncmp(r->text, text, std::strlen(text)) == 0) return r;
    return nullptr;
  }

  gui root;
  std::array<int, 3> saved_color_{};
  bool saved_worker_ = true, saved_shadow_ = false;
};

TEST_F(SettingsRender, TheWaterColourSwatchShowsTheColourTheRedSliderGives) {
  g_scene_proxie.sea_color[0] = 0;
  g_scene_proxie.sea_color[1] = 64;
  g_scene_proxie.sea_color[2] = 96;
  root.open_child(water_settings_window_proc, 0);
  gui_window* w = root.find_child_by_callback(water_settings_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  // The red slider is the first slider under its caption.
  const gui_rect* caption = named(w, "Water Red");
  ASSERT_NE(caption, nullptr);
  gui_window* slider = nullptr;
  for (int i = 1; i <= w->child_count && !slider; ++i)
    if (gui_window* c = w->child_at(i); c->style == style_slider_h && std::abs(c->frame_corners[3] - caption->y1) < 1e-3f)
      slider = c;
  ASSERT_NE(slider, nullptr);
  const gui_rect* t = slider->find_rect(kind_h_thumb);
  const float x = t->x1 + t->offset_x + 0.03f, y = (t->y1 + t->y2) / 2;
  root.hover(x, y);
  root.press(x, y);
  root.drag_to(x + 200 / t->value_scale, y);
  root.release();
  ASSERT_EQ(g_scene_proxie.sea_color[0], 200);
  const auto px = draw();
  const gui_rect* swatch = named(w, "Water Color");
  ASSERT_NE(swatch, nullptr);
  // Left of its centred caption, inside the part on the screen.
  EXPECT_TRUE(colour_near(at(px, swatch->x1 + 0.03f, -0.97f), 0xFFC84060, 12));
}

TEST_F(SettingsRender, TheTooltipShowsPaleYellowBesideTheHoveredBox) {
  root.open_child(graphic_settings_window_proc, 0);
  gui_window* w = root.find_child_by_callback(graphic_settings_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  // A box of the middle column, whose tooltip lies wholly on the screen.
  const gui_rect* box = named(w, "Check Collision");
  ASSERT_NE(box, nullptr);
  // The tooltip's left end, clear of its centred text.
  const float n = static_cast<float>(std::strlen("Check collisions between vehicles and objects"));
  const float tx = box->x2 - 0.1f - 0.02f * n + 0.015f, ty = box->y1 - 0.03f;
  const auto before = draw();
  root.hover((box->x1 + box->x2) / 2, (box->y1 + box->y2) / 2);
  const auto after = draw();
  const std::uint32_t c = at(after, tx, ty);
  const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  EXPECT_GT(r, 190);
  EXPECT_GT(g, 190);
  EXPECT_LT(b, r - 40) << std::hex << c;
  EXPECT_NE(at(before, tx, ty), c);
}

}  // namespace settings_windows_render_test
