// vehicle.cfg: one "value [key]" setting a line. The value comes first and is read with the key's
// format; [type] and [engine_type] search their words anywhere before the key. A line holding
// "//" is skipped whole; reading ends after 100 empty lines in a row. [type] sets its type's
// defaults at once, so later lines override them and earlier ones are overridden.
#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;
namespace r = vehicle_files::ranges;

// A longer line is logged and skipped rather than cut, so half a value or key is never taken for a
// whole one. 255 characters still pass, 256 do not.
constexpr std::size_t line_limit = 255;
// Counts empty lines in a row only. Any line with a character in it sets the count back to 0, even
// one that is then skipped as too long or as a comment.
constexpr int empty_line_limit = 100;

// The four helpers below each fill one member pointer and leave the other two null. The format
// says which pointer is set, and parse_vehicle_cfg_line follows it without a null test, so format
// and pointer must stay paired.
constexpr vehicle_key real(const char* key, float vehicle::*field, vf::range limits) {
  return {key, vehicle_key::real, field, nullptr, nullptr, limits};
}
// Without a range the key counts as a flag and takes r::flag; counts such as [num_props] pass
// their own range.
constexpr vehicle_key integer(const char* key, std::int32_t vehicle::*field, vf::range limits = r::flag) {
  return {key, vehicle_key::integer, nullptr, field, nullptr, limits};
}
// Fits only arrays of exactly name_size characters, because the size is part of the member
// pointer's type. The range is a filler: a word is checked by length and not by limits.
constexpr vehicle_key word(const char* key, char (vehicle::*field)[vehicle::name_size]) {
  return {key, vehicle_key::word, nullptr, nullptr, field, r::flag};
}
// The value is looked up in a word list and its code is stored in an integer field, so the range
// is not consulted here either.
constexpr vehicle_key words(const char* key, vehicle_key::format_t format, std::int32_t vehicle::*field) {
  return {key, format, nullptr, field, nullptr, r::flag};
}

