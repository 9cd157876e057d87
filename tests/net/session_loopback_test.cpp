// Sessions between copies over ENet on 127.0.0.1: a client joins with its name and learns the
// table before the world; the host relays a player's messages to the others and never back; ping
// and pong; the host's closing; a join that finds nobody; a client that leaves or vanishes; a
// session opened twice; a 25th player refused; a close that a chatty peer cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>

#include "platform/byte_order.h"
#include "support/enet_peer.h"
#include "support/session_copies.h"

namespace {

using Session = session_copies;

int count_of_text(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST_F(Session, ANewcomerLearnsTheTableBeforeTheWorldAndEveryoneLearnsItsName) {
  copy& h = make("Hanna");
  copy& a = make("Arne");
  const std::uint16_t port = host(h);
  EXPECT_TRUE(h.shown("Session is active you are the host"));
  EXPECT_EQ(h.name(0), "Hanna");
  EXPECT_EQ(h.s->players[0].port, port);

  joined(h, a, port);
  EXPECT_EQ(a.received, (std::vector<int>{net::player_joined, net::player_table, net::position, net::weather,
                                          net::vehicle_list, net::route}));
  EXPECT_TRUE(a.shown("Player has connected [127.0.0.1:" + std::to_string(port) + "]"));
  ASSERT_EQ(a.s->player_count, 2);
  EXPECT_EQ(a.s->own_index, 1);
  EXPECT_EQ(a.name(0), "Hanna");
  EXPECT_EQ(a.name(1), "Arne");
  EXPECT_EQ(h.s->player_count, 2);
  ASSERT_FALSE(h.status.empty());
  EXPECT_EQ(h.status[1].rfind("Player has connected [127.0.0.1:", 0), 0u) << h.status[1];

  // A third hears of the second through the host's relay, and the second of the third.
  copy& b = make("Bea");
  joined(h, b, port);
  ASSERT_TRUE(poll([&] { return a.s->player_count == 3 && a.name(2) == "Bea"; }));
  EXPECT_EQ(b.name(1), "Arne");
  EXPECT_EQ(b.s->own_index, 2);
  EXPECT_EQ(h.name(2), "Bea");
}

TEST_F(Session, TheHostRelaysAPlayersMessagesToTheOthersButNeverBackToItsSender) {
  session_of({"Hanna", "Arne", "Bea"});
  copy &h = copies[0], &a = copies[1], &b = copies[2];
  a.received.clear(), b.received.clear(), h.received.clear();

  // A vehicle state (unreliable) and a chat line (reliable) from A.
  ASSERT_TRUE(a.s->send_message(net::vehicle_state, net_session::all_players));
  net::encode_text("Fair winds", a.s->buffer(net::chat));
  ASSERT_TRUE(a.s->send_message(net::chat, net_session::all_players));
  ASSERT_TRUE(poll([&] { return !b.states_from.empty() && b.shown("Arne - Fair winds"); }));
  EXPECT_EQ(b.states_from, std::vector<int>{1});
  EXPECT_EQ(h.states_from, std::vector<int>{1});
  EXPECT_TRUE(h.shown("Arne - Fair winds"));
  // B's own message comes back to A, so A has been served after the relay of its own.
  net::encode_text("Aye", b.s->buffer(net::chat));
  ASSERT_TRUE(b.s->send_message(net::chat, net_session::all_players));
  ASSERT_TRUE(poll([&] { return a.shown("Bea - Aye"); }));
  EXPECT_TRUE(a.states_from.empty());
  EXPECT_FALSE(a.shown("Arne - Fair winds"));
  EXPECT_EQ(a.received, std::vector<int>{net::chat});

  // What the host sends to one player reaches that player alone (a turn after the position of
  // its joining).
  clock += net_session::state_interval_ms;
  ASSERT_TRUE(h.s->send_message(net::position, 2));
  ASSERT_TRUE(poll([&] { return !b.received.empty() && b.received.back() == net::position; }));
  ASSERT_TRUE(h.s->send_message(net::position, 1));
  ASSERT_TRUE(poll([&] { return a.received.back() == net::position; }));
  EXPECT_EQ(std::count(a.received.begin(), a.received.end(), net::position), 1);
}

// A client's added or removed vehicle was made there before the host heard of it: the host
// answers that client alone with its vehicle list, whose order the client takes; the others
// hear of the change in the host's order already.
TEST_F(Session, TheHostAnswersAClientsVehicleChangeWithItsListToThatClientAlone) {
  session_of({"Hanna", "Arne", "Bea"});
  copy &h = copies[0], &a = copies[1], &b = copies[2];
  for (const int type : {net::vehicle_added, net::vehicle_removed}) {
    SCOPED_TRACE(type);
    h.received.clear(), a.received.clear(), b.received.clear();
    if (type == net::vehicle_added) std::memcpy(a.s->buffer(type).data() + 4, "sloop", 6);
    ASSERT_TRUE(a.s->send_message(type, net_session::all_players));
    ASSERT_TRUE(poll([&] { return !a.received.empty() && !b.received.empty(); }));
    for (int i = 0; i < 20; ++i) pump();
    EXPECT_EQ(h.received, std::vector<int>{type});
    EXPECT_EQ(a.received, std::vector<int>{net::vehicle_list});
    EXPECT_EQ(b.received, std::vector<int>{type});
  }
}

TEST_F(Session, APingIsAnsweredToItsSenderWhoShowsTheRoundTrip) {
  session_of({"Hanna", "Arne", "Bea"});
  copy &h = copies[0], &a = copies[1], &b = copies[2];

  clock = 200000;
  ASSERT_TRUE(a.s->send_message(net::ping_request, net_session::all_players));
  clock = 200037;
  ASSERT_TRUE(poll([&] { return a.shown("[Hanna] - Roundtrip Latency - 37 ms"); }));
  EXPECT_EQ(std::count(a.sounds.begin(), a.sounds.end(), 7), 2);  // the ping and the pong

  // The host's ping goes to everyone, and each answer is shown.
  b.status.clear();
  clock = 300000;
  ASSERT_TRUE(h.s->send_message(net::ping_request, net_session::all_players));
  clock = 300005;
  ASSERT_TRUE(poll([&] {
    return h.shown("[Arne] - Roundtrip Latency - 5 ms") && h.shown("[Bea] - Roundtrip Latency - 5 ms");
  }));
  EXPECT_TRUE(b.status.empty()) << "a ping is not relayed";
}

TEST_F(Session, TheHostsClosingEndsEveryClientsSession) {
  copy& h = make("Hanna");
  copy& a = make("Arne");
  const std::uint16_t port = host(h);
  joined(h, a, port);
  h.s->close();
  EXPECT_FALSE(h.s->active);
  EXPECT_EQ(h.s->player_count, 0);
  ASSERT_TRUE(poll([&] { return !a.s->active; }));
  EXPECT_TRUE(a.shown("Host disconnected - Session is closed"));
  EXPECT_EQ(a.s->player_count, 0);
  EXPECT_EQ(a.released, (std::vector<int>{0, 1}));
}

TEST_F(Session, AJoinThatFindsNobodyGivesUpOnTheFrameClockAfterFiveSeconds) {
  copy& c = make("Cleo");
  ASSERT_TRUE(join(c, closed_udp_port()));
  EXPECT_TRUE(c.s->active);
  EXPECT_FALSE(c.s->connected);
  clock += 5000;
  c.s->service();
  EXPECT_TRUE(c.s->active);
  EXPECT_TRUE(c.status.empty());
  clock += 1;
  c.s->service();
  EXPECT_FALSE(c.s->active);
  EXPECT_EQ(c.status, std::vector<std::string>{"Could not find session !"});
  EXPECT_EQ(c.sounds, std::vector<int>{8});
  EXPECT_EQ(c.s->bound_port(), 0);
}

// A resolver the test answers: it holds its thread until the test lets it go. Its flags are
// shared with that thread, which may outlive the test's view of it.
struct held_resolver {
  struct flags {
    std::atomic<bool> release{false}, asked{false}, found{true};
  };
  std::shared_ptr<flags> f = std::make_shared<flags>();
  std::function<bool(const std::string&, std::uint32_t&)> function() const {
    return [f = f](const std::string& name, std::uint32_t& address) {
      f->asked = true;
      while (!f->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!f->found || name != "harbour-master") return false;
      address = htonl(INADDR_LOOPBACK);
      return true;
    };
  }
};

// A host name is looked up off the frame: while the resolver is stuck the frames go on (the
// join's wait runs), and once it answers the join goes on or ends with the reason in the log.
TEST_F(Session, AHostNameIsLookedUpOffTheFrameAndTheJoinGoesOnWhenItAnswers) {
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "found" : "not found");
    copies.clear();
    g_app.log_text.clear();
    copy& h = make("Hanna");
    copy& c = make("Cleo");
    const std::uint16_t port = host(h);
    held_resolver r;
    r.f->found = found;
    c.s->resolve_host = r.function();
    ASSERT_TRUE(c.s->open(false, "Cleo", "harbour-master", std::to_string(port).c_str()));
    ASSERT_TRUE(poll_until([&] { return r.f->asked.load(); }, [] {}, 5000));
    for (int frame = 0; frame < 20; ++frame) pump();  // the stuck resolver holds no frame
    EXPECT_TRUE(c.s->active);
    EXPECT_FALSE(c.s->connected);
    EXPECT_EQ(h.s->player_count, 1);
    r.f->release = true;
    if (found) {
      ASSERT_TRUE(poll([&] { return h.s->player_count == 2 && c.s->player_count == 2; })) << g_app.log_text;
      EXPECT_EQ(h.name(1), "Cleo");
    } else {
      ASSERT_TRUE(poll([&] { return !c.s->active; }));
      EXPECT_NE(g_app.log_text.find("The address [harbour-master] could not be found"), std::string::npos)
          << g_app.log_text;
      EXPECT_EQ(c.status, std::vector<std::string>{"Could not find session !"});
    }
  }
}

