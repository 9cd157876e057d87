// The speech queue's worker on a synthesiser the test holds: texts come out in the order they
// went in, a speaker's newer text takes its waiting one's place, the queue keeps its bound, the
// worker makes one text ahead and no more, and a clear drops what has not begun to play. Built
// alone under ThreadSanitizer too: the texts and samples cross from the caller to the worker and
// back.
#include "platform/speech_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using platform::speech_queue;

constexpr auto patience = std::chrono::seconds(20);

// A synthesiser that makes one sample per character (the first the text's first letter) and
// waits, each time, until the test lets it finish; it notes every text it is given.
class held_synthesiser {
 public:
  speech_queue::samples operator()(const speech_queue::request& r) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(r.text);
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ > finished_; });
    ++finished_;
    changed_.notify_all();
    return speech_queue::samples(r.text.size(), static_cast<std::int16_t>(r.text.empty() ? 0 : r.text[0]));
  }
  // Lets `n` more texts finish.
  void release(int n = 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ += n;
    changed_.notify_all();
  }
  // Waits until `n` texts have been started; false when that does not happen in time.
  bool wait_started(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return started_.size() >= n; });
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  int released_ = 0, finished_ = 0;
};

speech_queue::request text_of(std::uint64_t speaker, const char* text) { return {speaker, text, "en", 100}; }

// The texts taken, in order, until `count` are out (each let finish as it is asked for).
std::vector<std::string> take(speech_queue& q, held_synthesiser& synth, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    synth.release();
    if (!q.wait_ready(20000)) break;
    auto s = q.take_ready();
    if (!s) break;
    out.push_back(std::string(s->size(), s->empty() ? '?' : static_cast<char>((*s)[0])));
  }
  return out;
}

TEST(SpeechQueue, TextsComeOutInOrderAndASpeakersNewerTextTakesItsWaitingOnesPlace) {
  held_synthesiser synth;
  speech_queue q([&synth](const speech_queue::request& r) { return synth(r); });
  q.push(text_of(1, "aa"));
  ASSERT_TRUE(synth.wait_started(1));  // the worker holds "aa"
  q.push(text_of(2, "bbb"));
  q.push(text_of(3, "cccc"));
  q.push(text_of(2, "ddddd"));  // speaker 2 again: takes the place of "bbb"
  q.push(text_of(1, "e"));      // speaker 1's first text is no longer waiting: this one queues
  EXPECT_EQ(q.pending(), 4u);
  // Samples stand for their text: its first letter, as many as it has.
  EXPECT_EQ(take(q, synth, 4), (std::vector<std::string>{"aa", "ddddd", "cccc", "e"}));
  EXPECT_EQ(synth.started(), (std::vector<std::string>{"aa", "ddddd", "cccc", "e"}));
  EXPECT_EQ(q.pending(), 0u);
}

TEST(SpeechQueue, AFullQueueLetsItsOldestWaitingTextGo) {
  held_synthesiser synth;
  speech_queue q([&synth](const speech_queue::request& r) { return synth(r); }, 3);
  q.push(text_of(1, "a"));
  ASSERT_TRUE(synth.wait_started(1));
  for (const char* t : {"b", "c", "d", "e", "f"}) q.push(text_of(static_cast<std::uint64_t>(t[0]), t));
  EXPECT_EQ(q.pending(), 4u);  // three waiting and the one being made
  EXPECT_EQ(take(q, synth, 4), (std::vector<std::string>{"a", "d", "e", "f"}));
}

TEST(SpeechQueue, TheWorkerMakesOneTextAheadOfTheOneTaken) {
  held_synthesiser synth;
  speech_queue q([&synth](const speech_queue::request& r) { return synth(r); });
  synth.release(3);
  q.push(text_of(1, "a"));
  q.push(text_of(2, "b"));
  q.push(text_of(3, "c"));
  ASSERT_TRUE(q.wait_ready(20000));
  // "a" is made and not taken: "b" waits, and can still be replaced.
  EXPECT_EQ(synth.started(), std::vector<std::string>{"a"});
  q.push(text_of(2, "bb"));
  ASSERT_TRUE(q.take_ready());
  ASSERT_TRUE(synth.wait_started(2));
  ASSERT_TRUE(q.wait_ready(20000));
  EXPECT_EQ(synth.started(), (std::vector<std::string>{"a", "bb"}));
}

TEST(SpeechQueue, AClearDropsWhatHasNotBegunToPlayTheTextBeingMadeIncluded) {
  held_synthesiser synth;
  speech_queue q([&synth](const speech_queue::request& r) { return synth(r); });
  q.push(text_of(1, "a"));
  ASSERT_TRUE(synth.wait_started(1));
  q.push(text_of(2, "b"));
  q.clear();
  synth.release();
  EXPECT_FALSE(q.wait_ready(20000));  // "a"'s samples are thrown away when they come
  EXPECT_FALSE(q.take_ready());
  EXPECT_EQ(q.pending(), 0u);
  q.push(text_of(3, "c"));
  EXPECT_EQ(take(q, synth, 1), std::vector<std::string>{"c"});
  EXPECT_EQ(synth.started(), (std::vector<std::string>{"a", "c"}));
}

TEST(SpeechQueue, EndingTheQueueWaitsForTheTextBeingMadeAndDropsTheRest) {
  held_synthesiser synth;
  {
    speech_queue q([&synth](const speech_queue::request& r) { return synth(r); });
    q.push(text_of(1, "a"));
    ASSERT_TRUE(synth.wait_started(1));
    q.push(text_of(2, "b"));
    synth.release();
  }
  EXPECT_EQ(synth.started(), std::vector<std::string>{"a"});
}

}  // namespace
