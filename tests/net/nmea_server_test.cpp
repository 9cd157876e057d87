// The NMEA server on 127.0.0.1, with clients of the test's own: when a client is taken and
// served, what happens when it goes, stop and restart, a port in use, and a client that reads
// too slowly. Collections run on a clock the test moves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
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

  // One collection, 500 ms after the last.
  nmea_server::outcome collect(const nmea_vessel_table* table = nullptr) {
    now_ += nmea::collection_interval_ms;
    return server_.send_data(table ? *table : table_, now_);
  }
  // The pass the server builds next for the table.
  std::string next_pass() const {
    nmea_server model;
    model.set_switches(server_.switch_flags());
    model.ais_sequence = server_.ais_sequence;
    std::string text;
    model.build_pass(table_, text);
    return text;
  }
  // Collections until the served client is found gone (its reset or end reaches the server's
  // second send at the latest).
  void until_client_lost() {
    nmea_server::outcome o = nmea_server::outcome::sent;
    for (int i = 0; i < 5 && o == nmea_server::outcome::sent; ++i) o = collect();
    ASSERT_EQ(o, nmea_server::outcome::client_lost);
    EXPECT_FALSE(server_.has_client());
  }
  // Takes the waiting client in one collection and sends it one pass in the next: the client
  // reads exactly that pass.
  void serve(loopback_client& client) {
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(collect(), nmea_server::outcome::accepted);
    const std::string expected = next_pass();
    ASSERT_EQ(collect(), nmea_server::outcome::sent);
    client.read_until([&](const std::string& t) { return t.size() >= expected.size(); });
    EXPECT_EQ(client.text, expected) << "nothing before the pass, and the pass whole";
    client.text.clear();
  }

  nmea_server server_;
  nmea_vessel_table table_ = vessels(2);
  int port_ = 0;
  std::int32_t now_ = 1000;

 private:
  std::string saved_log_;
};

TEST_F(NmeaServer, TakesAClientOnlyInACollectionAndSendsItNothingThen) {
  loopback_client client(port_);
  ASSERT_TRUE(client.connected());
  EXPECT_FALSE(server_.has_client());
  serve(client);
  EXPECT_TRUE(server_.has_client());
  EXPECT_NE(g_app.log_text.find("NMEA client connected"), std::string::npos);
}

TEST_F(NmeaServer, KeepsASecondClientWaitingUntilTheFirstFails) {
  loopback_client first(port_);
  serve(first);
  loopback_client second(port_);
  ASSERT_TRUE(second.connected());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(collect(), nmea_server::outcome::sent);
  first.read_until([](const std::string& t) { return count_of(t, "$GPRMC") == 3; });
  second.read(0);
  EXPECT_EQ(second.text, "") << "the first client had three passes by now";
  first.close();
  until_client_lost();
  serve(second);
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
    EXPECT_NE(g_app.log_text.find("NMEA client dropped (send: "), std::string::npos) << g_app.log_text;
  }
  {
    loopback_client client(port_);
    serve(client);
    client.close();
    until_client_lost();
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
  EXPECT_EQ(collect(), nmea_server::outcome::idle);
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
  EXPECT_EQ(other.send_data(table_, now_), nmea_server::outcome::idle);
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

// A client that reads nothing (4 KiB of receive buffer) never holds a collection: what it does
// not take waits, at most 64 KiB of it, and passes that do not fit are dropped whole, logged
// once a minute. When it reads again, every line it gets is whole.
TEST_F(NmeaServer, NeverWaitsForASlowClientAndNeverCutsALine) {
  table_ = vessels(22);
  server_.set_switches(127);
  loopback_client client(port_, 4096);
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(collect(), nmea_server::outcome::accepted);
  int sent = 0, dropped = 0;
  for (int i = 0; i < 2000; ++i) {
    const nmea_server::outcome o = collect();
    ASSERT_TRUE(o == nmea_server::outcome::sent || o == nmea_server::outcome::dropped) << "collection " << i;
    (o == nmea_server::outcome::sent ? sent : dropped) += 1;
    ASSERT_LE(server_.pending_bytes(), nmea::pending_limit);
  }
  EXPECT_GT(dropped, 0);
  EXPECT_GT(sent, 0);
  // 1000 s of collections: the first drop, then at most one line a minute.
  const int said = count_of(g_app.log_text, "NMEA client reads too slowly");
  EXPECT_GE(said, 1);
  EXPECT_LE(said, 1 + 1000 / 60);

  // Reading again; empty collections hand over what waits. Every pass that was not dropped
  // arrives whole: 23 vessels, 9 own lines and 3 of each other.
  const std::size_t expected = static_cast<std::size_t>(sent) * (9 + 22 * 3);
  const nmea_vessel_table nothing;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (static_cast<std::size_t>(count_of(client.text, "\r\n")) < expected && std::chrono::steady_clock::now() < end) {
    ASSERT_EQ(collect(&nothing), nmea_server::outcome::sent);
    client.read(20);
  }
  client.read(20);
  EXPECT_EQ(server_.pending_bytes(), 0u);
  EXPECT_TRUE(whole_checked_lines(client.text));
  EXPECT_EQ(nmea_lines(client.text).size(), expected);
}

}  // namespace
