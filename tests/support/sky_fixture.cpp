/*
 * Gives a sky test a known world in the shared g_scene_proxie and g_app objects and puts the old
 * one back afterwards. SetUp runs the base fixture, then the guard, which copies the state before
 * it sets defaults, and only then publishes the fixture's own camera matrices by address. TearDown
 * drops the guard before the base fixture, so the world stops pointing at those matrices while
 * they still exist. Tests read what was drawn as text lines of the device's log.
 */
#include "support/sky_fixture.h"

#include <cmath>
#include <functional>

#include "app/d3d_app.h"
#include "platform/gfx/record_device.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "scene_graph/light.h"
#include "world/scene_proxie.h"

// The rows rise by their last value, 50 to 240, and the first four values mirror: row 0 equals
// rows 5 and 6, row 1 equals row 4, row 2 equals row 3. The const array has external linkage only
// because the header declares it extern.
const sky_color_row builtin_light[sky::color_rows] = {
    {16, 32, 48, 255, 50},  {255, 127, 63, 0, 60},  {255, 255, 255, 0, 80}, {255, 255, 255, 0, 160},
    {255, 127, 63, 0, 180}, {16, 32, 48, 255, 190}, {16, 32, 48, 255, 240}};

// Everything of the world and the application object that the sky reads or writes.
struct sky_world_snapshot {
  // A new field has to be added in three places: here, in the guard's constructor and in its
  // destructor.
  float light_color[3], ambient_color[3], fog_color[3];
  int sky_color[3];
  bool night;
  float water_level, fog_max, far_distance, camera_altitude, origin_x, origin_y, origin_z, fog_alt, fog_air, fog_sea,
      high_alt, tide_alt, tide_amp, cloud_base, frame_seconds, camera_height_above_water, time_of_day, date_value,
      camera_east, camera_north;
  int daylight_saving;
  // Only the pointers are kept here and below, so changes a test makes to the light or matrices
  // behind them are not undone.
  gfx::light* sky_light;
  mat4* bump_animation;
  mat4 *camera_world, *camera_view, *camera_projection, *camera_projection_near, *camera_heading_matrix;
  std::function<float(float, float)> terrain_query;
  bool use_tide, below_high_alt, use_curvature, flood_lights, night_vision;
  int cull_mode;
  light_tables lights;
};

bool prepare_sky_drawing(mat4& projection, mat4& camera_world, mat4& camera_view) {
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  if (d.create_vertex_shader(platform::resource_text("shaders/sky.vert"), w.sky_vertex_shader) != gfx::ok ||
      d.create_pixel_shader(platform::resource_text("shaders/sky.frag"), w.sky_pixel_shader) != gfx::ok)
    return false;
  // The addresses are stored, so the caller's matrices must outlive the drawing. A shader failure
  // returns before this point and leaves the world's camera as it was.
  w.camera_projection = &projection;
  w.camera_projection_near = &projection;
  w.camera_world = &camera_world;
  w.camera_view = &camera_view;
  return true;
}

sky_test::sky_test() = default;
sky_test::~sky_test() = default;

sky_world_guard::sky_world_guard() {
  scene_proxie& w = g_scene_proxie;
  saved_ = std::make_unique<sky_world_snapshot>();
  sky_world_snapshot& s = *saved_;
  for (int c = 0; c < 3; ++c) {
    s.light_color[c] = w.light_color[c];
    s.ambient_color[c] = w.ambient_color[c];
    s.fog_color[c] = w.fog_color[c];
    s.sky_color[c] = w.sky_color[c];
  }
  s.night = w.night;
  s.water_level = w.water_level, s.fog_max = w.fog_max, s.far_distance = w.far_distance;
  s.camera_altitude = w.camera_altitude, s.origin_x = w.origin_x, s.origin_y = w.origin_y, s.origin_z = w.origin_z;
  s.fog_alt = w.fog_alt, s.fog_air = w.fog_air, s.fog_sea = w.fog_sea, s.high_alt = w.high_alt;
  s.tide_alt = w.tide_alt, s.tide_amp = w.tide_amp, s.cloud_base = w.cloud_base, s.frame_seconds = w.frame_seconds;
  s.camera_height_above_water = w.camera_height_above_water, s.time_of_day = w.time_of_day;
  s.date_value = w.date_value, s.camera_east = w.camera_east, s.camera_north = w.camera_north;
  s.daylight_saving = w.daylight_saving;
  s.sky_light = w.sky_light, s.bump_animation = w.bump_animation;
  s.camera_world = w.camera_world, s.camera_view = w.camera_view, s.camera_projection = w.camera_projection;
  s.camera_projection_near = w.camera_projection_near, s.camera_heading_matrix = w.camera_heading_matrix;
  s.terrain_query = w.terrain_query;
  s.use_tide = g_app.use_tide, s.below_high_alt = g_app.below_high_alt, s.use_curvature = g_app.use_curvature;
  s.flood_lights = g_app.flood_lights, s.night_vision = g_app.night_vision, s.cull_mode = g_app.cull_mode;
  s.lights = g_light_tables;
  g_light_tables = light_tables{};
  // The guard does not keep the earlier generator state; random_for_the_test in
  // test_state_listeners.cpp puts that back when the test ends.
  seed_rand15(1u);
  // Colours, night, water level, fog_max, far_distance, time, date and the camera's east and north
  // get no default: they keep the values they had, so a test that depends on one sets it itself.
  w.camera_altitude = 0;
  w.origin_x = w.origin_y = w.origin_z = 0;
  w.fog_alt = 0;
  w.fog_air = 10000;
  w.fog_sea = 50;
  w.high_alt = 15240;
  w.tide_alt = 0;
  w.tide_amp = 0;
  w.cloud_base = 1000;
  w.frame_seconds = 0.01f;
  w.camera_height_above_water = 0;
  w.terrain_query = [](float, float) { return 0.0f; };
  g_app.use_tide = false;
  // Set by hand to agree with the heights above: altitude 0 lies under high_alt, 15240.
  g_app.below_high_alt = true;
  g_app.use_curvature = false;
  g_app.flood_lights = false;
  g_app.night_vision = false;
  g_app.cull_mode = 3;
}

