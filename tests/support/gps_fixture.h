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
#include "support/nav_world_fixture.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

class sound_buffer;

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

// The world as the GPS finds it in free camera at the origin (the camera's fix), no waypoint
// services, and the test's vehicle in the record of the scene.
class gps_test : public nav_world_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A vehicle made current with its mass frame at the origin.
  vehicle& make_current_vehicle();
  void drop_current_vehicle();
  // The world route: points in degrees.
  static void set_route(std::initializer_list<std::array<float, 2>> points);
  // Moves the free camera and lets the clock go on by `ms`, then fixes the unit.
  void fix_at(gps_unit& u, const vec3& p, std::int32_t ms);

  std::unique_ptr<vehicle> vehicle_;
};
