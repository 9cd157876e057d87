/*
 * Converts weather values to slider thumbs and captions and back, and translates between
 * precipitation lines, their texts, presets and forecast codes. Each slider has a table entry with
 * its caption format, display scale and two conversion functions; slider_caption picks the
 * formatting by the entry's kind. The tables are indexed by enum value or line number, so names,
 * presets and line_index must keep the same order. The last functions turn a longitude into a time
 * zone and a UTC time into that zone's clock and date, with wrap_into_day carrying the overflow.
 */
#include "dialogs/weather_maps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "world/date_value.h"
#include "world/scene_proxie.h"

namespace {

constexpr float degrees_per_radian = 57.29578f;

// Thumbs and values are plain linear maps; where a value has a floor it is kept.
constexpr slider_map weather_maps[ws_count] = {
    {"Wind From %d", slider_map::wind_from, degrees_per_radian, [](float v) { return v * 40.58451f; },
     [](float s) { return s * 0.024639944f; }},
    {"Wind Speed %d kt", slider_map::whole, 1.945f, [](float v) { return v * 10; }, [](float s) { return s * 0.1f; }},
    {"Wave Height %3.1f ft", slider_map::decimal, 3.28084f, [](float v) { return v * 20; },
     [](float s) { return std::fmax(s / 20, 0.1f); }},
    {"Visibility %d m", slider_map::whole, 1, [](float v) { return (v - 100) * 0.01f; },
     [](float s) { return s * 100 + 128; }},
    {"Clouds %d %%", slider_map::whole, 100, [](float v) { return v * 255; }, [](float s) { return s / 255; }},
    {"Cloud Base %d ft", slider_map::whole, 3.28084f, [](float v) { return v / 25; }, [](float s) { return s * 25; }},
    {"Fog Altitude %d ft", slider_map::whole, 3.28084f, [](float v) { return v / 25; }, [](float s) { return s * 25; }},
    {"Cloud Thickness %d ft", slider_map::whole, 3.28084f, [](float v) { return v / 20; },
     [](float s) { return s * 20; }},
    {"", slider_map::whole, 1, [](float day) { return day * 255 / 365; },
     [](float s) { return static_cast<float>(static_cast<int>(s * 365 / 255 + 0.5f)); }},
    {"Time of Day %02d:%02d", slider_map::clock, 1, [](float v) { return v * 10.625f; },
     [](float s) { return s * 0.0941f; }},
    {"Time of Day %02d:%02d", slider_map::clock, 1, [](float v) { return v * 10.625f; },
     [](float s) { return s * 0.09412f; }},
};

// Entries are looked up by advanced_slider and must stand in its order. Thumbs run from 0 to 255,
// so a current from 180 degrees sits at 127.5. Gust size never comes back below 1, and the sixth
// entry has its zero in the middle of the slider, reaching 12.75 to either side.
constexpr slider_map advanced_maps[as_count] = {
    {"Current From %d", slider_map::whole, 1, [](float degrees) { return degrees * 255 / 360; },
     [](float s) { return s * 1.4117647f; }},
    {"Current Speed %3.1f kt", slider_map::decimal, 1.945f, [](float v) { return v * 25; },
     [](float s) { return s * 0.04f; }},
    {"Gust Size %3.1f m", slider_map::decimal, 1, [](float v) { return v * 10; },
     [](float s) { return s * 0.1f < 1 ? 1.0f : s * 0.1f; }},
    {"Horizontal Speed %3.1f m/s", slider_map::decimal, 1, [](float v) { return v * 25; },
     [](float s) { return s * 0.04f; }},
    {"Vertical Speed %3.1f m/s", slider_map::decimal, 1, [](float v) { return v * 25; },
     [](float s) { return s * 0.04f; }},
    {"", slider_map::decimal, 1, [](float above_base) { return 10 * above_base + 127.5f; },
     [](float s) { return (s - 127.5f) * 0.1f; }},
    {"Tide Amplitude %3.1f ft", slider_map::decimal, 3.28084f, [](float v) { return v * 25; },
     [](float s) { return s / 25; }},
    {"Time of Day %02d:%02d", slider_map::clock, 1, [](float v) { return v * 10.625f; },
     [](float s) { return s * 0.0941f; }},
};

// The integer part of a value that may be anything (a situation or a peer set it).
int whole_of(float v) {
  // NaN and the infinities have no integer value, so they show as 0.
  if (!std::isfinite(v)) return 0;
  // Converting a float outside the range of int is undefined, so the value is limited first; 2e9
  // lies just inside the range. The fraction is cut toward zero.
  return static_cast<int>(std::fmax(-2e9f, std::fmin(v, 2e9f)));
}

// Each row gives rain, hail, snow, thunder, visibility and cloud cover for the line of the same
// number. Visibility and cover also tell the dry lines apart in precipitation_line_for, so its
// threshold must fit these values.
constexpr precipitation_preset presets[precipitation_lines] = {
    {0, 0, 0, false, 25000, 0},   {0, 0, 0, false, 20000, 0.2f}, {0, 0, 0, false, 5000, 0.5f},
    {0, 0, 0, true, 5000, 0.5f},  {1, 0, 0, false, 5000, 0.5f},  {1, 0, 0, true, 5000, 0.5f},
    {0, 1, 0, false, 5000, 0.5f}, {0, 1, 0, true, 5000, 0.5f},   {0, 0, 1, false, 5000, 0.5f},
};

enum line_index { clear_line, scattered_line, cloudy_line, cloudy_thunder_line, rain_line, rain_thunder_line,
                  hail_line, hail_thunder_line, snow_line };

}  // namespace

