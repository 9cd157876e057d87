// The bundled sample scripts on their bundled vehicles in the running scene: each vehicle set down
// by a situation record with its script (as a saved situation restores one) and run by the frame
// update, with a trace of the command each frame ran and of the other modules' operations it
// called, which still act on the vehicle. Every command of a sample runs and shows its effect on
// the vehicle while it is the current one, and the sample goes on to its end or its restart. The
// launch works in the harbour alone; the aircraft fly from the island's airstrip, the interceptor
// with two aircraft to hunt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "content/island_elevations.h"
#include "support/bundled_bay.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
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
  std::size_t count(std::size_t from, const std::string& name) const {
    return static_cast<std::size_t>(std::count(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), name));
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
    float heading_before;
    std::int32_t state_before;  // of the command
  };

  // Sets the bundled vehicle in `folder` down at `east`, `north` (degrees of the bay), among the
  // vehicles the record already holds, with the sample `file` and the marks `route` (east, north
  // pairs), and runs the frame update until the script ends or restarts or `seconds` have passed;
  // a wait of more than a minute is passed over to its last two seconds (the executor's own tests
  // hold its whole length). For each opcode, whether it ran and whether `effect` held after one
  // of its frames.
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
    // This scene's vehicles, runways and weapon hits reach the scripts, as the program links them.
    struct services_of_the_scene {
      explicit services_of_the_scene(scene& sc) { sc.link_vehicle_services(g_scene_proxie); }
      ~services_of_the_scene() { g_scene.link_vehicle_services(g_scene_proxie); }
      services_of_the_scene(const services_of_the_scene&) = delete;
      services_of_the_scene& operator=(const services_of_the_scene&) = delete;
    } services(s());
    if (on_the_island_) {
      ASSERT_NO_FATAL_FAILURE(content_test::use_island_ground());
      // The bay's own wind, across the strip from the south-west.
      record_->wind_speed = 6;
      record_->wind_beta = 4;
    }
    vehicle_at(0, folder, east, north, start_alt_, heading);
    record_->camera_east = east, record_->camera_north = north;  // the origin where it starts
    std::snprintf(record_->vehicle_script[0], sizeof record_->vehicle_script[0], "%s", file);
    int k = 0;
    for (const auto& mark : route) record_->vehicle_waypoint[0][k++] = {mark[0], mark[1], 0};
    record_->waypoint_count[0] = k;
    apply();
    if (on_the_island_) {
      s().runways_table[0] = {strip_east, strip_north, strip_heading, strip_half};
      s().runway_count = 1;
    }
    vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << g_app.log_text;
    script& sc = *v->script_record;
    ASSERT_STREQ(sc.name, file) << g_app.log_text;
    recorded_operations ops;
    ops_ = &ops;
    std::string trace;
    for (int frame = 0; frame < seconds * 60 && sc.current < sc.command_count; ++frame) {
      const frame_view view{sc.current, sc.opcodes[sc.current], sc.params[sc.current], v->mass_frame->get_position(),
                            ops.calls.size(), v->heading, sc.state};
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
      note_flight(*v, view);
      if (view.op == script::op_restart) break;
      ASSERT_TRUE(std::isfinite(v->speed)) << trace;
      if (on_the_island_) { ASSERT_EQ(v->crashed, 0) << "at command " << sc.current << ", status " << sc.status << ": " << trace; }
    }
    ops_ = nullptr;
    EXPECT_TRUE(sc.current >= sc.command_count || sc.current == 0)
        << "stuck at command " << sc.current << " (" << sc.opcodes[sc.current] << "), status " << sc.status
        << ", state " << sc.state << ": " << trace;
  }
  // The load and the height an aircraft flew with, from the end of its take-off to the start of
  // its landing.
  void note_flight(const vehicle& v, const frame_view& f) {
    if (v.on_ground || f.op == script::op_takeoff || f.op == script::op_land) return;
    max_g_ = v.max_g, min_g_ = v.min_g;
    most_g_ = std::max(most_g_, v.g_slow);
    least_g_ = std::min(least_g_, v.g_slow);
    lowest_ = std::min(lowest_, v.height_above_surface);
  }
  // The aircraft stayed within its load limits and never came nearer the ground or the water
  // than `least_height` on the way.
  void expect_flown_within_limits(float least_height) const {
    EXPECT_LE(most_g_, max_g_) << "over its load limit";
    EXPECT_GE(least_g_, min_g_) << "under its negative load limit";
    EXPECT_GE(lowest_, least_height) << "too near the surface";
  }
  // The shots of the weapons under way: their shell nodes fly in the scene's effects group.
  static std::vector<frame*> shells_in_flight() {
    std::vector<frame*> shells;
    if (const frame* group = s().effects)
      for (frame* node : group->children)
        if (node && node->name == "shell") shells.push_back(node);
    return shells;
  }
  // Vehicle i of the record flying straight and level at `alt` on `heading` on its automatic pilot.
  void cruising(int i, const char* folder, float east, float north, float alt, float heading) {
    vehicle_at(i, folder, east, north, alt, heading);
    situation& r = *record_;
    r.vehicle_apspeed[i] = alt;
    r.vehicle_apheading[i] = heading;
    r.vehicle_auto_flags[i] = 3;
    r.vehicle_other_flags[i] = 1;  // the engine running
  }
  // Whether the vehicle came to rest on the airstrip at the end of its landing.
  static bool stopped_on_the_strip(const vehicle& v, const frame_view& f) {
    const script& sc = *v.script_record;
    const vec3 at = v.mass_frame->get_position(), point = world_of(strip_east, strip_north, 0);
    return sc.current != f.index && std::string(sc.status) == "Stopped" && v.on_ground && v.speed < 1 &&
           point.z - at.z > -50 && point.z - at.z < 2 * strip_half + 50 && std::fabs(at.x - point.x) < 100;
  }
  // Whether a fly command to the airport ended as it came within its reach of the runway point.
  static bool arrived_at_the_strip(const vehicle& v, const frame_view& f) {
    const float reach = std::max(50.0f, 0.5f * v.speed);
    return v.script_record->current != f.index &&
           across(v.mass_frame->get_position(), world_of(strip_east, strip_north, 0)) < reach + 10;
  }
  // Whether the take-off ended with the aircraft 100 ft up, its gear and flaps away.
  static bool climbed_out(const vehicle& v, const frame_view& f) {
    return v.script_record->current != f.index && v.height_above_surface > 30.48f && v.gear_down == 0 && v.flaps == 0;
  }
  std::vector<int> fly_the_interceptor();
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

  // The airstrip of the island: its runway point, heading (the strip runs south from its point)
  // and half-length, and the height of its plateau.
  static constexpr float strip_east = -40.037761f, strip_north = 35.0661f, strip_heading = 1.5707964f,
                         strip_half = 1000, strip_alt = 34.5f;

  // On the island's ground with its airstrip, where a crash is a fault; else over a harbour's bed.
  bool on_the_island_ = false;
  float start_alt_ = 0;
  std::array<bool, script::last_opcode + 1> ran_{}, shown_{};
  std::array<float, script::last_opcode + 1> held_{};  // the simulated seconds each opcode was current
  float waited_ = 0;  // the seconds of waits passed over
  float most_g_ = -1e9f, least_g_ = 1e9f, lowest_ = 1e9f, max_g_ = 0, min_g_ = 0;  // see note_flight
  recorded_operations* ops_ = nullptr;
};

