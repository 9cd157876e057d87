// The scenery map windows' callbacks: the in-simulation map (request 54, Design -> Titles), the
// selection map a situation window hosts over g_situation.map_rect, and the design map the
// Scenery Design window hosts there.
#pragma once
#include "dialogs/maps/scenery_map_view.h"

class gui_window;

void scenery_map_window_proc(gui_window* w, int event);
void scenery_select_map_window_proc(gui_window* w, int event);
void scenery_design_map_window_proc(gui_window* w, int event);

// What the in-simulation and the selection map hold, for their owners and tests.
const scenery_map_lists& scenery_map_window_lists();
const scenery_map_lists& scenery_select_map_lists();
const scenery_map_view& scenery_map_window_view();
