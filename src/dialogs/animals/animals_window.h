// Select animals: the animal types installed under "animals", and the animals of the scene, which
// the user adds and removes.
#pragma once

class gui_window;

void select_animals_window_proc(gui_window* w, int event);
