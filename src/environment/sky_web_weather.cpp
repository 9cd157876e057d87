// The real weather: one answer of the weather service applied to the world. The answer is
// searched for a few keys and words rather than parsed, and every value found goes to the
// message log so that the user sees what was applied.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "scene_graph/camera.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  char line[scene_proxie::message_width];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) line[0] = 0;
  g_scene_proxie.push_message(line);
}

// The value of a key as a number, read as the standard conversion reads it (leading blanks,
// then as much of a number as there is). A value that is no finite number counts as absent.
bool number_value(const char* key, const char* name, std::string_view text, std::string& value_text, float& value) {
  if (!scene_proxie::read_json_value(key, value_text, text)) return false;
  const char* first = value_text.data();
  const char* last = first + value_text.size();
  while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  if (first != last && *first == '+') ++first;
  double number = 0;
  const std::from_chars_result r = std::from_chars(first, last, number);
  if (r.ec != std::errc() || !std::isfinite(number) || std::fabs(number) > FLT_MAX) {
    g_app.log_message("Real weather: the %s the service gave is not a number; it is left out", name);
    return false;
  }
  value = static_cast<float>(number);
  return true;
}

// Clouds or mist bring the cloud base and the fog down to 500 m over the surface under the camera.
void lower_cloud_base(scene_proxie& w) {
  float surface = w.water_level - w.origin_y;  // no camera: still water
  if (const auto* c = dynamic_cast<const camera*>(w.main_camera)) surface = std::max(c->ground_height, c->water_height);
  w.cloud_base = surface + w.origin_y + 500.0f;
  w.fog_alt = w.cloud_base;
}

}  // namespace

void sky::fetch_web_weather(float latitude, float longitude) {
  scene_proxie& w = g_scene_proxie;
  if (web_fetch_.pending()) {
    g_app.log_message("Real weather: the last request has not been answered yet; no new one is made");
    return;
  }
  const std::string request = w.web_weather_request(latitude, longitude);
  if (request.empty()) return;
  web_latitude_ = latitude;
  web_longitude_ = longitude;
  web_fetch_.start(w.web_page_job(request, web_response_bytes));
}

bool sky::poll_web_weather() {
  platform::background_task::answer answer;
  if (!web_fetch_.take(answer)) return false;
  take_web_answer(answer);
  return true;
}

bool sky::finish_web_weather() {
  platform::background_task::answer answer;
  if (!web_fetch_.wait(answer)) return false;
  take_web_answer(answer);
  return true;
}

void sky::take_web_answer(const platform::background_task::answer& answer) {
  if (answer)
    apply_web_weather(*answer, web_latitude_, web_longitude_);
  else
    g_app.log_message("No real weather: the weather service did not answer");
  if (web_refresh_) {
    web_refresh_ = false;
    scene_proxie& w = g_scene_proxie;
    if (w.send_weather_message) w.send_weather_message();
  }
}

void sky::apply_web_weather(std::string_view response, float latitude, float longitude) {
  scene_proxie& w = g_scene_proxie;
  if (response.size() > web_response_bytes) response = response.substr(0, web_response_bytes);
  // The searches end at a zero byte, as they would on the text it ends.
  const std::string_view text = response.substr(0, response.find('\0'));
  if (!response.empty()) {
    say("%s", "");
    say("Real Weather For %4.2f East %4.2f North %d Bytes Read", static_cast<double>(longitude),
        static_cast<double>(latitude), static_cast<int>(response.size()));
  }

  std::string v;
  float x = 0;
  const char* source = "Real weather";
  if (number_value("\"temp\":", "temperature", text, v, x)) say("Temp = %s c", v.c_str());
  if (number_value("\"visibility\":", "visibility", text, v, x)) {
    hold_to_range(x, ranges::visibility, source, 0);
    w.fog_air = x;
    w.fog_alt = w.cloud_base;
    say("Visibility = %s m", v.c_str());
  }
  if (number_value("\"speed\":", "wind speed", text, v, x)) {
    hold_to_range(x, ranges::wind_speed, source, 0);
    w.set_wind(x, w.wind_beta);
    say("Wind Speed = %s m/sec", v.c_str());
  }
  if (number_value("\"deg\":", "wind direction", text, v, x)) {
    // The direction the wind comes from, turned into the one it blows to.
    w.set_wind(w.wind_speed, wrap_radians(x / 57.29578f + pi));
    say("Wind From = %s deg", v.c_str());
  }
  if (number_value("\"gust\":", "wind gust", text, v, x)) {
    hold_to_range(x, ranges::wind_gust, source, 0);
    g_app.use_buffet = true;
    w.buffet_scale_x = std::max(0.0f, x - w.wind_speed);
    say("Wind Gust = %s m/sec", v.c_str());
  } else {
    g_app.use_buffet = false;
  }
  if (number_value("\"all\":", "cloud cover", text, v, x)) {
    hold_to_range(x, ranges::cloud_cover_percent, source, 0);
    if (clouds) clouds->set_cover(0.01f * x);
    lower_cloud_base(w);
    say("Clouds = %s %%", v.c_str());
  }

  // The words count wherever they first stand, in a key or in a description.
  const bool rain_found = scene_proxie::read_json_value("rain", v, text);
  if (drop_layer) drop_layer->set_intensity(rain_found ? 1.0f : 0.0f);
  if (rain_found) say("Rain");
  const bool snow_found = scene_proxie::read_json_value("snow", v, text);
  if (snow_layer) snow_layer->set_intensity(snow_found ? 1.0f : 0.0f);
  if (snow_found) say("Snow");
  if (scene_proxie::read_json_value("mist", v, text)) {
    lower_cloud_base(w);
    say("Mist");
  }
  thunder = scene_proxie::read_json_value("thunderstorm", v, text) ? 1 : 0;
  if (thunder) say("Thunderstorm");

  // Local time: the zone of the longitude in whole hours (halves away from zero), and one hour
  // more as the program has always kept it. An hour past midnight is left to the clock.
  const double east = std::isfinite(longitude) ? std::clamp(static_cast<double>(longitude), -180.0, 180.0) : 0.0;
  const int zone = east > 0 ? static_cast<int>(std::floor(east / 15 + 0.5)) : -static_cast<int>(std::floor(-east / 15 + 0.5));
  const platform::civil_time utc = w.utc_clock ? w.utc_clock() : platform::utc_time();
  int hour = utc.hour + zone + 1;
  // The clock brings a time past midnight back into the day but never one before it.
  if (hour < 0) hour = hour % 24 + 24;
  w.time_of_day = static_cast<float>(hour) + static_cast<float>(utc.minute) / 60.0f;
  say("Local Time = %02d:%02d:%02d", hour % 24, utc.minute, utc.second);

  // A sea the wind has raised.
  const float speed = w.wind_speed;
  float height = 0.0125f * speed * speed;
  hold_to_range(height, ranges::wave_height, source, 0);
  if (sea) {
    sea->wave_height = height;
    sea->bump = std::clamp(speed / 20.0f, 0.0f, 1.0f);
    sea->reset_waves(false);
  }
  say("Wave Height = %3.1f ft", static_cast<double>(height * 3.28084f));
}
