// The windows of the current vehicle's equipment: the point editors, the docking, lights, parts
// and sails panels, the telescope, External Camera and Panel Selection.
#pragma once

class gui_window;

// The point editors of the current vehicle: its box corners, its mooring points, its eye points.
void bounding_box_window_proc(gui_window* w, int event);
void docking_points_window_proc(gui_window* w, int event);
void vehicle_views_window_proc(gui_window* w, int event);
// The mooring lines of the current vehicle: the "Dock and Anchor" dialog (with a parent) and the
// dock instrument of a cockpit panel (without one).
void docking_panel_window_proc(gui_window* w, int event);
// The light groups (also the lights instrument of a cockpit panel), the movable parts, the sails.
void lights_panel_window_proc(gui_window* w, int event);
void vehicle_parts_window_proc(gui_window* w, int event);
void sails_panel_window_proc(gui_window* w, int event);
// The sight over the main view: zoom, night vision, tapes and the laser range finder.
void telescope_window_proc(gui_window* w, int event);
// The telescope's tapes, cross, target mark and readouts for the present camera.
void draw_telescope_scales();
// The current vehicle's own camera in a picture at the upper right, and another cockpit panel for
// it.
void external_camera_window_proc(gui_window* w, int event);
void panel_selection_window_proc(gui_window* w, int event);
