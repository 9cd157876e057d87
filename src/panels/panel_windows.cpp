// The set-up of a panel's instruments as a set: nav-radio slots, the readout count and the
// cockpit windows of the window and plug-in instruments.
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/instrument_plugin_host.h"
#include "panels/instrument_windows.h"
#include "panels/panel.h"
#include "world/scene_proxie.h"

void panel::setup_instrument(int index) {
  if (index < 0 || index >= max_instruments || !instruments[index]) return;
  instrument& in = *instruments[index];
  const int t = in.type;
  auto take = [index](std::int32_t& slot) {
    if (slot == -1) slot = index;
  };
  if (t == 23 || t == 24) take(adf_slot);
  if (t == 28) take(ils_slot);
  if (t == 26 || t == 27 || t == 29) {
    take(ils_slot);
    if (nav1_slot == -1)
      nav1_slot = index;
    else
      take(nav2_slot);
  }
  if (t == 25) {
    if (nav1_slot == -1 && ils_slot == -1)
      take(nav1_slot);
    else
      take(nav2_slot);
  }
  if (t > 100 && t < 200) ++readout_count;

  if (!is_window_type(t) || window_count >= max_instruments) return;
  const instrument_window_callbacks& links = g_instrument_window_callbacks;
  // Parentless: that is how a window's callback tells a cockpit instance from the main screen's.
  auto* w = new gui_window;
  windows[window_count] = w;
  window_instrument[window_count] = index;
  ++window_count;
  const gui_window_proc proc = links.of_type ? links.of_type(t, g_scene_proxie.surface_panel) : nullptr;
  // A plug-in's window reads its instrument's name and this panel's values while it is built
  // (event 0), so the hand-over lives through set_callback only.
  plugin_handover handover;
  if (t == instrument::plugin_type) {
    handover.set(in.name, &bindings);
    w->user_object[0] = &handover;
  }
  w->set_callback(proc);
  if (w->user_object[0] == &handover) w->user_object[0] = nullptr;
  // The plug-in window keeps its frame; the others are bare faces on the panel.
  if (t != instrument::plugin_type) w->hide_frame_controls();
}

void panel::delete_windows() {
  for (int i = 0; i < max_instruments; ++i) {
    gui_window* w = windows[i];
    if (!w) continue;
    windows[i] = nullptr;
    // The destructor closes an open window; one hidden out of view gets its close event here, so
    // that every callback hears it exactly once.
    if (!w->open) w->send(gui_event::close);
    delete w;
  }
  window_count = 0;
  picked_window = 0;
}

int panel::rebuild_instrument_windows() {
  adf_slot = ils_slot = nav1_slot = nav2_slot = -1;
  delete_windows();
  readout_count = 0;
  for (int i = 0; i < instrument_count; ++i) setup_instrument(i);
  return instrument_count;
}
