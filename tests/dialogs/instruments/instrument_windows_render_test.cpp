// The instrument windows drawn by the GL device at 640 x 480 (the screen spans -1 .. 1 both
// ways), worked through the toolkit's pointer: the radar's blips green where its plan puts them
// and nothing green elsewhere on the scope past the rings, the weapons panel's selected marker
// filled and the others outlined and its title at its top, the dragged chart point red at its new
// height, and the HUD's picture green where it is dark and clear where it is white.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/instruments/performance_chart.h"
#include "dialogs/instruments/weapon_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/hud_canvas.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/gl_overlay_fixture.h"
#include "support/vehicle_frames.h"
#include "support/window_clicks.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace instrument_windows_render_test {

constexpr int W = 640, H = 480;
namespace ww = weapon_windows;

struct marker_station : weapon_station {
  const char* weapon_name() const override { return "gun"; }
  bool is_empty() const override { return false; }
  vec3 station_position() const override { return at; }
  vec3 at{0, 0, 0};
};

class InstrumentWindowsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    saved_count_ = g_scene.vehicle_count;
    begin_overlay_drawing(W, H, false);
    root.fit_to_viewport();
    g_scene.main_camera.reset_transform();
    g_scene.main_camera.update_world();
    for (vehicle* v : {&own, &a, &b}) give_frames(*v);
    own.type = vehicle_type::boat;
    own.user_controlled = 1;
    own.size = 10;
    own.heading = 0.6f;
    place(a, 600, 900, 1.0f);
    place(b, -1500, -200, 2.5f);
    std::snprintf(a.name, sizeof a.name, "tanker");
    g_scene.vehicles[0] = &own;
    g_scene.vehicles[1] = &a;
    g_scene.vehicles[2] = &b;
    g_scene.vehicle_count = 3;
    g_scene.current_vehicle = &own;
    ww::radar() = {};
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_scene.vehicles[0] = g_scene.vehicles[1] = g_scene.vehicles[2] = nullptr;
    g_scene.vehicle_count = saved_count_;
    g_scene.current_vehicle = saved_vehicle_;
    g_scene_proxie.global_textures[texture_slot::head_up_panel].reset();
    g_scene_proxie.hud_pixel_shader.reset();
    root.shut_down();
    end_overlay_drawing();
    gl_app_test::TearDown();
  }
  static void place(vehicle& v, float east, float north, float heading) {
    v.mass_frame->set_position(east, 0, north);
    v.mass_frame->update_world();
    v.heading = heading;
  }
  gui_window* open(gui_window_proc proc) {
    root.open_child(proc, 0);
    gui_window* w = root.find_child_by_callback(proc);
    EXPECT_NE(w, nullptr);
    return w;
  }
  static bool green(std::uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, bl = p & 255;
    return g > 180 && r < 80 && bl < 80;
  }
  static bool red(std::uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, bl = p & 255;
    return r > 180 && g < 80 && bl < 80;
  }
  // How many pixels of a box (window units) pass a test.
  template <class F>
  static int count(const std::vector<std::uint32_t>& px, const gui_window* w, float x1, float y1, float x2, float y2,
                   F&& test) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    window_pixel(w, x1, y2, ax, ay);
    window_pixel(w, x2, y1, bx, by);
    int n = 0;
    for (int y = std::max(ay, 0); y <= std::min(by, H - 1); ++y)
      for (int x = std::max(ax, 0); x <= std::min(bx, W - 1); ++x) n += test(px[static_cast<std::size_t>(y * W + x)]);
    return n;
  }

  gui root;
  vehicle own, a, b;

 private:
  vehicle* saved_vehicle_ = nullptr;
  int saved_count_ = 0;
};

TEST_F(InstrumentWindowsRender, RadarBlipsStandWhereThePlanPutsThem) {
  gui_window* w = open(aviation_radar_window_proc);
  ASSERT_NE(w, nullptr);
  click_in_root(root, rect_with_text(w, "Z OUT"));  // 2 nm: both inside
  ASSERT_FLOAT_EQ(ww::radar().range, 2);
  const auto px = draw_window_alone(&root);
  const ww::radar_picture p = ww::plan_radar(g_scene, ww::radar(), 0, 0, 0);
  ASSERT_EQ(p.blips.size(), 2u);
  for (const ww::radar_blip& bl : p.blips) {
    SCOPED_TRACE(bl.vehicle);
    // The target's square outline and the other's cross both light their box.
    EXPECT_GT(count(px, w, bl.x - 0.025f, bl.y - 0.03f, bl.x + 0.025f, bl.y + 0.03f, green), 6);
  }
  // The same place mirrored across the centre holds no blip.
  const ww::radar_blip& t = p.blips[0];
  const float mx = 2 * p.scope.cx() - t.x, my = 2 * p.scope.cy() - t.y;
  EXPECT_EQ(count(px, w, mx - 0.015f, my - 0.02f, mx + 0.015f, my + 0.02f, green), 0);
}

