// The texts waiting to be spoken and the worker thread that synthesises them, one at a time, in
// the order they came, so that the caller (the frame) never waits on a synthesiser.
//
// The queue is bounded: a speaker's new text takes the place of its text still waiting (so that
// speakers keep their turns, and one who speaks every frame is heard with its latest text), and
// when the queue is full the oldest waiting text gives way. The worker synthesises at most one
// text ahead of the one being taken: the rest wait as texts, where a newer one of the same
// speaker can still replace them.
//
// push, take_ready, clear and the queries are called from one thread (the program's main
// thread); the synthesiser runs on the worker only.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class speech_queue {
 public:
  struct request {
    std::uint64_t speaker = 0;  // who speaks: a new text of the same speaker replaces this one
    std::string text;
    std::string voice;  // the voice and volume at the time of the request
    int volume = 100;
  };
  using samples = std::vector<std::int16_t>;
  using synthesiser = std::function<samples(const request&)>;

  static constexpr std::size_t default_capacity = 32;

  explicit speech_queue(synthesiser synthesise, std::size_t capacity = default_capacity);
  // Drops what waits, lets the text being synthesised finish and ends the worker.
  ~speech_queue();
  speech_queue(const speech_queue&) = delete;
  speech_queue& operator=(const speech_queue&) = delete;

  void push(request r);
  // The samples of the next text in order, once synthesised; nothing while none is ready. An
  // empty result (a text that made no sound) is still a text taken.
  std::optional<samples> take_ready();
  // Drops every text that has not begun to play, the one being synthesised included (its samples
  // are thrown away when they come).
  void clear();

  // Texts waiting, being synthesised or synthesised and not yet taken.
  std::size_t pending() const;
  // Waits until a text is ready or nothing is pending, at most timeout_ms; true when one is ready.
  // For callers that must not return before the speech is done (tests, shut-down).
  bool wait_ready(int timeout_ms);

 private:
  void run();

  synthesiser synthesise_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;   // the worker: a text waits, room for a result, or the end
  std::condition_variable done_;   // the caller of wait_ready: a result, or nothing pending
  std::deque<request> waiting_;
  std::optional<samples> ready_;
  bool busy_ = false;              // the worker is synthesising
  std::uint64_t generation_ = 0;   // grows with each clear: a result of an older one is dropped
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace platform
