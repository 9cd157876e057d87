// The chart window of the main screen on the GL device at 640 x 480, worked with the mouse through
// the toolkit: its depth contours stand at their computed pixels in their colour, a drag moves
// them by as much as the mouse moved, the wheel zooms about the pad's cursor, ADD WP puts a
// waypoint under the cursor and the route leaves through the session as message 13, and DIST
// copies the cursor's place to the clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_map.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "platform/window.h"
#include "support/chart_fixture.h"
#include "support/gl_fixture.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int wm_mousewheel = 522;
constexpr std::uint32_t depth_line = 0xFF008080;

class ChartWindowRender : public chart_gl_test {
 protected:
  static void SetUpTestSuite() { open_device(W, H); }
  static void TearDownTestSuite() { close_device(); }
  void SetUp() override {
    chart_gl_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_child_ = std::make_unique<naval_map>(g_naval_map_child);
    g_naval_map_child = naval_map{};
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
    // A shore running north and south through a small island's box: 20 m a column, from 200 m
    // down in the west to 180 m up in the east.
    std::vector<std::int16_t> shore(400);
    for (int k = 0; k < 400; ++k) shore[static_cast<std::size_t>(k)] = static_cast<std::int16_t>((k % 20 - 10) * 20);
    set_grid(20, 20, -40.1f, -40.0f, 35.0f, 35.1f, shore);
    add_area("isle", -40.1f, 35.0f, -40.0f, 35.1f);
    g_scene_proxie.scenery_loaded = true;
    g_scene_proxie.scenery_name = "isle";
    // The camera away to the south-west, so that its mark stays out of the way.
    place_camera(-40.09f * 111120, 10, 35.005f * 111120);
  }
  void TearDown() override {
    // Only what the set-up changed: one stopped before its device set nothing aside.
    if (saved_child_) {
      g_gui.clear();
      gui_drop_focus();
      g_gui.style = saved_style_;
      g_naval_map_child = *saved_child_;
      saved_child_.reset();
      for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    }
    chart_gl_test::TearDown();
  }

  gui_window* open_chart() {
    g_gui.open_child(chart_map_window_proc, 0);
    gui_window* w = g_gui.find_child_by_callback(chart_map_window_proc);
    if (!w) return nullptr;
    draw(w);
    // The chart over the shore, the camera's mark off to the south-west.
    naval_map& m = *naval_map_of(w);
    w->send(gui_event::tick);
    m.centre = {-40.05f, 35.05f};
    m.contours_dirty = true;
    w->send(gui_event::tick);
    return w;
  }
  // The window drawn alone on black, read back top row first.
  static std::vector<std::uint32_t> draw(gui_window* w) {
    set_overlay_test_states(*g_app.device, W, H);
    return draw_window_alone(w);
  }
  static void pixel(const gui_window* w, float x, float y, int& px, int& py) { window_pixel(w, x, y, px, py, W, H); }
  // Whether the colour is drawn within a pixel of a window point.
  static bool drawn_near(const std::vector<std::uint32_t>& px, const gui_window* w, float x, float y, std::uint32_t c) {
    int cx = 0, cy = 0;
    pixel(w, x, y, cx, cy);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int X = cx + dx, Y = cy + dy;
        if (X >= 0 && X < W && Y >= 0 && Y < H && colour_near(px[static_cast<std::size_t>(Y * W + X)], c, 8)) return true;
      }
    return false;
  }
  static void mouse(const gui_window* w, float x, float y, int buttons) {
    int px = 0, py = 0;
    pixel(w, x, y, px, py);
    g_gui.handle_mouse_move(px, py, buttons);
  }
  static void press(const gui_window* w, float x, float y) {
    int px = 0, py = 0;
    pixel(w, x, y, px, py);
    g_gui.handle_mouse_button(px, py, 1);
  }
  static void click(const gui_window* w, float x, float y) {
    press(w, x, y);
    g_gui.handle_mouse_up();
  }
  static void click(const gui_window* w, const char* text) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, text) == 0) {
        click(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2));
        return;
      }
    ADD_FAILURE() << "no button " << text;
  }
  // A contour segment's middle well inside the pad, away from the labels' grid points.
  static window_point segment_middle(const naval_map& m) {
    for (int p = 0; p + 1 < m.contour_vertex_count; p += 2) {
      const color_vertex& a = m.contour_lines[p];
      const color_vertex& b = m.contour_lines[p + 1];
      const window_point c{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
      if (std::hypot(a.x - b.x, a.y - b.y) > 0.005f && std::fabs(c.x - m.pad_centre.x) < 0.2f &&
          std::fabs(c.y - m.pad_centre.y) < 0.2f && c.y > m.pad_centre.y + 0.05f)
        return c;
    }
    ADD_FAILURE() << "no segment to look at";
    return m.pad_centre;
  }

 private:
  std::unique_ptr<naval_map> saved_child_;
  std::int32_t saved_style_ = 0;
};

