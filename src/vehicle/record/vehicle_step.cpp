// The per-frame vehicle step: the source of the frame's state (a remote player, a replay, the own
// simulation), the own simulation's fixed order, and the visual and sound tail that depends on
// whether the vehicle was in view or near enough to be heard.
#include "vehicle/record/vehicle_step.h"

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_panel.h"
#include "vehicle/script/script.h"
#include "vehicle/sound/vehicle_sounds.h"
#include "world/scene_proxie.h"

namespace {

void run(const vehicle_step_operations::operation& op, vehicle& v) {
  if (op) op(v);
}

constexpr int type_laws[] = {
    autopilot_law::fixed_wing,   // 0 hang glider
    autopilot_law::para_glider,  // 1 para glider
    autopilot_law::fixed_wing,   // 2 ultralight
    autopilot_law::fixed_wing,   // 3 glider
    autopilot_law::fixed_wing,   // 4 airplane
    autopilot_law::fixed_wing,   // 5 trike
    autopilot_law::para_glider,  // 6 paraplane
    autopilot_law::autogyro,     // 7 autogyro
    autopilot_law::helicopter,   // 8 helicopter
    autopilot_law::balloon,      // 9 balloon
    autopilot_law::automobile,   // 10 land vehicle
    autopilot_law::boat,         // 11 boat
    autopilot_law::sub,          // 12 submarine
};

// After the playback or the own simulation: the panel and the visual state only for a vehicle in
// view; its sounds also while it is near enough to be heard, else they stop.
void visual_and_sound_tail(vehicle& v, const vehicle_step_operations& ops,
                           const vehicle_step_operations::operation& sound_step) {
  if (v.visible) {
    if (v.user_controlled && v.panel && ops.panel_frame && ops.panel_frame_move) {
      const frame* f = ops.panel_frame(*v.panel);
      if (f && f->in_view) ops.panel_frame_move(*v.panel);
    }
    // Until a visual state chooses the model, the full model is the one shown.
    run(ops.update_visual ? ops.update_visual : ops.animate_parts, v);
    run(sound_step, v);
  } else if (v.mass_frame && g_scene_proxie.max_objects_dist > v.mass_frame->camera_distance) {
    run(sound_step, v);
  } else {
    run(ops.stop_sounds, v);
  }
}

// A played-back vehicle samples its surroundings and shows itself; it trims no sail by itself.
void playback_tail(vehicle& v, const vehicle_step_operations& ops) {
  run(ops.sample_environment, v);
  run(ops.sway_view_frame, v);
  run(ops.update_engine_flames, v);
  if (ops.trim_sails) ops.trim_sails(v, false);
  visual_and_sound_tail(v, ops, ops.update_remote_sounds);
}

}  // namespace

