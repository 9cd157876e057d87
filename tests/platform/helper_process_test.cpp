// A helper program beside ours: its channel and shared block, how its end is told, and that
// nothing of it outlives the object. Built alone under ThreadSanitizer too, where the helpers are
// started while another thread runs, as the program's sea worker does.
#include "platform/helper_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using platform::helper_process;

std::unique_ptr<helper_process> shell(const std::string& script, std::size_t shared = 64) {
  std::string error;
  auto h = helper_process::start("/bin/sh", {"-c", script}, shared, &error);
  EXPECT_NE(h, nullptr) << error;
  return h;
}

TEST(HelperProcess, TheHelperFindsItsChannelAndSharedBlock) {
  // The helper answers whatever it is sent, and says whether its shared block is there.
  auto h = shell("[ -e /dev/fd/4 ] && printf here >&3; exec cat <&3 >&3", 4096);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->shared_size(), 4096u);
  const auto* bytes = static_cast<const unsigned char*>(h->shared());
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + 4096, 0), 4096);
  char reply[8] = {};
  ASSERT_TRUE(h->receive(reply, 4, 10000));
  EXPECT_STREQ(reply, "here");
  ASSERT_TRUE(h->send("ping", 4));
  std::memset(reply, 0, sizeof reply);
  ASSERT_TRUE(h->receive(reply, 4, 10000));
  EXPECT_STREQ(reply, "ping");
  h->stop();
  EXPECT_FALSE(h->running());
  EXPECT_FALSE(h->send("x", 1));
}

TEST(HelperProcess, AReadSaysHowTheHelperEndedOrThatItDidNotAnswer) {
  struct ending {
    const char* script;
    int timeout_ms;
    const char* why;
  };
  const ending endings[] = {
      {"exit 3", 10000, "ended with code 3"},
      {"kill -SEGV $$", 10000, "ended by signal 11 (Segmentation fault)"},
      {"exec sleep 30", 100, "no answer within 100 ms"},
  };
  for (const ending& e : endings) {
    SCOPED_TRACE(e.script);
    auto h = shell(e.script);
    ASSERT_TRUE(h);
    char c;
    std::string why;
    EXPECT_FALSE(h->receive(&c, 1, e.timeout_ms, &why));
    EXPECT_EQ(why, e.why);
    // Writing to a helper that has gone fails; it raises no SIGPIPE.
    h->send("x", 1);
    h->stop();
    EXPECT_FALSE(h->running());
  }
}

TEST(HelperProcess, AnAnswerIsCollectedWithoutWaitingAndAnEndIsTold) {
  using poll = helper_process::poll_result;
  auto h = shell("read x <&3; printf ab >&3; read x <&3; kill -SEGV $$");
  ASSERT_TRUE(h);
  char answer[2] = {};
  EXPECT_EQ(h->poll_answer(answer, 2), poll::waiting);  // asked nothing yet
  ASSERT_TRUE(h->send("1\n", 2));
  ASSERT_TRUE(h->wait_answer(10000));
  ASSERT_EQ(h->poll_answer(answer, 2), poll::answered);
  EXPECT_EQ(std::string(answer, 2), "ab");
  EXPECT_EQ(h->poll_answer(answer, 2), poll::waiting);
  ASSERT_TRUE(h->send("2\n", 2));
  ASSERT_TRUE(h->wait_answer(10000));
  EXPECT_EQ(h->poll_answer(answer, 2), poll::ended);
  EXPECT_EQ(h->end_now(), "ended by signal 11 (Segmentation fault)");
  EXPECT_FALSE(h->running());

  // One still running is killed.
  auto sleeper = shell("exec sleep 30");
  ASSERT_TRUE(sleeper);
  EXPECT_FALSE(sleeper->wait_answer(50));
  EXPECT_EQ(sleeper->end_now(), "ended by signal 9 (Killed)");
}

TEST(HelperProcess, ARetiredHelperIsReapedWithinItsGraceWithoutTheCallerWaiting) {
  auto polite = shell("read x <&3; exit 0");  // ends when its channel closes
  auto stubborn = shell("trap '' TERM HUP; exec sleep 30");
  ASSERT_TRUE(polite && stubborn);
  polite->retire(60000);
  stubborn->retire(100);
  EXPECT_FALSE(polite->running());
  EXPECT_FALSE(stubborn->running());
  EXPECT_TRUE(platform::wait_helpers_retired(20000));
  EXPECT_EQ(platform::helpers_retiring(), 0u);
}

TEST(HelperProcess, AProgramThatCannotStartIsReported) {
  std::string error;
  EXPECT_EQ(helper_process::start("/no/such/program", {}, 64, &error), nullptr);
  EXPECT_NE(error.find("cannot start /no/such/program"), std::string::npos) << error;
}

TEST(HelperProcess, HelpersStartAndEndWhileAnotherThreadRuns) {
  std::atomic<bool> done{false};
  std::atomic<long> spins{0};
  std::thread worker([&] {
    while (!done) spins.fetch_add(1, std::memory_order_relaxed);
  });
  for (int i = 0; i < 3; ++i) {
    auto h = shell("exec cat <&3 >&3");
    ASSERT_TRUE(h);
    char reply[2] = {};
    ASSERT_TRUE(h->send("k", 1));
    ASSERT_TRUE(h->receive(reply, 1, 10000));
    EXPECT_STREQ(reply, "k");
  }
  done = true;
  worker.join();
}

}  // namespace

namespace {

// A detached program gets its arguments as they are: no shell splits or expands them, and the
// call does not wait for it.
TEST(LaunchDetached, ArgumentsReachTheProgramUnreadByAShell) {
  const std::string folder = ::testing::TempDir() + "launch_detached_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string spaced = folder + "/a b", dollar = folder + "/$HOME;x";
  std::string error;
  ASSERT_TRUE(platform::launch_detached("touch", {spaced, dollar}, &error)) << error;
  // A real program of its own: waited for by its files, within a generous limit.
  for (int i = 0; i < 1000 && !(std::filesystem::exists(spaced) && std::filesystem::exists(dollar)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(spaced));
  EXPECT_TRUE(std::filesystem::exists(dollar));
  EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
  EXPECT_FALSE(platform::launch_detached("no-such-program-quelmar", {}, &error));
  EXPECT_NE(error.find("no-such-program-quelmar"), std::string::npos) << error;
  std::filesystem::remove_all(folder);
}

}  // namespace
