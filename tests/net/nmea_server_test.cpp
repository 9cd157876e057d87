// The NMEA server on 127.0.0.1, with clients of the test's own: when a client is taken and
// served, several clients at once (a stalled one never holds back a reading one, and is dropped
// in the end), a storm of quick connections, what happens when a client goes, stop and restart,
// a port in use, and a client that reads too slowly. Collections run on a clock the test moves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/d3d_app.h"
#include "net/nmea_output.h"
#include "support/loopback_client.h"
#include "support/nmea_lines.h"

namespace {

// The own vessel and `others` more, with names.
nmea_vessel_table vessels(int others) {
  nmea_vessel_table t;
  t.count = others + 1;
  t.own = 1;
  for (int i = 0; i <= others; ++i) {
    nmea_vessel& r = t.records[i];
    std::snprintf(r.name, sizeof r.name, i == 0 ? "launch" : "vessel %d", i);
    r.east = -40.05f + 0.001f * static_cast<float>(i);
    r.north = 35.04f - 0.002f * static_cast<float>(i);
    r.speed_over_ground = 3.5f * static_cast<float>(i);
    r.course_over_ground = 15.0f * static_cast<float>(i);
  }
  t.own_values.heading = 0.7f;
  t.own_values.depth = 14;
  return t;
}

// Whether the text is whole lines, each with its checksum right.
bool whole_checked_lines(const std::string& text) {
  const std::vector<std::string> lines = nmea_lines(text);
  std::size_t length = 0;
  for (const std::string& line : lines) {
    length += line.size() + 2;
    if (line.size() < 4 || (line[0] != '$' && line[0] != '!')) return false;
    if (add_nmea_checksum(line.substr(0, line.size() - 3)) != line) return false;
  }
  return length == text.size();
}

class NmeaServer : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    server_.set_switches(1 | 2 | 4);
    port_ = free_loopback_port();
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(server_.start(port_)) << g_app.log_text;
  }
  void TearDown() override {
    server_.stop();
    g_app.log_text = saved_log_;
  }

  // One collection, 500 ms after the last; each pass carries the collection's second in its own
  // vessel's speed, so that the passes can be told apart.
  nmea_server::report collect(const nmea_vessel_table* table = nullptr) {
    now_ += nmea::collection_interval_ms;
    ++collections_;
    table_.records[0].speed_over_ground = static_cast<float>(collections_);
    return server_.send_data(table ? *table : table_, now_);
  }
  // The pass the server builds next for the table.
  std::string next_pass() const {
    nmea_server model;
    model.set_switches(server_.switch_flags());
    model.ais_sequence = server_.ais_sequence;
    nmea_vessel_table t = table_;
    t.records[0].speed_over_ground = static_cast<float>(collections_ + 1);
    std::string text;
    model.build_pass(t, text);
    return text;
  }
  // Collections until the served client is found gone (its reset or end reaches the server at
  // the next collection at the latest).
  void until_client_lost() {
    int lost = 0;
    for (int i = 0; i < 3 && lost == 0; ++i) lost = collect().lost;
    ASSERT_EQ(lost, 1);
    EXPECT_FALSE(server_.has_client());
  }
  // Takes the waiting client in one collection and sends it one pass in the next: the client
  // reads exactly that pass.
  void serve(loopback_client& client) {
    ASSERT_TRUE(client.connected());
    const int before = server_.client_count();
    const nmea_server::report taken = collect();
    ASSERT_EQ(taken.accepted, 1);
    EXPECT_EQ(taken.served, before);
    const std::string expected = next_pass();
    ASSERT_EQ(collect().served, before + 1);
    client.read_until([&](const std::string& t) { return t.size() >= expected.size(); });
    EXPECT_EQ(client.text, expected) << "nothing before the pass, and the pass whole";
    client.text.clear();
  }

  nmea_server server_;
  nmea_vessel_table table_ = vessels(2);
  int port_ = 0;
  std::int32_t now_ = 1000;
  int collections_ = 0;

 private:
  std::string saved_log_;
};

TEST_F(NmeaServer, TakesAClientOnlyInACollectionAndSendsItNothingThen) {
  loopback_client client(port_);
  ASSERT_TRUE(client.connected());
  EXPECT_FALSE(server_.has_client());
  serve(client);
  EXPECT_TRUE(server_.has_client());
  EXPECT_NE(g_app.log_text.find("NMEA client connected [127.0.0.1:"), std::string::npos) << g_app.log_text;
}

