/*
 * Draws a radio aid's map symbol from primitives of fixed size around the given point, so the
 * symbol does not follow the map's zoom.
 */
#include "navigation/nav_symbols.h"

#include <cmath>
#include <cstring>

#include "gui/draw_2d.h"
#include "world/scene_proxie.h"

namespace {
constexpr float degree = 0.017453292f;
constexpr std::uint32_t white = 0xFFFFFFFF;
}  // namespace

void draw_navaid_symbol(draw_2d& d, const navaid& n, float x, float y) {
  // The name may fill its field without a terminator.
  char name[sizeof n.name + 1];
  std::memcpy(name, n.name, sizeof n.name);
  name[sizeof n.name] = 0;
  const float course = n.heading * degree;
  switch (n.kind) {
    case 1:
    case 2:
      if (n.kind == 1)
        d.draw_circle(x, y, 0.015f, white, 18, 0, 0.75f);
      else
        d.draw_ticks_8(x, y, 0.035f, 0.05f, white);
      // The outer ring and the name below are common to both kinds; only the inner mark differs.
      d.draw_circle(x, y, 0.035f, white, 18, 0, 0.75f);
      d.draw_text_box_kind(x - 0.1f, y - 0.18f, x + 0.1f, y, name, white, 1, 1, font_small, text_flag::centre);
      break;
    case 3: {
      d.draw_wedge(x, y, 0.1f, -course, white, 3.0f, 0);
      // The name's centre lies 0.18 from the point, turning with the course: course 0 puts it at
      // (x, y - 0.18), course 90 at (x - 0.18, y).
      const float nx = x - 0.18f * std::cos(90 * degree - course), ny = y - 0.18f * std::sin(90 * degree - course);
      d.draw_text_box_kind(nx - 0.1f, ny - 0.05f, nx + 0.1f, ny + 0.05f, name, white, 1, 1, font_small,
                           text_flag::centre);
      break;
    }
    default: break;
  }
}
