// The program's session as the running program has it linked: the scene's frame services it,
// the weather and the user's records leave through it, what arrives reaches the scene's
// vehicles, a player that vanishes gives its vehicles back, and the scene's close command closes
// it. A bare ENet client of the test's own on 127.0.0.1 stands for the other copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "scene/scene.h"
#include "support/enet_peer.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class ProgramSession : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_wind_ = g_scene_proxie.wind_speed;
    saved_now_ = g_scene_proxie.now_ms;
    saved_idle_ = g_app.idle;
    g_app.idle = false;
    g_scene_proxie.now_ms = 50000;
    boat_ = std::make_unique<vehicle>();
    give_frames(*boat_);
    std::snprintf(boat_->name, sizeof boat_->name, "%s", "launch");
    boat_->vehicle_index = 0;
    g_scene.vehicles[0] = boat_.get();
    g_scene.vehicle_count = 1;
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    g_net_session.refusals = {};
    saved_timeout_ = g_net_session.peer_timeout_ms;
    g_net_session.peer_timeout_ms = 500;
    g_net_session.close_quiet_ms = 200;
  }
  void TearDown() override {
    g_net_session.close();
    g_net_session.peer_timeout_ms = saved_timeout_;
    g_app.log_text = saved_log_;
    g_net_session.close_quiet_ms = 1000;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    vehicle::state_message_sender = nullptr;
    g_scene_proxie.wind_speed = saved_wind_;
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.status_text.clear();
    g_app.idle = saved_idle_;
  }
  // The frame's step of the session, as the scene's frame update runs it.
  static void frame() { g_scene.frame_steps.net_session(); }
  static int type_of(const std::vector<std::uint8_t>& b) { return net::header_type(platform::load_le32(b.data())); }
  static bool got(const enet_peer& p, int type) {
    for (const auto& b : p.received)
      if (type_of(b) == type) return true;
    return false;
  }

  std::unique_ptr<vehicle> boat_;

 private:
  float saved_wind_ = 0;
  std::uint32_t saved_timeout_ = 0;
  std::string saved_log_;
  std::int32_t saved_now_ = 0;
  bool saved_idle_ = false;
};

TEST_F(ProgramSession, TheFrameServicesTheSessionAndTheWorldTravelsBothWays) {
  ASSERT_TRUE(g_scene.frame_steps.net_session);
  ASSERT_TRUE(g_net_session.open(true, "Hanna", nullptr, "0"));
  enet_peer other = enet_peer::client_of(g_net_session.bound_port());
  const auto pump = [&] {
    frame();
    other.pump();
  };
  // The join's sequence leaves with the scene's own vehicle list.
  ASSERT_TRUE(poll_until([&] { return got(other, net::route); }, pump));
  for (const auto& b : other.received) {
    if (type_of(b) == net::vehicle_list) {
      EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 8), "launch");
    }
  }
  EXPECT_EQ(g_scene_proxie.status_text.rfind("Player has connected [127.0.0.1:", 0), 0u) << g_scene_proxie.status_text;

  // The sky's weather change and the user's records leave through the program's session. A
  // dragged slider's stream of changes leaves a few times a second, its last value always.
  other.received.clear();
  for (int frame = 0; frame < 5; ++frame) {
    g_scene_proxie.wind_speed = 7.5f + static_cast<float>(frame);
    g_scene_proxie.send_weather_message();
    g_scene_proxie.now_ms += 20;
  }
  boat_->user_controlled = 1;
  boat_->record();
  const auto weathers = [&] {
    std::vector<float> winds;
    for (const auto& b : other.received)
      if (type_of(b) == net::weather) winds.push_back(platform::load_le_float(b.data() + 16));
    return winds;
  };
  ASSERT_TRUE(poll_until([&] { return !weathers().empty() && got(other, net::vehicle_state); }, pump));
  g_scene_proxie.now_ms += net_session::weather_send_interval_ms;
  ASSERT_TRUE(poll_until([&] { return weathers().size() == 2; }, pump));
  EXPECT_EQ(weathers(), (std::vector<float>{7.5f, 11.5f}));

  // The peer's state of the vehicle the user drives here is refused: it stays the user's.
  std::vector<std::uint8_t> state(net::message_size(net::vehicle_state), 0);
  platform::store_le32(state.data(), net::make_header(net::vehicle_state, 0));
  platform::store_le_i32(state.data() + 8, 500);
  other.send(state, false);
  ASSERT_TRUE(poll_until(
      [&] { return g_app.log_text.find("refused: a state for the vehicle driven here") != std::string::npos; }, pump));
  EXPECT_EQ(boat_->net_peer, 0);
  boat_->user_controlled = 0;

  // The other player's name and its state of the launch reach the scene.
  std::vector<std::uint8_t> hello(net::message_size(net::player_name), 0);
  platform::store_le32(hello.data(), net::make_header(net::player_name, 0));
  std::memcpy(hello.data() + 4, "Rex", 4);
  other.send(hello);
  platform::store_le_i32(state.data() + 8, 1000);  // the record's time
  other.send(state, false);
  ASSERT_TRUE(poll_until([&] { return boat_->net_peer != 0; }, pump));
  EXPECT_EQ(boat_->net_peer, g_net_session.players[1].peer_id());
  EXPECT_STREQ(boat_->net_player, "Rex");

  // Gone without a word: after its time-out the launch is driven here again.
  other.vanish();
  ASSERT_TRUE(poll_until([&] { return g_net_session.player_count == 1; }, pump, 10000));
  EXPECT_EQ(g_scene_proxie.status_text, "Rex has disconnected");
  EXPECT_EQ(boat_->net_peer, 0);
}

