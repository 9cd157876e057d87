// The sky's colour table and the colour law.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/sky.h"
#include "environment/stars.h"
#include "environment/text_words.h"
#include "platform/file_io.h"
#include "scene_graph/light.h"
#include "world/scene_proxie.h"

namespace {

// Each default block has rising keys and ends on the colour it starts with, so wrapping from key
// 240 round to key 50 gives a flat colour below 50. Rows 80 and 160 also match, which holds the
// day colour steady up to 120.
constexpr sky_color_row default_light[sky::color_rows] = {
    {16, 32, 48, 255, 50},  {255, 127, 63, 0, 60},  {255, 255, 255, 0, 80}, {255, 255, 255, 0, 160},
    {255, 127, 63, 0, 180}, {16, 32, 48, 255, 190}, {16, 32, 48, 255, 240}};
constexpr sky_color_row default_fog[sky::color_rows] = {
    {31, 63, 95, 127, 50},    {255, 127, 0, 127, 60},  {225, 240, 255, 127, 80}, {225, 240, 255, 127, 160},
    {255, 127, 0, 127, 180}, {31, 63, 95, 127, 190}, {31, 63, 95, 127, 240}};
constexpr sky_color_row default_sky[sky::color_rows] = {
    {0, 0, 0, 255, 50},      {31, 91, 127, 255, 60},  {116, 195, 255, 80, 80}, {116, 195, 255, 80, 160},
    {31, 91, 127, 255, 180}, {0, 0, 0, 255, 190},     {0, 0, 0, 255, 240}};

// A row is five integers followed by its block's word; row is written only when all six were read
// and the word matches.
bool read_row(text_words& in, sky_color_row& row, std::string_view expected) {
  std::int32_t v[5];
  for (auto& x : v) in.integer(x);
  const std::string_view w = in.word();
  if (in.failed() || w != expected) return false;
  row = {v[0], v[1], v[2], v[3], v[4]};
  return true;
}

// Row colour on the law's scale; the nearest row answers where the table leaves no span.
sky_color_row nearest_row(const sky_color_row (&rows)[sky::color_rows], int e) {
  int best = 0;
  // The strict comparison lets the earlier row win a tie, and the 64-bit difference cannot
  // overflow whatever key the file gave.
  for (int i = 1; i < sky::color_rows; ++i)
    if (std::llabs(static_cast<long long>(rows[i].key) - e) < std::llabs(static_cast<long long>(rows[best].key) - e))
      best = i;
  return rows[best];
}

std::int32_t clamp_channel(long long v) { return static_cast<std::int32_t>(std::clamp(v, 0LL, 255LL)); }

}  // namespace

// A block is copied only once its seven rows are good, but blocks already copied stay when a later
// one fails, so false can leave a mix of new and old colours.
bool sky::read_color_map(const char* path) {
  std::string text;
  auto native = g_file_util.resolve(path);
  if (!native || !read_file_bounded(*native, file_limits::colour_table, text)) return false;
  text_words in(text);
  struct block {
    sky_color_row* target;
    const char* word;
  };
  const block blocks[3] = {{light_colors, "[light]"}, {fog_colors, "[fog]"}, {sky_colors, "[sky]"}};
  for (const block& b : blocks) {
    sky_color_row scratch[color_rows];
    bool good = true;
    // read_row stands before good so that it still runs after a bad row.
    for (auto& row : scratch) good = read_row(in, row, b.word) && good;
    if (!good) return false;
    std::copy(scratch, scratch + color_rows, b.target);
  }
  std::int32_t fog[3], high[3];
  for (auto& x : fog) in.integer(x);
  if (in.word() != "[high_fog]" || in.failed()) return false;
  for (auto& x : high) in.integer(x);
  if (in.word() != "[high_sky]" || in.failed()) return false;
  // The two high-altitude colours are stored together, after both have parsed.
  std::copy(fog, fog + 3, high_fog);
  std::copy(high, high + 3, high_sky);
  return true;
}

