// The chart plotter in the running program on the bundled content: aboard the launch, the M key
// opens the island's chart over the view with its depth contours, and zoomed in with its own
// buttons the chart draws the launch's hull symbol where the launch lies; the launch's panel
// carries a chart of its own.
#include <gtest/gtest.h>

#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "navigation/nav_format.h"
#include "navigation/naval_map.h"
#include "platform/gfx/gl_device.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/gl_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

constexpr std::uint32_t hull_colour = 0xFFE1A53F;
// The bow's wedge, selected or not, lies three quarters opaque over the hull's middle.
constexpr std::uint32_t bow_colours[] = {0xFFFF0000, 0xFF00A000};

// `top` at three quarters over `under`.
std::uint32_t three_quarters_over(std::uint32_t top, std::uint32_t under) {
  std::uint32_t out = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>(top >> shift & 0xFF), b = static_cast<int>(under >> shift & 0xFF);
    out |= static_cast<std::uint32_t>((3 * a + b + 2) / 4) << shift;
  }
  return out;
}

class ChartInTheProgram : public program_start {
 protected:
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  // The panel's switch outlives the program's run: the next test finds it as it was.
  void SetUp() override {
    saved_show_panel_ = g_app.show_panel;
    program_start::SetUp();
  }
  void TearDown() override {
    program_start::TearDown();
    g_app.show_panel = saved_show_panel_;
  }

 private:
  bool saved_show_panel_ = false;
};

TEST_F(ChartInTheProgram, TheMKeyOpensTheIslandsChartWithContoursAndTheLaunchAtItsPlace) {
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  step(10);

  gui_window* w = open_by_key('M', chart_map_window_proc);
  ASSERT_NE(w, nullptr) << "the M key opens the chart";
  draw();
  draw();
  const gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Map of the kestrel_island scenery");
  naval_map& m = *naval_map_of(w);
  EXPECT_EQ(&m, &g_naval_map_child);
  EXPECT_TRUE(m.grid_in_view);
  EXPECT_GT(m.contour_vertex_count, 0) << "the island's shore and depths are contoured";

  // Centred on the launch and zoomed in until its hull is a few pixels long.
  click_button(w, "CENTR");  // the camera aboard the launch
  float width = 0, length = 0;
  naval_map::hull_size(*launch, width, length);
  ASSERT_GT(length, 0);
  for (int i = 0; i < 60 && 0.5f * m.scale_y / nav::metres_per_degree * length < 0.04f; ++i) click_button(w, "Z IN");
  const std::vector<std::uint32_t> px = draw();
  const geo_point at = naval_map::vehicle_point(*launch);
  const window_point p = m.geo_to_window(at.east, at.north);
  int cx = 0, cy = 0;
  client_pixel(w, p.x, p.y, cx, cy);
  ASSERT_TRUE(cx >= 0 && cx < W && cy >= 0 && cy < H) << cx << "," << cy;
  // The symbol's middle, under the bow's wedge.
  bool hull = false;
  for (int dy = -3; dy <= 3 && !hull; ++dy)
    for (int dx = -3; dx <= 3 && !hull; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (x < 0 || x >= W || y < 0 || y >= H) continue;
      // The frame's alpha is whatever the blending left: the colour alone counts.
      const std::uint32_t c = px[static_cast<std::size_t>(y * W + x)] | 0xFF000000;
      for (std::uint32_t bow : bow_colours) hull = hull || colour_near(c, three_quarters_over(bow, hull_colour), 6);
    }
  EXPECT_TRUE(hull) << "the launch's hull symbol at its place";
}

// The situation's load draws the chart's photographic picture once, off the frame: right after
// it, the picture drawn there again links no program (its first drawing linked them, with the
// uploads of the textures it reads, for over half a second), and the chart redraws its view.
TEST_F(ChartInTheProgram, TheLoadPreparesThePhotographicPicturesPrograms) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  auto* gl = dynamic_cast<gfx::gl_device*>(g_app.device.get());
  ASSERT_NE(gl, nullptr);
  naval_map& m = g_naval_map_child;  // the main screen's chart, as the M key opens it
  EXPECT_TRUE(m.picture_dirty) << "the chart draws its own view when it opens";
  const std::size_t programs = gl->program_count();
  m.prepare_picture();
  EXPECT_EQ(gl->program_count(), programs) << "programs the picture linked after the load";
}

TEST_F(ChartInTheProgram, TheLaunchsPanelCarriesAChartOnTheRootObject) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  gui_window* own = panel_instrument(chart_map_window_proc);
  ASSERT_NE(own, nullptr) << "the boat panel's dgmap instrument";
  EXPECT_EQ(own->parent, nullptr);
  EXPECT_EQ(naval_map_of(own), &g_naval_map_root);
  draw();
  draw();
  const gui_rect* title = own->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Map of the kestrel_island scenery") << "the panel's chart ticks with the scenery";
}

}  // namespace
