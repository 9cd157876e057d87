// The vehicle properties and panel design windows in the running program on the bundled
// situation's launch: Design -> Vehicle opens "Vehicle Properties", where a typed mass is applied
// and saved into the copied vehicle.cfg's block and read back by Load; its "Panel" tab opens
// "Panel Design", where the launch, which has no panel of its own, gets a first one.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "dialogs/dialogs.h"
#include "dialogs/vehicle_editor.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

namespace vehicle_properties_program_tests {

class VehiclePropertiesProgram : public program_start {
 protected:
  VehiclePropertiesProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  static gui_window* window(gui_window_proc proc) { return g_gui.find_child_by_callback(proc); }
  // Typed as the main window gets the keys.
  static void type(const std::string& text) {
    for (int i = 0; i < 12; ++i) main_wnd_proc(g_app.main_window, platform::msg::character, 8, 0);
    for (char c : text) main_wnd_proc(g_app.main_window, platform::msg::character, static_cast<unsigned char>(c), 0);
  }
  void answer_yes() {
    step(1);
    draw();
    gui_window* box = window(message_box_window_proc);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->open);
    click_button(box, "Yes");
    step(1);
  }
  // The window's value field clicked, ready for typing.
  void click_field(const gui_window* w) {
    const gui_rect* f = w->find_rect(kind_edit_field);
    ASSERT_NE(f, nullptr);
    int x = 0, y = 0;
    client_pixel(w, 0.5f * (f->x1 + f->x2), 0.5f * (f->y1 + f->y2), x, y);
    now_ += 1000;
    mouse(platform::msg::mouse_move, 0, x, y);
    mouse(platform::msg::left_down, platform::mouse_flag_left, x, y);
    mouse(platform::msg::left_up, 0, x, y);
  }
  // The line of a list that starts with `key`, clicked where it shows.
  void click_line(gui_window* list, const char* key) {
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && r->text && std::string(r->text).rfind(key, 0) == 0)
        return click_button(list, r->text);
    ADD_FAILURE() << "no line " << key;
  }
};

TEST_F(VehiclePropertiesProgram, TheLaunchsMassIsSavedAndItGetsAPanel) {
  step(5);
  draw();
  vehicle* v = g_scene.current_vehicle;
  ASSERT_NE(v, nullptr) << "the situation's launch";
  ASSERT_STREQ(v->name, "launch");
  now_ += 1000;
  choose(3, 6);  // Design -> Vehicle
  step(1);
  draw();
  gui_window* w = window(vehicle_properties_window_proc);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->open);

  click_line(w->child_at(1), "[mass]");
  click_field(w);
  type("2100");
  click_button(w, "Apply");
  step(1);
  EXPECT_FLOAT_EQ(v->mass, 2100);
  click_button(w, "Save Properties");
  answer_yes();
  const auto cfg = vehicle_files::read_file("vehicles\\launch\\vehicle.cfg");
  ASSERT_TRUE(cfg.has_value());
  EXPECT_NE(cfg->find("\n// user preferences\n\n2100.00\t\t[mass]\n"), std::string::npos) << *cfg;
  v->mass = 1;
  draw();
  click_button(w, "Load Properties");
  answer_yes();
  EXPECT_FLOAT_EQ(v->mass, 2100);

  // The Panel tab hands over to Panel Design.
  draw();
  click_button(w, "Panel");
  step(2);
  draw();
  gui_window* pd = window(panel_design_window_proc);
  ASSERT_NE(pd, nullptr);
  ASSERT_TRUE(pd->open);
  // The launch has no panel of its own: Save Panel makes one.
  ASSERT_EQ(v->panel, nullptr);
  EXPECT_EQ(pd->child_at(1)->count_list_lines(), 5) << "the note";
  click_button(pd, "Save Panel");
  answer_yes();
  ASSERT_NE(v->panel, nullptr);
  EXPECT_TRUE(platform::path_exists("vehicles\\launch\\panels\\new_panel\\panel.cfg"));
  const auto with_panel = vehicle_files::read_file("vehicles\\launch\\vehicle.cfg");
  ASSERT_TRUE(with_panel.has_value());
  EXPECT_LT(with_panel->find("new_panel\t[panel_name]"), with_panel->find("// user preferences"));
  EXPECT_FLOAT_EQ(v->panel_z, 1);
  step(2);
  EXPECT_EQ(pd->child_at(1)->count_list_lines(), 13 + static_cast<int>(platform::list_matches("instruments\\*").size()))
      << "an empty panel: the empty line, the program's own and the shared instruments";
}

}  // namespace vehicle_properties_program_tests