// saved_ is freed here, where sky_world_snapshot is a complete type; the header only declares it.
sky_world_guard::~sky_world_guard() {
  scene_proxie& w = g_scene_proxie;
  const sky_world_snapshot& s = *saved_;
  for (int c = 0; c < 3; ++c) {
    w.light_color[c] = s.light_color[c];
    w.ambient_color[c] = s.ambient_color[c];
    w.fog_color[c] = s.fog_color[c];
    w.sky_color[c] = s.sky_color[c];
  }
  w.night = s.night;
  w.water_level = s.water_level, w.fog_max = s.fog_max, w.far_distance = s.far_distance;
  w.camera_altitude = s.camera_altitude, w.origin_x = s.origin_x, w.origin_y = s.origin_y, w.origin_z = s.origin_z;
  w.fog_alt = s.fog_alt, w.fog_air = s.fog_air, w.fog_sea = s.fog_sea, w.high_alt = s.high_alt;
  w.tide_alt = s.tide_alt, w.tide_amp = s.tide_amp, w.cloud_base = s.cloud_base, w.frame_seconds = s.frame_seconds;
  w.camera_height_above_water = s.camera_height_above_water, w.time_of_day = s.time_of_day;
  w.date_value = s.date_value, w.camera_east = s.camera_east, w.camera_north = s.camera_north;
  w.daylight_saving = s.daylight_saving;
  w.sky_light = s.sky_light, w.bump_animation = s.bump_animation;
  w.camera_world = s.camera_world, w.camera_view = s.camera_view, w.camera_projection = s.camera_projection;
  w.camera_projection_near = s.camera_projection_near, w.camera_heading_matrix = s.camera_heading_matrix;
  w.terrain_query = s.terrain_query;
  g_app.use_tide = s.use_tide, g_app.below_high_alt = s.below_high_alt, g_app.use_curvature = s.use_curvature;
  g_app.flood_lights = s.flood_lights, g_app.night_vision = s.night_vision, g_app.cull_mode = s.cull_mode;
  g_light_tables = s.lights;
}

void sky_test::SetUp() {
  record_app_test::SetUp();
  // Made after the base SetUp, so what the base has set by then is part of what is saved and later
  // restored.
  guard_ = std::make_unique<sky_world_guard>();
  tree = std::make_unique<temp_tree>();
  scene_proxie& w = g_scene_proxie;
  camera_projection = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 150000.0f);
  camera_projection_near = mat4::perspective_fov_lh(1.0f, 1.0f, 0.1f, 1000.0f);
  w.camera_projection = &camera_projection;
  w.camera_projection_near = &camera_projection_near;
  w.camera_heading_matrix = &camera_heading;
  place_camera({0, 0, 0}, {0, 0, 1});
}

void sky_test::TearDown() {
  guard_.reset();
  tree.reset();
  record_app_test::TearDown();
}

void sky_test::place_camera(const vec3& eye, const vec3& forward) {
  const vec3 f = normalize(forward);
  // An up vector parallel to the view direction leaves look_at no sideways axis, so a steep view
  // takes z instead: forward (0, 1, 0) gives f.y = 1, above 0.99.
  const vec3 up = std::fabs(f.y) > 0.99f ? vec3{0, 0, 1} : vec3{0, 1, 0};
  camera_view = mat4::look_at_lh(eye, eye + f, up);
  inverse(camera_view, camera_world);
  // Only the horizontal part of the direction counts: (0, 0, 1) gives 0, (1, 0, 0) gives pi/2, and
  // straight up gives atan2(0, 0) = 0.
  const float heading = std::atan2(f.x, f.z);
  camera_heading = mat4::rotation_y(heading);
  g_scene_proxie.camera_world = &camera_world;
  g_scene_proxie.camera_view = &camera_view;
}

std::vector<std::string> sky_test::lines(const std::string& prefix) const {
  std::vector<std::string> out;
  // A device that is not a record log, or no device at all, yields an empty list, the same as no
  // matching line.
  auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get());
  if (!log) return out;
  for (const std::string& l : log->log())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

void sky_test::clear_log() const {
  if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
}
