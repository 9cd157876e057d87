// A vehicle script: a small text file of commands ("takeoff", "fly waypoint b", "engage all",
// "land" ...) that makes a vehicle act on its own. The loader turns the file into a list of
// commands, each an opcode with six numbers in the units written in the file; the executor runs
// one step of it each frame.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/math.h"

class text_stream;
class vehicle;

// The operations of the vehicle that the script commands call and that belong to other modules
// (crash, repair, placement, ejection, parachute, replay, moorings). They start filled with the
// vehicle's own; tests put recorders in and restore them.
struct script_vehicle_operations {
  std::function<void(vehicle&, float severity)> crash;
  std::function<void(vehicle&)> reset_physics;
  // The attitude after the caller put the body frame in place; airborne keeps the height.
  std::function<void(vehicle&, float heading, float pitch, float roll, bool airborne)> set_position;
  std::function<void(vehicle&)> eject_pilot;
  std::function<void(vehicle&)> deploy_parachute;
  std::function<void(vehicle&)> clear_replay;
  std::function<void(vehicle&)> drop_anchor;
  std::function<void(vehicle&)> toggle_dock_or_hook;
  std::function<void(vehicle&)> reapply_dock_state;
  // The selected station fires (its group with it).
  std::function<void(vehicle&)> fire_weapon;
};
extern script_vehicle_operations g_script_vehicle_operations;

struct script {
  static constexpr int max_commands = 1024;
  static constexpr int max_prints = 64;
  static constexpr int text_size = 128;  // print texts and status texts, terminator included
  static constexpr int name_size = 40;   // the file name, terminator included
  static constexpr int param_count = 6;
  static constexpr std::size_t word_size = 256;  // the longest word and comment remainder, terminator included
  // The units the file speaks in.
  static constexpr float metres_per_nautical_mile = 1852;
  static constexpr float seconds_per_minute = 60;
  static constexpr float feet_per_metre = 3.28084f;
  static constexpr float degrees_per_radian = 57.29578f;

  // Opcodes; 0 is none.
  enum opcode : std::uint32_t {
    op_takeoff = 1, op_engage, op_disengage, op_until, op_done, op_navigate, op_bomb, op_land, op_turn,
    op_stay, op_refuel, op_break, op_repair, op_eject, op_lights, op_horn, op_engine, op_restart, op_print,
    op_verbal, op_random, op_respawn, op_anchor, op_dock, op_wait, op_moveto, op_moveby, op_thrusters,
    op_gear, op_parachute, op_animation, op_door, op_fold,
  };
  static constexpr std::uint32_t last_opcode = op_fold;
  // Navigation kinds (`nav_mode`).
  enum nav_kind : std::int32_t {
    nav_ahead, nav_heading, nav_waypoint, nav_position, nav_origin, nav_airport, nav_enemy, nav_bomb_run,
  };

  std::uint32_t opcodes[max_commands];
  char print_texts[max_prints][text_size];
  float params[max_commands][param_count];
  std::int32_t command_count;
  std::int32_t print_count;
  std::int32_t current;
  char name[name_size];  // relative to "scripts"; empty when no file was loaded
  char status[text_size];
  char shown_status[text_size];
  std::int32_t state;  // 0 not started, 1 running; the landing's legs are 2..6
  bool first_step;
  float start_lon, start_lat;  // degrees
  float start_x, start_y, start_z;  // absolute world metres
  float start_heading;
  bool engage_on;
  std::int32_t engage_who;   // 1 the user's vehicle, 2 any
  std::int32_t engage_kind;  // 1 land, 2 sea, 3 air, 4 all
  float engage_range, fire_range;  // m; a range of 0 is unlimited
  float until_distance, until_time, until_altitude, until_kills, until_fuel, until_engage;
  std::int32_t nav_mode;
  std::int32_t kills, shots;
  float held_heading;
  float set_point;
  float distance, turned, elapsed;
  float target_lon, target_lat;
  float pattern_alt[8], pattern_lon[8], pattern_lat[8];
  bool verbal;
  float last_distance;
  std::int32_t next_shot_time;  // ms
  float own_lon, own_lat;
  float runway_heading;
  float work_x, work_y, work_z;
  bool placement_refused;  // a moveto or moveby was refused (logged once a load)
  bool resumed;  // put back at its command by a load: the command takes up where the vehicle is

