// Small helpers the force laws share (not part of the element's interface).
#pragma once
#include <algorithm>

#include "platform/math.h"

namespace element_laws {

// min(max(x, low), high), as the laws write it: no precondition on the bounds' order.
inline float clamp_between(float x, float low, float high) { return std::min(std::max(x, low), high); }

inline constexpr vec3 world_up{0, 1, 0};

}  // namespace element_laws
