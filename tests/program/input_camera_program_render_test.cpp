// The input and camera windows in the running program aboard the launch: Tools -> Camera shows
// the launch from outside in the upper right corner and Tools -> Panels loads another panel;
// Options -> Keyboard binds a key that then works in the scene once the window is left by a tab;
// Help -> Keys opens the help, which its key command toggles.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/settings/settings_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/graph_world.h"
#include "scene_graph/mesh.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"

namespace input_camera_program {

using namespace platform;

class InputCameraProgram : public program_start {
 protected:
  InputCameraProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // The menu entry chosen a second after the last action, and a frame to act on it.
  void menu(int title, int entry) {
    now_ += 1000;
    choose(title, entry);
    step(1);
  }
};

TEST_F(InputCameraProgram, ToolsCameraShowsTheLaunchFromOutsideAndPanelsLoadsAnother) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  step(5);
  draw();
  menu(2, 5);  // Tools -> Camera
  gui_window* w = open_window(external_camera_window_proc);
  ASSERT_NE(w, nullptr) << "Tools -> Camera opens the External Camera";
  // From its first frames the orbit stands over the water, looking down on the launch.
  step(5);
  {
    const pov_camera& cam = *launch->pov_camera;
    float water = 0;
    g_graph_world->water_height(cam.get_x(), cam.get_z(), water);
    EXPECT_GT(cam.get_y(), water + 0.5f) << "the External Camera starts under the water";
  }
  // A drag down the picture raises the orbit further over the deck.
  int x0 = 0, y0 = 0;
  client_pixel(w, 0, 0.1f, x0, y0);
  mouse(msg::mouse_move, 0, x0, y0);
  mouse(msg::left_down, mouse_flag_left, x0, y0);
  for (int i = 1; i <= 10; ++i) mouse(msg::mouse_move, mouse_flag_left, x0, y0 + 12 * i);
  mouse(msg::left_up, 0, x0, y0 + 120);
  step(20);
  for (int i = 0; i < 3; ++i) draw();
  const std::vector<std::uint32_t> px = draw();
  // The picture's rect on the screen: the upper right quarter.
  const gui_rect* bg = w->first_rect();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  client_pixel(w, bg->x1, bg->y1, x1, y2);
  client_pixel(w, bg->x2, bg->y2 - 0.08f, x2, y1);
  EXPECT_GT(x1, W / 2);
  EXPECT_LT(y2, H / 2);
  std::vector<mesh*> meshes;
  meshes_of(launch->model, meshes);
  ASSERT_FALSE(meshes.empty());
  auto hull_pixels = [&](const std::vector<std::uint32_t>& picture) {
    int n = 0;
    for (int y = std::max(y1 + 2, 0); y < std::min(y2 - 2, H); ++y)
      for (int x = std::max(x1 + 2, 0); x < std::min(x2 - 2, W); ++x) {
        const std::uint32_t c = picture[static_cast<std::size_t>(y * W + x)];
        bool hull = false;
        for (const mesh* m : meshes)
          for (const gfx::mesh_material& mat : m->material_buffer)
            hull = hull || (mat.mat.diffuse.a > 0.9f && is_material(c, mat.mat.diffuse));
        n += hull ? 1 : 0;
      }
    return n;
  };
  // The launch's own colours fill a good part of the picture.
  const int hull = hull_pixels(px);
  EXPECT_GT(hull, (x2 - x1) * (y2 - y1) / 10);

  const std::string before = g_scene.last_panel_file;
  menu(2, 6);  // Tools -> Panels
  gui_window* panels = open_window(panel_selection_window_proc);
  ASSERT_NE(panels, nullptr) << "Tools -> Panels opens the Panel Selection";
  draw();
  gui_window* list = panels->find_child(style_list);
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count_list_lines(), 1);
  std::string chosen;
  for (int i = 1; i <= list->rect_count && chosen.empty(); ++i) {
    const gui_rect* r = list->rect_at(i);
    if (r->kind != kind_list_line || !r->text) continue;
    if (before == std::string("panels\\") + r->text + ".cfg") continue;
    chosen = r->text;
    click_button(list, r->text);
  }
  step(1);
  EXPECT_EQ(g_scene.last_panel_file, "panels\\" + chosen + ".cfg");
  EXPECT_TRUE(g_app.show_panel);
}

// Options -> Joystick opens the joystick properties; "Enable Joystick" hands the launch's stick
// from the mouse to the joysticks: a drag over the view then leaves it alone.
TEST_F(InputCameraProgram, OptionsJoystickOpensThePropertiesAndEnableJoystickTakesTheStickFromTheMouse) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_FALSE(g_app.use_joystick);
  step(5);
  draw();
  // A drag to the right over the lower left of the view, held for a few frames.
  auto drag_steers = [&] {
    launch->stick_x = 0;
    const int x = W / 4, y = 3 * H / 4;
    mouse(msg::mouse_move, 0, x, y);
    mouse(msg::left_down, mouse_flag_left, x, y);
    mouse(msg::mouse_move, mouse_flag_left, x + 80, y);
    step(3);
    const float stick = launch->stick_x;
    mouse(msg::left_up, 0, x + 80, y);
    step(1);
    return stick > 0.1f;
  };
  ASSERT_TRUE(drag_steers()) << "the mouse steers without joysticks";
  menu(5, 3);  // Options -> Joystick
  gui_window* w = open_window(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr) << "Options -> Joystick opens the Joystick properties";
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "Joystick properties");
  draw();
  click_button(w, "Enable Joystick");
  step(1);
  EXPECT_TRUE(g_app.use_joystick);
  w->close();
  step(1);
  EXPECT_FALSE(drag_steers()) << "the joysticks have the stick";
  g_app.use_joystick = false;
}

TEST_F(InputCameraProgram, AKeyBoundInTheKeyboardWindowWorksInTheSceneAndTheHelpToggles) {
  step(5);
  draw();
  menu(5, 4);  // Options -> Keyboard
  gui_window* w = open_window(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr) << "Options -> Keyboard opens the Keyboard buttons";
  draw();
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  click_button(list, g_input_manager.format_binding(0).c_str());  // "CAMERA CENTER ..."
  ASSERT_EQ(list->selected_list_index(), 0);
  key('U');
  EXPECT_EQ(g_input_manager.action_to_key[0], 'U');
  now_ += 1000;
  click_button(w, "Buttons");
  step(1);
  EXPECT_FALSE(w->open);
  EXPECT_EQ(g_key_capture, nullptr);
  EXPECT_NE(open_window(joystick_buttons_window_proc), nullptr) << "the tab opens the Joystick buttons";

  g_scene.mouse.view_heading = 1;
  g_scene.mouse.view_pitch = -0.5f;
  key('U');
  step(1);
  EXPECT_EQ(g_scene.mouse.view_heading, 0) << "the key centres the view";
  EXPECT_EQ(g_scene.mouse.view_pitch, 0);

  menu(6, 1);  // Help -> Keys
  gui_window* help = open_window(keys_and_controls_window_proc);
  ASSERT_NE(help, nullptr) << "Help -> Keys opens the keys help";
  const gui_window* text = help->find_child(style_text_window);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text->find_last_rect(kind_text_area)->text).find("U - CAMERA CENTER"), std::string::npos);
  // "SHOW HELP" on a key of its own toggles it.
  g_input_manager.bind_key(81, 'J');
  key('J');
  step(1);
  EXPECT_EQ(open_window(keys_and_controls_window_proc), nullptr);
  key('J');
  step(1);
  EXPECT_NE(open_window(keys_and_controls_window_proc), nullptr);
}

}  // namespace input_camera_program
