// The Netplay and Router windows worked with the toolkit's pointer and keys: two sessions on
// 127.0.0.1, each behind its own window, host, join and close; a tracker served by the test
// lists sessions, takes a published host's announcement, or is dead; the router is the loopback
// gateway of the UPnP tests. Port fields take whole numbers 1 .. 65535 only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialogs_fixture.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/net_session.h"
#include "support/enet_peer.h"
#include "support/igd_responder.h"
#include "support/loopback_client.h"
#include "support/loopback_server.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace net_windows_test {

// One copy of the program as the test drives it: its session, its own GUI root and the Netplay
// window opened there, and what its session said on the status line.
struct netplay_copy {
  std::unique_ptr<net_session> s = std::make_unique<net_session>();
  std::unique_ptr<gui> root = std::make_unique<gui>();
  // Found in the root by its callback and not owned here; it stays usable after it closes, and the
  // tests open it again.
  gui_window* window = nullptr;
  std::vector<std::string> status;
  std::vector<int> sounds;
  // Looks for the whole text anywhere in what was said so far. The list is not emptied between
  // steps, so an early message still counts later.
  bool said(const std::string& text) const {
    for (const auto& t : status)
      if (t == text) return true;
    return false;
  }
  // A missing title bar or text gives an empty string, so the string comparisons in the tests get
  // no null.
  const char* title() const {
    const gui_rect* t = window->find_rect(kind_title_bar);
    return t && t->text ? t->text : "";
  }
};

class NetWindows : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    // box_on finds message boxes by this same callback.
    g_gui.procs.message_box = message_box_window_proc;
    link_dialogs();
    // Hosting from the main menu clears this global flag, so it is kept for TearDown to put back.
    saved_menu_ = g_app.in_menu;
  }
  void TearDown() override {
    // The root goes first, while the session its window works on still exists. The session goes
    // before its copy, because its feedback functions hold a reference to that copy.
    for (netplay_copy& c : copies) {
      c.root->shut_down();
      c.s.reset();
    }
    copies.clear();
    g_window_session = &g_net_session;
    g_app.in_menu = saved_menu_;
    dialogs_test::TearDown();
  }

  // Sets up the session first, then points g_window_session at it just while the window opens. Two
  // copies later work side by side with the global session back in place, so each window has to
  // keep the session it was first opened with.
  netplay_copy& make(const char* name) {
    // A deque does not move its elements when it grows at the end, so this reference, and the ones
    // captured below, stay valid when a test makes a second copy.
    netplay_copy& c = copies.emplace_back();
    std::snprintf(c.s->own_name, sizeof c.s->own_name, "%s", name);
    c.s->feedback.status = [&c](const std::string& t) { c.status.push_back(t); };
    c.s->feedback.sound = [&c](int i) { c.sounds.push_back(i); };
    c.s->feedback.clock = [this] { return clock; };
    // Takes every game message and does nothing with it, as there is no game behind these
    // sessions.
    c.s->links.receive_game_message = [](std::uint32_t, int) { return true; };
    c.s->close_quiet_ms = 200;
    c.s->close_limit_ms = 1000;
    c.s->tracker_limits = {1000, 2000};
    c.root->style = style_menu_bar;
    g_window_session = c.s.get();
    c.root->open_child(netplay_window_proc, 0);
    c.window = c.root->find_child_by_callback(netplay_window_proc);
    g_window_session = &g_net_session;
    return c;
  }

  static void click_rect(gui& r, const gui_rect* rect) { click_in_root(r, rect); }
  static void press(netplay_copy& c, const char* text) { click_rect(*c.root, rect_with_text(c.window, text)); }
  // Takes root and window apart, for the router tests that open their window in the fixture's own
  // root and have no netplay_copy.
  static void press_in(gui& r, gui_window* w, const char* text) { click_rect(r, rect_with_text(w, text)); }
  static void type_into(gui& r, const gui_rect* field, const std::string& text) { type_in_root(r, field, text); }
  // The edit fields in the order the window adds them: own port, name, remote address, remote port.
  static gui_rect* field(const netplay_copy& c, int n) {
    // rect_at counts from 1. The kind is tested before seen++, so edit fields alone are counted: n
    // = 3 gives the fourth one, and too large an n gives null.
    for (int i = 1, seen = 0; i <= c.window->rect_count; ++i)
      if (gui_rect* r = c.window->rect_at(i); r->kind == kind_edit_field && seen++ == n) return r;
    return nullptr;
  }
  // Depends on the order in which the window adds its children: sessions list first, trackers list
  // second.
  static gui_window* sessions_list(const netplay_copy& c) { return c.window->child_at(1); }
  static gui_window* trackers_list(const netplay_copy& c) { return c.window->child_at(2); }
  static void click_line(gui& r, gui_window* list, int n) { click_list_line(r, list, n); }
  static std::vector<std::string> lines(const gui_window* list) { return list_lines(list); }
  // A copy's session is serviced before its window ticks, so the window can react to a new session
  // state in the same pass.
  void pump() {
    for (netplay_copy& c : copies) {
      c.s->service();
      c.root->tick();
    }
  }
  bool poll(const std::function<bool()>& done, int ms = 5000) { return poll_until(done, [this] { pump(); }, ms); }
  // The message box open on a root; null when none is.
  static gui_window* box_on(gui& r) {
    // A closed box can still be found under the root, so being open is asked for as well.
    gui_window* b = r.find_child_by_callback(message_box_window_proc);
    return b && b->open ? b : nullptr;
  }
  // One global text shared by all roots. It does not tell which root shows the box, which is why
  // tests ask box_on too.
  static std::string box_text() { return g_draw_2d.msgbox_text; }

  std::deque<netplay_copy> copies;
  // Handed to each session as its clock. Nothing here advances it, so session time stands still
  // while the polls wait in real time.
  std::int32_t clock = 100000;
  bool saved_menu_ = false;
};

