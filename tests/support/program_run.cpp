/*
 * Runs the built program as a child process and watches it from outside. SetUp lays out the
 * folder, start spawns the child and keeps its id in pid_, and wait_for_end or TearDown reaps it;
 * a pid_ of 0 means that there is no child to reap. Progress is read from the kernel's count of a
 * worker thread's waits, which click_into_situation uses to tell that its click has led into a
 * running world.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void program_run_test::SetUp() {
  // The process id keeps test processes that run at the same time apart; a folder left by an
  // earlier process with the same id is removed first.
  folder_ = fs::temp_directory_path() / ("quelmar_run_" + std::to_string(::getpid()));
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const fs::path built = fs::path(QUELMAR_RUNTIME_DIR) / "quelmar";
  ASSERT_TRUE(fs::exists(built)) << built;
  std::error_code ec;
  // A link costs no copying but cannot cross file systems; the copy is the way out then, and it
  // sets `ec` anew for the check below.
  fs::create_hard_link(built, folder_ / "quelmar", ec);
  if (ec) fs::copy_file(built, folder_ / "quelmar", ec);
  ASSERT_FALSE(ec) << ec.message();
  // Where the last position is kept, as in the laid-out runtime folder.
  fs::create_directories(folder_ / "situations");
}

void program_run_test::TearDown() {
  // With a pid_ of 0, kill would signal the whole process group of the tests. The wait after the
  // kill makes sure the child is gone before its folder is removed.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  // A test may have taken the write permission from the folder, and its entries could not be
  // removed without it.
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder_, ec);
  fs::remove(terminal_file(), ec);
}

std::vector<std::string> program_run_test::environment(const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = false;
    for (const std::string& x : extra_env) {
      const std::string name = x.substr(0, x.find('='));
      // The "=" is part of the comparison, so a change to LANG leaves LANGUAGE alone. A plain
      // "LANG" drops the variable here and is not added again below.
      if (v.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env.push_back(v);
  }
  for (const std::string& x : extra_env)
    if (x.find('=') != std::string::npos) env.push_back(x);
  return env;
}

void program_run_test::start(const std::vector<std::string>& extra_env) {
  std::vector<std::string> env = environment(extra_env);
  // envp points into the strings of `env`, so these must stay unchanged until posix_spawn has
  // returned.
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = (folder_ / "quelmar").string();
  std::string err = terminal_file().string();
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(rc, 0);
}

// Polls every 20 ms for up to three minutes. `status` is the raw value of waitpid, to be taken
// apart with WIFEXITED and its kin. After a timeout pid_ is kept, so that TearDown kills the
// child.
bool program_run_test::wait_for_end(int& status) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (std::chrono::steady_clock::now() < limit) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = 0;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

long program_run_test::wave_worker_waits() const {
  std::error_code ec;
  // Each thread has a folder under task, and its comm file holds the thread's name with a line
  // feed. The result is -1 while no thread has the name looked for.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::string comm = read_text(task.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm != "sea waves") continue;
    std::ifstream f(task.path() / "status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

bool program_run_test::click_into_situation() const {
  const std::string find = "xdotool search --sync --onlyvisible --pid " + std::to_string(pid_) +
                           " '' getwindowgeometry --shell 2>/dev/null";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < limit) {
    std::string shell;
    if (std::FILE* p = ::popen(find.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, p)) shell += line;
      ::pclose(p);
    }
    auto value = [&](const char* name) {
      const std::size_t at = shell.find(std::string(name) + "=");
      return at == std::string::npos ? -1L : std::atol(shell.c_str() + at + std::strlen(name) + 1);
    };
    const long window = value("WINDOW"), width = value("WIDTH"), height = value("HEIGHT");
    if (window > 0 && width > 0 && height > 0) {
      // Resume spans -0.9 W .. -0.65 W and -0.2 H .. -0.02 H, Situations the same width from
      // 0.52 H to 0.7 H; the Select Situation window's Start 0.05 W .. 0.3 W and -0.95 H ..
      // -0.8 H: their middles in client pixels.
      const long x = width * 1125 / 10000;
      const bool resume = std::filesystem::exists(folder_ / "situations" / "# Last Position.txt");
      // The suite's program tests share one display, and a window opened later covers this one:
      // the window is raised in the same command that clicks it.
      const std::string id = std::to_string(window);
      const auto at = [&](long px, long py) {
        return " mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py) + " click 1";
      };
      std::string click = "xdotool windowraise " + id;
      // The middles as fractions of the window: Resume's -0.775 W gives (1 - 0.775) / 2 = 0.1125
      // of the width, and its -0.11 H, counted from the top, (1 + 0.11) / 2 = 0.555 of the height.
      // In a window of 1280 x 1000 that is the pixel 144, 555.
      if (resume)
        click += at(x, height * 555 / 1000);
      else
        click += at(x, height * 195 / 1000) + " sleep 2" + at(width * 5875 / 10000, height * 9375 / 10000);
      click += " >/dev/null 2>&1";
      // The worker may not exist yet; its -1 counts as no waits.
      const long before = std::max(wave_worker_waits(), 0L);
      if (std::system(click.c_str()) != 0) return false;
      // The situation's first frames load its whole world: on a loaded machine they take a
      // while, and a click again before them would land in the situation.
      const auto wait = std::min(limit, std::chrono::steady_clock::now() + std::chrono::seconds(60));
      while (std::chrono::steady_clock::now() < wait) {
        // Takes at least three new waits, so a worker that has just started and gone to sleep once
        // is not yet a running world. If the time runs out, the outer loop looks for the window
        // and clicks again.
        if (wave_worker_waits() > before + 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  return false;
}
