// What the per-frame vehicle step calls, in one table. The step decides where a vehicle's state
// comes from this frame (a remote player, a replay, its own simulation) and runs these in a fixed
// order; the table lets a test record that order and lets the modules that come later (playback,
// scripts, automatic pilots, visual state, panel, sounds, weapons, recording) plug in. An empty
// entry is skipped. The entries of operations that exist start filled with them.
#pragma once
#include <array>
#include <functional>

class frame;
class panel;
class vehicle;

// The automatic-pilot laws; the step picks one by the vehicle's type.
namespace autopilot_law {
enum : int { fixed_wing, para_glider, autogyro, helicopter, balloon, automobile, boat, sub, count };
}  // namespace autopilot_law

struct vehicle_step_operations {
  using operation = std::function<void(vehicle&)>;

  // ---- where the state comes from when it is not simulated here
  operation play_network;  // the records of a remote player
  operation play_replay;   // the records of the replay being played

  // ---- the own simulation, in its order
  operation follow_waypoints;
  operation script_step;
  operation sample_environment;
  std::array<operation, autopilot_law::count> autopilot;
  // By the listed elements, else by the type; it ends in the rigid-body step of the root and
  // reads the result back into the record.
  operation map_controls;
  operation sway_view_frame;
  operation update_engine_flames;
  std::function<void(vehicle&, bool automatic)> trim_sails;
  operation check_crash;

  // ---- the visual and sound tail
  std::function<frame*(panel&)> panel_frame;  // the node the panel is drawn in
  std::function<void(panel&)> panel_frame_move;
  operation update_visual;
  operation animate_parts;  // called by the visual state while the full model shows
  operation animate_crew;
  operation update_sounds;         // of the own simulation
  operation update_remote_sounds;  // of a played-back vehicle
  // A played-back hull's water line and speed, after its sounds: its records carry none.
  operation follow_played_water_line;
  operation stop_sounds;

  // ---- after the tail
  operation step_weapons;
  operation record;
  operation report_bow_point;
};

// The operations as the modules built so far fill them.
vehicle_step_operations default_step_operations();

// The program's table; tests put recorders in and restore it.
extern vehicle_step_operations g_vehicle_step_operations;

// The automatic-pilot law of a type; -1 for a type outside 0 to 12, which runs no law and no
// mapping.
int autopilot_law_of(int type);