using V = vehicle;
// The order of the rows does not matter to the lookup, which compares whole keys. Some keys share
// a field: [body_alt] and [boat_alt], [body_cgy] and [boat_cgy], and [parachute_x], [parachute_y],
// [parachute_z] with the [hook_x] group. If a file holds both names, the later line wins. The
// reader of element files also looks its vehicle keys up here and uses the result unchecked, so
// removing a row or changing its field type can break that reader.
const vehicle_key keys[] = {
    // general
    words("[type]", vehicle_key::type_words, &V::type),
    real("[mass]", &V::mass, r::mass),
    real("[crew_mass]", &V::crew_mass, r::mass),
    real("[water_mass]", &V::water_mass, r::mass),
    word("[pilot_name]", &V::pilot_name),
    word("[eject_name]", &V::eject_name),
    real("[scale_factor]", &V::scale_factor, r::scale),
    real("[auto_pilot_gain]", &V::auto_pilot_gain, r::factor),
    integer("[axis_allied]", &V::side),
    // wing and body aerodynamics
    real("[wing_sur]", &V::wing_sur, r::area),
    real("[wing_span]", &V::wing_span, r::length),
    real("[wing_dihedral]", &V::wing_dihedral, r::angle),
    real("[wing_height]", &V::wing_height, r::height),
    real("[wing_al0]", &V::wing_al0, r::angle),
    real("[wing_alm]", &V::wing_alm, r::angle),
    real("[wing_cla]", &V::wing_cla, r::coefficient),
    real("[wing_cd0]", &V::wing_cd0, r::coefficient),
    real("[wing_cdi]", &V::wing_cdi, r::coefficient),
    real("[cd_flaps]", &V::cd_flaps, r::coefficient),
    real("[al_flaps]", &V::al_flaps, r::angle),
    real("[cd_spoilers]", &V::cd_spoilers, r::coefficient),
    real("[al_spoilers]", &V::al_spoilers, r::angle),
    real("[cd_gear]", &V::cd_gear, r::coefficient),
    real("[body_area]", &V::body_area, r::area),
    real("[body_cd]", &V::body_cd, r::coefficient),
    real("[cockpit_size]", &V::cockpit_size, r::length),
    // water and hull
    real("[thruster_power]", &V::thruster_power, r::factor),
    real("[splash_threshold]", &V::splash_threshold, r::factor),
    real("[splash_scale]", &V::splash_scale, r::factor),
    real("[wave_scale]", &V::wave_scale, r::factor),
    real("[boat_length]", &V::boat_length, r::length),
    real("[boat_alt]", &V::boat_alt, r::height),
    real("[boat_cgy]", &V::boat_cgy, r::height),
    real("[body_alt]", &V::boat_alt, r::height),
    real("[body_cgy]", &V::boat_cgy, r::height),
    real("[hydro_cruise]", &V::hydro_cruise, r::speed),
    real("[hydro_angle]", &V::hydro_angle, r::factor),
    real("[hydro_alt]", &V::hydro_alt, r::height),
    real("[wave_resitance]", &V::wave_resitance, r::factor),
    real("[prop_walk]", &V::prop_walk, r::factor),
    real("[upwind_angle]", &V::upwind_angle, r::angle),
    // sails
    real("[sur_sailb]", &V::sur_sailb, r::area),
    real("[sur_sails]", &V::sur_sails, r::area),
    real("[sur_spin]", &V::sur_spin, r::area),
    real("[clmax_sailb]", &V::clmax_sailb, r::coefficient),
    real("[clmax_sails]", &V::clmax_sails, r::coefficient),
    real("[almax_sailb]", &V::almax_sailb, r::angle),
    real("[almax_sails]", &V::almax_sails, r::angle),
    real("[almin_sailb]", &V::almin_sailb, r::angle),
    real("[almin_sails]", &V::almin_sails, r::angle),
    // placement of figures, camera and attachment points
    real("[pilot_x]", &V::pilot_x, r::position),
    real("[pilot_y]", &V::pilot_y, r::position),
    real("[pilot_z]", &V::pilot_z, r::position),
    real("[pilot_scale]", &V::pilot_scale, r::scale),
    real("[parachute_scale]", &V::parachute_scale, r::scale),
    real("[smoke_scale]", &V::smoke_scale, r::scale),
    real("[camera_x]", &V::camera_x, r::position),
    real("[camera_y]", &V::camera_y, r::position),
    real("[camera_z]", &V::camera_z, r::position),
    real("[wing_x]", &V::wing_x, r::position),
    real("[wing_y]", &V::wing_y, r::position),
    real("[wing_z]", &V::wing_z, r::position),
    real("[cable_x]", &V::cable_x, r::position),
    real("[cable_y]", &V::cable_y, r::position),
    real("[cable_z]", &V::cable_z, r::position),
    real("[hook_x]", &V::hook_x, r::position),
    real("[hook_y]", &V::hook_y, r::position),
    real("[hook_z]", &V::hook_z, r::position),
    real("[parachute_x]", &V::hook_x, r::position),
    real("[parachute_y]", &V::hook_y, r::position),
    real("[parachute_z]", &V::hook_z, r::position),
    // landing gear
    real("[main_gear_x]", &V::main_gear_x, r::position),
    real("[main_gear_y]", &V::main_gear_y, r::position),
    real("[main_gear_z]", &V::main_gear_z, r::position),
    real("[nose_gear_y]", &V::nose_gear_y, r::position),
    real("[nose_gear_z]", &V::nose_gear_z, r::position),
    real("[gear_min_kf]", &V::gear_min_kf, r::coefficient),
    real("[gear_max_kf]", &V::gear_max_kf, r::coefficient),
    integer("[has_skids]", &V::has_skids),
    integer("[has_floats]", &V::has_floats),
    // limits and instruments
    real("[vario_climb]", &V::vario_climb, r::factor),
    real("[vario_sink]", &V::vario_sink, r::factor),
    real("[max_tilt]", &V::max_tilt, r::angle),
    real("[sink_max]", &V::sink_max, r::factor),
    real("[max_temp]", &V::max_temp, r::temperature),
    real("[max_g]", &V::max_g, r::factor),
    real("[min_g]", &V::min_g, r::factor),
    // engine
    integer("[has_engine]", &V::has_engine),
    words("[engine_type]", vehicle_key::engine_words, &V::engine_type),
    real("[fuel_time]", &V::fuel_time, r::duration),
    real("[rpm_max]", &V::rpm_max, r::speed),
    real("[rpm_min]", &V::rpm_min, r::speed),
    real("[motor_hp]", &V::motor_hp, r::power),
    real("[prop_diam]", &V::prop_diam, r::length),
    real("[max_thrust]", &V::max_thrust, r::force),
    real("[max_altitude]", &V::max_altitude, r::altitude),
    integer("[num_props]", &V::num_props, r::count),
    integer("[ccw_left]", &V::ccw_left),
    integer("[ccw_right]", &V::ccw_right),
    integer("[ccw_rotor]", &V::ccw_rotor),
    // equipment flags and model options
    integer("[has_gear]", &V::has_gear),
    integer("[has_flaps]", &V::has_flaps),
    integer("[has_brakes]", &V::has_brakes),
    integer("[has_rcs]", &V::has_rcs),
    integer("[has_vector]", &V::has_vector),
    integer("[has_sails]", &V::has_sails),
    integer("[has_catamaran]", &V::has_catamaran),
    integer("[has_azipods]", &V::has_azipods),
    integer("[is_simple_mesh]", &V::is_simple_mesh),
    integer("[is_full_color]", &V::is_full_color),
    integer("[is_panel_outside]", &V::is_panel_outside),
    integer("[attach_props]", &V::attach_props),
    // panel
    word("[panel_name]", &V::panel_name),
    real("[panel_x]", &V::panel_x, r::position),
    real("[panel_y]", &V::panel_y, r::position),
    real("[panel_z]", &V::panel_z, r::position),
    real("[panel_scale]", &V::panel_scale, r::scale),
    real("[panel_alfa]", &V::panel_alfa, r::angle),
    real("[panel_beta]", &V::panel_beta, r::angle),
    real("[panel_gama]", &V::panel_gama, r::angle),
    // rotor
    integer("[num_blades]", &V::num_blades, r::count),
    real("[rotor_radius]", &V::rotor_radius, r::length),
    real("[rotor_chord]", &V::rotor_chord, r::length),
    real("[rotor_height]", &V::rotor_height, r::height),
    real("[rotor_tilt]", &V::rotor_tilt, r::angle),
    real("[rotor_mass]", &V::rotor_mass, r::mass),
    real("[spool_rpm]", &V::spool_rpm, r::speed),
    real("[rotor_cla]", &V::rotor_cla, r::coefficient),
    real("[rotor_cd0]", &V::rotor_cd0, r::coefficient),
    real("[rotor_cdi]", &V::rotor_cdi, r::coefficient),
    real("[rotor_al0]", &V::rotor_al0, r::angle),
    real("[rotor_alm]", &V::rotor_alm, r::angle),
    // deck, balloon envelope, doors and moving parts
    integer("[has_deck]", &V::has_deck),
    real("[deck_alt]", &V::deck_alt, r::height),
    integer("[hide_water]", &V::hide_water),
    integer("[is_hot_air]", &V::is_hot_air),
    real("[input_rate]", &V::input_rate, r::rate),
    real("[output_rate]", &V::output_rate, r::rate),
    real("[volume]", &V::volume, r::volume),
    real("[doors_angle]", &V::doors_angle, r::angle),
    real("[doors_move]", &V::doors_move, r::factor),
    real("[sweeps_angle]", &V::sweeps_angle, r::angle),
    real("[thrust_angle]", &V::thrust_angle, r::angle),
    real("[steer_angle]", &V::steer_angle, r::angle),
    real("[folds_angle]", &V::folds_angle, r::angle),
    real("[revs_angle]", &V::revs_angle, r::angle),
};

