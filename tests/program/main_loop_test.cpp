/*
 * Checks the order in which the message loop does its work and how the main window procedure
 * changes the program's state. The loop tests replace the loop's frame, render, reset and sleep
 * steps with hooks that append words to one log, and a window procedure adds each message it
 * receives to the same log, so a single list comparison proves the whole order. The window tests
 * send messages to main_wnd_proc and read the effects from g_app and g_scene_proxie. Each loop run
 * ends through a posted quit message, whose code run_message_loop returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// A window procedure is a plain function and can't reach the fixture, so it finds the running
// test's log through this pointer. Null outside the MainLoop tests, when nothing is recorded.
std::vector<std::string>* trace = nullptr;

std::intptr_t recording_proc(wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  if (trace) trace->push_back("msg " + std::to_string(id));
  return default_window_proc(w, id, wp, lp);
}

class MainLoop : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    // Set before the window exists: a message the procedure got during creation would land at the
    // head of the log and break the exact comparisons.
    trace = &log;
    register_window_class("test", recording_proc, 0);
    window = create_window("test", "test", style_overlapped_window, 0, 0, 640, 480);
    hooks.frame_move = [this] {
      log.push_back("frame");
      ++frames;
      if (on_frame) on_frame(frames);
    };
    hooks.render = [this] { log.push_back("render"); };
    hooks.apply_pending_device_reset = [this] {
      log.push_back("reset");
      g_app.reset_pending = false;
      return true;
    };
    hooks.sleep = [this](int ms) {
      log.push_back("sleep " + std::to_string(ms));
      // The count passes 50 on the 51st sleep, and code 9 differs from the codes the tests post
      // themselves.
      if (++sleeps > 50) post_quit_message(9);  // safety net against a loop that never ends
    };
  }
  void TearDown() override {
    // The log dies with the fixture, so the pointer is cleared first, and messages during the base
    // teardown go unrecorded.
    trace = nullptr;
    null_window_test::TearDown();
  }

  std::vector<std::string> log;
  loop_hooks hooks;
  wnd window = nullptr;
  int frames = 0, sleeps = 0;
  // Optional step run inside frame_move after the count goes up, so the first frame passes 1.
  std::function<void(int)> on_frame;
};

TEST_F(MainLoop, MessagesGoFirstOneAtATimeThenFrames) {
  post_message(window, msg::key_down, 'A', 1);
  post_message(window, msg::key_up, 'A', 1);
  g_app.sleep_time = 7;
  on_frame = [](int n) {
    // Posted within frame 2, yet that pass still renders and sleeps before the loop returns 3.
    if (n == 2) post_quit_message(3);
  };
  EXPECT_EQ(run_message_loop(hooks), 3);
  std::vector<std::string> expected = {"msg 256", "msg 257", "frame", "render", "sleep 7",
                                       "frame", "render", "sleep 7"};
  EXPECT_EQ(log, expected);
}

TEST_F(MainLoop, AMessagePostedDuringAFrameIsHandledBeforeTheNextFrame) {
  on_frame = [this](int n) {
    if (n == 1) post_message(window, msg::character, 'x', 1);
    if (n == 2) post_quit_message(0);
  };
  run_message_loop(hooks);
  std::vector<std::string> expected = {"frame", "render", "sleep 0", "msg 258", "frame", "render", "sleep 0"};
  EXPECT_EQ(log, expected);
}

TEST_F(MainLoop, IdleWindowSleepsInsteadOfRunningFrames) {
  g_app.idle = true;
  // Replaces the fixture's sleep hook along with its limit of 50. No frame runs while idle, so the
  // quit has to come from here, on the third sleep.
  hooks.sleep = [this](int ms) {
    log.push_back("sleep " + std::to_string(ms));
    if (++sleeps == 3) post_quit_message(0);
  };
  run_message_loop(hooks);
  std::vector<std::string> expected = {"sleep 100", "sleep 100", "sleep 100"};
  EXPECT_EQ(log, expected);
}

TEST_F(MainLoop, PendingResetRunsAfterTheFrameUntilItIsDone) {
  // The fixture's reset hook clears this flag itself, and "reset" appears once although two frames
  // run.
  g_app.reset_pending = true;
  on_frame = [](int n) {
    if (n == 2) post_quit_message(0);
  };
  run_message_loop(hooks);
  std::vector<std::string> expected = {"frame", "render", "sleep 0", "reset", "frame", "render", "sleep 0"};
  EXPECT_EQ(log, expected);
}

class MainWindow : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    register_window_class("main", main_wnd_proc, 0);
    g_app.main_window = create_window("main", "main", style_overlapped_window, 0, 0, 800, 600);
    ASSERT_NE(g_app.main_window, nullptr);
  }
  // Empties the queue without dispatching anything, so a test can look through what was posted.
  std::vector<message> drain() {
    std::vector<message> out;
    message m;
    while (peek_message(m)) out.push_back(m);
    return out;
  }
};

TEST_F(MainWindow, KeyMenuTogglesThePauseWithItsStatusText) {
  EXPECT_EQ(send_message(g_app.main_window, msg::sys_command, sys_command_key_menu, 0), 0);
  EXPECT_TRUE(g_app.paused);
  EXPECT_EQ(g_scene_proxie.status_text, "Simulation is paused");
  send_message(g_app.main_window, msg::sys_command, sys_command_key_menu, 0);
  EXPECT_FALSE(g_app.paused);
  EXPECT_EQ(g_scene_proxie.status_text, "Simulation is restored");
  // Another system command leaves the pause alone.
  send_message(g_app.main_window, msg::sys_command, 0xF020, 0);
  EXPECT_FALSE(g_app.paused);
}

TEST_F(MainWindow, MinimiseMakesIdleAndRestoreClearsItWithoutAReset) {
  send_message(g_app.main_window, msg::size, size_minimized, 0);
  EXPECT_TRUE(g_app.idle);
  // 800 by 600 is the size SetUp created the window with, so restoring it calls for no device
  // reset.
  send_message(g_app.main_window, msg::size, size_restored, make_lparam(800, 600));
  EXPECT_FALSE(g_app.idle);
  EXPECT_FALSE(g_app.reset_pending);
}

TEST_F(MainWindow, CloseDestroysTheWindowAndTheLoopEndsWithCodeZero) {
  post_message(g_app.main_window, msg::close, 0, 0);
  loop_hooks hooks;
  int frames = 0;
  hooks.frame_move = [&] { ++frames; };
  hooks.render = [] {};
  hooks.apply_pending_device_reset = [] { return true; };
  hooks.sleep = [](int) {};
  EXPECT_EQ(run_message_loop(hooks), 0);
  // The close is handled before the first frame, and the quit that follows ends the loop with no
  // frame run.
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(g_app.idle);
  EXPECT_FALSE(window_exists(g_app.main_window));
}

TEST_F(MainWindow, ExtraWindowsOpenWithTheirFlagsAndClosingOneOnlyDropsItsHandle) {
  g_app.use_external_map = true;
  g_app.use_external_horiz = true;
  g_app.create_external_windows();
  ASSERT_NE(g_app.map_window, nullptr);
  ASSERT_NE(g_app.attitude_window, nullptr);
  EXPECT_EQ(g_app.camera_window, nullptr);
  EXPECT_EQ(window_title(g_app.map_window), "External Map");
  EXPECT_EQ(window_title(g_app.attitude_window), "Attitude Indicator");

  // Closing clears the handle but not use_external_map, which is why the next
  // create_external_windows call opens the map again.
  send_message(g_app.map_window, msg::close, 0, 0);  // its close box
  EXPECT_EQ(g_app.map_window, nullptr);
  EXPECT_FALSE(g_app.idle);
  for (const message& m : drain()) EXPECT_NE(m.id, msg::quit);

  g_app.create_external_windows();  // flag still set: reopened
  EXPECT_NE(g_app.map_window, nullptr);
  // Clearing a flag closes nothing by itself; the following call brings the windows in line with
  // the flags.
  g_app.use_external_horiz = false;
  g_app.create_external_windows();
  EXPECT_EQ(g_app.attitude_window, nullptr);
  g_app.use_external_map = false;
  g_app.create_external_windows();
  EXPECT_EQ(g_app.map_window, nullptr);
}

}  // namespace
