// A window of the main screen worked through the toolkit as the main window's mouse messages
// bring the pointer: the pixel of a point of the window on a back buffer of the given size (one
// overlay unit 320 by 240 pixels at 640 x 480), a press and release there, a rect by its text,
// and the window drawn alone and read back.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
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

// A press and release at the middle of the rect whose text is `text`, `times` over.
inline void click_text(const gui_window* w, const char* text, int times = 1) {
  const gui_rect* r = rect_with_text(w, text);
  ASSERT_NE(r, nullptr) << text;
  for (int i = 0; i < times; ++i) click_at(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2));
}

// The window laid out on the device's identity view, so that the pointer finds its rects.
inline void lay_out_window(gui_window* w) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::view, mat4::identity());
  d.set_transform(gfx::ts::projection, mat4::identity());
  w->dirty = true;
  w->draw();
}

// A main-screen window opened by its procedure and laid out once; null when it did not open.
inline gui_window* open_laid_out(gui_window_proc proc) {
  g_gui.open_child(proc, 0);
  gui_window* w = g_gui.find_child_by_callback(proc);
  if (w) lay_out_window(w);
  return w;
}

// The window drawn alone on black within one scene (after what `under` draws in it), the back
// buffer read back top row first.
inline std::vector<std::uint32_t> draw_window_alone(gui_window* w, const std::function<void()>& under = nullptr) {
  gfx::device& d = *g_app.device;
  EXPECT_EQ(d.begin_scene(), gfx::ok);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  if (under) under();
  w->dirty = true;
  w->draw();
  d.end_scene();
  std::vector<std::uint32_t> px;
  int bw = 0, bh = 0;
  EXPECT_EQ(d.read_back_buffer(px, bw, bh), gfx::ok);
  return px;
}

// The main screen as the window tests work it: the menu bar's style at scale 1 while entered;
// leaving closes the windows, drops the focus and puts the style and scale back.
class main_screen_windows {
 public:
  void enter() {
    scale_[0] = g_draw_2d.screen_scale_x;
    scale_[1] = g_draw_2d.screen_scale_y;
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    style_ = g_gui.style;
    g_gui.style = style_menu_bar;
  }
  void leave() {
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = style_;
    g_draw_2d.screen_scale_x = scale_[0];
    g_draw_2d.screen_scale_y = scale_[1];
  }

 private:
  float scale_[2] = {1, 1};
  std::int32_t style_ = 0;
};

// A window of a root of the test's own, where the pointer is in overlay units without a device:
// a press and release at the middle of a rect (a list line where it is scrolled to).
inline void click_in_root(gui& root, const gui_rect* r) {
  ASSERT_NE(r, nullptr);
  const float x = 0.5f * (r->x1 + r->x2), y = 0.5f * (r->y1 + r->y2) + r->offset_y;
  root.hover(x, y);
  root.press(x, y);
  root.release();
}

// An edit field's text replaced as the user types it: a click into it, the caret to its end,
// the old text taken back a character at a time, the new typed.
inline void type_in_root(gui& root, const gui_rect* field, const std::string& text) {
  constexpr int wm_keydown = 256, wm_char = 258, key_right = 39, key_backspace = 8;
  click_in_root(root, field);
  ASSERT_TRUE(g_editing);
  const int old = static_cast<int>(std::strlen(field->text));
  for (int i = 0; i < old; ++i) root.handle_key_message(nullptr, wm_keydown, key_right);
  for (int i = 0; i < old; ++i) root.handle_key_message(nullptr, wm_char, key_backspace);
  for (char c : text) root.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(c));
  ASSERT_EQ(std::string(field->text), text);
}

// The texts of a list window's lines, in order.
inline std::vector<std::string> list_lines(const gui_window* list) {
  std::vector<std::string> out;
  for (int i = 1; i <= list->rect_count; ++i)
    if (const gui_rect* l = list->rect_at(i); l->kind == kind_list_line) out.emplace_back(l->text ? l->text : "");
  return out;
}

// The line of a list window with that text; null when it has none.
inline const gui_rect* list_line_with(const gui_window* list, const std::string& text) {
  for (int i = 1; i <= list->rect_count; ++i)
    if (const gui_rect* l = list->rect_at(i); l->kind == kind_list_line && l->text && text == l->text) return l;
  return nullptr;
}

// A press and release on line n (from 0) of a list window.
inline void click_list_line(gui& root, const gui_window* list, int n) {
  int seen = 0;
  for (int i = 1; i <= list->rect_count; ++i)
    if (const gui_rect* l = list->rect_at(i); l->kind == kind_list_line && seen++ == n) return click_in_root(root, l);
  FAIL() << "no line " << n;
}
