// The bundled sample gauge (instruments\dll_gauge\instrument64.so of the runtime folder) in its
// plug-in window, drawn by the GL device at 640 x 480: the window shows the gauge's picture over
// its pad, the needle in the colour of the speed band along the direction of the bound speed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument_plugin_host.h"
#include "panels/instrument_plugin_window.h"
#include "panels/panel_slots.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

class PluginWindowRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { device_ = open_gl_test_device(W, H); }
  static void TearDownTestSuite() {
    device_.reset();
    platform::shutdown_windows();
  }
  void SetUp() override {
    if (!device_) return no_gl_device();
    previous_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(QUELMAR_RUNTIME_DIR);
    instrument_plugin::host_program = std::string(QUELMAR_RUNTIME_DIR) + "/quelmar-instrument-host";
    g_app.device = std::move(device_);
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.alpha_limit = 255;
    saved_now_ = g_scene_proxie.now_ms;
    bindings.bind(panel_slot::speed.index, &speed);
  }
  void TearDown() override {
    g_scene_proxie.now_ms = saved_now_;
    if (!g_app.device) return;
    if (g_app.device->in_scene()) g_app.device->end_scene();
    device_ = std::move(g_app.device);
    std::filesystem::current_path(previous_folder_);
  }
  // One frame: the window's tick at the clock, then its drawing; the back buffer read back.
  // The picture asked for by the tick is taken before the drawing (settle): the test sees the
  // frame after the answer has come.
  std::vector<std::uint32_t> frame(gui_window& w, std::int32_t now_ms) {
    g_scene_proxie.now_ms = now_ms;
    w.tick();
    if (instrument_plugin* p = plugin_of_window(&w)) { EXPECT_TRUE(p->settle(60000)); }
    gfx::device& d = *g_app.device;
    EXPECT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    w.draw();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int rw = 0, rh = 0;
    EXPECT_EQ(d.read_back_buffer(px, rw, rh), gfx::ok);
    return px;
  }
  // The screen pixel showing a point of the gauge's picture: the pad spans overlay -0.5..0.5,
  // a quarter of the 640 x 480 screen's area from (160, 120).
  static std::uint32_t at_picture(const std::vector<std::uint32_t>& px, double column, double row) {
    const int x = 160 + static_cast<int>(column / 2), y = 120 + static_cast<int>(row / 2);
    return px[static_cast<std::size_t>(y) * W + x] & 0xFFFFFF;
  }
  // Where the gauge's needle points at a speed: 0 to 30 knots over three quarters of a turn from
  // lower left, clockwise; the point 60 picture pixels out from the middle, clear of the pad's
  // cross lines at these speeds.
  static void needle_point(float metres_per_second, double& column, double& row) {
    const double knots = metres_per_second * 3600.0 / 1852.0;
    const double a = -0.75 * M_PI + 1.5 * M_PI * knots / 30.0;
    column = 320 + 60 * std::sin(a);
    row = 240 - 60 * std::cos(a);
  }

  panel_bindings bindings;
  float speed = 0;
  std::int32_t saved_now_ = 0;
  std::filesystem::path previous_folder_;
  static std::unique_ptr<gfx::device> device_;
};

std::unique_ptr<gfx::device> PluginWindowRender::device_;

TEST_F(PluginWindowRender, TheSampleGaugeShowsTheBoundSpeedInItsBandsColour) {
  g_app.log_text.clear();
  gui_window w;
  open_plugin_window(&w, "dll_gauge", &bindings);
  ASSERT_NE(plugin_of_window(&w), nullptr);
  ASSERT_TRUE(plugin_of_window(&w)->settle(60000));
  ASSERT_TRUE(plugin_of_window(&w)->running()) << g_app.log_text;

  struct reading {
    float speed;
    std::uint32_t band;  // 0xRRGGBB
  };
  const std::uint32_t green = 0x28C83C, amber = 0xFFAA00, red = 0xE6281E;
  const reading readings[] = {{4.0f, green}, {9.0f, amber}, {15.0f, red}};
  std::int32_t now = 1000;
  for (const reading& r : readings) {
    SCOPED_TRACE(r.speed);
    speed = r.speed;
    const auto px = frame(w, now);
    now += 30;
    double column, row;
    needle_point(r.speed, column, row);
    const std::uint32_t got = at_picture(px, column, row);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((r.band >> shift) & 255), 24)
          << std::hex << got;
    // Where the needle stands at another speed shows the dial's face, in the colour the gauge
    // paints it.
    const float other = r.speed == 4.0f ? 15.0f : 4.0f;
    needle_point(other, column, row);
    const std::uint32_t face = 0x181A1E, seen = at_picture(px, column, row);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((seen >> shift) & 255), static_cast<int>((face >> shift) & 255), 12)
          << std::hex << seen;
  }
  // Paced: 29 ms later the picture is not painted again, so a new speed does not show yet.
  const std::uint32_t version = plugin_of_window(&w)->picture_version();
  speed = 4.0f;
  frame(w, now - 30 + 29);
  EXPECT_EQ(plugin_of_window(&w)->picture_version(), version);
  EXPECT_EQ(g_app.log_text, "");
}

}  // namespace
