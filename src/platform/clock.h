// Millisecond clock, sleep and the calling thread's name and priority.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since the program started, kept in 31 bits as the program's time stamps are.
std::int32_t tick_ms();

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