// ---------------------------------------------------------------- host, join, close

TEST_F(NetWindows, TwoWindowsHostAndJoinThenEitherButtonCloses) {
  netplay_copy& host = make("Skipper");
  netplay_copy& guest = make("Mate");
  EXPECT_STREQ(host.title(), "Start a netplay session");
  EXPECT_STREQ(field(host, 1)->text, "Skipper");  // the session's own name
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  type_into(*host.root, field(host, 0), std::to_string(port));
  press(host, "Host a new session");
  ASSERT_TRUE(host.s->connected) << g_app.log_text;
  EXPECT_EQ(host.s->bound_port(), port);

  type_into(*guest.root, field(guest, 3), std::to_string(port));
  press(guest, "Join an existing session");
  // Message and sound come with the click itself, before any pump; the connection needs the
  // polling below.
  EXPECT_TRUE(guest.said("Trying to connect..."));
  EXPECT_EQ(guest.sounds.back(), 8);
  // Both ends are awaited, as they learn of the connection at different moments. The host counts
  // itself, so one guest makes two players.
  ASSERT_TRUE(poll([&] { return guest.s->connected && host.s->player_count == 2; })) << g_app.log_text;
  // One more pass, so that both windows tick after both sessions have reached their final state.
  pump();
  for (netplay_copy* c : {&host, &guest}) {
    SCOPED_TRACE(c->s->own_name);
    // The state changed while the window was up: re-labelled, then closed.
    EXPECT_FALSE(c->window->open);
    EXPECT_STREQ(c->title(), "Netplay session is active");
    ASSERT_NE(rect_with_text(c->window, "Disconnect and close session"), nullptr);
    // While a session is active the host and join buttons carry the same label, so two are
    // expected.
    int buttons = 0;
    for (int i = 1; i <= c->window->rect_count; ++i)
      buttons += c->window->rect_at(i)->kind == kind_push_button &&
                 std::strcmp(c->window->rect_at(i)->text, "Disconnect and close session") == 0;
    EXPECT_EQ(buttons, 2);
  }

  // Opened again from the menu: the join button of the guest closes its session.
  guest.root->open_child(netplay_window_proc, 0);
  ASSERT_TRUE(guest.window->open);
  // With equal labels the join button can be told apart by its place alone. Moving it in the
  // window means changing these coordinates too.
  const gui_rect* join = nullptr;
  for (int i = 1; i <= guest.window->rect_count; ++i)
    if (const gui_rect* r = guest.window->rect_at(i); r->kind == kind_push_button && r->x1 == -0.17f && r->y1 == 0.3f) join = r;
  ASSERT_NE(join, nullptr);
  EXPECT_STREQ(join->text, "Disconnect and close session");
  click_rect(*guest.root, join);
  // The session closes within the click; the window follows at the next tick, hence the pump
  // before its checks.
  EXPECT_FALSE(guest.s->connected);
  EXPECT_TRUE(guest.said("Session is closed"));
  pump();
  EXPECT_FALSE(guest.window->open);
  EXPECT_STREQ(guest.title(), "Start a netplay session");
  ASSERT_NE(rect_with_text(guest.window, "Join an existing session"), nullptr);

  // The host's own button closes its session.
  host.root->open_child(netplay_window_proc, 0);
  press(host, "Disconnect and close session");
  EXPECT_FALSE(host.s->connected);
  pump();
  EXPECT_FALSE(host.window->open);
  EXPECT_STREQ(host.title(), "Start a netplay session");
}

