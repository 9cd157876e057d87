// The script's step: the automatic pilot kept on, the current command's handler, the until
// limits and the status line; and the lasting commands that are no manoeuvre (stay, wait,
// thrusters, break, eject) with the commands that act on the vehicle once (refuel, repair,
// lights, respawn, anchor, dock, the moves, parachute, animation).
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// A placed vehicle higher than this above the ground or the water starts flying.
constexpr float flying_height = 10;

// The autopilot's mode bits the script sets: the speed or altitude and the heading held, and
// with the commands that steer, the ground and terrain avoided as well.
constexpr std::int32_t hold_set_points = 3;
// 11 is the 3 above plus the bit 8, so switching to it adds avoidance without letting go of the
// set points. do_land writes the same 11 for its early legs.
constexpr std::int32_t hold_and_avoid = 11;

// Landing is left out because do_land raises the mode bits and tests the avoidance hold itself,
// and only on the legs where it may give way.
bool gated(std::uint32_t op) {
  return op == script::op_navigate || op == script::op_turn || op == script::op_stay || op == script::op_random ||
         op == script::op_wait;
}

// The higher of the ground and the water at a world point.
float surface_at(float x, float z) {
  const scene_proxie& w = g_scene_proxie;
  // Heights here are relative to the world origin, unlike the water level, which is absolute and
  // has origin_y taken off before the two are compared.
  float ground = 0;
  w.terrain_height(x, z, ground);
  return std::max(ground, w.water_level - w.origin_y);
}

// Invoking an empty std::function throws, so an operation that has not been set is skipped and the
// command carries on.
void call(const std::function<void(vehicle&)>& op, vehicle& v) {
  if (op) op(v);
}

}  // namespace

// The handlers reach the vehicle's physics through this table and test an entry before using it,
// so an entry may be replaced or emptied. The lambdas capture nothing and read the globals only
// when called, so the order of static initialisation does not matter.
script_vehicle_operations g_script_vehicle_operations = [] {
  script_vehicle_operations ops;
  ops.crash = [](vehicle& v, float severity) { v.crash(severity); };
  ops.reset_physics = [](vehicle& v) { v.reset_physics(); };
  ops.set_position = [](vehicle& v, float heading, float pitch, float roll, bool airborne) {
    if (g_physics_world) v.set_position(heading, pitch, roll, airborne, *g_physics_world);
  };
  ops.eject_pilot = [](vehicle& v) { v.eject_pilot(); };
  ops.deploy_parachute = [](vehicle& v) { v.deploy_parachute(); };
  ops.clear_replay = [](vehicle& v) { v.clear_replay(); };
  ops.drop_anchor = [](vehicle& v) { v.drop_anchor(); };
  ops.toggle_dock_or_hook = [](vehicle& v) { v.toggle_dock_or_hook(); };
  ops.reapply_dock_state = [](vehicle& v) { v.reapply_dock_state(); };
  ops.fire_weapon = [](vehicle& v) { v.fire_weapon(false); };
  return ops;
}();

// =========================================================================== the step

void script::step(vehicle& v) {
  // A position outside the list leaves the vehicle untouched: the autopilot is not switched on
  // again and no status is printed.
  if (current < 0 || current >= command_count) return;
  v.auto_pilot = 1;
  // Set afresh on each step, so the avoidance bits added by a gated command or a landing leg do
  // not leak into the next command.
  v.ap_flags = hold_set_points;
  // The start is kept with the origin added, so it still holds if the origin has moved by the time
  // do_respawn subtracts it. At x 200 with origin 5000 it stores 5200; with origin 5100 later,
  // that gives x 100. The longitude and latitude serve as the fallback target for navigation.
  if (first_step) {
    const vec3 at = position_of(v);
    const scene_proxie& w = g_scene_proxie;
    w.world_to_geo(start_lon, start_lat, at.x, at.z);
    start_x = at.x + w.origin_x;
    start_y = at.y + w.origin_y;
    start_z = at.z + w.origin_z;
    start_heading = v.heading;
    first_step = false;
  }

  const std::uint32_t op = opcodes[current];
  if (gated(op)) {
    v.ap_flags = hold_and_avoid;
    // While the pilot's own avoidance turn holds, the command waits and the pilot steers.
    if (autopilot::hold_runs(g_scene_proxie.now_ms, v.avoid_until)) {
      // Leaving before the handler also stops its counters: a two-minute wait interrupted for 5
      // seconds ends about 125 seconds after it began. The resumed flag stays set too, so the
      // handler still sees it when it finally runs.
      print_status(v);
      return;
    }
  }
  switch (op) {
    case op_engage: do_engage(v); break;
    case op_disengage: do_disengage(v); break;
    case op_until: do_until(v); break;
    case op_done: do_done(v); break;
    case op_takeoff: do_takeoff(v); break;
    case op_navigate: do_navigate(v); break;
    case op_bomb: do_bomb(v); break;
    case op_land: do_land(v); break;
    case op_turn: do_turn(v); break;
    case op_stay: do_stay(v); break;
    case op_refuel: do_refuel(v); break;
    case op_break: do_break(v); break;
    case op_repair: do_repair(v); break;
    case op_eject: do_eject(v); break;
    case op_lights: do_lights(v); break;
    case op_horn: do_horn(v); break;
    case op_engine: do_engine(v); break;
    case op_restart: do_restart(v); break;
    case op_print: do_print(v); break;
    case op_verbal: do_verbal(v); break;
    case op_random: do_random(v); break;
    case op_respawn: do_respawn(v); break;
    case op_anchor: do_anchor(v); break;
    case op_dock: do_dock(v); break;
    case op_wait: do_wait(v); break;
    case op_moveto: do_moveto(v); break;
    case op_moveby: do_moveby(v); break;
    case op_thrusters: do_thrusters(v); break;
    case op_gear: do_gear(v); break;
    case op_parachute: do_parachute(v); break;
    case op_animation: do_animation(v); break;
    case op_door: do_door(v); break;
    case op_fold: do_fold(v); break;
    default: break;
  }
  // Cleared only after the handler has run, because do_land reads it while planning its pattern.
  resumed = false;
  print_status(v);
}

