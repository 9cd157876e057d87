// The forecast that Generate draws from the tick it seeds the generator with, worked out value by
// value in the order of the draws; the generator is left after the last draw, so that its next
// value shows whether the forecast drew more or fewer.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/random.h"
#include "world/scene_proxie.h"

struct forecast_draws {
  weather_values target;
  random15 after;
};

inline forecast_draws draw_forecast(std::uint32_t seed, float time_of_day) {
  forecast_draws f{{}, random15(seed)};
  auto draw = [&f] { return static_cast<float>(f.after.next()) / 32767.0f; };
  weather_values& t = f.target;
  t.wind_direction = 3.14159265f * (1.0f - 2.0f * draw());
  t.wind_speed = 20.0f * draw();
  t.wave_height = 0.01f * t.wind_speed * t.wind_speed;
  t.visibility = 25000.0f * draw();
  t.cloud_cover = draw();
  t.cloud_base = 2000.0f * draw();
  t.fog_alt = 2000.0f * draw();
  t.far_distance = 150000.0f * draw();
  const float first = draw();
  t.cloud_thickness = 5000.0f * (first < 0.2f ? 0.2f : draw());
  const float a = draw();
  t.weather_class = 10.0f * a * draw();
  t.time_of_day = std::fmod(time_of_day + 6.0f, 24.0f);
  return f;
}

// Every value of a drawn record as the sums give it.
inline void expect_forecast(const weather_values& drawn, const weather_values& want) {
  for (int i = 0; i < weather_values::count; ++i) EXPECT_FLOAT_EQ(drawn[i], want[i]) << "value " << i;
}
