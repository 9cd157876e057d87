// The chart plotter: one object holds what a chart window needs between frames, the contour
// geometry, the view (chart_view), the mouse's selection, the switches of the display mode, copies
// of the scenery's locations, titles and runways and the text buffer the drawing formats into.
//
// Two objects live for the whole run (program/globals.cpp): g_naval_map_child serves the chart
// windows opened inside the main screen (with a parent window), g_naval_map_root the parentless
// ones (a cockpit's "dgmap" instrument, the "External Map" window). A window and its object are
// bound while the window is open; the object keeps its view and mode when it closes.
//
// naval_map.cpp: the object, the grid sampling and the modes; chart_contours.cpp: the contour
// builder; chart_layers.cpp: the 2D layers; chart_panel.cpp: the data panel, titles, routes and
// vessels; chart_window.cpp: the window's events; chart_picture.cpp: the rendered picture and the
// 3D chart. Fixed arrays only: nothing allocates per frame.
#pragma once
#include <cstdint>
#include <span>

#include "gui/overlay_shapes.h"
#include "navigation/chart_view.h"
#include "navigation/nav_scene.h"

class draw_2d;
class gui_rect;
class gui_window;
class vehicle;

// The display modes, as the mode buttons choose them.
enum class chart_mode : int {
  photographic,  // "2D Photographic": the rendered scenery under the contours
  marine,        // "2D Marine Map": depth contours, objects as flat shapes, beacons
  topographic,   // "2D Topographic": height contours, runways and navaids
  with_objects,  // "2D With Objects": the marine chart with the scenery's objects marked
  marine_3d,     // "3D Marine Map": the perspective picture
};

// The kinds of the rendered picture.
enum chart_picture_kind : int {
  picture_silhouettes = 0,  // straight down: anchored objects, roads and runways in sand colour
  picture_photographic = 1, // straight down: land, sea bottom and objects above the water
  picture_perspective = 2,  // 45 degrees down: as 1 with the chart's marks and the boats
};

// The window's rects by name, kept in the window's slots.
enum chart_slot : int {
  slot_chart_pad,
  slot_area_picture,
  slot_view_3d,
  slot_topo,
  slot_marine,
  slot_photo,
  slot_objects,
  slot_scenery,
  slot_zoom_in,
  slot_zoom_out,
  slot_centre,
  slot_move_selected,
  slot_move_to,
  slot_add_waypoint,
  slot_delete_waypoint,
  slot_select_waypoint,
  slot_moving_map,
  slot_measure,
  chart_slot_count,
};

class naval_map : public chart_view {
 public:
  static constexpr int contour_capacity = 16384;
  static constexpr int contour_limit = 16378;  // points: no segment starts at or past this
  static constexpr int grid_capacity = 80;
  static constexpr int scratch_capacity = 1024;
  static constexpr int scratch_flush = 1016;   // points: the list is drawn once it holds more
  static constexpr int table_capacity = 1024;
  static constexpr int scenery_name_size = 40;
  static constexpr int text_size = 124;
  static constexpr std::uint32_t depth_contour_color = 0xFF008080, height_contour_color = 0xFFFFFFC0;
  static constexpr std::uint32_t unbuilt_contour_color = 0xFFFFFF00;
  // The picture's fog colour: the sand of the flat silhouettes.
  static constexpr std::uint32_t silhouette_color = 0xFFFAE57B;
  static constexpr float metres_to_degrees = 8.99928e-6f;  // of latitude
  static constexpr float empty_min = 1000000, empty_max = -1000000;

  naval_map() = default;

  // ---- the object (naval_map.cpp)
  // Elevation of the loaded grid at a place (degrees); the outside value off the grid.
  float sample_elevation(float north, float east) const;
  // Lowest and highest grid value in a box (degrees); (1000000, -1000000) off the grid.
  void elevation_range(float west, float south, float east, float north, float& low, float& high) const;
  // The mode's flags.
  void set_mode(chart_mode mode);
  chart_mode mode() const;

  // ---- the window (chart_window.cpp)
  void handle_event(gui_window* window, int event);
  // The browsed area once the scenery index was rebuilt (scene_proxie::sceneries_renumbered): its
  // folder's number now; none, and no lists, when the folder is no longer indexed.
  void renumber_browsed_area(std::span<const int> moved);
  // The bound window's rect of a slot; null without one.
  gui_rect* rect(int slot) const;

  // ---- the contours and the 2D layers (chart_contours.cpp, chart_layers.cpp)
  void build_contours(float x0, float y0, float x1, float y1, float west, float south, float east, float north,
                      bool depth);
  void contour_cells();
  void draw_layers(draw_2d& d);
  void draw_background(draw_2d& d);
  void draw_contours(draw_2d& d);
  void draw_runways(draw_2d& d);
  void draw_object_marks(draw_2d& d);
  void draw_beacons(draw_2d& d);
  void draw_wind_and_scale(draw_2d& d);
  void draw_navaids(draw_2d& d);
  void draw_camera_overlay(draw_2d& d);

  // ---- the data panel and the layers of people and places (chart_panel.cpp)
  void draw_data_panel(draw_2d& d);
  void draw_titles_and_locations(draw_2d& d);
  void draw_routes(draw_2d& d);
  void draw_vessels(draw_2d& d);

