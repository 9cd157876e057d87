// The habits every pilot input shares (keys, joystick buttons, the mouse on the cockpit's
// controls): a continuous control moves by a step and stays in its range, a percentage is read
// towards zero, the status line takes a short text, and the feedback is one of the vehicle's
// click, check and change sounds.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace control_steps {

// Sound slots of the vehicle.
inline constexpr int chuter_sound = 8, winch_sound = 24, click_sound = 27, check_sound = 28, change_sound = 29;
inline constexpr float radians_to_degrees = 57.29578f;

// A control stepped and kept in its range; a value that is not a number (a situation, a peer or
// a script may leave one) steps from its rest value 0.
inline float stepped(float value, float step, float lo, float hi) {
  if (!std::isfinite(value)) value = 0;
  return std::clamp(value + step, lo, hi);
}

// 100 x the value, towards zero. Steps of 0.05 add up to a hair below the round figure (0.7 is
// 0.6999999), which would read one percent short; a hundred-thousandth of the value absorbs that.
inline int percent(float value) {
  if (!std::isfinite(value)) return 0;
  const double p = 100.0 * value;
  return static_cast<int>(p + (p < 0 ? -1e-3 : 1e-3));
}

// The status line takes the text on its next frame; a second text in the same frame replaces it.
template <class... Values>
void show(const char* format, Values... values) {
  char text[scene_proxie::message_width];
  std::snprintf(text, sizeof text, format, values...);
  g_scene_proxie.status_text = text;
}

// The automatic pilot takes over at the present heading, and at 10 m/s on the surface or the
// present altitude above sea level in the air (kept without a body to read it from).
inline void take_autopilot_set_points(vehicle& v) {
  v.ap_heading = v.heading;
  if (v.is_surface_type())
    v.ap_speed = 10;
  else if (v.mass_frame)
    v.ap_speed = v.mass_frame->get_y() + g_scene_proxie.origin_y;
}

}  // namespace control_steps
