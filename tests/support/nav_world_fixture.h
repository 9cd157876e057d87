// What the tests of the navigation instruments (GPS, radar, sonar, chart) share: the world values
// the instruments read and write, saved and put back, and a world of the test's own on a record
// device with a free camera.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "gui/draw_2d.h"
#include "navigation/nav_scene.h"
#include "scene_graph/camera.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

class sound_buffer;

// The world context's route, clock and services the navigation instruments use, as a test found them.
struct nav_world_values {
  void save();
  void restore() const;

  nav_scene scene;
  int route_count = 0;
  float east[scene_proxie::route_capacity] = {}, north[scene_proxie::route_capacity] = {},
        alt[scene_proxie::route_capacity] = {};
  std::int32_t now_ms = 0;
  float sim_rate = 1, origin_x = 0, origin_y = 0, origin_z = 0, time_of_day = 0, date_value = 0;
  int navaid_count = 0;
  float *camera_heading = nullptr, *camera_look_heading = nullptr;
  std::function<void(int, int)> send_game_message;
  std::function<void(float, float, int)> add_waypoint;
  std::function<void(int)> remove_last_waypoint, update_waypoint_marks;
  std::function<void()> load_route_from_vehicle, reverse_route, clear_all_tracks;
  std::function<void(float, float, float*, float*)> geo_to_world_query;
  std::function<void(float, float, float*, float*)> grid_to_geo_query;
  sound_buffer** scene_sounds = nullptr;
  draw_2d::draw_watch watch;
};

// A record device of 640 x 480 in g_app and the world as the instruments find it at the origin
// (degrees of 111120 m, no route) on the clock's 1000 ms, seen by the test's free camera; the
// world values are put back after. The fixture of each instrument names its current vehicle.
class nav_world_test : public record_app_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  camera& cam() { return *camera_; }

  std::unique_ptr<camera> camera_;
  nav_world_values saved_;
};
