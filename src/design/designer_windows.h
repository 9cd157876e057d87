// The scenery designer's two full-screen editors, opened as the GUI root by requests 13 and 14.
#pragma once

class gui_window;

void elevation_editor_window_proc(gui_window* w, int event);
void texture_editor_window_proc(gui_window* w, int event);
