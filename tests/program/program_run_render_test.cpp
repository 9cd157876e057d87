// Runs the built program as a user does, in a folder of its own, and checks how it ends: its
// exit code, what it says on the terminal and the log it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/image.h"
#include "support/program_folder.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// The program linked into a fresh folder (program_run.h), with what these tests watch of it.
class ProgramRun : public program_run_test {
 protected:
  // Starts the program in its folder made read-only: by its permissions for an ordinary user
  // (whom they stop), in a mount namespace of the program's own for root. False when neither
  // can be had here.
  bool start_read_only(const std::vector<std::string>& extra_env) {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      start(extra_env);
      return true;
    }
    std::vector<std::string> env = environment(extra_env);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = (folder_ / "quelmar").string(), folder = folder_.string();
    const std::string err = terminal_file().string();
    char* argv[] = {program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only system calls from here to the program.
      const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = ::open("/dev/null", O_WRONLY);
      if (out < 0 || null < 0 || ::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        ::_exit(125);
      ::dup2(out, 2);
      ::dup2(null, 1);
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(126);
    }
    if (pid_ < 0) return false;
    // A child that could not make the folder read-only ends at once with 125.
    int status = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      return !(WIFEXITED(status) && WEXITSTATUS(status) == 125);
    }
    return true;
  }

  // True once one of the program's threads carries this name.
  bool has_thread(const std::string& name) const {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::string comm = read_text(task.path() / "comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      if (comm == name) return true;
    }
    return false;
  }

  // Lets the program run for at least `seconds` and at least `frames` frames (five minutes at most).
  void run_for(int seconds, long frames) const {
    const auto start = std::chrono::steady_clock::now();
    const long first = std::max(wave_worker_waits(), 0L);
    while (std::chrono::steady_clock::now() < start + std::chrono::minutes(5) &&
           (std::chrono::steady_clock::now() < start + std::chrono::seconds(seconds) ||
            wave_worker_waits() - first < frames))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Waits until the program is running: the sea's worker starts late in the start-up.
  bool running() const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!has_thread("sea waves") && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return has_thread("sea waves");
  }

  // True once the program has its handler for the signal in place.
  bool catches(int signal) const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("SigCgt:", 0) == 0) {
        unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
      }
    return false;
  }
};

struct no_display_case {
  const char* name;
  std::vector<std::string> env;
  const char* said;  // on the terminal and in the log
};
void PrintTo(const no_display_case& c, std::ostream* os) { *os << c.name; }

class ProgramWithoutDisplay : public ProgramRun, public ::testing::WithParamInterface<no_display_case> {};

