// The session's record: nothing leaves a session that is not active and connected or has no
// transport; a message leaves with its header, its size and its reliability; starting clears the
// buffers and the player table and sends the vehicles' records through the session.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

struct sent {
  std::vector<std::uint8_t> bytes;
  int destination;
  bool reliable;
};

class NetSession : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_sender_ = vehicle::state_message_sender;
    s.transmit = [this](std::span<const std::uint8_t> b, int destination, bool reliable) {
      out.push_back({{b.begin(), b.end()}, destination, reliable});
    };
  }
  void TearDown() override { vehicle::state_message_sender = saved_sender_; }

  net_session s;
  std::vector<sent> out;

 private:
  std::function<void(const vehicle&, const replay_record&)> saved_sender_;
};

TEST_F(NetSession, NothingLeavesUnlessActiveConnectedAndWithATransport) {
  const struct {
    const char* what;
    bool active, connected, transport;
  } cases[] = {{"never started", false, false, true},
               {"not connected", true, false, true},
               {"connected but not active", false, true, true},
               {"without a transport", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net_session x;
    x.active = c.active, x.connected = c.connected;
    int left = 0;
    if (c.transport) x.transmit = [&left](std::span<const std::uint8_t>, int, bool) { ++left; };
    EXPECT_FALSE(x.send_message(net::weather, 99));
    EXPECT_EQ(left, 0);
  }
}

TEST_F(NetSession, AMessageLeavesWithItsHeaderSizeAndReliability) {
  s.active = s.connected = true;
  s.own_index = 2;
  const struct {
    int type;
    std::size_t size;
    bool reliable;
  } cases[] = {{net::chat, 132, true},         {net::position, 16, true},       {net::weather, 152, true},
               {net::route, 776, true},        {net::vehicle_list, 1256, true}, {net::vehicle_added, 56, true},
               {net::vehicle_removed, 8, true}, {net::vehicle_state, 148, false}, {net::player_name, 132, true},
               {net::player_joined, 16, true}, {net::player_table, 776, true}, {net::ping_request, 4, false},
               {net::ping_answer, 4, false},   {net::session_closing, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    out.clear();
    ASSERT_TRUE(s.send_message(c.type, 5));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes.size(), c.size);
    // A player sends under its own name: 0 in the sender's half.
    EXPECT_EQ(platform::load_le32(out[0].bytes.data()), net::make_header(c.type, 0));
    EXPECT_EQ(out[0].destination, 5);
    EXPECT_EQ(out[0].reliable, c.reliable);
  }
  EXPECT_FALSE(s.send_message(30, 5));
  EXPECT_FALSE(s.send_message(-1, 5));
}

// A slider dragged asks for the weather to go out every frame: at most one message leaves a
// quarter of a second, and the value the drag ends on always leaves, at its turn. What goes to
// one player (a newcomer) is not held back.
TEST_F(NetSession, TheWeatherLeavesAFewTimesASecondAndItsLastValueAlways) {
  std::int32_t clock = 10000;
  s.feedback.clock = [&clock] { return clock; };
  s.active = s.connected = true;
  float wind = 0;
  s.links.send_game_message = [&](int type, int to) {
    platform::store_le_float(s.buffer(type).data() + 16, wind);
    s.send_message(type, to);
  };
  // Two seconds of frames of 40 ms, the slider moving at each.
  for (int frame = 1; frame <= 50; ++frame) {
    clock += 40;
    wind = static_cast<float>(frame);
    s.send_game_message(net::weather, net_session::all_players);
    s.service();
  }
  EXPECT_LE(out.size(), 2000u / net_session::weather_send_interval_ms + 1);
  EXPECT_GE(out.size(), 2000u / net_session::weather_send_interval_ms - 1);
  // The drag has ended: its last value leaves once its turn comes, and then nothing more.
  for (int frame = 0; frame < 10; ++frame) {
    clock += 40;
    s.service();
  }
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(platform::load_le_float(out.back().bytes.data() + 16), 50.0f);
  const std::size_t sent = out.size();
  for (int frame = 0; frame < 10; ++frame) {
    clock += 40;
    s.service();
  }
  EXPECT_EQ(out.size(), sent);
  s.send_game_message(net::weather, 3);
  s.send_game_message(net::weather, 3);
  EXPECT_EQ(out.size(), sent + 2);
  EXPECT_EQ(out.back().destination, 3);
}

// A client counts its vehicle changes, each of which the host answers with its list; a host that
// leaves them unanswered is waited for three seconds of the frame clock, and no longer.
TEST_F(NetSession, AClientWaitsForTheAnswersToItsVehicleChangesAtMostThreeSeconds) {
  std::int32_t clock = 10000;
  s.feedback.clock = [&clock] { return clock; };
  s.active = s.connected = true;
  for (const int type : {net::vehicle_added, net::vehicle_removed, net::chat, net::vehicle_state})
    ASSERT_TRUE(s.send_message(type, net_session::all_players));
  EXPECT_EQ(s.answers_awaited, 0) << "the host answers nobody's changes";
  s.is_host = false;
  for (const int type : {net::vehicle_added, net::vehicle_removed, net::chat, net::vehicle_state})
    ASSERT_TRUE(s.send_message(type, net_session::all_players));
  EXPECT_EQ(s.answers_awaited, 2);
  const std::size_t logged = g_app.log_text.size();
  clock += net_session::answer_wait_ms - 1;
  s.service();
  EXPECT_EQ(s.answers_awaited, 2);
  clock += 1;
  s.service();
  EXPECT_EQ(s.answers_awaited, 0);
  EXPECT_NE(g_app.log_text.find("The host did not answer 2 vehicle changes of this copy", logged), std::string::npos)
      << g_app.log_text;
}

TEST_F(NetSession, StartingClearsTheBuffersAndTheTableAndSendsTheUsersRecords) {
  s.buffer(net::weather)[50] = 7;
  s.player_count = 3;
  s.players[1].port = 99;
  ASSERT_TRUE(s.start_enet());
  EXPECT_EQ(s.buffer(net::weather)[50], 0);
  EXPECT_EQ(s.player_count, 0);
  EXPECT_EQ(s.players[1].port, 0u);

  vehicle v;
  give_frames(v);
  v.vehicle_index = 4;
  v.user_controlled = 1;
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  g_scene_proxie.now_ms = 7000;
  v.record();  // not connected yet: nothing
  EXPECT_TRUE(out.empty());
  s.active = s.connected = true;
  g_scene_proxie.now_ms = 9000;
  v.record();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].destination, net_session::all_players);
  EXPECT_EQ(platform::load_le_i32(out[0].bytes.data() + 4), 4);
  EXPECT_EQ(platform::load_le_i32(out[0].bytes.data() + 8), 9000);
  // A vehicle that a peer drives never sends.
  v.net_peer = 5;
  g_scene_proxie.now_ms = 11000;
  v.record();
  EXPECT_EQ(out.size(), 1u);
  g_scene_proxie.now_ms = saved_now;
}

}  // namespace