struct port_case {
  const char* text;
  int field;  // 0 own port (Host), 3 remote port (Join)
};

TEST_F(NetWindows, APortThatIsNoWholeNumberFrom1To65535OpensNothing) {
  netplay_copy& c = make("Skipper");
  // The cases cover both ends of the range (0 and 65536), trailing letters, an empty field, a
  // sign, a leading space, and a number too large for 32 bits. The last three go through the
  // remote port and Join.
  for (const port_case& p : {port_case{"0", 0}, port_case{"65536", 0}, port_case{"25x", 0}, port_case{"", 0},
                             port_case{"-5", 3}, port_case{" 2502", 3}, port_case{"99999999999", 3}}) {
    SCOPED_TRACE(p.text);
    // Emptied each round, so the log line found below belongs to this case and not to an earlier
    // one.
    g_app.log_text.clear();
    if (*p.text)
      type_into(*c.root, field(c, p.field), p.text);
    else
      type_into(*c.root, field(c, p.field), "");
    press(c, p.field == 0 ? "Host a new session" : "Join an existing session");
    EXPECT_FALSE(c.s->active);
    EXPECT_FALSE(c.said("Trying to connect..."));
    gui_window* box = box_on(*c.root);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box_text().find("1 to 65535"), std::string::npos) << box_text();
    EXPECT_NE(g_app.log_text.find("is not a whole number from 1 to 65535"), std::string::npos);
    // Closed before the next round, where box_on must find a box opened by that round's click.
    box->close();
  }
}

TEST_F(NetWindows, AHostFromTheMainMenuLeavesItForTheSession) {
  netplay_copy& c = make("Skipper");
  g_app.in_menu = true;
  type_into(*c.root, field(c, 0), std::to_string(free_loopback_port()));
  press(c, "Host a new session");
  ASSERT_TRUE(c.s->connected);
  EXPECT_FALSE(g_app.in_menu);
  EXPECT_EQ(g_draw_2d.g_gui_request, 1);  // the menu bar takes the screen
  EXPECT_FALSE(c.window->open);
}

// A UDP port of 127.0.0.1 held without address reuse, so that no ENet host can bind it.
class held_udp_port {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back. If any
  // step fails port_ stays 0, which the test checks before going on.
  held_udp_port() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~held_udp_port() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
};

TEST_F(NetWindows, AFailedHostShowsWhyAndStaysInTheMainMenu) {
  // Lives to the end of the test, so the port is still held when Host is pressed.
  held_udp_port taken;
  ASSERT_GT(taken.port(), 0);
  netplay_copy& c = make("Skipper");
  g_app.in_menu = true;
  type_into(*c.root, field(c, 0), std::to_string(taken.port()));
  press(c, "Host a new session");
  EXPECT_FALSE(c.s->active);
  EXPECT_FALSE(c.s->connected);
  // back() on an empty vector is undefined, so this stops the test first.
  ASSERT_FALSE(c.status.empty());
  EXPECT_EQ(c.status.back(), "An error occurred while trying to create server host.");
  // The main menu stays: no situation, no menu bar, the window still up.
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  EXPECT_TRUE(c.window->open);
}

