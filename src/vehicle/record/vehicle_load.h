// What loading and drawing a vehicle ask of the pieces that come with later modules: the part
// table, the cached hull pictures, the water effects, the crew, the sounds, and the
// drawings of lights, deck, cables, tracks and editor overlays. Those modules fill these at
// start-up; an empty step does nothing and the vehicle loads and draws without that piece. Tests
// install recorders to see the order.
#pragma once
#include <functional>

class vehicle;

struct vehicle_load_steps {
  // The named part frames from the model(s), then their rest matrices and the flags the parts
  // give (effects.cfg is applied by the loader right after).
  std::function<void(vehicle&)> gather_parts;
  std::function<void(vehicle&)> init_part_frames;
  // The hull's side profile and the deck picture that keeps the water out of it.
  std::function<void(vehicle&)> load_profile_texture;
  std::function<void(vehicle&)> load_deck_texture;
  // The loaded wing model's animation sets; true when they were found.
  std::function<bool(vehicle&)> find_wing_sets;
  std::function<void(vehicle&)> create_water_effects;
  // The pilot figure at its configured place shifted by (x, y, z), and the crew figures.
  std::function<void(vehicle&, float x, float y, float z)> load_pilot_figure;
  std::function<void(vehicle&)> load_crew;
  std::function<void(vehicle&)> load_sounds;
};
extern vehicle_load_steps g_vehicle_load_steps;

struct vehicle_draw_steps {
  // Light sprites and beams of lights.cfg (in the model pass, before the translucent subsets).
  std::function<void(vehicle&)> render_lights;
  // The deck quad that hides the water inside the hull.
  std::function<void(vehicle&)> render_deck;
  // Tow, hook and mooring cables.
  std::function<void(vehicle&)> render_cables;
  // The recorded track in the scene.
  std::function<void(vehicle&)> draw_path;
  // The radio-navigation beams of the user's vehicle.
  std::function<void(vehicle&)> draw_navaid_beams;
  // The editor overlays of the user's vehicle seen from outside (boxes, crosses, markers).
  std::function<void(vehicle&)> render_overlays;
  // The Instant Replay window's path switch: the recorded track is drawn in the scene.
  bool show_path = false;
  // Which vehicle editor window is open: each has its overlay on the user's vehicle.
  bool box_window_open = false, views_window_open = false, components_window_open = false,
       elements_window_open = false;
};
extern vehicle_draw_steps g_vehicle_draw_steps;
