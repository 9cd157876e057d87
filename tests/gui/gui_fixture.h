// Shared by the GUI toolkit tests: callbacks that record what they are sent, and a fixture that
// gives every test clean interaction state and puts back what it changed.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

struct gui_call {
  std::string who;
  int event;
  bool operator==(const gui_call&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const gui_call& c) { return o << c.who << ":" << c.event; }

// Calls of every recording callback, in order; and what a test wants done on a call.
inline std::vector<gui_call>& gui_calls() {
  static std::vector<gui_call> calls;
  return calls;
}
inline std::function<void(gui_window*, int)>& gui_on_call() {
  static std::function<void(gui_window*, int)> f;
  return f;
}

template <char Name>
void recording_proc(gui_window* w, int event) {
  gui_calls().push_back({std::string(1, Name), event});
  if (gui_on_call()) gui_on_call()(w, event);
}

class gui_test : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    gui_calls().clear();
    gui_on_call() = nullptr;
    reset_state();
    saved_scheme_ = g_app.color_scheme;
    saved_procs_ = g_gui.procs;
    saved_title_ = g_app.title;
    saved_scale_ = {g_draw_2d.screen_scale_x, g_draw_2d.screen_scale_y};
    g_app.color_scheme = 0;
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.g_gui_request = 0;
    g_scene_proxie.now_ms = 0;
  }
  void TearDown() override {
    gui_on_call() = nullptr;
    g_app.color_scheme = saved_scheme_;
    g_gui.procs = saved_procs_;
    g_app.title = saved_title_;
    g_draw_2d.screen_scale_x = saved_scale_[0], g_draw_2d.screen_scale_y = saved_scale_[1];
    g_draw_2d.g_gui_request = 0;
    reset_state();
    record_app_test::TearDown();
  }
  static void reset_state() {
    g_tooltip_rect = nullptr;
    g_hovered_root = g_wheel_target = g_edit_window = g_focus_window = g_key_capture = nullptr;
    g_editing = g_edit_multiline = g_list_focus = g_type_ahead_pending = false;
    g_edit_buffer[0] = 0;
    g_edit_caret = 0;
    g_draw_2d.msgbox_owner = nullptr;
  }
  std::vector<gui_call> calls() const { return gui_calls(); }

 private:
  int saved_scheme_ = 0;
  gui_window_procs saved_procs_;
  std::string saved_title_;
  std::array<float, 2> saved_scale_{};
};
