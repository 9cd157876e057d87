// The window that shows an instrument plug-in: one position pad over the picture, the pointer on
// the pad forwarded to the library, the picture drawn over the pad's square and taken again after
// every paint. It paces its own plug-in (30 ms of the world clock).
//
// Opening: put the address of a filled plugin_handover in user_object[0], then install this
// callback; its first build makes the plug-in record (kept in user_object[1]) and loads it. The
// handover is read during that call only.
#pragma once
#include <string_view>

class gui_window;
class instrument_plugin;
struct panel_bindings;

void plugin_instrument_window_proc(gui_window* window, int event);

// Makes a window the plug-in window of a panel's instrument: hands the name (cut to 39
// characters) and the panel's value table over and installs the callback, which loads the
// plug-in now.
void open_plugin_window(gui_window* window, std::string_view instrument_name, const panel_bindings* table);

// The plug-in record of a window built by the callback; null before, after its close, or for
// another window.
instrument_plugin* plugin_of_window(const gui_window* window);
