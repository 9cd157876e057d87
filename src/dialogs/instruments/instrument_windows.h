// The current vehicle's instrument windows: the automatic pilots, the aviation radar and the
// weapons panel (which swap through requests 45 and 46), the radio tuning window, the thrust
// profile's chart, the HUD and the attitude indicator; and the scene's Instant Replay and Script
// Manager.
#pragma once

class gui_window;

// The automatic pilot of the current vehicle: aircraft and balloons, and the surface types.
void aviation_autopilot_window_proc(gui_window* w, int event);
void marine_autopilot_window_proc(gui_window* w, int event);
void aviation_radar_window_proc(gui_window* w, int event);
void weapons_panel_window_proc(gui_window* w, int event);
void navigation_settings_window_proc(gui_window* w, int event);
void performance_chart_window_proc(gui_window* w, int event);
void hud_window_proc(gui_window* w, int event);
void attitude_indicator_window_proc(gui_window* w, int event);
// Plays back, scrubs and trims the records of every vehicle of the scene at once.
void instant_replay_window_proc(gui_window* w, int event);
// Lists the scene's vehicles and the selected one's script, and loads, edits and moves it.
void script_manager_window_proc(gui_window* w, int event);
