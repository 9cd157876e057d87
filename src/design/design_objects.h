// Design mode's objects: picking them with the mouse into the selection, creating one from a
// file or section name at the view centre, cloning, deleting, and the helpers the other design
// windows call. Everything runs on the main thread from the mouse routing and the design windows.
#pragma once
#include <string>

#include "platform/math.h"

class frame;
class scene;
class scene_proxie;

// The tool word's bits (scene_proxie::design_tool).
namespace design_bits {
constexpr int move_x = 1, move_y = 2, move_z = 4, rotate = 8, scale = 16;
constexpr int pick = 256;     // a click picks objects
constexpr int no_tool = 512;  // design mode on, no button pressed
constexpr int edit_mask = 0xFF;
}  // namespace design_bits

// Click picking at a pixel of the main view (nothing while SHIFT is held): the nearest object of
// the anchors, transps, runways, roads and objects groups under the pixel. Without CTRL a hit
// that is not selected becomes the only selection (a selected one keeps the whole selection);
// with CTRL the hit is added or taken out; a miss without CTRL clears the selection. When
// last_selected changed, the design windows get event 15.
void select_object_at(scene& s, scene_proxie& w, int x, int y);
// The window selection after a SHIFT drag: from the press point to the point of the last drag
// step; adds the objects whose position projects strictly inside.
void select_objects_in_window(scene& s, scene_proxie& w);
// Event 15 to the Scenery Object Design and Objects Management windows, open or closed, where
// they exist.
void send_selection_changed();

// The point where the view's centre line meets the ground (or, with `above_water`, the water
// when it lies higher), in rendered coordinates; three rounds refine it over uneven ground.
vec3 view_centre_point(scene& s, scene_proxie& w, bool above_water);

// Creates one object from a resolved file path or a "[Section]" name at the view centre under
// the objects group, and makes it the only selection. A name that matches no kind creates
// nothing and leaves the selection empty. Returns the new node (null when none).
frame* create_design_object(scene& s, scene_proxie& w, std::string name);
// Each selected object is copied on top of itself and the copy takes its place in the selection;
// kinds that cannot be copied stay selected. Only in design mode.
void clone_selection(scene& s, scene_proxie& w);
// Every selected object and the instances placed as it go. Only in design mode.
void delete_selection(scene& s, scene_proxie& w);
// The longitude and latitude of the view centre onto the clipboard, and the status line.
void copy_view_position(scene& s, scene_proxie& w);
// The terrain's textures again after their rules changed.
void reload_terrain_textures(scene& s);

// The callback of the "Scenery Object Design" window (g_gui.procs.object_design).
class gui_window;
void object_design_window_proc(gui_window* w, int event);

// Fills the main view's mouse slots of the design tools and of the mooring buoys, and registers
// the design window.
void link_design_tools(scene& s, scene_proxie& w);
