// The pieces the settings windows are laid out from: check boxes, captions over sliders, the tab
// rows that switch between sister windows, and the tooltip of the hovered control. A window keeps
// its controls in its slots, so that a reopened window finds the ones it laid out last.
#pragma once
#include <cstddef>

#include "gui/gui.h"

namespace settings_controls {

// A check box (text at its left edge) showing `checked`; hover-testable with black text while
// hovered when `hover` is set.
gui_rect* add_check(gui_window& w, float x0, float y0, float x1, float y1, const char* text, bool checked,
                    bool hover = false);
// A caption (label) and the slider child under it at `position` (0 .. 255).
gui_rect* add_caption(gui_window& w, float x0, float y0, float x1, float y1, const char* text, bool hover = false);
gui_window* add_slider(gui_window& w, float x0, float y0, float x1, float y1, float position);
// The slider's position, 0 .. 255, without the float noise of the thumb's travel (so that the
// end of the track is 255, not 254.99998).
float slider_position(const gui_window& slider);
void set_caption(gui_rect* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A row of tabs, each opening its window by its GUI request.
struct tab {
  const char* text;
  int request;
};
void add_tabs(gui_window& w, const tab* tabs, std::size_t count, const float (*x)[2], float y0, float y1);
// The released rect is one of the tabs: its request is set and the window marked closed.
bool released_tab(gui_window& w, const tab* tabs, std::size_t count);

// The window's rect whose text is `text`; null when none is.
gui_rect* rect_named(const gui_window& w, const char* text);
// The check box `text` is checked (false when there is none).
bool checked(const gui_window& w, const char* text);
void set_checked(const gui_window& w, const char* text, bool on);

// The tooltip of a control: a check box by its text, a caption by the text it starts with.
struct tooltip {
  const char* control;
  const char* text;
};
// The hovered control's tooltip and its box (x1, y1, x2, y2) left of the control's right edge,
// just over its bottom edge, 0.02 wide a character; false when no control with a tooltip is
// hovered.
bool hovered_tooltip(const gui_window& w, const tooltip* table, std::size_t count, float box[4], const char** text);

}  // namespace settings_controls
