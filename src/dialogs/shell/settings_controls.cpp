/*
 * Lays out and reads back the controls of the settings windows. The helpers keep no state of their
 * own: each setting shown lives in a rect or slider child of the window passed in. Check boxes and
 * tabs are found again by their text, so the text given at layout is also the key for later
 * lookups, and changing it breaks them.
 */
#include "dialogs/shell/settings_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gui/draw_2d.h"

namespace settings_controls {

gui_rect* add_check(gui_window& w, float x0, float y0, float x1, float y1, const char* text, bool on, bool hover) {
  gui_rect* r = w.add_rect(x0, y0, x1, y1, kind_check_box);
  r->set_text(text);
  r->text_left = true;
  r->text_centred = false;
  r->checked = on;
  if (hover) {
    r->hover_tracked = true;
    r->set_hover_text_color(0, 0, 0, 255);
  }
  return r;
}

gui_rect* add_caption(gui_window& w, float x0, float y0, float x1, float y1, const char* text, bool hover) {
  gui_rect* r = w.add_rect(x0, y0, x1, y1, kind_label);
  r->set_text(text);
  if (hover) {
    r->hover_tracked = true;
    r->set_hover_text_color(0, 0, 0, 255);
  }
  return r;
}

gui_window* add_slider(gui_window& w, float x0, float y0, float x1, float y1, float position) {
  w.add_child();
  gui_window* s = w.last_child();
  s->set_frame(x0, y0, x1, y1, style_slider_h);
  s->set_slider_value(position);
  return s;
}

float slider_position(const gui_window& slider) {
  // Rounds to thousandths before clamping: 127.50004 becomes 127500 after scaling and rounding,
  // then 127.5.
  return std::clamp(std::round(slider.slider_value() * 1000) / 1000, 0.0f, 255.0f);
}

void set_caption(gui_rect* caption, const char* format, ...) {
  if (!caption) return;
  // Longer text is cut to gui_text_size - 1 characters, since vsnprintf always leaves room for the
  // terminator.
  char text[gui_text_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  caption->set_text(text);
}

// `x` must hold `count` pairs of left and right edges, one for each tab.
void add_tabs(gui_window& w, const tab* tabs, std::size_t count, const float (*x)[2], float y0, float y1) {
  for (std::size_t i = 0; i < count; ++i) w.add_rect(x[i][0], y0, x[i][1], y1, kind_tab)->set_text(tabs[i].text);
}

bool released_tab(gui_window& w, const tab* tabs, std::size_t count) {
  const gui_rect* r = w.current();
  if (!r || r->kind != kind_tab) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (w.current_text_is(tabs[i].text)) {
      g_draw_2d.g_gui_request = tabs[i].request;
      w.open = false;
      return true;
    }
  return false;
}

gui_rect* rect_named(const gui_window& w, const char* text) {
  // Rects count from 1. The first match wins whatever its kind, so a text used twice hides the
  // later rect.
  for (int i = 1; i <= w.rect_count; ++i)
    if (gui_rect* r = w.rect_at(i); r && r->text && std::strcmp(r->text, text) == 0) return r;
  return nullptr;
}

bool checked(const gui_window& w, const char* text) {
  const gui_rect* r = rect_named(w, text);
  return r && r->checked;
}

void set_checked(const gui_window& w, const char* text, bool on) {
  if (gui_rect* r = rect_named(w, text)) r->checked = on;
}

bool hovered_tooltip(const gui_window& w, const tooltip* table, std::size_t count, float box[4], const char** text) {
  const gui_rect* r = w.hovered();
  if (!r || !r->text) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const char* c = table[i].control;
    // Captions match by prefix, so a value printed after the name does not matter. The first
    // matching entry wins: a longer name must precede a shorter one that begins it.
    const bool match = r->kind == kind_check_box   ? std::strcmp(r->text, c) == 0
                       : r->kind == kind_label ? std::strncmp(r->text, c, std::strlen(c)) == 0
                                               : false;
    if (!match) continue;
    // A 20-character text gives a box 0.4 wide, from x2 - 0.5 to x2 - 0.1.
    const float n = static_cast<float>(std::strlen(table[i].text));
    box[0] = r->x2 - 0.1f - 0.02f * n;
    box[1] = r->y1 - 0.07f;
    box[2] = r->x2 - 0.1f;
    box[3] = r->y1 + 0.01f;
    *text = table[i].text;
    return true;
  }
  return false;
}

}  // namespace settings_controls
