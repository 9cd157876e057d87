// The shell of the program's windows: the menu bar and its menus, the start screen, the quit and
// About windows and the message box. link_dialogs() registers the callbacks of every room's
// windows (each room's header declares its own) where the toolkit and the scene look them up
// (g_gui.procs, g_scene.windows); the code of each further window registers its own there, and a
// menu entry or button whose window is not registered yet does nothing.
#pragma once
#include <functional>
#include <string>

class gui_window;

// Registers the windows of this layer; called once, while the program's globals are made.
void link_dialogs();

// What the windows ask of the world outside the program; the program fills these in at start-up
// and tests put recorders in their place.
struct dialog_links {
  // Opens a document (a file of the program folder, as a native path) or a web address in the
  // desktop's own application; false when it could not be started (logged by the caller).
  std::function<bool(const std::string& target)> open_with_desktop;
  // Hands the elevation and texture editors the view they start from: east and north in grid
  // cells of the current scenery, the camera's height in cells, its pitch and heading.
  std::function<void(float east, float north, float height, float pitch, float heading)> set_scenery_editor_view;
  // Opens or closes the extra windows (External Map, Radar, Camera...) as their switches now say;
  // the program owns their native windows.
  std::function<void()> create_external_windows;
};
extern dialog_links g_dialog_links;

// The program folder's document at `program_path` ("help\index.htm") opened on the desktop;
// false, and a log line, when the file is missing or nothing could open it.
bool open_program_document(const char* program_path);
// A web address (http or https only) opened in the desktop's browser; false, and a log line,
// for any other text or when nothing could open it.
bool open_web_page(const std::string& address);

// The start screen's Resume: the menu bar takes the root on the next frame and the last position
// is applied, with the clock's date and the real weather when "[resume_realtime]" is set. False,
// and nothing done, without a last position.
bool resume_from_start_screen();

// The "Keys", "About" and "Manual" tabs of the help windows, 0.3 wide from `left` with `gap`
// between them; a click on one (true) asks for its window, or opens the manual, and closes `w`.
void add_help_tabs(gui_window& w, float left, float gap);
bool act_on_help_tab(gui_window& w);

// The shell's own windows.
void menu_bar_window_proc(gui_window* w, int event);
void situation_menu_proc(gui_window* w, int event);
void change_menu_proc(gui_window* w, int event);
void tools_menu_proc(gui_window* w, int event);
void design_menu_proc(gui_window* w, int event);
void network_menu_proc(gui_window* w, int event);
void options_menu_proc(gui_window* w, int event);
void help_menu_proc(gui_window* w, int event);
void main_menu_window_proc(gui_window* w, int event);
void quit_window_proc(gui_window* w, int event);
void about_window_proc(gui_window* w, int event);
void message_box_window_proc(gui_window* w, int event);
