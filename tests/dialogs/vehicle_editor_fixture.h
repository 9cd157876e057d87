// Shared by the tests of the vehicle editor's windows: the main screen's root with the message box
// and the three editor windows registered, a program folder of the test's own with standard
// components, and the program's scene loading a vehicle folder as the editor needs it: its
// frames, then its components.cfg or elements.cfg through the vehicle's own readers. Windows are
// worked through the main window's mouse and key messages.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialogs_fixture.h"
#include "dialogs/vehicle_editor.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/shierarchy.h"
#include "support/model_fixture.h"
#include "support/vehicle_frames.h"
#include "support/window_clicks.h"
#include "vehicle/cockpit_links.h"
#include "vehicle/element.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_load.h"
#include "world/scene_proxie.h"

namespace vehicle_editor_support {

constexpr int wm_char = 258;

// A box model of the given corners, as a text .x file.
inline std::string box_x(const vec3& low, const vec3& high) {
  std::vector<vec3> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
  return x_file(x_mesh(corners, {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5}}));
}

// The element file of a floating hull: the body and four points.
inline const char* hull_elements =
    "hull_body [element]\n2000 [mass]\n3000 [i_xx]\n3000 [i_yy]\n3000 [i_zz]\n\n"
    "bow_point [element]\n0 [x]\n0 [y]\n3 [z]\n\nstern_point [element]\n0 [x]\n0 [y]\n-3 [z]\n";

// Free animations 0 and 2 of a vehicle, each 10 long and halfway through.
inline void give_two_animations(vehicle& v) {
  for (int j : {0, 2}) {
    ASSERT_EQ(create_SHierarchy(v.body_frame, v.anim_models[j]), gfx::ok);
    v.anim_models[j]->anim_length = 10;
    v.anim_values[j] = 5;
  }
}

// One tick of the vehicle's part animation, 40 ms after its last.
inline void tick_parts(vehicle& v) {
  g_scene_proxie.now_ms = v.anim_clock + 40;
  v.animate_parts();
}

}  // namespace vehicle_editor_support

