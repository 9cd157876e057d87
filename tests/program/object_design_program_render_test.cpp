// Design mode in the running program on the bundled island: Design -> Objects opens the Scenery
// Object Design window and switches design mode on; Add Object places the chosen model at the
// view centre, a left drag through the main window moves it along the ground, Delete Object
// removes it, and the close box ends design mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/d3d_app.h"
#include "design/design_objects.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace object_design_program {

class ObjectDesignProgram : public program_start {
 protected:
  ObjectDesignProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
};

TEST_F(ObjectDesignProgram, DesignObjectsAddsDragsAndDeletesAHouseAndTheCloseBoxEndsIt) {
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.scenery_loaded) << g_app.log_text;
  step(5);
  draw();
  now_ += 1000;
  choose(3, 5);  // Design -> Objects
  step(1);
  gui_window* win = g_gui.find_child_by_callback(object_design_window_proc);
  ASSERT_NE(win, nullptr) << "Design -> Objects opens the window";
  ASSERT_TRUE(win->open);
  // (The status line may already show the frame-rate warning of the loaded machine.)
  EXPECT_EQ(w.design_tool, 256);
  draw();

  // The island's house, further down the Models list than it shows.
  gui_window* files = win->find_child(style_list);
  ASSERT_NE(files, nullptr);
  files->select_list_text("house.x");
  ASSERT_STREQ(files->selected_list_text(), "house.x");
  click_button(win, "Add Object");
  step(1);
  ASSERT_EQ(w.selected_count(), 1) << g_app.log_text;
  frame* made = w.selected_objects[0];
  EXPECT_NE(made->name.find("house.x"), std::string::npos) << made->name;
  EXPECT_EQ(made->parent, g_scene.objects);
  EXPECT_EQ(w.design_tool, 7);
  const vec3 before = made->get_position();

  // A drag to the right over the view: the object follows along the ground.
  draw();
  made->camera_distance = 200;
  const int x0 = W / 2, y0 = H / 2;
  mouse(msg::mouse_move, 0, x0, y0);
  mouse(msg::left_down, mouse_flag_left, x0, y0);
  for (int i = 1; i <= 5; ++i) mouse(msg::mouse_move, mouse_flag_left, x0 + 10 * i, y0);
  mouse(msg::left_up, 0, x0 + 50, y0);
  const vec3 after = made->get_position();
  EXPECT_GT(length(vec3{after.x - before.x, 0, after.z - before.z}), 1) << "the drag moved it";
  float ground = 0;
  w.terrain_height(after.x, after.z, ground);
  EXPECT_NEAR(after.y, w.objects_above_water ? std::max(ground, w.water_level - w.origin_y) : ground, 0.05);

  click_button(win, "Delete Object");
  EXPECT_EQ(w.selected_count(), 0);
  EXPECT_EQ(w.last_selected.get(), nullptr);

  const gui_rect* close_box = win->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  int cx = 0, cy = 0;
  client_pixel(win, 0.5f * (close_box->x1 + close_box->x2), 0.5f * (close_box->y1 + close_box->y2), cx, cy);
  now_ += 1000;
  mouse(msg::mouse_move, 0, cx, cy);
  mouse(msg::left_down, mouse_flag_left, cx, cy);
  mouse(msg::left_up, 0, cx, cy);
  EXPECT_FALSE(win->open);
  EXPECT_EQ(w.design_tool, 0);
}

}  // namespace object_design_program
