#include "world/frame_passes.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "world/scene_proxie.h"

clock_step clock_step_of(float real_seconds, float sim_rate, int fps, int step_ms) {
  clock_step s;
  s.frame_seconds = real_seconds;
  s.sim_seconds = sim_rate * real_seconds;
  const float step = static_cast<float>(std::max(step_ms, 1));
  const float wanted = std::ceil(1000.0f * s.sim_seconds / step);
  // The frame rate bounds the sub-steps (fps + 1), but never below what the longest step takes
  // at the step length: below ten frames a second the sub-steps grew to 50 ms at one frame a
  // second, and a jet on its automatic pilot broke up. Not a number (a rate that is none) asks
  // for no sub-step.
  const float least = std::ceil(1000.0f * frame_passes::longest_step / step);
  const float allowed = std::min(std::max(static_cast<float>(fps) + 1, least), wanted > 0 ? wanted : 0.0f);
  s.sub_steps = allowed > 0 ? static_cast<int>(allowed) : 0;
  s.sub_step_seconds = s.sub_steps > 0 ? s.sim_seconds / static_cast<float>(s.sub_steps) : 0.0f;
  return s;
}

void frame_passes::restart(std::int32_t now_ms) {
  started_ = true;
  last_ms_ = now_ms;
  owed_ = 0;
  count_ = 0;
  fell_behind_ = false;
}

void frame_passes::plan(std::int32_t now_ms, float frame_seconds) {
  count_ = 0;
  fell_behind_ = false;
  own_seconds_ = std::isfinite(frame_seconds) ? std::clamp(frame_seconds, 0.0f, longest_step) : 0.0f;
  if (!started_) {
    restart(now_ms);
    return;
  }
  // A tick that went back owes nothing.
  const std::int64_t elapsed_ms = std::max<std::int64_t>(std::int64_t{now_ms} - last_ms_, 0);
  last_ms_ = now_ms;
  float real = static_cast<float>(elapsed_ms) / 1000.0f;
  if (real > most_per_frame) {
    fell_behind_ = true;
    real = most_per_frame;
  }
  // The frame's own step is smoothed: it may run ahead of the real time for a while (the credit
  // is kept, up to one step) or behind it (the catch-ups make that up).
  owed_ = std::clamp(owed_ + real - own_seconds_, -longest_step, most_per_frame - own_seconds_);
  // Less than half a step waits for the next frame: at steady rates above ten frames a second
  // the frame's own step is all there is.
  while (owed_ >= 0.5f * longest_step && count_ < most_catch_ups) {
    const float step = std::min(owed_, longest_step);
    steps_[static_cast<std::size_t>(count_++)] = step;
    owed_ -= step;
  }
}

float frame_passes::seconds_after(int i) const {
  float later = own_seconds_;
  for (int k = std::max(i + 1, 0); k < count_; ++k) later += steps_[static_cast<std::size_t>(k)];
  return later;
}

bool frame_passes::notice_due(std::int32_t now_ms) {
  if (!fell_behind_) return false;
  if (noticed_ && std::int64_t{now_ms} - noticed_ms_ < notice_ms && now_ms >= noticed_ms_) return false;
  noticed_ = true;
  noticed_ms_ = now_ms;
  return true;
}

catch_up_clock::catch_up_clock(scene_proxie& w, const frame_passes& passes, int i) : w_(w) {
  saved_ = {w.frame_seconds.load(), w.sim_seconds, w.sub_steps, w.sub_step_seconds};
  saved_now_ = w.now_ms;
  const clock_step s = clock_step_of(passes.catch_up_seconds(i), w.sim_rate, w.fps, g_app.max_step);
  w.frame_seconds = s.frame_seconds;
  w.sim_seconds = s.sim_seconds;
  w.sub_steps = s.sub_steps;
  w.sub_step_seconds = s.sub_step_seconds;
  // The step's own moment, before the frame's: the timers of the vehicles (records, tests every
  // 200 ms) see the time pass through the catch-ups.
  w.now_ms = saved_now_ - static_cast<std::int32_t>(std::lround(1000.0f * passes.seconds_after(i)));
}

catch_up_clock::~catch_up_clock() {
  w_.frame_seconds = saved_.frame_seconds;
  w_.sim_seconds = saved_.sim_seconds;
  w_.sub_steps = saved_.sub_steps;
  w_.sub_step_seconds = saved_.sub_step_seconds;
  w_.now_ms = saved_now_;
}