// The aircraft samples, each a long flight, each in a suite (and a test process) of its own.
class ScriptSampleBombRun : public ScriptSamplesAboard {};
class ScriptSampleInterceptor : public ScriptSamplesAboard {};
class ScriptSampleCircuit : public ScriptSamplesAboard {};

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
      case script::op_animation: return v.animation_on[0] == (on ? 1 : 0);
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

// The bomb run on the trainer from the island's airstrip: it takes off down the strip, flies out
// to mark a of its route over the sea south of the island at 3000 ft steering its bombs' predicted
// impact onto the mark, drops a bomb from each of its two bomb stations there (they leave their
// stations, fall and burst on the water at the mark), flies back to the airstrip at 2000 ft, lands
// on it and stays.
TEST_F(ScriptSampleBombRun, TheBombRunOnTheTrainer) {
  constexpr float mark_east = -40.0378f, mark_north = 35.025f;
  on_the_island_ = true;
  start_alt_ = strip_alt;
  bool to_the_mark = false, home = false;
  float release_alt = 0;
  int dropped = 0;
  // Each bomb's shell and its lowest height and last place in flight (degrees: the origin moves).
  std::vector<frame*> bombs;
  std::vector<std::array<float, 3>> fall;
  run_sample("trainer", "bomb_run.txt", strip_east, strip_north, 3.14f, {{mark_east, mark_north}}, 1200,
             [&](vehicle& v, const frame_view& f) {
               const script& sc = *v.script_record;
               const std::vector<frame*> shells = shells_in_flight();
               for (std::size_t i = 0; i < bombs.size(); ++i) {
                 if (bombs[i]->parent != s().effects) continue;  // burst, and back on its station
                 const vec3 at = bombs[i]->get_position();
                 float east = 0, north = 0;
                 g_scene_proxie.world_to_geo(east, north, at.x, at.z);
                 fall[i] = {east, north, std::min(fall[i][2], at.y + g_scene_proxie.origin_y)};
               }
               switch (f.op) {
                 case script::op_verbal: return sc.verbal;
                 case script::op_takeoff: return climbed_out(v, f);
                 case script::op_navigate:
                   if (static_cast<int>(f.params[0]) == script::nav_waypoint && sc.current != f.index) {
                     // The bomb run ends as the bombs' predicted impact comes within reach of the mark.
                     vec3 impact{};
                     for (int i = 0; i < v.station_count; ++i)
                       if (v.stations[i] && v.stations[i]->is_bomb() && v.stations[i]->predict_impact(impact)) break;
                     const float reach = std::max(50.0f, 0.5f * v.speed);
                     to_the_mark = std::string(sc.status) == "Bomb Run" && std::fabs(v.ap_speed - 914.4f) < 0.1f &&
                                   across(impact, world_of(mark_east, mark_north, 0)) < reach + 10;
                     return to_the_mark;
                   }
                   if (static_cast<int>(f.params[0]) == script::nav_airport && arrived_at_the_strip(v, f))
                     home = std::fabs(v.ap_speed - 609.6f) < 0.1f;
                   return home;
                 case script::op_bomb: {
                   // Both bomb stations fired in the command's frame, their bombs under way.
                   int bombs_away = 0;
                   for (int i = 0; i < v.station_count; ++i)
                     if (v.stations[i] && v.stations[i]->is_bomb() && v.stations[i]->shot_in_flight()) ++bombs_away;
                   dropped = bombs_away;
                   release_alt = v.altitude;
                   bombs = shells;
                   fall.assign(shells.size(), {0, 0, release_alt});
                   return ops_->count(f.calls_before, "fire") == 2 && bombs_away == 2 && shells.size() == 2 &&
                          sc.shots == 2 && v.station_selected == 0 && std::string(sc.status) == "Bombing";
                 }
                 case script::op_land: return stopped_on_the_strip(v, f);
                 case script::op_stay: return v.engine_on == 0 && v.parking_brake != 0;
                 default: return false;
               }
             });
  expect_each_shown({script::op_verbal, script::op_takeoff, script::op_navigate, script::op_bomb, script::op_land,
                     script::op_stay});
  EXPECT_TRUE(to_the_mark) << "the bomb run to mark a";
  EXPECT_TRUE(home) << "the flight home at 2000 ft";
  EXPECT_EQ(dropped, 2);
  EXPECT_GT(release_alt, 300) << "released on the climb to 3000 ft";
  // Both bombs fell from the release height to the water, and burst there at the mark.
  ASSERT_EQ(fall.size(), 2u);
  for (const auto& bomb : fall) {
    EXPECT_LT(bomb[2], 10);
    EXPECT_LT(across(world_of(bomb[0], bomb[1], 0), world_of(mark_east, mark_north, 0)), 150)
        << bomb[0] << ", " << bomb[1];
  }
}

