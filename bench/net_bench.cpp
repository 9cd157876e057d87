// The session's hot paths: the encoding and the decoding of each message type (a fixed-size copy
// either way, each field checked on the way in), and one frame's service on a host whose 23
// players on 127.0.0.1 have each sent one vehicle state: 23 received and checked, each relayed to
// the 22 others, all of it sent before the frame goes on.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "net/game_messages.h"
#include "net/net_session.h"
#include "platform/byte_order.h"

namespace {

// Times the checking of messages, their encoding, and one service call of a host, with a single
// builder supplying well-formed messages to the first two. Those two take the message type as the
// benchmark argument and build their input before the loop. The host run opens a net_session,
// joins bare ENet clients by servicing both sides in turn, then lets each client send one state
// off the clock before it times host.service(). A callback counts the states that decode, and
// their average becomes a counter.
std::vector<std::uint8_t> valid_message(int type) {
  std::vector<std::uint8_t> b(net::message_size(type), 0);
  platform::store_le32(b.data(), net::make_header(type, 0));
  switch (type) {
    case net::chat:
    // The header takes the first four bytes, so the body begins at 4. The 11 bytes are ten
    // characters and the closing zero.
    case net::player_name: std::memcpy(b.data() + 4, "Fair winds", 11); break;
    // Counts are set to their maximum here and in the lists below, so the fullest message is
    // measured; the points themselves stay zero.
    case net::route: platform::store_le_i32(b.data() + 4, net::max_route_points); break;
    case net::vehicle_list:
      platform::store_le_i32(b.data() + 4, net::max_vehicles);
      // Entries are 40 bytes apart after the header and the count: entry 2 starts at 8 + 80 = 88.
      for (int i = 0; i < net::max_vehicles; ++i) std::memcpy(b.data() + 8 + 40 * i, "launch", 7);
      break;
    case net::vehicle_added: std::memcpy(b.data() + 4, "launch", 7); break;
    case net::player_table: platform::store_le_i32(b.data() + 4, net::max_players); break;
    default: break;
  }
  return b;
}

// Decoding: the checks every received message passes.
void BM_Decode(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const auto b = valid_message(type);
  for (auto _ : state) {
    const char* why = net::check_message(type, b);
    benchmark::DoNotOptimize(why);
  }
}
BENCHMARK(BM_Decode)->DenseRange(net::chat, net::session_closing);

// Encoding: a decoded message written back into a type's buffer.
void BM_Encode(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const auto in = valid_message(type);
  std::vector<std::uint8_t> out(in.size(), 0);
  // std::get throws if a decoder returned its other alternative, so a rejected message ends the
  // run before timing starts. All five are decoded whatever the type, which keeps this work out of
  // the loop.
  const auto text = std::get<net::text_message>(net::decode_text(valid_message(net::chat)));
  const auto weather = std::get<net::weather_message>(net::decode_weather(valid_message(net::weather)));
  const auto route = std::get<net::route_message>(net::decode_route(valid_message(net::route)));
  const auto list = std::get<net::vehicle_list_message>(net::decode_vehicle_list(valid_message(net::vehicle_list)));
  const auto table = std::get<net::player_table_message>(net::decode_player_table(valid_message(net::player_table)));
  const replay_record record{};
  for (auto _ : state) {
    switch (type) {
      case net::chat:
      case net::player_name: net::encode_text(text.text, out); break;
      case net::position: net::encode_position({1, 2, 3}, out); break;
      case net::weather: net::encode_weather(weather, out); break;
      case net::route: net::encode_route(route, out); break;
      case net::vehicle_list: net::encode_vehicle_list(list, out); break;
      case net::vehicle_added: net::encode_vehicle_added(list.vehicles[0], out); break;
      case net::vehicle_removed: net::encode_vehicle_removed(3, out); break;
      case net::vehicle_state: net::encode_vehicle_state(3, record, out); break;
      case net::player_joined:
      case net::player_left: net::encode_player({1, 2, 3}, out); break;
      case net::player_table: net::encode_player_table(table, out); break;
      default: platform::store_le32(out.data(), net::make_header(type, 0)); break;  // the header alone
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the bytes in out as read, so that repeated identical writes are not
    // dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Encode)->DenseRange(net::chat, net::session_closing);

// A player of the session: a bare ENet client on 127.0.0.1.
struct player {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  ~player() {
    // The peer belongs to the host's own storage and goes with it; host is null when its creation
    // failed.
    if (host) enet_host_destroy(host);
  }
  // A timeout of 0 handles what is waiting and returns at once. Received packets belong to the
  // caller, so each relayed state has to be destroyed here or memory would grow with every frame.
  void pump() {
    ENetEvent e;
    while (enet_host_service(host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
};

void BM_HostFrameWith23Players(benchmark::State& state) {
  net_session host;
  host.feedback = {};
  int states = 0;
  // Reads the message from the host's buffer for this type and counts it only if it decodes, so
  // the counter reflects usable states and not mere arrivals.
  host.links.on_vehicle_state = [&host, &states](int) {
    const auto b = host.buffer(net::vehicle_state);
    const auto d = net::decode_vehicle_state(std::span<const std::uint8_t>(b.data(), b.size()), net::max_vehicles);
    states += std::holds_alternative<net::vehicle_state_message>(d) ? 1 : 0;
  };
  if (!host.open(true, "Host", nullptr, "0")) {
    state.SkipWithError("the host could not open");
    return;
  }
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = host.bound_port();
  std::vector<std::unique_ptr<player>> players;
  // Starts at 1 because the host itself fills one of the max_players places.
  for (int i = 1; i < net::max_players; ++i) {
    auto p = std::make_unique<player>();
    p->host = enet_host_create(nullptr, 1, 2, 0, 0);
    p->peer = p->host ? enet_host_connect(p->host, &address, 2, 0) : nullptr;
    if (!p->peer) {
      state.SkipWithError("a player could not connect");
      return;
    }
    players.push_back(std::move(p));
  }
  // One thread plays both ends, so they take turns to let the connection handshakes advance. The
  // limit on rounds turns a join that never completes into an error instead of a hang.
  for (int round = 0; round < 100000 && host.player_count < net::max_players; ++round) {
    host.service();
    for (auto& p : players) p->pump();
  }
  if (host.player_count < net::max_players) {
    state.SkipWithError("the players did not all join");
    return;
  }
  std::vector<std::uint8_t> message(net::message_size(net::vehicle_state), 0);
  platform::store_le32(message.data(), net::make_header(net::vehicle_state, 0));
  std::int64_t taken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& p : players) {
      // Clears the relays of the previous frame first, off the clock.
      p->pump();
      // ENet copies the bytes, so one message buffer serves all the players. Flag 0 makes the
      // packet unreliable: a lost one is not sent again.
      ENetPacket* packet = enet_packet_create(message.data(), message.size(), 0);
      enet_peer_send(p->peer, 0, packet);
      // Sending only queues the packet; the flush puts it on the socket now, so that it can be
      // waiting when the timed service call begins.
      enet_host_flush(p->host);
    }
    // Reset each frame, since the callback keeps adding and taken sums the frames.
    states = 0;
    state.ResumeTiming();
    host.service();
    state.PauseTiming();
    taken += states;
    state.ResumeTiming();
  }
  // Comes to 23 when every player's state is received and decoded in each frame; a lower figure
  // means the timed call did less work.
  state.counters["states_per_frame"] =
      benchmark::Counter(static_cast<double>(taken) / static_cast<double>(state.iterations()));
  host.close_quiet_ms = 0;
  host.close();
}
BENCHMARK(BM_HostFrameWith23Players)->Unit(benchmark::kMicrosecond);

}  // namespace
