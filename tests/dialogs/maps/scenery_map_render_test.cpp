// The in-simulation scenery map drawn on the GL device at 800 x 600, where the whole window shows:
// the selected location's red box at the pixel the test's own transform gives, the scale bar's
// box in the lower right, and the world map under a scenery's half-white fill.
#include <gtest/gtest.h>

#include <vector>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_maps.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene_graph/graph_world.h"
#include "support/chart_fixture.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

constexpr int W = 800, H = 600;
constexpr std::uint32_t globe_colour = 0xFF00C000;

class SceneryMapRender : public chart_gl_test {
 protected:
  static void SetUpTestSuite() { open_device(W, H); }
  static void TearDownTestSuite() { close_device(); }
  void SetUp() override {
    chart_gl_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
    g_situation.reset();
    g_situation.map_scale = 6000;
    gfx::texture_ptr& globe = g_scene_proxie.global_textures[texture_slot::world_map];
    saved_globe_ = globe;
    globe = solid_texture(globe_colour);
    tree.file("scenery/isle/locations.txt", "10.5 20.5 0\n");
    add_area("isle", 10, 20, 11, 21);
    add_area("reef", 10.52f, 20.51f, 10.54f, 20.52f);  // a small one beside the location
  }
  void TearDown() override {
    if (g_app.device) {
      g_gui.clear();
      gui_drop_focus();
      g_gui.style = saved_style_;
      g_scene_proxie.global_textures[texture_slot::world_map] = saved_globe_;
      for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    }
    g_situation.reset();
    chart_gl_test::TearDown();
  }
  // The pixel of a window point: the window's transform, then the overlay's view at 800 x 600.
  static void pixel(const gui_window* w, float x, float y, int& px, int& py) {
    const vec3 p = transform_coord({x, y, 0}, w->world);
    const float nx = p.x * 640.0f / W, ny = p.y * 480.0f / H;
    px = static_cast<int>(std::lround((nx + 1) * W / 2));
    py = static_cast<int>(std::lround((1 - ny) * H / 2));
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, const gui_window* w, float x, float y) {
    int cx = 0, cy = 0;
    pixel(w, x, y, cx, cy);
    return px[static_cast<std::size_t>(cy * W + cx)] | 0xFF000000;
  }

  temp_tree tree;

 private:
  std::int32_t saved_style_ = 0;
  gfx::texture_ptr saved_globe_;
};

TEST_F(SceneryMapRender, TheSelectedLocationTheScaleBarAndTheWorldMapUnderAnOutline) {
  g_scene_proxie.camera_east = 10.51f;
  g_scene_proxie.camera_north = 20.51f;
  g_gui.open_child(scenery_map_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(scenery_map_window_proc);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(scenery_map_window_lists().location_count, 1);
  g_situation.map_location = 1;
  set_overlay_test_states(*g_app.device, W, H);
  const std::vector<std::uint32_t> px = draw_window_alone(w);

  // The map pad spans -1 .. 1 by -1.25 .. 1.25 about the camera: 0.8 x 6000 x 2 / 360 units a
  // degree east and 6000 x 2.5 / 360 north.
  const float sx = 0.8f * 6000 * 2 / 360, sy = 6000 * 2.5f / 360;
  const float lx = (10.5f - 10.51f) * sx, ly = (20.5f - 20.51f) * sy;
  EXPECT_TRUE(colour_near(at(px, w, lx, ly), 0xFFFF0000, 8)) << "the selected location, filled red";
  EXPECT_TRUE(colour_near(at(px, w, lx + 0.03f, ly), globe_colour, 8)) << "beside it the world map";

  // Reef's half-white fill over the world map: a quarter white, three quarters green.
  const float rx = (10.53f - 10.51f) * sx, ry = (20.515f - 20.51f) * sy;
  EXPECT_TRUE(colour_near(at(px, w, rx, ry), 0xFF40D040, 10)) << "the world map under an unselected scenery";

  // 0.24 units a km: the 1 km bar from x 0.71 to 0.95, y -1.2 to -1.12, outlined white.
  EXPECT_TRUE(colour_near(at(px, w, 0.95f, -1.16f), 0xFFFFFFFF, 40)) << "the bar's right edge";
  EXPECT_TRUE(colour_near(at(px, w, 0.72f, -1.16f), 0xFF00B040, 12)) << "the bar's blue box over the world map";
}

}  // namespace