// Without a display the program does not run unseen on a driver that shows nothing: it says
// why and fails. A driver the user names is taken (and then no device comes of it).
TEST_P(ProgramWithoutDisplay, ItSaysWhyKeepsTheReasonInTheLogAndFails) {
  {
    std::ofstream previous(folder_ / "Logfile.txt");
    previous << "the last run's log\n";
  }
  std::vector<std::string> env = GetParam().env;
  env.push_back(no_leak_check);
  start(env);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(terminal().find(GetParam().said), std::string::npos) << terminal();
  EXPECT_NE(log().find(GetParam().said), std::string::npos) << log();
  EXPECT_EQ(log().find("the last run's log"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ProgramWithoutDisplay,
    ::testing::Values(no_display_case{"nothing_set", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                      "No display could be opened (no display to show a window on"},
                      no_display_case{"dummy_driver_named", {"SDL_VIDEODRIVER=dummy"}, "could not be created"}),
    [](const ::testing::TestParamInfo<no_display_case>& i) { return std::string(i.param.name); });

// The log is on the disk as the run goes: a run killed outright leaves the lines it had written.
TEST_F(ProgramRun, AKilledRunLeavesItsLogSoFar) {
  start({no_leak_check});
  // The device's report is logged before the sea's worker starts.
  ASSERT_TRUE(running());
  ASSERT_EQ(::kill(pid_, SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(log().find("Adapter is "), std::string::npos) << log();
}

// A program folder that takes no writes loses the settings, the position and the log of the
// run: the program says so on the terminal and in its exit code.
TEST_F(ProgramRun, AReadOnlyFolderIsReportedOnTheTerminalAndInTheExitCode) {
  if (!start_read_only({no_leak_check})) GTEST_SKIP() << "no way to make a read-only folder here";
  ASSERT_GT(pid_, 0) << terminal();
  ASSERT_TRUE(running()) << terminal();
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << terminal();
  const std::string said = terminal();
  EXPECT_NE(said.find("Logfile.txt could not be written"), std::string::npos) << said;
  EXPECT_NE(said.find("qmr.ini could not be written"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(folder_ / "qmr.ini"));
}

// A write killed half way leaves its temporary beside the file; the next start removes it.
TEST_F(ProgramRun, TemporariesOfAKilledWriteAreRemovedAtTheNextStart) {
  const fs::path stale[] = {folder_ / "qmr.ini.qmr-tmp-Ab12Cd",
                            folder_ / "situations" / "# Last Position.txt.qmr-tmp-x1y2z3"};
  fs::create_directories(folder_ / "situations");
  for (const fs::path& p : stale) std::ofstream(p) << "half";
  std::ofstream(folder_ / "situations" / "Mine.txt") << "kept";
  start({"SDL_VIDEODRIVER=dummy", no_leak_check});
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(read_text(folder_ / "situations" / "Mine.txt"), "kept");
  EXPECT_NE(log().find("Removed 2 unfinished temporary files"), std::string::npos) << log();
}

// A display server of the test's own, which the test can take away under the program.
class display_server {
 public:
  display_server() {
    for (int n = 300 + ::getpid() % 300; n < 900 && pid_ <= 0; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      std::string name = ":" + std::to_string(n), screen = "0", size = "640x480x24";
      std::string program = "Xvfb", screen_flag = "-screen", quiet = "-nolisten";
      std::string tcp = "tcp";
      char* argv[] = {program.data(), name.data(), screen_flag.data(), screen.data(), size.data(),
                      quiet.data(), tcp.data(), nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = 0;
      posix_spawn_file_actions_destroy(&actions);
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (pid_ > 0 && !fs::exists(socket) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (pid_ > 0 && fs::exists(socket)) display_ = name;
    }
  }
  ~display_server() { stop(); }
  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

TEST_F(ProgramRun, ALostDisplayEndsTheRunWithoutACrashAndKeepsTheSettings) {
  display_server server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  start({"DISPLAY=" + server.display(), no_leak_check});
  // The rest of the start-up takes a moment more.
  ASSERT_TRUE(running());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  server.stop();
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  // The display library ends the process itself; what matters is that it ends cleanly.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << terminal();
  EXPECT_EQ(terminal().find("AddressSanitizer"), std::string::npos) << terminal();
  EXPECT_TRUE(fs::exists(folder_ / "qmr.ini"));
}

struct window_size_case {
  const char* name;
  const char* width;
  const char* height;
};
void PrintTo(const window_size_case& c, std::ostream* os) { *os << c.name; }

class ProgramWindowSize : public ProgramRun, public ::testing::WithParamInterface<window_size_case> {};

// A window size from the settings that no display holds once failed every start, and a size
// below one pixel gave a window of one pixel that was saved back.
TEST_P(ProgramWindowSize, IsKeptBetweenTheSmallestWindowAndTheDisplayAndSavedSo) {
  const window_size_case& c = GetParam();
  {
    std::ofstream settings(folder_ / "qmr.ini", std::ios::binary);
    settings << "1\t[window_mode]\r\n" << c.width << "\t[window_width]\r\n" << c.height << "\t[window_height]\r\n";
  }
  start({no_leak_check});
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!catches(SIGTERM) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(catches(SIGTERM)) << terminal();
  // Running: the sea's worker starts late in the start-up, after the window.
  while (!has_thread("sea waves") && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(has_thread("sea waves")) << terminal() << log();
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << terminal();
  EXPECT_NE(log().find("does not fit the display"), std::string::npos) << log();
  // What is saved is a size the next start can open.
  const std::string saved = read_text(folder_ / "qmr.ini");
  const int width = std::atoi(saved.substr(saved.find("[window_mode]") + 15).c_str());
  const int height = std::atoi(saved.substr(saved.find("[window_width]") + 16).c_str());
  EXPECT_GE(width, 640) << saved.substr(0, 80);
  EXPECT_GE(height, 480) << saved.substr(0, 80);
  EXPECT_LE(width, 1280 + 64) << saved.substr(0, 80);  // the display and the window's frame
  EXPECT_LE(height, 1024 + 64) << saved.substr(0, 80);
}

const window_size_case window_size_cases[] = {{"LargerThanAnyDisplay", "30000", "30000"},
                                              {"BelowOnePixel", "-5", "-5"}};
INSTANTIATE_TEST_SUITE_P(Settings, ProgramWindowSize, ::testing::ValuesIn(window_size_cases),
                         [](const ::testing::TestParamInfo<window_size_case>& i) { return std::string(i.param.name); });

struct end_case {
  const char* name;
  int signal;
  const char* sound_driver;  // null: the test run's null drivers
};
void PrintTo(const end_case& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ProgramRun, public ::testing::WithParamInterface<end_case> {};

TEST_P(ProgramEnd, ASignalClosesTheWindowAndTheRunEndsWithCodeZeroAndItsLog) {
  std::vector<std::string> env{no_leak_check};
  if (const char* driver = GetParam().sound_driver) {
    // The machine's own sound system, which complains on the terminal when it has no device.
    env.push_back(std::string("ALSOFT_DRIVERS=") + driver);
    env.push_back(std::string("SDL_AUDIODRIVER=") + driver);
  }
  start(env);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!catches(GetParam().signal) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(catches(GetParam().signal));
  ASSERT_EQ(::kill(pid_, GetParam().signal), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << terminal();
  // The log holds the device's report of this run.
  const std::string text = log();
  EXPECT_NE(text.find("Adapter is "), std::string::npos) << text;
  EXPECT_NE(text.find("Adapter Can do Shaders"), std::string::npos) << text;
  // Sound, speech and the rest start without printing anything on the terminal.
  EXPECT_EQ(terminal(), "");
}

const end_case end_cases[] = {
    {"terminate", SIGTERM, nullptr}, {"interrupt", SIGINT, nullptr}, {"terminate_on_alsa", SIGTERM, "alsa"}};
INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd, ::testing::ValuesIn(end_cases),
                         [](const ::testing::TestParamInfo<end_case>& i) { return std::string(i.param.name); });

// The first start, as a user makes it with the bundled content: Situations -> Start on the start
// screen puts the user aboard the launch in Kestrel Bay. Closed, the program keeps a picture of its view: the
// launch's foredeck and hull fill the lower middle of it, and the log names no file that failed
// and no key it did not know.
TEST_F(ProgramRun, TheFirstStartIsAboardTheLaunchWithItsHullInView) {
  ASSERT_EQ(copy_program_folder(folder_, {"Kestrel Bay.txt", "Kestrel Bay.jpg"}), "");
  start({no_leak_check});
  ASSERT_TRUE(running()) << terminal();
  ASSERT_TRUE(click_into_situation()) << "the start screen took no click";
  // The situation is applied after the sea's worker starts; then the launch settles.
  run_for(20, 60);
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);

  const std::string text = log();
  EXPECT_EQ(text.find("Failed to load"), std::string::npos) << text;
  EXPECT_EQ(text.find("Paramter not recognized"), std::string::npos) << text;
  const std::string saved = read_text(folder_ / "situations" / "# Last Position.txt");
  EXPECT_NE(saved.find("launch\t[vehicle_name]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("1\t[vehicle_own]"), std::string::npos) << saved;

  const std::string jpeg = read_text(folder_ / "situations" / "# Last Position.jpg");
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  ASSERT_TRUE(gfx::decode_image({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, argb, info, error))
      << error;
  // The band below the middle, from 80 % to 95 % of the height: the sea is blue (far more blue
  // than red); the deck is teak (more red than blue), the hull and the fittings white or grey
  // (bright, their blue at most a little above their red: lit or shaded, they take the sky's
  // blue, 217 232 251 in the sun and 119 133 146 in shade, while the sea's blue stands 75 and
  // more above its red). The view keeps the horizon while the launch yaws on the swell,
  // so its bow swings across the picture: the hull's middle is found in the band, must lie within
  // the middle two thirds of the width, and the boat must fill a 40 % wide window about it.
  const int y0 = info.height * 80 / 100, y1 = info.height * 95 / 100;
  const auto is_boat = [&](int x, int y) {
    const std::uint32_t c = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(info.width) +
                                 static_cast<std::size_t>(x)];
    const int r = static_cast<int>(c >> 16 & 255), g = static_cast<int>(c >> 8 & 255), b = static_cast<int>(c & 255);
    const bool teak = r > b + 20;
    const bool white_or_grey = (r + g + b) / 3 > 110 && b - r < 45;
    return teak || white_or_grey;
  };
  long long column_sum = 0, found = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < info.width; ++x)
      if (is_boat(x, y)) column_sum += x, ++found;
  ASSERT_GT(found, 0) << "no boat in the lower band";
  const int middle = static_cast<int>(column_sum / found);
  EXPECT_GT(middle, info.width / 6) << "the hull lies off to the left";
  EXPECT_LT(middle, info.width * 5 / 6) << "the hull lies off to the right";
  const int half = info.width / 5;
  const int x0 = std::clamp(middle - half, 0, info.width - 2 * half);
  int boat = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x0 + 2 * half; ++x) {
      boat += is_boat(x, y) ? 1 : 0;
      ++all;
    }
  EXPECT_GT(boat * 2, all) << boat << " of " << all << " pixels about column " << middle << " are the boat's";
}

// The script a situation's vehicle runs, from the situation text: where it stands ("<n>" of the
// line after its name), or -1 when no vehicle runs it.
int script_position(const std::string& text, const std::string& script) {
  const std::string key = script + "\t[vehicle_script]\r\n";
  const std::size_t at = text.find(key);
  if (at == std::string::npos || text.find("\t[vehicle_script_pos]", at + key.size()) == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + key.size());
}

// Closed, the program keeps the bundled bay's scripts with the command each had reached; the
// next run's Resume goes on from there. The patrol, put at its hour's wait at anchor between the
// runs, is still waiting when the second run closes: a script begun again would be sailing for
// its first mark. The trainer's circuit is kept again.
// Two whole runs: a suite of its own, timed on its own.
class ProgramResume : public ProgramRun {};

TEST_F(ProgramResume, ClosingKeepsEachScriptAndItsPlaceAndTheNextRunGoesOnFromThere) {
  ASSERT_EQ(copy_program_folder(folder_, {"Kestrel Bay.txt"}), "");
  const fs::path last = folder_ / "situations" / "# Last Position.txt";
  const auto run_and_close = [this] {
    start({no_leak_check});
    ASSERT_TRUE(running()) << terminal();
    ASSERT_TRUE(click_into_situation()) << "the start screen took no click";
    run_for(5, 15);
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(wait_for_end(status));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  };
  ASSERT_NO_FATAL_FAILURE(run_and_close());
  std::string saved = read_text(last);
  // The switches at the head of each script are behind it.
  const int patrol = script_position(saved, "patrol.txt"), circuit = script_position(saved, "circuit.txt");
  EXPECT_GE(patrol, 3) << saved;
  EXPECT_GE(circuit, 2) << saved;

  const std::string key = "patrol.txt\t[vehicle_script]\r\n";
  const std::size_t at = saved.find(key);
  ASSERT_NE(at, std::string::npos) << saved;
  const std::size_t end = saved.find('\t', at + key.size());
  saved.replace(at + key.size(), end - at - key.size(), "8");  // "wait 60"
  std::ofstream(last, std::ios::binary) << saved;

  ASSERT_NO_FATAL_FAILURE(run_and_close());
  const std::string again = read_text(last);
  EXPECT_EQ(script_position(again, "patrol.txt"), 8) << again;
  EXPECT_GE(script_position(again, "circuit.txt"), 0) << again;
  EXPECT_EQ(log().find("Failed to load"), std::string::npos) << log();
}

}  // namespace
