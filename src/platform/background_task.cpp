/*
 * Runs one job on a std::thread whose joinable state doubles as the busy flag: start refuses while
 * it is joinable, and take, wait or cancel join it, which frees the slot.
 */
#include "platform/background_task.h"

#include "platform/clock.h"

namespace platform {

bool background_task::start(work job) {
  if (thread_.joinable()) return false;
  cancel_.store(false, std::memory_order_relaxed);
  done_.store(false, std::memory_order_relaxed);
  answer_.reset();
  thread_ = std::thread([this, job = std::move(job)] {
    name_this_thread("background");
    answer_ = job(cancel_);
    // Pairs with the acquire load in take: once the flag reads true, answer_ is completely
    // written.
    done_.store(true, std::memory_order_release);
  });
  return true;
}

bool background_task::take(answer& out) {
  if (!thread_.joinable() || !done_.load(std::memory_order_acquire)) return false;
  return wait(out);
}

bool background_task::wait(answer& out) {
  if (!thread_.joinable()) return false;
  thread_.join();
  out = std::move(answer_);
  answer_.reset();
  return true;
}

void background_task::cancel() {
  if (!thread_.joinable()) return;
  cancel_.store(true, std::memory_order_relaxed);
  thread_.join();
  answer_.reset();
}

}  // namespace platform