// The program joins a host of the test's own whose list names the ketch, whose folder this copy
// lacks, before the launch: the user's records of the launch leave under the host's slot of it,
// and the host's state for the ketch's slot reaches no vehicle here, while one for the launch's
// reaches the launch.
TEST_F(ProgramSession, AsAClientItNamesItsVehiclesByTheSlotsOfTheHostsList) {
  g_scene.vehicles[0] = nullptr;
  g_scene.vehicle_count = 0;
  // The scene's own vehicles and loader back at the end, whatever stops the test.
  struct put_back {
    decltype(scene::vehicle_module_links::load) load = g_scene.vehicle_links.load;
    int index_count = g_scene_proxie.vehicle_index_count;
    ~put_back() {
      g_net_session.close();
      g_scene.remove_all_vehicles();
      g_scene.vehicle_links.load = load;
      g_scene_proxie.vehicle_index_count = index_count;
    }
  } put_back;
  g_scene_proxie.vehicle_index_count = 0;  // any folder the loader knows
  g_scene.vehicle_links.load = [](vehicle& v, const char* folder, int slot) {
    if (std::string(folder) != "launch") return false;
    std::snprintf(v.name, sizeof v.name, "%s", folder);
    v.vehicle_index = slot;
    give_frames(v);
    return true;
  };
  enet_peer host = enet_peer::host();
  ASSERT_TRUE(g_net_session.open(false, "Arne", "127.0.0.1", std::to_string(host.port()).c_str()));
  const auto pump = [&] {
    frame();
    host.pump();
  };
  ASSERT_TRUE(poll_until([&] { return got(host, net::player_name); }, pump));
  std::vector<std::uint8_t> table(net::message_size(net::player_table), 0);
  platform::store_le32(table.data(), net::make_header(net::player_table, 0));
  platform::store_le_i32(table.data() + 4, 2);
  const std::uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(table.data() + 8, loopback, 4);
  platform::store_le_i32(table.data() + 12, host.port());
  std::memcpy(table.data() + 16, "Hanna", 6);
  host.send(table);
  std::vector<std::uint8_t> list(net::message_size(net::vehicle_list), 0);
  platform::store_le32(list.data(), net::make_header(net::vehicle_list, 0));
  platform::store_le_i32(list.data() + 4, 2);
  std::memcpy(list.data() + 8, "ketch", 6);
  std::memcpy(list.data() + 8 + net::vehicle_name_size, "launch", 7);
  host.send(list);
  ASSERT_TRUE(poll_until([&] { return g_scene.vehicle_count == 1 && g_net_session.player_count == 2; }, pump));
  vehicle& launch = *g_scene.vehicles[0];

  launch.user_controlled = 1;
  launch.record();
  ASSERT_TRUE(poll_until([&] { return got(host, net::vehicle_state); }, pump));
  for (const auto& b : host.received) {
    if (type_of(b) == net::vehicle_state) {
      EXPECT_EQ(platform::load_le_i32(b.data() + 4), 1);
    }
  }
  launch.user_controlled = 0;

  std::vector<std::uint8_t> state(net::message_size(net::vehicle_state), 0);
  platform::store_le32(state.data(), net::make_header(net::vehicle_state, 0));
  platform::store_le_i32(state.data() + 8, 1000);  // the record's time
  host.send(state, false);  // the ketch's
  ASSERT_TRUE(poll_until(
      [&] { return g_app.log_text.find("refused: a state for a vehicle this copy could not load") != std::string::npos; },
      pump))
      << g_app.log_text;
  EXPECT_EQ(launch.net_peer, 0);
  platform::store_le_i32(state.data() + 4, 1);
  host.send(state, false);
  ASSERT_TRUE(poll_until([&] { return launch.net_peer != 0; }, pump));
  EXPECT_EQ(launch.net_peer, g_net_session.players[0].peer_id());
}

TEST_F(ProgramSession, TheScenesCloseCommandClosesIt) {
  ASSERT_TRUE(g_net_session.open(true, "Hanna", nullptr, "0"));
  ASSERT_TRUE(g_scene.command_ops.close_session);
  g_scene.command_ops.close_session();
  EXPECT_FALSE(g_net_session.active);
  EXPECT_EQ(g_net_session.bound_port(), 0);
}

}  // namespace
