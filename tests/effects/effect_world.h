// The world fields the effect nodes read, set for a test and put back afterwards: the clock, the
// camera, the water, the current and the drawing switches.
#pragma once
#include <cmath>

#include "app/d3d_app.h"
#include "world/scene_proxie.h"

// Holds the global scene and app fields at plain test values for as long as it lives: the
// constructor copies them to saved_ before overwriting, and the destructor writes the copies back.
// Tests may change these fields freely in between. Nested instances must end in reverse order, or
// the wrong values stay behind. Fields not copied here, such as camera_orientation and camera_fov,
// are the test's own to reset.
class effect_world {
 public:
  effect_world() {
    scene_proxie& w = g_scene_proxie;
    saved_.frame_seconds = w.frame_seconds;
    saved_.now_ms = w.now_ms, saved_.sim_seconds = w.sim_seconds;
    saved_.camera_world = w.camera_world, saved_.vehicle_pass = w.vehicle_pass;
    saved_.origin_shift = w.origin_shift, saved_.water_level = w.water_level, saved_.origin_y = w.origin_y;
    saved_.current_x = w.current_x, saved_.current_z = w.current_z;
    saved_.height = w.camera_height_above_water, saved_.wake_mode = w.waves_on;
    saved_.offscreen = g_app.offscreen_pass;
    for (int i = 0; i < 3; ++i) saved_.light[i] = w.light_color[i];
    w.frame_seconds = 0.01f, w.now_ms = 0, w.sim_seconds = 0.01f;
    w.vehicle_pass = 0, w.origin_shift = {0, 0, 0}, w.water_level = 0, w.origin_y = 0;
    w.current_x = w.current_z = 0;
    // This height is independent of the camera matrix: place_camera leaves it at 10 wherever the
    // camera goes.
    w.camera_height_above_water = 10, w.waves_on = false;
    g_app.offscreen_pass = false;
    w.light_color[0] = w.light_color[1] = w.light_color[2] = 1;
    place_camera({0, 0, 0});
  }
  ~effect_world() {
    scene_proxie& w = g_scene_proxie;
    w.frame_seconds = saved_.frame_seconds;
    w.now_ms = saved_.now_ms, w.sim_seconds = saved_.sim_seconds;
    // Puts the earlier pointer back before camera_ is destroyed, so the global does not dangle.
    w.camera_world = saved_.camera_world, w.vehicle_pass = saved_.vehicle_pass;
    w.origin_shift = saved_.origin_shift, w.water_level = saved_.water_level, w.origin_y = saved_.origin_y;
    w.current_x = saved_.current_x, w.current_z = saved_.current_z;
    w.camera_height_above_water = saved_.height, w.waves_on = saved_.wake_mode;
    g_app.offscreen_pass = saved_.offscreen;
    for (int i = 0; i < 3; ++i) w.light_color[i] = saved_.light[i];
  }
  // A copy would run the restore a second time, and camera_world would still point into the first
  // object.
  effect_world(const effect_world&) = delete;
  effect_world& operator=(const effect_world&) = delete;

  // The camera's position (its world matrix's translation row).
  void place_camera(const vec3& at) {
    // The rotation part stays identity, so a view direction must be set separately.
    camera_ = mat4::translation(at);
    g_scene_proxie.camera_world = &camera_;
  }

 private:
  mat4 camera_ = mat4::identity();
  struct {
    float frame_seconds;
    std::int32_t now_ms;
    float sim_seconds;
    mat4* camera_world;
    int vehicle_pass;
    vec3 origin_shift;
    float water_level, origin_y, current_x, current_z, height;
    bool wake_mode, offscreen;
    float light[3];
  } saved_{};
};
