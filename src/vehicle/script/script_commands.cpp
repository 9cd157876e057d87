// The script commands that set the script's state and advance at once, and the fast-forward that
// replays them when a saved situation puts a script back at its command.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/speech.h"
#include "platform/clock.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

// Ranges arrive in nautical miles and are kept in metres, so 2 becomes 3704. Clearing the pursuit
// mode drops any earlier pursuit until engage_targets picks a target under the new settings.
void script::do_engage(vehicle& v) {
  const float* p = current_params();
  v.engage_mode = 0;
  engage_on = true;
  engage_who = static_cast<std::int32_t>(p[0]);
  engage_kind = static_cast<std::int32_t>(p[1]);
  engage_range = p[2] * metres_per_nautical_mile;
  fire_range = p[3] * metres_per_nautical_mile;
  ++current;
}

// Stations are selected by index plus one, so 0 here means none is selected.
void script::do_disengage(vehicle& v) {
  v.station_selected = 0;
  v.engage_mode = 0;
  engage_on = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  ++current;
}

// Each command sets one limit and leaves the others standing, so several in a row add up. Kind 3
// with 3000 feet stores about 914.4 m; an unknown kind sets no limit but still clears the
// counters.
void script::do_until(vehicle&) {
  const float* p = current_params();
  switch (static_cast<int>(p[0])) {
    case 1: until_distance = p[1] * metres_per_nautical_mile; break;
    case 2: until_time = p[1] * seconds_per_minute; break;
    case 3: until_altitude = p[1] / feet_per_metre; break;
    case 4: until_kills = p[1]; break;
    case 5: until_fuel = p[1]; break;
    case 6: until_engage = p[1]; break;
    default: break;
  }
  clear_counters();
  ++current;
}

// The engagement settings stay: with engage_on still set, engage_targets can start a new pursuit.
void script::do_done(vehicle& v) {
  v.engage_mode = 0;
  clear_limits();
  clear_counters();
  ++current;
}

void script::do_verbal(vehicle&) {
  verbal = switch_on();
  ++current;
}

void script::do_horn(vehicle& v) {
  v.horn_until = platform::tick_after(g_scene_proxie.now_ms, 1000);
  v.horn_on = 1;
  ++current;
}

void script::do_engine(vehicle& v) {
  v.engine_on = switch_on();
  ++current;
}

void script::do_gear(vehicle& v) {
  v.gear_down = switch_on();
  ++current;
}

void script::do_door(vehicle& v) {
  v.doors_open = v.pdoors_open = switch_on();
  ++current;
}

void script::do_fold(vehicle& v) {
  v.folding_on = v.sweeps_open = switch_on();
  ++current;
}

void script::do_restart(vehicle&) {
  // The index goes to 0 instead of one further, and state with it, so the first command starts
  // afresh.
  state = current = 0;
  start_lon = start_lat = 0;
  engage_on = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  clear_limits();
  nav_mode = kills = shots = 0;
  held_heading = set_point = distance = elapsed = 0;
  target_lon = target_lat = 0;
}

void script::do_print(vehicle& v) {
  // The text is the user's own: shown as it stands, never used as a format.
  const int slot = static_cast<int>(current_params()[0]);
  // Checked against print_count, so a slot that was never filled gives an empty text.
  const char* text = slot >= 0 && slot < print_count ? print_texts[slot] : "";
  g_scene_proxie.status_text = text;
  g_speech.speak(text, speaker::of(&v));
  ++current;
}

void script::print_status(const vehicle& v) {
  // A status held over many frames is announced once, because shown_status remembers it.
  if (!verbal || std::strncmp(status, shown_status, text_size) == 0) return;
  // The precisions bound the reads, so a name filling its whole array needs no terminator.
  char line[scene_proxie::message_width];
  // Cut to the status line's width.
  if (std::snprintf(line, sizeof line, "%.*s : %.*s", static_cast<int>(sizeof v.name), v.name, text_size, status) < 0)
    line[0] = 0;
  g_scene_proxie.status_text = line;
  g_speech.speak(line, speaker::of(&v));
  std::memcpy(shown_status, status, text_size);
}

void script::fast_forward(vehicle& v, int position) {
  const int end = std::min(position, command_count);
  while (current < end) {
    switch (opcodes[current]) {
      case op_engage: do_engage(v); break;
      case op_disengage: do_disengage(v); break;
      case op_until: do_until(v); break;
      case op_done: do_done(v); break;
      case op_verbal: do_verbal(v); break;
      // Restart must be passed over here too: run, it would set current back to 0 and the loop
      // would never end.
      default: ++current; break;
    }
  }
  // Set even when the loop had nothing to pass, as with position 0.
  resumed = true;
}
