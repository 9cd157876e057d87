// A vehicle script: a small text file of commands ("takeoff", "fly waypoint b", "engage all",
// "land" ...) that makes a vehicle act on its own. The loader turns the file into a list of
// commands, each an opcode with six numbers in the units written in the file; the executor runs
// one step of it each frame.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class text_stream;
class vehicle;

struct script {
  static constexpr int max_commands = 1024;
  static constexpr int max_prints = 64;
  static constexpr int text_size = 128;  // print texts and status texts, terminator included
  static constexpr int name_size = 40;   // the file name, terminator included
  static constexpr int param_count = 6;
  static constexpr std::size_t word_size = 256;  // the longest word and comment remainder, terminator included

  // Opcodes; 0 is none.
  enum opcode : std::uint32_t {
    op_takeoff = 1, op_engage, op_disengage, op_until, op_done, op_navigate, op_bomb, op_land, op_turn,
    op_stay, op_refuel, op_break, op_repair, op_eject, op_lights, op_horn, op_engine, op_restart, op_print,
    op_verbal, op_random, op_respawn, op_anchor, op_dock, op_wait, op_moveto, op_moveby, op_thrusters,
    op_gear, op_parachute, op_animation, op_door, op_fold,
  };
  static constexpr std::uint32_t last_opcode = op_fold;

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

  script() { reset(); }

  // Everything to zero, the first-step flag set.
  void reset();
  // Resets, then reads "scripts\<name>". A name that is not one plain file name of fewer than 40
  // characters is refused (logged); a file that cannot be read leaves the script empty and nameless.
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

  // Replays the commands that set the script's state (engage, disengage, until, done, verbal)
  // up to the command index, passing over the others: the script goes on from there with what
  // the passed part had set, and nothing moves, fires or prints. An index at or below `current`
  // changes nothing.
  void fast_forward(vehicle& v, int position);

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
  void clear_counters() { elapsed = distance = 0, kills = shots = 0; }
  void clear_limits() { until_distance = until_time = until_altitude = until_kills = until_fuel = until_engage = 0; }
  // A switch word: "on" stored 1; "off" (2) and any other word (0) are off.
  bool switch_on() const { return current_params()[0] == 1; }
};
