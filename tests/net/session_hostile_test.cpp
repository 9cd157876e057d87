// Hostile peers: a bare ENet client of the test's own against a host, and a bare ENet host
// against a client. Every malformed message (each type cut short or one byte long, an unknown
// type, a header naming a player outside the table, player tables of 0 and 25, vehicle states of
// slots -1 and 24, texts without their end) is refused with one log line; the table stays, the
// world hears nothing of it, and the session goes on. A flood of valid messages reaches the world
// (and the other players) a few at a time: the last position, weather and route of a sender in
// its turn, and a few vehicle changes a second, one a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "support/enet_peer.h"
#include "support/session_copies.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// A message of a type's size, the header (type, sender) written, the rest `fill`.
bytes message(int type, int sender = 0, std::uint8_t fill = 0) {
  bytes b(net::message_size(type), fill);
  platform::store_le32(b.data(), net::make_header(type, sender));
  return b;
}

struct hostile {
  std::string what;
  bytes b;
};

// The malformed messages both sides must refuse.
std::vector<hostile> hostile_messages() {
  std::vector<hostile> out;
  for (int type = net::chat; type <= net::session_closing; ++type) {
    bytes cut = message(type);
    cut.pop_back();
    out.push_back({"type " + std::to_string(type) + " cut short", cut});
    out.push_back({"type " + std::to_string(type) + " one byte long", bytes{static_cast<std::uint8_t>(type)}});
  }
  out.push_back({"type 99", bytes{99, 0, 0, 0}});
  bytes named = message(net::chat, 30);
  std::memcpy(named.data() + 4, "hi", 3);
  out.push_back({"a header naming player 30", named});
  for (const int count : {0, 25}) {
    bytes table = message(net::player_table);
    platform::store_le_i32(table.data() + 4, count);
    out.push_back({"a table of " + std::to_string(count) + " players", table});
  }
  for (const int slot : {-1, 24}) {
    bytes state = message(net::vehicle_state);
    platform::store_le_i32(state.data() + 4, slot);
    out.push_back({"a state of slot " + std::to_string(slot), state});
  }
  for (const int type : {net::chat, net::player_name}) out.push_back({"a text without its end", message(type, 0, 'a')});
  return out;
}

class HostileSession : public session_copies {
 protected:
  // Each malformed message from `sender`, then a ping whose answer shows that it was taken:
  // one refusal line for each, the table as it was and nothing handed to the world.
  void refuse_all(enet_peer& sender, copy& target, const std::function<bool()>& answered) {
    const net::player_entry before[2] = {target.s->players[0], target.s->players[1]};
    const int count = target.s->player_count;
    for (const hostile& h : hostile_messages()) {
      SCOPED_TRACE(h.what);
      clock += 60001;  // past the one-line-a-minute gate
      const int lines = refusals();
      sender.received.clear();
      sender.send(h.b);
      sender.send(message(net::ping_request));
      ASSERT_TRUE(poll(answered));
      EXPECT_EQ(refusals(), lines + 1) << g_app.log_text;
      EXPECT_TRUE(target.s->active);
      EXPECT_EQ(target.s->player_count, count);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(target.s->players[i].address, before[i].address);
        EXPECT_STREQ(target.s->players[i].name, before[i].name);
      }
      EXPECT_TRUE(target.received.empty());
      EXPECT_TRUE(target.states_from.empty());
    }
  }
  static bool answered_ping(const enet_peer& p) {
    for (const bytes& b : p.received)
      if (b.size() == 4 && net::header_type(platform::load_le32(b.data())) == net::ping_answer) return true;
    return false;
  }
};

TEST_F(HostileSession, AHostRefusesEveryMalformedMessageAndGoesOn) {
  copy& h = make("Hanna");
  enet_peer r = enet_peer::client_of(host(h));
  raw.push_back(&r);
  ASSERT_TRUE(poll([&] { return r.connected && h.s->player_count == 2; }));
  h.received.clear();
  refuse_all(r, h, [&] { return answered_ping(r); });

  bytes hello = message(net::player_name);
  std::memcpy(hello.data() + 4, "Rex", 4);
  r.send(hello);
  bytes chat = message(net::chat);
  std::memcpy(chat.data() + 4, "Ahoy", 5);
  r.send(chat);
  ASSERT_TRUE(poll([&] { return h.shown("Rex - Ahoy"); }));
  EXPECT_EQ(h.name(1), "Rex");
}

struct flood_case {
  const char* name;
  int type;
  std::function<void(bytes&, int)> fill;  // the n-th message's payload
};

