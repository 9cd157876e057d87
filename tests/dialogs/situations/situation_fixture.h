// Shared by the situation windows' tests and the situation editor's: the windows on the test's
// root over a situations folder of its own, a cleared situation record, and the message boxes
// they open answered as the user answers them.
#pragma once
#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "dialogs/dialogs_fixture.h"
#include "dialogs/shell/dialogs.h"
#include "platform/files.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

class situation_test : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    link_dialogs();
    root.set_frame(-1, -1, 1, 1, style_panel);
    tree.folder("situations");
    platform::forget_listings();
    reset_situation();
    const scene_proxie& world = g_scene_proxie;
    saved_place_ = {world.camera_east, world.camera_north, world.origin_y};
    saved_situation_name_ = world.situation_name;
  }
  void TearDown() override {
    root.shut_down();
    reset_situation();
    // A situation loaded here moved the world's camera: later suites start where they expect.
    scene_proxie& world = g_scene_proxie;
    world.camera_east = saved_place_[0], world.camera_north = saved_place_[1], world.origin_y = saved_place_[2];
    world.situation_name = saved_situation_name_;
    dialogs_test::TearDown();
  }
  static void reset_situation() {
    situation& s = g_situation;
    s.reset();
    s.map_scale = 6000;
    s.map_redraw = s.move_selected = s.refresh_children = s.refresh_lists = false;
    const float frame[4] = {-0.85f, -1, 0.85f, 1};
    std::copy(std::begin(frame), std::end(frame), s.map_rect);
  }
  void press(const gui_window* w, const char* text) {
    const gui_rect* r = rect_with_text(w, text);
    ASSERT_NE(r, nullptr) << text;
    click_in_root(root, r);
  }
  // The message box a window opened; null when none is open.
  static gui_window* box_of(const gui_window* w) {
    gui_window* b = w ? w->find_child_by_callback(message_box_window_proc) : nullptr;
    return b && b->open ? b : nullptr;
  }
  void answer(const gui_window* w, const char* button) {
    const gui_window* b = box_of(w);
    ASSERT_NE(b, nullptr);
    press(b, button);
  }
  void answer_text(const gui_window* w, const std::string& text) {
    const gui_window* b = box_of(w);
    ASSERT_NE(b, nullptr);
    type_in_root(root, b->find_rect(kind_edit_field), text);
    press(b, "Accept");
  }

 private:
  std::array<float, 3> saved_place_{};
  std::string saved_situation_name_;
};
