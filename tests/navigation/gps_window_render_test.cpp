// The GPS window of the main screen drawn by the GL device at 640 x 480: its north-up map puts
// the route's lettered boxes where their degrees fall at the map's zoom, a click on "Z IN" (a
// mouse message through the toolkit) moves them out to the new zoom, and head up with the
// vehicle heading east turns them a quarter turn about the display's middle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "navigation/nav_scene.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "support/window_clicks.h"
#include "support/gps_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;
constexpr float east0 = 10, north0 = 20;  // the fix
// The two waypoints, degrees off the fix.
constexpr float offsets[2][2] = {{0.04f, 0.02f}, {-0.03f, -0.02f}};

class GpsWindowRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_.save();
    saved_unit_ = std::make_unique<gps_unit>(g_gps_unit);
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
    g_nav_scene = {};
    g_nav_scene.current_vehicle = [this] { return vehicle_.get(); };
    scene_proxie& w = g_scene_proxie;
    w.route_count = 2;
    for (int i = 0; i < 2; ++i) {
      w.route_east[i] = east0 + offsets[i][0];
      w.route_north[i] = north0 + offsets[i][1];
    }
    w.navaid_count = 0;
    g_gps_unit = gps_unit{};
    g_gps_unit.longitude = east0;
    g_gps_unit.latitude = north0;
    g_gps_unit.page = page_map_north_up;
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    g_gps_unit = *saved_unit_;
    vehicle_.reset();
    saved_.restore();
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    gl_app_test::TearDown();
  }

  // The window drawn alone on black, read back top row first.
  static std::vector<std::uint32_t> draw(gui_window* w) { return draw_window_alone(w); }
  static void pixel_of(const gui_window* w, float x, float y, int& px, int& py) { window_pixel(w, x, y, px, py, W, H); }
  // Pixels of the waypoint boxes' colour within 6 pixels of the point.
  static int box_pixels(const std::vector<std::uint32_t>& px, const gui_window* w, float x, float y) {
    int cx = 0, cy = 0, n = 0;
    pixel_of(w, x, y, cx, cy);
    for (int j = cy - 6; j <= cy + 6; ++j)
      for (int i = cx - 6; i <= cx + 6; ++i)
        if (colour_near(px[static_cast<std::size_t>(j * W + i)], g_gps_unit.title_color, 12)) ++n;
    return n;
  }
  // Where a waypoint's box is drawn on the north-up map, in the window's units.
  static void north_up_at(int i, float zoom, float& x, float& y) {
    const gps_unit& u = g_gps_unit;
    x = u.centre_x + offsets[i][0] * 0.75f * zoom * (u.right - u.left) / 360;
    y = u.centre_y + offsets[i][1] * zoom * (u.top - u.bottom) / 360;
  }

  std::unique_ptr<vehicle> vehicle_;

 private:
  nav_world_values saved_;
  std::unique_ptr<gps_unit> saved_unit_;
  std::int32_t saved_style_ = 0;
};

TEST_F(GpsWindowRender, TheRoutesBoxesStandWhereTheirDegreesFallAndFollowTheZoomAndTheCourse) {
  g_gui.open_child(gps_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(gps_window_proc);
  ASSERT_NE(w, nullptr);
  const gps_unit& u = g_gps_unit;
  ASSERT_FLOAT_EQ(u.row_scale, 0.75f);

  // North up at the first zoom: each box where its degrees fall, nothing where the next zoom
  // puts it.
  std::vector<std::uint32_t> px = draw(w);
  float x[2], y[2], zx[2], zy[2];
  for (int i = 0; i < 2; ++i) {
    north_up_at(i, 4096, x[i], y[i]);
    north_up_at(i, 4096 * 1.25f, zx[i], zy[i]);
    EXPECT_GT(box_pixels(px, w, x[i], y[i]), 80) << i;
    EXPECT_LT(box_pixels(px, w, zx[i], zy[i]), 60) << i;
  }
  // The display itself stays white where nothing is drawn.
  int ex = 0, ey = 0;
  pixel_of(w, u.left + 0.05f, u.top - 0.3f, ex, ey);
  EXPECT_TRUE(colour_near(px[static_cast<std::size_t>(ey * W + ex)], 0xFFFFFFFF, 8));

  // "Z IN", clicked through the main window's mouse messages.
  const gui_rect* zoom_in = nullptr;
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, "Z IN") == 0) zoom_in = r;
  ASSERT_NE(zoom_in, nullptr);
  int bx = 0, by = 0;
  pixel_of(w, 0.5f * (zoom_in->x1 + zoom_in->x2), 0.5f * (zoom_in->y1 + zoom_in->y2), bx, by);
  g_gui.handle_mouse_button(bx, by, 1);
  g_gui.handle_mouse_up();
  ASSERT_FLOAT_EQ(u.zoom, 4096 * 1.25f);
  px = draw(w);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(box_pixels(px, w, zx[i], zy[i]), 80) << i;
    EXPECT_LT(box_pixels(px, w, x[i], y[i]), 60) << i;
  }

  // Head up with the vehicle heading east: east is up, so a box off the middle by (dx, dy)
  // stands at (-dy, dx) with the screen's 4:3 kept.
  vehicle_ = std::make_unique<vehicle>();
  give_frames(*vehicle_);
  vehicle_->heading = 1.5707964f;
  g_gps_unit.page = page_map_head_up;
  px = draw(w);
  EXPECT_FLOAT_EQ(u.map_rotation, 1.5707964f);
  for (int i = 0; i < 2; ++i) {
    const float dx = zx[i] - u.centre_x, dy = zy[i] - u.centre_y;
    const float hx = u.centre_x - 0.75f * dy, hy = u.centre_y + 4.0f / 3.0f * dx;
    EXPECT_GT(box_pixels(px, w, hx, hy), 80) << i;
    EXPECT_LT(box_pixels(px, w, zx[i], zy[i]), 60) << i;
  }
}

}  // namespace