TEST_F(InstrumentWindowsRender, TheSelectedStationsMarkerIsFilled) {
  own.size = 10;
  for (float x : {4.0f, -4.0f}) {
    auto* s = new marker_station;
    s->at = {x, 0, 0};
    own.stations[own.station_count++] = s;
  }
  gui_window* w = open(weapons_panel_window_proc);
  ASSERT_NE(w, nullptr);
  w->set_position(0, 0);
  draw_window_alone(&root);  // the list filled
  click_list_line(root, w->child_at(1), 1);
  ASSERT_EQ(own.station_selected, 2);
  const auto px = draw_window_alone(&root);
  const ww::weapons_picture p = ww::plan_weapons(&own);
  ASSERT_EQ(p.markers.size(), 2u);
  // The band above each label, inside the marker's outline.
  auto lit = [&](const ww::station_marker& m) {
    return count(px, w, m.x - 0.014f, m.y + 0.018f, m.x + 0.014f, m.y + 0.024f, green);
  };
  EXPECT_TRUE(p.markers[1].selected);
  EXPECT_GT(lit(p.markers[1]), 8);
  EXPECT_LT(lit(p.markers[0]), 3);
}

// The title bar covers the whole panel (it is dragged from anywhere); its text stays at the top
// left, over the frame's edge, and not across the scope at the middle of its height.
TEST_F(InstrumentWindowsRender, TheWeaponsPanelsTitleStandsAtItsTop) {
  gui_window* w = open(weapons_panel_window_proc);
  ASSERT_NE(w, nullptr);
  w->set_position(0, 0);
  const auto px = draw_window_alone(&root);
  auto white = [](std::uint32_t p) { return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200; };
  const ww::scope_rect sc;
  EXPECT_GT(count(px, w, -0.68f, sc.y2 + 0.01f, 0.0f, 0.77f, white), 20) << "the title over the scope";
  EXPECT_EQ(count(px, w, -0.7f, sc.cy() - 0.1f, 0.0f, sc.cy() + 0.1f, white), 0) << "nothing white across the scope";
}

TEST_F(InstrumentWindowsRender, TheDraggedChartPointIsRedAtItsNewHeight) {
  performance_chart::chart().points.reset();
  gui_window* w = open(performance_chart_window_proc);
  ASSERT_NE(w, nullptr);
  w->set_scale(0.7f, 0.7f);
  draw_window_alone(&root);
  // The fifteenth point (throttle 0.4) pressed and dragged down to 0.5, then a press where no
  // point is lets it go.
  root.hover(0.7f * 0.4f, 0.7f * 1.0f);
  root.press(0.7f * 0.4f, 0.7f * 1.0f);
  root.drag_to(0.7f * 0.4f, 0.7f * 0.5f);
  root.release();
  ASSERT_NEAR(performance_chart::chart().points.efficiency[14], 0.5f, 0.01f);
  root.hover(0.7f * -0.55f, 0.7f * -0.5f);
  root.press(0.7f * -0.55f, 0.7f * -0.5f);
  root.release();
  ASSERT_EQ(performance_chart::chart().held, 0);
  const auto px = draw_window_alone(&root);
  EXPECT_GT(count(px, w, 0.39f, 0.49f, 0.41f, 0.51f, red), 2);
  EXPECT_EQ(count(px, w, 0.39f, 0.98f, 0.41f, 1.0f, red), 0);
}

TEST_F(InstrumentWindowsRender, TheHudIsGreenWhereItsPictureIsDark) {
  gfx::device& d = *g_app.device;
  const auto source = platform::find_resource("shaders/hud.frag");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(d.create_pixel_shader(std::string(source.begin(), source.end()), g_scene_proxie.hud_pixel_shader),
            gfx::ok);
  gfx::texture_ptr& t = g_scene_proxie.global_textures[texture_slot::head_up_panel];
  ASSERT_EQ(d.create_texture(640, 480, 1, 0, gfx::format::r5g6b5, gfx::pool::managed, t), gfx::ok);
  // Black line art on white: the upper half dark (the picture's first rows are its top).
  platform::canvas picture(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) picture.set_pixel(x, y, y < 240 ? platform::rgb(0, 0, 0) : platform::rgb(255, 255, 255));
  ASSERT_TRUE(copy_picture_to_texture(picture, *t));
  gui_window* w = open(hud_window_proc);
  ASSERT_NE(w, nullptr);
  // Without its picture the HUD draws nothing over what lies behind it.
  gfx::texture_ptr picture_texture = t;
  t.reset();
  const auto behind = draw_window_alone(&root);
  t = picture_texture;
  const auto px = draw_window_alone(&root);
  const std::size_t dark = 100 * W + 320, light = 380 * W + 320;
  EXPECT_FALSE(green(behind[dark]));
  EXPECT_TRUE(green(px[dark])) << std::hex << px[dark];
  EXPECT_EQ(px[light], behind[light]) << std::hex << px[light] << " over " << behind[light];
}

}  // namespace instrument_windows_render_test
