// The windows of the Network menu: Netplay (host, join or close a session, browse the trackers),
// NMEA output (start, stop and choose the sentences) and Router settings (the home router's port
// forwarding), and the chat line. Tracker and router work runs off the frame; the window shows a
// wait line and fills in when the answer comes.
#pragma once
#include <string>

class gui_window;
class net_session;

void netplay_window_proc(gui_window* w, int event);
void nmea_output_window_proc(gui_window* w, int event);
void router_settings_window_proc(gui_window* w, int event);
void chat_input_window_proc(gui_window* w, int event);

// The session a Netplay or Router window opened from now on works on (the program's own
// g_net_session unless set): each window keeps the one it was opened with.
extern net_session* g_window_session;

// A port typed by the user: a whole number 1 .. 65535 and nothing else.
bool window_port(const char* text, int& port);