// A chart program that stops reading and gpsd beside it: the reading one gets every pass, each
// whole, while the stalled one's queue fills; once that one has taken nothing for five seconds
// with its queue full (within half a minute here) it is dropped, with one line, and its place is
// free again.
TEST_F(NmeaServer, AStalledClientNeverHoldsBackAReadingOneAndIsDroppedInTheEnd) {
  table_ = vessels(22);
  server_.set_switches(127);
  loopback_client stalled(port_, 4096);
  loopback_client reading(port_);
  ASSERT_TRUE(stalled.connected() && reading.connected());
  ASSERT_EQ(collect().accepted, 2);
  const int first = collections_ + 1;
  int full_since = 0;
  for (int i = 0; i < 60 && server_.client_count() == 2; ++i) {
    const nmea_server::report r = collect();
    ASSERT_EQ(r.served + r.dropped + r.lost, 2) << "collection " << collections_;
    if (r.dropped == 1 && full_since == 0) full_since = collections_;
    ASSERT_LE(server_.pending_bytes(0), nmea::pending_limit);
    reading.read_until([&](const std::string& t) { return count_of(t, "$GPRMC") == collections_ - first + 1; },
                       std::chrono::seconds(10));
  }
  ASSERT_GT(full_since, 0) << "the stalled client's queue never filled";
  ASSERT_EQ(server_.client_count(), 1);
  // Not before five seconds (ten collections) of a full queue; the system may still take a
  // little after the queue first fills, which starts the five seconds again.
  EXPECT_GE(collections_ - full_since, 10);
  EXPECT_EQ(count_of(g_app.log_text, "(it took nothing for 5 s)"), 1) << g_app.log_text;
  EXPECT_TRUE(stalled.read_until_closed());

  // Every pass reached the reading client whole, each in its turn.
  reading.read(50);
  EXPECT_TRUE(whole_checked_lines(reading.text));
  const std::vector<std::string> lines = nmea_lines(reading.text);
  int passes = 0;
  for (const std::string& line : lines) {
    if (line.rfind("$GPRMC,", 0) != 0) continue;
    ++passes;
    EXPECT_EQ(std::stof(nmea_fields(line)[7]), static_cast<float>(first - 1 + passes)) << line;
  }
  EXPECT_EQ(passes, collections_ - first + 1);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(passes) * (9 + 22 * 3));

  // The free place takes a new client.
  loopback_client next(port_);
  reading.text.clear();
  serve(next);
}

// Past the few places a client is closed at once and the log says why; the others are served.
TEST_F(NmeaServer, AClientPastTheLastPlaceIsClosedAtOnce) {
  std::vector<std::unique_ptr<loopback_client>> clients;
  for (int i = 0; i <= nmea::max_clients; ++i) clients.push_back(std::make_unique<loopback_client>(port_));
  EXPECT_EQ(collect().accepted, nmea::max_clients);
  EXPECT_EQ(server_.client_count(), nmea::max_clients);
  EXPECT_TRUE(clients.back()->read_until_closed());
  EXPECT_TRUE(clients.back()->text.empty());
  EXPECT_NE(g_app.log_text.find("refused: 4 clients are served"), std::string::npos) << g_app.log_text;
  EXPECT_EQ(collect().served, nmea::max_clients);
  for (int i = 0; i < nmea::max_clients; ++i)
    EXPECT_TRUE(clients[static_cast<std::size_t>(i)]->read_until([](const std::string& t) { return count_of(t, "\r\n") > 0; }));
}

// Connections that come and go faster than the collections (closed or reset) leave no client
// behind, tell the log a few lines a minute, and a chart program that comes after them is
// served within a second: taken at the next collection, its first pass at the one after.
TEST_F(NmeaServer, AStormOfQuickConnectionsLeavesTheOutputServing) {
  struct sigaction plain {}, saved {};
  plain.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &plain, &saved), 0);
  std::atomic<bool> done{false}, stop{false};
  std::atomic<int> made{0};
  std::thread storm([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      loopback_client c(port_);
      if (c.connected()) ++made;
      if (i % 2) c.reset();
    }
    done = true;
  });
  const std::int32_t start = now_;
  // A server that takes them too slowly leaves the storm waiting in the listen queue.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < limit) {
    collect();
    std::this_thread::yield();
  }
  stop = true;
  while (!done) collect();
  storm.join();
  EXPECT_EQ(made, 200);
  const int minutes = (now_ - start) / 60000 + 1;

  loopback_client chart(port_);
  ASSERT_TRUE(chart.connected());
  const nmea_server::report taken = collect();
  EXPECT_EQ(taken.accepted, 1);
  EXPECT_EQ(server_.client_count(), 1) << "a connection of the storm was left as a client";
  const std::string expected = next_pass();
  EXPECT_EQ(collect().served, 1);
  EXPECT_TRUE(chart.read_until([&](const std::string& t) { return t.size() >= expected.size(); }));
  EXPECT_EQ(chart.text, expected);
  // A few lines a minute, and one a minute to say how many were left out.
  EXPECT_LE(count_of(g_app.log_text, "NMEA client"), (minutes + 1) * (nmea::client_lines_per_minute + 1))
      << g_app.log_text;
  ::sigaction(SIGPIPE, &saved, nullptr);
}

