// The scene's cockpit panel on the GL back end: a board with one "speed" gauge (a dark dial and a
// white needle, 0..100 m/s over 0..-4.7 rad) read from its files, bound to a vehicle, stepped as
// the frame update steps it and drawn over the view. The needle's tip is found where the
// calibration and the panel's projection put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/gl_scene_fixture.h"
#include "support/temp_tree.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 320, H = 240;
constexpr float needle_length = 0.25f;

class CockpitPanelRender : public gl_scene_test {
 protected:
  static void SetUpTestSuite() { open_suite(W, H); }
  void SetUp() override {
    gl_scene_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_show_panel_ = g_app.show_panel;
    saved_now_ = g_scene_proxie.now_ms;
    g_app.show_panel = true;
    // The panel stands 1 m before the eye, its gauge in the middle.
    tree_.file("gauge_panel.cfg",
               "gauge [panel_name] 1 [panel_scale] 0 [panel_x] 0 [panel_y] 1 [panel_z] 0 [panel_alfa] 0 [panel_beta] "
               "0 [panel_gama]\n");
    tree_.file("panels/gauge/panel.cfg", "1 [scale] 1 [instruments]\nspeed [name] 0 [xpos] 0 [ypos] 0 [zpos]\n");
    tree_.file("panels/gauge/panel.x", box_x({.low = {-0.6f, -0.45f, 0.02f},
                                              .high = {0.6f, 0.45f, 0.03f},
                                              .normals = true,
                                              .diffuse = {0.3f, 0.3f, 0.3f}}));
    tree_.file("instruments/speed/instrument.cfg",
               "1 [needles]\n0 [x] 0 [y] -0.005 [z] 1 [scale] 0 [min_value] 100 [max_value] 0 [min_angle] -4.7 "
               "[max_angle]\n");
    tree_.file("instruments/speed/dial.x", box_x({.low = {-0.35f, -0.35f, 0},
                                                  .high = {0.35f, 0.35f, 0.005f},
                                                  .normals = true,
                                                  .diffuse = {0.04f, 0.04f, 0.04f}}));
    tree_.file("instruments/speed/needle0.x", box_x({.low = {-0.01f, 0, -0.003f},
                                                     .high = {0.01f, needle_length, -0.001f},
                                                     .normals = true,
                                                     .diffuse = {1, 1, 1},
                                                     .emissive = {1, 1, 1}}));
  }
  void TearDown() override {
    if (g_app.device) {
      if (g_app.device->in_scene()) g_app.device->end_scene();
      s().current_vehicle = nullptr;
      s().release_cockpit_panel();
      s().last_panel_file.clear();
      g_app.show_panel = saved_show_panel_;
      g_scene_proxie.now_ms = saved_now_;
    }
    gl_scene_test::TearDown();
  }

  static std::vector<std::uint32_t> draw_panel() { return draw_cockpit_panel(W, H); }

  bool saved_show_panel_ = false;
  std::int32_t saved_now_ = 0;
  temp_tree tree_;
};

// Brightest channel of the pixel under a point of the panel's view (x right, y up, metres),
// seen through the panel's orthographic view one unit high and `aspect` wide.
int brightness(const std::vector<std::uint32_t>& px, float aspect, float x, float y) {
  const int col = static_cast<int>(std::floor((x / aspect + 0.5f) * W));
  const int row = static_cast<int>(std::floor((0.5f - y) * H));
  const std::uint32_t c = px[static_cast<std::size_t>(row) * W + static_cast<std::size_t>(col)];
  return std::max({red_of(c), green_of(c), blue_of(c)});
}

TEST_F(CockpitPanelRender, TheSpeedNeedleFollowsTheBoundVehicle) {
  vehicle v;
  s().current_vehicle = &v;
  ASSERT_TRUE(s().load_vehicle_panel("gauge_panel.cfg"));
  ASSERT_NE(s().panel_model, nullptr);
  const viewport& vp = s().main_camera.viewport;
  const float aspect =
      vp.height > 0 ? static_cast<float>(vp.width) / static_cast<float>(vp.height) : s().main_camera.aspect;

  // 80 % along the needle, rolled by the calibrated angle about the dial's centre: rolling turns
  // +x towards +y, so the needle's +y turns towards -x.
  auto tip = [](float speed) {
    const float a = -4.7f * speed / 100.0f;
    const float r = 0.8f * needle_length;
    return std::pair{-r * std::sin(a), r * std::cos(a)};
  };
  g_scene_proxie.now_ms = 100000;
  float previous = -1;
  for (float speed : {0.0f, 50.0f, 100.0f}) {
    SCOPED_TRACE(speed);
    v.speed = speed;
    g_scene_proxie.now_ms += 40;  // past the panel's 30 ms pacing
    s().update_free_camera_instruments();
    const std::vector<std::uint32_t> px = draw_panel();
    const auto [x, y] = tip(speed);
    EXPECT_GT(brightness(px, aspect, x, y), 200) << "the needle's tip";
    if (previous >= 0) {
      const auto [px_old, py_old] = tip(previous);
      EXPECT_LT(brightness(px, aspect, px_old, py_old), 60) << "the previous tip is dial again";
    }
    // The board shows beyond the dial.
    const int board = brightness(px, aspect, 0.5f, 0.4f);
    EXPECT_GT(board, 30);
    EXPECT_LT(board, 200);
    previous = speed;
  }
}

}  // namespace
