// The weather: random targets, the recorded class, the forecast's steps and the sky's frame step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sky.h"
#include "platform/random.h"
#include "support/forecast_draws.h"
#include "support/weather_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Weather = weather_test;

// Each test builds a sky, puts weather and clock values into the shared g_scene_proxie and g_app,
// runs a weather step or a whole frame, and reads the outcome back from those globals, the layers
// and the recorded sounds. A forecast runs from weather_start to weather_target along time_of_day.
// random_weather records the live weather as the start and draws a target six hours on;
// evolve_weather blends between the two and calls for a new target once the old one is reached.
// The tick in now_ms seeds the draw, so a fixed tick gives a repeatable target.
TEST_F(Weather, RandomWeatherDrawsInItsOrderFromTheTick) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.now_ms = 123457;
  w.time_of_day = 20.5f;
  s.random_weather();

  // The expected target comes from a second generator run from the same tick and hour, so a change
  // in the order of the draws shows up as wrong values.
  forecast_draws want = draw_forecast(123457, 20.5f);
  const weather_values& t = w.weather_target;
  expect_forecast(t, want.target);
  // Both generators must stand at the same point after the forecast. One draw too many or too few
  // would leave the target intact but make the next numbers differ.
  EXPECT_EQ(rand15(), want.after.next());  // no draw more, none fewer
  // 20.5 + 6 = 26.5, which wraps to 2.5 by taking off 24 hours.
  EXPECT_FLOAT_EQ(t.time_of_day, 2.5f);  // six hours ahead, past midnight
  // The start is the weather as it stands.
  EXPECT_FLOAT_EQ(w.weather_start.time_of_day, 20.5f);
  EXPECT_FLOAT_EQ(w.weather_start.visibility, w.fog_air);
}

TEST_F(Weather, RandomTargetsStayInTheirRanges) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  int thick_fifth = 0;
  for (int tick = 1; tick <= 400; ++tick) {
    // The multiplier spreads the seeds, up to 3,167,600 on the last pass, while keeping them
    // fixed, so the count below is the same on each run.
    w.now_ms = tick * 7919;
    s.random_weather();
    const weather_values& t = w.weather_target;
    EXPECT_GE(t.wind_direction, -pi);
    EXPECT_LE(t.wind_direction, pi);
    EXPECT_LE(t.wind_speed, 20.0f);
    EXPECT_LE(t.wave_height, 4.0f);
    EXPECT_LE(t.visibility, 25000.0f);
    EXPECT_LE(t.cloud_base, 2000.0f);
    EXPECT_LE(t.cloud_thickness, 5000.0f);
    EXPECT_GE(t.weather_class, 0.0f);
    EXPECT_LE(t.weather_class, 10.0f);
    if (t.cloud_thickness == 1000.0f) ++thick_fifth;
  }
  // About a fifth of the draws take the fixed thickness of 1000 m.
  EXPECT_GT(thick_fifth, 40);
  // 400 draws at one in five give about 80. The bounds of 40 and 130 are wide enough for chance
  // but catch a lost or doubled branch.
  EXPECT_LT(thick_fifth, 130);
}

// One state of the sky and the class it must be recorded as. The expected values lie in the middle
// of unit-wide bands, such as 4.5 for rain.
struct class_case {
  const char* name;
  float snow, hail, drop;
  int thunder;
  float cover, visibility;
  float expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const class_case& c, std::ostream* os) { *os << c.name; }

class SnapshotClass : public weather_test, public ::testing::WithParamInterface<class_case> {};

TEST_P(SnapshotClass, RecordsTheFirstRuleThatHolds) {
  const class_case& c = GetParam();
  sky s;
  s.create();
  // An intensity of 0 switches a layer off and 1 switches it fully on, so the three calls together
  // set which precipitation falls.
  s.snow_layer->set_intensity(c.snow);
  s.hail_layer->set_intensity(c.hail);
  s.drop_layer->set_intensity(c.drop);
  s.thunder = c.thunder;
  s.clouds->set_cover(c.cover);
  // The visibility rule reads the live fog_air, so it has to be set before the snapshot.
  g_scene_proxie.fog_air = c.visibility;
  s.snapshot_weather();
  EXPECT_FLOAT_EQ(g_scene_proxie.weather_start.weather_class, c.expected);
}

