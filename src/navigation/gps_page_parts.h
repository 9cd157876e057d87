// What the GPS page drawers share: the scratch line list and the texts of the simulated local
// time and date.
#pragma once
#include <cstddef>
#include <cstdint>

#include "navigation/gps_unit.h"

class draw_2d;
struct system_time;

namespace gps_parts {

// Pairs of points collected into the unit's scratch list and drawn as one line list; a line
// that does not fit is left out.
class line_batch {
 public:
  explicit line_batch(gps_unit& u) : u_(u) {}
  void add(float x1, float y1, float x2, float y2, std::uint32_t colour);
  // Draws what was collected and empties the list.
  void draw(draw_2d& d);

 private:
  gps_unit& u_;
  int n_ = 0;
};

constexpr std::size_t text_size = 120;
// The world's simulated local date and time.
system_time local_date_time();

}  // namespace gps_parts
