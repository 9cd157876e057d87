/*
 * Ties the tick to the platform clock and keeps g_input_world non-null from the start.
 */
#include "app/input_world.h"

#include "platform/clock.h"

std::int32_t tick_count() { return platform::tick_ms(); }

namespace {
input_world blank_input_world;
}

input_world* g_input_world = &blank_input_world;
