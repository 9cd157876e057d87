// The property lines of a vehicle's type group and the user-preferences block of vehicle.cfg.
// Values are read through the vehicle.cfg key table, so a line shows what the reader would set
// and the block holds only keys the reader takes back.
#include "vehicle/files/vehicle_preferences.h"

#include <cstdio>
#include <iterator>

#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;
using row = preference_row;
// Short names keep the tables below readable. A row holds a key, the condition under which it is
// shown and the way its value is printed.
constexpr auto E = row::engine, F = row::flaps, B = row::brakes, S = row::sails, A = row::always;
constexpr auto R2 = row::two_places, R3 = row::three_places, I = row::whole;
// An empty key marks a blank line. each_row passes it on with a null table entry, which
// preference_lines turns into an empty string and preference_block_lines leaves out.
constexpr row gap{"", A, R2};

// Groups of rows that several tables share. They are macros because an array's initializer cannot
// take in the elements of another array.
#define GEAR {"[main_gear_x]", A, R2}, {"[main_gear_y]", A, R2}, {"[main_gear_z]", A, R2}, \
             {"[nose_gear_y]", A, R2}, {"[nose_gear_z]", A, R2}
#define LIMITS {"[min_g]", A, R2}, {"[max_g]", A, R2}, {"[sink_max]", A, R2}, {"[cockpit_size]", A, R2}, \
               {"[auto_pilot_gain]", A, R2}
#define DECK {"[has_deck]", A, I}, {"[hide_water]", A, I}, {"[deck_alt]", A, R2}
#define ENGINE(cond) {"[rpm_max]", cond, R2}, {"[rpm_min]", cond, R2}, {"[motor_hp]", cond, R2}, \
                     {"[prop_diam]", cond, R2}, {"[max_thrust]", cond, R2}, {"[num_props]", cond, I}

// The has_ switches are shown whatever their value, while the rows that depend on them come and
// go. Gaps are unconditional too: with has_flaps and has_brakes both 0, the four rows between two
// gaps vanish and two blank lines follow each other.
constexpr row wing_rows[] = {
    {"[mass]", A, R2}, {"[wing_sur]", A, R2}, {"[wing_cla]", A, R2}, {"[wing_cd0]", A, R2}, {"[wing_cdi]", A, R2},
    {"[wing_al0]", A, R2}, {"[wing_alm]", A, R2}, {"[wing_span]", A, R2}, {"[wing_dihedral]", A, R2}, gap,
    {"[al_flaps]", F, R2}, {"[cd_flaps]", F, R2}, {"[al_spoilers]", B, R2}, {"[cd_spoilers]", B, R2}, gap,
    {"[fuel_time]", E, R2}, ENGINE(E), gap,
    {"[has_engine]", A, I}, {"[has_gear]", A, I}, {"[has_flaps]", A, I}, {"[has_brakes]", A, I},
    {"[has_vector]", A, I}, gap, GEAR, gap, LIMITS, gap, DECK};
constexpr row rotor_rows[] = {
    {"[mass]", A, R2}, {"[body_area]", A, R2}, {"[body_cd]", A, R3}, gap,
    {"[rotor_radius]", A, R2}, {"[rotor_chord]", A, R2}, {"[rotor_mass]", A, R2}, {"[rotor_tilt]", A, R2},
    {"[rotor_height]", A, R2}, {"[num_blades]", A, I}, gap,
    {"[rotor_cla]", A, R2}, {"[rotor_cd0]", A, R2}, {"[rotor_cdi]", A, R2}, {"[rotor_al0]", A, R2},
    {"[rotor_alm]", A, R2}, gap, {"[fuel_time]", E, R2}, ENGINE(E), gap, GEAR, gap, LIMITS, gap, DECK};
// The balloon's gas temperature is no setting of vehicle.cfg: it has no line.
constexpr row balloon_rows[] = {
    {"[mass]", A, R2}, {"[body_area]", A, R2}, {"[body_cd]", A, R3}, gap,
    {"[is_hot_air]", A, I}, {"[volume]", A, R2}, {"[input_rate]", A, R2}, {"[output_rate]", A, R2},
    {"[fuel_time]", A, R2}, gap, ENGINE(E), gap, GEAR, gap, LIMITS, gap, DECK};
