// A window of the main screen worked through the toolkit as the main window's mouse messages
// bring the pointer: the pixel of a point of the window on a back buffer of the given size (one
// overlay unit 320 by 240 pixels at 640 x 480), a press and release there, and a rect by its text.
#pragma once
#include <cmath>
#include <cstring>

#include "gui/gui.h"
#include "platform/math.h"

inline void window_pixel(const gui_window* w, float x, float y, int& px, int& py, int width = 640, int height = 480) {
  const vec3 ndc = transform_coord({x, y, 0}, w->world);
  px = static_cast<int>(std::lround((ndc.x + 1) * static_cast<float>(width) / 2));
  py = static_cast<int>(std::lround((1 - ndc.y) * static_cast<float>(height) / 2));
}

// A press and release of the left button at a point of the window (640 x 480).
inline void click_at(const gui_window* w, float x, float y) {
  int px = 0, py = 0;
  window_pixel(w, x, y, px, py);
  g_gui.handle_mouse_button(px, py, 1);
  g_gui.handle_mouse_up();
}

// The first rect whose text is `text`; null when none is.
inline gui_rect* rect_with_text(const gui_window* w, const char* text) {
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->text && std::strcmp(r->text, text) == 0) return r;
  return nullptr;
}