// A limit of zero counts as not set. Callers pass keep_going when the command has an end of its
// own, as flying to a place does; otherwise a command with no limits ends at its first check.
void script::check_until(vehicle& v, bool keep_going) {
  // Kills end the command on reaching the number, so a limit of 3 ends at the third; altitude,
  // distance and time must be exceeded, and fuel must fall below its limit.
  const bool reached = (until_altitude != 0 && v.altitude > until_altitude) ||
                       (until_distance != 0 && distance > until_distance) ||
                       (until_time != 0 && elapsed > until_time) ||
                       (until_kills != 0 && static_cast<float>(kills) >= until_kills) ||
                       (until_fuel != 0 && v.fuel_fraction < until_fuel) || (until_engage != 0 && v.engage_mode != 0);
  const bool no_limits = until_altitude == 0 && until_distance == 0 && until_time == 0 && until_kills == 0 &&
                         until_fuel == 0 && until_engage == 0;
  if (reached || (no_limits && !keep_going)) {
    nav_mode = 0;
    advance();
  }
}

void script::count(const vehicle& v) {
  const float dt = g_scene_proxie.sim_seconds;
  elapsed += dt;
  // Integrates the pilot's speed rather than measuring positions: 50 m/s over a 0.02 s step adds 1
  // m.
  distance += v.pilot_speed() * dt;
}

vec3 script::position_of(const vehicle& v) {
  return v.mass_frame ? v.mass_frame->get_position() : vec3{0, 0, 0};
}

// True tells the handler to return at once, even when the command has just been advanced, since
// anything it wrote afterwards would fall on the next command. A broken vehicle still in the air
// keeps its command until it touches ground or water.
bool script::broken_holds(const vehicle& v) {
  if (!v.root_element || !v.root_element->broken) return false;
  if (v.on_ground || v.in_water) {
    // The opcode has to be tested before advance() moves on to the next command.
    if (opcodes[current] == op_land) turned = 0;
    advance();
  }
  return true;
}

// =========================================================================== lasting commands

void script::do_stay(vehicle& v) {
  if (broken_holds(v)) return;
  // The first step only sets the switches and zeroes the counters; counting and the limits begin
  // with the following step.
  if (state == 0) {
    v.flaps = v.spoilers = 0;
    v.parking_brake = 1;
    v.engine_on = 0;
    distance = elapsed = 0;
    v.clear_control_state();
    state = 1;
    return;
  }
  count(v);
  engage_targets(v);
  check_until(v, false);
}

// Borrows the until time limit as the timer, so 0.5 minutes becomes 30 seconds and any time limit
// set earlier is overwritten.
void script::start_timer(vehicle& v, float minutes) {
  until_time = minutes * seconds_per_minute;
  distance = elapsed = 0;
  v.clear_control_state();
  state = 1;
}

bool script::timer_done(const vehicle& v) {
  count(v);
  if (elapsed <= until_time) return false;
  // Without this reset the spent timer would remain as a time limit for the next command that
  // calls check_until.
  until_time = 0;
  advance();
  return true;
}

void script::do_wait(vehicle& v) {
  if (broken_holds(v)) return;
  if (state == 0)
    start_timer(v, current_params()[0]);
  else
    timer_done(v);
}

void script::do_thrusters(vehicle& v) {
  if (broken_holds(v)) return;
  if (state == 0) {
    const float* p = current_params();
    v.bow_thruster = p[0];
    v.stern_thruster = p[1];
    v.thrusters_set = 1;
    start_timer(v, p[2]);
  } else if (timer_done(v)) {
    // Only the flag is dropped, on the step the timer runs out; the two thruster values stay as
    // they were.
    v.thrusters_set = 0;
  }
}

