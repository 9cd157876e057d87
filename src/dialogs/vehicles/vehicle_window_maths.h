// Small sums the vehicle windows and the autopilot windows share.
#pragma once

#include "panels/shown_value.h"
#include "vehicle/physics/element.h"

namespace dialogs {

// A heading in radians as degrees in [0, 360]: exactly 360 stays 360.
inline float heading_degrees(float radians) {
  float d = radians * 57.29578f;
  if (d < 0) d += 360;
  if (d > 360) d -= 360;
  return d;
}

// A value counted in whole steps: a value three quarters of a step or more beyond a whole number
// of steps counts one step more (with a step of 1 it makes a readout's integer the same way).
// A value that is not finite or lies beyond int counts 0.
inline int whole_steps(float value, float step) {
  return shown_value::whole(static_cast<double>(value / step + 0.25f * sign_of(value)));
}

}  // namespace dialogs
