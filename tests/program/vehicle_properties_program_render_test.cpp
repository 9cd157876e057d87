// The vehicle properties and panel design windows in the running program on the bundled
// situation's launch: Design -> Vehicle opens "Vehicle Properties", where a typed mass is applied
// and saved into the copied vehicle.cfg's block and read back by Load; its "Panel" tab opens
// "Panel Design", where the launch, which has no panel of its own, gets a first one.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"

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
  // Design -> Vehicle a moment after the start, opening Vehicle Properties on the launch.
  gui_window* open_properties() {
    step(5);
    draw();
    now_ += 1000;
    choose(3, 6);
    step(1);
    draw();
    return window(vehicle_properties_window_proc);
  }
  // The window's value field clicked, ready for typing.
  void click_field(const gui_window* w) {
    const gui_rect* f = w->find_rect(kind_edit_field);
    ASSERT_NE(f, nullptr);
    click_point(w, 0.5f * (f->x1 + f->x2), 0.5f * (f->y1 + f->y2));
  }
  // The first line of a list that starts with `key`, clicked where it shows (a line out of
  // view, or one whose text a later line repeats, would be missed by a click on its text).
  void click_line(gui_window* list, const char* key) {
    for (int i = 1; i <= list->rect_count; ++i) {
      const gui_rect* r = list->rect_at(i);
      if (r->kind != kind_list_line || !r->text || std::string(r->text).rfind(key, 0) != 0) continue;
      // Scrolled into view by the list's down arrow.
      for (int k = 0; k < 100 && !r->visible; ++k) {
        const gui_rect* down = list->find_rect(kind_down_arrow);
        ASSERT_NE(down, nullptr);
        click_point(list, 0.5f * (down->x1 + down->x2), 0.5f * (down->y1 + down->y2));
        list->update_scroll();
      }
      ASSERT_TRUE(r->visible) << key << " is out of view";
      click_point(list, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + r->offset_y);
      return;
    }
    ADD_FAILURE() << "no line " << key;
  }
};

TEST_F(VehiclePropertiesProgram, TheLaunchsMassIsSavedAndItGetsAPanel) {
  gui_window* w = open_properties();
  vehicle* v = g_scene.current_vehicle;
  ASSERT_NE(v, nullptr) << "the situation's launch";
  ASSERT_STREQ(v->name, "launch");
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

// The launch given a first panel, then worked as a user works it: an instrument added from the
// list, chosen again in the list, moved by a typed [xpos], saved and read back where it was saved.
TEST_F(VehiclePropertiesProgram, ThePanelsInstrumentIsChosenMovedSavedAndLoaded) {
  gui_window* w = open_properties();
  vehicle* v = g_scene.current_vehicle;
  ASSERT_NE(v, nullptr);
  ASSERT_NE(w, nullptr);
  click_button(w, "Panel");
  step(2);
  draw();
  gui_window* pd = window(panel_design_window_proc);
  ASSERT_NE(pd, nullptr);
  click_button(pd, "Save Panel");
  answer_yes();
  ASSERT_NE(v->panel, nullptr);
  step(2);
  draw();

  gui_window* list = pd->child_at(1);
  gui_window* properties = pd->child_at(2);
  click_line(list, "[New] clock");
  EXPECT_EQ(list->selected_list_text(), std::string("[New] clock")) << "the click chose the line";
  click_button(pd, "Add Instrument");
  answer_yes();
  ASSERT_EQ(v->panel->instrument_count, 1);
  const instrument& added = *v->panel->instruments[0];
  step(2);
  draw();
  click_line(list, "clock");
  EXPECT_EQ(list->selected_list_index(), 0);
  ASSERT_EQ(properties->count_list_lines(), 7) << "the chosen instrument's placement";
  ASSERT_TRUE(added.instrument_frame->show_box);

  // The chosen instrument's box drawn where the instrument stands, and moved as far as its
  // projection after a new [xpos].
  auto box_centre = [&](const std::vector<std::uint32_t>& px, int cx, int cy, float& x, float& y) {
    int n = 0;
    double sx = 0, sy = 0;
    for (int yy = std::max(0, cy - 40); yy < std::min(H, cy + 40); ++yy)
      for (int xx = std::max(0, cx - 40); xx < std::min(W, cx + 40); ++xx)
        if ((px[static_cast<std::size_t>(yy * W + xx)] & 0xFFFFFF) == 0xFFFF00) {
          ++n;
          sx += xx;
          sy += yy;
        }
    if (n > 0) {
      x = static_cast<float>(sx / n);
      y = static_cast<float>(sy / n);
    }
    return n;
  };
  std::optional<plain_view> plain(std::in_place);  // no yellow labels or track lines
  std::vector<std::uint32_t> px = draw();
  int bx = 0, by = 0;
  ASSERT_TRUE(pixel_of(added.instrument_frame->get_position(), bx, by)) << "the new instrument stands before the eye";
  float x0 = 0, y0 = 0;
  // The panel's scale of 0.1 makes the dial a few millimetres wide: its outline is a few pixels.
  ASSERT_GE(box_centre(px, bx, by, x0, y0), 2) << "the chosen instrument's box";
  EXPECT_NEAR(x0, static_cast<float>(bx), 3);
  EXPECT_NEAR(y0, static_cast<float>(by), 3);

  const float moved_x = added.x + 0.3f;
  click_line(properties, "[xpos]");
  click_field(pd);
  type(std::to_string(moved_x));
  click_button(pd, "Apply");
  step(1);
  EXPECT_NEAR(added.x, moved_x, 1e-4f);
  px = draw();
  int ax = 0, ay = 0;
  ASSERT_TRUE(pixel_of(added.instrument_frame->get_position(), ax, ay));
  ASSERT_GT(std::abs(ax - bx), 10) << "a move that shows";
  float x1 = 0, y1 = 0;
  ASSERT_GE(box_centre(px, ax, ay, x1, y1), 2);
  EXPECT_NEAR(x1 - x0, static_cast<float>(ax - bx), 3);
  EXPECT_NEAR(y1 - y0, static_cast<float>(ay - by), 3);
  plain.reset();

  // Saved, moved again, and read back where it was saved.
  click_button(pd, "Save Panel");
  answer_yes();
  const auto cfg = vehicle_files::read_file("vehicles\\launch\\panels\\new_panel\\panel.cfg");
  ASSERT_TRUE(cfg.has_value());
  EXPECT_NE(cfg->find("clock\t[name]\n"), std::string::npos) << *cfg;
  draw();
  click_line(list, "clock");
  click_line(properties, "[xpos]");
  click_field(pd);
  type("0");
  click_button(pd, "Apply");
  ASSERT_NEAR(v->panel->instruments[0]->x, 0, 1e-6f);
  click_button(pd, "Load Panel");
  answer_yes();
  ASSERT_NE(v->panel, nullptr);
  ASSERT_EQ(v->panel->instrument_count, 1);
  EXPECT_NEAR(v->panel->instruments[0]->x, moved_x, 1e-3f);
  EXPECT_NEAR(v->panel->instruments[0]->instrument_frame->local.m[3][0], moved_x, 1e-3f);
}

}  // namespace vehicle_properties_program_tests
