// The world's side of the game messages, on a scene of its own: the world messages filled from the
// scene, received messages applied (position, route, removal, the player table, a vehicle's
// state), nothing applied while the program is idle, hostile messages refused with one line a
// minute, and a departed player's vehicles driven here again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class SceneMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_ = std::make_unique<scene>().release(); }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
    relink_program_scene();
  }
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_log_ = g_app.log_text;
    saved_route_count_ = w.route_count;
    saved_goto_ = w.go_to_geo_position;
    saved_marks_ = w.update_waypoint_marks;
    saved_camera_ = w.camera_world;
    saved_idle_ = g_app.idle;
    saved_now_ = w.now_ms;
    saved_geo_ = w.grid_to_geo_query;
    w.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 1000;
      *north = z / 1000;
    };
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.now_ms = 50000;
    g_app.idle = false;
    g_app.log_text.clear();
    w.status_text.clear();
    for (int i = 0; i < 2; ++i) {
      own[i] = std::make_unique<vehicle>();
      give_frames(*own[i]);
      std::snprintf(own[i]->name, sizeof own[i]->name, "%s", i == 0 ? "tug" : "sloop");
      own[i]->vehicle_index = i;
      own[i]->mass_frame->set_position(1000.0f * static_cast<float>(i + 1), 5, 2000);
      s().vehicles[static_cast<std::size_t>(i)] = own[i].get();
    }
    s().vehicle_count = 2;
    n.active = n.connected = true;
    n.is_host = false;
    n.transmit = [this](std::span<const std::uint8_t> b, int, bool) { out.emplace_back(b.begin(), b.end()); };
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    s().vehicles.fill(nullptr);
    s().vehicle_count = 0;
    g_app.log_text = saved_log_;
    w.route_count = saved_route_count_;
    w.go_to_geo_position = saved_goto_;
    w.update_waypoint_marks = saved_marks_;
    w.camera_world = saved_camera_;
    w.grid_to_geo_query = saved_geo_;
    w.now_ms = saved_now_;
    w.status_text.clear();
    g_app.idle = saved_idle_;
  }
  static scene& s() { return *s_; }

  // A received message: the bytes into the session's buffer of the type, then applied.
  void arrive(int type, const std::function<void(std::uint8_t*)>& fill, int sender = 1) {
    auto b = n.buffer(type);
    std::fill(b.begin(), b.end(), 0);
    platform::store_le32(b.data(), net::make_header(type, sender));
    fill(b.data());
    scene_messages::receive(s(), n, net::make_header(type, sender), sender);
  }

  net_session n;
  std::unique_ptr<vehicle> own[2];
  std::vector<std::vector<std::uint8_t>> out;

 private:
  static scene* s_;
  std::string saved_log_;
  int saved_route_count_ = 0;
  std::function<void(float, float, float)> saved_goto_;
  std::function<void(int)> saved_marks_;
  mat4* saved_camera_ = nullptr;
  bool saved_idle_ = false;
  std::int32_t saved_now_ = 0;
  std::function<void(float, float, float*, float*)> saved_geo_;
};
scene* SceneMessages::s_ = nullptr;

