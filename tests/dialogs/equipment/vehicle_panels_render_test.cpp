// The docking, lights and sails panels and the telescope drawn by the GL device at 640 x 480: the
// dock marks in their colours at their rectangles, the light marks filled or outlined in the
// lights' colours, the wind wedge along the apparent wind, the eyepiece ring darker than the
// middle of the view and the heading tape's ticks where the heading puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/shell/dialogs.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/gl_overlay_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace vehicle_panels_render_test {

constexpr int W = 640, H = 480;

struct colour {
  int r, g, b;
};
colour of(std::uint32_t p) { return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)}; }

class VehiclePanelsRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    saved_heading_ = g_scene_proxie.camera_heading;
    saved_pitch_ = g_scene_proxie.camera_pitch;
    for (int i = 0; i < 3; ++i) saved_light_[i] = g_scene_proxie.light_color[i];
    begin_overlay_drawing(W, H, false);
    root.fit_to_viewport();
    boat.type = vehicle_type::boat;
    boat.size = 10;
    ASSERT_TRUE(create_frame(nullptr, model, "model"));
    model->box_min = {-2, -1, -5};
    model->box_max = {2, 2, 5};
    boat.model = model;
    g_scene.current_vehicle = &boat;
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    for (element*& e : boat.dock_cables) {
      delete e;
      e = nullptr;
    }
    boat.model = nullptr;
    delete_frame(model);
    g_scene.current_vehicle = saved_vehicle_;
    g_scene_proxie.camera_heading = saved_heading_;
    g_scene_proxie.camera_pitch = saved_pitch_;
    for (int i = 0; i < 3; ++i) g_scene_proxie.light_color[i] = saved_light_[i];
    end_overlay_drawing();
    gl_app_test::TearDown();
  }
  gui_window* open(gui_window_proc proc) {
    root.open_child(proc, 0);
    gui_window* w = root.find_child_by_callback(proc);
    EXPECT_NE(w, nullptr);
    return w;
  }
  // The root drawn over a clear of the given colour, read back.
  std::vector<std::uint32_t> draw_over(std::uint32_t clear) {
    gfx::device& d = *g_app.device;
    EXPECT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, clear, 1, 0);
    root.dirty = true;
    root.draw();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int bw = 0, bh = 0;
    EXPECT_EQ(d.read_back_buffer(px, bw, bh), gfx::ok);
    return px;
  }
  // The pixel under a point of the window.
  static colour at(const std::vector<std::uint32_t>& px, const gui_window* w, float x, float y) {
    int cx = 0, cy = 0;
    window_pixel(w, x, y, cx, cy);
    cx = std::clamp(cx, 0, W - 1), cy = std::clamp(cy, 0, H - 1);
    return of(px[static_cast<std::size_t>(cy * W + cx)]);
  }

  gui root;
  vehicle boat;
  frame* model = nullptr;

 private:
  vehicle* saved_vehicle_ = nullptr;
  float* saved_heading_ = nullptr;
  float* saved_pitch_ = nullptr;
  float saved_light_[3] = {};
};

TEST_F(VehiclePanelsRender, DockMarksShowInTheirColoursAtTheirRectangles) {
  const struct {
    int point;
    float length, rest;
    bool orange;
  } lines[] = {{0, 12, 10, true}, {1, 10, 10, false}, {9, 9, 11, false}, {12, 20, 5, true}};
  for (const auto& l : lines) {
    boat.dock_cables[l.point] = new element;
    boat.dock_cables[l.point]->cable_length = l.length;
    boat.dock_cables[l.point]->cable_rest_length = l.rest;
  }
  gui_window* w = open(docking_panel_window_proc);
  const auto px = draw_over(0xFF000000);
  for (const auto& l : lines) {
    const float* r = docking_panel::mark_rects[l.point];
    const colour c = at(px, w, 0.5f * (r[0] + r[2]), 0.5f * (r[1] + r[3]));
    SCOPED_TRACE(l.point);
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.b, 60);
    if (l.orange) {
      EXPECT_GT(c.g, 90);
      EXPECT_LT(c.g, 170);
    } else {
      EXPECT_GT(c.g, 200);
    }
  }
  // A point without a line has no mark.
  const float* r = docking_panel::mark_rects[5];
  const colour none = at(px, w, 0.5f * (r[0] + r[2]), 0.5f * (r[1] + r[3]));
  EXPECT_FALSE(none.r > 200 && none.b < 60);
}

