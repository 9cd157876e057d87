/*
 * Isolates scene-graph tests from the global world and application state. SetUp() copies the
 * fields into a world_snapshot, then installs known values: a flat world with ground and water at
 * height 0, no lights, and a camera at the origin. TearDown() writes the snapshot back and empties
 * the query functions. place_view() publishes pointers to matrices that live in the fixture, so
 * the camera pointers have to be put back before the fixture is destroyed.
 */
#include "support/scene_graph_fixture.h"

#include <cmath>
#include <string>

#include "platform/random.h"
#include "scene_graph/light.h"
#include "app/d3d_app.h"
#include "world/scene_proxie.h"

// SetUp() fills this by position, so the member order here must match the order of values there.
// Two neighbouring floats swapped in one place would still compile and would restore each other's
// value. A new field needs three edits: here, in SetUp() and in TearDown().
struct world_snapshot {
  float sim_seconds, frame_seconds, wind_speed, wind_x, wind_z;
  float origin_x, origin_y, origin_z;
  bool origin_unchanged;
  vec3 origin_shift, hit_normal;
  float fog_air, fog_sea, fog_max, fog_alt, water_level, max_objects_dist, far_distance, dense_distance,
      pick_distance, hit_radius;
  bool night, pick_nearest, camera_above_water;
  int design_tool, frame_count;
  float camera_height_above_surface, camera_altitude, camera_height_above_water;
  // The camera entries are the pointers themselves; the numbers they point to are not saved.
  float *camera_aspect, *camera_fov, *camera_look_pitch, *camera_look_heading, *camera_pitch, *camera_heading,
      *camera_roll;
  mat4 *camera_view, *camera_projection, *camera_projection_near, *camera_projection_far, *camera_world,
      *camera_rotation, *camera_pitch_matrix, *camera_heading_matrix, *camera_orientation;
  std::string status_text;
  bool offscreen_pass, always_in_view, wireframe, wheel_taken, refraction_pass, above_water_light;
  int max_active_lights;
  light_tables lights;
};

// Constructor and destructor are defined here because the header only declares world_snapshot, and
// unique_ptr needs the complete type to delete it.
scene_graph_test::scene_graph_test() = default;
scene_graph_test::~scene_graph_test() = default;

void scene_graph_test::SetUp() {
  scene_proxie& w = g_scene_proxie;
  // The copy is taken before any value below is changed; moving an assignment above it would make
  // the test's value the one restored.
  saved_ = std::make_unique<world_snapshot>(world_snapshot{
      w.sim_seconds, w.frame_seconds, w.wind_speed, w.wind_x, w.wind_z, w.origin_x, w.origin_y, w.origin_z,
      w.origin_unchanged, w.origin_shift, w.hit_normal, w.fog_air, w.fog_sea, w.fog_max, w.fog_alt, w.water_level,
      w.max_objects_dist, w.far_distance, w.dense_distance,
      w.pick_distance, w.hit_radius, w.night, w.pick_nearest, w.camera_above_water, w.design_tool,
      w.frame_count, w.camera_height_above_surface, w.camera_altitude,
      w.camera_height_above_water, w.camera_aspect, w.camera_fov, w.camera_look_pitch, w.camera_look_heading,
      w.camera_pitch, w.camera_heading, w.camera_roll, w.camera_view, w.camera_projection,
      w.camera_projection_near, w.camera_projection_far, w.camera_world, w.camera_rotation,
      w.camera_pitch_matrix, w.camera_heading_matrix, w.camera_orientation, w.status_text, g_app.offscreen_pass,
      g_app.always_in_view, g_app.wireframe, g_app.wheel_taken, g_app.refraction_pass, g_app.above_water_light,
      g_app.max_active_lights, g_light_tables});
  seed_rand15(12345u);  // repeatable wobble
  w.sim_seconds = 0.1f;
  w.frame_seconds = 0.01f;
  w.origin_x = w.origin_y = w.origin_z = 0;
  w.origin_unchanged = true;
  w.pick_nearest = false;
  w.pick_distance = 1000000;
  w.hit_radius = 2;
  w.night = false;
  w.design_tool = 0;
  w.max_objects_dist = 7000;
  // The fog's layers as a new world has them: the low layer's top far above the test's nodes.
  const graph_world fresh{};
  w.fog_max = fresh.fog_max;
  w.fog_alt = fresh.fog_alt;
  w.water_level = fresh.water_level;
  g_app.offscreen_pass = g_app.always_in_view = g_app.wireframe = g_app.wheel_taken = g_app.refraction_pass = false;
  g_app.above_water_light = true;
  // Both queries answer 0 for any x and z, so ground and water coincide and heights in a test can
  // be read as plain y values.
  w.terrain_query = [](float, float) { return 0.0f; };
  w.water_query = [](float, float) { return 0.0f; };
  g_light_tables = light_tables{};
  // Replaces only the view, world, projection and field-of-view pointers; the other camera
  // pointers keep what they held before the test.
  place_view({0, 0, 0});
}

