// The NMEA collection in the scene: the settings that start it, the vessel table it fills from
// the vehicles and the world, which vessels go out as "$GP" lines and which as AIS, and its pace
// of one pass per 500 ms of the frame clock, whatever the frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/nmea_output.h"
#include "scene/scene_nmea.h"
#include "scene_graph/camera.h"
#include "support/loopback_client.h"
#include "support/nmea_scene_fixture.h"

namespace {

class NmeaCollection : public nmea_scene_test {};

TEST_F(NmeaCollection, SettingsGiveTheSwitchesThePortAndARunningServer) {
  g_app.nmea_flags = 4 | 64;
  const int port = free_loopback_port();
  s().apply_nmea_settings(port);
  EXPECT_TRUE(g_nmea_server.running());
  EXPECT_EQ(g_nmea_server.port(), port);
  EXPECT_EQ(g_app.nmea_port, port);
  EXPECT_EQ(g_nmea_server.switch_flags(), 4 | 64);
  s().stop_nmea_output();
  EXPECT_FALSE(g_nmea_server.running());
}

struct sender_case {
  const char* name;
  std::vector<const char*> vehicles;
  int current;  // slot of the current vehicle; -1 free camera
  bool own_lines;
  int ais_vessels;
};
void PrintTo(const sender_case& c, std::ostream* os) { *os << c.name; }

class NmeaSenders : public nmea_scene_test, public ::testing::WithParamInterface<sender_case> {};

TEST_P(NmeaSenders, AreTheCurrentVehicleByItsLinesAndEveryOtherByAis) {
  const sender_case& c = GetParam();
  for (const char* folder : c.vehicles) ASSERT_TRUE(s().add_vehicle(folder)) << folder;
  if (c.current >= 0) s().attach_camera_to_vehicle(c.current, 0);
  ASSERT_EQ(s().current_vehicle != nullptr, c.current >= 0);
  const std::string pass = served_pass();
  EXPECT_EQ(pass.find("$GP") != std::string::npos, c.own_lines) << pass;
  // Message 1 in one line, message 5 in two, for each other vessel.
  EXPECT_EQ(count_of(pass, "!AIVDM,1,1,,A,"), c.ais_vessels) << pass;
  EXPECT_EQ(count_of(pass, "!AIVDM,2,"), 2 * c.ais_vessels) << pass;
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, NmeaSenders,
    ::testing::Values(sender_case{"FreeCamera", {"launch", "sloop", "car"}, -1, true, 3},
                      sender_case{"LoneCurrentVehicle", {"sloop"}, 0, true, 0},
                      sender_case{"AboardTheSecond", {"launch", "sloop", "car"}, 1, true, 2}),
    [](const ::testing::TestParamInfo<sender_case>& i) { return std::string(i.param.name); });

struct pace_case {
  const char* name;
  std::int32_t frame_ms;
  int frames;
  std::vector<std::int32_t> collections;  // after the start, ms
};
void PrintTo(const pace_case& c, std::ostream* os) { *os << c.name; }

class NmeaPace : public nmea_scene_test, public ::testing::WithParamInterface<pace_case> {};

// The first frame after the start collects; then one collection a 500 ms, at the first frame
// that reaches it.
TEST_P(NmeaPace, IsOneCollectionEvery500MsOfTheFrameClock) {
  const pace_case& c = GetParam();
  add({"launch", "sloop"});
  std::vector<std::int32_t> at;
  const std::int32_t start = 77000;
  for (int i = 0; i < c.frames; ++i) {
    const std::int32_t now = start + i * c.frame_ms;
    const std::int32_t due = g_nmea_server.next_collection_ms;
    const bool timed = g_nmea_server.collection_timed;
    frame(now);
    if (!timed || g_nmea_server.next_collection_ms != due) at.push_back(now - start);
  }
  EXPECT_EQ(at, c.collections);
}

INSTANTIATE_TEST_SUITE_P(
    FrameRates, NmeaPace,
    ::testing::Values(pace_case{"HundredFramesASecond", 10, 200, {0, 500, 1000, 1500}},
                      pace_case{"SixtyFramesASecond", 17, 120, {0, 510, 1020, 1530}},
                      pace_case{"ThreeFramesASecond", 300, 8, {0, 600, 1200, 1800}},
                      pace_case{"OneFrameInTwoSeconds", 2000, 3, {0, 2000, 4000}}),
    [](const ::testing::TestParamInfo<pace_case>& i) { return std::string(i.param.name); });

TEST_F(NmeaCollection, StopsWithTheServerOrTheSettingAndResumesAtTheNextFrame) {
  add({"launch"});
  frame(1000);
  ASSERT_TRUE(g_nmea_server.collection_timed);
  s().stop_nmea_output();
  frame(2000);
  EXPECT_EQ(g_nmea_server.next_collection_ms, 1500) << "no collection while stopped";
  s().apply_nmea_settings(g_app.nmea_port);
  g_app.use_nmea_out = false;
  frame(2100);
  EXPECT_EQ(g_nmea_server.next_collection_ms, 1500) << "no collection while the setting is off";
  g_app.use_nmea_out = true;
  frame(2200);
  EXPECT_EQ(g_nmea_server.next_collection_ms, 2700);
}

struct motion_case {
  float vx, vz;
  float course;  // degrees
};

// Speed over ground is the horizontal velocity's length (a heave on the waves is no way made);
// the course its direction, north 0, east 90.
TEST_F(NmeaCollection, FillsEachVesselFromItsRootFrameAndVelocity) {
  add({"launch", "sloop", "car", "trainer", "tanker"});
  float x = 0, z = 0;
  g_scene_proxie.geo_to_world(-40.05f, 35.04f, x, z);
  at(1).mass_frame->set_position(x, 3, z);
  const std::vector<motion_case> motions = {{3, 4, 36.8699f}, {3, -4, 143.1301f}, {-3, -4, 216.8699f}, {-3, 4, 323.1301f},
                                            {0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    at(i).velocity = {motions[static_cast<std::size_t>(i)].vx, 1.5f, motions[static_cast<std::size_t>(i)].vz};
    if (i == 0) at(i).velocity.y = 0;
  }
  std::snprintf(at(3).name, sizeof at(3).name, "%s", "A name of more than nineteen letters");
  s().attach_camera_to_vehicle(4, 0);
  frame(5000);
  const nmea_vessel_table& t = g_nmea_vessels;
  EXPECT_EQ(t.count, 5);
  EXPECT_EQ(t.own, 5);
  EXPECT_NEAR(t.records[1].east, -40.05f, 1e-4f);
  EXPECT_NEAR(t.records[1].north, 35.04f, 1e-4f);
  EXPECT_STREQ(t.records[1].name, "sloop");
  EXPECT_STREQ(t.records[3].name, "A name of more than");
  EXPECT_NEAR(t.records[0].speed_over_ground, 5 * 1.945f, 1e-4f);
  EXPECT_NEAR(t.records[1].speed_over_ground, 5 * 1.945f, 1e-4f) << "climbing at 1.5 m/s";
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(t.records[i].course_over_ground, motions[static_cast<std::size_t>(i)].course, 1e-3f) << i;
}

// The own vessel's values: the current vehicle's heading, turn, water speed, the wind as it
// blows on it, the water under it, the world's wind and its UTC date and time.
TEST_F(NmeaCollection, FillsTheOwnValuesFromTheCurrentVehicleAndTheWorld) {
  add({"launch", "sloop"});
  s().attach_camera_to_vehicle(1, 0);
  vehicle& v = at(1);
  v.heading = 0.7f;
  v.turn_rate = -0.02f;
  v.speed = 4.5f;
  // Its motion through the air points 90 degrees to port of the bow: the apparent wind comes
  // from port.
  v.wind_angle = 1.5707963f;
  v.airspeed = 8;
  v.water_height = 2;
  v.ground_height = -13.5f;
  g_scene_proxie.set_wind(6, 4);
  frame(5000);
  const nmea_own_values& o = g_nmea_vessels.own_values;
  EXPECT_EQ(g_nmea_vessels.own, 2);
  EXPECT_FLOAT_EQ(o.heading, 0.7f);
  EXPECT_FLOAT_EQ(o.turn_rate, -0.02f);
  EXPECT_FLOAT_EQ(o.water_speed, 4.5f);
  EXPECT_FLOAT_EQ(o.depth, 15.5f);
  EXPECT_FLOAT_EQ(o.wind_speed, 6);
  EXPECT_FLOAT_EQ(o.wind_beta, 4);
  EXPECT_FLOAT_EQ(o.relative_wind_speed, 8);
  EXPECT_NE(format_mwv_relative_sentence(o).find("$GPMWV,270.0,R,15.6,N,A"), std::string::npos)
      << format_mwv_relative_sentence(o);
  system_time utc;
  g_scene_proxie.get_utc_date_time(utc);
  EXPECT_EQ(o.year, utc.year);
  EXPECT_EQ(o.month, utc.month);
  EXPECT_EQ(o.day, utc.day);
  EXPECT_EQ(o.hour, utc.hour);
  EXPECT_EQ(o.minute, utc.minute);
  EXPECT_EQ(o.second, utc.second);
  EXPECT_EQ(o.hundredths, utc.milliseconds / 10);
}

// Two passes a second carry two times: the hundredths of the simulated second. The world's clock
// steps its time of day about once a second; a pass between two steps adds what passed since
// the last one, at the simulation's rate.
TEST_F(NmeaCollection, TheTimeGoesOutToTheHundredthOfASecond) {
  add({"launch"});
  s().attach_camera_to_vehicle(0, 0);
  g_scene_proxie.camera_east = 0;
  g_scene_proxie.time_of_day = 9.5f;
  // Hundredths of a second since 9:30 (the clock's hours are a float: a hundredth either way).
  const auto since_half_past_nine = [] {
    const nmea_own_values& o = g_nmea_vessels.own_values;
    return ((o.hour * 60 + o.minute - 570) * 60 + o.second) * 100 + o.hundredths;
  };
  frame(5000);
  EXPECT_EQ(since_half_past_nine(), 0);
  frame(5500);
  EXPECT_EQ(since_half_past_nine(), 50) << "half a second after the clock's step";
  g_scene_proxie.time_of_day += 1.04f / 3600;  // the clock's next step, at the pass of 6040
  frame(6040);
  EXPECT_NEAR(since_half_past_nine(), 104, 1);
  struct rate_kept {
    float rate;
    ~rate_kept() { g_scene_proxie.sim_rate = rate; }
  } kept{g_scene_proxie.sim_rate};
  g_scene_proxie.sim_rate = 4;
  frame(6600);
  EXPECT_NEAR(since_half_past_nine(), 104 + 4 * 56, 1) << "560 ms at four times";
}

// In free camera the user is where the camera is: its place goes out as the own vessel's lines,
// with its way between two collections as the speed and course over the ground, its heading and
// the depth under it; a jump to another place is no way made.
TEST_F(NmeaCollection, InFreeCameraTheCameraIsTheOwnVessel) {
  add({"launch", "sloop"});
  ASSERT_EQ(s().current_vehicle, nullptr);
  scene_proxie& w = g_scene_proxie;
  camera& c = s().main_camera;
  c.set_position(200, 10, -300);
  c.set_orientation(1.2f, 0, 0);
  w.origin_x = 1000;
  frame(1000);
  const nmea_vessel_table& t = g_nmea_vessels;
  ASSERT_EQ(t.own, 0);
  ASSERT_TRUE(t.camera_fix);
  float east = 0, north = 0;
  w.world_to_geo(east, north, 200, -300);
  EXPECT_FLOAT_EQ(t.camera.east, east);
  EXPECT_FLOAT_EQ(t.camera.north, north);
  EXPECT_FLOAT_EQ(t.camera.speed_over_ground, 0);
  EXPECT_NEAR(t.own_values.heading, 1.2f, 1e-5f);
  float ground = 0, water = 0;
  w.terrain_height(200, -300, ground);
  w.water_height(200, -300, water);
  EXPECT_FLOAT_EQ(t.own_values.depth, water - ground);

  // 3 m east and 4 m north in half a second, across a shift of the origin: 10 m/s, 36.87 degrees.
  w.origin_x = 2000;
  c.set_position(-797, 10, -296);
  frame(1500);
  EXPECT_NEAR(t.camera.speed_over_ground, 10 * 1.945f, 1e-3f);
  EXPECT_NEAR(t.camera.course_over_ground, 36.8699f, 1e-3f);
  EXPECT_NEAR(t.own_values.water_speed, 10, 1e-4f);
  const std::string pass = served_pass(2000);
  EXPECT_EQ(count_of(pass, "$GPRMC,"), 1) << pass;
  EXPECT_EQ(count_of(pass, "!AIVDM,1,1,,A,"), 2) << pass;
  // A move of 600 m at once.
  c.set_position(-197, 10, -296);
  frame(3000);
  EXPECT_FLOAT_EQ(t.camera.speed_over_ground, 0);
  w.origin_x = 0;
}

// A client is shown on the status line when it is taken.
TEST_F(NmeaCollection, ShowsAClientOnTheStatusLine) {
  add({"launch"});
  loopback_client client(g_nmea_server.port());
  ASSERT_TRUE(client.connected());
  g_scene_proxie.status_text.clear();
  frame(1000);
  EXPECT_EQ(g_scene_proxie.status_text, "NMEA Client Connected !");
}

}  // namespace
