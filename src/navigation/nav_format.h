// The units and the text forms the navigation instruments show: knots, nautical miles, feet,
// degrees, positions as degrees, minutes and thousandths of a minute, and durations as hours,
// minutes and seconds. Texts go into the caller's buffer, cut to its size.
#pragma once
#include <cstddef>

struct system_time;

namespace nav {

constexpr float knots_per_metre_second = 1.945f;
constexpr float metres_per_nautical_mile = 1852;
constexpr float feet_per_metre = 3.28084f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float metres_per_degree = 111120;

// A heading in radians as degrees, one turn added when it is negative.
float heading_degrees(float radians);

// "33:30.000S": the latitude's degrees, minutes and thousandths of a minute, N from 0 up.
void format_latitude(char* out, std::size_t size, float degrees);
// "40:03.090W": the same for a longitude, E from 0 up; degrees take at least two digits.
void format_longitude(char* out, std::size_t size, float degrees);
// A simulated date and time in one of the C locale's forms ("%X", "%x").
void format_clock(char* out, std::size_t size, const system_time& t, const char* form);
// The time of day `hours` after `time_of_day` (wrapped into the day; the date stays `today`'s)
// in the time form: an arrival's.
void format_arrival(char* out, std::size_t size, const system_time& today, float time_of_day, float hours);
// "01:02:03": hours (at least two digits), minutes and seconds. A duration that is not a
// number or is below zero shows as 0, one beyond 999999 hours as that many.
void format_duration(char* out, std::size_t size, float seconds);

}  // namespace nav
