// The scenery design windows that the Design menu and the design tabs open: Edit Scenery (the
// GUI root of request 12), Objects Management (30), and the texture and vegetation rules of the
// loaded scenery (15, 16).
#pragma once

class gui_window;

void scenery_design_window_proc(gui_window* w, int event);
void objects_management_window_proc(gui_window* w, int event);

// Next and Prev of Objects Management: the selection steps to the neighbouring object of the
// instance table (instances without a node are stepped over) or, for an object that is none, of
// its group's child list; true when it moved.
class scene;
class scene_proxie;
bool select_next_object(scene& s, scene_proxie& w);
bool select_previous_object(scene& s, scene_proxie& w);
void texture_design_window_proc(gui_window* w, int event);
void vegetation_design_window_proc(gui_window* w, int event);