class vehicle_editor_test : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    screen_.enter();
    g_gui.procs.message_box = message_box_window_proc;
    g_gui.procs.new_vehicle = new_vehicle_window_proc;
    g_gui.procs.add_components = add_components_window_proc;
    g_gui.procs.vehicle_elements = vehicle_elements_window_proc;
    scene& s = g_scene;
    saved_links_ = s.vehicle_links;
    saved_hold_ = g_scene_proxie.camera_info_hold;
    saved_status_ = g_scene_proxie.status_text;
    s.remove_all_vehicles();
    s.vehicle_links = {};
    s.vehicle_links.load = [](vehicle& v, const char* folder, int slot) {
      if (!folder || !platform::is_directory(std::string("vehicles\\") + folder)) return false;
      std::snprintf(v.name, sizeof v.name, "%s", folder);
      v.vehicle_index = slot;
      v.type = vehicle_type::boat;
      v.size = 8;
      give_frames(v);
      v.read_components_cfg();
      return true;
    };
    s.vehicle_links.set_user_controlled = [](vehicle& v, bool on) { v.user_controlled = on ? 1 : 0; };
    s.main_camera.detach();
    s.main_camera.reset_transform();
    s.main_camera.target = nullptr;
    g_vehicle_draw_steps.components_window_open = g_vehicle_draw_steps.elements_window_open = false;
    g_cockpit_links.element_editing = false;
    g_cockpit_links.picked_element = nullptr;
  }
  void TearDown() override {
    screen_.leave();
    g_scene.remove_all_vehicles();
    g_scene.vehicle_links = saved_links_;
    g_scene_proxie.camera_info_hold = saved_hold_;
    g_scene_proxie.status_text = saved_status_;
    g_vehicle_draw_steps.components_window_open = g_vehicle_draw_steps.elements_window_open = false;
    g_cockpit_links.element_editing = false;
    g_cockpit_links.picked_element = nullptr;
    dialogs_test::TearDown();
  }

  // A standard component: its model and, unless empty, its element file.
  void component(const std::string& name, const std::string& elements = vehicle_editor_support::hull_elements,
                 const std::string& folder = "components") const {
    tree.file(folder + "/" + name + ".x", vehicle_editor_support::box_x({-1, -0.5f, -3}, {1, 0.5f, 3}));
    if (!elements.empty()) tree.file(folder + "/" + name + ".cfg", elements);
    platform::forget_listings();
  }
  // A vehicle folder with these files, added to the scene as the current vehicle.
  vehicle& add_vehicle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    tree.folder("vehicles/" + name);
    for (const auto& [file, text] : files) tree.file("vehicles/" + name + "/" + file, text);
    platform::forget_listings();
    scene& s = g_scene;
    EXPECT_TRUE(s.add_vehicle(name.c_str())) << name;
    vehicle* v = s.vehicles[static_cast<std::size_t>(s.vehicle_count - 1)];
    s.current_vehicle = v;
    return *v;
  }

  // The window opened on the main screen's root and laid out so that the pointer finds it.
  static gui_window* open(gui_window_proc proc) { return open_laid_out(proc); }
  static gui_window* window(gui_window_proc proc) { return g_gui.find_child_by_callback(proc); }
  static void tick(gui_window* w, int frames = 1) {
    for (int i = 0; i < frames; ++i) w->send(gui_event::tick);
  }
  // A line of a child list clicked where the user sees it.
  // A line of a child list clicked where the user sees it, the list scrolled by its arrows first
  // when the line is out of sight.
  static void click_line(gui_window* list, int line) {
    gui_window* top = list;
    while (top->parent && top->parent != &g_gui) top = top->parent;
    lay_out_window(top);
    int n = 0;
    for (int i = 1; i <= list->rect_count; ++i) {
      const gui_rect* r = list->rect_at(i);
      if (!r || r->kind != kind_list_line || n++ != line) continue;
      const gui_rect* area = list->find_rect(kind_list_area);
      for (int step = 0; area && step < 300; ++step) {
        list->update_scroll();
        if (r->visible) break;
        const float y = 0.5f * (r->y1 + r->y2) + r->offset_y;
        if (y < 0.5f * (area->y1 + area->y2)) {
          const gui_rect* down = list->find_rect(kind_down_arrow);
          click_at(list, 0.5f * (down->x1 + down->x2), 0.5f * (down->y1 + down->y2));
        } else if (y > area->y2 - 0.01f) {
          const gui_rect* up = list->find_rect(kind_up_arrow);
          click_at(list, 0.5f * (up->x1 + up->x2), 0.5f * (up->y1 + up->y2));
        }
        lay_out_window(top);
      }
      click_at(list, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + r->offset_y);
      return;
    }
    ADD_FAILURE() << "no line " << line;
  }
  static void click_line_text(gui_window* list, const char* text) {
    for (int i = 0; i < list->count_list_lines(); ++i)
      if (line_text(list, i) == text) return click_line(list, i);
    ADD_FAILURE() << "no line " << text;
  }
  static std::string line_text(const gui_window* list, int line) {
    int n = 0;
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r && r->kind == kind_list_line && n++ == line) return r->text ? r->text : "";
    return "";
  }
  static std::vector<std::string> lines(const gui_window* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count_list_lines(); ++i) out.push_back(line_text(list, i));
    return out;
  }
  static void press(gui_window* w, const char* caption) {
    lay_out_window(w);
    click_text(w, caption);
  }
  // The field clicked, emptied and typed into, as a user types.
  static void type_into(gui_window* w, gui_rect* field, const std::string& text) {
    lay_out_window(w);
    click_at(w, 0.5f * (field->x1 + field->x2), 0.5f * (field->y1 + field->y2));
    const std::size_t old = std::strlen(field->text ? field->text : "");
    for (std::size_t i = 0; i < old + 2; ++i) key(8);
    for (char c : text) key(static_cast<unsigned char>(c));
  }
  static void key(int c) { g_gui.handle_key_message(nullptr, vehicle_editor_support::wm_char, static_cast<std::uintptr_t>(c)); }
  // The open message box answered by its button.
  static void answer(const char* button) {
    gui_window* box = window(message_box_window_proc);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->open);
    lay_out_window(box);
    click_text(box, button);
  }
  static bool box_open() {
    const gui_window* box = window(message_box_window_proc);
    return box && box->open;
  }
  // The slider's thumb dragged to a value (0..255) and held there.
  static void hold_slider(gui_window* slider, float value) {
    lay_out_window(slider->parent);
    const gui_rect* t = slider->find_rect(kind_h_thumb);
    ASSERT_NE(t, nullptr);
    int px = 0, py = 0;
    window_pixel(slider, 0.5f * (t->x1 + t->x2) + t->offset_x, 0.5f * (t->y1 + t->y2), px, py);
    g_gui.handle_mouse_button(px, py, 1);
    // At either end the pointer goes past it, as a user's hand does: the thumb stops there.
    const float beyond = value >= 255 ? 0.3f : value <= 0 ? -0.3f : 0.0f;
    const float dx = (value - slider->slider_value()) / t->value_scale + beyond;
    int qx = 0, qy = 0;
    window_pixel(slider, 0.5f * (t->x1 + t->x2) + t->offset_x + dx, 0.5f * (t->y1 + t->y2), qx, qy);
    g_gui.handle_mouse_move(qx, qy, 1);
  }
  static void let_go() { g_gui.handle_mouse_up(); }

 private:
  main_screen_windows screen_;
  scene::vehicle_module_links saved_links_;
  std::int32_t saved_hold_ = 0;
  std::string saved_status_;
};
