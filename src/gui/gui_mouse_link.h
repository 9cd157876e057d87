// The GUI's place in the world's mouse routing: the first receiver of every mouse event.
#pragma once
#include "world/mouse_receivers.h"

class gui;

// Fills the GUI slots of `r` with the toolkit root `g` (which must outlive the routing).
void link_gui_mouse(mouse_receivers& r, gui& g);
