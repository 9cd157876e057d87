// What the toolkit's own sources share and nothing else includes.
#pragma once
#include "gui/gui.h"

// Reads a text file by the text-window rules (tabs to 16-column stops, from the line after the
// first "@" with from_marker) into `out` of `capacity` chars; false when it cannot be opened.
bool read_gui_text_file(const char* path, bool from_marker, char* out, int capacity);
// The window or rect is going: every shared pointer to it is cleared.
void gui_forget(const gui_window* w);
void gui_forget(const gui_rect* r);
// Time in ms of the frame clock.
std::int32_t gui_now();
