// Session trackers: the trackers file, the listing's "<pre>" section read into sessions, and the
// queries a published host sends to a tracker the test serves on 127.0.0.1 (announced on
// opening, withdrawn on closing, nothing without "Publish IP"); a listing download fails on a
// tracker that fails, answers an error or nothing, or stays silent past the time limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "net/tracker.h"
#include "platform/file_io.h"
#include "support/enet_peer.h"
#include "support/loopback_client.h"
#include "support/loopback_http.h"
#include "support/loopback_server.h"
#include "support/session_copies.h"
#include "world/scene_proxie.h"

namespace {

// A name without an address after it is dropped, so three names give two entries. The input mixes
// CRLF and LF endings, and neither may leave a stray character in a name or address.
TEST(Trackers, TheFileIsReadInPairsOfNameAndAddress) {
  // Longer than the 127 characters that are kept of a name; the address on the line after it must
  // still pair up with it.
  const std::string long_name(200, 'n');
  const auto t = net::parse_trackers("Home\r\nhttp://127.0.0.1:8080/list\r\n" + long_name +
                                     "\nhttp://b.invalid/\nNo address");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].name, "Home");
  EXPECT_EQ(t[0].url, "http://127.0.0.1:8080/list");
  EXPECT_EQ(t[1].name, std::string(127, 'n'));
  EXPECT_EQ(t[1].url, "http://b.invalid/");

  std::string many;
  // Seventy pairs, of which the first 63 are kept in file order, so the last one is t62.
  for (int i = 0; i < 70; ++i) many += "t" + std::to_string(i) + "\nhttp://x.invalid/" + std::to_string(i) + "\n";
  const auto m = net::parse_trackers(many);
  ASSERT_EQ(m.size(), 63u);
  EXPECT_EQ(m.back().name, "t62");
}