// A client's burst of one kind, sent faster than any frame: the host's world and the other
// client take the kind's last message once a turn (state kinds) or a few a second, one a frame
// (vehicle changes, the rest refused with one line; the sender gets the host's list for each
// taken and for a few more).
TEST_F(HostileSession, AFloodOfValidMessagesReachesTheWorldAFewAtATime) {
  const flood_case floods[] = {
      {"weather", net::weather, [](bytes& b, int n) { platform::store_le_float(b.data() + 16, static_cast<float>(n) / 10); }},
      {"position", net::position, [](bytes& b, int n) { platform::store_le_float(b.data() + 4, static_cast<float>(n) / 100); }},
      {"route", net::route, [](bytes& b, int n) { platform::store_le_i32(b.data() + 4, n % 60); }},
      {"added vehicle", net::vehicle_added, [](bytes& b, int) { std::memcpy(b.data() + 4, "launch", 7); }},
      {"removed vehicle", net::vehicle_removed, [](bytes& b, int) { platform::store_le_i32(b.data() + 4, 0); }},
  };
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  copy& other = make("Olga");
  joined(h, other, port);
  enet_peer r = enet_peer::client_of(port);
  raw.push_back(&r);
  ASSERT_TRUE(poll([&] { return r.connected && h.s->player_count == 3 && other.s->player_count == 3; }));
  for (const flood_case& f : floods) {
    SCOPED_TRACE(f.name);
    clock += 60001;  // past the one-line-a-minute gate
    h.received.clear(), other.received.clear(), r.received.clear();
    const int lines = refusals();
    constexpr int burst = 50;
    for (int n = 1; n <= burst; ++n) {
      bytes b = message(f.type);
      f.fill(b, n);
      r.send(b);
    }
    r.send(message(net::ping_request));
    // Frame by frame until the ping is answered: everything before it was taken.
    std::vector<std::size_t> per_frame;
    ASSERT_TRUE(poll([&] {
      const std::size_t before = h.received.size();
      h.s->service();
      per_frame.push_back(h.received.size() - before);
      return answered_ping(r);
    }));
    for (std::size_t n : per_frame) EXPECT_LE(n, 1u) << "one a frame";
    const bool state = f.type == net::weather || f.type == net::position || f.type == net::route;
    if (state) {
      // At most one came at once (the last of what had come by then); the last of the burst
      // comes at its turn, with its values, to the host's world and the other player's.
      EXPECT_EQ(h.received, std::vector<int>{f.type});
      clock += net_session::state_interval_ms;
      bytes last = message(f.type);
      f.fill(last, burst);
      const auto holds_last = [&](copy& c) {
        const auto held = c.s->buffer(f.type);
        return std::equal(last.begin() + 4, last.end(), held.begin() + 4);
      };
      ASSERT_TRUE(poll([&] { return holds_last(h) && holds_last(other); }));
      for (int i = 0; i < 20; ++i) pump();
      EXPECT_LE(h.received.size(), 2u);
      EXPECT_EQ(other.received.size(), h.received.size());
      EXPECT_EQ(refusals(), lines);
    } else {
      // A second of the clock: the few of that second, the rest refused once in the log.
      ASSERT_TRUE(poll([&] { return static_cast<int>(h.received.size()) == net_session::vehicle_changes_per_second; }));
      EXPECT_EQ(refusals(), lines + 1) << g_app.log_text;
      EXPECT_NE(g_app.log_text.find("more vehicle changes in a second than a player makes"), std::string::npos);
      ASSERT_TRUE(poll([&] { return static_cast<int>(other.received.size()) == net_session::vehicle_changes_per_second; }));
      clock += 1000;
      for (int i = 0; i < 20; ++i) pump();
      EXPECT_EQ(static_cast<int>(h.received.size()), net_session::vehicle_changes_per_second) << "the rest went";
      // Each change taken is answered with the host's list, and a bounded few of those refused:
      // the sender made them already.
      const auto lists = [&] {
        return std::count_if(r.received.begin(), r.received.end(), [](const bytes& m) {
          return m.size() >= 4 && net::header_type(platform::load_le32(m.data())) == net::vehicle_list;
        });
      };
      constexpr int answers = net_session::vehicle_changes_per_second + net_session::answered_refusals_per_second;
      ASSERT_TRUE(poll([&] { return lists() >= answers; }));
      for (int i = 0; i < 20; ++i) pump();
      EXPECT_EQ(lists(), answers);
    }
    EXPECT_EQ(std::count(other.received.begin(), other.received.end(), f.type), static_cast<long>(other.received.size()));
  }
}

TEST_F(HostileSession, AClientRefusesEveryMalformedMessageAndGoesOn) {
  enet_peer r = enet_peer::host();
  raw.push_back(&r);
  copy& c = make("Cleo");
  ASSERT_TRUE(join(c, r.port()));
  ASSERT_TRUE(poll([&] { return r.connected && c.s->connected && !r.received.empty(); }));
  // The hello came; the table makes the client player 1 of two.
  EXPECT_EQ(net::header_type(platform::load_le32(r.received[0].data())), net::player_name);
  bytes table = message(net::player_table);
  platform::store_le_i32(table.data() + 4, 2);
  std::memcpy(table.data() + 8 + 8, "Rex", 4);
  r.send(table);
  ASSERT_TRUE(poll([&] { return c.s->player_count == 2 && c.name(0) == "Rex"; }));
  c.received.clear();
  refuse_all(r, c, [&] { return answered_ping(r); });

  bytes chat = message(net::chat);
  std::memcpy(chat.data() + 4, "Ahoy", 5);
  r.send(chat);
  ASSERT_TRUE(poll([&] { return c.shown("Rex - Ahoy"); }));
}

}  // namespace