TEST_F(SceneMessages, TheWorldMessagesAreFilledFromTheScene) {
  mat4 camera = mat4::translation(3000, 40, -1000);
  g_scene_proxie.camera_world = &camera;
  g_scene_proxie.origin_y = 10;
  ASSERT_TRUE(scene_messages::send(s(), n, net::position, 99));
  const auto& pos = out.back();
  EXPECT_FLOAT_EQ(platform::load_le_float(pos.data() + 4), 3);
  EXPECT_FLOAT_EQ(platform::load_le_float(pos.data() + 8), -1);
  EXPECT_FLOAT_EQ(platform::load_le_float(pos.data() + 12), 50);
  g_scene_proxie.origin_y = 0;

  g_scene_proxie.route_count = 2;
  g_scene_proxie.route_east[1] = 7, g_scene_proxie.route_north[1] = 8, g_scene_proxie.route_alt[1] = 9;
  ASSERT_TRUE(scene_messages::send(s(), n, net::route, 99));
  EXPECT_EQ(platform::load_le_i32(out.back().data() + 4), 2);
  EXPECT_EQ(platform::load_le_float(out.back().data() + 12), 7);
  EXPECT_EQ(platform::load_le_float(out.back().data() + 268), 8);
  EXPECT_EQ(platform::load_le_float(out.back().data() + 524), 9);

  ASSERT_TRUE(scene_messages::send(s(), n, net::vehicle_list, 99));
  const auto& list = out.back();
  EXPECT_EQ(platform::load_le_i32(list.data() + 4), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + 8), "tug");
  EXPECT_STREQ(reinterpret_cast<const char*>(list.data() + 48), "sloop");
  EXPECT_FLOAT_EQ(platform::load_le_float(list.data() + 972), 2);     // sloop east: 2000 m
  EXPECT_FLOAT_EQ(platform::load_le_float(list.data() + 1064), 2);    // tug north
  EXPECT_FLOAT_EQ(platform::load_le_float(list.data() + 1160), 5);    // tug altitude

  ASSERT_TRUE(scene_messages::send(s(), n, net::vehicle_added, 99));
  EXPECT_STREQ(reinterpret_cast<const char*>(out.back().data() + 4), "sloop");
  // With no vehicle the payload stays as it was.
  s().vehicle_count = 0;
  ASSERT_TRUE(scene_messages::send(s(), n, net::vehicle_added, 99));
  EXPECT_STREQ(reinterpret_cast<const char*>(out.back().data() + 4), "sloop");
  // Not connected: nothing is filled or sent.
  n.connected = false;
  EXPECT_FALSE(scene_messages::send(s(), n, net::route, 99));
}

TEST_F(SceneMessages, APositionAndARouteAreAppliedWithTheirLines) {
  std::vector<float> went;
  int marked_peer = -1;
  g_scene_proxie.go_to_geo_position = [&went](float e, float no, float a) { went = {e, no, a}; };
  g_scene_proxie.update_waypoint_marks = [&marked_peer](int peer) { marked_peer = peer; };
  n.players[1].address = 100, n.players[1].port = 20;
  arrive(net::position, [](std::uint8_t* b) {
    platform::store_le_float(b + 4, 10.5f), platform::store_le_float(b + 8, 43.25f), platform::store_le_float(b + 12, 12);
  });
  EXPECT_EQ(went, (std::vector<float>{10.5f, 43.25f, 12}));
  EXPECT_STREQ(g_scene_proxie.message_log[0], "Setting Position [10.500000 E, 43.250000 N, 12.0 M]");
  arrive(net::route, [](std::uint8_t* b) {
    platform::store_le_i32(b + 4, 3);
    platform::store_le_float(b + 8 + 8, 1.5f), platform::store_le_float(b + 264 + 8, 2.5f);
  });
  EXPECT_EQ(g_scene_proxie.route_count, 3);
  EXPECT_EQ(g_scene_proxie.route_east[2], 1.5f);
  EXPECT_EQ(g_scene_proxie.route_north[2], 2.5f);
  EXPECT_EQ(marked_peer, 120);
  EXPECT_STREQ(g_scene_proxie.message_log[0], "Waypoints Received [3]");
}

TEST_F(SceneMessages, NothingIsAppliedWhileTheProgramIsIdle) {
  bool went = false;
  g_scene_proxie.go_to_geo_position = [&went](float, float, float) { went = true; };
  g_scene_proxie.route_count = 1;
  g_app.idle = true;
  arrive(net::position, [](std::uint8_t*) {});
  arrive(net::route, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 5); });
  arrive(net::vehicle_removed, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 0); });
  arrive(net::vehicle_state, [](std::uint8_t* b) { platform::store_le_i32(b + 8, 1000); });
  scene_messages::on_vehicle_state(s(), n, n.players[1], 1);
  EXPECT_FALSE(went);
  EXPECT_EQ(g_scene_proxie.route_count, 1);
  EXPECT_EQ(s().vehicle_count, 2);
  EXPECT_EQ(own[0]->net_count, 0);
}

