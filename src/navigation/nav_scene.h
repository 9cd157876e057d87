// What the navigation instruments ask of the scene above them: the current vehicle, the scene's
// own camera, the scenery's tables and the loaded scenery's map box. The scene fills the one
// record at start-up (the instruments live below it); an empty entry answers "none": no vehicle,
// no camera, empty tables, no scenery. Each instrument adds the entries it needs.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

class camera;
class frame;
class terrain;
class vehicle;

// The scenery tables the maps draw, as the scene holds them; positions in degrees east and north.
struct nav_tables {
  static constexpr int title_size = 40;  // a title's text with its terminator
  std::span<const std::array<float, 4>> runways;           // east, north, heading (radians), length (m)
  std::span<const std::array<float, 2>> title_positions;   // entry for entry with title_texts
  std::span<const std::array<char, title_size>> title_texts;
  std::span<const std::array<float, 3>> locations;         // east, north, value
  std::span<const std::array<float, 2>> beacon_positions;  // entry for entry with beacon_colors
  std::span<const std::uint32_t> beacon_colors;            // ARGB
};

// A box of the globe, in degrees.
struct geo_box {
  float west = 0, east = 0, south = 0, north = 0;
};

// The scene's frame lists that the instruments draw and search; null where the scene has none.
struct nav_groups {
  frame* anchors = nullptr;  // the scenery objects
  frame* transps = nullptr;
  frame* effects = nullptr;
  frame* objects = nullptr;  // animals and other objects
};

// What the radar picture draws of the scene and reads of its weather. Empty entries draw
// nothing and answer a calm sea without precipitation.
struct nav_radar_scene {
  std::function<void()> flat_terrain;  // the terrain pressed flat onto the water, writing depth
  std::function<void()> terrain;       // the terrain with its far ring
  // The frame lists "anchors", "transps", "effects" and "objects", in that order (null: none).
  std::function<std::array<frame*, 4>()> object_lists;
  std::function<float()> wave_height;    // metres
  std::function<float()> precipitation;  // rain, hail and snow intensities (0..1 each) summed
};

struct nav_scene {
  std::function<vehicle*()> current_vehicle;  // the vehicle the user drives; null in free camera
  std::function<camera*()> main_camera;       // the scene's own camera (the free camera's fix)
  std::function<nav_tables()> tables;
  // The geographic box the loaded scenery's map picture covers; false without a scenery.
  std::function<bool(geo_box& box)> scenery_box;
  std::function<nav_groups()> groups;
  std::function<terrain*()> land;  // the land and sea of the loaded scenery
  nav_radar_scene radar;

  vehicle* vehicle_now() const { return current_vehicle ? current_vehicle() : nullptr; }
  camera* camera_now() const { return main_camera ? main_camera() : nullptr; }
  nav_tables tables_now() const { return tables ? tables() : nav_tables{}; }
  bool scenery_box_now(geo_box& box) const { return scenery_box && scenery_box(box); }
  nav_groups groups_now() const { return groups ? groups() : nav_groups{}; }
  terrain* land_now() const { return land ? land() : nullptr; }
};

// The program's record (program/globals.cpp), filled by the scene.
extern nav_scene g_nav_scene;
