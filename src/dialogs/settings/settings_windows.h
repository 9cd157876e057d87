// The settings windows: Video and Graphics, Sound, Joystick and its buttons, Keyboard and the
// Keys and controls help, and the Graphic, Land and Water Settings.
#pragma once

class gui_window;

void video_graphics_window_proc(gui_window* w, int event);
void sound_properties_window_proc(gui_window* w, int event);
void joystick_properties_window_proc(gui_window* w, int event);
void joystick_buttons_window_proc(gui_window* w, int event);
void keyboard_buttons_window_proc(gui_window* w, int event);
void keys_and_controls_window_proc(gui_window* w, int event);
void graphic_settings_window_proc(gui_window* w, int event);
void land_settings_window_proc(gui_window* w, int event);
// Holds the sea's wave worker while open (every frame's waves are then made on the main thread);
// the hold ends however the window stops being open.
void water_settings_window_proc(gui_window* w, int event);
// The tooltip a Graphic, Land or Water Settings window draws for its hovered control, and its box
// (x1, y1, x2, y2); false when the hovered rect has none.
bool hovered_settings_tooltip(const gui_window* w, float box[4], const char** text);
