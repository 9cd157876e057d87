// What the GPS tests share: the world values the unit reads and writes, saved and put back; a
// camera and a vehicle of the test's own for the record of the scene; the scene sounds the unit
// plays, counted; and the texts and shapes the overlay was asked to draw.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/draw_2d.h"
#include "navigation/gps_unit.h"
#include "navigation/nav_scene.h"
#include "platform/math.h"
#include "scene_graph/camera.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

class sound_buffer;

// The world context's route, clock and services the GPS uses, as a test found them.
struct gps_world_values {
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

// The scene sounds 4 (click), 5 (check), 7 (beep) and 8 (mark) loaded on the null sound device
// into slots of the test's own; plays are counted from their buffers' command logs.
class counted_scene_sounds {
 public:
  counted_scene_sounds();
  ~counted_scene_sounds();
  // "play once" commands of the slot since the last call.
  int plays(int slot);

 private:
  temp_tree tree_;
  std::array<sound_buffer*, scene_proxie::scene_sound_slots> slots_{};
  std::array<std::size_t, scene_proxie::scene_sound_slots> seen_{};
  sound_buffer** saved_ = nullptr;
};

// One text or shape the overlay was asked to draw.
struct drawn_text {
  std::string text;
  float x1, y1, x2, y2;
  std::uint32_t colour;
  int kind;
};
struct drawn_shape {
  gfx::primitive type;
  std::vector<color_vertex> vertices;
};

// Records what g_draw_2d draws while it lives.
class overlay_record {
 public:
  overlay_record();
  ~overlay_record();
  std::vector<drawn_text> texts;
  std::vector<drawn_shape> shapes;
  // The first text that equals `t`; null when none does.
  const drawn_text* find(const std::string& t) const;
  bool has(const std::string& t) const { return find(t) != nullptr; }
  // The segments of the line lists drawn whose two ends have the colour.
  std::vector<std::array<float, 4>> lines(std::uint32_t colour) const;
  // Bounding boxes (x1, y1, x2, y2) of the filled shapes in the colour.
  std::vector<std::array<float, 4>> fills(std::uint32_t colour) const;
  void clear() {
    texts.clear();
    shapes.clear();
  }

 private:
  draw_2d::draw_watch saved_;
};

// A record device of 640 x 480 in g_app, the world as the GPS finds it in free camera at the
// origin on the clock's 1000 ms, and the test's camera and vehicle in the record of the scene.
class gps_test : public record_app_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A free camera for the record of the scene: the unit's fix in free camera.
  camera& cam() { return *camera_; }
  // A vehicle made current with its mass frame at the origin.
  vehicle& make_current_vehicle();
  void drop_current_vehicle();
  // The world route: points in degrees.
  static void set_route(std::initializer_list<std::array<float, 2>> points);
  // Moves the free camera and lets the clock go on by `ms`, then fixes the unit.
  void fix_at(gps_unit& u, const vec3& p, std::int32_t ms);

  std::unique_ptr<camera> camera_;
  std::unique_ptr<vehicle> vehicle_;
  gps_world_values saved_;
};
