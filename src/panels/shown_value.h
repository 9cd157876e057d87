// Numbers as the instruments show them in text. A bound value can be anything a vehicle holds,
// NaN and 1e30 included: an angle is brought into one turn with fmod (a loop of single turns
// would never end for 1e30), and a value no int holds shows as 0 (its conversion is undefined).
#pragma once
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace shown_value {

inline constexpr double degrees_per_radian = 57.29578;

// Truncated towards zero; 0 when not finite or beyond int.
inline int whole(double v) {
  if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return 0;
  return static_cast<int>(v);
}

// A finite value, else 0.
inline double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Degrees of an angle within (-360, 360), with its sign; 0 when not finite.
inline double degrees_within_turn(double radians) {
  return std::fmod(finite_or_zero(radians * degrees_per_radian), 360.0);
}

// Degrees of an angle in [0, 360): the fractional headings.
inline double degrees_0_360(double radians) {
  double d = degrees_within_turn(radians);
  if (d < 0) d += 360.0;
  return d;
}

// Whole degrees of an angle, truncated, 360 added when negative: 0 .. 359.
inline int whole_degrees_0_359(double radians) {
  int d = whole(degrees_within_turn(radians));
  if (d < 0) d += 360;
  return d;
}

// `v` with `decimals` places (0 to 6) as printf rounds it, without the sign of a value that
// rounds to zero: "0.0", never "-0.0". Not finite or beyond 1e15: "0" with its places.
inline std::string fixed(double v, int decimals) {
  if (!(std::fabs(v) < 1e15)) v = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals > 6 ? 6 : decimals, v);
  std::string s(text);
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace shown_value
