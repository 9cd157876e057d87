// Shared by the tests of the program's windows: a GUI root of the test's own at 640 x 480 (the
// screen spans -1 .. 1 by -1 .. 1), a working folder of its own, the pointer worked as a user
// works it, and every global the windows touch put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/sound_manager.h"
#include "dialogs/shell/dialogs.h"
#include "gui/gui_fixture.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"

class dialogs_test : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    saved_windows_ = g_scene.windows;
    saved_links_ = g_dialog_links;
    saved_flags_ = {g_app.in_menu, g_app.paused, g_app.idle, g_app.show_panel, g_app.check_the_news};
    saved_session_ = {g_net_session.active, g_net_session.connected};
    saved_transmit_ = g_net_session.transmit;
    // A situation a window loads sets the light, the fog and the camera's zoom.
    saved_light_.save();
    saved_view_ = {g_scene_proxie.fog_sea, g_scene.main_camera.fov, g_scene.main_camera.fov_value};
    g_app.in_menu = g_app.paused = g_app.idle = g_app.show_panel = g_app.check_the_news = false;
    g_dialog_links.open_with_desktop = [this](const std::string& target) {
      opened.push_back(target);
      return true;
    };
    // Every recording window is a dialog, as the windows they stand for are, in the lower right
    // corner, clear of the menus.
    gui_on_call() = [](gui_window* w, int event) {
      if (event == gui_event::open) w->set_frame(0.3f, -0.9f, 0.9f, -0.5f, style_dialog);
    };
  }
  void TearDown() override {
    root.shut_down();
    if (sound_started_) {
      for (sound_buffer*& b : g_scene.sounds) {
        if (b) b->release();
        b = nullptr;
      }
      g_sound_manager.release();
      g_sound_manager.audio_backend = platform::audio_backend::openal;
      g_sound_manager.sound_on = saved_sound_on_;
    }
    g_scene.windows = saved_windows_;
    g_dialog_links = saved_links_;
    g_app.in_menu = saved_flags_[0], g_app.paused = saved_flags_[1], g_app.idle = saved_flags_[2];
    g_app.show_panel = saved_flags_[3], g_app.check_the_news = saved_flags_[4];
    g_net_session.active = saved_session_[0], g_net_session.connected = saved_session_[1];
    g_net_session.transmit = saved_transmit_;
    saved_light_.restore();
    g_scene_proxie.fog_sea = saved_view_[0];
    g_scene.main_camera.fov = saved_view_[1], g_scene.main_camera.fov_value = saved_view_[2];
    gui_test::TearDown();
  }

  // Sound on its null back end, as the program has it on a machine without a sound card: sounds
  // load and keep a log of what they were told.
  void start_sound() {
    saved_sound_on_ = g_sound_manager.sound_on;
    g_sound_manager.audio_backend = platform::audio_backend::null;
    g_sound_manager.sound_on = true;
    ASSERT_TRUE(g_sound_manager.init());
    sound_started_ = true;
  }
  // The pointer moved to a point of the screen (overlay units), then pressed and let go there.
  void hover(float x, float y) { root.hover(x, y); }
  void click(float x, float y) {
    root.hover(x, y);
    root.press(x, y);
    root.release();
  }
  // The menu bar's titles lie along the top edge, 0.3 wide each from the left edge; entry n
  // (from 1) 0.1 high under its title.
  static float title_x(int menu) { return -1 + 0.3f * static_cast<float>(menu) + 0.15f; }
  static float entry_y(int entry) { return 0.95f - 0.1f * static_cast<float>(entry); }
  // The pointer to the menu's title, down to the entry, and a click there.
  void choose(int menu, int entry) {
    hover(title_x(menu), 0.95f);
    hover(title_x(menu), entry_y(entry));
    click(title_x(menu), entry_y(entry));
  }
  // The menu bar installed as the root's callback, as a started situation has it.
  void start_menu_bar() { root.set_callback(menu_bar_window_proc); }
  gui_window* child(gui_window_proc proc) const { return root.find_child_by_callback(proc); }
  bool is_open(gui_window_proc proc) const {
    const gui_window* c = child(proc);
    return c && c->open;
  }

  temp_tree tree;
  gui root;
  std::vector<std::string> opened;  // what the desktop was asked to open

 private:
  scene::window_table saved_windows_;
  dialog_links saved_links_;
  std::array<bool, 5> saved_flags_{};
  std::array<bool, 2> saved_session_{};
  decltype(net_session::transmit) saved_transmit_;
  light_fog_values saved_light_;
  std::array<float, 3> saved_view_{};
  bool sound_started_ = false, saved_sound_on_ = true;
};
