// The panels' links to a scene: the world's radio forwarders and the mouse receivers of the
// scene's own panel go through the panel module's factory to the scene's panels, and the cockpit
// window instruments take their callbacks from the scene's window table.
#pragma once
#include "gui/gui.h"

class scene;
class scene_proxie;

// The callback of a cockpit window instrument's type from the scene's window table (the marine
// radar and autopilot on a marine panel); null for a type without a window or an empty entry.
gui_window_proc instrument_window_proc(const scene& s, int type, bool marine);

// Fills g_radio_panels, the world's mouse receivers of the scene's panel and
// g_instrument_window_callbacks' choice of callback for this scene.
void link_panel_services(scene& s, scene_proxie& world);