// The interceptor on the jet from the island's airstrip, two aircraft flying away south over the
// sea ahead of it for it to hunt: it takes off, engages the aircraft within ten miles and fires its
// guided missiles within two, zig-zags until its missiles have brought both down, flies for the
// enemy (the airstrip) at 300, disengages, flies to the airport and lands on the strip. Returns the
// stations it fired, counted from 1.
std::vector<int> ScriptSamplesAboard::fly_the_interceptor() {
  on_the_island_ = true;
  start_alt_ = strip_alt;
  cruising(1, "trainer", -40.0378f, 35.035f, 600, 3.1415927f);
  cruising(2, "helicopter", -40.032f, 35.04f, 300, 3.1415927f);
  bool fired_missiles = true, ended_on_kills = false, for_the_enemy = false, to_the_airport = false;
  bool until_kills = false, until_fuel = false;
  std::vector<int> fired;
  std::size_t most_shells = 0;
  run_sample("jet", "interceptor.txt", strip_east, strip_north, 3.14f, {}, 1500, [&](vehicle& v, const frame_view& f) {
    const script& sc = *v.script_record;
    if (ops_called(f, "fire")) {
      fired.push_back(v.station_selected);
      const int i = v.station_selected - 1;
      fired_missiles = fired_missiles && i >= 0 && i < v.station_count && v.stations[i] && v.stations[i]->is_guided();
    }
    most_shells = std::max(most_shells, shells_in_flight().size());
    switch (f.op) {
      case script::op_verbal: return sc.verbal;
      case script::op_takeoff: return climbed_out(v, f);
      case script::op_engage:
        return sc.engage_on && sc.engage_who != 1 && sc.engage_kind == 3 && std::fabs(sc.engage_range - 18520) < 1 &&
               std::fabs(sc.fire_range - 3704) < 1;
      case script::op_until:
        if (f.params[0] == 4) return until_kills = sc.until_kills == 2;
        return until_fuel = std::fabs(sc.until_fuel - 0.33f) < 1e-6f;
      case script::op_random:
        if (sc.current != f.index && sc.kills >= 2) {
          // Both aircraft down, and counted on this jet's script.
          const vehicle* trainer = named("trainer");
          const vehicle* helicopter = named("helicopter");
          ended_on_kills = trainer && trainer->crashed && helicopter && helicopter->crashed;
        }
        // Its start turns the heading by at most 45 degrees either way.
        return f.state_before == 0 && sc.state == 1 &&
               std::fabs(script::wrap_angle(v.ap_heading - f.heading_before)) <= 45 / 57.29578f + 0.01f;
      case script::op_done:
        return sc.until_distance == 0 && sc.until_time == 0 && sc.until_altitude == 0 && sc.until_kills == 0 &&
               sc.until_fuel == 0 && sc.until_engage == 0 && sc.kills == 0;
      case script::op_navigate:
        // "speed 300" (knots) is its set point: for an aircraft an altitude, 154 m, held 50 m
        // above the highest ground on its way; the terrain avoidance raises it over the hills
        // it turns toward.
        if (static_cast<int>(f.params[0]) == script::nav_enemy && std::fabs(sc.set_point - 154.3f) < 0.5f &&
            (arrived_at_the_strip(v, f) || v.fuel_fraction < 0.33f))
          for_the_enemy = true;
        if (static_cast<int>(f.params[0]) == script::nav_airport && arrived_at_the_strip(v, f)) to_the_airport = true;
        return for_the_enemy && to_the_airport;
      case script::op_disengage: return !sc.engage_on && sc.fire_range == 0 && v.station_selected == 0;
      case script::op_land: return stopped_on_the_strip(v, f);
      default: return false;
    }
  });
  expect_each_shown({script::op_verbal, script::op_takeoff, script::op_engage, script::op_until, script::op_random,
                     script::op_done, script::op_navigate, script::op_disengage, script::op_land});
  EXPECT_TRUE(until_kills && until_fuel);
  EXPECT_TRUE(ended_on_kills) << "the zig-zag ends on two kills, both aircraft down";
  EXPECT_GE(fired.size(), 2u);
  EXPECT_TRUE(fired_missiles) << "every shot from a guided station";
  EXPECT_GE(most_shells, 1u) << "a missile under way";
  // Half the take-off's 100 ft: the pursuit begins as the jet, still slow, climbs out.
  expect_flown_within_limits(15);
  return fired;
}

