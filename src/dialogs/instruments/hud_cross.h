// Where the HUD window marks the vehicle's nose while the user looks around in the cockpit.
#pragma once
#include "platform/math.h"

namespace dialogs {

// The nose's place (x, y) in the HUD window's units for a mouse look of `look_heading` and
// `look_pitch` (radians), the viewport's width / 640 and the camera's projection; false when the
// cross is not drawn: a HUD that follows the camera (`follows_camera`) shows it only once it has
// left the -1..1 square, and a look without a finite place shows none.
bool hud_cross(float look_heading, float look_pitch, float viewport_scale, const mat4& projection,
               bool follows_camera, float& x, float& y);

}  // namespace dialogs