void sky::set_default_colors() {
  std::copy(default_light, default_light + color_rows, light_colors);
  std::copy(default_fog, default_fog + color_rows, fog_colors);
  std::copy(default_sky, default_sky + color_rows, sky_colors);
  high_fog[0] = 127, high_fog[1] = 165, high_fog[2] = 225;
  high_sky[0] = high_sky[1] = high_sky[2] = 0;
}

sky_color_row sky::interpolate(const sky_color_row (&rows)[color_rows], int e) {
  // Finds the first row whose key lies above e, which relies on rising keys. For the default light
  // at 70 that is row 80, with row 60 before it: span 20, along 10, giving 255, 191, 159.
  int i = 0;
  while (i < color_rows && rows[i].key <= e) ++i;
  if (i == color_rows) return nearest_row(rows, e);
  const sky_color_row& next = rows[i];
  // This is the row before, with row 0 wrapping to row 6; the 6 and 7 must follow color_rows.
  const sky_color_row& prev = rows[(i + 6) % 7];
  // The remainder keeps the sign of the difference: from the last row round to the first.
  const long long span = (static_cast<long long>(next.key) - prev.key) % 240;
  // Keys a multiple of 240 apart, such as 0 and 240 across the wrap, would otherwise divide by
  // zero.
  if (span == 0) return nearest_row(rows, e);
  const long long along = static_cast<long long>(e) - prev.key;
  auto channel = [&](std::int32_t a, std::int32_t b) {
    return clamp_channel(a + (static_cast<long long>(b) - a) * along / span);
  };
  return {channel(prev.red, next.red), channel(prev.green, next.green), channel(prev.blue, next.blue),
          channel(prev.alpha, next.alpha), e};
}

sun_moon_angles sky::compute_sun_moon() {
  const scene_proxie& w = g_scene_proxie;
  sun_moon_input in;
  in.time_of_day = w.time_of_day;
  in.date_value = w.date_value;
  in.daylight_saving = w.daylight_saving;
  in.east = w.camera_east;
  in.north = w.camera_north;
  return ::compute_sun_moon(in);
}

void sky::update_colors() { update_colors(compute_sun_moon()); }

