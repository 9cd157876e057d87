// Two copies of the program over loopback: each a copy of the program without a display
// (quelmar-net-copy: the program's globals and links on the record device) in a program folder
// of its own with the bundled situation. One hosts on a port the system picks, the other joins
// it on 127.0.0.1; both users start aboard the launch. The host's user took it first: the
// joining copy's launch follows the host's as the host drives it, and its user rides along. A
// vehicle added on either copy appears on the other; a removal of a vehicle the other copy's user
// drives leaves both copies with one list; a chat line reaches the other copy. The copies run
// frame by frame as the test says, each on its own clock; the test waits on them to deadlines.
// Their status lines are printed for the record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/game_messages.h"
#include "platform/byte_order.h"
#include "platform/helper_process.h"
#include "scene/scene.h"
#include "support/enet_peer.h"
#include "support/program_folder.h"
#include "support/temp_tree.h"

namespace {

constexpr int start_ms = 300000;  // a scene's start-up in the sanitized build on a loaded machine
constexpr int step_ms = 120000;

class program_copy {
 public:
  program_copy(const std::string& label, const std::vector<std::string>& arguments) : label_(label) {
    std::string error;
    process_ = platform::helper_process::start(QUELMAR_NET_COPY, arguments, 16, &error);
    if (!process_) ADD_FAILURE() << label << ": " << error;
  }
  ~program_copy() {
    if (process_) process_->stop(5000);
  }
  // Sends a command and gathers the lines up to the answer (the first line that is no status
  // line); status lines are kept.
  std::string ask(const std::string& command, int ms = step_ms) {
    if (!command.empty() && !tell(command)) return {};
    return answer(command, ms);
  }
  // A command sent; its answer is read later.
  bool tell(const std::string& command) {
    const std::string line = command + "\n";
    return process_ && process_->send(line.data(), line.size());
  }
  std::string answer(const std::string& command, int ms = step_ms) {
    if (!process_) return {};
    for (;;) {
      std::string line;
      char c = 0;
      std::string why;
      while (process_->receive(&c, 1, ms, &why) && c != '\n') line += c;
      if (c != '\n') {
        ADD_FAILURE() << label_ << ": no answer to \"" << command << "\": " << why;
        process_.reset();
        return {};
      }
      if (line.rfind("status ", 0) == 0) {
        status.push_back(line.substr(7));
        std::printf("%s: %s\n", label_.c_str(), line.c_str());
        continue;
      }
      return line;
    }
  }
  bool shown(const std::string& text) const {
    for (const auto& s : status)
      if (s == text) return true;
    return false;
  }
  // East and north (degrees) of a vehicle slot; false when there is none.
  bool where(int slot, double& east, double& north) {
    const std::string a = ask("where " + std::to_string(slot));
    int s = 0;
    return std::sscanf(a.c_str(), "at %d %lf %lf", &s, &east, &north) == 3;
  }

  std::vector<std::string> status;

 private:
  std::string label_;
  std::unique_ptr<platform::helper_process> process_;
};

// Metres between two places in degrees, near enough at this scale.
double metres(double east0, double north0, double east1, double north1) {
  const double k = 111120.0;
  const double dx = (east1 - east0) * k * std::cos(north0 * 3.14159265358979 / 180), dy = (north1 - north0) * k;
  return std::hypot(dx, dy);
}

// Two copies in program folders of their own: Hanna hosts on a port the system picks, Cleo joins.
class TwoCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.folder("host");
    tree_.folder("client");
    ASSERT_EQ(copy_program_folder(tree_.root() + "/host", {"Kestrel Bay.txt"}), "");
    ASSERT_EQ(copy_program_folder(tree_.root() + "/client", {"Kestrel Bay.txt"}), "");
    host_ = std::make_unique<program_copy>("host", std::vector<std::string>{tree_.root() + "/host", "host", "Hanna", "0"});
    const std::string opened = host_->ask("", start_ms);
    ASSERT_EQ(opened.rfind("open ", 0), 0u) << opened;
    port = opened.substr(5);
    ASSERT_NE(port, "failed");
    client_ = std::make_unique<program_copy>("client",
                                             std::vector<std::string>{tree_.root() + "/client", "join", "Cleo", port});
    ASSERT_EQ(client_->ask("", start_ms), "open 0");
  }

  temp_tree tree_;
  std::unique_ptr<program_copy> host_, client_;
  std::string port;
};

