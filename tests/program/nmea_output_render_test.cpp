// The built program with its NMEA output switched on in "qmr.ini", started as a user starts it
// on the bundled situation: a chart program's connection on 127.0.0.1 is served, and gpsd's
// decoder reads the launch at its place in Kestrel Bay and the other vehicles as AIS targets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_client.h"
#include "support/nmea_decoders.h"
#include "support/program_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class ProgramNmeaOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quelmar_nmea_run_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_EQ(copy_program_folder(folder_, {"Kestrel Bay.txt"}), "");
    std::error_code ec;
    fs::create_hard_link(fs::path(QUELMAR_RUNTIME_DIR) / "quelmar", folder_ / "quelmar", ec);
    if (ec) fs::copy_file(fs::path(QUELMAR_RUNTIME_DIR) / "quelmar", folder_ / "quelmar", ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
    // The program's own leak report would change its exit code; leaks are the unit tests' business.
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = (folder_ / "quelmar").string(), err = (folder_ / "terminal.txt").string();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::string read(const char* name) const {
    std::ifstream f(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  fs::path folder_;
  pid_t pid_ = 0;
};

TEST_F(ProgramNmeaOutput, ServesTheLaunchAndTheOtherBundledVehiclesToAChartProgram) {
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  {
    std::ofstream settings(folder_ / "qmr.ini", std::ios::binary);
    settings << "1\t[window_mode]\r\n320\t[window_width]\r\n240\t[window_height]\r\n1\t[use_nmea_out]\r\n" << port
             << "\t[nmea_port]\r\n127\t[nmea_flags]\r\n";
  }
  start();
  // The start-up of the sanitized program on a loaded machine takes its time.
  std::unique_ptr<loopback_client> client = connect_when_listening(port, std::chrono::minutes(3));
  ASSERT_TRUE(client->connected()) << read("terminal.txt") << read("Logfile.txt");
  const std::vector<std::string> others = {"SLOOP", "SUBMARINE", "CAR",  "HELICOPTER", "BALLOON",
                                           "LAUNCH", "SHIP",     "JET", "TRAINER"};
  // gpsd reports a fix when the next second's begins: three seconds of passes give two.
  const auto whole = [&](const std::string& t) {
    std::set<std::string> seconds;
    for (std::size_t at = 0; (at = t.find("$GPRMC,", at)) != std::string::npos; ++at) seconds.insert(t.substr(at + 7, 6));
    return seconds.size() >= 3 && t.size() > 2 && t.compare(t.size() - 2, 2, "\r\n") == 0;
  };
  ASSERT_TRUE(client->read_until(whole, std::chrono::minutes(2))) << client->text << read("Logfile.txt");
  EXPECT_NE(read("Logfile.txt").find("NMEA client connected"), std::string::npos);

  int fixes = 0;
  std::set<std::string> names;
  const decoder_output out = gpsdecode(client->text);
  for (const std::string& complaint : out.complaints) EXPECT_TRUE(is_gpsd_length_quirk(complaint)) << complaint;
  EXPECT_FALSE(out.echoed.empty());
  for (const std::string& line : out.objects) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind("{\"class\":", 0), 0u);
    double v = 0;
    if (json_text(line, "class") == "TPV") {
      ++fixes;
      // The launch where the bundled situation puts it, at anchor.
      ASSERT_TRUE(json_number(line, "lat", v));
      EXPECT_NEAR(v, 35.044, 0.002);
      ASSERT_TRUE(json_number(line, "lon", v));
      EXPECT_NEAR(v, -40.0515, 0.002);
    }
    if (json_text(line, "class") == "AIS" && json_number(line, "type", v) && v == 5)
      names.insert(json_text(line, "shipname"));
  }
  EXPECT_GE(fixes, 2);
  EXPECT_EQ(names, std::set<std::string>(others.begin(), others.end()));

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool ended = false;
  while (!(ended = ::waitpid(pid_, &status, WNOHANG) == pid_) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ended);
  pid_ = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read("terminal.txt");
  // The program's own end closed the connection.
  EXPECT_TRUE(client->read_until_closed());
}

}  // namespace
