#include "support/test_state_listeners.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/random.h"
#include "support/program_values.h"
#include "world/scene_proxie.h"

namespace {
// The status line's text and the message log: a later test that reads them (or draws the status
// line) would find an earlier test's lines there.
class messages_for_the_test : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    const scene_proxie& w = g_scene_proxie;
    status_ = w.status_text;
    std::memcpy(log_, w.message_log, sizeof log_);
    count_ = w.message_count;
    newest_ = w.newest_message;
    repeats_ = w.newest_repeats;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    scene_proxie& w = g_scene_proxie;
    w.status_text = status_;
    std::memcpy(w.message_log, log_, sizeof log_);
    w.message_count = count_;
    w.newest_message = newest_;
    w.newest_repeats = repeats_;
  }
  std::string status_, newest_;
  char log_[scene_proxie::message_lines][scene_proxie::message_width] = {};
  int count_ = 0, repeats_ = 0;
};

// Every key of the settings table, the switches no key carries, the wind, the mouse record and
// the GUI pointer (program_values.h).
class values_for_the_test : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { saved_ = std::make_unique<program_values>(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (saved_) saved_->restore();
    saved_.reset();
  }
  std::unique_ptr<program_values> saved_;
};

// The shared random generator: a test that compares what was drawn with random placements
// (sprinkles, waves, smoke) starts from the same place whatever ran before it.
class random_for_the_test : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { state_ = rand15_state(); }
  void OnTestEnd(const ::testing::TestInfo&) override { seed_rand15(state_); }
  std::uint32_t state_ = 0;
};
}  // namespace

void append_test_state_listeners(::testing::TestEventListeners& listeners) {
  listeners.Append(new values_for_the_test);
  listeners.Append(new messages_for_the_test);
  listeners.Append(new random_for_the_test);
}