TEST(Trackers, TheBundledTrackerIsOnThisComputer) {
  std::string text;
  ASSERT_TRUE(platform::read_file(std::string(QUELMAR_RUNTIME_DIR) + "/network/trackers.txt", text));
  const auto t = net::parse_trackers(text);
  ASSERT_EQ(t.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // address must begin with the loopback host and go on to a port.
  EXPECT_EQ(t[0].url.rfind("http://127.0.0.1:", 0), 0u) << t[0].url;
}

TEST(TrackerListing, SessionsAreTheTabbedLinesOfThePreSection) {
  // Counting from 0, fields 3 and 4 are the hour and minute, 5 the address, 7 and 8 the two texts
  // and 9 the port. The display line puts field 8 before field 7: "14:05 GMT - Kestrel Bay - Sloop
  // race - HOST - 2502".
  const std::string line = "a\tb\tc\t14\t05\tHOST\tg\tSloop race\tKestrel Bay\t2502\tk";
  struct listing_case {
    const char* what;
    std::string text;
    std::vector<std::string> lines, addresses, ports;
  };
  // In the short line only fields 0 to 5 exist, so 7, 8 and 9 all read as field 0, "first", and
  // even the port becomes that word. In the last case the cuts apply to the stored address and
  // port alone; the display line keeps all 30 and 12 digits.
  const listing_case cases[] = {
      {"no <pre>", line + "\n", {}, {}, {}},
      {"one session, CRLF, the closing tag ends it", "<html><pre>\r\n" + line + "\r\n</pre>\r\n" + line,
       {"14:05 GMT - Kestrel Bay - Sloop race - HOST - 2502"}, {"HOST"}, {"2502"}},
      {"under nine tabs: the missing fields read as the first", "<pre>\nfirst\ta\tb\t10\t30\t10.0.0.9\n",
       {"10:30 GMT - first - first - 10.0.0.9 - first"}, {"10.0.0.9"}, {"first"}},
      {"a line holding < ends the list", "<pre>\n" + line + "\n<b>\n" + line + "\n", {"14:05 GMT - Kestrel Bay - Sloop race - HOST - 2502"},
       {"HOST"}, {"2502"}},
      {"address and port cut to 19 and 9", "<pre>\na\tb\tc\t1\t2\t" + std::string(30, '9') + "\tg\th\ti\t" +
                                               std::string(12, '7') + "\n",
       {"1:2 GMT - i - h - " + std::string(30, '9') + " - " + std::string(12, '7')}, {std::string(19, '9')},
       {std::string(9, '7')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines, addresses, ports;
    for (const auto& s : net::parse_tracker_listing(c.text)) {
      lines.push_back(s.line), addresses.push_back(s.address), ports.push_back(s.port);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(addresses, c.addresses);
    EXPECT_EQ(ports, c.ports);
  }
  // Past 255 sessions the rest is left.
  std::string big = "<pre>\n";
  for (int i = 0; i < 300; ++i) big += "a\tb\tc\t1\t2\t10.0.0." + std::to_string(i) + "\tg\th\ti\t2502\n";
  const auto sessions = net::parse_tracker_listing(big);
  ASSERT_EQ(sessions.size(), 255u);
  EXPECT_EQ(sessions.back().address, "10.0.0.254");
}

TEST(TrackerListing, ADownloadIsTheWholeListingOrAFailure) {
  no_proxy_for_loopback direct;
  const std::string listing = "<pre>\n" + std::string(200 * 1024, 'x') + "\n</pre>";
  struct download_case {
    const char* what;
    std::string answer;
    bool ok;
  };
  const download_case cases[] = {
      {"a listing larger than the old 16 KiB buffer", loopback_http::answer(listing), true},
      {"an HTTP error", loopback_http::answer("<pre>\nnot found\n", 404), false},
      {"an empty answer", loopback_http::answer(""), false},
      {"silence past the time limit", "", false},
  };
  // The session is never opened: fetching a listing needs only the address and the limits.
  net_session s;
  s.tracker_limits = {1000, 1500};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a server of its own, gone before the next begins. The handler holds the case
    // by reference, which is sound because the table outlives every server.
    loopback_http tracker([&c](const std::string&) { return c.answer; });
    s.tracker_url = tracker.address() + "/list";
    std::string got;
    EXPECT_EQ(s.fetch_tracker_list(got), c.ok);
    if (c.ok) {
      EXPECT_EQ(got, listing);
    }
  }
  // More than 256 KiB is cut there.
  loopback_http huge([](const std::string&) { return loopback_http::answer(std::string(300 * 1024, 'y')); });
  s.tracker_url = huge.address();
  std::string got;
  // A listing that was cut still counts as a success, so the return value alone does not tell a
  // caller that the end is missing.
  EXPECT_TRUE(s.fetch_tracker_list(got));
  EXPECT_EQ(got.size(), net::max_listing_bytes);
  // Nobody there.
  s.tracker_url = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/";
  EXPECT_FALSE(s.fetch_tracker_list(got));
}

// The announcement takes the scenery from the global g_scene_proxie, so both values are saved and
// put back, or they would leak into later tests. The member direct_ is in place before SetUp and
// lasts until after TearDown.
class TrackerQueries : public session_copies {
 protected:
  void SetUp() override {
    session_copies::SetUp();
    saved_loaded_ = g_scene_proxie.scenery_loaded;
    saved_name_ = g_scene_proxie.scenery_name;
  }
  void TearDown() override {
    g_scene_proxie.scenery_loaded = saved_loaded_;
    g_scene_proxie.scenery_name = saved_name_;
    session_copies::TearDown();
  }
  no_proxy_for_loopback direct_;

 private:
  bool saved_loaded_ = false;
  std::string saved_name_;
};

TEST_F(TrackerQueries, APublishedHostIsAnnouncedOnOpeningAndWithdrawnOnClosing) {
  loopback_http tracker([](const std::string&) { return loopback_http::answer("OK"); });
  // The list is cumulative over the whole test and is read afresh on each call, so every step
  // below waits for the next total: start 1, end 2, start 3, end 4.
  const auto requests = [&tracker] {
    std::vector<std::string> out;
    for (const auto& l : tracker.request_lines()) out.push_back(loopback_http::target(l));
    return out;
  };
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "kestrel_island";
  // The space and the ampersand must arrive as %20 and %26, since a bare ampersand separates the
  // fields of the query.
  copy& h = make("Ann Lee&Co");
  h.s->use_tracker = true;
  h.s->tracker_url = tracker.address() + "/sessions";
  const std::uint16_t port = closed_udp_port();
  ASSERT_TRUE(h.s->open(true, h.s->own_name, nullptr, std::to_string(port).c_str()));
  // Opening does not wait for the tracker, hence the poll. Asserting the count also keeps the
  // index on the next line within the list.
  ASSERT_TRUE(poll([&] { return requests().size() == 1; }));
  EXPECT_EQ(requests()[0], "/sessions?Start&Ann%20Lee%26Co&kestrel_island&" + std::to_string(port));
  h.s->close();
  ASSERT_TRUE(poll([&] { return requests().size() == 2; }));
  EXPECT_EQ(requests()[1], "/sessions?End");

  // Without a scenery, on a port the system picks: the port it bound is announced. Then a
  // client, and a host that does not publish, tell the tracker nothing.
  g_scene_proxie.scenery_loaded = false;
  // The same session opens again after its close. The scenery name is still set, so it is the
  // loaded flag that turns the field into no_scenery.
  ASSERT_TRUE(h.s->open(true, h.s->own_name, nullptr, "0"));
  ASSERT_NE(h.s->bound_port(), 0);
  ASSERT_TRUE(poll([&] { return requests().size() == 3; }));
  EXPECT_EQ(requests()[2], "/sessions?Start&Ann%20Lee%26Co&no_scenery&" + std::to_string(h.s->bound_port()));
  // At exit the withdrawal is waited for.
  h.s->shut_down();
  // Read at once, without a poll: the count is 4 only if shut_down returned after the withdrawal
  // had reached the tracker.
  ASSERT_EQ(requests().size(), 4u);
  copy& quiet = make("Quiet");
  // This host has the tracker's address but leaves use_tracker alone, while the client below sets
  // both; so the flag silences the one and the role of client the other.
  quiet.s->tracker_url = h.s->tracker_url;
  const std::uint16_t quiet_port = host(quiet);
  copy& c = make("Cleo");
  c.s->use_tracker = true;
  c.s->tracker_url = h.s->tracker_url;
  joined(quiet, c, quiet_port);
  c.s->shut_down();
  quiet.s->shut_down();
  EXPECT_EQ(requests().size(), 4u);
}

TEST_F(TrackerQueries, ATrackerThatFailsIsLoggedAndTheSessionGoesOn) {
  copy& h = make("Hanna");
  h.s->use_tracker = true;
  h.s->tracker_url = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/t";
  host(h);
  EXPECT_TRUE(h.s->active);
  const std::string line = "Could not update tracker [" + h.s->tracker_url + "]";
  // The failure shows up only while polling, some time after the host has opened. Checking the
  // connection after the log line proves that the session outlived the failure.
  ASSERT_TRUE(poll([&] { return g_app.log_text.find(line) != std::string::npos; }));
  EXPECT_TRUE(h.s->connected);
}

}  // namespace
