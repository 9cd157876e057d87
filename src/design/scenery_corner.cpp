/*
 * Turns a corner dragged on the map into the captions and four-decimal texts of its two bound
 * fields, clearing the flag so that each change is taken once.
 */
#include "design/scenery_corner.h"

#include <cstdio>

scenery_corner_drag g_scenery_corner;
void (*g_scenery_design_map_proc)(gui_window* window, int event) = nullptr;

bool take_scenery_corner(scenery_corner_drag& drag, scenery_corner_fields& out) {
  if (!drag.bounds_changed || drag.picked < 1 || drag.picked > 4) return false;
  // Corner 2, east-south, makes east_side true and north_side false: Max East and Min North.
  const bool east_side = drag.picked == 2 || drag.picked == 4, north_side = drag.picked >= 3;
  out.east_field = east_side ? "Max East (Right)" : "Min East (Left)";
  out.north_field = north_side ? "Max North (Top)" : "Min North (Bottom)";
  char text[32];
  std::snprintf(text, sizeof text, "%6.4f", static_cast<double>(drag.east));
  out.east_text = text;
  std::snprintf(text, sizeof text, "%6.4f", static_cast<double>(drag.north));
  out.north_text = text;
  drag.bounds_changed = false;
  return true;
}
