// The External Camera window with a vehicle of the test's own as the current vehicle: its pad,
// its buttons and the wheel worked through the toolkit; and the Panel Selection window choosing
// panel files through the scene's panel loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/dialogs_fixture.h"
#include "gui/draw_2d.h"
#include "scene_graph/camera.h"
#include "support/vehicle_frames.h"
#include "support/window_clicks.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/record/vehicle.h"

namespace camera_panel_windows_test {

constexpr int wm_mousewheel = 522;
constexpr float pi = 3.14159265f;

class CameraWindows : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    screen_.enter();
    saved_vehicle_ = g_scene.current_vehicle;
    saved_waves_ = g_app.camera_show_waves;
    v = std::make_unique<vehicle>();
    give_frames(*v);
    create_frame(v->pilot_frame, v->view_camera, "view_camera");
    v->view_frame->set_position(0.4f, 1.5f, 2.5f);
    v->size = 12;
    auto* cam = new pov_camera;
    cam->owned = true;
    cam->target = v->view_camera;
    cam->distance = v->size;
    v->pov_camera = cam;
    g_scene.current_vehicle = v.get();
  }
  void TearDown() override {
    screen_.leave();
    g_scene.current_vehicle = saved_vehicle_;
    g_app.camera_show_waves = saved_waves_;
    g_app.wheel_taken = false;
    v.reset();
    dialogs_test::TearDown();
  }
  pov_camera& cam() const { return *v->pov_camera; }

  // The pointer over a point of the window, then the wheel turned one notch.
  static void hover_at(const gui_window* w, float x, float y) {
    int px = 0, py = 0;
    window_pixel(w, x, y, px, py);
    g_gui.handle_mouse_move(px, py, 0);
  }
  static void wheel(bool up) {
    const int delta = up ? 120 : -120;
    g_gui.handle_key_message(nullptr, wm_mousewheel,
                             static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
  }
  // A drag of the picture from its middle by (dx, dy) in steps of the pointer.
  static void drag_pad(const gui_window* w, float dx, float dy, int steps) {
    int px = 0, py = 0;
    window_pixel(w, 0, 0, px, py);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
    for (int i = 1; i <= steps; ++i) {
      int qx = 0, qy = 0;
      window_pixel(w, dx * static_cast<float>(i) / static_cast<float>(steps),
                   dy * static_cast<float>(i) / static_cast<float>(steps), qx, qy);
      g_gui.handle_mouse_move(qx, qy, 1);
    }
    g_gui.handle_mouse_up();
  }

  std::unique_ptr<vehicle> v;

 private:
  main_screen_windows screen_;
  vehicle* saved_vehicle_ = nullptr;
  bool saved_waves_ = false;
};

