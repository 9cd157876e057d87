// What the panels ask of the scene and what the scene offers of its own panel: the world's radio
// forwarders, the mouse receivers of the scene's panel and the instrument windows' callbacks.
#include "app/d3d_app.h"
#include "panels/instrument_plugin_window.h"
#include "panels/instrument_windows.h"
#include "scene/scene.h"
#include "scene/scene_panel_links.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/record/vehicle.h"
#include "world/radio_panels.h"
#include "world/scene_proxie.h"

gui_window_proc instrument_window_proc(const scene& s, int type, bool marine) {
  const scene::window_table& w = s.windows;
  switch (type) {
    case 201: return w.chart_map;
    case 202: return w.gps;
    case 203: return marine ? w.radar : w.aviation_radar;
    case 204: return w.hud;
    case 205: return marine ? w.marine_autopilot : w.aviation_autopilot;
    case 206: return w.navigation_settings;
    case 207: return w.echo_sounder;
    case 208: return w.docking_panel;
    case 209: return w.weapons_panel;
    case 210: return w.lights_panel;
    case 211: return w.sonar;
    case 212: return w.attitude_indicator;
    case 213: return w.external_camera;
    case 250: return plugin_instrument_window_proc;
    default: return nullptr;
  }
}

void link_panel_services(scene& s, scene_proxie& world) {
  // Each call goes through the factory as it stands then: tests put stand-ins there.
  const panel_factory& f = g_panel_factory;
  radio_panel_links& radios = g_radio_panels;
  radios.vehicle_panel = [&s]() -> panel* { return s.current_vehicle ? s.current_vehicle->panel : nullptr; };
  radios.shown_scene_panel = [&s]() -> panel* { return g_app.show_panel ? s.cockpit_panel : nullptr; };
  radios.tune = [&f](panel& p, int navaid_index, int radio) {
    return f.tune_radio && f.tune_radio(p, navaid_index, radio);
  };
  radios.tuned_navaid = [&f](panel& p, int radio, int& index) { return f.tuned_navaid && f.tuned_navaid(p, radio, index); };
  radios.navaid_distance = [&f](panel& p, int radio, float& metres) {
    return f.navaid_distance && f.navaid_distance(p, radio, metres);
  };
  radios.reset = [&f](panel& p) {
    if (f.reset_radios) f.reset_radios(p);
  };
  radios.calibrate = [&f](panel& p) {
    if (f.calibrate_gyro_adf) f.calibrate_gyro_adf(p);
  };

  // The scene's own panel; the routing offers it the mouse only while it is shown.
  mouse_receivers::panel_slots& mine = world.mouse_targets.panel;
  mine.pick = [&s, &f](int x, int y, std::uint32_t buttons) {
    return s.cockpit_panel && f.pick && f.pick(*s.cockpit_panel, x, y, buttons);
  };
  mine.picked_type = [&s, &f] { return s.cockpit_panel && f.picked_command ? f.picked_command(*s.cockpit_panel) : 0; };
  mine.turn_knob = [&s, &f](int x, int y, std::uint32_t buttons, float vertical, float horizontal) {
    if (s.cockpit_panel && f.turn_knob) f.turn_knob(*s.cockpit_panel, x, y, buttons, vertical, horizontal);
  };
  mine.hover_windows = [&s, &f](int x, int y) {
    if (s.cockpit_panel && f.hover_windows) f.hover_windows(*s.cockpit_panel, x, y);
  };
  mine.release_pick = [&s, &f] {
    if (s.cockpit_panel && f.release_pick) f.release_pick(*s.cockpit_panel);
  };

  g_instrument_window_callbacks.of_type = [&s](int type, bool marine) { return instrument_window_proc(s, type, marine); };
}