TEST_F(SceneMessages, AVehicleStateGoesToTheVehicleItNamesAndAPlayersVehiclesAreReleased) {
  n.players[2].address = 0x0100007f, n.players[2].port = 7000;
  std::snprintf(n.players[2].name, sizeof n.players[2].name, "%s", "Ann");
  auto state = [this](std::int32_t index, std::int32_t time) {
    auto b = n.buffer(net::vehicle_state);
    std::fill(b.begin(), b.end(), 0);
    platform::store_le_i32(b.data() + 4, index);
    platform::store_le_i32(b.data() + 8, time);
    scene_messages::on_vehicle_state(s(), n, n.players[2], 2);
  };
  state(1, 1000);
  EXPECT_EQ(own[1]->net_count, 1);
  EXPECT_EQ(own[1]->net_peer, 0x0100007f + 7000);
  EXPECT_STREQ(own[1]->net_player, "Ann");
  EXPECT_EQ(own[0]->net_count, 0);
  // An index past the scene's vehicles is refused; so is a record not newer than the last.
  state(2, 2000);
  state(1, 1000);
  EXPECT_EQ(own[1]->net_count, 1);
  EXPECT_NE(g_app.log_text.find("Game message 17 from player 2 refused: a vehicle index outside"), std::string::npos)
      << g_app.log_text;
  scene_messages::release_player_vehicles(s(), n, 2);
  EXPECT_EQ(own[1]->net_peer, 0);
}

// A vehicle has one driver, the first user to take it, and the host holds that for every copy.
// On the host a state naming the vehicle its user drives, valid as it is, is refused with one
// line a minute, whether the vehicle is driven from its cockpit or chased as the current one; so
// is a state for a vehicle another player drives, until that player's states stop.
TEST_F(SceneMessages, OnTheHostAStateNeverTakesAVehicleSomeoneElseDrives) {
  n.is_host = true;
  n.players[2].address = 0x0100007f, n.players[2].port = 7000;
  n.players[3].address = 0x0100007f, n.players[3].port = 7001;
  std::int32_t time = 1000;
  auto state = [&](std::int32_t index, int player) {
    auto b = n.buffer(net::vehicle_state);
    std::fill(b.begin(), b.end(), 0);
    platform::store_le_i32(b.data() + 4, index);
    platform::store_le_i32(b.data() + 8, time += 100);
    return scene_messages::on_vehicle_state(s(), n, n.players[player], player);
  };
  own[1]->user_controlled = 1;
  EXPECT_FALSE(state(1, 2));
  EXPECT_FALSE(state(1, 2));
  EXPECT_EQ(own[1]->net_count, 0);
  EXPECT_EQ(own[1]->net_peer, 0);
  const std::string line = "Game message 17 from player 2 refused: a state for the vehicle driven here";
  const std::string& log = g_app.log_text;
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  own[1]->user_controlled = 0;
  s().current_vehicle = own[1].get();
  EXPECT_FALSE(state(1, 2));
  EXPECT_EQ(own[1]->net_count, 0);
  s().current_vehicle = nullptr;
  // The tug is free: the first player to send its states drives it, the other is refused.
  EXPECT_TRUE(state(0, 2));
  EXPECT_FALSE(state(0, 3));
  EXPECT_TRUE(state(0, 2));
  EXPECT_EQ(own[0]->net_count, 2);
  EXPECT_EQ(own[0]->net_peer, n.players[2].peer_id());
  EXPECT_NE(log.find("Game message 17 from player 3 refused: a state for a vehicle another player drives"),
            std::string::npos)
      << log;
  // The sloop the user left follows its player as before.
  EXPECT_TRUE(state(1, 3));
  EXPECT_EQ(own[1]->net_peer, n.players[3].peer_id());
}

// On a client the host passes on only the states it took: the vehicle the user is aboard follows
// them, and the user is told once who drives it.
TEST_F(SceneMessages, OnAClientTheVehicleAboardFollowsItsDriverAndTheUserIsTold) {
  n.players[0].address = 0x0100007f, n.players[0].port = 7000;
  std::snprintf(n.players[0].name, sizeof n.players[0].name, "%s", "Hanna");
  std::int32_t time = 1000;
  auto state = [&](std::int32_t index) {
    auto b = n.buffer(net::vehicle_state);
    std::fill(b.begin(), b.end(), 0);
    platform::store_le_i32(b.data() + 4, index);
    platform::store_le_i32(b.data() + 8, time += 100);
    return scene_messages::on_vehicle_state(s(), n, n.players[0], 0);
  };
  own[1]->user_controlled = 1;
  s().current_vehicle = own[1].get();
  EXPECT_TRUE(state(1));
  EXPECT_TRUE(state(1));
  s().current_vehicle = nullptr;
  own[1]->user_controlled = 0;
  EXPECT_EQ(own[1]->net_count, 2);
  EXPECT_EQ(own[1]->net_peer, n.players[0].peer_id());
  const std::string line = "Hanna drives sloop: you ride along until you take another vehicle";
  EXPECT_EQ(g_scene_proxie.status_text, line);
  const std::string& log = g_app.log_text;
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "told once: " << log;
}

