// The weather windows' slider maps, both ways, their captions, the precipitation lines a weather
// shows, and the clock of "Set Time to Now" at the camera's zone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialogs/weather/weather_maps.h"

namespace weather_maps_test {

constexpr float pi = 3.14159265f;

struct map_case {
  const char* what;
  const slider_map* map;
  float value;          // the world's value
  float thumb;          // where the refresh puts the thumb
  float slider;         // a thumb dragged to
  float dragged_value;  // the value it writes
  const char* caption;  // the caption of `value`
};

TEST(WeatherMaps, ThumbsValuesAndCaptionsFromTheirCases) {
  const slider_map& w = weather_map(ws_wind_from);
  const map_case cases[] = {
      {"visibility", &weather_map(ws_visibility), 25000, 249, 249, 25028, "Visibility 25000 m"},
      {"visibility at its start", &weather_map(ws_visibility), 128, 0.28f, 0, 128, "Visibility 128 m"},
      {"wave height floor", &weather_map(ws_wave_height), 0.1f, 2, 0, 0.1f, "Wave Height 0.3 ft"},
      {"wind toward north", &w, 0, 0, 255, 2 * pi, "Wind From 180"},
      {"wind toward south", &w, pi, 127.5f, 0, 0, "Wind From 0"},
      {"wind toward east", &w, pi / 2, 63.75f, 0, 0, "Wind From 270"},
      {"wind speed", &weather_map(ws_wind_speed), 10, 100, 100, 10, "Wind Speed 19 kt"},
      {"clouds", &weather_map(ws_clouds), 0.5f, 127.5f, 255, 1, "Clouds 50 %"},
      {"cloud base", &weather_map(ws_cloud_base), 1000, 40, 255, 6375, "Cloud Base 3280 ft"},
      {"cloud thickness", &weather_map(ws_cloud_thickness), 1000, 50, 255, 5100, "Cloud Thickness 3280 ft"},
      {"date thumb 0 is day 0", &weather_map(ws_date), 365, 255, 0, 0, ""},
      {"time of day", &weather_map(ws_time), 13.5f, 143.4375f, 255, 255 * 0.0941f, "Time of Day 13:30"},
      {"forecast time of day", &weather_map(ws_forecast_time), 6.25f, 66.40625f, 255, 255 * 0.09412f,
       "Time of Day 06:15"},
      {"current from", &advanced_map(as_current_from), 180, 127.5f, 255, 360, "Current From 180"},
      {"current speed", &advanced_map(as_current_speed), 2, 50, 255, 10.2f, "Current Speed 3.9 kt"},
      {"gust size below thumb 10", &advanced_map(as_gust_size), 5, 50, 9.9f, 1, "Gust Size 5.0 m"},
      {"mean level", &advanced_map(as_mean_level), 0, 127.5f, 255, 12.75f, ""},
      {"tide amplitude", &advanced_map(as_tide_amplitude), 2, 50, 255, 10.2f, "Tide Amplitude 6.6 ft"},
  };
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.map->thumb(c.value), c.thumb, 1e-3f);
    EXPECT_NEAR(c.map->value(c.slider), c.dragged_value, 1e-3f);
    if (*c.caption) {
      EXPECT_EQ(slider_caption(*c.map, c.value), c.caption);
    }
  }
  // The visibility thumb's 249 reads back 28 m beyond what put it there.
  EXPECT_EQ(weather_map(ws_visibility).value(weather_map(ws_visibility).thumb(25000)), 25028);
  // The two windows' time factors differ, and neither is 24 / 255.
  EXPECT_FLOAT_EQ(weather_map(ws_time).value(1), 0.0941f);
  EXPECT_FLOAT_EQ(weather_map(ws_forecast_time).value(1), 0.09412f);
  EXPECT_FLOAT_EQ(advanced_map(as_time).value(1), 0.0941f);
}

