// The handheld GPS unit: a fix of the user's position at most every 30 ms of the world clock
// (the current vehicle, else the scene's camera), the course and smoothed speed over ground, a
// trip odometer, a breadcrumb track, the goto to one waypoint of the world route with its leg
// and trip timers, the Goto, Mark and Menu commands on the route, and the eight pages that show
// it on a GPS window's display.
//
// One global unit (g_gps_unit, with the program's globals) is the receiver of every GPS window,
// so that a cockpit panel's GPS and the main screen's window read the same fix, trip and timers.
// The main screen's windows show it through the unit's own view; a parentless window (a cockpit
// panel's "dggps" instrument) keeps a view of its own: its page, cursor, map zoom and pan. Angles are radians clockwise from north (world +z) towards east (+x); positions in
// degrees east and north; screen values are overlay units. Fixed arrays only: nothing allocates
// after construction.
#pragma once
#include <cstdint>

#include "gui/overlay_shapes.h"
#include "platform/math.h"

class draw_2d;
class gui_window;
class vehicle;

// The pages, in the order MODE steps through the first five.
enum gps_page : std::int32_t {
  page_position = 0,
  page_compass = 1,
  page_map_north_up = 2,
  page_map_head_up = 3,
  page_time = 4,
  page_goto = 5,
  page_mark = 6,
  page_menu = 7,
};

// What one GPS window shows of the unit: the page and the list cursor, the map's zoom and pan, and
// the window's layout.
struct gps_view {
  float zoom = 4096;                           // 1 .. 1000000
  float pan_east = 0, pan_north = 0;           // degrees: the map cursor off the position
  float left = -0.69f, right = 0.3f, bottom = -0.65f, top = 0.57f;  // the display area
  float centre_x = -0.195f, centre_y = -0.04f;
  std::int32_t page = page_position;
  std::int32_t previous_page = page_position;  // where ENTER and QUIT return
  std::int32_t cursor = 0;                     // row of the Goto and Menu pages
  float row_scale = 1;                         // the window's layout factor
  float map_rotation = 0;                      // of the last head-up map drawn
};

class gps_unit : public gps_view {
 public:
  static constexpr int line_capacity = 256;
  static constexpr int track_capacity = 1024;
  static constexpr int track_limit = 924;  // the highest live point kept; the oldest 100 go then
  static constexpr int track_drop = 100;
  static constexpr std::int32_t fix_interval_ms = 30;
  static constexpr float min_track_spacing = 25;  // metres
  static constexpr float goto_reached = 50;       // metres: a waypoint passed this near counts
  static constexpr float man_overboard_astern = 100;  // metres
  static constexpr float min_zoom = 1, max_zoom = 1000000;
  static constexpr int menu_rows = 7;

  gps_unit() = default;

  // ---- the unit (gps_unit.cpp)
  // One fix: position, course, speed, trip, track, goto and timers from the world clock.
  void update();
  // Whether the world clock `now` asks for a fix: more than 30 ms after the last, or before it
  // (a clock that was set back or wrapped fixes at once instead of waiting for its old time).
  bool fix_due(std::int32_t now) const;
  // ENTER on the Goto page: the waypoint of the cursor's row becomes the goto, or on row 0 a
  // man-overboard waypoint is dropped 100 m astern and becomes it.
  void select_goto();
  // ENTER on the Mark page: a waypoint at the map cursor.
  void mark_waypoint();
  // ENTER on the Menu page: the entry of the cursor's row.
  void run_menu_entry();
  // The camera or the current vehicle put somewhere without travelling there (a move to a point
  // of the chart, a situation applied, a vehicle raised): every unit's next fix starts a new leg
  // there, as one of another vehicle does, adding nothing to the trip.
  static void position_jumped() { ++jumps; }

  // ---- the window (gps_window.cpp): build, buttons, draw and tick of a GPS window.
  void handle_event(gui_window* window, int event);
  // A button by its text (case ignored); false for any other text.
  bool press_button(const char* text);
  // The window's layout factor: the unit's display area and row scale.
  void lay_out(float a);

  // ---- the pages (gps_pages.cpp, gps_map.cpp), drawn on the display in the window's units.
  void draw_page(draw_2d& d);
  void draw_position_page(draw_2d& d);
  void draw_compass_page(draw_2d& d);
  void draw_compass_rose(draw_2d& d);
  void draw_map_page(draw_2d& d);
  void draw_map(draw_2d& d);
  void draw_time_page(draw_2d& d);
  void draw_goto_page(draw_2d& d);
  void draw_mark_page(draw_2d& d);
  void draw_menu_page(draw_2d& d);

  // ---- fields, in their order (the view's come first)
  color_vertex line_vertices[line_capacity] = {};  // the pages' scratch line list
  std::uint32_t title_color = 0xFF0064D7;      // title bars, waypoint letter boxes
  std::uint32_t highlight_color = 0xFF7F7F7F;  // the highlighted row of a list page
  std::uint32_t text_color = 0xFF000000;       // texts, grid lines, symbols
  std::uint32_t track_color = 0xFFFFFF00;      // track points; the cursor cross while not panned
  std::uint32_t route_color = 0xFF0000BF;      // the legs of the route
  std::uint32_t goto_color = 0xFFFF0000;       // the line to the goto waypoint, bearing pointers
  std::int32_t goto_index = 0;                 // 1-based into the world route; 0 none
  std::int32_t leg_index = 0;                  // the goto whose leg time is counted
  std::uint8_t running = 0;                    // the trip timer runs
  float speed = 0;                             // m/s over ground, smoothed
  float trip = 0;                              // m
  float source_heading = 0;                    // of the vehicle or camera at the last fix
  float heading = 0;                           // course shown
  float goto_distance = 0;                     // m, horizontal
  float goto_bearing = 0;
  float leg_time = 0;                          // s, shown as ELAPSE
  float total_time = 0;                        // s, shown as TOTAL
  float longitude = 0, latitude = 0;           // of the last fix
  vec3 position{0, 0, 0};                      // world position of the last fix
  std::int32_t last_update = 0;                // world clock of the last fix; 0 never
  float track_distance = 0;                    // m since the last fixed track point
  float last_goto_distance = 0;
  std::int32_t track_count = 0;                // index of the live track point
  color_vertex track[track_capacity] = {};     // x longitude, y latitude, the colour it had
  // What the last fix was taken of: the vehicle, or null for the camera; and the jumps it knew.
  const vehicle* source = nullptr;
  std::uint32_t jumps_seen = 0;

 private:
  inline static std::uint32_t jumps = 0;
  // The world route of the current vehicle taken again when there is one (in free camera the
  // world route is the route itself), and the marks placed.
  void refresh_route(vehicle* v);
  // The live track point at the last fix.
  void write_track_point();
};

// The scene's frame step: a fix of the global unit when one is due.
void update_gps();
// The callback of every GPS window.
void gps_window_proc(gui_window* window, int event);
// The unit a GPS window shows: the global one (null for no window).
gps_unit* gps_unit_of(const gui_window* window);
// What a GPS window shows of it: the global unit's view for a window with a parent, the window's
// own (null until its first event) for a parentless one.
const gps_view* gps_view_of(const gui_window* window);

// The program's unit, behind every GPS window (program/globals.cpp).
extern gps_unit g_gps_unit;