TEST_F(ScriptSampleInterceptor, TheInterceptorOnTheJet) { fly_the_interceptor(); }

// With limited ammunition each missile station fires its one round: the first, emptied, is passed
// over and the second fires.
TEST_F(ScriptSampleInterceptor, WithLimitedAmmunitionBothMissileStationsFire) {
  const bool limited = g_app.limited_ammo;
  g_app.limited_ammo = true;
  const std::vector<int> fired = fly_the_interceptor();
  g_app.limited_ammo = limited;
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

// Pursuits in which the target's height against the jet's swings through the glide path's
// limits at close range, so that the jet must pull up or push over hard: it engages the trainer
// over the sea south of the island and pursues it for a minute. It holds its load within the
// airframe's limits, positive and negative (overtaking level, it passed 26 m above the trainer
// and pushed over to -3 g, its limit).
struct encounter {
  const char* what;
  float jet_alt, target_north, target_alt, target_heading;
};
void PrintTo(const encounter& e, std::ostream* os) { *os << e.what; }
class ScriptSamplePursuit : public ScriptSamplesAboard, public testing::WithParamInterface<encounter> {};

TEST_P(ScriptSamplePursuit, KeepsWithinTheLoadLimits) {
  const encounter& e = GetParam();
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(tree.root()) / "scripts");
  std::ofstream(fs::path(tree.root()) / "scripts" / "pursuit.txt") << "engage all air\nuntil time 1\nfly ahead\n";
  on_the_island_ = true;
  start_alt_ = e.jet_alt;
  cruising(1, "trainer", -40.0378f, e.target_north, e.target_alt, e.target_heading);
  run_sample("jet", "pursuit.txt", -40.0378f, 35.0f, 3.1415927f, {}, 120,
             [](vehicle&, const frame_view&) { return false; });
  expect_flown_within_limits(30);
}

