// Where the cockpit windows of window instruments get their content. The windows themselves
// (chart, GPS, radar, autopilot, the plug-in host...) belong to subsystems above the panels, so
// whoever owns them fills this table: the program links it to the scene's window table.
#pragma once
#include <functional>

#include "gui/gui.h"

class panel;

struct instrument_window_callbacks {
  // The callback of an instrument window by type code (201..213, 250); `marine` is the world's
  // surface-panel flag, which chooses the marine radar and autopilot. Null, or the entry empty,
  // makes an empty window.
  std::function<gui_window_proc(int type, bool marine)> of_type;
  // A plug-in instrument's name and panel, handed to its window before the window's callback
  // is installed (the callback's event 0 builds the plug-in from them).
  std::function<void(panel& owner, const char* instrument_name)> hand_over_plugin;
};
// Defined with the program's globals, before the scene that fills it.
extern instrument_window_callbacks g_instrument_window_callbacks;

// Whether an instrument type gets a cockpit window.
constexpr bool is_window_type(int type) { return (type >= 201 && type <= 213) || type == 250; }
