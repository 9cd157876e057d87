// The head-up display and attitude indicator painters as the world context offers them to the
// windows that show their pictures: the scene fills them; each paints its texture (149 and 151)
// from the current vehicle or camera. Empty: nothing is painted.
#pragma once
#include <functional>

struct status_picture_painters {
  std::function<void()> draw_hud_status;
  std::function<void()> draw_attitude_status;
};
extern status_picture_painters g_status_pictures;
