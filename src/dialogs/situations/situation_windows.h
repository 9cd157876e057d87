// The situation windows: Select Situation (the start screen's "Situations"), Load Situation,
// Save situation and the situation editor, and what they share about the files of the
// "situations" folder. A situation named n is the pair "situations\n.txt" and "situations\n.jpg".
#pragma once
#include <string>
#include <type_traits>
#include <vector>

class gui_rect;
class gui_window;

void select_situation_window_proc(gui_window* w, int event);
void load_situation_window_proc(gui_window* w, int event);
void save_situation_window_proc(gui_window* w, int event);
void situation_editor_window_proc(gui_window* w, int event);

namespace situation_files {

// A situation's name as the names of its files hold it (the file system's bytes).
std::string text_path(const std::string& name);
std::string picture_path(const std::string& name);

// The situations of the folder: each ".txt" file's name without that ending, folders left out,
// sorted ignoring case.
std::vector<std::string> names();
// A name as a list shows it (the program's Windows-1252 text).
std::string shown(const std::string& name);
// The text of the box that says a situation was not saved, with the system's reason.
std::string unwritten_text(const std::string& name, const std::string& why);

// A name the user typed (Windows-1252) as the file system's bytes; empty, and a log line, when it
// cannot name a situation: it must be one path component of at most 39 characters, without
// "\", "/", ":", "@" or control characters, and not "." or "..".
std::string typed_name(const std::string& typed);
// The kind-1 box that refuses a typed name.
void refuse_typed_name(gui_window& owner, const char* title);

bool exists(const std::string& name);
// Both files of `from` moved to `to`, or neither; never over an existing situation.
bool rename(const std::string& from, const std::string& to);
// The situation's file holds "[protected]" above its notes: Save never replaces it.
bool is_protected(const std::string& name);
// Both files removed (failures are not reported).
void remove(const std::string& name);

// A list window filled with the situations, the names kept beside it.
struct name_list {
  std::vector<std::string> names;
  void fill(gui_window* list);
  // The name of the selected line; empty when none is selected.
  std::string selected(const gui_window* list) const;
  // Selects the line of the name; false when the list has no such line.
  bool select(gui_window* list, const std::string& name) const;
};

}  // namespace situation_files

// The pieces the situation windows are laid out from.
namespace situation_controls {
// A window's child or rect kept in slot i while it is still one of the window's; null otherwise.
gui_window* live_child(const gui_window* w, int i);
gui_rect* live_rect(const gui_window* w, int i);
template <class T>
T* slot(const gui_window* w, int i) {
  if constexpr (std::is_same_v<T, gui_window>)
    return live_child(w, i);
  else
    return live_rect(w, i);
}
// The opening and the showing again of a situation window: built and then filled when it opens,
// filled again when it is shown again; false for any other event.
bool opened_or_reshown(gui_window* w, int event, void (*build)(gui_window*), void (*fill)(gui_window*));
// The window emptied, its slots cleared and menu mode on, as a panel over the whole screen with
// the menus' gradient behind it.
void begin_full_screen(gui_window& w);
void click();  // the click sound
gui_rect* picture_button(gui_window& w, float x1, float y1, float x2, float y2, const char* caption, int picture,
                         int mode);
gui_rect* white_label(gui_window& w, float x1, float y1, float x2, float y2, const char* text);
// A text area (or edit field) of dark blue text on the list backdrop, with a white outline.
gui_rect* text_area(gui_window& w, float x1, float y1, float x2, float y2, int kind);
// A list child on the backdrop, its lines 1.5 times the font high.
gui_window* list_window(gui_window& w, float x1, float y1, float x2, float y2);
gui_rect* speak_button(gui_window& w, float x1, float y1, float x2, float y2);
gui_rect* decoration(gui_window& w, float x1, float y1, float x2, float y2);
// The picture beside the situation's file in the rect; none when it is missing or unreadable.
void show_picture(gui_rect* r, const std::string& name);
// The longer of the two texts spoken.
void speak_longer(const gui_rect* a, const gui_rect* b);
// The situation started as the menus leave: the simulation screen with its menu bar, menu mode
// over, the file (null: the record as it is) applied.
void start_situation(const char* path);
}  // namespace situation_controls
