/*
 * Hands texts from the calling thread to one worker and the samples back again, with the shared
 * state under a single mutex. push fills waiting_, run moves the front text out, synthesises it
 * unlocked and leaves the result in ready_, and take_ready empties that one slot, which lets the
 * worker begin the next text. wake_ signals towards the worker, done_ towards wait_ready.
 */
#include "platform/speech_queue.h"

#include <chrono>
#include <utility>

#include "platform/clock.h"

namespace platform {

speech_queue::speech_queue(synthesiser synthesise, std::size_t capacity)
    : synthesise_(std::move(synthesise)), capacity_(capacity > 0 ? capacity : 1) {
  // Started in the body, once the members that run reads have been constructed.
  worker_ = std::thread([this] {
    name_this_thread("speech");
    // Synthesis is never as urgent as drawing the frame.
    lower_this_thread_priority();
    run();
  });
}

speech_queue::~speech_queue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void speech_queue::push(request r) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool placed = false;
    for (request& w : waiting_)
      if (w.speaker == r.speaker) {
        // The newer text keeps the old one's turn: with A1, B1 waiting, a push of A2 leaves A2,
        // B1.
        w = std::move(r);
        placed = true;
        break;
      }
    if (!placed) {
      if (waiting_.size() >= capacity_) waiting_.pop_front();
      waiting_.push_back(std::move(r));
    }
  }
  wake_.notify_one();
}

std::optional<speech_queue::samples> speech_queue::take_ready() {
  std::optional<samples> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_) return std::nullopt;
    out.swap(ready_);
  }
  wake_.notify_one();  // room for the next
  return out;
}

void speech_queue::clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
    ready_.reset();
    // Makes the text now being synthesised stale: run compares this with the number it noted
    // before unlocking.
    ++generation_;
  }
  done_.notify_all();
}

std::size_t speech_queue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size() + (busy_ ? 1 : 0) + (ready_ ? 1 : 0);
}

bool speech_queue::wait_ready(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                 [this] { return ready_.has_value() || (waiting_.empty() && !busy_); });
  return ready_.has_value();
}

void speech_queue::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || (!waiting_.empty() && !ready_); });
    if (quit_) return;
    request r = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    const std::uint64_t generation = generation_;
    // Unlocked, so that push and clear do not wait for the synthesiser.
    lock.unlock();
    samples made = synthesise_(r);
    lock.lock();
    busy_ = false;
    if (generation == generation_ && !quit_) ready_ = std::move(made);
    done_.notify_all();
  }
}

}  // namespace platform
