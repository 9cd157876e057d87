/*
 * Runs three dialogs: one hosts, joins, closes and finds network sessions, one controls the NMEA
 * output, and one shows and changes the router's port forwards. Each window procedure builds its
 * controls on the open event and stores pointers to the ones it needs later in the window's slots.
 * Netplay and Router windows also keep state in a map keyed by window, so their other events do
 * nothing until an open has created it. Tracker and router requests run in the background, and
 * tick events pick up the answers and refill the lists. The NMEA window works directly on the
 * application settings and the output server.
 */
#include "dialogs/network/net_windows.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/net_session.h"
#include "net/nmea_output.h"
#include "net/tracker.h"
#include "platform/background_task.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

// The session that Netplay and Router windows bind to. A window reads this pointer at its open
// event and keeps the result, so a change reaches a window only when it is next opened; null
// stands for g_net_session.
net_session* g_window_session = &g_net_session;

// Accepts a text only if all of it is a decimal number from 1 to 65535. "2502x" fails because
// parsing stops before the end, " 2502" because from_chars skips no blanks, and "99999999999"
// because it overflows int. On failure port keeps its old value.
bool window_port(const char* text, int& port) {
  if (!text || !*text) return false;
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto r = std::from_chars(text, end, value);
  if (r.ec != std::errc() || r.ptr != end || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

namespace {

constexpr int kind_notice = 1;
constexpr int mark_sound = 8;
// Host and Join both carry this label while connected, since either button then closes the
// session.
constexpr const char* disconnect_text = "Disconnect and close session";

// The window tree's root: message boxes open there, over every window.
gui_window& top_of(gui_window* w) {
  while (w->parent) w = w->parent;
  return *w;
}

// A port field whose text is no port: a box says so, the log keeps the text, nothing is opened.
bool port_of(gui_window* w, const gui_rect* field, const char* what, int& port) {
  const char* text = field && field->text ? field->text : "";
  if (window_port(text, port)) return true;
  // The precision limits the log entry to the first 40 characters of what was typed.
  g_app.log_message("The %s [%.40s] is not a whole number from 1 to 65535", what, text);
  char message[160];
  std::snprintf(message, sizeof message, "The %s must be a whole number from 1 to 65535", what);
  top_of(w).message_box(w, "Port", message, kind_notice, 0, "");
  return false;
}

gui_rect* text_rect(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind);
  r->set_text(text);
  return r;
}

gui_rect* check_box(gui_window* w, float x1, float y1, float x2, float y2, const char* text, bool checked) {
  gui_rect* r = text_rect(w, x1, y1, x2, y2, kind_check_box, text);
  r->text_left = true;
  r->text_centred = false;
  r->checked = checked;
  return r;
}

// The new child is fetched as the window's last one, so nothing may add another child between
// these two calls.
gui_window* list_child(gui_window* w, float x1, float y1, float x2, float y2) {
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(x1, y1, x2, y2, style_list);
  return list;
}

// ================================================================ Netplay

enum netplay_slot : int {
  // Indexes into the window's slots. Only np_sessions and np_trackers hold child windows, to be
  // read with np_list; the others hold rects, to be read with np_rect.
  np_ip, np_port, np_name, np_remote_ip, np_remote_port, np_host, np_publish, np_join, np_sessions_heading,
  np_sessions, np_find, np_trackers, np_set_router, np_slot_count
};

// What one Netplay window keeps between its events.
struct netplay_state {
  // Not owned; set once at the open event, before any handler uses it.
  net_session* session = nullptr;
  // The connected state this window last showed; follow_session compares it with the session to
  // notice a change.
  bool was_connected = false;
  std::vector<net::tracker> trackers;
  std::vector<net::listed_session> sessions;  // the lines of the sessions list
  platform::background_task fetch;            // the tracker's listing
};

// Held through unique_ptr, so a state keeps its address while other windows are added to the map.
std::map<const gui_window*, std::unique_ptr<netplay_state>>& netplay_states() {
  static std::map<const gui_window*, std::unique_ptr<netplay_state>> states;
  return states;
}

// The tracker chosen last; kept for the run.
int g_selected_tracker = 0;

// Gives the rect only while the window still finds it among its own, otherwise null, so callers
// test the result instead of trusting the stored pointer. The slot carries no type: asking for a
// list slot here would cast a window to a rect.
gui_rect* np_rect(const gui_window* w, netplay_slot s) {
  gui_rect* r = static_cast<gui_rect*>(w->slots[s]);
  return r && w->index_of(r) ? r : nullptr;
}
gui_window* np_list(const gui_window* w, netplay_slot s) {
  gui_window* c = static_cast<gui_window*>(w->slots[s]);
  return c && w->index_of(c) ? c : nullptr;
}
const char* text_of(const gui_rect* r) { return r && r->text ? r->text : ""; }

// The index outlives the tracker list, which is read again at each open, so it is checked against
// the present size. With two trackers an index of 2 gives null, as does any index when the list is
// empty.
const net::tracker* selected_tracker(const netplay_state& st) {
  if (g_selected_tracker < 0 || g_selected_tracker >= static_cast<int>(st.trackers.size())) return nullptr;
  return &st.trackers[static_cast<std::size_t>(g_selected_tracker)];
}

// The feedback callbacks are optional, and calling an empty std::function would throw, hence the
// test.
void say(net_session& s, const std::string& text) {
  if (s.feedback.status) s.feedback.status(text);
}

// The title and the two action buttons as the session stands.
void show_session_state(gui_window* w, const net_session& s) {
  w->set_title(s.connected ? "Netplay session is active" : "Start a netplay session");
  if (gui_rect* r = np_rect(w, np_host)) r->set_text(s.connected ? disconnect_text : "Host a new session");
  if (gui_rect* r = np_rect(w, np_join)) r->set_text(s.connected ? disconnect_text : "Join an existing session");
}

// Line n of the list is element n of st.sessions; netplay_list_click relies on this to turn a
// selected line back into an address and port.
void fill_sessions(gui_window* w, const netplay_state& st) {
  gui_window* list = np_list(w, np_sessions);
  if (!list) return;
  list->clear_list();
  for (const net::listed_session& l : st.sessions) list->add_list_line(l.line.c_str());
}

void netplay_open(gui_window* w, netplay_state& st) {
  net_session& s = *st.session;
  w->clear();
  w->open = true;
  w->wants_tick = true;
  w->custom_draw = true;
  w->set_frame(-0.65f, -1.04f, 0.65f, 1.24f, style_dialog);
  // Emptied before the controls are made, so no slot keeps a pointer from an earlier open.
  w->slots.fill(nullptr);
  text_rect(w, -0.59f, 0.98f, -0.2f, 1.08f, kind_label, "My IP & Port");
  w->slots[np_ip] = text_rect(w, -0.17f, 0.98f, 0.25f, 1.08f, kind_drop_down_field, "127.0.0.1");
  // The loopback address set above stays when no local address is found.
  if (const std::string ip = net_session::get_local_ip(); !ip.empty()) np_rect(w, np_ip)->set_text(ip.c_str());
  w->slots[np_port] = text_rect(w, 0.29f, 0.98f, 0.59f, 1.08f, kind_edit_field, "2502");
  text_rect(w, -0.59f, 0.83f, -0.2f, 0.93f, kind_label, "My Name");
  text_rect(w, -0.59f, 0.48f, -0.2f, 0.58f, kind_label, "Remote IP & Port");
  w->slots[np_name] =
      text_rect(w, -0.17f, 0.83f, 0.25f, 0.93f, kind_edit_field, s.own_name[0] ? s.own_name : "This Player");
  w->slots[np_remote_ip] = text_rect(w, -0.17f, 0.48f, 0.25f, 0.58f, kind_edit_field, "127.0.0.1");
  w->slots[np_remote_port] = text_rect(w, 0.29f, 0.48f, 0.59f, 0.58f, kind_edit_field, "2502");
  w->slots[np_host] = text_rect(w, -0.17f, 0.66f, 0.59f, 0.78f, kind_push_button, "");
  w->slots[np_publish] = check_box(w, -0.63f, 0.67f, -0.2f, 0.77f, "Publish IP", s.use_tracker);
  w->slots[np_join] = text_rect(w, -0.17f, 0.3f, 0.59f, 0.42f, kind_push_button, "");
  w->slots[np_sessions_heading] = text_rect(w, -0.59f, 0.17f, 0.59f, 0.25f, kind_heading,
                                            "Sessions on tracker - Select session to join");
  w->slots[np_sessions] = list_child(w, -0.59f, -0.34f, 0.59f, 0.17f);
  w->slots[np_find] = text_rect(w, -0.59f, 0.3f, -0.2f, 0.42f, kind_push_button, "Find sessions");
  text_rect(w, -0.59f, -0.48f, 0.59f, -0.4f, kind_heading, "Available trackers - Select to check sessions");
  w->slots[np_trackers] = list_child(w, -0.59f, -0.95f, 0.59f, -0.48f);
  // Forwards the own port on the router when hosting (the Router window's help names it).
  w->slots[np_set_router] = check_box(w, -0.63f, 0.585f, -0.2f, 0.665f, "Set Router", s.auto_forward);
  // Gives the window its title and the Host and Join buttons their text, which were created empty;
  // it finds the buttons through the slots and so must follow their creation.
  show_session_state(w, s);

  st.trackers = net::read_trackers();
  st.sessions.clear();
  gui_window* trackers = np_list(w, np_trackers);
  for (const net::tracker& t : st.trackers) trackers->add_list_line(t.name.c_str());
  // A choice made earlier in the run is applied again here, so the session has its tracker address
  // before anything is clicked.
  if (const net::tracker* t = selected_tracker(st)) {
    s.tracker_url = t->url;
    trackers->select_list_line(g_selected_tracker);
  }
  // Taken from the session as it stands, so opening the window during an active session does not
  // count as a change and close it at once.
  st.was_connected = s.connected;
}

// A failed open: what the session said of it stays on the status line; a reason it only logged
// is put there; else a plain line.
void show_open_failure(net_session& s, bool spoke, std::size_t log_mark) {
  if (spoke) return;
  std::string reason;
  // Only text added since log_mark counts. Line ends are trimmed first, then the last line is
  // kept: an addition of "first\nsecond\n" yields "second".
  if (g_app.log_text.size() > log_mark) {
    std::string added = g_app.log_text.substr(log_mark);
    while (!added.empty() && (added.back() == '\n' || added.back() == '\r')) added.pop_back();
    reason = added.substr(added.find_last_of('\n') == std::string::npos ? 0 : added.find_last_of('\n') + 1);
  }
  say(s, reason.empty() ? "The session could not be opened" : reason);
}

// Opens the session; on failure closes it again and shows why. True when it opened.
bool open_session(net_session& s, bool host, const char* name, const char* remote, const char* port) {
  const std::size_t log_mark = g_app.log_text.size();
  bool spoke = false;
  // The callback is wrapped for the length of the open call to learn whether the session reported
  // anything itself; messages still reach the original callback.
  auto status = s.feedback.status;
  s.feedback.status = [&spoke, &status](const std::string& text) {
    spoke = true;
    if (status) status(text);
  };
  const bool opened = s.open(host, name, remote, port);
  // Must be put back before returning, because the wrapper refers to locals of this function.
  // Doing it before close() also means that what close() reports is not taken for the reason of
  // the failure.
  s.feedback.status = status;
  if (opened) return true;
  s.close();
  show_open_failure(s, spoke, log_mark);
  return false;
}

// Host or join from the main menu: the situation runs and the menu bar takes the screen.
void leave_main_menu(gui_window* w) {
  // Outside the main menu a situation is already running, so the window stays open and nothing is
  // reset.
  if (!g_app.in_menu) return;
  g_scene.apply_situation(nullptr);
  g_scene_proxie.start_music();
  g_draw_2d.g_gui_request = 1;
  g_app.in_menu = false;
  w->close();
}

// Checks the own port before touching the router or the session. Router forwarding is only started
// here, not waited for, so the session opens whether or not the forwarding succeeds.
void host_session(gui_window* w, netplay_state& st) {
  net_session& s = *st.session;
  int port = 0;
  if (!port_of(w, np_rect(w, np_port), "own port", port)) return;
  // Rebuilt from the parsed number, so the router and the session get the same plain form: a typed
  // "02502" becomes "2502".
  const std::string port_text = std::to_string(port);
  if (s.auto_forward) {
    // Off the frame: the router may take seconds to answer. The session itself then searches
    // no more.
    s.start_router_work([port_text](upnp_manager& m) {
      // A gateway found earlier is used again; the search runs only when there is none yet.
      if (!m.found && m.discover_gateway() != 1) return false;
      return m.forward_port(port_text) == 1;
    });
  }
  if (open_session(s, true, text_of(np_rect(w, np_name)), text_of(np_rect(w, np_remote_ip)), port_text.c_str()))
    leave_main_menu(w);
}

// Uses the remote port field, unlike host_session. A successful open only means that the attempt
// has begun, which is why the status says it is trying to connect.
void join_session(gui_window* w, netplay_state& st) {
  net_session& s = *st.session;
  int port = 0;
  if (!port_of(w, np_rect(w, np_remote_port), "remote port", port)) return;
  if (!open_session(s, false, text_of(np_rect(w, np_name)), text_of(np_rect(w, np_remote_ip)),
                    std::to_string(port).c_str()))
    return;
  say(s, "Trying to connect...");
  if (s.feedback.sound) s.feedback.sound(mark_sound);
  leave_main_menu(w);
}

// Puts the last known sessions back in the list, replacing the wait line, before the box appears.
void tracker_failed(gui_window* w, netplay_state& st) {
  fill_sessions(w, st);
  top_of(w).message_box(w, "Connection Error", "Could not connect to tracker", kind_notice, 0, "");
}

// Starts a background request to the chosen tracker; take_listing collects the answer on a later
// tick. The heading is updated even when a request is already running, but a second one is not
// started.
void find_sessions(gui_window* w, netplay_state& st) {
  net_session& s = *st.session;
  const net::tracker* t = selected_tracker(st);
  char heading[gui_text_size];
  std::snprintf(heading, sizeof heading, s.connected ? "This Session is on %s" : "Sessions on %s",
                t ? t->name.c_str() : "");
  if (gui_rect* r = np_rect(w, np_sessions_heading)) r->set_text(heading);
  if (st.fetch.pending()) return;
  if (!t) {
    tracker_failed(w, st);
    return;
  }
  s.tracker_url = t->url;
  if (!st.fetch.start(net::tracker_listing_job(t->url, s.tracker_limits))) return;
  if (gui_window* list = np_list(w, np_sessions)) {
    list->clear_list();
    list->add_list_line("Asking the tracker, please wait...");
  }
}

void take_listing(gui_window* w, netplay_state& st) {
  platform::background_task::answer listing;
  // False while there is nothing to collect, which is the usual case on a tick. An empty answer
  // after this point means the request failed, and st.sessions is then left as it was.
  if (!st.fetch.take(listing)) return;
  if (!listing) {
    tracker_failed(w, st);
    return;
  }
  st.sessions = net::parse_tracker_listing(*listing);
  fill_sessions(w, st);
}

void netplay_click(gui_window* w, netplay_state& st) {
  net_session& s = *st.session;
  const gui_rect* r = w->current();
  if (!r) return;
  if (r == np_rect(w, np_host) || r == np_rect(w, np_join)) {
    // The connection is tested before the button is told apart, because both buttons disconnect
    // while a session is active.
    if (s.connected) {
      s.close();
      say(s, "Session is closed");
    } else if (r == np_rect(w, np_host)) {
      host_session(w, st);
    } else {
      join_session(w, st);
    }
  } else if (r == np_rect(w, np_find)) {
    find_sessions(w, st);
  } else if (r == np_rect(w, np_set_router)) {
    s.auto_forward = r->checked;
  }
  // Read after every click on a control, whichever it was, so the session follows the check box
  // without a branch of its own.
  if (const gui_rect* publish = np_rect(w, np_publish)) s.use_tracker = publish->checked;
}

// A click on a session line only copies its address and port into the remote fields; the user
// still has to press Join. A click on a tracker line selects it and asks it for its sessions.
void netplay_list_click(gui_window* w, netplay_state& st) {
  const gui_window* from = w->current_child_window();
  if (from && from == np_list(w, np_sessions)) {
    const int line = from->selected_list_index();
    // While a request is pending the list shows the wait line instead of sessions, so a selected
    // line would not match an element of st.sessions.
    if (st.fetch.pending() || line < 0 || line >= static_cast<int>(st.sessions.size()) ||
        line >= net::max_listed_sessions)
      return;
    const net::listed_session& l = st.sessions[static_cast<std::size_t>(line)];
    if (gui_rect* r = np_rect(w, np_remote_ip)) r->set_text(l.address.c_str());
    if (gui_rect* r = np_rect(w, np_remote_port)) r->set_text(l.port.c_str());
  } else if (gui_window* trackers = np_list(w, np_trackers); from && from == trackers) {
    net_session& s = *st.session;
    const int line = trackers->selected_list_index();
    // While connected the tracker in use stays: the click only asks it again.
    if (!s.connected && line >= 0 && line < static_cast<int>(st.trackers.size())) g_selected_tracker = line;
    if (const net::tracker* t = selected_tracker(st)) {
      if (!s.connected) s.tracker_url = t->url;
      // Moves the highlight back to the tracker in use when the click was not allowed to change
      // it.
      trackers->select_list_line(g_selected_tracker);
    }
    // Replays a press of Find sessions: netplay_click looks at the current rect, so it must be set
    // before the event is sent.
    w->set_current_rect(np_rect(w, np_find));
    netplay_window_proc(w, gui_event::released);
  }
}

// The window follows the session: a change of its connected state re-labels and closes it.
void follow_session(gui_window* w, netplay_state& st) {
  const net_session& s = *st.session;
  if (s.connected == st.was_connected) return;
  show_session_state(w, s);
  // Recorded before closing, so one change of the session closes the window once.
  st.was_connected = s.connected;
  w->close();
}

// ================================================================ NMEA output

enum nmea_slot : int { nm_port, nm_start, nm_stop, nm_boxes, nm_slot_count = nm_boxes + nmea::sentence_count };

gui_rect* nm_rect(const gui_window* w, int s) {
  gui_rect* r = static_cast<gui_rect*>(w->slots[s]);
  return r && w->index_of(r) ? r : nullptr;
}

void nmea_open(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.63f, 0, 0.63f, 1.08f, style_dialog);
  w->set_title("NMEA data output");
  w->slots.fill(nullptr);
  text_rect(w, -0.59f, 0.82f, -0.2f, 0.9f, kind_label, "My IP & Port");
  gui_rect* ip = text_rect(w, -0.17f, 0.82f, 0.25f, 0.9f, kind_drop_down_field, "127.0.0.1");
  if (const std::string a = net_session::get_local_ip(); !a.empty()) ip->set_text(a.c_str());
  w->slots[nm_port] = text_rect(w, 0.29f, 0.82f, 0.59f, 0.9f, kind_edit_field, std::to_string(g_app.nmea_port).c_str());
  gui_rect* start = text_rect(w, -0.59f, 0.05f, -0.05f, 0.17f, kind_push_button, "Start NMEA");
  start->toggle = true;
  // Shows the saved setting, not whether the server is running.
  start->checked = g_app.use_nmea_out;
  w->slots[nm_start] = start;
  w->slots[nm_stop] = text_rect(w, 0.05f, 0.05f, 0.59f, 0.17f, kind_push_button, "Stop NMEA");
  static constexpr const char* names[nmea::sentence_count] = {"$GPRMC", "$GPZDA", "$GPHDT", "$GPROT",
                                                             "$GPVHW", "$GPMWV", "$GPDPT"};
  for (int i = 0; i < nmea::sentence_count; ++i) {
    // Four boxes fill the left column and the rest go to the right. Box 5 has x = -0.15 and row 5
    // % 4 = 1, so its top is 0.7 - 0.12 = 0.58.
    const float x = i < 4 ? -0.55f : -0.15f;
    const float top = 0.7f - 0.12f * static_cast<float>(i % 4);
    // From the setting: before the first start the server's switches are still its defaults.
    w->slots[nm_boxes + i] = check_box(w, x, top - 0.1f, x + 0.3f, top, names[i], (g_app.nmea_flags >> i) & 1);
  }
}

// Start and Stop act on the server; a click on any other control reads all the sentence boxes
// again.
void nmea_click(gui_window* w) {
  gui_rect* r = w->current();
  gui_rect* start = nm_rect(w, nm_start);
  if (!r) return;
  if (r == start) {
    int port = 0;
    if (!port_of(w, nm_rect(w, nm_port), "NMEA port", port)) {
      // Nothing was started or stopped, so the button is set to what the server is really doing.
      start->checked = g_app.use_nmea_out && g_nmea_server.running();
      return;
    }
    // Set even when the port refuses: the next program start tries again.
    g_app.use_nmea_out = true;
    start->checked = true;
    g_scene.apply_nmea_settings(port);
    // apply_nmea_settings gives no result that is used here, so the server itself is asked whether
    // it came up on the port.
    if (!g_nmea_server.running()) {
      char text[80];
      std::snprintf(text, sizeof text, "NMEA output could not start on port %d", port);
      g_scene_proxie.status_text = text;
      start->checked = false;
    }
  } else if (r == nm_rect(w, nm_stop)) {
    g_app.use_nmea_out = false;
    if (start) start->checked = false;
    g_scene.stop_nmea_output();
  } else {
    int flags = 0;
    for (int i = 0; i < nmea::sentence_count; ++i) {
      const gui_rect* box = nm_rect(w, nm_boxes + i);
      g_nmea_server.switches[i] = box && box->checked;
      // Bit i stands for box i, the same order nmea_open uses to read the setting. With only boxes
      // 0 and 2 checked, flags becomes 1 + 4 = 5.
      flags |= (g_nmea_server.switches[i] ? 1 : 0) << i;
    }
    g_app.nmea_flags = flags;
  }
}

// ================================================================ Router settings

enum router_slot : int { rs_list, rs_port, rs_slot_count };

// Fills the list when the window opens and stays until the first router request clears it.
constexpr const char* router_help[] = {
    "Port forwarding is essential for you to be able",
    "to host a network session on your computer.",
    "",
    "Most home computers are behind routers, which",
    "can block incoming packets and disable your hosting.",
    "",
    "When you select Set Router on your Connect dialog",
    "you will create port forwarding for this game.",
    "",
    "In this dialog you can see the forwarded ports and",
    "remove them at the end of your game.",
    "",
    "Querying the router or set router for hosting session",
    "can take up to 10 seconds, please wait until complete.",
};

// What one Router window waits for.
struct router_state {
  net_session* session = nullptr;
  std::function<bool(upnp_manager&)> queued;  // work waiting for the router to be free
  std::shared_ptr<std::atomic<bool>> listed;  // set by the work when the router listed its mappings
  // True from a request until router_tick sees it finished; ask_router ignores further clicks
  // meanwhile.
  bool waiting = false;
};

std::map<const gui_window*, std::unique_ptr<router_state>>& router_states() {
  static std::map<const gui_window*, std::unique_ptr<router_state>> states;
  return states;
}

gui_window* rs_list_of(const gui_window* w) {
  gui_window* c = static_cast<gui_window*>(w->slots[rs_list]);
  return c && w->index_of(c) ? c : nullptr;
}

void router_open(gui_window* w) {
  w->clear();
  w->open = true;
  w->wants_tick = true;
  w->set_frame(-0.8f, -0.75f, 0.8f, 1.08f, style_dialog);
  w->set_title("Router Settings");
  w->slots.fill(nullptr);
  gui_window* list = list_child(w, -0.75f, -0.25f, 0.75f, 0.95f);
  w->slots[rs_list] = list;
  for (const char* line : router_help) list->add_list_line(line);
  text_rect(w, -0.75f, -0.45f, -0.25f, -0.3f, kind_push_button, "Query Router");
  text_rect(w, -0.2f, -0.45f, 0.3f, -0.3f, kind_push_button, "Forward Ports");
  w->slots[rs_port] = text_rect(w, 0.35f, -0.45f, 0.75f, -0.3f, kind_edit_field, "2502");
  text_rect(w, -0.2f, -0.65f, 0.3f, -0.5f, kind_push_button, "Remove Forwarding");
  text_rect(w, 0.35f, -0.65f, 0.75f, -0.5f, kind_push_button, "Close");
}

// Hands the queued work to the session unless the router is busy, for instance with the forwarding
// started by host_session. router_tick calls this again, so the work goes out once the router is
// free.
void start_queued(router_state& st) {
  if (!st.queued || st.session->router_busy()) return;
  if (st.session->start_router_work(std::move(st.queued))) st.queued = nullptr;
}

// Router work, then the router's list read again, all off the frame; the list shows a wait
// line until it is done.
void ask_router(gui_window* w, router_state& st, std::function<bool(upnp_manager&)> change) {
  if (st.waiting) return;
  // Each request gets a new flag, shared with the work, so the work can still write to it if the
  // window's state has been replaced meanwhile.
  st.listed = std::make_shared<std::atomic<bool>>(false);
  st.queued = [listed = st.listed, change = std::move(change)](upnp_manager& m) {
    if (!m.found && m.discover_gateway() != 1) return false;
    // A plain query passes no change. The result of a change is not looked at: the mappings are
    // read again either way, and the list shows what the router reports.
    if (change) change(m);
    const bool ok = m.list_port_mappings() == 1;
    listed->store(ok);
    return ok;
  };
  st.waiting = true;
  if (gui_window* list = rs_list_of(w)) {
    list->clear_list();
    list->add_list_line("Asking the router, please wait...");
  }
  start_queued(st);
}

void show_router(gui_window* w, const router_state& st) {
  gui_window* list = rs_list_of(w);
  if (!list) return;
  list->clear_list();
  const upnp_manager& m = st.session->upnp;
  // Without a successful listing the list stays empty, as it was cleared just above.
  if (!st.listed || !st.listed->load() || !m.found) return;
  char line[gui_text_size];
  list->add_list_line("Router Found");
  std::snprintf(line, sizeof line, "External IP - %s", m.external_address.c_str());
  list->add_list_line(line);
  std::snprintf(line, sizeof line, "Internal IP - %s", m.internal_address.c_str());
  list->add_list_line(line);
  list->add_list_line("");
  list->add_list_line("Forwarded Ports");
  for (const upnp_port_mapping& p : m.mappings) {
    std::snprintf(line, sizeof line, "%s - %s - %s - %s", p.internal_client.c_str(), p.internal_port.c_str(),
                  p.protocol.c_str(), p.description.c_str());
    list->add_list_line(line);
  }
}

// Takes the session's answer, then gives queued work its chance to start. The request counts as
// finished only when nothing is queued and the router is idle; showing the result earlier would
// read the mappings while the work may still be changing them.
void router_tick(gui_window* w, router_state& st) {
  if (!st.waiting) return;
  st.session->take_router_answer();
  start_queued(st);
  if (st.queued || st.session->router_busy()) return;
  st.waiting = false;
  show_router(w, st);
}

// Buttons are recognised by their text, so the labels here must match those given in router_open
// exactly.
void router_click(gui_window* w, router_state& st) {
  if (!w->current()) return;
  int port = 0;
  if (w->current_text_is("Query Router")) {
    ask_router(w, st, nullptr);
  } else if (w->current_text_is("Forward Ports")) {
    if (!port_of(w, static_cast<gui_rect*>(w->slots[rs_port]), "router port", port)) return;
    const std::string p = std::to_string(port);
    ask_router(w, st, [p](upnp_manager& m) { return m.forward_port(p) == 1; });
  } else if (w->current_text_is("Remove Forwarding")) {
    if (!port_of(w, static_cast<gui_rect*>(w->slots[rs_port]), "router port", port)) return;
    const std::string p = std::to_string(port);
    ask_router(w, st, [p](upnp_manager& m) { return m.remove_forwarding(p) == 1; });
  } else if (w->current_text_is("Close")) {
    w->close();
  }
}

}  // namespace