TEST(WeatherMaps, DateAndLevelCaptionsAndTheWindsCoupling) {
  EXPECT_EQ(date_caption(1, 1, 2011), "Date = 01 / 01 / 2011");
  EXPECT_EQ(mean_level_caption(1, -0.5f), "Mean Water Level 3.3 (Act -1.6) ft");
  EXPECT_FLOAT_EQ(coupled_wave_height(10), 1.25f);
  EXPECT_FLOAT_EQ(coupled_sea_state(10), 0.5f);
  EXPECT_FLOAT_EQ(coupled_sea_state(25), 1.0f);
  // A value no number, as a peer or a file may bring, still gives a caption.
  EXPECT_EQ(slider_caption(weather_map(ws_visibility), std::nanf("")), "Visibility 0 m");
}

TEST(WeatherMaps, PrecipitationLineByPrecedence) {
  struct line_case {
    float rain, hail, snow;
    bool thunder, clear;
    float visibility;
    const char* line;
  };
  const line_case cases[] = {
      {0, 1, 1, true, false, 5000, "Snow"},  // snow and hail both on
      {1, 1, 0, true, false, 5000, "Hail + Thunders"},
      {1, 1, 0, false, false, 5000, "Hail"},
      {1, 0, 0, true, true, 25000, "Rain + Thunders"},
      {0.5f, 0, 0, false, false, 5000, "Rain"},
      {0, 0, 0, true, true, 5000, "Clear"},
      {0, 0, 0, true, false, 20000, "Cloudy + Thunders"},
      {0, 0, 0, false, false, 15000, "Scattered"},
      {0, 0, 0, false, false, 14999, "Cloudy"},
  };
  for (const line_case& c : cases)
    EXPECT_STREQ(precipitation_names[precipitation_line_for(c.rain, c.hail, c.snow, c.thunder, c.clear, c.visibility)],
                 c.line);
  // The forecast's codes: each line's own code reads back as it; 7.0 lies in the hail band.
  for (int line = 0; line < precipitation_lines; ++line) {
    EXPECT_EQ(precipitation_line_of_code(forecast_code_of_line(line)), line);
    EXPECT_EQ(precipitation_line_of(precipitation_names[line]), line);
  }
  EXPECT_FLOAT_EQ(forecast_code_of_line(precipitation_line_of("Hail + Thunders")), 7.5f);
  EXPECT_STREQ(precipitation_names[precipitation_line_of_code(7.0f)], "Hail");
  EXPECT_EQ(precipitation_line_of("Drizzle"), -1);
}

TEST(WeatherMaps, ClockAtTheCameraZoneWrapsTheDayAndTheYear) {
  EXPECT_EQ(zone_of_longitude(30), 2);
  EXPECT_EQ(zone_of_longitude(-100), -7);  // 6.67 rounds away from zero
  EXPECT_EQ(zone_of_longitude(7.4f), 0);
  EXPECT_EQ(zone_of_longitude(-7.5f), -1);
  struct clock_case {
    platform::civil_time utc;
    float longitude;
    float time_of_day;
    int year, month, day;
  };
  const clock_case cases[] = {
      {{2026, 6, 10, 23, 30, 0}, 30, 1.5f, 2026, 6, 11},     // 25:30 is half past one the next day
      {{2026, 6, 10, 3, 0, 0}, -100, 20, 2026, 6, 9},        // 03:00 at -7 is 20:00 the day before
      {{2026, 12, 31, 23, 0, 0}, 30, 1, 2027, 1, 1},         // into the next year
      {{2026, 1, 1, 2, 0, 0}, -100, 19, 2025, 12, 31},       // into the year before
      {{2026, 3, 1, 12, 15, 36}, 0, 12.26f, 2026, 3, 1},     // no zone, no wrap
  };
  for (const clock_case& c : cases) {
    const zone_time t = clock_at_zone(c.utc, zone_of_longitude(c.longitude));
    EXPECT_NEAR(t.time_of_day, c.time_of_day, 1e-4f);
    EXPECT_GE(t.time_of_day, 0);
    EXPECT_LT(t.time_of_day, 24);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
  }
}

}  // namespace weather_maps_test