void sky::update_colors(const sun_moon_angles& a) {
  scene_proxie& w = g_scene_proxie;
  // 2-3. Stars, sun and moon in the local sky.
  if (stars) stars->orientation = mat4::rotation_y(a.star_angle) * mat4::rotation_x(a.colatitude);
  // The half turn makes forward() run from the sun towards the ground, so its y is positive when
  // the sun is down and the matrix can serve directly as the light's.
  sun_matrix = mat4::rotation_yaw_pitch_roll(a.sun_azimuth + pi, a.sun_altitude, 0.0f);
  moon_matrix = mat4::rotation_yaw_pitch_roll(a.moon_azimuth + pi, a.moon_altitude, 0.0f);

  // 4. Night: the sun more than about 5.74 degrees below the horizon.
  const bool night = sun_matrix.forward().y > 0.1f;
  // The last step sets this again, adding dim scenes with b under 0.65; the steps between use the
  // local night.
  w.night = night;

  // 5. Tide.
  if (g_app.use_tide)
    w.water_level = w.tide_alt + w.tide_amp * (std::cos(2.0f * a.moon_hour_angle) + 0.1f * std::cos(2.0f * a.sun_hour_angle));
  else
    w.water_level = w.tide_alt;

  // 6. The world's light comes from the moon at night below space, else from the sun.
  if (light) {
    light->local = night && g_app.below_high_alt ? moon_matrix : sun_matrix;
    light->update_world();
  }

  // 7-8. Colours for the sun angle.
  float angle = 60.0f * (1.0f + a.sun_altitude / (pi / 2));
  // NaN would pass through the clamp, and converting it to int is undefined, so the horizon angle
  // stands in.
  if (!std::isfinite(angle)) angle = 60.0f;
  const int e = static_cast<int>(std::clamp(angle, -1.0e6f, 1.0e6f));
  const sky_color_row L = interpolate(light_colors, e);
  const sky_color_row S = interpolate(sky_colors, e);
  const sky_color_row F = interpolate(fog_colors, e);

  // 9-10. Altitude and brightness.
  const float camera_alt = w.camera_altitude;
  float alt = w.high_alt > 0 ? std::clamp(camera_alt / w.high_alt, 0.0f, 1.0f) : 1.0f;
  // Fog dims the light by at most half: depth reaches 1 at 1000 below fog_alt, thickness 0.5 at
  // fog_air 4000 or less. With fog_air 6000 and the camera 500 below, b is 1 - 0.5 * 0.25 = 0.875
  // before the flash.
  const float depth = std::clamp(w.fog_alt - camera_alt, 0.0f, 1000.0f) * 0.001f;
  const float thickness = std::clamp(1.0f - w.fog_air / 8000.0f, 0.0f, 0.5f);
  float b = (1.0f - depth * thickness) * flash_brightness;

  // 11. Moonlight: the lit part of the moon.
  if (night) {
    // Sun and moon in the same direction give 0 (new moon), opposite directions give 1 (full
    // moon).
    const float f = 0.5f * (1.0f - dot(sun_matrix.forward(), moon_matrix.forward()));
    // At night alt stops meaning altitude: the fog tint, sky fade and star brightness below all
    // take the moon's lit part instead.
    alt = f;
    b *= f;
  }

  // 12. Outputs.
  for (int c = 0; c < 3; ++c) {
    const int l = c == 0 ? L.red : c == 1 ? L.green : L.blue;
    w.light_color[c] = std::min(1.0f, static_cast<float>(l) * b / 255.0f);
  }
  // Red and green fade as alt grows while blue stays, so the fog turns bluer.
  const float fog_factor[3] = {1.0f - 0.5f * alt, 1.0f - 0.25f * alt, 1.0f};
  const int fog_rgb[3] = {F.red, F.green, F.blue};
  float fog255[3];
  for (int c = 0; c < 3; ++c) {
    fog255[c] = std::trunc(std::clamp(static_cast<float>(fog_rgb[c]) * b * fog_factor[c], 0.0f, 255.0f));
    w.fog_color[c] = fog255[c] / 255.0f;
  }
  // The floor of 5000 keeps fog_max at 100000 or more, so the division for q below never meets
  // zero.
  const float m = std::max(5000.0f, std::min(camera_alt, w.high_alt));
  w.fog_max = 20.0f * m;
  w.far_distance = 30.0f * m;
  const int sky_rgb[3] = {S.red, S.green, S.blue};
  float sky01[3];
  for (int c = 0; c < 3; ++c) {
    sky01[c] = static_cast<float>(sky_rgb[c]) * std::max(0.0f, 1.0f - alt) / 255.0f;
    w.sky_color[c] = static_cast<int>(sky01[c] * 255.0f + 0.5f);
  }
  const float q = w.fog_air / w.fog_max;
  // A steep light (y near 1) feeds the ambient from the light colour, a level one from the sky
  // colour; fog adds more as fog_air falls short of fog_max.
  const float y = light ? std::fabs(light->local.forward().y) : std::fabs(sun_matrix.forward().y);
  for (int c = 0; c < 3; ++c)
    w.ambient_color[c] = 0.65f * ((1.0f - y) * sky01[c] + y * w.light_color[c] + (1.0f - q) * fog255[c] / 255.0f);
  // Stars show from alt 0.5 upwards or by the light row's alpha, whichever is stronger; by default
  // alpha climbs from 0 at angle 60 to 255 at 50.
  const float g = std::max(std::max(0.0f, 2.0f * alt - 1.0f), static_cast<float>(L.alpha) / 255.0f);
  if (stars) stars->set_color(g, g, g, 1.0f);

  // 13. A headlamp at night: the light shines along the view.
  if ((g_app.flood_lights || g_app.night_vision) && night) {
    // Set after the ambient, which therefore keeps its moonlit value.
    w.light_color[0] = w.light_color[1] = w.light_color[2] = 0.5f;
    if (light && w.camera_world) {
      light->local = *w.camera_world;
      light->update_world();
    }
  }

  // 14.
  w.night = night || b < 0.65f;
}
