// The status line along the top of the running scene: the readout the user cycles (nothing, the
// frame rate, or time, position, height, heading, speed and frame rate), the status texts any
// part of the program reports, shown in yellow under it for five seconds, and the console of
// the newest message-log lines in the lower left corner.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

class scene;
class scene_proxie;
class draw_2d;

// What the status line keeps from frame to frame: the status text it shows under the line and
// until when, and where the free camera was (its speed is its movement over the frame).
struct status_line_state {
  std::string message;
  std::int32_t shown_until = 0;  // ms
  vec3 last_position{0, 0, 0};
  bool has_position = false;
};

// The readout of the line by its mode: 0 nothing, 1 "%d fps", 2 time, longitude, latitude,
// height, heading, speed and frame rate.
struct status_line_values {
  int mode = 1;
  int fps = 0;
  float time_of_day = 0;             // hours
  float longitude = 0, latitude = 0;  // degrees
  float height = 0;                  // metres above the sea
  float heading_degrees = 0;
  float speed = 0;  // m/s
};
std::string status_line_text(const status_line_values& v);
// The heading the line reads, in degrees: the current vehicle's, else the free camera's, each
// as its forward axis points (0 north, growing toward the east, as the compass strip reads).
float status_line_heading(const scene& s);

// The readout in rows of whole fields (the parts two spaces set apart), each row at most `room`
// wide by `width_of` unless a single field is wider.
std::vector<std::string> status_line_rows(const std::string& line, float room,
                                          const std::function<float(const std::string&)>& width_of);

// Once per drawn frame outside the menu: takes the pending status text (into the message log
// with "[use_verbose]", else under the line for five seconds), draws the line (in rows that end
// before the compass ribbon of the camera's overlay while that shows) and, with
// "[use_console]", the newest message-log lines. In the menu nothing is drawn and the pending
// text waits.
void draw_status_line(const scene& s, scene_proxie& w, draw_2d& d, status_line_state& state);

// What the program's status line keeps (program/globals.cpp).
extern status_line_state g_status_line;