// [type] words in the order they are searched; the first found counts.
constexpr struct {
  // A word that contains another must stand before it, because the search stops at the first hit.
  // "hang_glider" holds "glider" and "autogyro" holds "auto"; with the short words first, an
  // autogyro would be read as a land vehicle.
  const char* word;
  // Stored in vehicle::type, which apply_type_defaults then switches on.
  std::int32_t code;
} type_words[] = {
    {"hang_glider", vehicle_type::hang_glider}, {"para_glider", vehicle_type::para_glider},
    {"ultra_light", vehicle_type::ultra_light}, {"glider", vehicle_type::glider},
    {"airplane", vehicle_type::airplane},       {"trike", vehicle_type::trike},
    {"paraplane", vehicle_type::paraplane},     {"autogyro", vehicle_type::autogyro},
    {"helicopter", vehicle_type::helicopter},   {"auto", vehicle_type::land},
    {"boat", vehicle_type::boat},               {"sub", vehicle_type::sub},
    {"balloon", vehicle_type::balloon},
};

// [engine_type] words in the order they are searched; the last found counts.
constexpr const char* engine_words[] = {"prop", "vpitch", "jet",    "jetab",   "rocket",
                                        "car",  "boat",   "amphib", "waterjet"};

// Overwrites only the fields named in the type's case, and any other field keeps what it had.
// Since it runs in the middle of reading, a [has_engine] line above [type] can be lost while one
// below it holds.
void apply_type_defaults(vehicle& v) {
  switch (v.type) {
    case vehicle_type::hang_glider:
    case vehicle_type::para_glider:
    case vehicle_type::glider:
      // has_engine is not touched for the gliders, so a value set earlier stays in force.
      v.vario_climb = 1;
      v.vario_sink = -3;
      v.engine_type = 0;
      break;
    case vehicle_type::ultra_light:
    case vehicle_type::airplane:
    case vehicle_type::trike:
    case vehicle_type::paraplane:
    case vehicle_type::autogyro:
      v.has_engine = 1;
      v.engine_type = 0;
      break;
    case vehicle_type::helicopter:
      v.has_engine = 1;
      // Unlike the cases above, engine_type is left as it stands.
      break;
    case vehicle_type::balloon:
      v.has_engine = 0;
      v.engine_type = 0;
      break;
    case vehicle_type::land:
      v.boat_cgy = -0.5f;
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      // The number is an index into engine_words, where 5 is "car". Inserting a word before it
      // would change what this default means.
      v.engine_type = 5;
      break;
    case vehicle_type::boat:
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      // Index 6 in engine_words is "boat"; the sub below uses the same entry.
      v.engine_type = 6;
      // The boat's default wing coefficients are set here only; the sub shares the other limits
      // but leaves its wing fields alone.
      v.wing_al0 = 0;
      v.wing_alm = 0.3f;
      v.wing_cd0 = 0.1f;
      v.wing_cdi = 0.1f;
      break;
    case vehicle_type::sub:
      v.sink_max = -25;
      v.max_g = 12;
      v.min_g = -12;
      v.has_engine = 1;
      v.engine_type = 6;
      break;
    default:
      break;
  }
}

}  // namespace