// Does not use broken_holds, which would advance as soon as the wreck touched the surface instead
// of waiting for it to come to rest.
void script::do_break(vehicle& v) {
  if (state == 0) {
    if (g_script_vehicle_operations.crash) g_script_vehicle_operations.crash(v, 3);
    state = 1;
    return;
  }
  // The wreck has sunk once it rests.
  if (v.root_element && v.root_element->broken && v.root_element->frozen) advance();
}

void script::do_eject(vehicle& v) {
  if (state == 0) {
    call(g_script_vehicle_operations.eject_pilot, v);
    state = 1;
    return;
  }
  // The ejector goes when the pilot has landed.
  if (!v.ejector) advance();
}

// =========================================================================== one-frame commands

void script::do_refuel(vehicle& v) {
  v.refuel(-1);
  advance();
}

void script::do_repair(vehicle& v) {
  call(g_script_vehicle_operations.reset_physics, v);
  advance();
}

void script::do_lights(vehicle& v) {
  v.cockpit_light = switch_on() ? 1 : 0;
  v.set_lights(true);
  advance();
}

// Takes world coordinates and a heading in radians, and levels pitch and roll. The frame is moved
// separately because the set_position operation is given no coordinates.
void script::place(vehicle& v, float x, float y, float z, float heading, bool airborne) {
  if (v.mass_frame) v.mass_frame->set_position(x, y, z);
  if (g_script_vehicle_operations.set_position) g_script_vehicle_operations.set_position(v, heading, 0, 0, airborne);
  call(g_script_vehicle_operations.clear_replay, v);
}

void script::do_respawn(vehicle& v) {
  call(g_script_vehicle_operations.reset_physics, v);
  const scene_proxie& w = g_scene_proxie;
  const float x = start_x - w.origin_x, y = start_y - w.origin_y, z = start_z - w.origin_z;
  // Starting 15 above the origin over a surface at 3 gives 12, more than 10, so the vehicle
  // respawns flying.
  place(v, x, y, z, start_heading, y - surface_at(x, z) > flying_height);
  advance();
}

bool script::placement_allowed(const vehicle& v, float x, float z, const char* command) {
  const scene_proxie& w = g_scene_proxie;
  // Each move is bounded, a loop of them is not: the sum must still lie on the scenery.
  const double ax = static_cast<double>(x) + w.origin_x, az = static_cast<double>(z) + w.origin_z;
  bool allowed = std::isfinite(ax) && std::isfinite(az) && std::fabs(ax) <= ranges::grid_offset.high &&
                 std::fabs(az) <= ranges::grid_offset.high;
  if (allowed && g_script_world.inside_scenery) allowed = g_script_world.inside_scenery(x, z);
  // The flag silences only repeated messages; later moves are still checked and refused.
  if (!allowed && !placement_refused)
    g_app.log_message("Script %.40s of %.40s: %s to (%.0f, %.0f) lies outside the scenery; the vehicle stays where it is",
                      name, v.name, command, ax, az);
  if (!allowed) placement_refused = true;
  return allowed;
}

void script::do_moveto(vehicle& v) {
  const float* p = current_params();
  float x = 0, z = 0;
  g_scene_proxie.geo_to_world(p[0], p[1], x, z);
  if (placement_allowed(v, x, z, "moveto")) {
    call(g_script_vehicle_operations.reset_physics, v);
    place(v, x, surface_at(x, z), z, p[2] / degrees_per_radian, false);
  }
  // Reached after a refused move as well, so a bad target cannot stall the script.
  advance();
}

void script::do_moveby(vehicle& v) {
  const float* p = current_params();
  // Read before reset_physics runs, so the offsets count from where the vehicle was. Its height is
  // not used: even an aircraft in flight is put on the surface.
  const vec3 at = position_of(v);
  const float x = at.x + p[0], z = at.z + p[1];
  if (placement_allowed(v, x, z, "moveby")) {
    call(g_script_vehicle_operations.reset_physics, v);
    // Set down on the surface but under way: a boat keeps going on its new heading.
    place(v, x, surface_at(x, z), z, p[2] / degrees_per_radian, true);
  }
  advance();
}

void script::do_anchor(vehicle& v) {
  if (switch_on()) {
    v.engine_on = 0;
    call(g_script_vehicle_operations.drop_anchor, v);
  } else {
    v.engine_on = 1;
    call(g_script_vehicle_operations.toggle_dock_or_hook, v);
  }
  advance();
}

void script::do_dock(vehicle& v) {
  const bool on = switch_on();
  v.engine_on = on ? 0 : 1;
  // Written before the call because the operation receives only the vehicle, not the switch.
  v.docked = on ? 1 : 0;
  call(g_script_vehicle_operations.reapply_dock_state, v);
  advance();
}

void script::do_parachute(vehicle& v) {
  v.parachute_deployed = switch_on() ? 1 : 0;
  call(g_script_vehicle_operations.deploy_parachute, v);
  advance();
}

void script::do_animation(vehicle& v) {
  v.animation_on[0] = switch_on() ? 1 : 0;
  advance();
}
