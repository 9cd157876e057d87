// How the weather windows' sliders (0 to 255) stand for their quantities: where the thumb goes
// for a value, the value a thumb gives, and the caption that shows it. The Weather and Time
// window's table also serves the Forecast window and the situation's weather page; the Advanced
// window has its own. Pure functions.
#pragma once
#include <string>

#include "platform/clock.h"

struct slider_map {
  enum label_kind { whole, decimal, clock, wind_from };
  const char* format;
  label_kind kind;
  float shown_scale;  // the caption shows value x this (whole: its integer part)
  float (*thumb)(float value);
  float (*value)(float s);
};

enum weather_slider : int {
  ws_wind_from,
  ws_wind_speed,
  ws_wave_height,
  ws_visibility,
  ws_clouds,
  ws_cloud_base,
  ws_fog_altitude,
  ws_cloud_thickness,
  ws_date,  // the day of the year; its caption is the date's (date_caption)
  ws_time,
  ws_forecast_time,  // the Forecast window's and the page's time of day
  ws_count
};

enum advanced_slider : int {
  as_current_from,  // degrees the water comes from
  as_current_speed,
  as_gust_size,
  as_horizontal_speed,
  as_vertical_speed,
  as_mean_level,  // metres from the level's base (mean_level_caption)
  as_tide_amplitude,
  as_time,
  as_count
};

const slider_map& weather_map(weather_slider which);
const slider_map& advanced_map(advanced_slider which);
// The caption of a value by its map.
std::string slider_caption(const slider_map& m, float value);
std::string date_caption(int day, int month, int year);
std::string mean_level_caption(float mean, float actual);

// The wave height and sea state factor the windows couple to a wind speed (m/s).
float coupled_wave_height(float wind_speed);
float coupled_sea_state(float wind_speed);

// The precipitation list's lines in order, and the forecast's code of each (0.5 .. 8.5).
constexpr int precipitation_lines = 9;
extern const char* const precipitation_names[precipitation_lines];
// What a line sets: the three layers (0 or 1), thunder, the visibility and the cloud cover.
struct precipitation_preset {
  float rain, hail, snow;
  bool thunder;
  float visibility, cover;
};
precipitation_preset preset_of_line(int line);  // 0-based line
float forecast_code_of_line(int line);
// -1 when the text is no line of the list.
int precipitation_line_of(const char* text);
// The line a weather shows: snow before hail before rain, then clear, thunder, visibility.
// `clear` is the test of the cover of the world or of the situation.
int precipitation_line_for(float rain, float hail, float snow, bool thunder, bool clear, float visibility);
// The line of a forecast code, by its integer band.
int precipitation_line_of_code(float code);

// The world's time of day (0 to below 24), day of the year and year for a moment in UTC at a
// zone offset of whole hours: an hour past midnight moves the day, and the year with it.
struct zone_time {
  float time_of_day;
  int day_of_year, year, month, day;
};
// The zone of a longitude (degrees east): longitude / 15 rounded half away from zero.
int zone_of_longitude(float longitude);
zone_time clock_at_zone(const platform::civil_time& utc, int zone);
// The time of day brought within 0 to below 24, the day (and the year) moved with it; the month
// and day of month set from the day of the year.
void wrap_into_day(zone_time& t);