TEST_F(TwoCopies, TheClientFollowsTheHostsLaunchAndBothShareVehiclesAndChat) {
  program_copy &host = *host_, &client = *client_;

  // Frame by frame until the client is in the session and has the host's world.
  for (int i = 0; i < 500 && !client.shown("Player has connected [127.0.0.1:" + port + "]"); ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  ASSERT_TRUE(client.shown("Player has connected [127.0.0.1:" + port + "]"));
  ASSERT_FALSE(client.shown("Could not find session !"));

  // Both users are aboard the launch: the host's user took it first and drives it; the joining
  // copy's user is told, and rides along.
  for (int i = 0; i < 100 && client.ask("driver 0") != "driven by Hanna"; ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  EXPECT_EQ(client.ask("driver 0"), "driven by Hanna");
  EXPECT_EQ(host.ask("driver 0"), "driven here");
  EXPECT_TRUE(client.shown("Hanna drives launch: you ride along until you take another vehicle"));

  // The host opens the launch's throttle; both run side by side for 20 s of their clocks.
  ASSERT_EQ(host.ask("action 36 10"), "done");
  double start_east = 0, start_north = 0;
  ASSERT_TRUE(host.where(0, start_east, start_north));
  std::vector<std::pair<double, double>> track;
  double east = 0, north = 0;
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(host.ask("step 5"), "stepped");
    ASSERT_EQ(client.ask("step 5"), "stepped");
    ASSERT_TRUE(host.where(0, east, north));
    track.emplace_back(east, north);
  }
  double copy_east = 0, copy_north = 0;
  ASSERT_TRUE(client.where(0, copy_east, copy_north));
  const double run = metres(start_east, start_north, east, north);
  ASSERT_GT(run, 25) << "the host's launch did not get under way";
  // The copy runs a few records behind: it lies on the host's recent track, far from its start.
  double nearest = 1e9;
  for (const auto& [e, n] : track) nearest = std::min(nearest, metres(e, n, copy_east, copy_north));
  std::printf("host's launch ran %.1f m; the client's copy is %.1f m from the host's track and %.1f m behind it\n",
              run, nearest, metres(copy_east, copy_north, east, north));
  EXPECT_LT(nearest, 5.0);
  EXPECT_LT(metres(copy_east, copy_north, east, north), 0.5 * run);

  // A vehicle added on either copy at the same moment appears on the other, and both copies
  // end with one order: the host's, whose sloop came first there.
  ASSERT_EQ(host.ask("add sloop"), "added");
  ASSERT_EQ(client.ask("add car"), "added");
  std::string host_list, client_list;
  for (int i = 0; i < 50 && (host_list != client_list || host_list.find(" car") == std::string::npos); ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
    host_list = host.ask("vehicles"), client_list = client.ask("vehicles");
  }
  EXPECT_EQ(host_list.substr(host_list.size() - 10), " sloop car") << host_list;
  EXPECT_EQ(client_list, host_list);
  const auto lists_settle = [&](const std::function<bool(const std::string&)>& done) {
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(host.ask("step 1"), "stepped");
      ASSERT_EQ(client.ask("step 1"), "stepped");
      host_list = host.ask("vehicles"), client_list = client.ask("vehicles");
      if (client_list == host_list && done(host_list)) return;
    }
  };

  // The client's user removes the launch, which the host's user drives: the host keeps it, and
  // its list puts the launch back on the client.
  const std::string before = host_list;
  ASSERT_EQ(client.ask("remove 0"), "removed");
  lists_settle([&](const std::string& l) { return l == before; });
  EXPECT_EQ(host_list, before);
  EXPECT_EQ(client_list, host_list);
  EXPECT_EQ(host.ask("driver 0"), "driven here");

  // The client's user takes the car, the last vehicle, and drives it; the host removes it: the
  // client's user is told and both lists lose it.
  int count = 0;
  ASSERT_EQ(std::sscanf(host_list.c_str(), "vehicles %d", &count), 1);
  const std::string car = std::to_string(count - 1);
  ASSERT_EQ(client.ask("aboard " + car), "aboard");
  for (int i = 0; i < 100 && host.ask("driver " + car) != "driven by Cleo"; ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  ASSERT_EQ(host.ask("driver " + car), "driven by Cleo");
  ASSERT_EQ(host.ask("remove " + car), "removed");
  const std::string names = before.substr(before.find(' ', std::string("vehicles ").size()));
  ASSERT_EQ(names.substr(names.size() - 4), " car");
  const std::string without_car = "vehicles " + std::to_string(count - 1) + names.substr(0, names.size() - 4);
  lists_settle([&](const std::string& l) { return l == without_car; });
  EXPECT_EQ(host_list, without_car);
  EXPECT_EQ(client_list, host_list);
  EXPECT_TRUE(client.shown("Hanna removed car, the vehicle you were aboard"));

  // A chat line reaches the other copy, both ways.
  ASSERT_EQ(host.ask("chat Welcome aboard"), "done");
  ASSERT_EQ(client.ask("chat Thank you"), "done");
  for (int i = 0; i < 10 && !(client.shown("Hanna - Welcome aboard") && host.shown("Cleo - Thank you")); ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  EXPECT_TRUE(client.shown("Hanna - Welcome aboard"));
  EXPECT_TRUE(host.shown("Cleo - Thank you"));

  // The host ends the session; the client hears of it.
  EXPECT_EQ(host.ask("quit", step_ms), "bye");
  for (int i = 0; i < 10 && !client.shown("Host disconnected - Session is closed"); ++i)
    ASSERT_EQ(client.ask("step 1"), "stepped");
  EXPECT_TRUE(client.shown("Host disconnected - Session is closed"));
  EXPECT_EQ(client.ask("quit"), "bye");
}

struct frame_times {
  long long frames = 0, slowest_us = 0, median_us = 0, slow = 0;
};

frame_times parse_times(const std::string& answer) {
  frame_times t;
  EXPECT_EQ(std::sscanf(answer.c_str(), "timed %lld %lld %lld %lld", &t.frames, &t.slowest_us, &t.median_us, &t.slow), 4)
      << answer;
  return t;
}

void print_times(const char* what, const frame_times& h, const frame_times& c) {
  std::printf("%s: host %lld frames, median %.1f ms, slowest %.1f ms, %lld over four times the median; client %lld, "
              "%.1f ms, %.1f ms, %lld\n",
              what, h.frames, h.median_us / 1000.0, h.slowest_us / 1000.0, h.slow, c.frames, c.median_us / 1000.0,
              c.slowest_us / 1000.0, c.slow);
}

// A frame of a sanitized build on a shared machine takes several times the median now and then
// without any stream (the run without it counts them); a stream that stalls frames does so again
// and again. The share of slow frames exceeds that of the run alone by one frame in five at most.
bool few_slow_frames(const frame_times& t, const frame_times& alone) {
  return t.frames > 0 && alone.frames > 0 && t.slow * alone.frames * 5 <= (alone.slow * 5 + alone.frames) * t.frames;
}

// A valid message of a type, the header (type, 0) written.
std::vector<std::uint8_t> valid_message(int type) {
  std::vector<std::uint8_t> b(net::message_size(type), 0);
  platform::store_le32(b.data(), net::make_header(type, 0));
  switch (type) {
    case net::weather:
      platform::store_le_float(b.data() + 16, 12);     // wind
      platform::store_le_float(b.data() + 20, 20000);  // visibility
      platform::store_le_float(b.data() + 136, 2.5f);  // waves
      b[120] = 1;
      break;
    case net::route: platform::store_le_i32(b.data() + 4, net::max_route_points); break;
    case net::vehicle_list:
      platform::store_le_i32(b.data() + 4, 1);
      std::memcpy(b.data() + 8, "sloop", 6);
      break;
    case net::vehicle_added: std::memcpy(b.data() + 4, "sloop", 6); break;
    default: break;
  }
  return b;
}

// A hostile peer joins the host and sends one kind of valid message as fast as it can for five
// seconds at a time, while both copies run their frames (update and drawing on the record
// device) and time them. Applied one by one the messages held every frame for a second or more;
// now, past the first two seconds, few frames take four times what half took: one in five more
// than without the stream at most. Its added vehicles fill both scenes alike (each loads in a
// frame of its own, which is not timed); its last stream removes the launch, which the host's
// user drives (the client's has taken the sloop): the host refuses it, and both copies end with
// one list.
TEST_F(TwoCopies, AHostilePeersStreamLeavesBothCopiesDrawingAtTheirRate) {
  program_copy &host = *host_, &client = *client_;
  // A peer's reliable messages wait for those before them: one that outran its link would still
  // be sending the last stream in the next. Each stream comes from a peer of its own, which joins
  // while both copies run their frames.
  std::deque<enet_peer> hostiles;
  const auto join_hostile = [&]() -> enet_peer& {
    if (!hostiles.empty()) hostiles.back().leave();
    enet_peer& p = hostiles.emplace_back(enet_peer::client_of(static_cast<std::uint16_t>(std::stoi(port))));
    for (int i = 0; i < 500 && !(client.shown("Player has connected [127.0.0.1:" + port + "]") && p.connected); ++i) {
      EXPECT_EQ(host.ask("step 1"), "stepped");
      EXPECT_EQ(client.ask("step 1"), "stepped");
      p.pump();
    }
    EXPECT_TRUE(p.connected);
    return p;
  };
  enet_peer* hostile = &join_hostile();
  // The client's user takes the sloop: the launch in slot 0 is the host's user's alone.
  ASSERT_EQ(client.ask("aboard 1"), "aboard");
  // Both copies time their frames while `stream` runs beside them on a thread of its own.
  const auto timed = [&](const std::function<void(const std::atomic<bool>&)>& stream) {
    std::atomic<bool> stop{false};
    std::thread t([&] { stream(stop); });
    const bool told = host.tell("time 5000 2000") && client.tell("time 5000 2000");
    const frame_times h = parse_times(host.answer("time")), c = parse_times(client.answer("time"));
    stop = true;
    t.join();
    EXPECT_TRUE(told);
    return std::pair{h, c};
  };
  const auto [host_alone, client_alone] = timed([&](const std::atomic<bool>& stop) {
    // As busy as the streams are, so that both runs share the machine alike.
    while (!stop) {
      hostile->pump();
      std::this_thread::yield();
    }
  });
  print_times("without the stream", host_alone, client_alone);
  const struct {
    const char* name;
    int type;
  } kinds[] = {{"position", net::position},      {"weather", net::weather},         {"route", net::route},
               {"vehicle list", net::vehicle_list}, {"added vehicle", net::vehicle_added},
               {"removed vehicle", net::vehicle_removed}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    hostile = &join_hostile();
    const std::vector<std::uint8_t> m = valid_message(k.type);
    if (k.type == net::vehicle_added) {
      // The scene takes the vehicles until it is full, each loaded in a frame of its own: that is
      // not timed.
      const std::string full = "vehicles " + std::to_string(scene::vehicle_limit) + " ";
      for (int i = 0; i < 1000 && host.ask("vehicles").rfind(full, 0) != 0; ++i) {
        hostile->send(m);
        hostile->pump();
        ASSERT_EQ(host.ask("step 1"), "stepped");
        ASSERT_EQ(client.ask("step 1"), "stepped");
      }
    }
    long long sent = 0;
    const auto [h, c] = timed([&](const std::atomic<bool>& stop) {
      while (!stop) {
        hostile->send(m);
        hostile->pump();
        ++sent;
      }
    });
    print_times((std::string(k.name) + " stream of " + std::to_string(sent) + " messages").c_str(), h, c);
    EXPECT_TRUE(few_slow_frames(h, host_alone));
    EXPECT_TRUE(few_slow_frames(c, client_alone));
    ASSERT_FALSE(hostile->disconnected) << "the stream went nowhere";
    if (k.type != net::vehicle_added && k.type != net::vehicle_removed) continue;
    std::string host_list, client_list;
    for (int i = 0; i < 50 && (host_list.empty() || client_list != host_list); ++i) {
      ASSERT_EQ(host.ask("step 1"), "stepped");
      ASSERT_EQ(client.ask("step 1"), "stepped");
      host_list = host.ask("vehicles"), client_list = client.ask("vehicles");
    }
    std::printf("after the stream: host %s; client %s\n", host_list.c_str(), client_list.c_str());
    EXPECT_EQ(host_list.rfind("vehicles " + std::to_string(scene::vehicle_limit) + " launch ", 0), 0u)
        << "the scene is full, the launch in its place";
    EXPECT_EQ(client_list, host_list);
  }
  EXPECT_EQ(host.ask("driver 0"), "driven here");
  EXPECT_EQ(host.ask("quit", step_ms), "bye");
  EXPECT_EQ(client.ask("quit", step_ms), "bye");
}

}  // namespace
