// Two copies of the program over loopback: each a copy of the program without a display
// (quelmar-net-copy: the program's globals and links on the record device) in a program folder
// of its own with the bundled situation. One hosts on a port the system picks, the other joins
// it on 127.0.0.1. The joining copy's launch follows the host's as the host drives it, a vehicle
// added on either copy appears on the other, and a chat line reaches the other copy. The copies
// run frame by frame as the test says, each on its own clock; the test waits on them to
// deadlines. Their status lines are printed for the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/helper_process.h"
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
    if (!process_) return {};
    if (!command.empty()) {
      const std::string line = command + "\n";
      if (!process_->send(line.data(), line.size())) return {};
    }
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

TEST(TwoCopies, TheClientFollowsTheHostsLaunchAndBothShareVehiclesAndChat) {
  temp_tree tree;
  tree.folder("host");
  tree.folder("client");
  ASSERT_EQ(copy_program_folder(tree.root() + "/host", {"Kestrel Bay.txt"}), "");
  ASSERT_EQ(copy_program_folder(tree.root() + "/client", {"Kestrel Bay.txt"}), "");

  program_copy host("host", {tree.root() + "/host", "host", "Hanna", "0"});
  const std::string opened = host.ask("", start_ms);
  ASSERT_EQ(opened.rfind("open ", 0), 0u) << opened;
  const std::string port = opened.substr(5);
  ASSERT_NE(port, "failed");
  program_copy client("client", {tree.root() + "/client", "join", "Cleo", port});
  ASSERT_EQ(client.ask("", start_ms), "open 0");

  // Frame by frame until the client is in the session and has the host's world.
  for (int i = 0; i < 500 && !client.shown("Player has connected [127.0.0.1:" + port + "]"); ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  ASSERT_TRUE(client.shown("Player has connected [127.0.0.1:" + port + "]"));
  ASSERT_FALSE(client.shown("Could not find session !"));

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

  // A vehicle added on either copy appears on the other.
  ASSERT_EQ(host.ask("add sloop"), "added");
  ASSERT_EQ(client.ask("add car"), "added");
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(host.ask("step 1"), "stepped");
    ASSERT_EQ(client.ask("step 1"), "stepped");
  }
  const std::string host_list = host.ask("vehicles"), client_list = client.ask("vehicles");
  EXPECT_EQ(host_list.substr(host_list.size() - 10), " sloop car") << host_list;
  EXPECT_EQ(client_list.substr(client_list.size() - 10), " car sloop") << client_list;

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

}  // namespace