TEST_F(NmeaServer, ServesAClientThatComesBackAgain) {
  // No SIGPIPE handler: a send that raised it would end the test program.
  struct sigaction plain {}, saved {};
  plain.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &plain, &saved), 0);
  {
    loopback_client client(port_);
    serve(client);
    client.reset();
    until_client_lost();
    EXPECT_NE(g_app.log_text.find("NMEA client dropped [127.0.0.1:"), std::string::npos) << g_app.log_text;
  }
  {
    loopback_client client(port_);
    serve(client);
    client.close();
    until_client_lost();
    EXPECT_NE(g_app.log_text.find("(closed by the client)"), std::string::npos) << g_app.log_text;
  }
  loopback_client again(port_);
  serve(again);
  ::sigaction(SIGPIPE, &saved, nullptr);
}

// Linux would go on serving an old client of a closed listener: stop closes both.
TEST_F(NmeaServer, StopEndsTheClientTooAndTheSamePortServesAgainAtOnce) {
  loopback_client client(port_);
  serve(client);
  server_.stop();
  EXPECT_FALSE(server_.running());
  EXPECT_EQ(collect().accepted, 0);
  EXPECT_TRUE(client.read_until_closed());
  ASSERT_TRUE(server_.start(port_)) << g_app.log_text;
  loopback_client next(port_);
  serve(next);
}

TEST_F(NmeaServer, OnAPortInUseFailsAndSaysWhichAndWhy) {
  loopback_listener held;
  ASSERT_GT(held.port(), 0);
  nmea_server other;
  EXPECT_FALSE(other.start(held.port()));
  EXPECT_FALSE(other.running());
  EXPECT_EQ(other.send_data(table_, now_).accepted, 0);
  const std::string said =
      "NMEA output could not listen on port " + std::to_string(held.port()) + " (bind: Address already in use)";
  EXPECT_NE(g_app.log_text.find(said), std::string::npos) << g_app.log_text;
  // A start while running stops first: the same server moves to another port.
  const int moved = free_loopback_port();
  ASSERT_TRUE(server_.start(moved));
  EXPECT_EQ(server_.port(), moved);
  loopback_client client(moved);
  serve(client);
}

// A client that reads little (4 KiB of receive buffer, 4 KiB read every two seconds) never holds
// a collection: what it does not take waits, at most 64 KiB of it, and passes that do not fit
// are dropped whole, logged once a minute. It takes something within five seconds each time, so
// it stays. When it reads again, every line it gets is whole.
TEST_F(NmeaServer, NeverWaitsForASlowClientAndNeverCutsALine) {
  table_ = vessels(22);
  server_.set_switches(127);
  loopback_client client(port_, 4096);
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(collect().accepted, 1);
  int sent = 0, dropped = 0;
  for (int i = 0; i < 400; ++i) {
    const nmea_server::report r = collect();
    ASSERT_EQ(r.served + r.dropped, 1) << "collection " << i;
    sent += r.served, dropped += r.dropped;
    ASSERT_LE(server_.pending_bytes(), nmea::pending_limit);
    if (i % 4 == 3) client.read_some(4096);
  }
  EXPECT_GT(dropped, 0);
  EXPECT_GT(sent, 0);
  // 200 s of collections: the first drop, then at most one line a minute.
  const int said = count_of(g_app.log_text, "NMEA client reads too slowly");
  EXPECT_GE(said, 1);
  EXPECT_LE(said, 1 + 200 / 60);

  // Reading again; empty collections hand over what waits. Every pass that was not dropped
  // arrives whole: 23 vessels, 9 own lines and 3 of each other.
  const std::size_t expected = static_cast<std::size_t>(sent) * (9 + 22 * 3);
  const nmea_vessel_table nothing;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (static_cast<std::size_t>(count_of(client.text, "\r\n")) < expected && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(collect(&nothing).served, 1);
    client.read(20);
  }
  client.read(20);
  EXPECT_EQ(server_.pending_bytes(), 0u);
  EXPECT_TRUE(whole_checked_lines(client.text));
  EXPECT_EQ(nmea_lines(client.text).size(), expected);
}

}  // namespace
