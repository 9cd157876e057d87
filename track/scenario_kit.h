// What the scenarios of the test track share: their constants, the start places and the reading
// of a run's samples.
#pragma once
#include <algorithm>
#include <vector>

#include "track/track_runner.h"
#include "vehicle/record/vehicle.h"

namespace track {

namespace kit {

constexpr float g = 9.81f;
constexpr float pi = 3.14159265f;

inline float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// The roll as the environment sampling leaves it (its bank is the negated roll): positive with
// the left wing down.
inline float roll_of(const vehicle& v) { return -v.bank; }

// Heading north at (x, z), `height` above the surface (0: at rest on it).
inline placement at(float x, float z, float height = 0) {
  placement p;
  p.x = x;
  p.z = z;
  p.height = height;
  return p;
}

// The sample at `time`, or the last one before it.
inline sample sample_at(const std::vector<sample>& track, float time) {
  sample found;
  for (const sample& s : track)
    if (s.time <= time + 1e-3f) found = s;
  return found;
}

// The samples from `from` seconds on (to `to`).
template <class F>
void over(const std::vector<sample>& track, float from, float to, F f) {
  for (const sample& s : track)
    if (s.time >= from - 1e-3f && s.time <= to + 1e-3f) f(s);
}

}  // namespace kit

// The scenarios of the automatic pilots of boats, land vehicles, submarines and balloons.
std::vector<scenario> surface_autopilot_scenarios();
// And those of the aircraft.
std::vector<scenario> air_autopilot_scenarios();

}  // namespace track
