// The vessel table of the NMEA output, filled from the scene's vehicles and the world.
#pragma once
#include <span>

#include "net/nmea_output.h"

class camera;
class scene_proxie;
class vehicle;

// One record per slot of `vehicles` (a missing vehicle leaves its record empty, so it is not
// reported): position from the root frame, speed and course over ground from the horizontal
// velocity, the name's first 19 characters. The own vessel is `current`'s slot + 1 (0 without
// one), and its own values come from it and the world: heading, turn rate, water speed, the
// true and the relative wind, the depth under it, the UTC date and time and the camera's
// longitude. Without a current vehicle the relative wind is the true one, and `free_camera`
// (when given) is the own vessel: its place, its heading, the depth under it, and its speed and
// course over the ground since the table's last fill (none across a jump of 500 m or more).
// `since_clock_step_ms` (of the frame clock) is added to the world's time of day, which steps
// about once a second, so that two fixes a second carry two times.
void fill_nmea_vessels(nmea_vessel_table& table, std::span<vehicle* const> vehicles, const vehicle* current,
                       scene_proxie& w, const camera* free_camera = nullptr, std::int32_t since_clock_step_ms = 0);
