// The panels the world's radio operations (scene_proxie::tune_radio and the others) act on, and
// the operations themselves. The panels live above the world, so the scene fills this: the
// current vehicle's panel, the scene's own while it is shown (null when there is none), and the
// panel module's operations. Empty entries tune nothing.
#pragma once
#include <functional>

class panel;

struct radio_panel_links {
  std::function<panel*()> vehicle_panel;
  std::function<panel*()> shown_scene_panel;
  std::function<bool(panel&, int navaid_index, int radio)> tune;
  std::function<bool(panel&, int radio, int& index)> tuned_navaid;
  std::function<bool(panel&, int radio, float& metres)> navaid_distance;
  std::function<void(panel&)> reset;
  std::function<void(panel&)> calibrate;
};
// Defined with the program's globals, before the scene that fills it.
extern radio_panel_links g_radio_panels;
