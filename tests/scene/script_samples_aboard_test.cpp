// The bundled sample scripts on their bundled vehicles in the running scene: each vehicle set down
// alone by a situation record with its script (as a saved situation restores one) and run by the
// frame update, with a trace of the command each frame ran and of the other modules' operations
// it called, which still act on the vehicle. Every command of a sample runs and shows its effect
// on the vehicle while it is the current one, and the sample goes on to its end or its restart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "support/bundled_bay.h"
#include "vehicle/script.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The other modules' operations the commands call, each recorded and then done by the vehicle's
// own; put back afterwards.
class recorded_operations {
 public:
  recorded_operations() {
    script_vehicle_operations& ops = g_script_vehicle_operations;
    const script_vehicle_operations& own = saved_;
    ops.crash = [this, &own](vehicle& v, float severity) { note("crash"), own.crash(v, severity); };
    ops.reset_physics = [this, &own](vehicle& v) { note("reset_physics"), own.reset_physics(v); };
    ops.set_position = [this, &own](vehicle& v, float heading, float pitch, float roll, bool airborne) {
      note("set_position"), own.set_position(v, heading, pitch, roll, airborne);
    };
    ops.eject_pilot = [this, &own](vehicle& v) { note("eject_pilot"), own.eject_pilot(v); };
    ops.deploy_parachute = [this, &own](vehicle& v) { note("deploy_parachute"), own.deploy_parachute(v); };
    ops.clear_replay = [this, &own](vehicle& v) { note("clear_replay"), own.clear_replay(v); };
    ops.drop_anchor = [this, &own](vehicle& v) { note("drop_anchor"), own.drop_anchor(v); };
    ops.toggle_dock_or_hook = [this, &own](vehicle& v) { note("toggle_dock_or_hook"), own.toggle_dock_or_hook(v); };
    ops.reapply_dock_state = [this, &own](vehicle& v) { note("reapply_dock_state"), own.reapply_dock_state(v); };
    ops.fire_weapon = [this, &own](vehicle& v) { note("fire"), own.fire_weapon(v); };
  }
  ~recorded_operations() { g_script_vehicle_operations = saved_; }
  recorded_operations(const recorded_operations&) = delete;
  recorded_operations& operator=(const recorded_operations&) = delete;

  // Whether `name` was called since call number `from`.
  bool called(std::size_t from, const std::string& name) const {
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i] == name) return true;
    return false;
  }
  std::vector<std::string> calls;

 private:
  void note(const char* name) { calls.emplace_back(name); }
  const script_vehicle_operations saved_ = g_script_vehicle_operations;
};

class ScriptSamplesAboard : public situation_vehicles_test {
 protected:
  // What a frame of the running command left on the vehicle.
  struct frame_view {
    std::int32_t index;  // of the command
    std::uint32_t op;
    const float* params;
    vec3 before;  // the vehicle's place before the frame
    std::size_t calls_before;
  };

