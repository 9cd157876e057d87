// The scenery designer's editors as the tests work them: the GUI root on a 640 x 480 record
// device with the screen at scale 1, a working folder with the scenery "bay", the fill clock held,
// the designer's one record new for each test; the editor opened by its request, its items found
// by text or tooltip, fields typed and entered as the user does.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "design/designer_state.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

class designer_editor_test : public record_app_test {
 protected:
  static constexpr int wm_keydown = 256, wm_char = 258, wm_mousewheel = 522, key_enter = 13;

  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    saved_scenery_ = g_scene_proxie.scenery_name;
    saved_tick_ = designer_tick_ms;
    designer_tick_ms = [this] { return now; };
    reset_record();
    g_scene_proxie.scenery_name = "bay";
  }
  void TearDown() override {
    g_gui.set_callback(nullptr);
    screen_.leave();
    // The editor was the root: the next suites' windows open on a root as it was.
    g_gui.open = true;
    reset_record();
    designer_tick_ms = saved_tick_;
    g_scene_proxie.scenery_name = saved_scenery_;
    g_draw_2d.g_gui_request = 0;
    record_app_test::TearDown();
  }
  // The record lives for the whole run: each test starts from a new one.
  static void reset_record() {
    designer_state& d = g_designer_state;
    designer_release_elevations(d);
    designer_release_textures(d);
    d.~designer_state();
    new (&d) designer_state();
  }
  void open(int request) {
    g_draw_2d.g_gui_request = request;
    g_gui.dispatch_request();
    lay_out_window(&g_gui);
  }
  static gui_rect* with_tooltip(const char* tip) {
    for (int i = 1; i <= g_gui.rect_count; ++i)
      if (gui_rect* r = g_gui.rect_at(i); r && r->tooltip && std::strcmp(r->tooltip, tip) == 0) return r;
    return nullptr;
  }
  void click_tip(const char* tip) { click_in_root(g_gui, with_tooltip(tip)); }
  void click_button(const char* text) { click_in_root(g_gui, rect_with_text(&g_gui, text)); }
  // The edit field under a label.
  gui_rect* field(const char* label) {
    const gui_rect* l = rect_with_text(&g_gui, label);
    return l ? g_gui.rect_at(g_gui.index_of(l) + 1) : nullptr;
  }
  void enter_field(const char* label, const std::string& text) {
    gui_rect* f = field(label);
    ASSERT_NE(f, nullptr) << label;
    ASSERT_EQ(f->kind, kind_edit_field) << label;
    type_in_root(g_gui, f, text);
    g_gui.handle_key_message(nullptr, wm_keydown, key_enter);
    g_gui.handle_key_message(nullptr, wm_char, key_enter);
  }
  // A press and release of the left button on the canvas at a back-buffer pixel.
  static void press_canvas(int x, int y) {
    g_gui.handle_mouse_move(x, y, 0);
    g_gui.handle_mouse_button(x, y, 1);
    g_gui.handle_mouse_up();
  }

  temp_tree tree;
  std::int32_t now = 1000;

 private:
  main_screen_windows screen_;
  std::string saved_scenery_;
  std::function<std::int32_t()> saved_tick_;
};
