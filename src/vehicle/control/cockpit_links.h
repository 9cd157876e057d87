// What the pilot's inputs on the cockpit share with the windows and the scene: the element
// editor's mode with the element a press picked, and the automatic pilot's window that a joystick
// button opens. The windows set the mode, the scene forgets the pick of a vehicle it removes and
// fills the window's toggle at start-up; nothing here allocates, so the links are in place before
// any global's constructor runs.
#pragma once

class element;

struct cockpit_links {
  bool element_editing = false;        // the Vehicle Elements window is open: a press picks an element
  element* picked_element = nullptr;   // the element editor's element under the last press
  float element_pick_radius = 0;       // how near the ray it had to lie, m
  // Opens or closes the automatic pilot's window on the GUI root: the marine one or the aviation one.
  void (*toggle_autopilot_window)(bool marine) = nullptr;
};
extern cockpit_links g_cockpit_links;
