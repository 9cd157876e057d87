/*
 * Brings stray numbers into range in two ways. The hold functions replace a value outside its
 * range in place and return false; hold_to_range logs each one at once, while range_tally counts
 * them and logs a single line when it is destroyed. The wrap functions carry a periodic value into
 * its period without logging, all through one helper that works in double.
 */
#include "world/value_range.h"

#include <cmath>

#include "app/d3d_app.h"

namespace {

float wrap(float v, float period) {
  if (!std::isfinite(v)) return 0;
  double r = std::fmod(static_cast<double>(v), static_cast<double>(period));
  // fmod keeps the sign of its input: -1 hour stays -1 and becomes 23 here.
  if (r < 0) r += period;
  const auto out = static_cast<float>(r);
  // A remainder just below the period rounds up to it as a float.
  return out >= period ? 0.0f : out;
}

}  // namespace

bool hold_to_range(float& value, const value_range& range, const char* source, float fallback) {
  // Not-a-number fails both comparisons, so it never passes as inside and reaches the fallback
  // below.
  if (value >= range.low && value <= range.high) return true;
  const float held = std::isnan(value) ? fallback : value < range.low ? range.low : range.high;
  g_app.log_message("%.200s: the %s %g is outside %g to %g; %g is taken", source, range.name,
                    static_cast<double>(value), static_cast<double>(range.low), static_cast<double>(range.high),
                    static_cast<double>(held));
  value = held;
  return false;
}

bool hold_to_range(int& value, const value_range& range, const char* source) {
  const auto v = static_cast<double>(value);
  if (v >= range.low && v <= range.high) return true;
  const int held = static_cast<int>(v < range.low ? range.low : range.high);
  g_app.log_message("%.200s: the %s %d is outside %g to %g; %d is taken", source, range.name, value,
                    static_cast<double>(range.low), static_cast<double>(range.high), held);
  value = held;
  return false;
}

bool range_tally::hold(float& value, const value_range& range, float fallback) {
  if (value >= range.low && value <= range.high) return true;
  // Only the first value is remembered, before it is overwritten.
  if (count_++ == 0) {
    first_name_ = range.name;
    first_value_ = value;
  }
  value = std::isnan(value) ? fallback : value < range.low ? range.low : range.high;
  return false;
}

// `source_` is a bare pointer read here, so its text must outlive the tally.
range_tally::~range_tally() {
  if (count_ == 0) return;
  if (count_ == 1)
    g_app.log_message("%.200s: a number outside its range was held to it (the %s %g)", source_, first_name_,
                      static_cast<double>(first_value_));
  else
    g_app.log_message("%.200s: %d numbers outside their ranges were held to them (the first: the %s %g)", source_,
                      count_, first_name_, static_cast<double>(first_value_));
}

float wrap_radians(float radians) { return wrap(radians, 6.2831855f); }

float wrap_hours(float hours) { return wrap(hours, 24.0f); }

float wrap_longitude(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  if (degrees >= -180 && degrees <= 180) return degrees;
  // Shifted so that the period starts at 0: 190 becomes 370, wraps to 10 and ends as -170. The
  // early return above keeps 180 from turning into -180.
  return wrap(degrees + 180.0f, 360.0f) - 180.0f;
}