// Only three keys of the ENGINE group appear here, so they are spelled out instead of using the
// macro. The same goes for the two keys taken from LIMITS.
constexpr row land_rows[] = {
    {"[mass]", A, R2}, {"[body_area]", A, R2}, {"[body_cd]", A, R3}, {"[body_alt]", A, R2}, {"[body_cgy]", A, R2},
    gap, {"[fuel_time]", E, R2}, {"[rpm_max]", E, R2}, {"[rpm_min]", E, R2}, {"[motor_hp]", E, R2}, gap, GEAR, gap,
    DECK, {"[cockpit_size]", A, R2}, {"[auto_pilot_gain]", A, R2}};
// Boats and subs share this table. The sail rows depend on has_sails and the engine rows on
// has_engine, so a vehicle with both shows both sets.
constexpr row hull_rows[] = {
    {"[mass]", A, R2}, {"[crew_mass]", A, R2}, {"[has_catamaran]", A, I}, {"[has_azipods]", A, I},
    {"[is_simple_mesh]", A, I}, {"[is_full_color]", A, I}, {"[is_panel_outside]", A, I}, {"[attach_props]", A, I},
    {"[thrust_angle]", A, R2}, gap,
    {"[boat_length]", A, R2}, {"[boat_alt]", A, R2}, {"[boat_cgy]", A, R2}, {"[max_tilt]", A, R2},
    {"[body_area]", A, R2}, {"[body_cd]", A, R3},
    {"[sur_sailb]", S, R2}, {"[sur_sails]", S, R2}, {"[sur_spin]", S, R2}, {"[upwind_angle]", S, R3}, gap,
    {"[fuel_time]", E, R2}, {"[rpm_max]", E, R2}, {"[rpm_min]", E, R2}, {"[motor_hp]", E, R2},
    {"[prop_diam]", E, R2}, {"[prop_walk]", E, R3}, gap,
    DECK, {"[cockpit_size]", A, R2}, {"[auto_pilot_gain]", A, R2}, {"[thruster_power]", A, R2},
    {"[splash_threshold]", A, R2}, {"[splash_scale]", A, R2}, {"[wave_scale]", A, R2}, gap,
    {"[hydro_cruise]", A, R3}, {"[hydro_angle]", A, R3}, {"[hydro_alt]", A, R3}};

#undef GEAR
#undef LIMITS
#undef DECK
#undef ENGINE

// Conditions are read from the record at each call, so a changed switch shows in the next list
// built. A condition without a case of its own, such as always, lets the row through.
bool holds(const vehicle& v, row::condition_t c) {
  switch (c) {
    case row::engine: return v.has_engine != 0;
    case row::flaps: return v.has_flaps != 0;
    case row::brakes: return v.has_brakes != 0;
    case row::sails: return v.has_sails != 0;
    default: return true;
  }
}

// The rows the vehicle shows, with the key table's entry of each (null for an empty line).
template <class F>
void each_row(const vehicle& v, F&& f) {
  for (const row& r : preference_rows(v.type)) {
    if (!holds(v, r.condition)) continue;
    if (!*r.key) {
      f(r, nullptr);
      continue;
    }
    // A row whose key the table does not know is passed over without a line, so a new row needs an
    // entry in the key table before it shows.
    if (const vehicle_key* k = find_vehicle_key(r.key)) f(r, k);
  }
}

// A double holds every 32-bit integer exactly, which a float would not above 16777216. An entry
// with neither a real nor an integer field gives 0.
double real_of(const vehicle& v, const vehicle_key& k) {
  if (k.real_field) return static_cast<double>(v.*(k.real_field));
  if (k.int_field) return static_cast<double>(v.*(k.int_field));
  return 0;
}

std::string value_text(const vehicle& v, const row& r, const vehicle_key& k, double value) {
  char text[64];
  // An integer key prints whole even if its row asks for decimals, and its number comes straight
  // from the record, not from value. A real field in a whole row is cut towards zero: 2.7 prints
  // as 2. Otherwise the row sets the decimals: 0.0456 prints as 0.05 with two places and 0.046
  // with three.
  if (r.format == row::whole || k.format == vehicle_key::integer)
    std::snprintf(text, sizeof text, "%d", k.int_field ? v.*(k.int_field) : static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, r.format == row::three_places ? "%4.3f" : "%4.2f", value);
  return text;
}

}  // namespace

// The first test relies on the numeric order of the vehicle types: whatever lies from hang_glider
// to paraplane gets the wing rows. A type that matches no test gets an empty span, so both lists
// built from it are empty. The tables are static, so the span stays valid.
std::span<const preference_row> preference_rows(std::int32_t t) {
  if (t >= vehicle_type::hang_glider && t <= vehicle_type::paraplane) return wing_rows;
  if (t == vehicle_type::autogyro || t == vehicle_type::helicopter) return rotor_rows;
  if (t == vehicle_type::balloon) return balloon_rows;
  if (t == vehicle_type::land) return land_rows;
  if (t == vehicle_type::boat || t == vehicle_type::sub) return hull_rows;
  return {};
}