// A removal: on the host a player's removal of the vehicle the user here drives, or of one
// another player drives, is refused with one line; the driver may remove its own. On a client the
// host's removal goes through, and the user aboard is told.
TEST_F(SceneMessages, ARemovalOfAVehicleSomeoneElseDrivesIsRefusedByTheHostAlone) {
  n.players[1].address = 0x0100007f, n.players[1].port = 7000;
  std::snprintf(n.players[1].name, sizeof n.players[1].name, "%s", "Arne");
  const auto remove = [this](int index) {
    arrive(net::vehicle_removed, [index](std::uint8_t* b) { platform::store_le_i32(b + 4, index); });
  };
  n.is_host = true;
  own[1]->user_controlled = 1;
  remove(1);
  remove(1);
  own[1]->user_controlled = 0;
  s().current_vehicle = own[1].get();
  remove(1);
  s().current_vehicle = nullptr;
  const std::string line = "refused: a removal of the vehicle driven here";
  const std::string& log = g_app.log_text;
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  g_scene_proxie.now_ms += 60001;  // past the one line a minute
  own[0]->net_peer = 12345;
  remove(0);
  ASSERT_EQ(s().vehicle_count, 2);
  EXPECT_EQ(s().vehicles[1], own[1].get());
  EXPECT_NE(log.find("Game message 16 from player 1 refused: a removal of a vehicle another player drives"),
            std::string::npos)
      << log;
  // The player that drives the tug removes it.
  own[0]->net_peer = n.players[1].peer_id();
  remove(0);
  ASSERT_EQ(s().vehicle_count, 1);
  EXPECT_EQ(s().vehicles[0], own[1].get());
  own[0].release();  // the scene deleted it

  // A client takes the host's removal of the vehicle its user is aboard.
  n.is_host = false;
  own[1]->user_controlled = 1;
  s().current_vehicle = own[1].get();
  std::snprintf(n.players[0].name, sizeof n.players[0].name, "%s", "Hanna");
  n.player_count = 2;
  arrive(net::vehicle_removed, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 0); }, 0);
  EXPECT_EQ(s().vehicle_count, 0);
  EXPECT_EQ(s().current_vehicle, nullptr);
  own[1].release();
  EXPECT_EQ(g_scene_proxie.status_text, "Hanna removed sloop, the vehicle you were aboard");
}

TEST_F(SceneMessages, ThePlayerTableFollowsTheHostsMessages) {
  std::snprintf(n.own_name, sizeof n.own_name, "%s", "Me");
  arrive(net::player_table, [](std::uint8_t* b) {
    platform::store_le_i32(b + 4, 3);
    std::memcpy(b + 8 + 8, "Host", 5);
    std::memcpy(b + 8 + 32 + 8, "Bob", 4);
  });
  EXPECT_EQ(n.player_count, 3);
  EXPECT_EQ(n.own_index, 2);
  EXPECT_STREQ(n.players[2].name, "Me");
  EXPECT_STREQ(n.players[1].name, "Bob");

  arrive(net::player_joined, [](std::uint8_t* b) {
    platform::store_le32(b + 4, 9), platform::store_le32(b + 8, 10), platform::store_le_i32(b + 12, 3);
  });
  EXPECT_EQ(n.player_count, 4);
  EXPECT_STREQ(n.players[3].name, "New Player");
  EXPECT_EQ(n.players[3].peer_id(), 19);

  arrive(net::player_name, [](std::uint8_t* b) { std::memcpy(b + 4, "Cleo", 5); }, 3);
  EXPECT_STREQ(n.players[3].name, "Cleo");

  arrive(net::player_left, [](std::uint8_t* b) { platform::store_le_i32(b + 12, 1); });
  EXPECT_EQ(g_scene_proxie.status_text, "Bob has disconnected");
  EXPECT_EQ(n.player_count, 3);
  EXPECT_STREQ(n.players[1].name, "Me");
  EXPECT_STREQ(n.players[2].name, "Cleo");
  // The last entry leaves without moving anything.
  arrive(net::player_left, [](std::uint8_t* b) { platform::store_le_i32(b + 12, 2); });
  EXPECT_EQ(n.player_count, 2);
  EXPECT_STREQ(n.players[1].name, "Me");
  // Past the table: refused.
  arrive(net::player_left, [](std::uint8_t* b) { platform::store_le_i32(b + 12, 5); });
  EXPECT_EQ(n.player_count, 2);
  // The host keeps its own table.
  n.is_host = true;
  arrive(net::player_table, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 1); });
  EXPECT_EQ(n.player_count, 2);
}