// The session closed while its lookup runs waits for nothing; the answer, when it comes, is
// dropped. ENet's own resolver finds "localhost" (the hosts file).
TEST_F(Session, AClosedLookupIsDroppedAndLocalhostIsFoundByTheSystemResolver) {
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  {
    copy& c = make("Cleo");
    held_resolver r;
    c.s->resolve_host = r.function();
    ASSERT_TRUE(c.s->open(false, "Cleo", "harbour-master", std::to_string(port).c_str()));
    c.s->close();
    EXPECT_FALSE(c.s->active);
    r.f->release = true;
    for (int frame = 0; frame < 20; ++frame) pump();
    EXPECT_FALSE(c.s->active);
    EXPECT_EQ(h.s->player_count, 1);
  }
  // A system without a hosts file (a bare container) cannot name localhost at all: nothing of
  // the session to check there.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  const bool known = getaddrinfo("localhost", nullptr, &hints, &found) == 0;
  if (found) freeaddrinfo(found);
  if (!known) GTEST_SKIP() << "this system's resolver does not know localhost";
  copy& l = make("Lotte");
  ASSERT_TRUE(l.s->open(false, "Lotte", "localhost", std::to_string(port).c_str()));
  EXPECT_TRUE(poll([&] { return l.s->player_count == 2; })) << g_app.log_text;
}

