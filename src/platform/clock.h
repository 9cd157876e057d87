// Millisecond clock and sleep.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since the program started, kept in 31 bits as the program's time stamps are.
std::int32_t tick_ms();

// Sleeps for the given milliseconds; 0 yields the rest of the time slice.
void sleep_ms(int ms);

}  // namespace platform
