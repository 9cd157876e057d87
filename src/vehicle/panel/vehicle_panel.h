// What a vehicle asks of the cockpit panel module: make, load, bind and delete a panel, and pick
// and turn its instruments with the mouse. The entries hold the panels layer's own operations;
// tests put stand-ins in their place, and with an entry emptied no panel is made and a vehicle
// with a [panel_name] simply has none (its step skips the panel).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/math.h"

class frame;
class panel;
struct panel_bindings;

// Where and how a vehicle's panel sits: the panel folder's name, the position in the parent
// frame, the pitch, yaw and roll angles (radians) and the scale.
struct panel_placement {
  const char* name = "";
  vec3 position{0, 0, 0};
  float alfa = 0, beta = 0, gama = 0;
  float scale = 1;
};

struct panel_factory {
  // A new panel with its placement set, not yet loaded; its slots read their dummies.
  std::function<panel*(const panel_placement&)> make;
  // Loads the panel's folder under the parent frame; the world's surface_panel flag chooses the
  // marine instruments.
  std::function<void(panel&, frame* parent)> load;
  // The panel's binding table (its first member).
  std::function<panel_bindings&(panel&)> bindings;
  // Unloads and deletes a panel that `make` made.
  std::function<void(panel*)> destroy;
  // The panel's own frame, which is drawn and culled (null before a load).
  std::function<frame*(panel&)> frame_of;
  // The paced needle update of a panel in view.
  std::function<void(panel&)> frame_move;
  // The pointer at client pixel (x, y) with the mouse's button flags: true when it picked one of
  // the panel's instrument windows or instrument frames.
  std::function<bool(panel&, int x, int y, std::uint32_t flags)> pick;
  // The command code of the instrument picked last.
  std::function<int(panel&)> picked_command;
  // An instrument frame or an instrument window is picked.
  std::function<bool(panel&)> has_pick;
  // The picked window follows the pointer, or the picked instrument's knob turns by the drag.
  std::function<void(panel&, int x, int y, std::uint32_t flags, float vertical, float horizontal)> turn_knob;
  // The pointer over the panel without a button: its instrument windows hover.
  std::function<void(panel&, int x, int y)> hover_windows;
  // The button let go: the pick ends, and any drag inside an instrument window.
  std::function<void(panel&)> release_pick;
  // The text shown beside the pointer for the pick (the knob's reading or the instrument's
  // name); `text` is left as it was with no pick.
  std::function<bool(panel&, std::string& text)> picked_name;
  // The nav radios (1 ADF, 2 NAV1, 3 NAV2): tune to a navaid of the world's table, the navaid
  // tuned, its distance, every radio reset, the gyros and ADFs calibrated.
  std::function<bool(panel&, int navaid_index, int radio)> tune_radio;
  std::function<bool(panel&, int radio, int& index)> tuned_navaid;
  std::function<bool(panel&, int radio, float& metres)> navaid_distance;
  std::function<void(panel&)> reset_radios;
  std::function<void(panel&)> calibrate_gyro_adf;
};
extern panel_factory g_panel_factory;
