// The performance chart's points and sums: shared by every chart window and kept between
// openings (they belong to no vehicle).
#pragma once
#include "vehicle/physics/thrust_profile.h"

namespace performance_chart {

// A press this close to a point (both ways) takes it.
inline constexpr float grab_distance = 0.06f;

struct chart_state {
  thrust_profile points;
  int held = 0;  // 1-based point being dragged; 0 none
};
chart_state& chart();

// The first point within the grab distance of (x, y), 1-based; 0 none.
int point_at(const thrust_profile& p, float x, float y);

// Where the present throttle control (0..1) sits on the curve: the bar's x and height.
struct operating_point {
  float x = 0, efficiency = 0;
};
operating_point operating(const thrust_profile& p, float throttle_control);

}  // namespace performance_chart
