// The NMEA output window worked with the toolkit's pointer and keys over the scene's collection:
// Start serves a client of the test's own within one collection, a ticked sentence joins the
// next pass on the same connection, another port moves the server and is stored, a taken or
// mistyped port is said and opens nothing, and gpsd's decoder reads what the client got.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/nmea_output.h"
#include "support/loopback_client.h"
#include "support/nmea_decoders.h"
#include "support/nmea_scene_fixture.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace nmea_window_test {

class NmeaWindow : public nmea_scene_test {
 protected:
  void SetUp() override {
    nmea_scene_test::SetUp();
    saved_procs_ = g_gui.procs;
    g_gui.procs.message_box = message_box_window_proc;
    // The window starts from the settings as a first run has them: output off, RMC alone.
    s().stop_nmea_output();
    g_app.use_nmea_out = false;
    g_app.nmea_flags = 1;
    g_nmea_server.set_switches(127);  // the server's switches are not what the window shows
    root.style = style_menu_bar;
    root.open_child(nmea_output_window_proc, 0);
    w = root.find_child_by_callback(nmea_output_window_proc);
    ASSERT_NE(w, nullptr);
    g_scene_proxie.status_text.clear();
  }
  void TearDown() override {
    root.shut_down();
    gui_drop_focus();
    g_gui.procs = saved_procs_;
    g_scene_proxie.status_text.clear();
    nmea_scene_test::TearDown();
  }
  void press(const char* text) { click_in_root(root, rect_with_text(w, text)); }
  gui_rect* port_field() const { return w->find_rect(kind_edit_field); }
  void type_port(const std::string& text) { type_in_root(root, port_field(), text); }
  bool start_pressed() const { return rect_with_text(w, "Start NMEA")->checked; }
  // A collection at `ms` (the first after a start runs at once), the client reading what came.
  void collect(std::int32_t ms, loopback_client& client) {
    frame(ms);
    client.read(200);
  }

  gui root;
  gui_window* w = nullptr;

 private:
  gui_window_procs saved_procs_;
};

TEST_F(NmeaWindow, OpensWithThePortAndTheSentencesOfTheSettings) {
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "NMEA data output");
  EXPECT_EQ(std::string(port_field()->text), std::to_string(g_app.nmea_port));
  EXPECT_FALSE(start_pressed());
  EXPECT_TRUE(rect_with_text(w, "$GPRMC")->checked);
  for (const char* name : {"$GPZDA", "$GPHDT", "$GPROT", "$GPVHW", "$GPMWV", "$GPDPT"})
    EXPECT_FALSE(rect_with_text(w, name)->checked) << name;
}

TEST_F(NmeaWindow, StartServesAClientAndATickedSentenceJoinsWithoutARestart) {
  ASSERT_TRUE(s().add_vehicle("launch"));
  s().attach_camera_to_vehicle(0, 0);  // aboard: the own vessel's lines
  g_scene_proxie.date_value = 400;  // a date gpsd takes as current
  g_scene_proxie.time_of_day = 9.5f;
  const int port = free_loopback_port();
  type_port(std::to_string(port));
  press("Start NMEA");
  ASSERT_TRUE(g_nmea_server.running()) << g_app.log_text;
  EXPECT_EQ(g_nmea_server.port(), port);
  EXPECT_EQ(g_app.nmea_port, port);
  EXPECT_TRUE(g_app.use_nmea_out);
  EXPECT_TRUE(start_pressed());

  loopback_client client(port);
  ASSERT_TRUE(client.connected());
  collect(1000, client);  // takes the client
  collect(1000 + nmea::collection_interval_ms, client);
  EXPECT_NE(client.text.find("$GPRMC,"), std::string::npos) << client.text;
  EXPECT_EQ(client.text.find("$GPDPT,"), std::string::npos);

  press("$GPDPT");
  EXPECT_EQ(g_app.nmea_flags, 1 | 64);
  collect(1000 + 2 * nmea::collection_interval_ms, client);
  EXPECT_NE(client.text.find("$GPDPT,"), std::string::npos) << client.text;
  EXPECT_TRUE(g_nmea_server.has_client());  // the same connection

  const decoder_output out = gpsdecode(client.text);
  for (const std::string& complaint : out.complaints) EXPECT_TRUE(is_gpsd_length_quirk(complaint)) << complaint;
  bool rmc = false;
  for (const std::string& line : out.echoed) rmc = rmc || line.rfind("$GPRMC,", 0) == 0;
  EXPECT_TRUE(rmc);

  press("Stop NMEA");
  EXPECT_FALSE(g_nmea_server.running());
  EXPECT_FALSE(g_app.use_nmea_out);
  EXPECT_FALSE(start_pressed());
}

TEST_F(NmeaWindow, AnotherPortMovesTheServerAndIsStored) {
  const int first = free_loopback_port();
  type_port(std::to_string(first));
  press("Start NMEA");
  ASSERT_TRUE(g_nmea_server.running());
  const int second = free_loopback_port();
  ASSERT_NE(second, first);
  type_port(std::to_string(second));
  press("Start NMEA");
  EXPECT_EQ(g_app.nmea_port, second);
  EXPECT_TRUE(start_pressed());
  EXPECT_FALSE(loopback_client(first).connected());
  loopback_client client(second);
  EXPECT_TRUE(client.connected());
}

TEST_F(NmeaWindow, ATakenPortIsSaidAndReleasesTheButton) {
  loopback_listener taken;
  type_port(std::to_string(taken.port()));
  press("Start NMEA");
  EXPECT_FALSE(g_nmea_server.running());
  EXPECT_EQ(g_scene_proxie.status_text, "NMEA output could not start on port " + std::to_string(taken.port()));
  EXPECT_FALSE(start_pressed());
  // The next program start tries again.
  EXPECT_TRUE(g_app.use_nmea_out);
  EXPECT_EQ(g_app.nmea_port, taken.port());
}

TEST_F(NmeaWindow, APortThatIsNoWholeNumberFrom1To65535StartsNothing) {
  const int kept = g_app.nmea_port;
  for (const char* text : {"0", "65536", "12ab", ""}) {
    SCOPED_TRACE(text);
    type_port(text);
    press("Start NMEA");
    EXPECT_FALSE(g_nmea_server.running());
    EXPECT_FALSE(g_app.use_nmea_out);
    EXPECT_FALSE(start_pressed());
    EXPECT_EQ(g_app.nmea_port, kept);
    gui_window* box = root.find_child_by_callback(message_box_window_proc);
    ASSERT_TRUE(box && box->open);
    EXPECT_NE(std::string(g_draw_2d.msgbox_text).find("1 to 65535"), std::string::npos);
    box->close();
  }
}

}  // namespace nmea_window_test