TEST_F(Session, AClientThatLeavesIsTakenOutOfEveryTableAndAddressesFollow) {
  session_of({"Hanna", "Arne", "Bea", "Cleo"});
  copy &h = copies[0], &a = copies[1], &b = copies[2], &c = copies[3];

  b.s->close();
  ASSERT_TRUE(poll([&] { return h.s->player_count == 3 && a.s->player_count == 3 && c.s->player_count == 3; }));
  EXPECT_TRUE(h.shown("Bea has disconnected"));
  EXPECT_EQ(h.released, std::vector<int>{2});
  for (copy* x : {&h, &a, &c}) {
    EXPECT_EQ(x->name(1), "Arne");
    EXPECT_EQ(x->name(2), "Cleo");
    EXPECT_EQ(x->s->players[3].address, 0u);
  }
  EXPECT_TRUE(a.shown("Bea has disconnected"));
  EXPECT_EQ(c.s->own_index, 2);

  // Player 2 is Cleo now: what is addressed to it and the relay's skip follow the table.
  c.received.clear(), a.received.clear();
  clock += net_session::state_interval_ms;  // a turn after the position of its joining
  ASSERT_TRUE(h.s->send_message(net::position, 2));
  ASSERT_TRUE(poll([&] { return !c.received.empty(); }));
  net::encode_text("Still here", c.s->buffer(net::chat));
  ASSERT_TRUE(c.s->send_message(net::chat, net_session::all_players));
  ASSERT_TRUE(poll([&] { return a.shown("Cleo - Still here"); }));
  EXPECT_EQ(a.received, std::vector<int>{net::chat});
  EXPECT_EQ(c.received, std::vector<int>{net::position});
}

