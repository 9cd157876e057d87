// Small angle and number helpers of the navigation instruments' drawing.
#pragma once
#include <climits>
#include <cmath>

// One turn taken off an angle above pi, or added to one below -pi (once: an angle a turn and a
// half away stays outside).
inline float wrap_angle_signed(float angle) {
  constexpr float pi = 3.14159265f, turn = 6.2831853f;
  if (angle > pi) return angle - turn;
  if (angle < -pi) return angle + turn;
  return angle;
}

namespace nav {

// The whole part of a value shown as an integer, held to the range an int takes (not a number
// shows as 0): a time to a far point or a bearing of a vanished target is no undefined value.
inline int saturate_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v < -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace nav