  // ---- the rendered picture and the 3D chart (chart_picture.cpp)
  // The picture of `instance` (0 or 1) seen from the eye's world position, `extent` metres.
  void render_picture(float x, float y, float z, float extent, int kind, int instance);
  // The photographic picture drawn once around the camera into this chart's target, off the
  // frame (while a situation loads): its first drawing links the programs it draws with and
  // uploads the textures it reads, over half a second on a software rasteriser, which the
  // chart's first picture in a frame then no longer carries. The chart redraws its own view.
  void prepare_picture();
  void draw_3d_overlay(draw_2d& d);
  // The 3D chart's marks and its vessels as models, drawn into the perspective picture of an eye
  // at world (eye_x, eye_z).
  void draw_3d_marks(draw_2d& d, float eye_x, float eye_z, float extent);
  void draw_3d_vessels(float eye_z, float extent);

  // ---- places and distances (chart_panel.cpp)
  // The camera's place (degrees).
  geo_point camera_point() const;
  static geo_point vehicle_point(const vehicle& v);
  // The distance (nautical miles) and bearing (degrees 0 .. 360) between two window points as the
  // flat chart gives them at a latitude.
  void flat_distance(float latitude, window_point a, window_point b, float& miles, float& bearing) const;
  // A vehicle's hull across and along (metres): its body box, else its size both ways.
  static void hull_size(const vehicle& v, float& width, float& length);
  // The pad's cursor, as offsets from its lower-left corner, and the point under it.
  window_point pad_cursor() const;
  geo_point cursor_point() const;

  // ---- fields, in their order
  color_vertex contour_lines[contour_capacity] = {};
  std::uint32_t contour_color = unbuilt_contour_color;
  std::int32_t contour_vertex_count = 0;
  std::int32_t grid_size = 64;
  std::int32_t level_count = 5;
  float grid_x[grid_capacity] = {};
  float grid_y[grid_capacity] = {};
  float levels[grid_capacity] = {};
  float grid_values[grid_capacity][grid_capacity] = {};  // [column][row], metres
  color_vertex scratch_vertices[scratch_capacity] = {};
  float window_scale = 1;
  // zoom: chart_view
  float base_zoom = 1024;
  char seen_scenery[scenery_name_size] = {};
  bool seen_scenery_loaded = false;
  window_point press_pad;
  // centre: chart_view
  geo_point press_centre;
  geo_point press_geo;
  std::int32_t instance = 0;
  geo_point render_centre;
  float render_half_extent = 0;  // metres
  // scale_x, scale_y, pad_centre, pad_half: chart_view
  std::int32_t selected_vehicle = 0;   // 1-based, 0 none
  std::int32_t selected_waypoint = 0;  // 1-based into the selected vehicle's route
  std::int32_t selected_location = 0;  // 1-based into locations
  std::int32_t browsed_area = 0;       // 1-based into the scenery index
  std::int32_t measure_grip = 0;       // 0 none, 1 first end, 2 second end
  bool pressed = false;
  bool dragging_map = false;
  bool world_view = true;
  bool grid_in_view = false;
  bool show_picture = true;
  bool picture_dirty = true;
  bool show_contours = true;
  bool depth_chart = true;
  bool objects_only_picture = true;
  bool show_objects = false;
  bool mode_3d = false;
  bool measure_mode = false;
  std::int32_t location_count = 0;
  chart_location locations[table_capacity] = {};
  std::int32_t title_count = 0;
  chart_title_text title_names[table_capacity] = {};
  geo_point title_positions[table_capacity] = {};
  std::int32_t runway_count = 0;
  chart_runway runways[table_capacity] = {};
  window_point measure_points[2] = {};
  std::int32_t next_picture_time = 0;
  std::int32_t picture_period = 500;  // ms
  char text[text_size] = {};
  gui_window* window = nullptr;
  bool contours_dirty = true;
  geo_point contour_centre;

 private:
  // ---- the window's events (chart_window.cpp)
  void lay_out(gui_window* w);
  void press();
  void release(gui_rect* r);
  void drag();
  void tick();
  void shown_again();
  void answer();
  void wheel(bool in);
  // The selected vehicle when it names one of the scene's vehicles; null otherwise.
  vehicle* selected() const;
  void set_pad_cursor(window_point p) const;
  // Reads the browsed area's topo picture and its three lists.
  void browse_area(int area);
  void empty_tables();
  void synchronise();
  void update_view_flags();
  void refresh_picture();
};

// Elevation of a grid at a place (degrees): the triangle of the cell the point falls in, or the
// grid's outside value on its first or last row or column, off it, or on a degenerate grid.
float sample_elevation(const elevation_grid& g, float north, float east);
// Lowest and highest value in a box (degrees), at most about 64 x 64 samples; (1000000,
// -1000000) for a box off the grid, one that is not a number, or a degenerate grid.
void elevation_range(const elevation_grid& g, float west, float south, float east, float north, float& low,
                     float& high);

// The great-circle distance (nautical miles) between two places.
float great_circle_miles(geo_point a, geo_point b);

// The callback of every chart window: the child object with a parent window, else the root one.
void chart_map_window_proc(gui_window* window, int event);
naval_map* naval_map_of(const gui_window* window);

// The program's two objects (program/globals.cpp).
extern naval_map g_naval_map_child;
extern naval_map g_naval_map_root;
