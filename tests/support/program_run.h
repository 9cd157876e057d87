// The built program (QUELMAR_RUNTIME_DIR/quelmar) run as a user runs it, in a fresh folder of
// its own so that its log, settings and positions land there: started with changes to the
// environment, waited for, and killed at the end of the test if it still runs.
#pragma once
#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A whole file's text; empty when it cannot be read.
std::string read_text(const std::filesystem::path& p);

class program_run_test : public ::testing::Test {
 protected:
  // The folder with the program linked into it and an empty "situations".
  void SetUp() override;
  void TearDown() override;

  // The environment with these variables added (or replacing those of the same name); a name
  // without "=" takes the variable away.
  static std::vector<std::string> environment(const std::vector<std::string>& extra_env);
  // Starts the program with these changes to the environment; its errors go to terminal_file().
  void start(const std::vector<std::string>& extra_env);
  // Waits for the program to end (a real process: its own time, bounded by a generous limit).
  bool wait_for_end(int& status);

  // The times the sea's worker went to sleep waiting for work: it is handed a wave frame each
  // drawn frame, so this counts the program's frames, however slowly a loaded machine runs them.
  long wave_worker_waits() const;
  // The user's way from the start screen into a situation through the display (xdotool moves the
  // pointer and presses its button): Resume, the fourth button, when the folder has a last
  // position; else Situations, the first, and Start on its first situation. Until the world
  // runs: the sea's worker is handed frames only outside the menu. False when no click took (or
  // xdotool is missing).
  bool click_into_situation() const;

  std::string log() const { return read_text(folder_ / "Logfile.txt"); }
  // The terminal's file lies beside the folder, which may take no writes.
  std::filesystem::path terminal_file() const { return folder_.string() + "_stderr.txt"; }
  std::string terminal() const { return read_text(terminal_file()); }

  std::filesystem::path folder_;
  pid_t pid_ = 0;
  // The program's own leak report would change its exit code; leaks are the unit tests' business.
  const std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0";
};
