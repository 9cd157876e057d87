// The aviation radar and the weapons panel: their module state and the pictures they draw,
// worked out as plain values first (what goes where, in the window's own units) so that the
// drawing and its checks read the same numbers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class scene;
class vehicle;

namespace weapon_windows {

// The scope of both windows: its corners in the window's units.
struct scope_rect {
  float x1 = -0.65f, y1 = -0.7f, x2 = 0.32f, y2 = 0.65f;
  float cx() const { return 0.5f * (x1 + x2); }
  float cy() const { return 0.5f * (y1 + y2); }
  float hw() const { return 0.5f * (x2 - x1); }
  float hh() const { return 0.5f * (y2 - y1); }
};

// ---- aviation radar

// Scope radii in nautical miles.
inline constexpr std::array<float, 9> radar_ranges = {0.25f, 0.5f, 1, 2, 5, 10, 20, 50, 100};

// Shared by every open radar window; kept when they close.
struct radar_state {
  int range_index = 2;
  float range = 1;  // always radar_ranges[range_index]
  int target = -1;  // index in the scene's vehicles; -1 (or the vehicle count) none
};
radar_state& radar();

// The buttons' steps: one range further out or in, stopping at the table's ends; the previous or
// next target, wrapping round the scene's `count` vehicles.
void zoom_out(radar_state& r);
void zoom_in(radar_state& r);
void previous_target(radar_state& r, int count);
void next_target(radar_state& r, int count);
// The first vehicle in scene order that the user does not drive; the vehicle count when every
// one is driven by the user.
int first_other_vehicle(const scene& s);

// One vehicle as the scope shows it.
struct radar_blip {
  int vehicle = 0;       // index in the scene
  float x = 0, y = 0;    // plotted point
  float end_x = 0, end_y = 0;  // the course line's far end
  bool target = false;
};
// The target's corner texts; empty strings where nothing is written.
struct radar_texts {
  std::string name, speed, altitude, distance, lock;
};
struct radar_picture {
  scope_rect scope;
  float scale = 0;  // units per nautical mile
  std::vector<radar_blip> blips;  // inside the range only
  radar_texts texts;              // of the target, at any distance
};
// The scope of the scene around the camera at (camera_x, camera_z), heading-up on the current
// vehicle (or on the camera's look heading `look_heading` without one).
radar_picture plan_radar(const scene& s, const radar_state& r, float camera_x, float camera_z, float look_heading);

// ---- weapons panel

struct station_marker {
  float x = 0, y = 0;
  bool selected = false;
  std::string label;  // "X" for an empty station, else its number from 0
};
struct station_line {
  std::string text;
  bool selected = false;
};
struct weapons_picture {
  scope_rect scope;
  bool aircraft = false;  // which top view the scope shows
  std::vector<station_marker> markers;
  std::vector<station_line> lines;
};
// The stations of the vehicle on the scope; empty without one.
weapons_picture plan_weapons(const vehicle* v);

// The panel's steps on the vehicle's selected station (1-based, 0 none).
void previous_station(vehicle& v);
void next_station(vehicle& v);

}  // namespace weapon_windows
