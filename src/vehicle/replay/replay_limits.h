// What a replay record from outside (a replay file, a peer's state message) may hold before it
// drives a vehicle: places within twice the earth's circumference of the origin and speeds below
// 10 km/s on each axis. A finite 1e30 is refused like a NaN.
#pragma once
#include <cmath>

#include "platform/math.h"
#include "vehicle/replay/replay_record.h"

constexpr float replay_farthest_place = 8e7f, replay_fastest_speed = 1e4f;

inline bool replay_within(const vec3& p, float limit) {
  return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit && std::fabs(p.z) <= limit;
}

// Every float a number, the place and the speed in range.
inline bool replay_record_usable(const replay_record& r) {
  return replay_record_finite(r) && replay_within(r.position, replay_farthest_place) &&
         replay_within(r.velocity, replay_fastest_speed);
}
