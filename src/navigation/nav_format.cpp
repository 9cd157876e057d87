/*
 * Turns the instruments' raw numbers into display text in a caller's buffer. Latitude and
 * longitude share one splitter and differ only in their letters, while an arrival is reduced to a
 * clock time and handed to format_clock. Values are brought into range before they become
 * integers, so odd input still gives a printable text.
 */
#include "navigation/nav_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "world/scene_proxie.h"

namespace nav {

namespace {

// Whole degrees, minutes and thousandths of a minute of |v|; a value that is not a number or
// is off the globe shows as 0.
void degrees_minutes(float degrees, int& dd, int& mm, int& ttt) {
  double v = std::fabs(static_cast<double>(degrees));
  // Negated so that a NaN, which fails every comparison, is caught too.
  if (!(v <= 360)) v = 0;
  dd = static_cast<int>(v);
  const double minutes = 60 * (v - dd);
  mm = static_cast<int>(minutes);
  // Each part is truncated, not rounded: 12.3125 gives 12, then 18.75 minutes, so 18 and 750.
  ttt = static_cast<int>(1000 * (minutes - mm));
}

void format_position(char* out, std::size_t size, float degrees, char positive, char negative) {
  int dd = 0, mm = 0, ttt = 0;
  degrees_minutes(degrees, dd, mm, ttt);
  std::snprintf(out, size, "%02d:%02d.%03d%c", dd, mm, ttt, degrees >= 0 ? positive : negative);
}

}  // namespace

float heading_degrees(float radians) {
  const float d = radians * degrees_per_radian;
  return d < 0 ? d + 360 : d;
}

void format_latitude(char* out, std::size_t size, float degrees) { format_position(out, size, degrees, 'N', 'S'); }

void format_longitude(char* out, std::size_t size, float degrees) { format_position(out, size, degrees, 'E', 'W'); }

void format_clock(char* out, std::size_t size, const system_time& t, const char* form) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0. The fields are clamped because strftime has
  // undefined behaviour for values out of range.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = std::clamp(static_cast<int>(t.month), 1, 12) - 1;
  tm.tm_mday = std::clamp(static_cast<int>(t.day), 1, 31);
  tm.tm_hour = std::min(static_cast<int>(t.hour), 23);
  tm.tm_min = std::min(static_cast<int>(t.minute), 59);
  tm.tm_sec = std::min(static_cast<int>(t.second), 59);
  tm.tm_wday = t.day_of_week % 7;
  if (size == 0) return;
  // A zero return means the text did not fit and the buffer's contents are unspecified, so it is
  // emptied.
  if (std::strftime(out, size, form, &tm) == 0) out[0] = 0;
}

void format_arrival(char* out, std::size_t size, const system_time& today, float time_of_day, float hours) {
  const float now = std::isfinite(time_of_day) ? time_of_day : 0.0f;
  float at = std::fmod(now + (std::isfinite(hours) ? hours : 0.0f), 24.0f);
  // fmod keeps the dividend's sign: 1 o'clock less 3 hours gives -2, shown as 22. A NaN from an
  // overflowed sum becomes 0.
  if (!(at >= 0)) at = at < 0 ? at + 24 : 0;
  system_time then = today;
  // A tiny negative plus 24 can round to 24 itself; the clamp keeps the hour at 23 or below.
  const int seconds = std::clamp(static_cast<int>(at * 3600), 0, 24 * 3600 - 1);
  then.hour = static_cast<std::uint16_t>(seconds / 3600);
  then.minute = static_cast<std::uint16_t>(seconds / 60 % 60);
  then.second = static_cast<std::uint16_t>(seconds % 60);
  format_clock(out, size, then, "%X");
}

void format_duration(char* out, std::size_t size, float seconds) {
  // The cap also keeps the hours within an int.
  constexpr double longest = 999999.0 * 3600;
  double total = seconds;
  if (!(total >= 0)) total = 0;
  if (total > longest) total = longest;
  // Hours, minutes and seconds taken off the whole in turn: the same values as the fractions of
  // hours, without their rounding.
  const int hh = static_cast<int>(total / 3600);
  // 3723 seconds give 1 hour, a rest of 123, then 2 minutes and 3 seconds.
  const double rest = total - 3600.0 * hh;
  const int mm = static_cast<int>(rest / 60);
  const int ss = static_cast<int>(rest - 60.0 * mm);
  std::snprintf(out, size, "%02d:%02d:%02d", hh, mm, ss);
}

}  // namespace nav