// The span looks into the static table, so it stays valid for the whole run and callers need not
// copy it.
std::span<const vehicle_key> vehicle_keys() { return keys; }

// The key must come with its brackets and in the table's lower case, since the comparison is
// exact. The returned pointer refers to the static table and must not be freed; an unknown key
// gives null.
const vehicle_key* find_vehicle_key(std::string_view key) {
  for (const vehicle_key& k : keys)
    if (key == k.key) return &k;
  return nullptr;
}

// Parses first, then scales, then clamps. The order matters: [scale_factor] may stand anywhere in
// the file, so nothing can be scaled until the last line is read, and the clamp has to see the
// scaled numbers. Fields the file does not name keep the values they had before the call.
bool vehicle::read_vehicle_cfg() {
  const auto path = folder_path("vehicle.cfg");
  if (!path) return false;
  const auto text = vf::read_file(*path);
  if (!text) {
    // The message is meant for a file that cannot be found. If the path does resolve but reading
    // fails, the function returns false without a message of its own.
    if (!g_file_util.resolve(*path)) g_app.log_message("%.200s is missing: the vehicle is not read", path->c_str());
    return false;
  }
  parse_vehicle_cfg(*text);
  apply_scale_factor();
  clamp_settings();
  return true;
}

// Applies the lines in file order and neither scales nor clamps, so a caller that uses it directly
// gets the raw numbers. A bad line costs only itself; reading goes on with the next.
void vehicle::parse_vehicle_cfg(std::string_view text) {
  vf::lines in(text);
  std::string_view line;
  int empty = 0;
  // The count is tested before the next line is fetched, so after the 100th empty line in a row
  // nothing more is taken from the text.
  while (empty < empty_line_limit && in.next(line)) {
    if (line.empty()) {
      ++empty;
      continue;
    }
    empty = 0;
    if (line.size() > line_limit) {
      g_app.log_message("vehicles\\%.40s\\vehicle.cfg: line %d is longer than %zu characters; skipped", name,
                        in.number(), line_limit);
      continue;
    }
    // The marker counts anywhere in the line, so "12 [mass] // note" sets nothing at all.
    if (vf::contains(line, "//")) continue;
    parse_vehicle_cfg_line(line);
  }
}

