// The sky: the sun light that lights the whole world, the dome and the sun glow, the sun and moon
// sprites, the stars, the lightning bolt, the colour table and the colour law that sets the
// world's light, fog and sky colours, visibility and water level from the sun's elevation.
// One object, owned by the scene for the whole run.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "effects/sprite_vertex.h"
#include "environment/sun_moon.h"
#include "platform/background_task.h"
#include "platform/gfx/device.h"
#include "platform/math.h"
#include "world/scene_proxie.h"

class light;
class stars;
class clouds;
class rain;
class sea;

// A row of the colour table: a colour (0..255 each) and the sun angle at which it applies
// (0 sun straight down, 60 on the horizon, 120 overhead).
struct sky_color_row {
  std::int32_t red, green, blue, alpha, key;
};

// Dome and glow vertex: position and colour.
struct sky_vertex {
  float x, y, z;
  std::uint32_t color;
};
static_assert(sizeof(sky_vertex) == 16);

// Sun and bolt vertex: the effects' sprite_vertex (position, colour and one texture pair).

// Moon vertex: position, normal and one texture pair.
struct moon_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(moon_vertex) == 32);

class sky {
 public:
  static constexpr int color_rows = 7;
  static constexpr int moon_capacity = 640;
  static constexpr int dome_buffer_bytes = 0x5100;
  static constexpr int glow_buffer_bytes = 0x3600;
  static constexpr std::uint32_t dome_format = gfx::fvf::xyz | gfx::fvf::diffuse;
  static constexpr std::uint32_t sprite_format = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
  static constexpr std::uint32_t moon_format = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
  static constexpr int thunder_sound = 1;  // scene sounds
  static constexpr int rain_sound = 2;
  static constexpr int beep_sound = 7;
  static constexpr float forecast_step_hours = 0.0833f;
  static constexpr std::int32_t real_weather_interval_ms = 1800000;
  // Where the thunder, the rain and the beep go when set (tests listen here); otherwise the
  // world's scene sounds.
  std::function<void(int sound, int volume)> set_sound_volume;
  std::function<void(int sound, int mode)> play_sound;
  std::function<void(int sound)> stop_sound;
  static constexpr const char* color_map_file = "graphics\\color_map.txt";

  sky();
  ~sky();
  sky(const sky&) = delete;
  sky& operator=(const sky&) = delete;

  // Once the device exists: the sun light, the dome and glow, the textures, the stars, the moon
  // and the colour table. Failures are logged and the sky goes on with what it has.
  void create();
  // Safe on a sky that was never created.
  void release();
  // A floating-origin shift, for the layers that keep world points.
  void shift_origin(float dx, float dy, float dz);
  // Dome (below the space altitude), sun, stars and moon for one view; the flag is ignored.
  void render(bool pass);
  // The same after the opaque world, at the far plane with the depth test: only the pixels nothing
  // was drawn into yet are shaded (a software renderer skips those that fail the test).
  void render_behind();

  // ---- colours
  // Reads the colour table; true only when the whole file was read with every row word right.
  bool read_color_map(const char* path);
  void set_default_colors();
  // The colour law: sun and moon, light direction, tide, colours, visibility, stars, night.
  void update_colors();
  // The same for given sun and moon positions.
  void update_colors(const sun_moon_angles& angles);
  // The sun and moon for the world context's clock, date and camera place.
  static sun_moon_angles compute_sun_moon();
  // Interpolated row of a block for a sun angle (0..120); channels kept within 0..255.
  static sky_color_row interpolate(const sky_color_row (&rows)[color_rows], int sun_angle);

  // ---- geometry and drawing
  bool build_dome();
  bool build_glow();
  void build_moon();
  void draw(bool behind);
  void render_dome();
  void render_sun();
  void render_moon();
  void render_glow();
  void render_lightning();
  // How far the dome sinks (in its radius) with the camera at this altitude.
  static float dome_drop(float altitude, float space_altitude);

