// The program's own windows: the menu bar and its menus, the start screen, the quit and About
// windows, the message box, the status line, the weather, settings, input, network, animal and vehicle
// windows, the External Camera and the Panel Selection. link_dialogs() registers their callbacks
// where the toolkit and the scene look them up (g_gui.procs, g_scene.windows); the code of each
// further window registers its own there, and a menu entry or button whose window is not
// registered yet does nothing.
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

// The window callbacks of this layer.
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
void joystick_properties_window_proc(gui_window* w, int event);
void joystick_buttons_window_proc(gui_window* w, int event);
void keyboard_buttons_window_proc(gui_window* w, int event);
void keys_and_controls_window_proc(gui_window* w, int event);
void external_camera_window_proc(gui_window* w, int event);
void panel_selection_window_proc(gui_window* w, int event);
void netplay_window_proc(gui_window* w, int event);
void nmea_output_window_proc(gui_window* w, int event);
void router_settings_window_proc(gui_window* w, int event);
void select_animals_window_proc(gui_window* w, int event);
// The vehicle manager of the running scene (Change -> Vehicle, key A, request 23).
void select_vehicles_window_proc(gui_window* w, int event);
// The situation editor's choice of a vehicle for the situation being edited.
void select_vehicle_window_proc(gui_window* w, int event);
// The gallery of the indexed vehicles' pictures (request 41, key Y); a picture replaces the user's
// vehicle.
void vehicle_gallery_window_proc(gui_window* w, int event);
// Any scene vehicle's state changed on the spot, and the hub of the vehicle windows (request 24).
void adjust_vehicles_window_proc(gui_window* w, int event);
void video_graphics_window_proc(gui_window* w, int event);
void sound_properties_window_proc(gui_window* w, int event);
void graphic_settings_window_proc(gui_window* w, int event);
void land_settings_window_proc(gui_window* w, int event);
// Holds the sea's wave worker while open (every frame's waves are then made on the main thread);
// the hold ends however the window stops being open.
void water_settings_window_proc(gui_window* w, int event);
// The automatic pilot of the current vehicle: aircraft and balloons, and the surface types.
void aviation_autopilot_window_proc(gui_window* w, int event);
void marine_autopilot_window_proc(gui_window* w, int event);
// Plays back, scrubs and trims the records of every vehicle of the scene at once.
void instant_replay_window_proc(gui_window* w, int event);
// Lists the scene's vehicles and the selected one's script, and loads, edits and moves it.
void script_manager_window_proc(gui_window* w, int event);
// The point editors of the current vehicle: its box corners, its mooring points, its eye points.
void bounding_box_window_proc(gui_window* w, int event);
void docking_points_window_proc(gui_window* w, int event);
void vehicle_views_window_proc(gui_window* w, int event);
// The mooring lines of the current vehicle: the "Dock and Anchor" dialog (with a parent) and the
// dock instrument of a cockpit panel (without one).
void docking_panel_window_proc(gui_window* w, int event);
// The light groups (also the lights instrument of a cockpit panel), the movable parts, the sails.
void lights_panel_window_proc(gui_window* w, int event);
void vehicle_parts_window_proc(gui_window* w, int event);
void sails_panel_window_proc(gui_window* w, int event);
// The sight over the main view: zoom, night vision, tapes and the laser range finder.
void telescope_window_proc(gui_window* w, int event);
// The telescope's tapes, cross, target mark and readouts for the present camera.
void draw_telescope_scales();
// The tooltip a Graphic, Land or Water Settings window draws for its hovered control, and its box
// (x1, y1, x2, y2); false when the hovered rect has none.
bool hovered_settings_tooltip(const gui_window* w, float box[4], const char** text);
// The instrument windows of the current vehicle: the aviation radar and the weapons panel (which
// swap through requests 45 and 46), the radio tuning window, the thrust profile's chart, the HUD
// and the attitude indicator, and the chat line.
void aviation_radar_window_proc(gui_window* w, int event);
void weapons_panel_window_proc(gui_window* w, int event);
void navigation_settings_window_proc(gui_window* w, int event);
void performance_chart_window_proc(gui_window* w, int event);
void hud_window_proc(gui_window* w, int event);
void attitude_indicator_window_proc(gui_window* w, int event);
void chat_input_window_proc(gui_window* w, int event);