INSTANTIATE_TEST_SUITE_P(Encounters, ScriptSamplePursuit,
                         testing::Values(encounter{"ClosingFromBelow", 400, 34.97f, 430, 3.1415927f},
                                         encounter{"ClosingFromAbove", 430, 34.97f, 400, 3.1415927f},
                                         encounter{"HeadOnAbove", 400, 34.96f, 420, 0},
                                         encounter{"HeadOnBelow", 420, 34.96f, 400, 0},
                                         encounter{"OvertakingLevel", 400, 34.99f, 400, 3.1415927f}),
                         [](const testing::TestParamInfo<encounter>& i) { return std::string(i.param.what); });

// The circuit on the trainer from the island's airstrip: its gear down, it takes off down the
// strip, climbs out ahead at 1500 ft for two miles, turns left for a minute, flies the landing
// pattern back onto the strip, waits two minutes there with its engine off and restarts.
TEST_F(ScriptSampleCircuit, TheCircuitOnTheTrainer) {
  on_the_island_ = true;
  start_alt_ = strip_alt;
  run_sample("trainer", "circuit.txt", strip_east, strip_north, 3.14f, {}, 1200, [&](vehicle& v, const frame_view& f) {
    const script& sc = *v.script_record;
    switch (f.op) {
      case script::op_verbal: return sc.verbal;
      case script::op_gear: return v.gear_down == 1;
      case script::op_takeoff: return climbed_out(v, f);
      case script::op_until:
        return f.params[0] == 1 ? std::fabs(sc.until_distance - 3704) < 1 : sc.until_time == f.params[1] * 60;
      case script::op_navigate:  // ahead, until two miles are flown
        return sc.current != f.index && sc.distance > 3704 && std::fabs(v.ap_speed - 457.2f) < 0.1f &&
               v.ap_heading == sc.held_heading;
      case script::op_done:
        return sc.until_distance == 0 && sc.until_time == 0 && sc.until_altitude == 0 && sc.until_kills == 0 &&
               sc.until_fuel == 0 && sc.until_engage == 0;
      case script::op_turn:
        return sc.current != f.index && sc.elapsed > 60 && std::string(sc.status) == "Turning Left";
      case script::op_land: return stopped_on_the_strip(v, f);
      case script::op_stay: return v.engine_on == 0 && v.parking_brake != 0 && v.on_ground && v.speed < 1;
      case script::op_restart: return sc.current == 0;
      default: return false;
    }
  });
  expect_each_shown({script::op_verbal, script::op_gear, script::op_takeoff, script::op_until, script::op_navigate,
                     script::op_done, script::op_turn, script::op_land, script::op_stay, script::op_restart});
  EXPECT_NEAR(held_[script::op_turn], 60, 0.5f) << "a minute's turn";
  EXPECT_NEAR(held_[script::op_stay], 120, 0.5f) << "two minutes at rest";
}

}  // namespace