TEST_F(VehiclePanelsRender, LightMarksAreFilledWhileLitAndOutlinedWhileDark) {
  boat.light_count = 2;
  boat.light_pos[0] = {1, 1.5f, 2.5f};
  boat.light_pos[1] = {-1, 1.5f, -2.5f};
  boat.light_colour[0] = 0xFFFF0000;
  boat.light_colour[1] = 0xFF00FF00;
  boat.light_on[0] = 1;
  boat.light_on[1] = 0;
  boat.light_on[130] = 0;
  gui_window* w = open(lights_panel_window_proc);
  const auto px = draw_over(0xFF000000);
  const lights_panel::box_extent box{model->box_min, model->box_max};
  // The red light: its side-view mark filled red right through.
  const lights_panel::light_mark red = lights_panel::boat_side(boat.light_pos[0], box);
  const colour mid = at(px, w, 0.5f * (red.mark[0] + red.mark[2]), 0.5f * (red.mark[1] + red.mark[3]));
  EXPECT_GT(mid.r, 200);
  EXPECT_LT(mid.g, 60);
  // The green light: green on its outline, not in its middle.
  const lights_panel::light_mark green = lights_panel::boat_side(boat.light_pos[1], box);
  const float cy = 0.5f * (green.mark[1] + green.mark[3]);
  const colour inside = at(px, w, 0.5f * (green.mark[0] + green.mark[2]), cy);
  EXPECT_LT(inside.g, 150);
  int edge_green = 0;
  for (int dx = -2; dx <= 2; ++dx) {
    int ex = 0, ey = 0;
    window_pixel(w, green.mark[0], cy, ex, ey);
    const colour e = of(px[static_cast<std::size_t>(ey * W + std::clamp(ex + dx, 0, W - 1))]);
    edge_green += e.g > 150 && e.r < 100;
  }
  EXPECT_GT(edge_green, 0);
}

TEST_F(VehiclePanelsRender, TheWindWedgePointsAlongTheApparentWind) {
  boat.air_velocity = {0, 0, 8};
  boat.wind_angle = 0.5f;
  boat.main_sail_drive = boat.jib_drive = 0;
  boat.main_sail_angle = boat.jib_angle = 1.5f;
  gui_window* w = open(sails_panel_window_proc);
  const auto px = draw_over(0xFF000000);
  const float length = std::min(0.035f * 8, 0.35f);
  const vec3 tip = sails_panel::wedge_tip(-0.16f, -0.47f, length, 0.5f);
  const colour on = at(px, w, -0.16f + 0.5f * (tip.x + 0.16f), -0.47f + 0.5f * (tip.y + 0.47f));
  EXPECT_GT(on.r, 170);
  EXPECT_GT(on.g, 90);
  EXPECT_LT(on.b, 90);
  // Turned the other way, the same place holds no wedge.
  const vec3 away = sails_panel::wedge_tip(-0.16f, -0.47f, length, -0.5f);
  const colour off = at(px, w, -0.16f + 0.5f * (away.x + 0.16f), -0.47f + 0.5f * (away.y + 0.47f));
  EXPECT_FALSE(off.r > 170 && off.b < 90 && off.g > 90);
}

TEST_F(VehiclePanelsRender, TheEyepieceRingIsDarkAndTheTapeTicksSitWhereTheHeadingPutsThem) {
  g_scene.current_vehicle = nullptr;
  float heading = 357 / 57.29578f, pitch = 0;
  g_scene_proxie.camera_heading = &heading;
  g_scene_proxie.camera_pitch = &pitch;
  g_scene_proxie.light_color[1] = 0;  // night: the scales white
  gui_window* w = open(telescope_window_proc);
  const auto px = draw_over(0xFF808080);
  // The ring halves what lies under it: darker than the view just inside it at the same angle.
  const colour ring = at(px, w, 0.75f * 1.15f * 0.7071f, 1.15f * 0.7071f);
  const colour inside = at(px, w, 0.75f * 0.9f * 0.7071f, 0.9f * 0.7071f);
  EXPECT_LT(ring.b * 10, inside.b * 7) << ring.b << " " << inside.b;
  EXPECT_LT(ring.g * 10, inside.g * 7) << ring.g << " " << inside.g;
  // The labelled ticks of 357: 340 at -0.272, then every 0.16; nothing half way between.
  auto bright_near = [&](float x, float y) {
    int cx = 0, cy = 0;
    window_pixel(w, x, y, cx, cy);
    for (int dx = -2; dx <= 2; ++dx)
      if (of(px[static_cast<std::size_t>(cy * W + std::clamp(cx + dx, 0, W - 1))]).r > 160) return true;
    return false;
  };
  for (int i = 0; i < 5; ++i) {
    const float x = -0.272f + 0.16f * static_cast<float>(i);
    EXPECT_TRUE(bright_near(x, 0.74f)) << x;
    EXPECT_FALSE(bright_near(x + 0.04f, 0.74f)) << x + 0.04f;
  }
}

}  // namespace vehicle_panels_render_test