void netplay_window_proc(gui_window* w, int event) {
  // The state outlives a close: the window is shown again with event 6.
  auto& states = netplay_states();
  // A repeated open builds a fresh state and replaces the one from before, including its session
  // list and any fetch it held.
  if (event == gui_event::open) {
    auto st = std::make_unique<netplay_state>();
    st->session = g_window_session ? g_window_session : &g_net_session;
    netplay_open(w, *st);
    states[w] = std::move(st);
    return;
  }
  const auto found = states.find(w);
  if (found == states.end()) return;
  netplay_state& st = *found->second;
  switch (event) {
    case gui_event::released: netplay_click(w, st); break;
    // Checked on drawing as well as on ticks, so whichever event comes first after a change
    // updates the window.
    case gui_event::custom_draw: follow_session(w, st); break;
    case gui_event::tick:
      take_listing(w, st);
      st.session->take_router_answer();
      follow_session(w, st);
      break;
    // The controls are not rebuilt, so typed text stays; only the sessions found earlier are
    // dropped.
    case gui_event::reshown:
      st.sessions.clear();
      fill_sessions(w, st);
      break;
    case gui_event::child_released: netplay_list_click(w, st); break;
    default: break;
  }
}

// Each open reads the settings again, so the window needs no state between events beyond its
// slots.
void nmea_output_window_proc(gui_window* w, int event) {
  if (event == gui_event::open) nmea_open(w);
  if (event == gui_event::released) nmea_click(w);
}

void router_settings_window_proc(gui_window* w, int event) {
  auto& states = router_states();
  if (event == gui_event::open) {
    auto st = std::make_unique<router_state>();
    st->session = g_window_session ? g_window_session : &g_net_session;
    router_open(w);
    states[w] = std::move(st);
    return;
  }
  const auto found = states.find(w);
  if (found == states.end()) return;
  // A click may only queue work; the ticks that follow carry it through and show the result.
  if (event == gui_event::released) router_click(w, *found->second);
  if (event == gui_event::tick) router_tick(w, *found->second);
}
