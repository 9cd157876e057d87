// The automatic pilot's shared frame: the mode bits, the one controller step every law advances
// its channels with, the simulated step it runs on, and the pieces the laws of every type share.
// The laws and the guidance are vehicle members (vehicle.h): autopilot.cpp holds the guidance,
// autopilot_surface.cpp the laws of boats, land vehicles, submarines and balloons, and
// autopilot_air.cpp those of the aircraft.
#pragma once
#include <cstdint>
#include <limits>

class vehicle;
class physics_world;

namespace autopilot {

// Bits of `ap_flags`.
inline constexpr std::int32_t hold_altitude = 1;  // "ALT" of aircraft and balloons, "SPD" of surface types
inline constexpr std::int32_t hold_heading = 2;   // "HDG"
inline constexpr std::int32_t navigate = 4;       // "NAV": the waypoint's course is the heading
inline constexpr std::int32_t avoid = 8;          // "COL": keep off rising ground
inline constexpr std::int32_t seek_lift = 16;     // "LIFT": gliders look for slope lift
inline constexpr std::int32_t hold_climb = 32;    // "ROC": fixed wings hold `aproc`

// The three channels of `ap_state`: each has its error, rate and integral at this offset plus 0,
// 3 and 6.
enum channel : int { lateral = 0, longitudinal = 1, third = 2 };

struct gains {
  float kp, kd, ki;
};

inline constexpr float no_limit = std::numeric_limits<float>::infinity();

// How long an avoidance holds its heading after its last improvement (ms).
inline constexpr std::int32_t avoid_hold_ms = 3000;

// Seconds the laws' rates and integrals advance by this frame: frame time x simulation rate.
float simulated_step(const physics_world& w);

// One step of a channel: the new error is stored, its rate is the change over `step`, the
// integral grows by error x step and is held within +-sum_limit; the answer is
// kp e + kd rate + ki integral. A step of 0 or less (paused, rate 0) leaves the rate and the
// integral as they were, so nothing is divided by it.
float controller_step(vehicle& v, channel c, float error, gains k, float step, float sum_limit = no_limit);

// x moved toward `target` by (target - x) x step.
inline float ramp(float x, float target, float step) { return x + (target - x) * step; }

// wrap_angle(ap_heading - heading) held within +-limit; `astern` measures it the other way, as a
// vehicle moving backwards steers.
float heading_error(const vehicle& v, float limit, bool astern = false);

// Whether a hold that runs until `until` still runs at `now`, by the signed difference of the two
// on the 31-bit clock: a hold is never set more than avoid_hold_ms ahead, so a farther stamp (the
// 0 of a vehicle that never avoided, seen from half a wrap away) is no hold.
bool hold_runs(std::int32_t now, std::int32_t until);

// The heading sources of the aircraft laws in their order: the terrain avoidance's answer
// (asked once at the start of the law), the waypoint, the slope lift, then "HDG". The first true
// one stops the chain.
bool aircraft_heading_chain(vehicle& v, bool climb);

// The brake and throttle pair of the surface laws: u above 0 opens the throttle, below 0 closes
// it and brakes in proportion up to full brake friction; the parking brake lets go.
void brake_and_throttle(vehicle& v, float u);

}  // namespace autopilot
