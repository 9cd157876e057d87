// The ranges that numbers from outside (files, the weather service, peers) are held to where
// they enter, before they reach the world. Not-a-number is not the only bad number: a finite
// 1e30 wave height, a visibility of -1 or a gust of 3e38 break the sea, the fog and the clouds
// just as surely, and a value once taken may be saved back into the user's files.
#pragma once

struct value_range {
  const char* name;  // as the log line names it
  float low, high;
};

namespace ranges {
// The weather.
inline constexpr value_range wave_height{"wave height", 0, 30};         // m, the sea's setting
inline constexpr value_range visibility{"visibility", 1, 150000};       // m, up to the largest fog distance
inline constexpr value_range sea_visibility{"sea visibility", 1, 1000}; // m, under water
inline constexpr value_range wind_speed{"wind speed", 0, 100};          // m/s
inline constexpr value_range wind_gust{"wind gust", 0, 150};            // m/s
inline constexpr value_range current_speed{"current speed", 0, 20};     // m/s
inline constexpr value_range cloud_cover{"cloud cover", 0, 1};
inline constexpr value_range cloud_cover_percent{"cloud cover", 0, 100};
inline constexpr value_range altitude_of_air{"altitude", -1000, 30000}; // m: fog top, cloud base
inline constexpr value_range wave_bump{"water bump", 0, 1};
inline constexpr value_range wave_swelling{"wave swelling", 0, 1};
inline constexpr value_range tide_level{"tide level", -100, 100};       // m
inline constexpr value_range tide_amplitude{"tide amplitude", 0, 50};   // m
inline constexpr value_range precipitation{"precipitation", 0, 1024};  // the situation's scale
inline constexpr value_range thunder{"thunder", 0, 1};
// Time.
inline constexpr value_range date{"date", -24000, 24000};  // 24 units a year from 2005
// Places.
inline constexpr value_range longitude{"longitude", -360, 360};  // degrees
inline constexpr value_range latitude{"latitude", -90, 90};      // degrees
inline constexpr value_range altitude{"altitude", -12000, 100000};  // m, the deepest sea to far above the air
inline constexpr value_range pitch{"pitch", -3.1415927f, 3.1415927f};  // radians
inline constexpr value_range distance{"distance", 0, 100000};         // m, a camera's chase distance
inline constexpr value_range offset{"offset", -10000, 10000};          // m, a point on a vehicle
inline constexpr value_range grid_offset{"position", -1e7f, 1e7f};     // m, a point on a scenery's grid
inline constexpr value_range heading_degrees{"heading", -360, 360};
inline constexpr value_range throttle{"throttle", 0, 1};  // a vehicle's lever
inline constexpr value_range frequency{"frequency", 0, 1e6f};          // kHz or MHz
inline constexpr value_range radio_range{"range", 0, 1e7f};            // m
}  // namespace ranges

// Holds `value` to the range: one outside it is replaced by the nearest bound, and not-a-number
// by `fallback`, each with one log line naming the source ("Real weather", a file name). True
// when the value was inside.
bool hold_to_range(float& value, const value_range& range, const char* source, float fallback);
// The same for a whole number.
bool hold_to_range(int& value, const value_range& range, const char* source);

// The values of one file that a reader holds to their ranges, counted for one log line naming
// the file and the first value when the reading is done: a file of many lines gets one line.
class range_tally {
 public:
  explicit range_tally(const char* source) : source_(source) {}
  ~range_tally();
  range_tally(const range_tally&) = delete;
  range_tally& operator=(const range_tally&) = delete;

  // As hold_to_range, counted instead of logged.
  bool hold(float& value, const value_range& range, float fallback);
  int count() const { return count_; }

 private:
  const char* source_;
  int count_ = 0;
  const char* first_name_ = nullptr;
  float first_value_ = 0;
};

// An angle in radians wrapped fully into [0, 2 pi); not a number gives 0.
float wrap_radians(float radians);
// Hours wrapped fully into [0, 24); not a number gives 0.
float wrap_hours(float hours);
// Degrees of longitude on the globe: one past the date line goes on at the other side, into
// [-180, 180] (either end as it is); not a number gives 0.
float wrap_longitude(float degrees);