TEST_F(SceneMessages, AHostileMessageChangesNothingAndIsLoggedOnceAMinute) {
  g_scene_proxie.route_count = 1;
  arrive(net::route, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 65); });
  arrive(net::route, [](std::uint8_t* b) { platform::store_le_i32(b + 4, -1); });
  arrive(net::vehicle_removed, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 2); });
  arrive(net::vehicle_list, [](std::uint8_t* b) {
    platform::store_le_i32(b + 4, 1);
    std::memcpy(b + 8, "../x", 5);
  });
  EXPECT_EQ(g_scene_proxie.route_count, 1);
  EXPECT_EQ(s().vehicle_count, 2);
  EXPECT_EQ(s().vehicles[0], own[0].get());
  const std::string& log = g_app.log_text;
  EXPECT_NE(log.find("Game message 13 from player 1 refused: a waypoint count outside 0..64"), std::string::npos) << log;
  EXPECT_EQ(log.find("outside 0..64", log.find("outside 0..64") + 1), std::string::npos) << log;
  EXPECT_NE(log.find("Game message 16 from player 1 refused"), std::string::npos) << log;
  EXPECT_NE(log.find("Game message 14 from player 1 refused: a vehicle name that is not one plain folder name"),
            std::string::npos)
      << log;
  g_scene_proxie.now_ms += 60000;
  arrive(net::route, [](std::uint8_t* b) { platform::store_le_i32(b + 4, 65); });
  EXPECT_NE(log.find("outside 0..64", log.find("outside 0..64") + 1), std::string::npos) << log;
}

// The same list in the same order leaves the scene's vehicles as they are.
TEST_F(SceneMessages, AnEqualVehicleListLeavesTheVehicles) {
  arrive(net::vehicle_list, [](std::uint8_t* b) {
    platform::store_le_i32(b + 4, 2);
    std::memcpy(b + 8, "tug", 4);
    std::memcpy(b + 48, "sloop", 6);
  });
  EXPECT_EQ(s().vehicle_count, 2);
  EXPECT_EQ(s().vehicles[0], own[0].get());
  EXPECT_EQ(s().vehicles[1], own[1].get());
}