  // Sets the bundled vehicle in `folder` down alone at `east`, `north` (degrees of the bay) with
  // the sample `file` and the marks `route` (east, north pairs), and runs the frame update until
  // the script ends or restarts or `seconds` have passed; a wait of more than a minute is passed
  // over to its last two seconds (the executor's own tests hold its whole length). For each opcode, whether it ran and whether `effect` held after one of its frames.
  void run_sample(const char* folder, const char* file, float east, float north, float heading,
                  std::initializer_list<std::array<float, 2>> route, int seconds,
                  const std::function<bool(vehicle&, const frame_view&)>& effect) {
    SCOPED_TRACE(file);
    bundled_bay bay(s(), tree.root());
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy(fs::path(QUELMAR_RUNTIME_DIR) / "scripts", fs::path(tree.root()) / "scripts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    vehicle_at(0, folder, east, north, 0, heading);
    record_->camera_east = east, record_->camera_north = north;  // the origin where it starts
    std::snprintf(record_->vehicle_script[0], sizeof record_->vehicle_script[0], "%s", file);
    int k = 0;
    for (const auto& mark : route) record_->vehicle_waypoint[0][k++] = {mark[0], mark[1], 0};
    record_->waypoint_count[0] = k;
    apply();
    vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << g_app.log_text;
    script& sc = *v->script_record;
    ASSERT_STREQ(sc.name, file) << g_app.log_text;
    recorded_operations ops;
    ops_ = &ops;
    std::string trace;
    for (int frame = 0; frame < seconds * 60 && sc.current < sc.command_count; ++frame) {
      const frame_view view{sc.current, sc.opcodes[sc.current], sc.params[sc.current], v->mass_frame->get_position(),
                          ops.calls.size()};
      // A wait of more than a minute is brought to its last two seconds.
      if (view.op == script::op_wait && view.params[0] > 1 && sc.state == 1 && sc.elapsed < sc.until_time - 2) {
        waited_ += sc.until_time - 2 - sc.elapsed;
        sc.elapsed = sc.until_time - 2;
      }
      bay.run(1);
      if (!ran_[view.op]) trace += std::to_string(view.op) + " at " + std::to_string(frame / 60) + " s|";
      ran_[view.op] = true;
      held_[view.op] += g_scene_proxie.sim_seconds;
      if (effect(*v, view)) shown_[view.op] = true;
      if (view.op == script::op_restart) break;
      ASSERT_TRUE(std::isfinite(v->speed)) << trace;
    }
    ops_ = nullptr;
    EXPECT_TRUE(sc.current >= sc.command_count || sc.current == 0)
        << "stuck at command " << sc.current << " (" << sc.opcodes[sc.current] << "), status " << sc.status
        << ", state " << sc.state << ": " << trace;
  }
  void expect_each_shown(std::initializer_list<std::uint32_t> ops) {
    for (std::uint32_t op : ops) {
      EXPECT_TRUE(ran_[op]) << "opcode " << op << " never ran";
      EXPECT_TRUE(shown_[op]) << "opcode " << op << " ran without its effect";
    }
  }
  // Where a place of the bay lies in the world.
  static vec3 world_of(float east, float north, float y) {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(east, north, x, z);
    return {x, y, z};
  }
  static float across(const vec3& a, const vec3& b) { return length(vec3{a.x - b.x, 0, a.z - b.z}); }

  // Whether the frame called the operation `name`.
  bool ops_called(const frame_view& f, const char* name) const { return ops_ && ops_->called(f.calls_before, name); }

  std::array<bool, script::last_opcode + 1> ran_{}, shown_{};
  std::array<float, script::last_opcode + 1> held_{};  // the simulated seconds each opcode was current
  float waited_ = 0;  // the seconds of waits passed over
  recorded_operations* ops_ = nullptr;
};

// The harbour chores on the launch: it casts off, works its thrusters for a minute, shifts berth
// by 40 m east and 20 m south, shows its print, is set at the berth facing east and docked; it
// refuels, is repaired, opens and shuts its door, folds, animates, raises its gear and stows its
// parachute; its helmsman ejects, it breaks and its wreck sinks to the bed; it comes back new at
// its start with its engine off. The harbour is 6 m deep: a wreck comes to rest on its bed (in
// deep water the sinking wreck's damping lets it down at a millimetre a second).
TEST_F(ScriptSamplesAboard, TheChoresOnTheLaunch) {
  constexpr float start_east = -40.0515f, start_north = 35.044f;
  g_scene_proxie.terrain_query = [](float, float) { return -6.0f; };  // a harbour's depth: the wreck rests on the bed
  run_sample("launch", "chores.txt", start_east, start_north, 0, {}, 600, [&](vehicle& v, const frame_view& f) {
    const vec3 at = v.mass_frame->get_position();
    const script& sc = *v.script_record;
    const bool on = f.params[0] == 1;
    switch (f.op) {
      case script::op_verbal: return sc.verbal;
      case script::op_dock: return v.docked == (on ? 1 : 0) && ops_called(f, "reapply_dock_state");
      case script::op_thrusters: return v.bow_thruster == 0.5f && v.stern_thruster == -0.5f;
      case script::op_engine: return v.engine_on == (on ? 1 : 0);
      case script::op_horn: return v.horn_on == 1;
      case script::op_moveby:
        return std::fabs(at.x - f.before.x - 40) < 2 && std::fabs(at.z - f.before.z + 20) < 2;
      case script::op_print: return g_scene_proxie.status_text.find("Shifting berth") != std::string::npos;
      case script::op_moveto:
        return across(at, world_of(-40.0515f, 35.044f, 0)) < 2 &&
               std::fabs(script::wrap_angle(v.heading - 1.5707964f)) < 0.05f;
      case script::op_refuel: return v.fuel == v.fuel_time;
      case script::op_repair: return ops_called(f, "reset_physics") && v.crashed == 0;
      case script::op_door: return v.doors_open == (on ? 1 : 0);
      case script::op_wait: return true;  // its minute is checked below
      case script::op_fold: return v.folding_on == (on ? 1 : 0);
      case script::op_animation: return v.animation_on == (on ? 1 : 0);
      case script::op_gear: return v.gear_down == 0;
      case script::op_parachute: return v.parachute_deployed == 0 && ops_called(f, "deploy_parachute");
      case script::op_eject: return ops_called(f, "eject_pilot") && v.ejector != nullptr;
      case script::op_break: return v.crashed != 0 && v.root_element && v.root_element->broken;
      case script::op_respawn:
        return ops_called(f, "set_position") && across(at, world_of(start_east, start_north, 0)) < 2;
      default: return false;
    }
  });
  expect_each_shown({script::op_verbal, script::op_dock, script::op_thrusters, script::op_engine, script::op_horn,
                     script::op_moveby, script::op_print, script::op_moveto, script::op_refuel, script::op_repair,
                     script::op_door, script::op_wait, script::op_fold, script::op_animation, script::op_gear,
                     script::op_parachute, script::op_eject, script::op_break, script::op_respawn});
  EXPECT_NEAR(held_[script::op_wait], 60, 0.1f) << "a minute's wait";
  EXPECT_NEAR(held_[script::op_thrusters], 60, 0.1f) << "a minute on the thrusters";
}

// The bay patrol on the launch: engine and lights on, it sails to mark a and on to mark b of its
// route at 12 knots, prints its turn for home, sails back to its start at 8 knots, anchors there
// for an hour (passed in a frame), weighs anchor and restarts.
TEST_F(ScriptSamplesAboard, ThePatrolOnTheLaunch) {
  constexpr float start_east = -40.049859f, start_north = 35.043152f;
  run_sample("launch", "patrol.txt", start_east, start_north, 0.6f, {{-40.047111f, 35.047201f}, {-40.053707f, 35.040002f}},
             900, [&](vehicle& v, const frame_view& f) {
               const vec3 at = v.mass_frame->get_position();
               const script& sc = *v.script_record;
               const bool on = f.params[0] == 1;
               switch (f.op) {
                 case script::op_verbal: return sc.verbal;
                 case script::op_engine: return v.engine_on == (on ? 1 : 0);
                 case script::op_lights: return v.cockpit_light == 1;
                 case script::op_navigate:  // there, within its reach, as the command ends
                   return sc.current != f.index && across(at, world_of(sc.target_lon, sc.target_lat, 0)) < 60;
                 case script::op_print: return g_scene_proxie.status_text.find("Patrol turning") != std::string::npos;
                 case script::op_anchor:
                   return on ? ops_called(f, "drop_anchor") && v.engine_on == 0
                             : ops_called(f, "toggle_dock_or_hook") && v.engine_on == 1;
                 case script::op_wait: return true;
                 case script::op_restart: return sc.current == 0;
                 default: return false;
               }
             });
  expect_each_shown({script::op_verbal, script::op_engine, script::op_lights, script::op_navigate, script::op_print,
                     script::op_anchor, script::op_wait, script::op_restart});
  EXPECT_NEAR(waited_, 3600 - 2, 1) << "the hour at anchor";
}

}  // namespace