void scene_graph_test::TearDown() {
  scene_proxie& w = g_scene_proxie;
  const world_snapshot& s = *saved_;
  w.sim_seconds = s.sim_seconds;
  w.frame_seconds = s.frame_seconds;
  w.wind_speed = s.wind_speed;
  w.wind_x = s.wind_x;
  w.wind_z = s.wind_z;
  w.origin_x = s.origin_x;
  w.origin_y = s.origin_y;
  w.origin_z = s.origin_z;
  w.origin_unchanged = s.origin_unchanged;
  w.origin_shift = s.origin_shift;
  w.hit_normal = s.hit_normal;
  w.fog_air = s.fog_air;
  w.fog_sea = s.fog_sea;
  w.fog_max = s.fog_max;
  w.fog_alt = s.fog_alt;
  w.water_level = s.water_level;
  w.max_objects_dist = s.max_objects_dist;
  w.far_distance = s.far_distance;
  w.dense_distance = s.dense_distance;
  w.pick_distance = s.pick_distance;
  w.hit_radius = s.hit_radius;
  w.night = s.night;
  w.pick_nearest = s.pick_nearest;
  w.camera_above_water = s.camera_above_water;
  w.design_tool = s.design_tool;
  w.frame_count = s.frame_count;
  // A test's selection does not outlive it.
  w.clear_design_lists();
  w.camera_height_above_surface = s.camera_height_above_surface;
  w.camera_altitude = s.camera_altitude;
  w.camera_height_above_water = s.camera_height_above_water;
  w.camera_aspect = s.camera_aspect;
  w.camera_fov = s.camera_fov;
  w.camera_look_pitch = s.camera_look_pitch;
  w.camera_look_heading = s.camera_look_heading;
  w.camera_pitch = s.camera_pitch;
  w.camera_heading = s.camera_heading;
  w.camera_roll = s.camera_roll;
  w.camera_view = s.camera_view;
  w.camera_projection = s.camera_projection;
  w.camera_projection_near = s.camera_projection_near;
  w.camera_projection_far = s.camera_projection_far;
  w.camera_world = s.camera_world;
  w.camera_rotation = s.camera_rotation;
  w.camera_pitch_matrix = s.camera_pitch_matrix;
  w.camera_heading_matrix = s.camera_heading_matrix;
  w.camera_orientation = s.camera_orientation;
  w.status_text = s.status_text;
  // The snapshot holds no query functions, so these are emptied, not restored. That also drops any
  // function a test installed that captured the fixture, which is about to be destroyed. Code that
  // runs later and needs a query has to install its own.
  w.terrain_query = nullptr;
  w.water_query = nullptr;
  w.terrain_lowered_query = nullptr;
  w.object_height_query = nullptr;
    w.object_cover_query = nullptr;
  w.deck_query = nullptr;
  w.shift_scene = nullptr;
  w.main_camera = nullptr;
  g_app.offscreen_pass = s.offscreen_pass;
  g_app.always_in_view = s.always_in_view;
  g_app.wireframe = s.wireframe;
  g_app.wheel_taken = s.wheel_taken;
  g_app.refraction_pass = s.refraction_pass;
  g_app.above_water_light = s.above_water_light;
  g_app.max_active_lights = s.max_active_lights;
  g_light_tables = s.lights;
}

void scene_graph_test::place_view(const vec3& eye, float fov) {
  // The two matrices are inverses: with the eye at (0, 5, 0), the world point (0, 5, 10) becomes
  // (0, 0, 10) in view space. Neither holds a rotation, so the camera looks along +z. Call this
  // again to move it; assigning view alone would leave view_world behind.
  view_world = mat4::translation(eye);
  view = mat4::translation(-eye);
  view_fov = fov;
  // Square picture, with the near plane at 1 and the far plane at 10000.
  projection = mat4::perspective_fov_lh(fov, 1.0f, 1.0f, 10000.0f);
  g_scene_proxie.camera_world = &view_world;
  g_scene_proxie.camera_view = &view;
  g_scene_proxie.camera_projection = &projection;
  g_scene_proxie.camera_fov = &view_fov;
}

::testing::AssertionResult near3(const vec3& a, const vec3& b, float tolerance) {
  // Each axis is checked separately and the limit itself passes. A NaN in either vector makes a
  // comparison false, so it is reported as a failure.
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}