// The weather filled from one world and applied to another gives every value back, the sea's
// swelling too; the sea's brightness is not part of it and stays.
TEST_F(SceneMessages, TheWeatherOfOneWorldComesBackOnAnother) {
  scene_proxie& w = g_scene_proxie;
  sea& water = s().terrain;
  clouds cover;
  rain layers[3];
  ::clouds* saved_clouds = s().sky.clouds;
  rain* saved_layers[3] = {s().sky.drop_layer, s().sky.hail_layer, s().sky.snow_layer};
  s().sky.clouds = &cover;
  s().sky.drop_layer = &layers[0], s().sky.hail_layer = &layers[1], s().sky.snow_layer = &layers[2];
  const weather_values saved_target = w.weather_target;
  const struct world {
    float time, date, wind, beta, fog_air, fog_sea, fog_max, cover, fog_alt, cloud_base, cell, sx, sy;
    bool buffet;
    float rain, hail, snow;
    int thunder;
    float swelling, bump;
    bool waves;
    int colour[3];
    float wave_height, level, cx, cz;
  } sent{14.5f, 200, 6, 1.25f, 8000, 30, 90000, 0.5f, 700, 1500, 4, 1.5f, 2.5f, true, 0.25f, 0.5f, 0.125f, 1,
         0.75f, 0.375f, false, {10, 128, 255}, 2, 1.5f, 0.25f, -0.5f},
    other{9, 100, 2, 3, 5000, 10, 50000, 0.1f, 300, 900, 5, 1, 2, false, 0, 0, 0, 0,
          0.25f, 1, true, {0, 64, 96}, 1, 0, 0, 0};
  auto put = [&](const world& x) {
    w.time_of_day = x.time, w.date_value = x.date;
    w.set_wind(x.wind, x.beta);
    w.fog_air = x.fog_air, w.fog_sea = x.fog_sea, w.fog_max = x.fog_max;
    cover.set_cover(x.cover);
    w.fog_alt = x.fog_alt, w.cloud_base = x.cloud_base;
    w.buffet_cell_size = x.cell, w.buffet_scale_x = x.sx, w.buffet_scale_y = x.sy;
    g_app.use_buffet = x.buffet;
    layers[0].set_intensity(x.rain), layers[1].set_intensity(x.hail), layers[2].set_intensity(x.snow);
    s().sky.thunder = x.thunder;
    water.swelling = x.swelling, water.bump = x.bump, water.wave_height = x.wave_height;
    s().terrain.use_waves = x.waves;
    for (int i = 0; i < 3; ++i) w.sea_color[i] = x.colour[i];
    w.water_level = x.level, w.current_x = x.cx, w.current_z = x.cz;
  };
  auto got = [&]() {
    return world{w.time_of_day, w.date_value, w.wind_speed.load(), w.wind_beta.load(), w.fog_air, w.fog_sea,
                 w.fog_max, cover.get_cover(), w.fog_alt, w.cloud_base, w.buffet_cell_size, w.buffet_scale_x,
                 w.buffet_scale_y, g_app.use_buffet, layers[0].get_intensity(), layers[1].get_intensity(),
                 layers[2].get_intensity(), s().sky.thunder, water.swelling, water.bump, s().terrain.use_waves,
                 {w.sea_color[0], w.sea_color[1], w.sea_color[2]}, water.wave_height, w.water_level, w.current_x,
                 w.current_z};
  };
  auto text = [](const world& x) {
    char b[512];
    std::snprintf(b, sizeof b, "%g %g %g %g %g %g %g %g %g %g %g %g %g %d %g %g %g %d %g %g %d %d %d %d %g %g %g %g",
                  x.time, x.date, x.wind, x.beta, x.fog_air, x.fog_sea, x.fog_max, x.cover, x.fog_alt, x.cloud_base,
                  x.cell, x.sx, x.sy, x.buffet, x.rain, x.hail, x.snow, x.thunder, x.swelling, x.bump, x.waves,
                  x.colour[0], x.colour[1], x.colour[2], x.wave_height, x.level, x.cx, x.cz);
    return std::string(b);
  };
  // The program's weather, sea and wind are put back however the test ends (the next test's
  // animals and vehicles would fly in these gusts).
  const world original = got();
  struct put_back {
    std::function<void()> f;
    ~put_back() { f(); }
  } restore{[&] {
    put(original);
    s().sky.clouds = saved_clouds;
    s().sky.drop_layer = saved_layers[0], s().sky.hail_layer = saved_layers[1], s().sky.snow_layer = saved_layers[2];
    w.weather_target = saved_target;
  }};
  put(sent);
  const std::string before = text(got());
  ASSERT_TRUE(scene_messages::send(s(), n, net::weather, 99));
  const std::vector<std::uint8_t> message = out.back();
  put(other);
  water.brightness = 0.9f;
  ASSERT_NE(text(got()), before);
  arrive(net::weather, [&message](std::uint8_t* b) { std::copy(message.begin() + 4, message.end(), b + 4); });
  EXPECT_EQ(text(got()), before);
  EXPECT_EQ(water.brightness, 0.9f);
  EXPECT_STREQ(w.message_log[0], "Weather Received");
}

}  // namespace
