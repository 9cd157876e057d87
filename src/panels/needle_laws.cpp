// The steps every needle law is made of: clamps, the linear and span calibrations, and the
// needle frame's rotation, slide and visibility.
#include <algorithm>
#include <cmath>

#include "panels/instrument.h"
#include "scene_graph/frame.h"

// The lower limit is applied last, so it wins should the limits be reversed.
float needle::clamp_value(float v) const { return std::max(min_value, std::min(v, max_value)); }

float needle::clamp_angle(float a) const { return std::max(min_angle, std::min(a, max_angle)); }

float needle::lin(float v) const { return min_angle + gain * (v - min_value); }

// Maps the value range onto the angle range without clamping: values 0 to 100 over angles 1 to 3
// turn 50 into 2. An empty range or a non-finite slope falls back to slope 1.
float needle::span(float v) const {
  const float range = max_value - min_value;
  const float g = std::fabs(range) > 0 ? (max_angle - min_angle) / range : 1;
  return min_angle + (std::isfinite(g) ? g : 1) * (v - min_value);
}

void needle::roll(float a) {
  if (needle_frame) needle_frame->set_orientation(0, 0, a);
}

void needle::pitch(float a) {
  if (needle_frame) needle_frame->set_orientation(0, a, 0);
}

void needle::yaw(float a) {
  if (needle_frame) needle_frame->set_orientation(a, 0, 0);
}

void needle::slide(int axis, float distance) {
  if (!needle_frame) return;
  // Offsets start from the stored x, y and z, so repeated calls replace each other instead of
  // adding up.
  needle_frame->set_position(x + (axis == 0 ? distance : 0), y + (axis == 1 ? distance : 0),
                             z + (axis == 2 ? distance : 0));
}

void needle::show(bool on) {
  if (!needle_frame || needle_frame->enabled == on) return;
  needle_frame->enabled = on;
  needle_frame->update_world();
}
