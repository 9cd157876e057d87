// One piece of work on a thread of its own, its answer taken back on the thread that asked.
// Built alone under ThreadSanitizer too, so every test here also checks that the answer crosses
// between the threads without a race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/background_task.h"

namespace {

using platform::background_task;

// Waits without sleeping; a broken hand-over shows as a test timeout.
template <class F>
void spin_until(F done) {
  while (!done()) std::this_thread::yield();
}

TEST(BackgroundTask, TheAnswerIsTakenOnceOnTheAskingThreadAfterTheWorkEnds) {
  background_task task;
  std::atomic<bool> release{false};
  std::thread::id worker;
  ASSERT_TRUE(task.start([&](const std::atomic<bool>&) -> background_task::answer {
    worker = std::this_thread::get_id();
    spin_until([&] { return release.load(); });
    return std::string("answer");
  }));
  EXPECT_TRUE(task.pending());
  background_task::answer got;
  // While the work runs nothing is taken and the asking thread goes on.
  for (int k = 0; k < 100; ++k) EXPECT_FALSE(task.take(got));
  EXPECT_FALSE(task.start([](const std::atomic<bool>&) { return background_task::answer{}; }));
  release = true;
  spin_until([&] { return task.take(got); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "answer");
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_FALSE(task.pending());
  EXPECT_FALSE(task.take(got));
}

TEST(BackgroundTask, FailedWorkGivesNoAnswerAndANewRequestMayFollow) {
  background_task task;
  background_task::answer got = std::string("stale");
  ASSERT_TRUE(task.start([](const std::atomic<bool>&) { return background_task::answer{}; }));
  ASSERT_TRUE(task.wait(got));
  EXPECT_FALSE(got.has_value());
  ASSERT_TRUE(task.start([](const std::atomic<bool>&) { return background_task::answer{"second"}; }));
  ASSERT_TRUE(task.wait(got));
  EXPECT_EQ(got.value_or(""), "second");
  EXPECT_FALSE(task.wait(got));  // nothing was started since
}

TEST(BackgroundTask, CancelRaisesTheFlagTheWorkWatchesAndDropsItsAnswer) {
  background_task task;
  std::atomic<bool> started{false}, saw_cancel{false};
  ASSERT_TRUE(task.start([&](const std::atomic<bool>& cancel) -> background_task::answer {
    started = true;
    spin_until([&] { return cancel.load(); });
    saw_cancel = true;
    return std::string("too late");
  }));
  spin_until([&] { return started.load(); });
  task.cancel();
  EXPECT_TRUE(saw_cancel);
  EXPECT_FALSE(task.pending());
  background_task::answer got;
  EXPECT_FALSE(task.take(got));
}

TEST(BackgroundTask, WorkStillRunningWhenTheTaskGoesIsCancelledAndJoined) {
  std::atomic<bool> ended{false};
  {
    background_task task;
    ASSERT_TRUE(task.start([&](const std::atomic<bool>& cancel) -> background_task::answer {
      spin_until([&] { return cancel.load(); });
      ended = true;
      return std::nullopt;
    }));
  }
  EXPECT_TRUE(ended);
}

}  // namespace
