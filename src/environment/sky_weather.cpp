// The weather: the forecast's random targets and its linear steps towards them, the real-weather
// refresh, and the sky's per-frame step.
#include <cmath>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

float uniform() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

// Precipitation and thunder of a weather class, read by its band.
struct class_effects {
  bool rain, hail, snow, thunder;
};

class_effects effects_of(float k) {
  class_effects e{};
  e.snow = k > 8;
  e.hail = k > 6 && k <= 8;
  e.rain = k > 4 && k <= 6;
  e.thunder = std::fabs(k - 3.5f) < 0.1f || std::fabs(k - 5.5f) < 0.1f || std::fabs(k - 7.5f) < 0.1f;
  return e;
}

}  // namespace

void sky::play(int sound, int mode) {
  if (play_sound)
    play_sound(sound, mode);
  else
    g_scene_proxie.play_scene_sound(sound, mode);
}

void sky::stop(int sound) {
  if (stop_sound)
    stop_sound(sound);
  else
    g_scene_proxie.stop_scene_sound(sound);
}

weather_values sky::live_weather() const {
  const scene_proxie& w = g_scene_proxie;
  weather_values v;
  v.wind_direction = w.wind_beta;
  v.wind_speed = w.wind_speed;
  v.wave_height = sea ? sea->wave_height : 0.0f;
  v.visibility = w.fog_air;
  v.cloud_cover = clouds ? clouds->get_cover() : 0.0f;
  v.time_of_day = w.time_of_day;
  v.cloud_base = w.cloud_base;
  v.fog_alt = w.fog_alt;
  v.cloud_thickness = clouds ? clouds->puff_size : 1000.0f;

  auto intensity = [](const rain* r) { return r ? r->get_intensity() : 0.0f; };
  if (intensity(snow_layer) != 0) {
    v.weather_class = 8.5f;  // snow has no thunder variant
  } else if (intensity(hail_layer) != 0) {
    v.weather_class = thunder ? 7.5f : 6.5f;
  } else if (intensity(drop_layer) != 0) {
    v.weather_class = thunder ? 5.5f : 4.5f;
  } else if ((!clouds || !clouds->layer || clouds->layer->get_overcast_level() == 0) && v.cloud_cover == 0) {
    v.weather_class = 0.5f;
  } else if (thunder) {
    v.weather_class = 3.5f;
  } else {
    v.weather_class = v.visibility < 15000 ? 2.5f : 1.5f;
  }
  return v;
}

void sky::snapshot_weather() { g_scene_proxie.weather_start = live_weather(); }

void sky::random_weather() {
  scene_proxie& w = g_scene_proxie;
  seed_rand15(static_cast<std::uint32_t>(w.now_ms));
  weather_values& t = w.weather_target;
  t.wind_direction = pi * (1.0f - 2.0f * uniform());
  t.wind_speed = 20.0f * uniform();
  t.wave_height = 0.01f * t.wind_speed * t.wind_speed;
  t.visibility = 25000.0f * uniform();
  t.cloud_cover = uniform();
  t.cloud_base = 2000.0f * uniform();
  t.fog_alt = 2000.0f * uniform();
  t.far_distance = 150000.0f * uniform();
  const float first = uniform();
  t.cloud_thickness = 5000.0f * (first < 0.2f ? 0.2f : uniform());
  const float a = uniform();
  t.weather_class = 10.0f * a * uniform();
  t.time_of_day = std::fmod(w.time_of_day + 6.0f, 24.0f);
  snapshot_weather();
}

void sky::evolve_weather() {
  scene_proxie& w = g_scene_proxie;
  if (!(std::fabs(w.time_of_day - weather_evolve_time) > forecast_step_hours)) return;
  weather_evolve_time = w.time_of_day;

  // A record edited into a value that is no number takes the weather as it is.
  const weather_values live = live_weather();
  bool repaired = false;
  for (weather_values* record : {&w.weather_start, &w.weather_target})
    for (int i = 0; i < weather_values::count; ++i)
      if (!std::isfinite((*record)[i])) {
        (*record)[i] = live[i];
        repaired = true;
      }
  if (repaired) g_app.log_message("A forecast value was not a number; the present weather stands in for it");

  const weather_values& start = w.weather_start;
  const weather_values& target = w.weather_target;
  float elapsed = w.time_of_day - start.time_of_day;
  float span = target.time_of_day - start.time_of_day;
  if (elapsed < 0) elapsed += 24.0f;
  if (span < 0) span += 24.0f;
  // A reached target, one too far ahead, or none at all (no span) gives way to a new one.
  if (elapsed > span || span > 12.0f || !(span > 0)) {
    random_weather();
    return;
  }

  const float f = elapsed / span;
  weather_values v;
  for (int i = 0; i < weather_values::count; ++i) v[i] = target[i] * f + start[i] * (1.0f - f);
  w.set_wind(v.wind_speed, v.wind_direction);
  if (sea) {
    sea->wave_height = v.wave_height;
    sea->reset_waves(false);
  }
  w.fog_air = v.visibility;
  if (clouds) clouds->set_cover(v.cloud_cover);
  w.cloud_base = v.cloud_base;
  w.fog_alt = v.fog_alt;
  if (clouds) clouds->build_puff_quad(v.cloud_thickness);
  const class_effects e = effects_of(v.weather_class);
  if (drop_layer) drop_layer->set_intensity(e.rain ? 1.0f : 0.0f);
  if (hail_layer) hail_layer->set_intensity(e.hail ? 1.0f : 0.0f);
  if (snow_layer) snow_layer->set_intensity(e.snow ? 1.0f : 0.0f);
  thunder = e.thunder ? 1 : 0;
}

void sky::frame_move() {
  scene_proxie& w = g_scene_proxie;
  // 1. The buffeting field drifts with the wind.
  if (g_app.use_buffet) {
    w.buffet_drift_x += w.wind_x * w.frame_seconds;
    w.buffet_drift_z += w.wind_z * w.frame_seconds;
  }

  // 2. Where the weather comes from.
  if (g_app.use_forecast) {
    evolve_weather();
  } else if (g_app.update_real_weather && w.now_ms > real_weather_due_ms) {
    w.set_date_from_clock();
    // The peers get the weather once the answer is in (below, a frame or more later).
    web_refresh_ = true;
    if (w.fetch_web_weather) w.fetch_web_weather(w.camera_north, w.camera_east);
    if (!web_weather_pending()) {
      // Nothing was asked (no service set): the peers get the weather as it is.
      web_refresh_ = false;
      if (w.send_weather_message) w.send_weather_message();
    }
    play(beep_sound, 0);
    real_weather_due_ms = w.now_ms + real_weather_interval_ms;
  }
  poll_web_weather();

  // 3. Precipitation and lightning, under the clouds and out of the water.
  if (w.cloud_base > w.camera_altitude && w.camera_above_water) {
    for (rain* layer : {drop_layer, hail_layer, snow_layer})
      if (layer) layer->frame_move();
    const bool falling = (drop_layer && drop_layer->count > 0) || (hail_layer && hail_layer->count > 0);
    if (falling)
      play(rain_sound, 0);
    else
      stop(rain_sound);
    if (!g_app.paused) {
      if (thunder) {
        update_lightning();
      } else {
        bolt_active = false;
        flash_brightness = 1.0f;
      }
    }
  } else {
    stop(rain_sound);
    bolt_active = false;
    flash_brightness = 1.0f;
  }

  // 4. Bubbles around the camera under water.
  if (w.underwater_effects && bubble_layer) bubble_layer->frame_move();
  // 5, 6.
  update_colors();
  if (clouds) clouds->frame_move();
}