  script() { reset(); }

  // Everything to zero, the first-step flag set.
  void reset();
  // Resets, then reads "scripts\<name>". A name that is not one plain file name of fewer than 40
  // characters is refused (logged); a file that cannot be read leaves the script empty and nameless
  // (logged).
  void load(std::string_view file_name);
  // Resets and reads the script from text; `file_name` becomes `name` and names the file in log lines.
  void load_text(std::string_view file_name, const std::string& text);
  // The next word, lower-cased, into `word`; with `pushed_back` set the flag is cleared and the
  // word read before is offered again. A word too long for the word buffer is dropped with the
  // rest of its line (logged).
  void next_word(text_stream& in, std::string& word, bool& pushed_back) const;
  // A number from the start of the word: sign, digits, point and exponent, and nothing else; 0
  // for a word that does not begin with one. "nan", "inf", hexadecimal and a value beyond a
  // float read 0 with a log line.
  float number(std::string_view word) const;

  // One step of the script, once a frame before the automatic pilot's law: the vehicle stays
  // under its automatic pilot, and the current command runs. Fly, turn, stay, random and wait
  // also avoid the ground and wait while the pilot's own avoidance holds. An empty or finished
  // script changes nothing.
  void step(vehicle& v);
  // Ends the current command when an until limit is reached, in the order altitude, distance,
  // time, kills, fuel, engagement; without any limit it ends it unless `keep_going`.
  void check_until(vehicle& v, bool keep_going);

  // Replays the commands that set the script's state (engage, disengage, until, done, verbal)
  // up to the command index, passing over the others: the script goes on from there with what
  // the passed part had set, and nothing moves, fires or prints. An index at or below `current`
  // changes nothing. The command reached is resumed: a landing goes on with the leg the vehicle
  // is found on.
  void fast_forward(vehicle& v, int position);

  // ---- engagement (script_engage.cpp)
  // While engaged, steers at the last vehicle of the scene's table that may be a target, with a
  // lead for its motion, and fires at every target within firing range that the weapons point
  // at. Clears the pursuit mode first.
  void engage_targets(vehicle& v);
  // Drops up to p0 bombs, one from each bomb station, and advances.
  void do_bomb(vehicle& v);

  // ---- manoeuvres (script_navigation.cpp)
  // Fly, go and sail: ahead, on a heading, or to a place (a waypoint, a position, the start, the
  // nearest runway), as a bomb run when a bomb command follows.
  void do_navigate(vehicle& v);
  void do_takeoff(vehicle& v);
  // The landing pattern around the nearest runway: downwind, base, final, flare, roll-out.
  void do_land(vehicle& v);
  void do_turn(vehicle& v);
  void do_random(vehicle& v);
  // An angle brought into [-pi, pi] by one turn at most.
  static float wrap_angle(float a);

  // The commands that set state and advance in the same frame.
  void do_engage(vehicle& v);
  void do_disengage(vehicle& v);
  void do_until(vehicle& v);
  void do_done(vehicle& v);
  void do_verbal(vehicle& v);
  void do_horn(vehicle& v);
  void do_engine(vehicle& v);
  void do_gear(vehicle& v);
  void do_door(vehicle& v);
  void do_fold(vehicle& v);
  // Back to the first command with the engagement, the limits and the counters cleared; the
  // start pose, `first_step`, `verbal` and `turned` stay.
  void do_restart(vehicle& v);
  // Shows its print text on the status line exactly as stored, and speaks it, verbal or not.
  void do_print(vehicle& v);

