// Small sums the vehicle windows and the autopilot windows share.
#pragma once

namespace dialogs {

// A heading in radians as degrees in [0, 360]: exactly 360 stays 360.
inline float heading_degrees(float radians) {
  float d = radians * 57.29578f;
  if (d < 0) d += 360;
  if (d > 360) d -= 360;
  return d;
}

}  // namespace dialogs
