// The window that shows an instrument plug-in: one position pad over the picture, the pointer on
// the pad forwarded to the library, the picture drawn over the pad's square and taken again after
// every paint. It paces its own plug-in (30 ms of the world clock).
//
// Opening: put the address of a filled plugin_handover in user_object[0], then install this
// callback; its first build makes the plug-in record (kept in user_object[1]) and loads it. The
// handover is read during that call only.
#pragma once

class gui_window;
class instrument_plugin;

void plugin_instrument_window_proc(gui_window* window, int event);

// The plug-in record of a window built by the callback; null before, after its close, or for
// another window.
instrument_plugin* plugin_of_window(const gui_window* window);