vehicle_step_operations default_step_operations() {
  vehicle_step_operations ops;
  ops.step_weapons = [](vehicle& v) { v.step_weapons(); };
  ops.follow_waypoints = [](vehicle& v) { v.follow_waypoints(); };
  ops.script_step = [](vehicle& v) { v.script_record->step(v); };
  ops.sample_environment = [](vehicle& v) {
    if (g_physics_world) v.sample_environment(*g_physics_world);
  };
  ops.check_crash = [](vehicle& v) {
    if (g_physics_world) v.check_crash(*g_physics_world);
  };
  ops.report_bow_point = [](vehicle& v) { v.report_bow_point(); };
  ops.play_network = [](vehicle& v) { v.play_network(); };
  ops.play_replay = [](vehicle& v) { v.play_replay(); };
  ops.record = [](vehicle& v) { v.record(); };
  ops.sway_view_frame = [](vehicle& v) { v.sway_view_frame(); };
  ops.update_engine_flames = [](vehicle& v) { v.update_engine_flames(); };
  ops.update_visual = [](vehicle& v) { v.update_visual(); };
  // Through the panel module's entries, which tests replace with stand-ins.
  ops.panel_frame = [](panel& p) -> frame* { return g_panel_factory.frame_of ? g_panel_factory.frame_of(p) : nullptr; };
  ops.panel_frame_move = [](panel& p) {
    if (g_panel_factory.frame_move) g_panel_factory.frame_move(p);
  };
  ops.map_controls = [](vehicle& v) {
    if (g_physics_world) v.map_controls(*g_physics_world);
  };
  // The law of each type, on the program's world.
  auto law = [](void (vehicle::*run_law)(physics_world&)) -> vehicle_step_operations::operation {
    return [run_law](vehicle& v) {
      if (g_physics_world) (v.*run_law)(*g_physics_world);
    };
  };
  ops.autopilot[autopilot_law::fixed_wing] = law(&vehicle::autopilot_fixed_wing);
  ops.autopilot[autopilot_law::para_glider] = law(&vehicle::autopilot_para_glider);
  ops.autopilot[autopilot_law::autogyro] = law(&vehicle::autopilot_autogyro);
  ops.autopilot[autopilot_law::helicopter] = law(&vehicle::autopilot_helicopter);
  ops.autopilot[autopilot_law::balloon] = law(&vehicle::autopilot_balloon);
  ops.autopilot[autopilot_law::automobile] = law(&vehicle::autopilot_auto);
  ops.autopilot[autopilot_law::boat] = law(&vehicle::autopilot_boat);
  ops.autopilot[autopilot_law::sub] = law(&vehicle::autopilot_sub);
  ops.trim_sails = [](vehicle& v, bool automatic) { v.trim_sails(automatic); };
  ops.animate_parts = [](vehicle& v) { v.animate_parts(); };
  ops.animate_crew = [](vehicle& v) { v.animate_crew(); };
  ops.update_sounds = vehicle_sounds::update_sounds;
  ops.update_remote_sounds = vehicle_sounds::update_remote_sounds;
  ops.stop_sounds = vehicle_sounds::stop_sounds;
  return ops;
}

vehicle_step_operations g_vehicle_step_operations = default_step_operations();

int autopilot_law_of(int type) {
  return type >= 0 && type < static_cast<int>(std::size(type_laws)) ? type_laws[type] : -1;
}

void vehicle::step() {
  const vehicle_step_operations& ops = g_vehicle_step_operations;
  // A model or component changed since the parts were found: they are found again first.
  refresh_parts();

  // The water drawn inside an open hull is hidden unless the camera sits in this cockpit.
  water_hidden = in_water && !cockpit_view && (g_app.hide_water || hide_water != 0);
  if (panel && ops.panel_frame) {
    if (frame* f = ops.panel_frame(*panel))
      f->enabled = cockpit_view || g_app.see_panel_outside || is_panel_outside != 0;
  }

  // A remote player's records take the place of the pilots, the mapping, the physics and the
  // crash check; the received track is recorded and sent on like an own one.
  if (net_peer != 0) {
    run(ops.play_network, *this);
    playback_tail(*this, ops);
    run(ops.step_weapons, *this);
    run(ops.record, *this);
    return;
  }
  // A replay records nothing; the recorder's bow point report is made here instead. In replay
  // mode without playing the vehicle holds the record it was put on.
  if (replay_playing || replay_mode) {
    if (replay_playing) run(ops.play_replay, *this);
    playback_tail(*this, ops);
    run(ops.step_weapons, *this);
    run(ops.report_bow_point, *this);
    return;
  }
  // Held where the user left it, recorded as it stands.
  if (held_for_design) {
    playback_tail(*this, ops);
    run(ops.step_weapons, *this);
    run(ops.record, *this);
    return;
  }

  run(ops.follow_waypoints, *this);
  run(ops.script_step, *this);
  run(ops.sample_environment, *this);
  // The law sets the controls that the mapping then reads.
  if (const int law = autopilot_law_of(type); law >= 0) {
    run(ops.autopilot[static_cast<std::size_t>(law)], *this);
    // The flaps and spoilers shape the wing whether or not the vehicle is in view.
    move_flaps_and_spoilers(g_scene_proxie.sim_seconds);
    run(ops.map_controls, *this);
  }
  run(ops.sway_view_frame, *this);
  run(ops.update_engine_flames, *this);
  if (ops.trim_sails) ops.trim_sails(*this, auto_sail != 0);
  run(ops.check_crash, *this);
  visual_and_sound_tail(*this, ops, ops.update_sounds);
  run(ops.step_weapons, *this);
  run(ops.record, *this);
}