// ---------------------------------------------------------------- trackers

class NetWindowsTracker : public NetWindows {
 protected:
  // Writes two lines per tracker, the name and then the URL, each ended by CR LF. Call it before
  // make, since the window is expected to show the list as soon as it opens.
  void trackers(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string text;
    for (const auto& [name, url] : list) text += name + "\r\n" + url + "\r\n";
    tree.file("network/trackers.txt", text);
  }
  static std::string session_line(const char* address, const char* port) {
    return std::string("a\tb\tc\t14\t05\t") + address + "\tSloop race\tKestrel Bay\tHOST\t" + port;
  }
  no_proxy_for_loopback direct_;
};

TEST_F(NetWindowsTracker, FindSessionsFillsTheListAndALineFillsTheRemoteFields) {
  // No Content-Length is sent, so the closing of the connection marks the end of the body.
  loopback_server tracker("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><pre>\n" +
                          session_line("10.1.2.3", "2600") + "\n" + session_line("10.9.8.7", "2700") +
                          "\n</pre></html>");
  trackers({{"Dead", "http://127.0.0.1:1/none"}, {"Here", tracker.address() + "/list"}});
  netplay_copy& c = make("Skipper");
  EXPECT_EQ(lines(trackers_list(c)), (std::vector<std::string>{"Dead", "Here"}));
  // A tracker line chosen downloads its listing.
  click_line(*c.root, trackers_list(c), 1);
  EXPECT_EQ(c.s->tracker_url, tracker.address() + "/list");
  ASSERT_NE(rect_with_text(c.window, "Sessions on Here"), nullptr);
  ASSERT_TRUE(poll([&] { return lines(sessions_list(c)).size() == 2 && lines(sessions_list(c))[0][0] != 'A'; }));
  EXPECT_EQ(lines(sessions_list(c))[1], "14:05 GMT - HOST - Kestrel Bay - 10.9.8.7 - 2700");
  EXPECT_NE(tracker.request().find("GET /list"), std::string::npos);
  click_line(*c.root, sessions_list(c), 1);
  EXPECT_STREQ(field(c, 2)->text, "10.9.8.7");
  EXPECT_STREQ(field(c, 3)->text, "2700");
  // Shown again, the window starts with an empty sessions list.
  c.window->close();
  c.root->open_child(netplay_window_proc, 0);
  EXPECT_TRUE(lines(sessions_list(c)).empty());
}

TEST_F(NetWindowsTracker, NoTrackersFileOrADeadTrackerSaysSoAndKeepsTheList) {
  {
    netplay_copy& c = make("Skipper");
    EXPECT_TRUE(lines(trackers_list(c)).empty());
    // With no tracker to ask, the box is up straight after the click and no polling is needed.
    press(c, "Find sessions");
    ASSERT_NE(box_on(*c.root), nullptr);
    EXPECT_EQ(box_text(), "Could not connect to tracker");
    EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Connection Error"), std::string::npos);
  }
  loopback_server good("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<pre>\n" + session_line("10.1.2.3", "2600") +
                       "\n");
  // The port was free a moment ago and nothing listens on it, so the connection fails.
  const int dead_port = free_loopback_port();
  trackers({{"Good", good.address() + "/l"}, {"Dead", "http://127.0.0.1:" + std::to_string(dead_port) + "/l"}});
  // A second copy with its own root: the box still open on the first copy's root cannot satisfy
  // the box_on check below.
  netplay_copy& c = make("Mate");
  click_line(*c.root, trackers_list(c), 0);
  ASSERT_TRUE(poll([&] { return lines(sessions_list(c)) == std::vector<std::string>{"14:05 GMT - HOST - Kestrel Bay - 10.1.2.3 - 2600"}; }));
  click_line(*c.root, trackers_list(c), 1);
  ASSERT_TRUE(poll([&] { return box_on(*c.root) != nullptr; }));
  EXPECT_EQ(box_text(), "Could not connect to tracker");
  // The failed download leaves the lines of the good tracker as they were.
  EXPECT_EQ(lines(sessions_list(c)), (std::vector<std::string>{"14:05 GMT - HOST - Kestrel Bay - 10.1.2.3 - 2600"}));
}