TEST_F(ChartWindowRender, ContoursStandAtTheirPixelsAndADragMovesThemWithTheMouse) {
  gui_window* w = open_chart();
  ASSERT_NE(w, nullptr);
  naval_map& m = g_naval_map_child;
  ASSERT_TRUE(m.grid_in_view);
  ASSERT_GT(m.contour_vertex_count, 0);
  const window_point s = segment_middle(m);
  std::vector<std::uint32_t> px = draw(w);
  EXPECT_TRUE(drawn_near(px, w, s.x, s.y, depth_line)) << "a depth contour in its colour";

  // Dragged 0.1 units right and 0.05 down: the chart follows the mouse.
  const geo_point centre = m.centre;
  const float x0 = m.pad_centre.x - 0.1f, y0 = m.pad_centre.y - 0.25f;
  press(w, x0, y0);
  mouse(w, x0 + 0.1f, y0 - 0.05f, 1);
  const window_point moved{m.pad_cursor().x - m.press_pad.x, m.pad_cursor().y - m.press_pad.y};
  EXPECT_NEAR(moved.x, 0.1f, 0.004f);
  EXPECT_NEAR(m.centre.east, centre.east - moved.x / m.scale_x, 1e-6f);
  EXPECT_NEAR(m.centre.north, centre.north - moved.y / m.scale_y, 1e-6f);
  g_gui.handle_mouse_up();
  px = draw(w);
  EXPECT_TRUE(drawn_near(px, w, s.x + moved.x, s.y + moved.y, depth_line)) << "the contours moved with it";
  EXPECT_FALSE(drawn_near(px, w, s.x, s.y, depth_line));
}

TEST_F(ChartWindowRender, TheWheelZoomsAboutThePadsCursor) {
  gui_window* w = open_chart();
  ASSERT_NE(w, nullptr);
  naval_map& m = g_naval_map_child;
  const float zoom = m.zoom;
  const window_point q{m.pad_centre.x + 0.15f, m.pad_centre.y - 0.1f};
  click(w, q.x, q.y);
  const geo_point under = m.cursor_point();
  mouse(w, q.x, q.y, 0);  // over the pad
  g_gui.handle_key_message(nullptr, wm_mousewheel, std::uintptr_t{120} << 16);
  EXPECT_FLOAT_EQ(m.zoom, zoom * 1.25f);
  EXPECT_FLOAT_EQ(m.centre.east, under.east) << "the point under the cursor comes to the middle";
  EXPECT_FLOAT_EQ(m.centre.north, under.north);
  w->send(gui_event::tick);
  const window_point s = segment_middle(m);
  EXPECT_TRUE(drawn_near(draw(w), w, s.x, s.y, depth_line)) << "contoured anew for the new view";
}

TEST_F(ChartWindowRender, AddWaypointPutsItUnderTheCursorAndTheRouteLeavesAsMessage13) {
  scene_proxie& world = g_scene_proxie;
  world.route_count = 0;
  world.add_waypoint = [&world](float east, float north, int) {
    world.route_east[world.route_count] = east;
    world.route_north[world.route_count] = north;
    ++world.route_count;
  };
  world.send_game_message = saved_.send_game_message;  // the program's session
  std::vector<std::vector<std::uint8_t>> sent;
  g_net_session.transmit = [&sent](std::span<const std::uint8_t> b, int, bool) { sent.emplace_back(b.begin(), b.end()); };
  g_net_session.active = g_net_session.connected = true;
  gui_window* w = open_chart();
  ASSERT_NE(w, nullptr);
  naval_map& m = g_naval_map_child;
  click(w, m.pad_centre.x - 0.2f, m.pad_centre.y + 0.1f);
  const geo_point cursor = m.cursor_point();
  click(w, "ADD WP");
  g_net_session.active = g_net_session.connected = false;
  g_net_session.transmit = nullptr;

  ASSERT_EQ(world.route_count, 1);
  EXPECT_FLOAT_EQ(world.route_east[0], cursor.east);
  EXPECT_FLOAT_EQ(world.route_north[0], cursor.north);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_GE(sent[0].size(), 4u);
  EXPECT_EQ(net::header_type(platform::load_le32(sent[0].data())), net::route);
  const auto route = net::decode_route(sent[0]);
  ASSERT_TRUE(std::holds_alternative<net::route_message>(route));
  EXPECT_EQ(std::get<net::route_message>(route).count, 1);
  EXPECT_FLOAT_EQ(std::get<net::route_message>(route).east[0], cursor.east);
}

TEST_F(ChartWindowRender, DistCopiesThePlaceUnderTheCursorToTheClipboard) {
  gui_window* w = open_chart();
  ASSERT_NE(w, nullptr);
  naval_map& m = g_naval_map_child;
  platform::set_clipboard_text("");
  click(w, "DIST");
  ASSERT_TRUE(m.measure_mode);
  click(w, m.pad_centre.x + 0.1f, m.pad_centre.y + 0.2f);
  const geo_point p = m.cursor_point();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%f   %f", static_cast<double>(p.east), static_cast<double>(p.north));
  EXPECT_EQ(platform::clipboard_text(), expected);
  platform::set_clipboard_text("");
}

}  // namespace
