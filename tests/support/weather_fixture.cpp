/*
 * Gives weather tests a calm, known world on top of the sky fixture. SetUp copies the world and
 * application fields into a snapshot, then clears wind, current, weather values and outside links.
 * TearDown writes the snapshot back and only then lets the sky fixture finish. In between, a test
 * may take the real links back with restore_program_links, or record a sky's sounds with listen.
 */
#include "support/weather_fixture.h"

#include "app/d3d_app.h"

// A field that a weather test can change needs a place here, a copy in SetUp and a line in
// TearDown.
struct weather_world_snapshot {
  float wind_speed, wind_beta, wind_x, wind_z, current_x, current_z, buffet_drift_x, buffet_drift_z, sim_seconds,
      fog_max, cloud_fog;
  weather_values target, start;
  std::int32_t now_ms;
  bool underwater_effects, camera_above_water;
  std::function<void(float, float)> fetch_web_weather;
  std::function<void()> send_weather_message;
  mat4* camera_orientation;
  bool use_forecast, update_real_weather, paused, use_buffet, show_cloud_layer;
  float visibility, underwater_light;
};

// Defined here because the snapshot type is complete only in this file.
weather_test::weather_test() = default;
weather_test::~weather_test() = default;

void weather_test::SetUp() {
  sky_test::SetUp();
  scene_proxie& w = g_scene_proxie;
  saved_ = std::make_unique<weather_world_snapshot>();
  weather_world_snapshot& s = *saved_;
  s.wind_speed = w.wind_speed, s.wind_beta = w.wind_beta, s.wind_x = w.wind_x, s.wind_z = w.wind_z;
  s.current_x = w.current_x, s.current_z = w.current_z, s.buffet_drift_x = w.buffet_drift_x;
  s.buffet_drift_z = w.buffet_drift_z, s.sim_seconds = w.sim_seconds, s.fog_max = w.fog_max;
  s.cloud_fog = w.cloud_fog, s.target = w.weather_target, s.start = w.weather_start, s.now_ms = w.now_ms;
  s.underwater_effects = w.underwater_effects, s.camera_above_water = w.camera_above_water;
  s.fetch_web_weather = w.fetch_web_weather, s.send_weather_message = w.send_weather_message;
  s.camera_orientation = w.camera_orientation;
  s.use_forecast = g_app.use_forecast, s.update_real_weather = g_app.update_real_weather;
  s.paused = g_app.paused, s.use_buffet = g_app.use_buffet, s.show_cloud_layer = g_app.show_cloud_layer;
  // Saved but not set below, like the fog limits and the buffet drift: a test that depends on them
  // must set them itself.
  s.visibility = g_app.visibility, s.underwater_light = g_app.underwater_light;

  w.set_wind(0, 0);
  w.current_x = w.current_z = 0;
  w.sim_seconds = 0.1f;
  w.now_ms = 0;
  w.weather_target = weather_values{};
  w.weather_start = weather_values{};
  w.underwater_effects = false;
  w.camera_above_water = true;
  w.fetch_web_weather = nullptr;
  w.send_weather_message = nullptr;
  // Points into the fixture, so TearDown has to put the old pointer back before the fixture is
  // destroyed.
  w.camera_orientation = &camera_orientation;
  g_app.use_forecast = false;
  g_app.update_real_weather = false;
  g_app.paused = false;
  g_app.use_buffet = false;
  g_app.show_cloud_layer = true;
}

// Works only between SetUp and TearDown, while the snapshot exists.
void weather_test::restore_program_links() {
  g_scene_proxie.fetch_web_weather = saved_->fetch_web_weather;
  g_scene_proxie.send_weather_message = saved_->send_weather_message;
}

void weather_test::TearDown() {
  scene_proxie& w = g_scene_proxie;
  const weather_world_snapshot& s = *saved_;
  // The four wind fields are written directly rather than through set_wind, so they return exactly
  // as they were saved.
  w.wind_speed = s.wind_speed, w.wind_beta = s.wind_beta, w.wind_x = s.wind_x, w.wind_z = s.wind_z;
  w.current_x = s.current_x, w.current_z = s.current_z, w.buffet_drift_x = s.buffet_drift_x;
  w.buffet_drift_z = s.buffet_drift_z, w.sim_seconds = s.sim_seconds, w.fog_max = s.fog_max;
  w.cloud_fog = s.cloud_fog, w.weather_target = s.target, w.weather_start = s.start, w.now_ms = s.now_ms;
  w.underwater_effects = s.underwater_effects, w.camera_above_water = s.camera_above_water;
  w.fetch_web_weather = s.fetch_web_weather, w.send_weather_message = s.send_weather_message;
  w.camera_orientation = s.camera_orientation;
  g_app.use_forecast = s.use_forecast, g_app.update_real_weather = s.update_real_weather;
  g_app.paused = s.paused, g_app.use_buffet = s.use_buffet, g_app.show_cloud_layer = s.show_cloud_layer;
  g_app.visibility = s.visibility, g_app.underwater_light = s.underwater_light;
  // `s` refers into the snapshot, so this comes after its last use.
  saved_.reset();
  sky_test::TearDown();
}

// Both hooks append to one list, which keeps the order of starts and stops. They hold this
// fixture, so the sky must not sound after it is gone.
void weather_test::listen(sky& s) {
  s.play_sound = [this](int sound, int mode) { sounds.push_back({"play", sound, mode}); };
  s.stop_sound = [this](int sound) { sounds.push_back({"stop", sound, -1}); };
  // Volume changes are accepted and not recorded.
  s.set_sound_volume = [](int, int) {};
}