TEST_F(NetWindowsTracker, APublishedHostIsAnnouncedAndATrackerClickWhileConnectedAsksTheOneInUse) {
  loopback_http first([](const std::string&) { return loopback_http::answer("<pre>\n"); });
  loopback_http second([](const std::string&) { return loopback_http::answer("<pre>\n"); });
  trackers({{"First", first.address() + "/t"}, {"Second", second.address() + "/t"}});
  netplay_copy& c = make("Skipper");
  click_line(*c.root, trackers_list(c), 0);
  // Waiting for this request fixes the numbering used below: 0 is this listing, 1 the
  // announcement, 2 the repeated listing.
  ASSERT_TRUE(poll([&] { return first.request_lines().size() == 1 && lines(sessions_list(c)).empty(); }));
  // Pressed before hosting; the announcement goes out once the session is hosted.
  press(c, "Publish IP");
  EXPECT_TRUE(c.s->use_tracker);
  const int port = free_loopback_port();
  type_into(*c.root, field(c, 0), std::to_string(port));
  press(c, "Host a new session");
  ASSERT_TRUE(c.s->connected);
  ASSERT_TRUE(poll([&] { return first.request_lines().size() == 2; }));
  const std::string line = first.request_lines()[1];
  // rfind from position 0 matches at the very start or not at all, which makes it a prefix test.
  EXPECT_EQ(line.rfind("GET /t?Start&Skipper&", 0), 0u) << line;
  // The port is the last value of the request. The & before it and the space after it keep a
  // longer number from matching.
  EXPECT_NE(line.find("&" + std::to_string(port) + " HTTP"), std::string::npos) << line;

  // Connected: a click on the second tracker asks the first, the one in use, again.
  pump();
  // Hosting closed the window in the pump above, so it is opened again to reach the tracker list.
  c.root->open_child(netplay_window_proc, 0);
  click_line(*c.root, trackers_list(c), 1);
  ASSERT_TRUE(poll([&] { return first.request_lines().size() == 3; }));
  EXPECT_EQ(loopback_http::target(first.request_lines()[2]), "/t");
  EXPECT_TRUE(second.request_lines().empty());
  EXPECT_EQ(c.s->tracker_url, first.address() + "/t");
  ASSERT_NE(rect_with_text(c.window, "This Session is on First"), nullptr);
  EXPECT_EQ(trackers_list(c)->selected_list_index(), 0);
}

// ---------------------------------------------------------------- the router

class NetWindowsRouter : public NetWindows {
 protected:
  no_proxy_for_loopback direct_;
  igd_responder igd;
};

TEST_F(NetWindowsRouter, SetRouterForwardsTheOwnPortWhenHosting) {
  netplay_copy& c = make("Skipper");
  // Set before any router work starts, so that work goes to the loopback gateway.
  c.s->upnp.gateway_url = igd.description_url();
  press(c, "Set Router");
  EXPECT_TRUE(c.s->auto_forward);
  const int port = free_loopback_port();
  type_into(*c.root, field(c, 0), std::to_string(port));
  press(c, "Host a new session");
  ASSERT_TRUE(c.s->connected);
  // Waits for both mappings and for the end of the router work, because upnp is read directly
  // afterwards.
  ASSERT_TRUE(poll([&] { return igd.mappings().size() == 2 && !c.s->router_busy(); }, 10000));
  for (const igd_responder::mapping& m : igd.mappings()) {
    EXPECT_EQ(m.external_port, std::to_string(port));
    EXPECT_EQ(m.internal_port, std::to_string(port));
    EXPECT_EQ(m.description, "Rovance");
  }
  EXPECT_EQ(igd.mappings()[0].protocol, "UDP");
  EXPECT_EQ(igd.mappings()[1].protocol, "TCP");
  EXPECT_TRUE(c.s->upnp.found);  // the manager came back from its work
}