// Returns 1 when the key was handled and 0 when the line was passed over or refused; a refused
// value leaves its field unchanged. A line without a bracket pair is passed over silently, while
// an unknown key is logged.
int vehicle::parse_vehicle_cfg_line(std::string_view line) {
  // Both searches take the first hit, so only the first key of a line counts.
  const std::size_t open = line.find('['), close = line.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  // Drops whatever follows the key. For "12.5 [mass] dry", open is 5 and close is 10; the line
  // becomes "12.5 [mass]" and the key "[mass]".
  line = line.substr(0, close + 1);
  const std::string_view key = line.substr(open);
  const vehicle_key* k = find_vehicle_key(key);
  if (!k) {
    // A string_view has no terminating zero, which %s needs, so the key is copied, at most 120
    // characters of it.
    const std::string shown(key.substr(0, 120));
    g_app.log_message("Paramter not recognized %s on %s", shown.c_str(), name);
    return 0;
  }
  const std::string_view before = line.substr(0, open);
  // Both refusal helpers return 0, so that a case can log and leave in one statement before it has
  // written to a field.
  auto refuse = [&](const char* why) {
    g_app.log_message("vehicles\\%.40s\\vehicle.cfg: %s %s; the value stays", name, k->key, why);
    return 0;
  };
  auto refuse_number = [&](float v) {
    g_app.log_message("vehicles\\%.40s\\vehicle.cfg: %s %g lies outside %g..%g; the value stays", name, k->key,
                      static_cast<double>(v), static_cast<double>(k->limits.low), static_cast<double>(k->limits.high));
    return 0;
  };
  switch (k->format) {
    case vehicle_key::type_words:
      // If no word matches, the type stays as it was, and the defaults of that present type are
      // applied all the same.
      for (const auto& w : type_words)
        if (vf::contains(before, w.word)) {
          type = w.code;
          break;
        }
      apply_type_defaults(*this);
      return 1;
    case vehicle_key::engine_words:
      // The loop runs on after a hit so that a longer word can overrule a shorter one inside it:
      // "waterjet" first matches "jet" as 2 and ends as 8, and "jetab" ends as 3.
      for (int i = 0; i < static_cast<int>(std::size(engine_words)); ++i)
        if (vf::contains(before, engine_words[i])) engine_type = i;
      return 1;
    case vehicle_key::word: {
      // Only the first word before the key is used, so a name cannot contain a blank.
      std::string_view w;
      vf::tokens(before).next(w);
      if (w.empty()) return refuse("has no name before it");
      char source[80];
      std::snprintf(source, sizeof source, "vehicles\\%.40s\\vehicle.cfg", name);
      // One less than the field size is passed as the length limit, which leaves room for the zero
      // written after the copy. The copy itself has no check of its own.
      if (!vf::name_usable(w, name_size - 1, k->key, source)) return 0;
      char(&field)[name_size] = this->*(k->word_field);
      std::memcpy(field, w.data(), w.size());
      field[w.size()] = '\0';
      return 1;
    }
    case vehicle_key::real: {
      float v = 0;
      if (!vf::leading_float(line, v)) return refuse("has no usable number before it");
      if (!k->limits.holds(v)) return refuse_number(v);
      this->*(k->real_field) = v;
      return 1;
    }
    case vehicle_key::integer: {
      std::int32_t v = 0;
      if (!vf::leading_int(line, v)) return refuse("has no usable whole number before it");
      // The range is kept in floats for both number formats, so the whole number is converted for
      // the test, but the exact integer is what gets stored.
      if (!k->limits.holds(static_cast<float>(v))) return refuse_number(static_cast<float>(v));
      this->*(k->int_field) = v;
      return 1;
    }
  }
  return 0;
}

// Multiplies in place, so it must run once per reading; a second call would scale again. With a
// factor of 0.5, a main_gear_x of 2 becomes 1, and the next call would make it 0.5.
void vehicle::apply_scale_factor() {
  // 0 stands for no scaling. Without this test it would move every listed point to the origin.
  if (scale_factor == 0) return;
  // Positions of the gear, pilot, camera and panel are scaled, and the panel's size with them. The
  // wing, cable and hook positions are not in the list and stay as read.
  for (float* v : {&main_gear_x, &main_gear_y, &main_gear_z, &nose_gear_y, &nose_gear_z, &pilot_x, &pilot_y, &pilot_z,
                   &camera_x, &camera_y, &camera_z, &panel_x, &panel_y, &panel_z, &panel_scale})
    *v *= scale_factor;
}