TEST_F(Session, APeerThatVanishesIsDroppedAfterItsTimeoutAndItsVehiclesGoLocal) {
  copy& h = make("Hanna");
  copy& a = make("Arne");
  h.s->peer_timeout_ms = 500;
  const std::uint16_t port = host(h);
  joined(h, a, port);
  a.s.reset();  // gone without a word
  ASSERT_TRUE(poll([&] { return h.s->player_count == 1; }, 10000));
  EXPECT_TRUE(h.shown("Arne has disconnected"));
  EXPECT_EQ(h.released, std::vector<int>{1});

  // A host that vanishes ends its clients' sessions the same way.
  copy& b = make("Bea");
  b.s->peer_timeout_ms = 500;
  joined(h, b, port);
  h.s.reset();
  ASSERT_TRUE(poll([&] { return !b.s->active; }, 10000));
  EXPECT_TRUE(b.shown("Host disconnected - Session is closed"));
  EXPECT_EQ(b.released, (std::vector<int>{0, 1}));
}

TEST_F(Session, OpeningAgainStartsFromClearedBuffersAndAnEmptyTable) {
  copy& h = make("Hanna");
  copy& a = make("Arne");
  const std::uint16_t port = host(h);
  joined(h, a, port);
  h.s->buffer(net::weather)[20] = 7;
  // Opened again while open: the first session is closed, its players told.
  ASSERT_NE(host(h), 0);
  EXPECT_EQ(h.s->player_count, 1);
  EXPECT_EQ(h.s->players[1].address, 0u);
  EXPECT_EQ(h.s->buffer(net::weather)[20], 0);
  ASSERT_TRUE(poll([&] { return !a.s->active; }));
  EXPECT_TRUE(a.shown("Host disconnected - Session is closed"));
}

TEST_F(Session, AConnectionPastTwentyFourPlayersIsDisconnectedAtOnce) {
  copy& h = make("Hanna");
  h.s->peers_per_address = net_session::peer_limit;  // all of them come from 127.0.0.1
  const std::uint16_t port = host(h);
  std::deque<enet_peer> peers;
  for (int i = 1; i < net::max_players; ++i) raw.push_back(&peers.emplace_back(enet_peer::client_of(port)));
  ASSERT_TRUE(poll([&] { return h.s->player_count == net::max_players; }, 10000));
  enet_peer& last = peers.emplace_back(enet_peer::client_of(port));
  raw.push_back(&last);
  ASSERT_TRUE(poll([&] { return last.disconnected; }));
  EXPECT_NE(g_app.log_text.find("was refused: the session has 24 players"), std::string::npos) << g_app.log_text;
  EXPECT_EQ(h.s->player_count, net::max_players);
  // One frame takes what all 23 sent: a frame that took one event would leave the rest behind.
  std::vector<std::uint8_t> state(net::message_size(net::vehicle_state), 0);
  platform::store_le32(state.data(), net::make_header(net::vehicle_state, 0));
  for (std::size_t i = 0; i + 1 < peers.size(); ++i) peers[i].send(state, false);
  h.s->service();
  EXPECT_EQ(h.states_from.size(), peers.size() - 1);
  // Everyone in the table still hears the host. Pings go unreliably, and ENet's throttle drops
  // some on a loaded machine: the host pings again until each peer got one. The ping need not be
  // the last message a peer got: the host's relays of the others' states may follow it.
  const auto heard_ping = [](const enet_peer& p) {
    return std::any_of(p.received.begin(), p.received.end(), [](const std::vector<std::uint8_t>& m) {
      return m.size() >= 4 && net::header_type(platform::load_le32(m.data())) == net::ping_request;
    });
  };
  auto next_ping = std::chrono::steady_clock::now();
  ASSERT_TRUE(poll(
      [&] {
        if (std::chrono::steady_clock::now() >= next_ping) {
          EXPECT_TRUE(h.s->send_message(net::ping_request, net_session::all_players));
          next_ping = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        }
        for (std::size_t i = 0; i + 1 < peers.size(); ++i)
          if (!heard_ping(peers[i])) return false;
        return true;
      },
      10000));
}

