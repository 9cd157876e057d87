// What the Edit Elevations and Edit Textures windows share: the full-screen frame with its canvas,
// help line, title and column of picture buttons; the view moved by drags and the wheel; the
// overview map, status text and the heading and pitch tapes drawn over the view.
#pragma once
#include <functional>

#include "design/designer_state.h"

class gui_window;
class gui_rect;

namespace designer_editor {

// Rect indices of the shared items (1-based; 0 none).
struct items {
  int canvas = 0, resume = 0, undo = 0, save = 0;
  int tools[4] = {};  // add, subtract, set, soften
};

// Clears the window, lays out the frame and the shared items; `tips` names the four tools, the
// column's top edge is `column_top` x H.
items build(gui_window& w, const char* title, const char* const (&tips)[4], float column_top);
// An item on top of the view (drawn after it), with its text; its index.
int add_item(gui_window& w, float x1, float y1, float x2, float y2, int kind, const char* text);
// A label over an edit field in the bottom row, slot n from the right; the field's index.
int add_field(gui_window& w, int slot, const char* label, const char* text);
// The tool (1..4) of the rect index, 0 for none of the toggles.
int tool_of(const items& it, int index);
// Raises every toggle but `keep`.
void raise_other_tools(gui_window& w, const items& it, int keep);

float field_number(const gui_window& w, int index);
void set_field(gui_window& w, int index, const char* format, double value);

bool shift_down();
// The pointer on the back buffer, in pixels.
void pointer_pixels(float& x, float& y);

// The mouse handling of the view for a press or a drag. `moving` is no tool or Shift held;
// `store` writes the window's pending edits back (and clears their flag); `brush` paints at the
// pointer's pixel. last_x, last_y are the window's remembered pointer in overlay units.
struct mouse_actions {
  std::function<void()> store;
  std::function<void(float px, float py)> brush;
  std::function<void(float px, float py)> pick;
};
void press(gui_window& w, designer_state& d, bool moving, float& last_x, float& last_y, const mouse_actions& a);
void drag(gui_window& w, designer_state& d, bool moving, float& last_x, float& last_y, const mouse_actions& a);
// Wheel up (true) or down: altitude first, then the cells per vertex (store before a refill).
void wheel(designer_state& d, bool up, const std::function<void()>& store);

// Overview map, status text, heading and pitch tapes and the pointer's readout lines.
void draw_overlays(gui_window& w, const designer_state& d, const char* readout);

// The view point moved into the world's degrees and back into the other editor's grid, as that
// editor's grid is stretched (textures) or not (elevations).
void hand_over_view(designer_state& d, bool to_textures);
// Has the main view look at the view point from the view's altitude, pitch and heading.
void show_view_in_world(const designer_state& d, bool stretched);

}  // namespace designer_editor