// The cases fix the order of the rules. Snow comes first, then hail with rain ahead of hail with
// thunder, then rain. A cover of 0 gives 0.5 even with thunder and only 5000 m of sight. The limit
// for poor sight is strict: 14999 gives 2.5, while 15000 gives 1.5.
INSTANTIATE_TEST_SUITE_P(
    Weather, SnapshotClass,
    ::testing::Values(class_case{"SnowWithThunder", 1, 0, 0, 1, 0.5f, 20000, 8.5f},
                      class_case{"RainAndHail", 0, 1, 1, 0, 0.5f, 20000, 6.5f},
                      class_case{"HailWithThunder", 0, 1, 0, 1, 0.5f, 20000, 7.5f},
                      class_case{"RainWithThunder", 0, 0, 1, 1, 0.5f, 20000, 5.5f},
                      class_case{"Rain", 0, 0, 1, 0, 0.5f, 20000, 4.5f},
                      class_case{"Clear", 0, 0, 0, 1, 0, 5000, 0.5f},
                      class_case{"CloudyWithThunder", 0, 0, 0, 1, 0.5f, 20000, 3.5f},
                      class_case{"CloudyInPoorSight", 0, 0, 0, 0, 0.5f, 14999, 2.5f},
                      class_case{"Scattered", 0, 0, 0, 0, 0.5f, 15000, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weather, StepsAboutFiveMinutesApartThenANewTarget) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  weather_values start, target;
  start.time_of_day = 10, target.time_of_day = 16;
  start.visibility = 10000, target.visibility = 22000;
  start.cloud_base = 500, target.cloud_base = 1100;
  start.wind_speed = 2, target.wind_speed = 8;
  start.cloud_thickness = 1000, target.cloud_thickness = 2200;
  // The same class at both ends keeps the blend at 1.5, outside the precipitation bands, so the
  // rain layer must stay empty throughout.
  start.weather_class = target.weather_class = 1.5f;
  w.weather_start = start, w.weather_target = target;
  // This is the hour of the last step. The next one is measured from it, so it must match the
  // start hour.
  s.weather_evolve_time = 10;

  // 0.08 h is 4.8 minutes, just under the step's 0.0833 h. The call must leave both the weather
  // and the hour of the last step alone.
  w.time_of_day = 10.08f;  // not yet five minutes
  s.evolve_weather();
  EXPECT_FLOAT_EQ(s.weather_evolve_time, 10.0f);
  EXPECT_FLOAT_EQ(w.fog_air, 10000);  // the fixture's, untouched

  // (13 - 10) / (16 - 10) = 0.5, so each value below is the mean of its two ends: visibility
  // (10000 + 22000) / 2 = 16000 and puff size, from the cloud thickness, (1000 + 2200) / 2 = 1600.
  w.time_of_day = 13.0f;  // half way
  s.evolve_weather();
  EXPECT_FLOAT_EQ(s.weather_evolve_time, 13.0f);
  EXPECT_NEAR(w.fog_air, 16000, 0.5f);
  EXPECT_NEAR(w.cloud_base, 800, 0.01f);
  EXPECT_NEAR(w.wind_speed, 5, 1e-4f);
  EXPECT_NEAR(s.clouds->puff_size, 1600, 0.01f);
  EXPECT_EQ(s.drop_layer->count, 0);

  w.time_of_day = 16.1f;  // past the target: the weather of the last step is the new start
  w.now_ms = 99;
  s.evolve_weather();
  EXPECT_FLOAT_EQ(w.weather_start.time_of_day, 16.1f);
  // The new start is the live 16000 left by the step at 13:00, not the old target's 22000.
  // Starting from the live value avoids a jump in the weather.
  EXPECT_NEAR(w.weather_start.visibility, 16000, 0.5f);
  // The new target lies six hours after the present hour, 16.1 + 6, and not after the old target's
  // 16.
  EXPECT_NEAR(w.weather_target.time_of_day, 22.1f, 1e-4f);
}

// A blended class k and what it must switch on. The flags say which layers hold particles, and
// thunder is compared as a number.
struct band_case {
  const char* name;
  float k;
  bool rain, hail, snow;
  int thunder;
};
void PrintTo(const band_case& c, std::ostream* os) { *os << c.name; }

class ClassBands : public weather_test, public ::testing::WithParamInterface<band_case> {};

// The class falling from 5.7 to 3.2 (and the hail and snow bands) read by its band.
TEST_P(ClassBands, SwitchesPrecipitationAndThunderByBand) {
  const band_case& c = GetParam();
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.weather_start.time_of_day = 1, w.weather_target.time_of_day = 7;
  w.weather_start.weather_class = 5.7f, w.weather_target.weather_class = 3.2f;
  // Half way, with the start set so that the interpolated class is k.
  w.weather_start.weather_class = 2 * c.k - 3.2f;
  // Hour 4 is the middle of 1 to 7, so the blend is the mean of the two classes. For k = 5.55 the
  // start is 7.9, and (7.9 + 3.2) / 2 = 5.55.
  w.time_of_day = 4;
  s.evolve_weather();
  // A layer that is on holds 1024 particles, the same count that set_intensity(1) gives, and a
  // layer that is off holds none.
  EXPECT_EQ(s.drop_layer->count, c.rain ? 1024 : 0);
  EXPECT_EQ(s.hail_layer->count, c.hail ? 1024 : 0);
  EXPECT_EQ(s.snow_layer->count, c.snow ? 1024 : 0);
  EXPECT_EQ(s.thunder, c.thunder);
}

// Pairs of values close to each other bracket the edges of the bands: rain ends between 4.05 and
// 3.95, and thunder covers 5.45 to 5.55 and 3.45 to 3.55 but not 5.35 or 3.3. The bands do not
// mirror the snapshot in full: a recorded 6.5 stands for rain with hail but brings back hail
// alone, and 8.5 brings back snow without thunder.
INSTANTIATE_TEST_SUITE_P(Weather, ClassBands,
                         ::testing::Values(band_case{"Rain5_7", 5.7f, true, false, false, 0},
                                           band_case{"RainThunder5_55", 5.55f, true, false, false, 1},
                                           band_case{"RainThunder5_45", 5.45f, true, false, false, 1},
                                           band_case{"Rain5_35", 5.35f, true, false, false, 0},
                                           band_case{"Rain4_05", 4.05f, true, false, false, 0},
                                           band_case{"Dry3_95", 3.95f, false, false, false, 0},
                                           band_case{"Thunder3_55", 3.55f, false, false, false, 1},
                                           band_case{"Thunder3_45", 3.45f, false, false, false, 1},
                                           band_case{"Dry3_3", 3.3f, false, false, false, 0},
                                           band_case{"Hail6_5", 6.5f, false, true, false, 0},
                                           band_case{"HailThunder7_5", 7.5f, false, true, false, 1},
                                           band_case{"Snow8_5", 8.5f, false, false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weather, DirectionIsSweptAsAPlainNumber) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.weather_start.time_of_day = 1, w.weather_target.time_of_day = 7;
  // The two directions are nearly the same heading, since -0.3 plus a full turn is about 5.98. The
  // blend ignores this and takes the mean, (6.0 - 0.3) / 2 = 2.85.
  w.weather_start.wind_direction = 6.0f, w.weather_target.wind_direction = -0.3f;
  w.weather_start.wind_speed = w.weather_target.wind_speed = 10;
  w.time_of_day = 4;
  s.evolve_weather();
  EXPECT_NEAR(w.wind_beta, 2.85f, 1e-4f);  // almost a full turn through 3 rad
  // The direction is measured from +z towards +x, so x takes the sine and z the cosine: about 2.87
  // and -9.58 here. Both must be refreshed together with wind_beta.
  EXPECT_NEAR(w.wind_x, 10 * std::sin(2.85f), 1e-3f);
  EXPECT_NEAR(w.wind_z, 10 * std::cos(2.85f), 1e-3f);
}

TEST_F(Weather, AboveTheCloudBaseTheRainSoundStopsAndTheFlashEnds) {
  sky s;
  s.create();
  listen(s);
  scene_proxie& w = g_scene_proxie;
  s.drop_layer->set_intensity(1);
  s.thunder = 1;
  s.bolt_active = true;
  s.flash_brightness = 2.5f;
  // 1500 is above the cloud base, which is what silences the rain; the layer itself is still at
  // full intensity.
  w.camera_altitude = 1500;  // cloud base 1000
  s.frame_move();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back().what, "stop");
  EXPECT_EQ(sounds.back().sound, sky::rain_sound);
  EXPECT_FALSE(s.bolt_active);
  EXPECT_FLOAT_EQ(s.flash_brightness, 1.0f);
  // Only the sound and the flash end. The rain and thunder settings are kept, so the weather can
  // resume on the way down without a new forecast step.
  EXPECT_EQ(s.drop_layer->count, 1024);
  EXPECT_EQ(s.thunder, 1);

  // Descending: the rain sounds again.
  w.camera_altitude = 10;
  // Dropping the earlier stop makes the first entry one that belongs to the descending frame.
  sounds.clear();
  s.frame_move();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front().what, "play");
  EXPECT_EQ(sounds.front().sound, sky::rain_sound);
  EXPECT_EQ(sounds.front().mode, 0);
}