TEST_F(Session, AChattyPeerCannotHoldTheClose) {
  copy& h = make("Hanna");
  h.s->close_quiet_ms = 300;
  h.s->close_limit_ms = 900;
  const std::uint16_t port = host(h);
  enet_peer chatter = enet_peer::client_of(port);
  raw.push_back(&chatter);
  ASSERT_TRUE(poll([&] { return h.s->player_count == 2 && chatter.connected; }));
  raw.clear();
  // The peer keeps talking on a thread of its own, through the close and after it.
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread talk([&] {
    const std::uint8_t ping[4] = {net::ping_request, 0, 0, 0};
    while (!stop) {
      chatter.send(ping, false);
      chatter.pump();
      ++sent;
      std::this_thread::yield();
    }
  });
  // On a loaded machine the thread may not have run yet: the close starts once it talks.
  ASSERT_TRUE(poll([&] { return sent > 0; }));
  const int before = sent;
  const auto start = std::chrono::steady_clock::now();
  h.s->close();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const int during = sent - before;
  stop = true;
  talk.join();
  EXPECT_FALSE(h.s->active);
  EXPECT_GT(during, 0) << "the peer was quiet: the close had nothing to hold it";
  // The limit and a little for the last wait's return and a busy machine; the quiet spell alone
  // would never end.
  EXPECT_GE(took.count(), h.s->close_limit_ms - 50);
  EXPECT_LT(took.count(), h.s->close_limit_ms + 500);
}

// With the session's own time-outs a host that stops answering is noticed by its client, and a
// client that stops answering by its host, within ten seconds of its silence.
TEST_F(Session, ASilentHostOrClientIsDroppedWithinTenSeconds) {
  enet_peer silent_host = enet_peer::host();
  raw.push_back(&silent_host);
  copy& c = make("Cleo");
  ASSERT_TRUE(join(c, silent_host.port()));
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  enet_peer silent_client = enet_peer::client_of(port);
  raw.push_back(&silent_client);
  ASSERT_TRUE(poll([&] { return c.s->connected && silent_host.connected && h.s->player_count == 2; }));
  raw.clear();
  // Both are slow copies at first (a frame every 300 ms: ENet's retries grow with the time they
  // take to answer), then they answer nothing.
  auto last_served = std::chrono::steady_clock::now();
  const auto warm = last_served + std::chrono::seconds(3);
  int sends = 0;
  poll(
      [&] {
        if (std::chrono::steady_clock::now() - last_served > std::chrono::milliseconds(300)) {
          silent_host.pump();
          silent_client.pump();
          last_served = std::chrono::steady_clock::now();
          h.s->send_message(net::position, 1);
          net::encode_text("Anyone there?", c.s->buffer(net::chat));
          c.s->send_message(net::chat, net_session::all_players);
          ++sends;
        }
        return std::chrono::steady_clock::now() > warm;
      },
      4000);
  ASSERT_GT(sends, 5);
  ASSERT_TRUE(c.s->active && h.s->player_count == 2) << "dropped while it still answered";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(poll([&] { return !c.s->active && h.s->player_count == 1; }, 10000))
      << "client active " << c.s->active << ", host's players " << h.s->player_count;
  std::printf("both silences noticed after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  EXPECT_TRUE(c.shown("Host disconnected - Session is closed"));
  EXPECT_TRUE(h.shown("New Player has disconnected"));
}

// A copy held for a few seconds (a frame that loads a vehicle or a scenery) answers nothing
// meanwhile: the host keeps it, and it hears what the host sent once it answers again.
TEST_F(Session, APeerHeldForAFewSecondsStaysInTheSession) {
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  enet_peer held = enet_peer::client_of(port);
  raw.push_back(&held);
  ASSERT_TRUE(poll([&] { return held.connected && h.s->player_count == 2; }));
  raw.clear();
  held.received.clear();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5500);
  auto last_sent = std::chrono::steady_clock::time_point{};
  poll(
      [&] {
        if (std::chrono::steady_clock::now() - last_sent > std::chrono::milliseconds(300)) {
          last_sent = std::chrono::steady_clock::now();
          h.s->send_message(net::position, 1);
        }
        return std::chrono::steady_clock::now() > until;
      },
      8000);
  raw.push_back(&held);
  ASSERT_TRUE(poll([&] { return !held.received.empty(); }));
  EXPECT_FALSE(held.disconnected);
  EXPECT_EQ(h.s->player_count, 2);
  EXPECT_FALSE(h.shown("New Player has disconnected"));
}