TEST_F(NetWindowsRouter, QueryForwardAndRemoveShowTheRoutersList) {
  // A session of the test's own, with the window in the fixture's root; no netplay_copy is
  // involved.
  net_session s;
  s.upnp.gateway_url = igd.description_url();
  g_window_session = &s;
  root.style = style_menu_bar;
  root.open_child(router_settings_window_proc, 0);
  gui_window* w = root.find_child_by_callback(router_settings_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->find_child(style_list);
  EXPECT_EQ(lines(list).size(), 14u);
  EXPECT_EQ(lines(list)[2], "");
  EXPECT_EQ(lines(list)[13], "can take up to 10 seconds, please wait until complete.");
  // A list of exactly one line counts as unfinished, while an empty one counts as a result. The
  // opening text has 14 lines and would pass the size test, so router_busy has to be true from the
  // click on.
  auto settle = [&] {
    return poll_until([&] { return !s.router_busy() && lines(list).size() != 1; }, [&] { root.tick(); }, 10000);
  };
  press_in(root, w, "Query Router");
  ASSERT_TRUE(settle());
  // Differs from machine to machine, so it is read from the session once the query has filled it
  // in.
  const std::string me = s.upnp.internal_address;
  EXPECT_FALSE(me.empty());
  EXPECT_EQ(lines(list), (std::vector<std::string>{"Router Found", std::string("External IP - ") + igd_responder::external_ip,
                                                    "Internal IP - " + me, "", "Forwarded Ports"}));

  press_in(root, w, "Forward Ports");
  ASSERT_TRUE(settle());
  const std::vector<std::string> both = {me + " - 2502 - UDP - Rovance", me + " - 2502 - TCP - Rovance"};
  const std::vector<std::string> shown = lines(list);
  // Five heading lines as after the query, plus one line for each of the two mappings.
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 5, shown.end()), both);

  press_in(root, w, "Remove Forwarding");
  ASSERT_TRUE(settle());
  EXPECT_EQ(lines(list).size(), 5u);
  EXPECT_TRUE(igd.mappings().empty());

  // A port field that is no port forwards nothing.
  type_into(root, static_cast<gui_rect*>(w->find_rect(kind_edit_field)), "70000");
  press_in(root, w, "Forward Ports");
  EXPECT_NE(box_on(root), nullptr);
  // Checked without polling: the port is refused before any router work begins.
  EXPECT_FALSE(s.router_busy());
  EXPECT_TRUE(igd.mappings().empty());
  // The session lives on this function's stack and TearDown runs after it is gone, so pointer and
  // root are dealt with here.
  g_window_session = &g_net_session;
  root.shut_down();
}

TEST_F(NetWindows, WithoutARouterTheListStaysEmpty) {
  // A gateway address where nothing answers: no search leaves the computer.
  net_session s;
  s.upnp.gateway_url = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/rootDesc.xml";
  // This test uses the plain NetWindows fixture, which has no such member, so it makes its own.
  no_proxy_for_loopback direct;
  g_window_session = &s;
  root.style = style_menu_bar;
  root.open_child(router_settings_window_proc, 0);
  gui_window* w = root.find_child_by_callback(router_settings_window_proc);
  gui_window* list = w->find_child(style_list);
  press_in(root, w, "Query Router");
  // An empty list passes this wait, since its size is 0 and not 1.
  ASSERT_TRUE(poll_until([&] { return !s.router_busy() && lines(list).size() != 1; }, [&] { root.tick(); }, 10000));
  EXPECT_TRUE(lines(list).empty());
  EXPECT_FALSE(s.upnp.found);
  press_in(root, w, "Close");
  EXPECT_FALSE(w->open);
  g_window_session = &g_net_session;
  root.shut_down();
}

}  // namespace net_windows_test
