// The main window worked as the program's own procedure receives it: a key pressed, and whether
// a window of the main screen is open.
#pragma once
#include <cstdint>

#include "gui/gui.h"
#include "platform/window.h"
#include "program/program.h"

inline void press_main_window_key(int code) {
  main_wnd_proc(nullptr, platform::msg::key_down, static_cast<std::uintptr_t>(code), 0);
}

inline bool main_screen_window_open(gui_window_proc p) {
  const gui_window* w = g_gui.find_child_by_callback(p);
  return w && w->open;
}
