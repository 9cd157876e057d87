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
class mesh;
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
  std::span<const std::int32_t> beacon_types;              // 0 to 3, entry for entry as well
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
  frame* roads = nullptr;
  frame* runways = nullptr;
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

// The loaded scenery's elevation grid as the charts sample it.
struct elevation_grid {
  const std::int16_t* values = nullptr;  // rows x cols metres, row 0 at the southern edge
  int rows = 0, cols = 0;
  float left = 0, right = 0, lower = 0, upper = 0;  // west, east, south and north edges, degrees
  float outside = 0;  // metres: the value beyond the grid
};

// Where the scenery's placed objects stand, one at a time: degrees, and whether the object came
// from the scenery's object files (the others were added since).
using nav_object_visitor = std::function<void(float east, float north, bool from_files)>;

struct nav_scene {
  std::function<vehicle*()> current_vehicle;  // the vehicle the user drives; null in free camera
  std::function<camera*()> main_camera;       // the scene's own camera (the free camera's fix)
  std::function<nav_tables()> tables;
  // The geographic box the loaded scenery's map picture covers; false without a scenery.
  std::function<bool(geo_box& box)> scenery_box;
  std::function<nav_groups()> groups;
  std::function<terrain*()> land;  // the land and sea of the loaded scenery
  nav_radar_scene radar;
  // The chart plotter's: the loaded grid (false without one), the placed objects, the loading
  // distance of the objects (metres), a scenery of the index loaded (1-based) or the objects
  // dropped, and the scene's common models (0 box, 1 floating waypoint, 2 and 3 the boats).
  std::function<bool(elevation_grid& grid)> elevations;
  std::function<void(const nav_object_visitor& visit)> visit_objects;
  std::function<float()> loading_distance;
  std::function<void(int area)> load_scenery;
  std::function<void()> clear_objects;
  std::function<mesh*(int index)> common_model;

  vehicle* vehicle_now() const { return current_vehicle ? current_vehicle() : nullptr; }
  camera* camera_now() const { return main_camera ? main_camera() : nullptr; }
  nav_tables tables_now() const { return tables ? tables() : nav_tables{}; }
  bool scenery_box_now(geo_box& box) const { return scenery_box && scenery_box(box); }
  nav_groups groups_now() const { return groups ? groups() : nav_groups{}; }
  terrain* land_now() const { return land ? land() : nullptr; }
  bool elevations_now(elevation_grid& g) const { return elevations && elevations(g); }
  mesh* common_model_now(int index) const { return common_model ? common_model(index) : nullptr; }
};

// The program's record (program/globals.cpp), filled by the scene.
extern nav_scene g_nav_scene;