TEST_F(Weather, UnderWaterTheRainStopsAndTheBubblesMove) {
  sky s;
  s.create();
  listen(s);
  scene_proxie& w = g_scene_proxie;
  s.drop_layer->set_intensity(1);
  w.camera_above_water = false;
  w.underwater_effects = true;
  // The coordinates are copied out because the frame rewrites the vertices in place; a reference
  // would compare the new value with itself.
  const vec3 before{s.bubble_layer->vertices[0].x, s.bubble_layer->vertices[0].y, s.bubble_layer->vertices[0].z};
  const float drop_y = s.drop_layer->vertices[0].y;
  s.frame_move();
  EXPECT_EQ(sounds.back().what, "stop");
  EXPECT_EQ(s.drop_layer->vertices[0].y, drop_y);  // the layers are not moved
  const vec3 after{s.bubble_layer->vertices[0].x, s.bubble_layer->vertices[0].y, s.bubble_layer->vertices[0].z};
  EXPECT_NE(after.y, before.y);
}

TEST_F(Weather, RealWeatherWaitsWhileTheForecastIsOn) {
  sky s;
  s.create();
  listen(s);
  scene_proxie& w = g_scene_proxie;
  int fetches = 0, messages = 0;
  float lat = 0, lon = 0;
  w.fetch_web_weather = [&](float latitude, float longitude) {
    ++fetches;
    lat = latitude, lon = longitude;
  };
  w.send_weather_message = [&] { ++messages; };
  w.camera_north = 45.5f, w.camera_east = -3.25f;
  g_app.update_real_weather = true;
  g_app.use_forecast = true;
  w.now_ms = 5000;
  s.frame_move();
  EXPECT_EQ(fetches, 0);

  // The tick is still 5000. The fetch happens at once, which shows that the frame under the
  // forecast did not use up the due time.
  g_app.use_forecast = false;
  s.frame_move();
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(messages, 1);
  EXPECT_FLOAT_EQ(lat, 45.5f);
  EXPECT_FLOAT_EQ(lon, -3.25f);
  // 1800000 ms is 30 minutes, counted from the tick of the fetch, so the next one is due at
  // 1805000.
  EXPECT_EQ(s.real_weather_due_ms, 5000 + 1800000);
  bool beeped = false;
  // The whole list is searched because the frame may record other sounds before or after the beep.
  for (const auto& c : sounds) beeped |= c.what == "play" && c.sound == sky::beep_sound && c.mode == 0;
  EXPECT_TRUE(beeped);

  // The comparison is strict: at exactly 1805000 nothing is fetched, and one millisecond later the
  // second fetch goes out.
  w.now_ms = 5000 + 1800000;  // not yet past the due time
  s.frame_move();
  EXPECT_EQ(fetches, 1);
  w.now_ms += 1;
  s.frame_move();
  EXPECT_EQ(fetches, 2);
}

