// What the joystick and keyboard windows share: the tab row of the settings windows and the
// scheme files their Save and Load boxes name.
#pragma once
#include <optional>
#include <string>

class gui_rect;
class gui_window;

// A rect or child window that `w` keeps in slot `slot` of its slots; null when it is no longer
// the window's.
gui_rect* kept_rect(const gui_window* w, int slot);
gui_window* kept_child(const gui_window* w, int slot);

// The five settings tabs ("Video", "Sound", "Joystick", "Buttons", "Keyboard") between y1 and y2.
void add_settings_tabs(gui_window& w, float y1, float y2);
// A click on one of those tabs: its GUI request is set and the window closes. False for any
// other rect.
bool settings_tab_clicked(gui_window& w);

// The scheme file a typed or chosen name stands for: "defaults.cfg" for an empty name, else the
// name with ".cfg". None for a name that is not one plain component of at most 63 characters.
std::optional<std::string> scheme_file_name(const char* typed);

// The Save (tag 1) and Load (tag 2) boxes, opened on the GUI root for `owner`.
constexpr int scheme_save_tag = 1, scheme_load_tag = 2, scheme_notice_tag = 3;
void ask_scheme_save(gui_window* owner, const char* title);
void ask_scheme_load(gui_window* owner, const char* title);

// The answer of the owner's Save or Load box, read on its event 9: the scheme written or read.
// A bad name or a failure is shown in a notice box for the owner (tag 3); nothing is written
// and no binding changes then.
enum class scheme_answer { none, saved, loaded, failed };
scheme_answer take_scheme_answer(gui_window* owner);
