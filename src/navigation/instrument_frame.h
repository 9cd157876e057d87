// The frame every navigation instrument window shares: a dialog whose background is the
// instrument's picture over the whole frame, whose title bar covers the frame too (a drag
// anywhere off the controls moves the window), and whose close and size boxes are outlined in
// white.
#pragma once

class gui_window;
class gui_rect;

// Clears the window, marks it open and lays out that frame from (x1, y1) to (x2, y2) with the
// compiled-in picture `picture` and the title.
void lay_out_instrument_frame(gui_window* w, float x1, float y1, float x2, float y2, int picture, const char* title);

// A new rect of the kind from (x1, y1) to (x2, y2), every corner scaled by s.
gui_rect* add_scaled_rect(gui_window* w, float s, float x1, float y1, float x2, float y2, int kind);
