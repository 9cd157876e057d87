// Tests of the NMEA collection in a scene of their own: the program's server started by the
// settings on a free port of this machine, frames that run the scene's instrument update at a
// time the test gives, and a client of the test's own on 127.0.0.1.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "app/d3d_app.h"
#include "net/nmea_output.h"
#include "support/loopback_client.h"
#include "support/nmea_lines.h"
#include "support/vehicle_table_fixture.h"
#include "world/scene_proxie.h"

class nmea_scene_test : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_app_ = {g_app.use_nmea_out, g_app.show_panel, g_app.nmea_flags, g_app.nmea_port};
    saved_now_ = w.now_ms;
    saved_wind_speed_ = w.wind_speed.load();
    saved_wind_beta_ = w.wind_beta.load();
    saved_east_ = w.camera_east;
    saved_time_ = w.time_of_day;
    saved_date_ = w.date_value;
    g_app.use_nmea_out = true;
    g_app.show_panel = false;
    g_app.nmea_flags = 127;
    s().apply_nmea_settings(free_loopback_port());
    ASSERT_TRUE(g_nmea_server.running()) << g_app.log_text;
  }
  void TearDown() override {
    s().stop_nmea_output();
    g_nmea_server.set_switches(1);
    g_nmea_server.ais_sequence = 0;
    g_nmea_vessels = {};
    scene_proxie& w = g_scene_proxie;
    std::tie(g_app.use_nmea_out, g_app.show_panel, g_app.nmea_flags, g_app.nmea_port) = saved_app_;
    w.now_ms = saved_now_;
    w.set_wind(saved_wind_speed_, saved_wind_beta_);
    w.camera_east = saved_east_;
    w.time_of_day = saved_time_;
    w.date_value = saved_date_;
    vehicle_table_test::TearDown();
  }

  // One frame's instrument update at `ms`.
  void frame(std::int32_t ms) {
    g_scene_proxie.now_ms = ms;
    s().update_free_camera_instruments();
  }

  // A client of the test's own: taken at one frame, handed a pass at the frame 500 ms later;
  // the pass it read (the frames start at `ms`).
  std::string served_pass(std::int32_t ms = 1000) {
    loopback_client client(g_nmea_server.port());
    EXPECT_TRUE(client.connected());
    frame(ms);
    EXPECT_TRUE(g_nmea_server.has_client());
    nmea_server model;
    model.set_switches(g_nmea_server.switch_flags());
    model.ais_sequence = g_nmea_server.ais_sequence;
    frame(ms + nmea::collection_interval_ms);
    std::string expected;
    model.build_pass(g_nmea_vessels, expected);
    client.read_until([&](const std::string& t) { return t.size() >= expected.size(); });
    return client.text;
  }

 private:
  std::tuple<bool, bool, int, int> saved_app_;
  std::int32_t saved_now_ = 0;
  float saved_wind_speed_ = 0, saved_wind_beta_ = 0, saved_east_ = 0, saved_time_ = 0, saved_date_ = 0;
};
