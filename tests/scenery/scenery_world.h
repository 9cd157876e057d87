// The world fields the scenery objects read, set for a test and put back afterwards: the clock,
// the night flag, the pass, the camera and its field of view, the water and the wind, the share
// of array instances drawn, and the scratch state of the ray tests.
#pragma once
#include <cmath>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "world/scene_proxie.h"

class scenery_world {
 public:
  scenery_world() {
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.now_ms, w.frame_seconds, w.sim_seconds, w.night, w.vehicle_pass, g_app.render_pass,
              w.camera_world, w.camera_heading_matrix, w.camera_view, w.camera_fov, w.water_level, w.origin_y,
              w.wind_x, w.wind_z, w.wave_drift_x, w.wave_drift_z, w.pick_nearest, w.pick_distance,
              w.hit_normal, w.dense_distance, g_app.always_in_view, w.array_complexity};
    w.now_ms = 0, w.frame_seconds = 0.1f, w.sim_seconds = 0.1f, w.night = false, w.vehicle_pass = 0;
    g_app.render_pass = draw_pass::ordinary;
    w.camera_fov = &fov_;
    w.water_level = -100, w.origin_y = 0;  // far below: the pictures stand in the wind
    w.wind_x = w.wind_z = 0, w.wave_drift_x = w.wave_drift_z = 0;
    w.pick_nearest = false, w.pick_distance = 1000000;
    w.dense_distance = 100;
    g_app.always_in_view = true;
    place_camera({0, 0, 0}, 0);
  }
  ~scenery_world() {
    scene_proxie& w = g_scene_proxie;
    w.now_ms = saved_.now_ms, w.frame_seconds = saved_.frame_seconds, w.sim_seconds = saved_.sim_seconds;
    w.night = saved_.night, w.vehicle_pass = saved_.vehicle_pass, g_app.render_pass = saved_.render_pass;
    w.camera_world = saved_.camera_world, w.camera_heading_matrix = saved_.camera_heading_matrix;
    w.camera_view = saved_.camera_view, w.camera_fov = saved_.camera_fov;
    w.water_level = saved_.water_level, w.origin_y = saved_.origin_y;
    w.wind_x = saved_.wind_x, w.wind_z = saved_.wind_z;
    w.wave_drift_x = saved_.wave_drift_x, w.wave_drift_z = saved_.wave_drift_z;
    w.pick_nearest = saved_.pick_nearest, w.pick_distance = saved_.pick_distance;
    w.hit_normal = saved_.hit_normal, w.dense_distance = saved_.dense_distance;
    g_app.always_in_view = saved_.always_in_view;
    w.array_complexity = saved_.array_complexity;
  }
  scenery_world(const scenery_world&) = delete;
  scenery_world& operator=(const scenery_world&) = delete;

  // A level camera at `eye` turned `heading` radians clockwise from north (+z).
  void place_camera(const vec3& eye, float heading) {
    heading_ = mat4::rotation_y(heading);
    camera_ = heading_ * mat4::translation(eye);
    view_ = mat4::look_at_lh(eye, eye + vec3{std::sin(heading), 0, std::cos(heading)}, {0, 1, 0});
    scene_proxie& w = g_scene_proxie;
    w.camera_world = &camera_;
    w.camera_heading_matrix = &heading_;
    w.camera_view = &view_;
  }
  const mat4& view() const { return view_; }
  float fov_ = 1.0f;

 private:
  mat4 camera_ = mat4::identity(), heading_ = mat4::identity(), view_ = mat4::identity();
  struct {
    std::int32_t now_ms;
    float frame_seconds, sim_seconds;
    bool night;
    int vehicle_pass, render_pass;
    mat4 *camera_world, *camera_heading_matrix, *camera_view;
    float* camera_fov;
    float water_level, origin_y, wind_x, wind_z, wave_drift_x, wave_drift_z;
    bool pick_nearest;
    float pick_distance;
    vec3 hit_normal;
    float dense_distance;
    bool always_in_view;
    float array_complexity;
  } saved_{};
};

// The sound manager on the null audio output with sound switched on, put back when this goes.
// Nodes holding its buffers must release them first.
class null_sound_output {
 public:
  null_sound_output() {
    sound_manager& sm = g_sound_manager;
    saved_backend_ = sm.audio_backend;
    saved_on_ = sm.sound_on;
    sm.audio_backend = platform::audio_backend::null;
    sm.sound_on = true;
    ready_ = sm.init();
  }
  ~null_sound_output() {
    sound_manager& sm = g_sound_manager;
    sm.release();
    sm.audio_backend = saved_backend_;
    sm.sound_on = saved_on_;
  }
  null_sound_output(const null_sound_output&) = delete;
  null_sound_output& operator=(const null_sound_output&) = delete;
  bool ready() const { return ready_; }

 private:
  platform::audio_backend saved_backend_{};
  bool saved_on_ = true;
  bool ready_ = false;
};
