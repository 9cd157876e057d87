// The lights panel's captions at 1280 x 1024, where the fonts are rasterised twice as large as at
// 640 x 480 while a button keeps its width in pixels: each caption, for a boat and for an aircraft
// (whose first two groups have other names), is measured on the read-back picture against the
// same caption drawn on the same button widened to the whole panel. A caption that fits shows its
// whole width inside its button; a clipped one loses its end glyphs or runs over the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/gl_fixture.h"
#include "vehicle/vehicle.h"

namespace lights_captions_render_test {

constexpr int W = 1280, H = 1024;
// Pixels kept clear of a button's bevelled edges.
constexpr int edge = 3;

class LightsPanelCaptions : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    saved_flood_ = g_app.flood_lights;
    g_app.flood_lights = false;
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    root.fit_to_viewport();
    g_scene.current_vehicle = &v;
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_scene.current_vehicle = saved_vehicle_;
    g_app.flood_lights = saved_flood_;
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    g_app.clear_texture_cache();
    gl_app_test::TearDown();
  }

  std::vector<std::uint32_t> draw() {
    gfx::device& d = *g_app.device;
    EXPECT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    root.dirty = true;
    root.draw();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int bw = 0, bh = 0;
    EXPECT_EQ(d.read_back_buffer(px, bw, bh), gfx::ok);
    return px;
  }
  // The pixel of a point of the window on this back buffer.
  static void pixel_of(const gui_window* w, float x, float y, int& px, int& py) {
    const vec3 ndc = transform_coord(transform_coord({x, y, 0}, w->world), g_app.device->transform(gfx::ts::view));
    px = std::clamp(static_cast<int>(std::lround((ndc.x + 1) * W / 2)), 0, W - 1);
    py = std::clamp(static_cast<int>(std::lround((1 - ndc.y) * H / 2)), 0, H - 1);
  }
  struct span {
    int first = -1, last = -1;
    int width() const { return first < 0 ? 0 : last - first + 1; }
  };
  // The columns inside the button holding pixels of another colour than its fill, over the rows
  // clear of its edges.
  static span text_columns(const std::vector<std::uint32_t>& px, const gui_window* w, const gui_rect& r,
                           std::uint32_t fill) {
    int left = 0, top = 0, right = 0, bottom = 0;
    pixel_of(w, r.x1, r.y2, left, top);
    pixel_of(w, r.x2, r.y1, right, bottom);
    span s;
    for (int x = left + edge; x <= right - edge; ++x)
      for (int y = top + edge; y <= bottom - edge; ++y) {
        const std::uint32_t p = px[static_cast<std::size_t>(y * W + x)];
        const int d = std::abs(red_of(p) - red_of(fill)) + std::abs(green_of(p) - green_of(fill)) +
                      std::abs(blue_of(p) - blue_of(fill));
        if (d < 90) continue;
        if (s.first < 0) s.first = x;
        s.last = x;
        break;
      }
    return s;
  }
  static std::uint32_t fill_of(const std::vector<std::uint32_t>& px, const gui_window* w, const gui_rect& r) {
    int x = 0, y = 0;
    pixel_of(w, r.x1, 0.5f * (r.y1 + r.y2), x, y);
    return px[static_cast<std::size_t>(y * W + x + 2 * edge)];
  }

  gui root;
  vehicle v;

 private:
  vehicle* saved_vehicle_ = nullptr;
  bool saved_flood_ = false;
};

TEST_F(LightsPanelCaptions, EveryCaptionFitsItsButtonForEveryVehicleKind) {
  const struct {
    std::int32_t type;
    std::vector<std::string> captions;
  } kinds[] = {
      {vehicle_type::boat,
       {"Mesh Lights", "Source Lights", "Master", "Anchor Light", "Running Light", "Cabin Light", "Flood Lights"}},
      {vehicle_type::airplane,
       {"Mesh Lights", "Source Lights", "Master", "Strobe Light", "Nav Light", "Cabin Light", "Flood Lights"}},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    v.type = k.type;
    root.open_child(lights_panel_window_proc, 0);
    gui_window* w = root.find_child_by_callback(lights_panel_window_proc);
    ASSERT_NE(w, nullptr);
    draw();  // the first draw names the groups after the vehicle
    std::vector<gui_rect*> buttons;
    for (int i = 1; i <= w->rect_count; ++i)
      if (gui_rect* r = w->rect_at(i); r && r->kind == kind_big_button) buttons.push_back(r);
    std::vector<std::string> shown;
    for (const gui_rect* b : buttons) shown.emplace_back(b->text ? b->text : "");
    EXPECT_EQ(shown, k.captions);

    const auto panel = draw();
    for (gui_rect* b : buttons) {
      SCOPED_TRACE(b->text);
      const span in_place = text_columns(panel, w, *b, fill_of(panel, w, *b));
      // The same caption on the button stretched across the panel, alone.
      const float x1 = b->x1, x2 = b->x2;
      for (gui_rect* o : buttons) o->visible = o == b;
      b->x1 = -0.68f, b->x2 = 0.68f;
      const auto alone = draw();
      const span whole = text_columns(alone, w, *b, fill_of(alone, w, *b));
      b->x1 = x1, b->x2 = x2;
      for (gui_rect* o : buttons) o->visible = true;

      int left = 0, right = 0, y = 0;
      pixel_of(w, x1, b->y1, left, y);
      pixel_of(w, x2, b->y1, right, y);
      ASSERT_GT(whole.width(), 20) << "the caption draws";
      EXPECT_NEAR(in_place.width(), whole.width(), 2) << "the whole caption shows";
      EXPECT_GT(in_place.first, left + edge) << "clear of the left edge";
      EXPECT_LT(in_place.last, right - edge) << "clear of the right edge";
    }
    root.close_child(lights_panel_window_proc);
  }
}

}  // namespace lights_captions_render_test
