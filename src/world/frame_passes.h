// Real time at any frame rate. The world clock steps the simulation by the frame's smoothed real
// time, never more than 100 ms a frame: below ten frames a second the world would run in slow
// motion. The frame update therefore plans, for the vehicles and the effects that integrate,
// further steps of at most 100 ms each that make up the real time the frame's own step left
// over, up to one second of real time a frame; beyond that the world slows, and says so. The
// drawing still runs once a frame.
#pragma once
#include <array>
#include <cstdint>

class scene_proxie;

// A step's share of the clock: the world's steps read these from the world context.
struct clock_step {
  float frame_seconds = 0;     // real seconds of the step
  float sim_seconds = 0;       // simulated seconds: the rate times the real ones
  int sub_steps = 0;           // physics sub-steps of at most the application's step length
  float sub_step_seconds = 0;  // simulated seconds of each
};
// The step of `real_seconds` at the simulation rate, with the sub-steps the clock allows at the
// frame rate `fps`: each of at most `step_ms` simulated milliseconds, and no more of them than
// fps + 1 or what a longest step of real time takes at that length, whichever is more.
clock_step clock_step_of(float real_seconds, float sim_rate, int fps, int step_ms);

class frame_passes {
 public:
  static constexpr float longest_step = 0.1f;      // s: the clock's largest step
  static constexpr float most_per_frame = 1.0f;    // s of real time one frame makes up at most
  static constexpr int most_catch_ups = 10;        // steps of longest_step that make it up
  static constexpr std::int32_t notice_ms = 5000;  // the slow-down is said again after this

  // The next frame counts its real time from `now_ms`: after a load that held the loop, a
  // pause, the menu. What was owed is forgotten.
  void restart(std::int32_t now_ms);
  // The frame at `now_ms` whose own step covers `frame_seconds` (the clock's smoothed frame
  // time): how many catch-up steps run before it, and their lengths.
  void plan(std::int32_t now_ms, float frame_seconds);
  int catch_ups() const { return count_; }
  float catch_up_seconds(int i) const { return i >= 0 && i < count_ ? steps_[static_cast<std::size_t>(i)] : 0.0f; }
  // Real seconds of the frame's steps after catch-up step i (the later catch-ups and the frame's
  // own): that step's moment lies this much before the frame's.
  float seconds_after(int i) const;
  // This frame's real time passed what a frame makes up: the world runs slower than real time.
  bool fell_behind() const { return fell_behind_; }
  // Whether the slow-down is to be said now: when it starts, and every notice_ms while it lasts.
  bool notice_due(std::int32_t now_ms);

 private:
  bool started_ = false;
  std::int32_t last_ms_ = 0;
  float owed_ = 0;  // real seconds not simulated yet (below 0: simulated ahead)
  float own_seconds_ = 0;
  int count_ = 0;
  std::array<float, most_catch_ups> steps_{};
  bool fell_behind_ = false;
  bool noticed_ = false;
  std::int32_t noticed_ms_ = 0;
};

// Puts one catch-up step's times into the world clock for as long as it lives, and the frame's
// own back after: the steps of a catch-up read the clock as they do every frame.
class catch_up_clock {
 public:
  catch_up_clock(scene_proxie& w, const frame_passes& passes, int i);
  ~catch_up_clock();
  catch_up_clock(const catch_up_clock&) = delete;
  catch_up_clock& operator=(const catch_up_clock&) = delete;

 private:
  scene_proxie& w_;
  clock_step saved_;
  std::int32_t saved_now_ = 0;
};