TEST_F(CameraWindows, SitsInTheUpperRightCorner) {
  gui_window* w = open_laid_out(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  const gui_rect* bg = w->first_rect();
  // The picture's upper right corner just inside the screen's (one overlay unit each way here).
  const vec3 corner = transform_coord({bg->x2, bg->y2 + 0.08f, 0}, w->world);
  EXPECT_NEAR(corner.x, 1 - 0.006f, 1e-3f);
  EXPECT_NEAR(corner.y, 1 - 0.008f, 1e-3f);
  EXPECT_NEAR(bg->x2 - bg->x1, 0.7f, 1e-4f);
}

TEST_F(CameraWindows, DraggingThePadTurnsTheOrbitRoundAndTheTickPlacesTheCamera) {
  gui_window* w = open_laid_out(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  // From pi/2, a drag of 0.3 to the right and another twice over: past half a turn.
  drag_pad(w, 0.3f, -0.1f, 6);
  drag_pad(w, 0.3f, 0, 6);
  drag_pad(w, 0.3f, 0, 6);
  drag_pad(w, 0.3f, 0, 6);
  drag_pad(w, 0.3f, 0, 6);
  drag_pad(w, 0.3f, 0, 6);
  const float offset = w->first_rect()->offset_x;
  ASSERT_GT(offset, pi);
  for (int i = 0; i < 200; ++i) g_gui.tick();
  // The camera orbits with the wrapped heading and the pitch the drag gave.
  EXPECT_NEAR(cam().look_heading, offset - 2 * pi, 0.02f);
  EXPECT_NEAR(cam().look_pitch, 0.25f + 0.1f, 0.02f);
}

TEST_F(CameraWindows, ExternalInternalAndTheViewPoints) {
  v->view_count = 3;
  v->views[0] = {1, 2, 3};
  v->views[1] = {4, 5, 6};
  v->views[2] = {7, 8, 9};
  gui_window* w = open_laid_out(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  click_text(w, "Internal");
  EXPECT_EQ(cam().parent, v->view_camera);
  EXPECT_EQ(cam().target, nullptr);
  EXPECT_EQ(v->view_camera->local, v->view_frame->local);
  EXPECT_EQ(cam().local, mat4::identity());
  for (int expected : {1, 2, 0, 1}) {
    click_text(w, "Next View >>");
    EXPECT_EQ(v->view_camera->get_position().x, v->views[expected].x) << expected;
  }
  click_text(w, "External");
  EXPECT_EQ(cam().parent, nullptr);
  EXPECT_EQ(cam().target, v->view_camera);
  EXPECT_EQ(cam().distance, v->size);
  click_text(w, "Show Waves");
  EXPECT_TRUE(g_app.camera_show_waves);
  const bool upright = cam().upright;
  click_text(w, "Stab");
  EXPECT_NE(cam().upright, upright);
}

TEST_F(CameraWindows, TheWheelOverThePictureZoomsItsCameraWithinLimits) {
  gui_window* w = open_laid_out(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  hover_at(w, 0, 0);
  g_gui.tick();
  EXPECT_TRUE(g_app.wheel_taken);  // the main camera leaves this wheel alone
  cam().distance = 12;
  wheel(true);
  EXPECT_NEAR(cam().distance, 12 - 0.6f, 1e-4f);
  for (int i = 0; i < 40; ++i) wheel(false);
  EXPECT_EQ(cam().distance, 2 * v->size);
  for (int i = 0; i < 80; ++i) wheel(true);
  EXPECT_EQ(cam().distance, 1);

  click_text(w, "Internal");
  hover_at(w, 0, 0);
  cam().fov = 0.785f;
  wheel(true);
  EXPECT_NEAR(cam().fov, 0.685f, 1e-4f);
  for (int i = 0; i < 20; ++i) wheel(true);
  EXPECT_NEAR(cam().fov, 0.1f, 1e-6f);
  for (int i = 0; i < 20; ++i) wheel(false);
  EXPECT_NEAR(cam().fov, 1.25f, 1e-6f);

  // Away from the picture the wheel is the main camera's.
  hover_at(w, -1.5f, -1.5f);
  g_app.wheel_taken = false;
  g_gui.tick();
  EXPECT_FALSE(g_app.wheel_taken);
  wheel(true);
  EXPECT_NEAR(cam().fov, 1.25f, 1e-6f);
}

TEST_F(CameraWindows, WithoutACurrentVehicleEverythingIsIgnored) {
  gui_window* w = open_laid_out(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  g_scene.current_vehicle = nullptr;
  const mat4 before = cam().local;
  click_text(w, "Internal");
  drag_pad(w, 0.5f, 0.2f, 4);
  hover_at(w, 0, 0);
  g_app.wheel_taken = false;
  g_gui.tick();
  wheel(true);
  EXPECT_EQ(cam().parent, nullptr);
  EXPECT_EQ(cam().distance, v->size);
  EXPECT_EQ(cam().local, before);
  EXPECT_FALSE(g_app.wheel_taken);
}

// ---------------------------------------------------------------- panel selection

class PanelSelection : public CameraWindows {
 protected:
  void SetUp() override {
    CameraWindows::SetUp();
    // The files are read and placed; no panel is made.
    saved_factory_ = g_panel_factory;
    g_panel_factory = {};
    saved_show_ = g_app.show_panel;
    saved_last_ = g_scene.last_panel_file;
    g_scene.last_panel_file.clear();
    g_app.show_panel = false;
    std::snprintf(v->name, sizeof v->name, "%s", "Skiff");
    tree.file("panels/beta.cfg", "3 panel_number\r\n");
    tree.file("panels/alpha.cfg", "2 panel_number\r\n");
    tree.file("panels/zz.test.cfg", "4 panel_number\r\n");
    tree.file("panels/zz.cfg", "5 panel_number\r\n");
    tree.file("vehicles/Skiff/panel.cfg", "7 panel_number\r\n");
  }
  void TearDown() override {
    g_panel_factory = saved_factory_;
    g_app.show_panel = saved_show_;
    g_scene.last_panel_file = saved_last_;
    g_app.device->set_viewport({0, 0, 640, 480, 0, 1});
    CameraWindows::TearDown();
  }

 private:
  panel_factory saved_factory_;
  bool saved_show_ = false;
  std::string saved_last_;
};

TEST_F(PanelSelection, AChoiceLoadsThatPanelAndDefaultPanelTheVehiclesOwn) {
  gui_window* w = open_laid_out(panel_selection_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count_list_lines(), 4);
  auto line = [list](int k) {
    const gui_rect* found = nullptr;
    for (int i = 1, n = 0; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && n++ == k) found = r;
    return found;
  };
  // Sorted, each shown without its ".cfg" only, and each opening its own file.
  const struct {
    int line;
    const char* shown;
    const char* file;
    const char* panel;
  } choices[] = {{1, "beta", "panels\\beta.cfg", "panel_3"},
                 {2, "zz", "panels\\zz.cfg", "panel_5"},
                 {3, "zz.test", "panels\\zz.test.cfg", "panel_4"}};
  for (const auto& c : choices) {
    const gui_rect* r = line(c.line);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->text, c.shown);
    g_app.show_panel = false;
    click_at(list, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + r->offset_y);
    EXPECT_EQ(g_scene.last_panel_file, c.file);
    EXPECT_EQ(g_scene.panel_values.name, c.panel);
    EXPECT_TRUE(g_app.show_panel);
    EXPECT_TRUE(w->open);  // it stays for another choice
  }

  g_app.show_panel = false;
  click_text(w, "Default Panel");
  EXPECT_EQ(g_scene.last_panel_file, "vehicles\\Skiff\\panel.cfg");
  EXPECT_EQ(g_scene.panel_values.name, "panel_7");
  EXPECT_TRUE(g_app.show_panel);
}

TEST_F(PanelSelection, KeepsItsApparentSizeAtAnyScreenHeight) {
  // The share of the screen's height the window takes, and its upper right corner.
  std::vector<float> shares;
  // Two heights the test's back buffer holds.
  for (int height : {240, 480}) {
    const auto h = static_cast<std::uint32_t>(height);
    g_app.device->set_viewport({0, 0, h * 4 / 3, h, 0, 1});
    g_gui.clear();
    gui_window* w = open_laid_out(panel_selection_window_proc);
    ASSERT_NE(w, nullptr);
    const float s = w->local[1][1];
    EXPECT_NEAR(s, static_cast<float>(height) / 780, 1e-5f);
    // One overlay unit is 240 pixels at any size.
    shares.push_back(1.23f * s * 240 / static_cast<float>(height));
    EXPECT_NEAR(w->local[3][0] + 0.3f * s, g_draw_2d.screen_scale_x, 1e-5f);
    EXPECT_NEAR(w->local[3][1] + 0.58f * s, g_draw_2d.screen_scale_y, 1e-5f);
  }
  EXPECT_NEAR(shares[0], shares[1], 1e-5f);
}

}  // namespace camera_panel_windows_test
