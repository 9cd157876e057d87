// The column the vehicle editor windows (Vehicle Elements, Panel Design, Vehicle Properties) are
// laid out in: a dialog 0.6 wide at the top right of the screen with lists, a value field, a jog
// slider and push buttons across its width, and under its frame the two tabs that lead to the
// other editors. The value field's text and the jog slider's steps work the same in each.
#pragma once
#include <initializer_list>
#include <string>

class gui_rect;
class gui_window;

namespace editor_column {

// The jog slider's value at rest: no step.
constexpr float slider_rest = 127.5f;

// The window emptied and opened as a ticking dialog from `bottom` to `top` with its title, without
// a size box, at the top right of the screen.
void begin(gui_window& w, const char* title, float bottom, float top);
// A child window of the style across the column from y1 to y2.
gui_window* child(gui_window& w, float y1, float y2, int style);
// Push buttons across the column, each 0.1 high from its y, kept in the window's slots from
// `first_slot` on, one a row.
struct button_row {
  float y;
  const char* caption;
};
void buttons(gui_window& w, int first_slot, std::initializer_list<button_row> rows);
// The value field, its text from the left.
gui_rect* value_field(gui_window& w, float y1, float y2);
// The jog slider, at rest.
gui_window* jog_slider(gui_window& w, float y1, float y2);
// The two tabs from y1 to y2, the left and the right half under the frame, kept in their slots.
void tabs(gui_window& w, float y1, float y2, int left_slot, const char* left, int right_slot, const char* right);

// A press on a tab: the window closed and the tab's editor asked for; false for any other rect.
bool leave_by_tab(gui_window& w, const gui_rect* pressed);

// The field's text; empty without a field or a text.
std::string field_text(const gui_rect* field);
void set_field(gui_rect* field, const char* text);
// The slider's step added to the field's number (0 when it holds none) and shown to four places;
// the new number.
float jog_field(gui_rect* field, float step);
// The slider let go goes back to rest.
void rest_slider(gui_window* slider);

// The camera's information stays up while an editor is open.
void hold_camera_info();

}  // namespace editor_column
