// The flat overlay over the running simulation: the camera overlay (control levers, vehicle
// scope, compass and pitch ribbons, wind marker, information box), the g tint and the 3D
// reference grid. The owner of the vehicles gathers what they show into the records below; the
// drawing goes through draw_2d in overlay units (x from -W to W, y from -H to H, y up).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/draw_2d.h"
#include "platform/gfx/device.h"
#include "platform/math.h"

namespace camera_overlay {

constexpr std::uint32_t panel_blue = 0x400040FF;
constexpr std::uint32_t line_white = 0x80FFFFFF;
constexpr std::uint32_t grid_yellow = 0xFFFFFF00;
constexpr int boat_type = 11;
// The compass ribbon at the top's middle spans x from -this to +this (overlay units); with the
// wind's marker beside it and the marker's knots under it, the overlay takes the top's middle
// from -compass_reach to +compass_reach, down to compass_depth under the top edge.
constexpr float compass_ribbon_half_width = 0.5f;
constexpr float compass_reach = 0.62f, compass_depth = 0.29f;

// The current vehicle's levers.
struct levers {
  int type = 0;
  float throttle_left = 0, throttle_right = 0;  // 0..1; 0.5 is neutral for boats
  float stick_x = 0, stick_y = 0, rudder = 0;   // -1..1
};

// Another vehicle on the scope: its position minus the camera's, in x and z.
struct scope_offset {
  float dx = 0, dz = 0;
};

struct camera_info {
  float half_width = 1, half_height = 1;  // W and H
  const levers* vehicle = nullptr;         // null in free camera
  const char* vehicle_name = "";
  float camera_heading = 0;  // the scene camera's forward axis, radians
  float camera_pitch = 0;
  float active_heading = 0;  // the active camera's heading (scene_proxie::camera_heading)
  float wind_speed = 0;      // m/s
  float wind_direction = 0;  // radians
  float time_of_day = 0;     // hours
  float latitude = 0, longitude = 0;  // degrees
  std::span<const scope_offset> others;  // vehicles the user does not control
  const gfx::texture_ptr* compass_ribbon = nullptr;
  const gfx::texture_ptr* pitch_ribbon = nullptr;
};

// "%02d:%02d:%02d" of hours, each part truncated; false (and an empty text) when the value is
// not finite or outside 0..24.
bool format_clock(char* out, std::size_t size, float hours);
// "Time " and the clock.
bool format_time(char* out, std::size_t size, float hours);
// "dd:mm.tttH" with the hemisphere letter `positive` for 0 or more, else `negative`; false (and
// an empty text) when the value is not finite or beyond 360 degrees.
bool format_angle(char* out, std::size_t size, float degrees, char positive, char negative);

// The wind marker's offset f = 0.41 w, w the wind direction less the heading plus pi brought
// into [-pi, pi] by one turn. Not finite when an input is not.
float wind_marker_offset(float wind_direction, float heading);

// Where the wind marker stands: its triangle (left or right end when f is beyond 0.5, else up
// at f) and the centre x of its knots label (f clamped into [-0.5, 0.5]).
struct wind_marker {
  enum side_t { left, right, up } side = up;
  float f = 0;
  float label_x = 0;
};
wind_marker place_wind_marker(float wind_direction, float heading);

// The scope's row (times H): lower with a vehicle's levers under it.
float scope_row_factor(const levers* vehicle);

// The information box (time, latitude, longitude, name) and the band of each of its lines, top
// line first, in overlay units: wide and high enough for the lines as measured, right of it the
// pitch ribbon's column, under it the scope of the row factor `scope_row`.
struct info_box {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float band_y1[4] = {}, band_y2[4] = {};
};
info_box layout_info_box(float half_width, float half_height, float scope_row, float text_width, float line_height);

// Centre of a scope dot for an offset, on a scope at (x, y) of radius r, heading-up.
vec2 scope_dot(float x, float y, float r, scope_offset o, float heading);

// The g tint's colour for a lagged g load and the sun's green component; 0 for no tint.
std::uint32_t g_tint_colour(float g, float sun_green);

// The reference grid's line list at world height y: 162 lines every kilometre over +-40 km.
constexpr int grid_lines = 162;
constexpr int grid_buffer = 360;
int reference_grid_vertices(std::span<color_vertex> out, float y);

void draw_vehicle_scope(draw_2d& d, float x, float y, float r, std::span<const scope_offset> others,
                        float heading);
void draw_camera_info(draw_2d& d, const camera_info& c);
// Only when riding with the current vehicle; sets the world transform to identity first.
void draw_g_force_tint(draw_2d& d, gfx::device& dev, bool riding, float g, float sun_green, float half_width,
                       float half_height);
// Draws the grid at absolute `height` (origin_y subtracted) with the camera's view and
// projection, restoring the device's three transforms after.
void draw_reference_grid(gfx::device& dev, float height, float origin_y, const mat4& view, const mat4& projection);

}  // namespace camera_overlay
