// The vehicle windows in the running program on the bundled situation, worked through the main
// window's keys and mouse: the "VEHICLE DIALOG" key opens Select Vehicles, whose Add Vehicle puts
// the sloop at the camera with the camera aboard; the "VEHICLE GALLERY" key opens the gallery,
// where the balloon's picture replaces the sloop; the Adjust tab opens Adjust Vehicles, whose
// Height slider lifts the balloon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace vehicle_windows_program_tests {

constexpr int key_v = 'V', key_q = 'Q';

class VehicleWindowsProgram : public program_start {
 protected:
  VehicleWindowsProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  // The thumb of a slider dragged by the pointer past the right end of its track.
  void drag_to_end(const gui_window* slider) {
    const gui_rect* t = slider->find_rect(kind_h_thumb);
    ASSERT_NE(t, nullptr);
    const float x = t->x1 + t->offset_x + 0.03f, y = 0.5f * (t->y1 + t->y2);
    const float dx = (255 - slider->slider_value()) / t->value_scale + 0.3f;
    drag_point_to(slider->parent, x, y, x + dx, y);
  }
};

TEST_F(VehicleWindowsProgram, AddSwapAndLiftThroughTheVehicleWindows) {
  step(5);
  draw();
  ASSERT_NE(g_scene.current_vehicle, nullptr) << "the situation's launch";
  const int before = g_scene.vehicle_count;
  const frame& cam = g_scene.main_camera;
  const vec3 at{cam.world.m[3][0], cam.world.m[3][1], cam.world.m[3][2]};

  key(key_v);
  step(1);
  gui_window* select = open_window(select_vehicles_window_proc);
  ASSERT_NE(select, nullptr) << "VEHICLE DIALOG opens Select Vehicles";
  draw();
  click_button(select->child_at(2), "Small Boat");
  step(1);
  draw();
  click_button(select->child_at(1), "sloop");
  EXPECT_STREQ(select->find_rect(kind_picture)->text, "sloop");
  click_button(select, "Add Vehicle");
  step(2);
  ASSERT_EQ(g_scene.vehicle_count, before + 1);
  vehicle* sloop = g_scene.current_vehicle;
  ASSERT_NE(sloop, nullptr);
  EXPECT_STREQ(sloop->name, "sloop");
  EXPECT_TRUE(g_scene.main_camera.is_attached()) << "the camera aboard";
  EXPECT_NEAR(sloop->mass_frame->world.m[3][0], at.x, 30);
  EXPECT_NEAR(sloop->mass_frame->world.m[3][2], at.z, 30);
  draw();
  EXPECT_EQ(select->child_at(4)->count_list_lines(), before + 1);
  // Its state shown at once, the tank full as loaded.
  const gui_rect* state = select->child_at(3)->find_rect(kind_text_area);
  ASSERT_NE(state, nullptr);
  EXPECT_STREQ(state->text, "My Vehicle = sloop\nFuel left = 100%\n");

  key(key_v);  // closed again
  step(1);
  key(key_q);
  step(2);
  gui_window* gallery = open_window(vehicle_gallery_window_proc);
  ASSERT_NE(gallery, nullptr) << "VEHICLE GALLERY opens the gallery";
  draw();
  click_button(gallery, "balloon");
  step(2);
  vehicle* balloon = g_scene.current_vehicle;
  ASSERT_NE(balloon, nullptr);
  EXPECT_STREQ(balloon->name, "balloon");
  EXPECT_EQ(g_scene.vehicle_count, before + 1) << "the sloop gave way to the balloon";
  EXPECT_EQ(open_window(vehicle_gallery_window_proc), nullptr);

  key(key_v);
  step(1);
  select = open_window(select_vehicles_window_proc);
  ASSERT_NE(select, nullptr);
  draw();
  click_button(select, "Adjust");
  step(2);
  gui_window* adjust = open_window(adjust_vehicles_window_proc);
  ASSERT_NE(adjust, nullptr) << "the Adjust tab opens Adjust Vehicles";
  step(1);
  draw();
  // Heights above the sea: the floating origin follows the camera up in whole cells.
  const auto height = [balloon] { return balloon->mass_frame->world.m[3][1] + g_scene_proxie.origin_y; };
  const float low = height();
  drag_to_end(adjust->child_at(2));  // Height
  step(1);
  EXPECT_GT(height(), low + 1000) << "lifted by the Height slider";
  EXPECT_GT(balloon->ap_altitude, 1000);
}

}  // namespace vehicle_windows_program_tests
