// The corner of a scenery's bounds that the scenery design map drags, handed to the Scenery
// Design window: the map writes it, the design window takes it on its next tick and copies it
// into its bound fields.
#pragma once
#include <cstdint>
#include <string>

struct scenery_corner_drag {
  static constexpr int name_size = 40;  // names of up to 39 characters
  // 0 none, 1 west-south, 2 east-south, 3 west-north, 4 east-north.
  std::int32_t picked = 0;
  float east = 0, north = 0;  // degrees
  bool bounds_changed = false;
  // The design window's scenery name: the map shows the scenery of that folder.
  char design_name[name_size] = "New_Scenery";
};
extern scenery_corner_drag g_scenery_corner;

// The scenery design map's window callback, which the program links from the dialogs (the Edit
// Scenery window opens it as its child); null: no map.
class gui_window;
extern void (*g_scenery_design_map_proc)(gui_window* window, int event);

// What the design window copies from a dragged corner: the captions of the two bound fields the
// corner stands for and their texts ("%6.4f").
struct scenery_corner_fields {
  const char* east_field = nullptr;
  const char* north_field = nullptr;
  std::string east_text, north_text;
};
// The latest corner when the flag is set, which it clears; false (nothing taken) otherwise.
bool take_scenery_corner(scenery_corner_drag& drag, scenery_corner_fields& out);