const char* const precipitation_names[precipitation_lines] = {
    "Clear", "Scattered", "Cloudy", "Cloudy + Thunders", "Rain", "Rain + Thunders", "Hail", "Hail + Thunders", "Snow"};

// The index is not checked: ws_count is the size of the table, not a slider.
const slider_map& weather_map(weather_slider which) { return weather_maps[which]; }
const slider_map& advanced_map(advanced_slider which) { return advanced_maps[which]; }

// The value is in the record's unit, and shown_scale brings it to the unit in the caption. The
// format must fit the kind: whole and wind_from pass one int, decimal a double, and clock two
// ints.
std::string slider_caption(const slider_map& m, float value) {
  char text[64];
  const float shown = value * m.shown_scale;
  switch (m.kind) {
    case slider_map::whole: std::snprintf(text, sizeof text, m.format, whole_of(shown)); break;
    case slider_map::decimal:
      std::snprintf(text, sizeof text, m.format, std::isfinite(shown) ? static_cast<double>(shown) : 0.0);
      break;
    case slider_map::clock: {
      // The clock works on the unscaled value: 13.51 gives hour 13 and 0.51 * 60 = 30.6, shown as
      // 13:30. Minutes are cut, not rounded, so 60 does not appear.
      const int hours = whole_of(value);
      std::snprintf(text, sizeof text, m.format, hours, whole_of((value - static_cast<float>(hours)) * 60));
      break;
    }
    case slider_map::wind_from: {
      // The caption names where the wind comes from.
      int from = whole_of(shown - 180);
      // Turning by half a circle can go below zero: a shown direction of 100 gives -80 and becomes
      // 280.
      if (from < 0) from += 360;
      std::snprintf(text, sizeof text, m.format, from);
      break;
    }
  }
  return text;
}

std::string date_caption(int day, int month, int year) {
  char text[64];
  std::snprintf(text, sizeof text, "Date = %02d / %02d / %04d", day, month, year);
  return text;
}

