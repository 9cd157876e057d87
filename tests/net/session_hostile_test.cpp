// Hostile peers: a bare ENet client of the test's own against a host, and a bare ENet host
// against a client. Every malformed message (each type cut short or one byte long, an unknown
// type, a header naming a player outside the table, player tables of 0 and 25, vehicle states of
// slots -1 and 24, texts without their end) is refused with one log line; the table stays, the
// world hears nothing of it, and the session goes on.
#include <gtest/gtest.h>

#include <cstring>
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
