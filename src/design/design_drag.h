// Editing the selection by mouse drag, the axis buttons' labels and the position readout.
#pragma once
#include <string>

class frame;
class scene;
class scene_proxie;

// How a drag edits a node: its kind as the edit tools tell them apart.
enum class drag_kind {
  plain,  // mesh, hierarchy, blinker, sound, ground weapon and the rest
  light, smoke, line_array, light_array, array, light_decal, decal, track, road,
  strip,  // a patch or runway
  skinned, shierarchy, floater,
};
drag_kind design_drag_kind_of(const frame& f);

// What one drag step works with: the pixel drag, the ground displacement (wx, wz) it means at
// the selection's distance (at least 100 m) and the vertical displacement sv.
struct drag_quantities {
  float dx = 0, dy = 0;
  float wx = 0, wz = 0, sv = 0;
};
// For the selection: the mean camera distance of the selected objects, at least 100 m.
drag_quantities design_drag_quantities(const scene_proxie& w, int x, int y, int px, int py);
// At a given distance; `straight_down` takes the camera as looking straight down (k = -1).
drag_quantities ground_drag(const scene_proxie& w, float distance, float dx, float dy, bool straight_down);

// The mooring buoys of the effects group, picked and dragged while the docking panel is shown:
// a press marks the mesh under the pixel (unmarking every other); a drag moves the marked ones
// over the ground or the water and gives the dock cables fastened to them the new distance as
// their rest length.
void pick_object_at(scene& s, scene_proxie& w, int x, int y);
void move_selected_objects(scene& s, scene_proxie& w, int x, int y, int px, int py);

// One drag step from pixel (px, py) to (x, y) on every selected object, by the edit tool.
void edit_selected_by_drag(scene& s, scene_proxie& w, int x, int y, int px, int py);
// "%8.6fE   %8.6fN   %4.2fM": the node's longitude, latitude and height above the world origin.
std::string format_object_position(const scene_proxie& w, const frame& node);
// The texts of the "Move X ", "Move Y ", "Move Z " buttons for edit mode 1 (move), 2 (rotate)
// or 3 (scale) and the kind of last_selected; other modes leave them.
void set_edit_tool_labels(const scene_proxie& w, int edit_mode, std::string& x, std::string& y, std::string& z);