std::string mean_level_caption(float mean, float actual) {
  char text[80];
  // A level that is not finite shows as 0.0, which also keeps the text short enough to read.
  const auto feet = [](float m) { return std::isfinite(m) ? static_cast<double>(m * 3.28084f) : 0.0; };
  std::snprintf(text, sizeof text, "Mean Water Level %3.1f (Act %3.1f) ft", feet(mean), feet(actual));
  return text;
}

// Wave height grows with the square of the wind speed: 10 gives 1.25 and 20 gives 5.
float coupled_wave_height(float wind_speed) { return 0.0125f * wind_speed * wind_speed; }
// Rises evenly with the wind and stays at 1 from a speed of 20 upward.
float coupled_sea_state(float wind_speed) { return std::fmin(wind_speed / 20, 1.0f); }

precipitation_preset preset_of_line(int line) { return presets[line < 0 || line >= precipitation_lines ? 0 : line]; }

float forecast_code_of_line(int line) { return static_cast<float>(line) + 0.5f; }

// The match is exact, including case; -1 means null or an unknown text.
int precipitation_line_of(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < precipitation_lines; ++i)
    if (std::strcmp(text, precipitation_names[i]) == 0) return i;
  return -1;
}

// The order of the tests is the priority. Snow wins over hail and hail over rain, and thunder is
// ignored with snow or under a clear sky.
int precipitation_line_for(float rain, float hail, float snow, bool thunder, bool clear, float visibility) {
  if (snow != 0) return snow_line;
  if (hail != 0) return thunder ? hail_thunder_line : hail_line;
  if (rain != 0) return thunder ? rain_thunder_line : rain_line;
  if (clear) return clear_line;
  if (thunder) return cloudy_thunder_line;
  // The limit lies between the visibility of the "Scattered" preset, 20000, and that of "Cloudy",
  // 5000, so both are recognised again after being chosen.
  return visibility >= 15000 ? scattered_line : cloudy_line;
}

int precipitation_line_of_code(float code) {
  // The first band the code lies above, from snow down.
  for (int line = snow_line; line > clear_line; --line)
    if (code > static_cast<float>(line)) return line;
  // Codes up to 1 end here, and so does NaN, for which every comparison is false.
  return clear_line;
}

int zone_of_longitude(float longitude) {
  if (!std::isfinite(longitude)) return 0;
  // One zone spans 15 degrees, and the limit of 180 keeps the result within 12 zones either way.
  const float hours = std::fmin(std::fabs(longitude), 180.0f) / 15;
  // Rounding the absolute value treats east and west alike: 75 degrees west gives 5.5, cut to 5,
  // and so zone -5.
  const int zone = static_cast<int>(hours + 0.5f);
  return longitude > 0 ? zone : -zone;
}

zone_time clock_at_zone(const platform::civil_time& utc, int zone) {
  zone_time t{};
  // The sum may leave the day in either direction: 23:30 in zone 2 is 25.5, which wrap_into_day
  // makes 1.5 on the next day.
  t.time_of_day = static_cast<float>(utc.hour + zone) + static_cast<float>(utc.minute) / 60.0f +
                  static_cast<float>(utc.second) / 3600.0f;
  t.year = utc.year;
  t.day_of_year = day_of_year_of(utc.month, utc.day);
  wrap_into_day(t);
  return t;
}

void wrap_into_day(zone_time& t) {
  // The hour wraps into the day before or after, and the year with the day.
  while (t.time_of_day >= 24) {
    t.time_of_day -= 24;
    // Every year counts 365 days here, so day 365 is followed by day 1 of the next year, and going
    // back from day 1 leads to day 365.
    if (++t.day_of_year > 365) {
      t.day_of_year = 1;
      ++t.year;
    }
  }
  while (t.time_of_day < 0) {
    t.time_of_day += 24;
    if (--t.day_of_year < 1) {
      t.day_of_year = 365;
      --t.year;
    }
  }
  // Month and day are derived last, from the final day of the year, and also when nothing wrapped;
  // clock_at_zone relies on this to fill them.
  month_and_day_of(t.day_of_year, t.month, t.day);
}