// A packet far past the largest message is refused by ENet before it is put together: the
// session's decoder never sees it (nothing refused, nothing handed on) and the session goes on.
TEST_F(Session, APacketPastTheLargestMessageNeverReachesTheDecoder) {
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  enet_peer big = enet_peer::client_of(port);
  enet_peer other = enet_peer::client_of(port);
  raw.push_back(&big);
  raw.push_back(&other);
  ASSERT_TRUE(poll([&] { return big.connected && other.connected && h.s->player_count == 3; }));
  h.received.clear();
  std::vector<std::uint8_t> huge(64 * 1024, 0);
  platform::store_le32(huge.data(), net::make_header(net::chat, 0));
  big.send(huge);
  std::vector<std::uint8_t> chat(net::message_size(net::chat), 0);
  platform::store_le32(chat.data(), net::make_header(net::chat, 0));
  std::memcpy(chat.data() + 4, "Still here", 11);
  other.send(chat);
  // Long enough for the packet to be put together and handed on many times over.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  ASSERT_TRUE(poll([&] { return h.shown("New Player - Still here") && std::chrono::steady_clock::now() > until; }));
  EXPECT_EQ(refusals(), 0) << g_app.log_text;
  EXPECT_EQ(h.received, std::vector<int>{net::chat});
  EXPECT_TRUE(h.s->active);
  EXPECT_EQ(h.s->player_count, 3);
}

// A few connections are taken from one address; the next from it is not answered.
TEST_F(Session, APastTheFewConnectionsOfOneAddressIsNotTaken) {
  copy& h = make("Hanna");
  const std::uint16_t port = host(h);
  std::deque<enet_peer> peers;
  for (int i = 0; i < h.s->peers_per_address; ++i) raw.push_back(&peers.emplace_back(enet_peer::client_of(port)));
  ASSERT_TRUE(poll([&] { return h.s->player_count == 1 + h.s->peers_per_address; }));
  enet_peer& one_more = peers.emplace_back(enet_peer::client_of(port));
  raw.push_back(&one_more);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  EXPECT_FALSE(poll([&] { return one_more.connected || std::chrono::steady_clock::now() > until; }) &&
               one_more.connected);
  EXPECT_EQ(h.s->player_count, 1 + h.s->peers_per_address);
}

// The log tells what happened to the session, as the status line does.
TEST_F(Session, TheLogTellsOfOpeningJoiningLeavingAndALostHost) {
  g_app.log_text.clear();
  copy& h = make("Hanna");
  copy& a = make("Arne");
  copy& b = make("Bea");
  const std::uint16_t port = host(h);
  joined(h, a, port);
  joined(h, b, port);
  b.s->close();
  ASSERT_TRUE(poll([&] { return h.s->player_count == 2 && a.s->player_count == 2; }));
  h.s->close();
  ASSERT_TRUE(poll([&] { return !a.s->active; }));
  copy& c = make("Cleo");
  ASSERT_TRUE(join(c, closed_udp_port()));
  clock += net_session::join_wait_ms + 1;
  c.s->service();
  const std::string& log = g_app.log_text;
  for (const std::string& line :
       {"Session is active you are the host [port " + std::to_string(port) + "]",
        "Player has connected [127.0.0.1:" + std::to_string(port) + "]", std::string("Player has connected [127.0.0.1:"),
        std::string("Bea has disconnected"), std::string("Host disconnected - Session is closed"),
        std::string("Session closed"), std::string("Could not find session !")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // Bea's departure is told by the host and by the other client.
  EXPECT_EQ(count_of_text(log, "Bea has disconnected"), 2) << log;
}

}  // namespace
