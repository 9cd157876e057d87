// Millisecond clock, sleep and the calling thread's name and priority.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since the program started, kept in 31 bits as the program's time stamps are.
std::int32_t tick_ms();

// Time stamps of that 31-bit clock across its wrap (about every 24.8 days). The stamp `ms`
// after `t` (never an overflow), the time from `from` to `to` as the signed difference of the
// two (within +-2^30 ms), and the time since `from` modulo the wrap (0 .. 2^31 - 1): the last
// suits a gate whose start stamp may be old, such as the 0 of a vehicle that never crashed.
constexpr std::int32_t tick_after(std::int32_t t, std::int32_t ms) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(ms)) & 0x7FFFFFFFu);
}
constexpr std::int32_t ticks_between(std::int32_t from, std::int32_t to) {
  const std::uint32_t d = (static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from)) & 0x7FFFFFFFu;
  return d >= 0x40000000u ? static_cast<std::int32_t>(d) - 0x7FFFFFFF - 1 : static_cast<std::int32_t>(d);
}
constexpr std::int32_t ticks_since(std::int32_t from, std::int32_t now) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(from)) & 0x7FFFFFFFu);
}
// A timer of that clock set to `next`: due once `now` is past it, and at once when `next` lies
// more than `period` ahead (a clock set back would otherwise hold it until it came round again).
constexpr bool tick_due(std::int32_t now, std::int32_t next, std::int32_t period) {
  const std::int32_t d = ticks_between(next, now);
  return d > 0 || d < -period;
}

// The computer's local date and time (month 1..12, day 1..31).
struct civil_time {
  int year, month, day, hour, minute, second;
};
civil_time local_time();
// The same moment in Coordinated Universal Time.
civil_time utc_time();

// Sleeps for the given milliseconds; 0 yields the rest of the time slice.
void sleep_ms(int ms);

// Names the calling thread for the debugger, top -H and the program's tests (15 characters kept).
void name_this_thread(const char* name);

// Gives the calling thread a lower share of the processors than the drawing threads, so that a
// background computation takes the gaps between frames instead of time from the rasteriser (a
// software renderer draws on every core). False when the system refuses.
bool lower_this_thread_priority();

}  // namespace platform