// The test assigns neither callback, yet the frame must finish and still move the due time on by
// 30 minutes.
TEST_F(Weather, RealWeatherRefreshIsSilentWithoutTheEntryPoints) {
  sky s;
  s.create();
  listen(s);
  g_app.update_real_weather = true;
  g_scene_proxie.now_ms = 10;
  s.frame_move();
  EXPECT_EQ(s.real_weather_due_ms, 10 + 1800000);
}

TEST_F(Weather, BuffetDriftsWithTheWind) {
  sky s;
  s.create();
  listen(s);
  scene_proxie& w = g_scene_proxie;
  w.set_wind(10, pi / 2);  // towards +x
  w.buffet_drift_x = w.buffet_drift_z = 0;
  w.frame_seconds = 0.5f;
  s.frame_move();
  EXPECT_EQ(w.buffet_drift_x, 0.0f);  // buffeting off
  g_app.use_buffet = true;
  s.frame_move();
  // A wind of 10 along +x for 0.5 s drifts 5. The z part is only near zero, because the cosine of
  // a float pi / 2 is not exactly 0.
  EXPECT_NEAR(w.buffet_drift_x, 5.0f, 1e-4f);
  EXPECT_NEAR(w.buffet_drift_z, 0.0f, 1e-4f);
}

TEST_F(Weather, ASpanOfZeroDrawsANewTarget) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.weather_start.time_of_day = 5, w.weather_target.time_of_day = 5;
  w.time_of_day = 5;
  // Half an hour since the last step gets past the five-minute wait, so the call really reaches
  // the span of 5 - 5 = 0. Dividing by it would spread NaN or infinity into the live weather; a
  // target at 5 + 6 = 11 is drawn instead.
  s.weather_evolve_time = 4.5f;
  s.evolve_weather();
  EXPECT_FLOAT_EQ(w.weather_target.time_of_day, 11.0f);
  EXPECT_TRUE(std::isfinite(w.fog_air));
  EXPECT_TRUE(std::isfinite(w.wind_beta.load()));
}

