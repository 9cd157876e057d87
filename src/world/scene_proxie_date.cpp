/*
 * Turns a floating-point date value, in which 24 units make one 365-day year counted from 2005,
 * into calendar fields and joins them with the time of day into local and UTC clock structures.
 * Both getters take the date through a cache refreshed when the value changes, then call set_date
 * before set_clock_time, because set_date clears the milliseconds that set_clock_time fills. The
 * UTC getter also shifts the hours by a zone derived from the longitude and carries the date
 * along. February has 28 days throughout.
 */
#include <algorithm>
#include <cmath>

#include "world/date_value.h"
#include "world/scene_proxie.h"

namespace {

constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void date_of(float value, int& year, int& month, int& day) {
  const date_parts d = decode_date_value(value);
  year = 2005 + d.year_index;
  month = d.month;
  day = d.day;
}

void cached_date(float value, int& cache_year, int& cache_month, int& cache_day, float& cache_value, bool& valid) {
  if (valid && cache_value == value) return;
  date_of(value, cache_year, cache_month, cache_day);
  cache_value = value;
  valid = true;
}

void set_clock_time(system_time& out, float hours) {
  if (!std::isfinite(hours)) hours = 0;
  // 13.53125 gives hour 13, minute 31 (60 * 0.53125 = 31.875) and 52.5 seconds, stored as 52 s and
  // 500 ms.
  const float t = std::fabs(hours);
  const int hour = static_cast<int>(std::fmin(t, 65535.0f));
  const int minute = static_cast<int>(60.0f * (t - static_cast<float>(hour)));
  const float seconds = 3600.0f * (t - static_cast<float>(hour)) - 60.0f * static_cast<float>(minute);
  const int second = static_cast<int>(seconds);
  out.hour = static_cast<std::uint16_t>(hour);
  out.minute = static_cast<std::uint16_t>(minute);
  out.second = static_cast<std::uint16_t>(second);
  out.milliseconds = static_cast<std::uint16_t>(std::clamp(static_cast<int>(1000.0f * (seconds - static_cast<float>(second))), 0, 999));
}

void set_date(system_time& out, int year, int month, int day) {
  out.year = static_cast<std::uint16_t>(year);
  out.month = static_cast<std::uint16_t>(month);
  out.day = static_cast<std::uint16_t>(day);
  out.day_of_week = 0;
  out.milliseconds = 0;
}

}  // namespace

date_parts decode_date_value(float value) {
  if (!std::isfinite(value)) value = 0;
  // The added 240 keeps the remainder positive for the ten years before 2005.
  const float r = std::fmod(value + 240.0f, 24.0f);
  date_parts d;
  // For a value of 12 the remainder is 12, so 182.5 + 0.5 gives day 183, which month_and_day_of
  // turns into 2 July.
  d.day_of_year = static_cast<int>(r * 365.0f / 24.0f + 0.5f);
  // Far beyond any calendar a date value means; keeps the conversion defined.
  const float years = std::fmax(-30000.0f, std::fmin(30000.0f, (value - r) / 24.0f + 0.5f));
  d.year_index = static_cast<int>(years);
  month_and_day_of(d.day_of_year, d.month, d.day);
  return d;
}

float encode_date_value(int day_of_year, int year_index) {
  return static_cast<float>(day_of_year) * 24.0f / 365.0f + static_cast<float>(year_index) * 24.0f;
}

void month_and_day_of(int day_of_year, int& month, int& day) {
  // A remainder close to 0 decodes to day 0, which is read here as 1 January.
  day = day_of_year < 1 ? 1 : day_of_year;
  int m = 0;
  while (m < 12 && day > month_days[m]) day -= month_days[m++];
  month = m + 1;
}

int day_of_year_of(int month, int day) {
  for (int m = 1; m < std::clamp(month, 1, 13); ++m) day += month_days[m - 1];
  return day;
}

void scene_proxie::get_local_date_time(system_time& out) {
  date_cache& c = local_date_;
  cached_date(date_value, c.year, c.month, c.day, c.value, c.valid);
  set_date(out, c.year, c.month, c.day);
  set_clock_time(out, time_of_day);
}

void scene_proxie::get_utc_date_time(system_time& out) {
  date_cache& c = utc_date_;
  cached_date(date_value, c.year, c.month, c.day, c.value, c.valid);
  const float east = std::isfinite(camera_east) ? camera_east : 0.0f;
  // Each 15 degrees is one hour, rounded to the nearest: -75 gives zone -5, so 20:00 local becomes
  // 25 and then 1:00 on the next day.
  const float zone = east >= 0 ? std::floor(east / 15.0f + 0.5f) : -std::floor(-east / 15.0f + 0.5f);
  float hours = std::isfinite(time_of_day) ? time_of_day - zone : 0.0f;
  hours = std::fmax(-48.0f, std::fmin(hours, 71.0f));  // a sane clock is within a day of it
  // These are copies, so the carry below leaves the cached date alone.
  int year = c.year, month = c.month, day = c.day;
  // The hour wraps into the day before or after and the date follows it.
  while (hours < 0) {
    hours += 24.0f;
    if (--day < 1) {
      if (--month < 1) {
        month = 12;
        --year;
      }
      day = month_days[month - 1];
    }
  }
  // This loop has to follow the one above: a tiny negative hour plus 24 can round to exactly 24.0,
  // and that is brought back to 0 here.
  while (hours >= 24.0f) {
    hours -= 24.0f;
    if (++day > month_days[month - 1]) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  set_date(out, year, month, day);
  set_clock_time(out, hours);
}
