// The size of the GUI's fonts against their size at 640 x 480: they grow with the screen's height
// (up to 2.25 times) while a window's unit keeps its pixels.
#pragma once
#include <algorithm>

inline float font_scale(float screen_scale_y) { return std::clamp(screen_scale_y, 1.0f, 2.25f); }