TEST_F(Weather, NotANumberInAForecastTakesTheLiveValueAndLogsOnce) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 12000;
  w.weather_start.time_of_day = 1, w.weather_target.time_of_day = 7;
  w.weather_start.visibility = 12000;
  w.weather_target.visibility = std::numeric_limits<float>::quiet_NaN();
  // A second bad value, this time at the start of the span and infinite, shows that both ends are
  // checked and that infinity counts as bad too.
  w.weather_start.cloud_base = std::numeric_limits<float>::infinity();
  w.time_of_day = 4;
  s.evolve_weather();
  EXPECT_FLOAT_EQ(w.weather_target.visibility, 12000);
  EXPECT_FLOAT_EQ(w.fog_air, 12000);
  EXPECT_TRUE(std::isfinite(w.cloud_base));
  const std::string line = "A forecast value was not a number";
  const auto first = g_app.log_text.find(line);
  ASSERT_NE(first, std::string::npos);
  // Two values were bad in one step, but the line may appear only once, so the search goes on from
  // just past the first hit.
  EXPECT_EQ(g_app.log_text.find(line, first + 1), std::string::npos);
  // Half an hour later the step runs again. No second line may appear, because the bad values were
  // replaced in the stored forecast itself.
  w.time_of_day = 4.5f;
  s.evolve_weather();  // repaired: nothing more to say
  EXPECT_EQ(g_app.log_text.find(line, first + 1), std::string::npos);
}

TEST_F(Weather, TheFirstForecastFramePastMidnightDrawsATarget) {
  sky s;
  s.create();
  listen(s);
  scene_proxie& w = g_scene_proxie;
  g_app.use_forecast = true;
  // 0.05 h is 3 minutes, so the first frame does nothing and the target hour stays 0. At 0.1 h, 6
  // minutes, the hour is past that target and a new one is drawn.
  w.time_of_day = 0.05f;  // not yet five minutes past midnight
  w.now_ms = 777;
  s.frame_move();
  EXPECT_FLOAT_EQ(w.weather_target.time_of_day, 0.0f);
  w.time_of_day = 0.1f;
  const float fog = w.fog_air;
  s.frame_move();
  EXPECT_NEAR(w.weather_target.time_of_day, 6.1f, 1e-5f);
  EXPECT_FLOAT_EQ(w.weather_start.time_of_day, 0.1f);
  EXPECT_EQ(w.fog_air, fog);  // nothing else changes on that frame
}

}  // namespace