  // ---- lightning
  void update_lightning();

  // ---- weather
  // A new random target six hours ahead, the weather as it is now the start.
  void random_weather();
  // The live weather into the world's forecast start, with its class.
  void snapshot_weather();
  // One forecast step when the clock has moved on by about five simulated minutes.
  void evolve_weather();
  // The per-frame step below the space altitude: buffet drift, the forecast or the real
  // weather, the precipitation and its sound, the lightning, the bubbles, colours and clouds.
  void frame_move();
  // The live weather as a record (the time of day in it, class 0).
  weather_values live_weather() const;
  // Asks the world's weather service for the real weather at a place (degrees) on a thread of
  // its own, so that a slow service never holds the frame; frame_move applies the answer when it
  // is in (poll_web_weather). Nothing is asked while an earlier answer is still on its way, or
  // when the service is not set.
  void fetch_web_weather(float latitude, float longitude);
  // Applies the answer of the last request once it is in: visibility, wind, gusts, clouds, rain,
  // snow, mist, thunder, the local time of day and the sea state, each value found also written
  // to the message log. A service that could not be reached changes nothing (logged). True when
  // an answer was taken.
  bool poll_web_weather();
  // Waits for the request on its way, then applies its answer as poll_web_weather does.
  bool finish_web_weather();
  // Whether a request is on its way or its answer untaken.
  bool web_weather_pending() const { return web_fetch_.pending(); }
  // Applies one answer of the service for a place; more than web_response_bytes of it is cut.
  // Every number in it is held to its physical range first (logged).
  void apply_web_weather(std::string_view response, float latitude, float longitude);
  static constexpr std::size_t web_response_bytes = 8192;

  // ---- the record
  sky_color_row light_colors[color_rows] = {};
  sky_color_row fog_colors[color_rows] = {};
  sky_color_row sky_colors[color_rows] = {};
  std::int32_t high_fog[3] = {};
  std::int32_t high_sky[3] = {};
  ::light* light = nullptr;  // the sun light, owned
  ::stars* stars = nullptr;  // owned
  ::clouds* clouds = nullptr;      // owned
  rain* bubble_layer = nullptr;    // owned, the four precipitation layers
  rain* drop_layer = nullptr;
  rain* hail_layer = nullptr;
  rain* snow_layer = nullptr;
  ::sea* sea = nullptr;  // the sea whose waves the weather sets; not owned
  mat4 sun_matrix = mat4::identity();
  mat4 moon_matrix = mat4::identity();
  gfx::texture_ptr sun_texture;
  gfx::texture_ptr moon_texture;
  std::int32_t dome_vertex_count = 0;
  gfx::vertex_buffer_ptr dome_buffer;
  std::int32_t glow_vertex_count = 0;
  gfx::vertex_buffer_ptr glow_buffer;
  std::int32_t thunder = 0;
  bool bolt_active = false;
  std::uint32_t flash_color = 0xFFFFFFFF;
  std::int32_t bolt_number = 0;
  float flash_brightness = 1.0f;
  float lightning_countdown = 5.0f;
  float bolt_x = 0, bolt_z = 0;
  gfx::texture_ptr thunder_textures[4];
  std::int32_t moon_vertex_count = 0;
  moon_vertex moon_vertices[moon_capacity];
  float shimmer_phase[2] = {0, 0};  // the sun sprites' shimmer, radians
  float weather_evolve_time = 0;     // time of day of the last forecast step
  std::int32_t real_weather_due_ms = 0;

 private:
  void play(int sound, int mode);
  void stop(int sound);
  void take_web_answer(const platform::background_task::answer& answer);
  // The request on its way and the place it asked for; the weather message to the peers follows
  // an answer of the periodic refresh.
  platform::background_task web_fetch_;
  float web_latitude_ = 0, web_longitude_ = 0;
  bool web_refresh_ = false;
};