  // The lasting commands that are no manoeuvre: each starts in its first frame, then counts
  // time and distance until its end.
  void do_stay(vehicle& v);
  void do_wait(vehicle& v);
  void do_thrusters(vehicle& v);
  void do_break(vehicle& v);
  void do_eject(vehicle& v);
  // The commands that act on the vehicle once and advance.
  void do_refuel(vehicle& v);
  void do_repair(vehicle& v);
  void do_lights(vehicle& v);
  void do_respawn(vehicle& v);
  void do_anchor(vehicle& v);
  void do_dock(vehicle& v);
  void do_moveto(vehicle& v);
  void do_moveby(vehicle& v);
  void do_parachute(vehicle& v);
  void do_animation(vehicle& v);

  // With `verbal` on, a changed status goes to the status line as "<vehicle> : <status>" and is
  // spoken.
  void print_status(const vehicle& v);

  // False only when both sides are set and the same: side 0 fights everyone, side 0 included.
  static bool ids_differ(std::int32_t a, std::int32_t b);

  // A runway as the scene's table holds it: east and north in degrees, heading in radians,
  // half-length in metres.
  using runway = std::array<float, 4>;
  // The index of the runway nearest to the place (east distances shrink with the cosine of the
  // latitude), the first of equals; -1 when there is none.
  static int nearest_runway(float east, float north, std::span<const runway> runways);
  // From the vehicle's place in degrees: the target becomes the nearest runway's point and
  // `runway_heading` its direction negated; without runways, the start point and the vehicle's
  // heading.
  void find_nearest_airport(const vehicle& v, float east, float north, std::span<const runway> runways);

 private:
  const float* current_params() const { return params[current]; }
  // The end of the current command: the next one starts in the next frame.
  void advance() { state = 0, ++current; }
  // Time and distance of the frame added to the command's counters.
  void count(const vehicle& v);
  // Wait and thrusters: `until_time` is their own timer, started for the minutes; done (the
  // timer back to 0, advanced) once the time is up.
  void start_timer(vehicle& v, float minutes);
  bool timer_done(const vehicle& v);
  // Where the vehicle's body frame stands in the world; the origin without one.
  static vec3 position_of(const vehicle& v);
  // A broken vehicle's lasting command does nothing in the air and ends once it rests on ground
  // or water; true when the vehicle is broken.
  bool broken_holds(const vehicle& v);
  // `status` = text followed by name, cut to its size.
  void set_status(std::string_view text, std::string_view name = {});
  // Fires at one target from a vehicle on the surface or in the air; true when a station fired.
  bool fire_from_surface(vehicle& v, vehicle& target, float d);
  bool fire_from_air(vehicle& v, vehicle& target, float d, const vec3& aim_point);
  // The nearest runway from the vehicle's place (the scene's table).
  void find_airport(const vehicle& v);
  // The leg of the planned pattern a resumed landing finds the vehicle on, by its height, place
  // and heading; the pattern's first when it is on none.
  int leg_found(const vehicle& v) const;
  // The vehicle put down at (x, z) in the world, on the ground or the water unless `airborne`
  // and more than 10 m above them at height y.
  void place(vehicle& v, float x, float y, float z, float heading, bool keep_height);
  // Whether a command may put the vehicle at (x, z): a number, over the scenery's elevation grid
  // and within a sane distance of the world's origin. A refusal is logged once a load; the
  // vehicle then stays where it is.
  bool placement_allowed(const vehicle& v, float x, float z, const char* command);
  void clear_counters() { elapsed = distance = 0, kills = shots = 0; }
  void clear_limits() { until_distance = until_time = until_altitude = until_kills = until_fuel = until_engage = 0; }
  // A switch word: "on" stored 1; "off" (2) and any other word (0) are off.
  bool switch_on() const { return current_params()[0] == 1; }
};

// What the scene gives the scripts: its vehicles in table order and its runways. Each is empty
// until the scene fills it.
struct script_world {
  std::function<std::span<vehicle* const>()> vehicles;
  std::function<std::span<const script::runway>()> runways;
  // Whether a world point lies over the scenery's elevation grid (empty: no scenery to keep to).
  std::function<bool(float x, float z)> inside_scenery;
};
// Defined with the program's globals, before the scene that fills it: constructed after the scene
// had linked it, it would empty the links.
extern script_world g_script_world;
