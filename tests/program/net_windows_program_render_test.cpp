// The network and animal windows in the running program on the bundled content, opened from
// their menus and worked through the main window: Network -> Connect hosts on the test's port
// and a second copy's connection joins; Network -> NMEA starts the output and a chart program's
// client reads the launch's position; Network -> Router asks a router on the loopback and
// forwards the port; Change -> Animals adds a gull to the scene's objects.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/animals/animals_window.h"
#include "dialogs/network/net_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/net_session.h"
#include "net/nmea_output.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/enet_peer.h"
#include "support/igd_responder.h"
#include "support/loopback_server.h"
#include "support/loopback_client.h"
#include "support/nmea_decoders.h"
#include "support/program_start.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace net_windows_program_test {

class NetWindowsProgram : public program_start {
 protected:
  NetWindowsProgram() {
    windowed_mouse_ = true;
    // The Netplay window is 2.28 high: the screen spans 1.25 above and below its middle.
    client_width_ = 800;
    client_height_ = 600;
  }
  void TearDown() override {
    g_net_session.close();
    g_scene.stop_nmea_output();
    program_start::TearDown();
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  static void type(const char* text) {
    for (const char* c = text; *c; ++c)
      main_wnd_proc(g_app.main_window, msg::character, static_cast<std::uintptr_t>(static_cast<unsigned char>(*c)), 0);
  }
  // A click on the middle of a rect of a main-screen window where it shows (a list's line moved
  // by its scroll), a second after the last.
  void click_rect(const gui_window* w, const gui_rect* r) {
    ASSERT_NE(r, nullptr);
    click_point(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + r->offset_y);
  }
  // The field's text replaced by typing.
  void type_into(const gui_window* w, const gui_rect* field, const std::string& text) {
    click_rect(w, field);
    for (int i = 0; i < 16; ++i) key(vk::end);
    for (int i = 0; i < 16; ++i) type("\b");
    type(text.c_str());
    draw();
    ASSERT_EQ(std::string(field->text), text);
  }
  // The window a menu entry opened, drawn once; null when none opened.
  gui_window* open_from_menu(int menu, int entry, gui_window_proc proc) {
    step(5);
    draw();
    now_ += 1000;
    choose(menu, entry);
    step(1);
    gui_window* w = g_gui.find_child_by_callback(proc);
    if (!w || !w->open) return nullptr;
    draw();
    return w;
  }
};

TEST_F(NetWindowsProgram, NetworkConnectHostsOnTheTestsPortAndASecondCopyJoins) {
  gui_window* w = open_from_menu(4, 1, netplay_window_proc);  // Network -> Connect
  ASSERT_NE(w, nullptr) << "Network -> Connect opens the Netplay window";
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  type_into(w, w->find_rect(kind_edit_field), std::to_string(port));
  click_button(w, "Host a new session");
  ASSERT_TRUE(g_net_session.connected) << g_app.log_text;
  EXPECT_EQ(g_net_session.bound_port(), port);
  step(1);
  EXPECT_FALSE(w->open);  // the session is up: the window closed

  enet_peer guest = enet_peer::client_of(static_cast<std::uint16_t>(port));
  ASSERT_TRUE(poll_until([&] { return guest.connected && g_net_session.player_count == 2; },
                         [&] {
                           guest.pump();
                           step(1);
                         },
                         20000))
      << g_app.log_text;
}

TEST_F(NetWindowsProgram, NetworkNmeaStartsTheOutputAndAClientReadsTheLaunch) {
  gui_window* w = open_from_menu(4, 4, nmea_output_window_proc);  // Network -> NMEA
  ASSERT_NE(w, nullptr) << "Network -> NMEA opens its window";
  const int port = free_loopback_port();
  type_into(w, w->find_rect(kind_edit_field), std::to_string(port));
  click_button(w, "Start NMEA");
  ASSERT_TRUE(g_nmea_server.running()) << g_app.log_text;
  EXPECT_EQ(g_app.nmea_port, port);
  loopback_client client(port);
  ASSERT_TRUE(client.connected());
  // gpsd reports a fix when the next second's begins: three seconds of passes give two.
  const auto fixes = [](const std::string& t) {
    std::set<std::string> seconds;
    for (std::size_t at = 0; (at = t.find("$GPRMC,", at)) != std::string::npos; ++at) seconds.insert(t.substr(at + 7, 6));
    return seconds.size() >= 3 && t.size() > 2 && t.compare(t.size() - 2, 2, "\r\n") == 0;
  };
  for (int i = 0; i < 400 && !fixes(client.text); ++i) {
    step(2);
    client.read(10);
  }
  ASSERT_TRUE(fixes(client.text)) << client.text;
  const decoder_output out = gpsdecode(client.text);
  int seen = 0;
  for (const std::string& line : out.objects) {
    double v = 0;
    if (json_text(line, "class") != "TPV" || !json_number(line, "lat", v)) continue;
    ++seen;
    EXPECT_NEAR(v, 35.044, 0.002) << line;
    ASSERT_TRUE(json_number(line, "lon", v));
    EXPECT_NEAR(v, -40.0515, 0.002) << line;
  }
  EXPECT_GE(seen, 1) << client.text;
}

TEST_F(NetWindowsProgram, NetworkRouterAsksTheRouterAndForwardsThePort) {
  // The router answers at its own address, so no search leaves the computer.
  no_proxy_for_loopback direct;
  igd_responder igd;
  g_net_session.upnp.gateway_url = igd.description_url();
  gui_window* w = open_from_menu(4, 5, router_settings_window_proc);  // Network -> Router
  ASSERT_NE(w, nullptr) << "Network -> Router opens its window";
  const gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Router Settings");
  const gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  // The router's work runs off the frame: the frames go on while it answers. A whole minute,
  // since a loaded machine draws a frame of the sanitized build in a second or more.
  auto shows = [&](std::size_t lines) {
    return poll_until([&] { return !g_net_session.router_busy() && list_lines(list).size() == lines; },
                      [&] { step(1); }, 60000);
  };
  click_button(w, "Query Router");
  ASSERT_TRUE(shows(5)) << g_app.log_text;
  EXPECT_EQ(list_lines(list)[0], "Router Found");
  EXPECT_EQ(list_lines(list)[1], std::string("External IP - ") + igd_responder::external_ip);

  click_button(w, "Forward Ports");
  ASSERT_TRUE(shows(7)) << g_app.log_text;
  ASSERT_EQ(igd.mappings().size(), 2u);
  for (const igd_responder::mapping& m : igd.mappings()) EXPECT_EQ(m.external_port, "2502");
  draw();
  click_button(w, "Close");
  step(1);
  EXPECT_FALSE(w->open);
  g_net_session.upnp.gateway_url.clear();
}

TEST_F(NetWindowsProgram, ChangeAnimalsAddsAGullToTheScenesObjects) {
  gui_window* w = open_from_menu(1, 5, select_animals_window_proc);  // Change -> Animals
  ASSERT_NE(w, nullptr) << "Change -> Animals opens Select animals";
  gui_window* available = w->child_at(2);
  const gui_rect* gull = nullptr;
  for (int i = 1; i <= available->rect_count; ++i)
    if (const gui_rect* r = available->rect_at(i); r->kind == kind_list_line && std::strcmp(r->text, "gull") == 0)
      gull = r;
  ASSERT_NE(gull, nullptr) << "the bundled gull is listed";
  click_rect(available, gull);
  ASSERT_STREQ(available->selected_list_text(), "gull");
  auto gulls = [] {
    int n = 0;
    const frame* objects = g_scene.objects;
    for (int i = 0; objects && i < objects->child_count; ++i)
      if (const frame* f = objects->children[static_cast<std::size_t>(i)];
          f && f->type == frame::type_animal && f->name == "gull")
        ++n;
    return n;
  };
  const int before = gulls();
  click_button(w, "Add");
  EXPECT_EQ(gulls(), before + 1);
  step(2);
  draw();
  EXPECT_EQ(gulls(), before + 1);
}

}  // namespace net_windows_program_test
