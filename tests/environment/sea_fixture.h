// Tests of the sea: a record device in g_app, and the world-context and application fields the
// sea reads, restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

// Gives each sea test a known world: setup saves the shared globals, then overwrites most of them
// with fixed wind, water, time and camera values. A test then makes a sea through one of the two
// builders and moves the camera as it needs. Teardown destroys the sea first and puts the globals
// back afterwards, so no test inherits another's state.
class sea_test : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // Filled by position, so this list must keep the member order of the struct; swapping two
    // floats would still compile.
    saved_ = {w.waves_on,       w.water_level,  w.origin_y,    w.wind_speed.load(), w.wind_beta.load(),
              w.frame_seconds.load(), w.camera_height_above_water, w.wave_drift_x, w.wave_drift_z,
              w.current_x,      w.current_z,    w.camera_altitude, w.camera_world, w.now_ms,
              g_app.paused,     g_app.in_menu,  g_app.idle};
    w.waves_on = true;
    w.water_level = 0;
    w.origin_y = 0;
    w.wind_speed = 6;
    w.wind_beta = 0.4f;
    w.frame_seconds = 0.04f;
    w.camera_height_above_water = 10;
    w.current_x = w.current_z = 0;
    w.camera_altitude = 10;
    w.camera_world = &camera_;
    w.now_ms = 1000;
    g_app.paused = g_app.in_menu = g_app.idle = false;
    camera_ = mat4::identity();
  }
  void TearDown() override {
    // The sea goes before the fields it reads change back and before the base fixture tears down.
    the_sea.reset();
    scene_proxie& w = g_scene_proxie;
    w.waves_on = saved_.waves_on;
    w.water_level = saved_.water_level;
    w.origin_y = saved_.origin_y;
    w.wind_speed = saved_.wind_speed;
    w.wind_beta = saved_.wind_beta;
    w.frame_seconds = saved_.frame_seconds;
    w.camera_height_above_water = saved_.camera_height_above_water;
    // Setup saves the drift but sets no value of its own, so a test starts from whatever drift it
    // finds.
    w.wave_drift_x = saved_.wave_drift_x;
    w.wave_drift_z = saved_.wave_drift_z;
    w.current_x = saved_.current_x;
    w.current_z = saved_.current_z;
    w.camera_altitude = saved_.camera_altitude;
    // Must not keep pointing at camera_, which dies with the fixture.
    w.camera_world = saved_.camera_world;
    w.now_ms = saved_.now_ms;
    // Emptied rather than restored: textures held here before the test are not saved.
    w.global_textures[texture_slot::kelvin_1].reset();
    w.global_textures[texture_slot::kelvin_2].reset();
    g_app.paused = saved_.paused;
    g_app.in_menu = saved_.in_menu;
    g_app.idle = saved_.idle;
    record_app_test::TearDown();
  }

  // A sea with its device objects, worker and mesh.
  sea& created_sea() {
    // A second call destroys the previous sea, so references from earlier calls dangle.
    the_sea = std::make_unique<sea>();
    EXPECT_TRUE(the_sea->create());
    return *the_sea;
  }
  // A sea without the device: its plan and parameters only, no worker.
  sea& bare_sea() {
    the_sea = std::make_unique<sea>();
    EXPECT_TRUE(the_sea->waves.make_plan());
    the_sea->reset_waves(true);
    return *the_sea;
  }
  void place_camera(float x, float y, float z) {
    camera_.m[3][0] = x;
    camera_.m[3][1] = y;
    camera_.m[3][2] = z;
    // The camera matrix is seen through the pointer set in setup, but the altitude is a separate
    // field and must follow: y 82 with origin 0 gives 82.
    g_scene_proxie.camera_altitude = y + g_scene_proxie.origin_y;
  }
  // Waits (without sleeping) until the worker has handed over a frame.
  static void wait_for_frame(sea& s) {
    while (!s.frame_ready()) std::this_thread::yield();
  }

  std::unique_ptr<sea> the_sea;
  mat4 camera_{};

 private:
  struct saved {
    bool waves_on;
    float water_level, origin_y, wind_speed, wind_beta, frame_seconds, camera_height_above_water, wave_drift_x,
        wave_drift_z, current_x, current_z, camera_altitude;
    mat4* camera_world;
    std::int32_t now_ms;
    bool paused, in_menu, idle;
  } saved_{};
};
