// What the design windows share: their frame at the screen's top right corner, rects added with
// their text, their questions, the close that ends design mode unless a tab hands over, and the
// parts of the two terrain rule windows (texture and vegetation) that work alike.
#pragma once
#include <string>

class gui_rect;
class gui_window;

// A dialog from -half_width to half_width and bottom to top, titled, scaled by the viewport
// height / 780 and with its top right corner at the screen's; cleared first. Its controls are laid
// out for that one size: the size box is hidden.
void lay_out_design_dialog(gui_window& w, float half_width, float bottom, float top, const char* title);
// A rect of the window with its text; its 1-based index.
int add_text_rect(gui_window& w, float x1, float y1, float x2, float y2, int kind, const char* text);
// A child window of the style; its 1-based index.
int add_child_frame(gui_window& w, float x1, float y1, float x2, float y2, int style);
bool rect_checked(const gui_window& w, int index);
// A question (or, by `kind`, a notice, a text entry or a file list) of the window's owner, its
// answer coming back as event 9 with `option`.
void ask_design_question(gui_window& w, const char* title, const char* text, int kind, int option,
                         const char* reply = "");

// A design window closing: unless the program is closing or `switching` (a tab hands over to
// another design window), every hidden object is shown, the ignored ones are pickable again, the
// selection is emptied and design mode ends; `switching` is cleared. True when design mode ended.
bool end_design_mode_on_close(bool& switching);

// The scenery designer's back buttons are square: of the wide leaving picture (a round badge at
// its left end, the rest clear for a caption) they show the badge alone, not the whole picture
// squeezed.
void show_badge_only(gui_rect& button);

// The texture and vegetation rule windows: two lists (available files, entries used), Set, Add,
// Remove, a name and picture, Apply, Save and Reload, and the three tabs between the rule
// windows and the scenery's objects.
namespace rules_window {

constexpr int reload_state = 2, save_state = 3;

struct controls {
  int available = 0, used = 0;  // child indices
  int set = 0, add = 0, remove = 0, picture = 0, name = 0, apply = 0, save = 0, reload = 0;
  int tabs[3] = {};  // textures, vegetation, objects
};

// The frame of either window, titled.
void lay_out(gui_window& w, const char* title);
// Apply, Save and Reload down the right and the three tabs along the bottom edge.
void add_bottom_controls(gui_window& w, controls& c);
// The number in a field; 0 when it is none or not finite.
float field_number(gui_window& w, int rect);
// The chosen line of a list child; empty when none.
std::string chosen_line(gui_window& w, int child);
// A name for the terrain's tables: one word that fits their fixed fields.
bool table_name_fits(const std::string& name);
// A click on a tab opens its window (requests 15 to 17) and closes this one; a click on Save or
// Reload asks first. True when the click was one of these.
bool common_click(gui_window& w, const controls& c, int at);

}  // namespace rules_window
