// The sums behind the point editors, the docking, lights and sails panels and the telescope, kept
// apart from their windows so that each can be checked on its own.
#pragma once
#include <cstdint>
#include <string>

#include "platform/math.h"

class weapon;

namespace point_editors {
// How far a spring-back slider at `slider_value` (0 .. 255, centre 127.5) moves the point in one
// frame of `seconds`: the cube of its deflection times 10 m/s; 0 within 1 % of the centre.
float nudge(float slider_value, float seconds);
// A point kept within the vehicle files' range (10 km each way); a coordinate that is no number
// becomes 0.
vec3 clamped_point(const vec3& p);
}  // namespace point_editors

namespace docking_panel {
constexpr int line_count = 14;
// The button slot (0 .. 13) of each dock point, and the dock point of each slot.
constexpr int slot_of_point[line_count] = {3, 7, 0, 4, 1, 5, 2, 6, 12, 9, 11, 13, 8, 10};
int point_of_slot(int slot);
// Where the button of a slot sits: x1, y1, x2, y2 in the window's units.
void slot_rect(int slot, float out[4]);
// The mark of a moored dock point on the hull: x1, y1, x2, y2.
extern const float mark_rects[line_count][4];
constexpr std::uint32_t stretched_colour = 0xFFFF8000, slack_colour = 0xFFFFF000;
// The mark's colour: orange while the line is longer than its rest length.
inline std::uint32_t mark_colour(float length, float rest_length) {
  return length > rest_length ? stretched_colour : slack_colour;
}
// "Anchor %d" or "Dock %d" with the dock point's number.
std::string line_label(int point, std::int32_t anchor_mask);
}  // namespace docking_panel

namespace lights_panel {
// A light's place in the diagram: its mark (x1, y1, x2, y2) and, when it has one, the bar that
// joins it to the hull.
struct light_mark {
  float mark[4];
  bool has_bar;
  float bar[4];
};
// The model box the diagram is scaled by; an extent of 0 counts as 1.
struct box_extent {
  vec3 low, high;
};
// A boat's side view (mast bars for lights above 0.05) and top view (bars for lights off the
// centre line by more than 0.1); any other vehicle's one view.
light_mark boat_side(const vec3& light, const box_extent& box);
light_mark boat_top(const vec3& light, const box_extent& box);
light_mark other_view(const vec3& light, const box_extent& box);
// The two first buttons' captions of a boat or any other vehicle.
const char* group_caption(int group, bool boat);
}  // namespace lights_panel

namespace sails_panel {
// A sheet slider (0 .. 255) as a sheet angle on the side the sail is on (0 counts as positive).
float sheet_from_slider(float slider, float present_sheet);
// The slider of a sheet angle: |255 x sheet / (pi/2)|.
float slider_from_sheet(float sheet);
// The apparent wind box: "Apparent\nWind\n%4.2f kts\nFrom %03d~".
std::string wind_text(float speed, float angle);
// The tip of a wedge of `length` at angle `a` from (cx, cy): (-sin a, 4/3 cos a).
vec3 wedge_tip(float cx, float cy, float length, float a);
}  // namespace sails_panel

namespace telescope {
// The zoom knob (0 .. 1) and the field of view: k = 0 is 1x, k = 1 is 10x.
float fov_of_knob(float knob, float fov_default);
float knob_of_fov(float fov, float fov_default);
// A labelled tick of a tape: its place along the tape (-0.4 .. 0.4) and its label.
struct tick {
  float at;
  int label;
};
// The ticks of the heading tape for a heading in degrees, left to right, every `step` degrees
// (10: the labelled ones); returns the count.
int heading_ticks(float heading_degrees, tick* out, int capacity, float step = 10);
// The ticks of the pitch tape (absolute labels), bottom to top.
int pitch_ticks(float pitch_degrees, tick* out, int capacity, float step = 10);
// "%c %05.1f": the pitch's sign and its absolute value.
std::string pitch_readout(float pitch_degrees);
// The range line: "RANGE = %3.1f - Hit = %s - %d", or "RANGE = %3.1f" without a node.
std::string range_text(float range, const char* hit_name, int damage);
// The range finder's laser while the telescope is shown; null otherwise.
const weapon* laser();
}  // namespace telescope