// Values appear as the record holds them, the gear included, for example "[mass] = 12.50". The
// conversion to model units is made only in preference_block_lines.
std::vector<std::string> preference_lines(const vehicle& v) {
  std::vector<std::string> out;
  each_row(v, [&](const row& r, const vehicle_key* k) {
    if (!k) {
      out.emplace_back();
      return;
    }
    out.push_back(std::string(k->key) + " = " + value_text(v, r, *k, real_of(v, *k)));
  });
  return out;
}

// Each line gives the value first, then two tabs and the key, the reverse of preference_lines.
std::string preference_block_lines(const vehicle& v) {
  // The gear is held in metres about the model's centre; the file holds it in model units.
  const float s = v.scale_factor;
  // Without a model the box counts as zero, so the centre adds nothing and only boat_cgy shifts
  // the gear's height.
  const vec3 low = v.model ? v.model->box_min : vec3{0, 0, 0};
  const vec3 high = v.model ? v.model->box_max : vec3{0, 0, 0};
  const double cy = 0.5 * (static_cast<double>(low.y) + high.y) + v.boat_cgy;
  const double cz = 0.5 * (static_cast<double>(low.z) + high.z);
  std::string out;
  each_row(v, [&](const row& r, const vehicle_key* k) {
    if (!k) return;
    double value = real_of(v, *k);
    // A zero scale cannot be divided by, so the gear values are then written as held. Otherwise,
    // with box heights -1 and 3 and boat_cgy 0, cy is 1, and a main_gear_y of -1.5 at scale 0.5
    // becomes (-1.5 + 1) / 0.5 = -1. The x value has no centre to add.
    if (s != 0) {
      const std::string_view key = k->key;
      if (key == "[main_gear_x]") value = value / s;
      if (key == "[main_gear_y]" || key == "[nose_gear_y]") value = (value + cy) / s;
      if (key == "[main_gear_z]" || key == "[nose_gear_z]") value = (value + cz) / s;
    }
    out += value_text(v, r, *k, value);
    out += "\t\t";
    out += k->key;
    out += '\n';
  });
  return out;
}

namespace {

// Blanks around the header are allowed, but the rest must match exactly, case included. The view
// is a copy, so trimming it leaves the caller's line whole.
bool is_header(std::string_view line) {
  while (!line.empty() && vf::is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && vf::is_blank(line.back())) line.remove_suffix(1);
  return line == preferences_header;
}

// The lines before the block, each ended by a line feed; `rest` the block's lines onwards.
std::string lines_before_block(std::string_view cfg, std::string* rest) {
  std::string out;
  out.reserve(cfg.size() + 64);
  vf::lines in(cfg);
  std::string_view line;
  while (in.next(line)) {
    // Only the line the program writes opens the block; a user's comment naming the words stays.
    if (is_header(line)) {
      // The block runs from its header to the end of the text. With a null rest all of that is
      // dropped; otherwise it is kept, each line ended by a plain line feed.
      if (rest) {
        *rest = line;
        *rest += '\n';
        while (in.next(line)) {
          rest->append(line);
          *rest += '\n';
        }
      }
      break;
    }
    // A carriage return left at a line's end means nothing to the reader: the line is written
    // back without it, so that a second rewrite gives the same bytes.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line);
    // A last line without a line feed gains one here, so text added afterwards starts on its own
    // line.
    out += '\n';
  }
  return out;
}

}  // namespace

// An old block is cut off before the new one is added, so repeated saves replace it and do not
// pile up. With with_block false the result is the settings alone.
std::string user_preferences_text(std::string_view cfg, bool with_block, std::string_view value_lines) {
  std::string out = lines_before_block(cfg, nullptr);
  if (!with_block) return out;
  out.append(preferences_header);
  out += "\n\n";
  out.append(value_lines);
  return out;
}

// New lines must go above the header, since user_preferences_text discards what stands below it.
// They get a line feed before and after, which makes a blank line above them and ends a last line
// that has none. Without a block, rest stays empty and they land at the end.
std::string insert_before_preferences(std::string_view cfg, std::string_view lines) {
  std::string rest;
  std::string out = lines_before_block(cfg, &rest);
  out += '\n';
  out.append(lines);
  out += '\n';
  out += rest;
  return out;
}
