// One piece of work at a time on a thread of its own, so that a slow service (the web weather)
// never holds the frame; its answer is taken back on the thread that started it, which applies
// it. The work gets a cancel flag to watch where it may wait long: shut-down raises it and joins.
#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class background_task {
 public:
  // The work's answer: nothing when it failed.
  using answer = std::optional<std::string>;
  using work = std::function<answer(const std::atomic<bool>& cancel)>;

  background_task() = default;
  ~background_task() { cancel(); }
  background_task(const background_task&) = delete;
  background_task& operator=(const background_task&) = delete;

  // Starts the work unless earlier work is running or its answer is untaken; false then.
  bool start(work job);
  // Work was started and its answer is not taken yet.
  bool pending() const { return thread_.joinable(); }
  // The finished work's answer, once; false while it runs or when none was started.
  bool take(answer& out);
  // Waits for the running work and takes its answer; false when none was started.
  bool wait(answer& out);
  // Asks the running work to give up, waits for it and drops its answer.
  void cancel();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  answer answer_;  // written by the work's thread before it sets done_
};

}  // namespace platform
