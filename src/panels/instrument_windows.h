// Where the cockpit windows of window instruments get their content. The windows themselves
// (chart, GPS, radar, autopilot, the plug-in host...) belong to subsystems above the panels, so
// whoever owns them fills this table: the program links it to the scene's window table.
#pragma once
#include <functional>

#include "gui/gui.h"

struct instrument_window_callbacks {
  // The callback of an instrument window by type code (201..213, 250); `marine` is the world's
  // surface-panel flag, which chooses the marine radar and autopilot. Null, or the entry empty,
  // makes an empty window.
  // A plug-in instrument's window (250) finds a plugin_handover (its name and the panel's values)
  // in user_object[0] while event 0 is sent.
  std::function<gui_window_proc(int type, bool marine)> of_type;
};
// Defined with the program's globals, before the scene that fills it.
extern instrument_window_callbacks g_instrument_window_callbacks;

// Whether an instrument type gets a cockpit window.
constexpr bool is_window_type(int type) { return (type >= 201 && type <= 213) || type == 250; }
