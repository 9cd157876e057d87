// elements.cfg and the element files of components: one block of "value [key]" lines per element,
// opened by an "[element]" line whose value names the element and chooses its kind. The tree has
// at most three levels: the root, the frames and other elements under it, and the elements of a
// frame, which an "end" block closes. The same files carry vehicle keys that place a component's
// panel, pilot figure and camera, and the flame keys.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/files/element_keys.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

// Kept outside the parser and not reset by it, so each flame takes the latest values read, even
// ones from an earlier element file, until a line replaces them.
element_flame_settings g_element_flame_settings;

namespace {

namespace vf = vehicle_files;
namespace r = vehicle_files::ranges;

// Handed to the line reader, which gets the source name as well.
constexpr std::size_t line_limit = 255;
// Applies to the value and to the key separately, before either is copied into a string.
constexpr std::size_t token_limit = 119;

// Kind words in the order they are searched; the first found counts, none means "end".
constexpr struct {
  // Searched inside the whole value, which is also the element's name, so a name with two kind
  // words gets the kind that stands first here: "hook_cable" becomes a cable and "wing_motor" a
  // wing.
  const char* word;
  std::int32_t kind;
} kind_words[] = {
    {"end", element_kind::none},        {"body", element_kind::body},     {"point", element_kind::point},
    {"wheel", element_kind::wheel},     {"bumper", element_kind::bumper}, {"wing", element_kind::wing},
    {"drag", element_kind::drag},       {"motor", element_kind::motor},   {"frame", element_kind::frame},
    {"cable", element_kind::cable},     {"hook", element_kind::hook},     {"mrotor", element_kind::mrotor},
    {"trotor", element_kind::trotor},   {"balloon", element_kind::balloon}, {"mass", element_kind::mass},
};

// The vehicle keys an element file may hold, with their format there.
enum class vehicle_key_format { real, flag, integer, name };
// Each key must also be in the table of vehicle.cfg with a matching field: name needs a word
// field, real a float, flag and integer a 32-bit integer. The parser follows that pointer without
// a test.
constexpr struct {
  const char* key;
  vehicle_key_format format;
} element_file_vehicle_keys[] = {
    {"[panel_name]", vehicle_key_format::name},  {"[panel_x]", vehicle_key_format::real},
    {"[panel_y]", vehicle_key_format::real},     {"[panel_z]", vehicle_key_format::real},
    {"[panel_scale]", vehicle_key_format::real}, {"[panel_alfa]", vehicle_key_format::real},
    {"[panel_beta]", vehicle_key_format::real},  {"[panel_gama]", vehicle_key_format::real},
    {"[pilot_name]", vehicle_key_format::name},  {"[pilot_x]", vehicle_key_format::real},
    {"[pilot_y]", vehicle_key_format::real},     {"[pilot_z]", vehicle_key_format::real},
    {"[pilot_scale]", vehicle_key_format::real}, {"[parachute_scale]", vehicle_key_format::real},
    {"[camera_x]", vehicle_key_format::real},    {"[camera_y]", vehicle_key_format::real},
    {"[camera_z]", vehicle_key_format::real},    {"[has_rcs]", vehicle_key_format::flag},
    {"[auto_pilot_gain]", vehicle_key_format::real}, {"[upwind_angle]", vehicle_key_format::real},
    {"[vario_climb]", vehicle_key_format::real}, {"[vario_sink]", vehicle_key_format::real},
    {"[sink_max]", vehicle_key_format::real},    {"[max_tilt]", vehicle_key_format::real},
    {"[max_temp]", vehicle_key_format::real},    {"[max_g]", vehicle_key_format::real},
    {"[min_g]", vehicle_key_format::real},       {"[has_deck]", vehicle_key_format::integer},
    {"[deck_alt]", vehicle_key_format::real},    {"[hide_water]", vehicle_key_format::integer},
};

// Ranges of the reader's flame settings.
constexpr vf::range flame_diameter{0, 1000};
// The low limit also keeps a temperature read from a file from being 0 when the flame level is
// divided by it.
constexpr vf::range flame_temperature{1, 100000};  // K; 0 K or below makes no flame
constexpr vf::range flame_offset{-10000, 10000};

// The kind chosen by an "[element]" value.
std::int32_t kind_of(std::string_view value) {
  for (const auto& k : kind_words)
    if (vf::contains(value, k.word)) return k.kind;
  return element_kind::none;
}

// One reading of a file: its name for the log and the number of the line at hand.
struct reading {
  // Not owned: the text must outlive the parse.
  const char* source;
  // Set again for each line, so that messages raised in the helpers point at the right place.
  int line = 0;
};

// A number value of a key line (see vehicle_files::key_number); a value that begins with no
// number reads as 0 and says so.
bool value_number(const reading& at, std::string_view key, std::string_view value, vf::range limits, float& out) {
  char where[240];
  // Large enough for 200 characters of the source, " line " and the longest int, 11 characters
  // with its sign: 217 and the terminating zero.
  std::snprintf(where, sizeof where, "%.200s line %d", at.source, at.line);
  float v = 0;
  if (!vf::leading_float(value, v) && !vf::spoilt_number(value))
    g_app.log_message("%s: %.*s has no number; read as 0", where, static_cast<int>(key.size()), key.data());
  return vf::key_number(value, key, limits, where, out);
}

// Motor and control keys are chosen by words, and a value with no known word leaves the element's
// earlier choice. The others go through the number check first, since set_element_key tests no
// limits.
void apply_element_key(const reading& at, const element_key& k, element& e, std::string_view value) {
  if (k.format == element_key::motor) {
    if (const std::int32_t m = motor_type_in(value); m >= 0) e.motor_type = m;
    return;
  }
  if (k.format == element_key::control) {
    if (const std::int32_t c = control_in(value); c >= 0) e.control = c;
    return;
  }
  float v = 0;
  if (value_number(at, k.key, value, k.limits, v)) set_element_key(k, e, v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

bool vehicle::read_elements_cfg(const char* path) {
  std::string file;
  if (path) {
    file = path;
  } else if (const auto own = folder_path("elements.cfg")) {
    file = *own;
  } else {
    return false;
  }
  const auto text = vf::read_file(file);
  if (!text) return false;
  return parse_elements_cfg(*text, file.c_str());
}

// Adds to the tree the vehicle already has. root_element, frame_element and the element list are
// members and are not cleared here, so several files can build one vehicle; delete_elements starts
// it afresh. The result is false only when there is still no body after the whole text.
bool vehicle::parse_elements_cfg(std::string_view text, const char* source) {
  reading at{source ? source : "elements"};
  vf::setting_lines in(text, line_limit, at.source);
  std::string_view line;
  while (in.next(line)) {
    at.line = in.number();
    std::string_view value_token, key_token;
    vf::split_two(line, value_token, key_token);
    if (value_token.size() > token_limit || key_token.size() > token_limit) {
      g_app.log_message("%.200s line %d: a word longer than %zu characters; skipped", at.source, at.line, token_limit);
      continue;
    }
    // Lower case on both sides makes keys and kind words independent of case. Element names and
    // the panel and pilot names are stored in lower case as a result.
    const std::string value = vf::lower(value_token), key = vf::lower(key_token);

    if (key == "[element]") {
      // Guards the fixed array: every element made below takes one slot. It leaves the loop and
      // not the function, so the steps after the loop still run for what was read.
      if (element_count >= max_elements) {
        g_app.log_message("%.200s line %d: more than %d elements; the rest of the file is not read", at.source,
                          at.line, max_elements);
        break;
      }
      const std::int32_t kind = kind_of(value);
      element* made = nullptr;
      if (kind == element_kind::body) {
        // The first body becomes the root and takes slot 0. A later body block reuses that root,
        // only renaming it and adding no entry to the list.
        if (!root_element) {
          root_element = new element;
          elements[element_count++] = root_element;
        }
        root_element->kind = element_kind::body;
        std::snprintf(root_element->name, sizeof root_element->name, "%s", value.c_str());
      } else if (!root_element) {
        continue;  // no element before the body
      } else if (kind == element_kind::frame) {
        // A frame always hangs under the root, even while another frame is open, which keeps the
        // tree to three levels.
        made = root_element->add_child(kind, value.c_str());
        frame_element = made;
      } else if (kind == element_kind::none) {
        frame_element = nullptr;
      } else {
        // While a frame is open new elements become its children, otherwise the root's.
        made = (frame_element ? frame_element : root_element)->add_child(kind, value.c_str());
      }
      if (made) {
        // The element has no position from the file yet; its [x], [y] and [z] lines follow. The
        // root is updated once more at the end for that reason.
        made->update_world();
        elements[element_count++] = made;
      }
      continue;
    }
    // Key lines before the first element are dropped, and that includes the vehicle and flame
    // keys.
    if (element_count == 0) continue;
    // Keys belong to the element added last, so a block's lines must follow its [element] line
    // directly.
    element& target = *elements[element_count - 1];

    // The three groups of keys are tried one after another, and a key found in none of them is
    // ignored without a message.
    for (const element_key& k : element_keys())
      if (key == k.key) apply_element_key(at, k, target, value);

    for (const auto& vk : element_file_vehicle_keys) {
      if (key != vk.key) continue;
      // Supplies both the field and the limits, so a value is held to the same range here as in
      // vehicle.cfg.
      const vehicle_key* k = find_vehicle_key(vk.key);
      if (vk.format == vehicle_key_format::name) {
        if (!vf::name_usable(value, name_size - 1, vk.key, at.source)) continue;
        char(&field)[name_size] = this->*(k->word_field);
        // The pending mark set after the copy records that the name came from an element file.
        std::snprintf(field, sizeof field, "%s", value.c_str());
        (key == "[panel_name]" ? panel_name_pending : pilot_name_pending) = 1;
        continue;
      }
      float v = 0;
      if (!value_number(at, vk.key, value, k->limits, v)) continue;
      // A flag turns any value above 0 into 1, while an integer drops the fraction: 1.9 is stored
      // as 1.
      if (vk.format == vehicle_key_format::real)
        this->*(k->real_field) = v;
      else if (vk.format == vehicle_key_format::flag)
        this->*(k->int_field) = v > 0 ? 1 : 0;
      else
        this->*(k->int_field) = static_cast<std::int32_t>(v);
    }

    element_flame_settings& flame = g_element_flame_settings;
    float v = 0;
    if (key == "[flame_diam]" && value_number(at, key, value, flame_diameter, v)) flame.diameter = v;
    if (key == "[flame_temp]" && value_number(at, key, value, flame_temperature, v)) flame.temperature = v;
    if (key == "[flame_smoke]" && value_number(at, key, value, vf::ranges::flag, v)) flame.smoke = v;
    if (key == "[flame_offset]" && value_number(at, key, value, flame_offset, v)) flame.offset = v;
    // The other flame keys only store settings; this one makes the flame, so it has to come after
    // them in the file. Nothing happens for a value of 0, a full list, a vehicle without
    // smoke_frame or an effects hook that is not set.
    if (key == "[flame_active]" && value_number(at, key, value, vf::ranges::flag, v) && v != 0 &&
        flame_count < max_effects && smoke_frame && g_vehicle_effects.make_flame) {
      flame_request f;
      f.diameter = flame.diameter;
      f.trail = flame.smoke > 0;
      // The level falls as the temperature rises: 1449 gives 1 and 2898 gives 0.5.
      f.level = 0.5f * 2898 / flame.temperature;
      f.offset = flame.offset;
      // A null result takes no slot, so flames holds only real nodes up to flame_count.
      if (frame* node = g_vehicle_effects.make_flame(*smoke_frame, f)) {
        // Copies the element's placement as read so far. Position lines that come after
        // [flame_active] in the block no longer move this flame.
        node->local = target.local;
        node->update_world();
        flame_component[flame_count] = 0;
        flames[flame_count++] = node;
      }
    }
  }

  // A list that filled up still gets its classification and its tow and hook points.
  classify_elements();
  // No body in this file or in an earlier one: there is nothing to hang the tow and hook points
  // on.
  if (!root_element) return false;
  // The points an earlier file of this vehicle added are found again (they are not in the list),
  // so that each component file does not add another pair.
  for (element* e = root_element->first_child; e && (!tow_element || !hook_element); e = e->next_sibling) {
    // Mooring lines are cables too, but never the tow point.
    if (e->generated || std::find(elements, elements + element_count, e) != elements + element_count) continue;
    if (!tow_element && e->kind == element_kind::cable) tow_element = e;
    if (!hook_element && e->kind == element_kind::hook) hook_element = e;
  }
  // The fallback position comes from the vehicle's cable fields, so those must be read before the
  // elements. The new point is a child of the root but does not enter the list, which is why the
  // loop above can tell it from elements read from a file.
  if (!tow_element) tow_element = root_element->add_point(cable_x, cable_y, cable_z, element_kind::cable, "tow_cable");
  if (!hook_element)
    hook_element = root_element->add_point(hook_x, hook_y, hook_z, element_kind::hook, "hook_cable");
  // Comes last, after all positions are read and both points exist.
  root_element->update_world();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Value, tab, key: the same order in which the parser splits a line.
void write_line(std::string& out, const std::string& value, const char* key) {
  out += value;
  out += '\t';
  out += key;
  out += '\n';
}
void write_number(std::string& out, float v, const char* key) { write_line(out, vf::number_text(v), key); }

// Angles within 0.01 of zero are left out, so reading back leaves them at the new element's own
// values. The sign of alfa is turned because set_element_key turns it on reading: a 5 in the file
// is held as -5 and written as 5 again.
void write_angles(std::string& out, const element& e) {
  if (std::fabs(-e.alfa) > 0.01f) write_number(out, -e.alfa, "[alfa]");
  if (std::fabs(e.beta) > 0.01f) write_number(out, e.beta, "[beta]");
  if (std::fabs(e.gama) > 0.01f) write_number(out, e.gama, "[gama]");
}

// The position is the last row of the local matrix, the same three cells that the [x], [y] and [z]
// keys set.
void write_position(std::string& out, const element& e) {
  write_number(out, e.local.m[3][0], "[x]");
  write_number(out, e.local.m[3][1], "[y]");
  write_number(out, e.local.m[3][2], "[z]");
}

// One element's block; false for an element that has none.
bool write_block(std::string& out, const element& e) {
  if (e.kind < 0 || e.kind >= static_cast<std::int32_t>(std::size(element_kind_words))) return false;
  // The kind word is written, not the element's name, so a name given in the file is not carried
  // into the saved text.
  write_line(out, element_kind_words[e.kind], "[element]");
  // Cleared by the kinds that have no control: body, bumper, cable, hook and mass.
  bool control_line = true;
  switch (e.kind) {
    case element_kind::body:
      write_number(out, e.mass, "[mass]");
      write_number(out, e.i_xx, "[i_xx]");
      write_number(out, e.i_yy, "[i_yy]");
      write_number(out, e.i_zz, "[i_zz]");
      write_number(out, e.dx, "[dx]");
      write_number(out, e.dy, "[dy]");
      write_number(out, e.dz, "[dz]");
      control_line = false;
      break;
    case element_kind::point:
    case element_kind::wheel:
      write_position(out, e);
      write_number(out, e.kt, "[kt]");
      write_number(out, e.kd, "[kd]");
      write_number(out, e.kf, "[kf]");
      write_number(out, e.kw, "[kw]");
      write_number(out, e.wkt, "[wkt]");
      write_number(out, e.wkd, "[wkd]");
      write_number(out, e.wkf, "[wkf]");
      write_number(out, e.wkw, "[wkw]");
      write_number(out, e.max_thrust, "[max_thrust]");
      write_number(out, e.max_float, "[max_float]");
      write_number(out, e.max_land, "[max_land]");
      write_number(out, e.radius, "[radius]");
      break;
    case element_kind::bumper:
      write_position(out, e);
      write_angles(out, e);
      // Written only when set; a missing line leaves the flag as the new element has it.
      if (e.full_bumper) write_line(out, "1", "[full_bumper]");
      write_number(out, e.max_thrust, "[max_thrust]");
      write_number(out, e.max_land, "[max_land]");
      control_line = false;
      break;
    case element_kind::wing:
      write_position(out, e);
      write_angles(out, e);
      if (e.positive_cl) write_line(out, "1", "[positive_cl]");
      if (e.is_hydro) write_line(out, "1", "[is_hydro]");
      write_number(out, e.wing_sur, "[wing_sur]");
      write_number(out, e.wing_cla, "[wing_cla]");
      write_number(out, e.wing_cd0, "[wing_cd0]");
      write_number(out, e.wing_cdi, "[wing_cdi]");
      write_number(out, e.wing_al0, "[wing_al0]");
      write_number(out, e.wing_alm, "[wing_alm]");
      if (e.prop_wash > 0) write_number(out, e.prop_wash, "[prop_wash]");
      break;
    case element_kind::drag:
      write_position(out, e);
      write_number(out, e.wing_sur, "[wing_sur]");
      write_number(out, e.wing_cd0, "[wing_cd0]");
      break;
    case element_kind::motor: {
      // A type outside the table is written as its first word instead of being used as an index.
      const bool known = e.motor_type >= 0 && e.motor_type < static_cast<std::int32_t>(std::size(motor_words));
      write_line(out, known ? motor_words[e.motor_type] : motor_words[0], "[motor_type]");
      write_position(out, e);
      write_angles(out, e);
      write_number(out, e.fuel_time, "[fuel_time]");
      write_number(out, e.rpm_max, "[rpm_max]");
      write_number(out, e.rpm_min, "[rpm_min]");
      write_number(out, e.motor_hp, "[motor_hp]");
      write_number(out, e.prop_diam, "[prop_diam]");
      write_number(out, e.max_thrust, "[max_thrust]");
      write_line(out, std::to_string(e.num_props), "[num_props]");
      if (e.prop_wash > 0) write_number(out, e.prop_wash, "[prop_wash]");
      break;
    }
    case element_kind::trotor:
      write_position(out, e);
      write_angles(out, e);
      write_line(out, std::to_string(e.num_blades), "[num_blades]");
      write_number(out, e.c_blade, "[c_blade]");
      write_number(out, e.r_blade, "[r_blade]");
      write_number(out, e.wing_cla, "[wing_cla]");
      write_number(out, e.wing_al0, "[wing_al0]");
      break;
    case element_kind::frame:
      write_position(out, e);
      write_angles(out, e);
      break;
    case element_kind::cable:
    case element_kind::hook:
      write_position(out, e);
      control_line = false;
      break;
    case element_kind::mrotor:
      write_position(out, e);
      write_angles(out, e);
      write_line(out, std::to_string(e.num_blades), "[num_blades]");
      write_number(out, e.i_yy, "[i_yy]");
      write_number(out, e.c_blade, "[c_blade]");
      write_number(out, e.r_blade, "[r_blade]");
      write_number(out, e.wing_cla, "[wing_cla]");
      write_number(out, e.wing_al0, "[wing_al0]");
      write_number(out, e.wing_cd0, "[wing_cd0]");
      write_number(out, e.wing_cdi, "[wing_cdi]");
      // The rotor's flags are written in both states, so a 0 is stated in the file and does not
      // depend on a default.
      write_line(out, e.rotor_powered ? "1" : "0", "[rotor_powered]");
      write_line(out, e.rotor_ccw ? "1" : "0", "[rotor_ccw]");
      write_number(out, e.fuel_time, "[fuel_time]");
      write_number(out, e.motor_hp, "[motor_hp]");
      write_number(out, e.max_altitude, "[max_altitude]");
      break;
    case element_kind::balloon:
      write_position(out, e);
      write_number(out, e.wing_sur, "[wing_sur]");
      write_number(out, e.wing_cd0, "[wing_cd0]");
      write_number(out, e.temp_gas, "[temp_gas]");
      write_number(out, e.volume, "[volume]");
      write_number(out, e.input_rate, "[input_rate]");
      write_number(out, e.output_rate, "[output_rate]");
      write_line(out, e.is_hot_air ? "1" : "0", "[is_hot_air]");
      write_number(out, e.fuel_left, "[fuel_left]");
      break;
    case element_kind::mass:
      write_position(out, e);
      write_number(out, e.mass, "[mass]");
      control_line = false;
      break;
    default:
      break;
  }
  // The range test keeps the index inside the coded controls; for control_code::none no line is
  // written.
  if (control_line && e.control >= 0 && e.control < control_code::none)
    write_line(out, control_words[e.control], "[control]");
  out += '\n';
  return true;
}

// The blocks of a sibling chain and their subtrees, in pre-order; a frame's children are followed
// by an "end" block before the root's next child.
void write_chain(std::string& out, const element* e, const element* root, bool& pending_end) {
  for (; e; e = e->next_sibling) {
    if (e->generated) continue;  // nor its subtree
    if (pending_end && e->parent == root) {
      out += "end\t[element]\n\n";
      pending_end = false;
    }
    write_block(out, *e);
    if (e->kind == element_kind::frame) pending_end = true;
    write_chain(out, e->first_child, root, pending_end);
  }
}

}  // namespace

// Not a plain getter: when all three gear elements exist, their heights are first taken over from
// the vehicle's gear settings, which changes the tree. Only the local matrices change here.
// Without a root the text is empty.
std::string vehicle::elements_cfg_text() {
  if (!root_element) return {};
  if (gear_left && gear_right && gear_nose) {
    gear_left->local.m[3][1] = main_gear_y;
    gear_right->local.m[3][1] = main_gear_y;
    gear_nose->local.m[3][1] = nose_gear_y;
  }
  std::string out;
  bool pending_end = false;
  write_chain(out, root_element, root_element, pending_end);
  return out;
}

// The root is tested first so that a vehicle without elements does not replace its file with an
// empty one.
bool vehicle::write_elements_cfg() {
  if (!root_element) return false;
  const auto path = folder_path("elements.cfg");
  return path && vf::write_file(*path, elements_cfg_text());
}

// ---------------------------------------------------------------------------------------------
// Deleting

namespace {

// Every reference the vehicle keeps to an element, but the list.
template <class F>
void for_each_element_reference(vehicle& v, F f) {
  for (element** slot :
       {&v.root_element, &v.gear_left, &v.gear_right, &v.gear_nose, &v.gear_nose2, &v.frame_element, &v.wing_left,
        &v.wing_right, &v.horiz_stab, &v.vert_stab, &v.horiz_body, &v.vert_body, &v.vert_stab2, &v.horiz_body2,
        &v.vert_body2, &v.engine1, &v.engine2, &v.engine3, &v.main_rotor, &v.tail_rotor, &v.tow_element,
        &v.hook_element, &v.main_sail_element, &v.jib_element, &v.spinnaker_element, &v.main_chute,
        &v.crew_mass_element})
    f(*slot);
  for (element*& cable : v.dock_cables) f(cable);
  for (element*& wheel : v.wheel_part_elements) f(wheel);
}

}  // namespace

// Slot 0 holds the root, which cannot be removed this way; an index outside the list is ignored
// too.
void vehicle::delete_selected_element() {
  if (selected_element < 1 || selected_element >= std::min(element_count, max_elements)) return;
  element* e = elements[selected_element];
  if (!e || e == root_element) return;
  // Must come before the deletion, while the pointer still identifies a live element.
  forget_element(e);
  // Its children, if any, move up to its parent: nothing it held is lost.
  delete_element(e);
  // Closes the gap so the list stays dense. With 5 elements and number 2 selected, 3 and 4 move to
  // 2 and 3, the count becomes 4 and slot 4 is cleared. The selected number is left alone and so
  // means the element that moved up.
  std::copy(elements + selected_element + 1, elements + element_count, elements + selected_element);
  elements[--element_count] = nullptr;
  // Runs on the shortened list, after the references to the deleted element have been cleared.
  classify_elements();
}

// Only compares addresses and never looks into the element. The list is not touched; the caller
// has to take the entry out.
void vehicle::forget_element(const element* e) {
  for_each_element_reference(*this, [e](element*& ref) {
    if (ref == e) ref = nullptr;
  });
  if (g_cockpit_links.picked_element == e) g_cockpit_links.picked_element = nullptr;
}

void vehicle::delete_elements() {
  // The element editor's pick must not outlive the tree.
  element*& picked = g_cockpit_links.picked_element;
  // Asks the picked element for its root, so it must run while the tree still exists. A pick in
  // another vehicle's tree is kept.
  if (picked && root_element && picked->get_root() == root_element) picked = nullptr;
  // Deleting null is allowed, so a vehicle without elements needs no test. From here until the
  // next line the role pointers refer to freed memory and must not be followed.
  delete root_element;  // with its whole tree
  for_each_element_reference(*this, [](element*& ref) { ref = nullptr; });
  // With the count at 0 and root_element null, the next body block creates a new root in slot 0.
  selected_element = element_count = 0;
  std::fill(std::begin(elements), std::end(elements), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The key table

namespace {

// no_zero marks quantities for which 0 is not a usable value: mass, the inertias, rpm_max and
// prop_diam. It is only recorded in the row; set_element_key does not test it.
constexpr element_key real(const char* key, float element::*f, vf::range limits, bool no_zero = false) {
  return {key, element_key::real, f, nullptr, nullptr, limits, no_zero};
}
constexpr element_key flag(const char* key, bool element::*f) {
  return {key, element_key::flag, nullptr, f, nullptr, r::flag, false};
}
constexpr element_key integer(const char* key, std::int32_t element::*f, vf::range limits) {
  return {key, element_key::integer, nullptr, nullptr, f, limits, false};
}
// For keys without a plain field: the format alone tells set_element_key or apply_element_key what
// to do. The motor and control rows are read as words, so their range has no effect.
constexpr element_key special(const char* key, element_key::format_t format, vf::range limits) {
  return {key, format, nullptr, nullptr, nullptr, limits, false};
}

using E = element;
// Shared by the file reader and by callers of find_element_key. Keys must be lower case, as the
// parser lowers what it reads, and unique, since the parser applies every matching row while the
// lookup returns only the first.
const element_key key_table[] = {
    real("[mass]", &E::mass, r::mass, true),
    real("[i_xx]", &E::i_xx, r::inertia, true),
    real("[i_yy]", &E::i_yy, r::inertia, true),
    real("[i_zz]", &E::i_zz, r::inertia, true),
    special("[x]", element_key::x, r::position),
    special("[y]", element_key::y, r::position),
    special("[z]", element_key::z, r::position),
    real("[dx]", &E::dx, r::position),
    real("[dy]", &E::dy, r::position),
    real("[dz]", &E::dz, r::position),
    special("[beta]", element_key::yaw, r::angle),
    special("[alfa]", element_key::pitch, r::angle),
    special("[gama]", element_key::roll, r::angle),
    real("[kt]", &E::kt, r::stiffness),
    real("[kd]", &E::kd, r::stiffness),
    real("[kf]", &E::kf, r::coefficient),
    real("[kw]", &E::kw, r::coefficient),
    real("[wkt]", &E::wkt, r::stiffness),
    real("[wkd]", &E::wkd, r::stiffness),
    real("[wkf]", &E::wkf, r::coefficient),
    real("[wkw]", &E::wkw, r::coefficient),
    real("[max_float]", &E::max_float, r::force),
    real("[max_land]", &E::max_land, r::length),
    real("[radius]", &E::radius, r::length),
    flag("[full_bumper]", &E::full_bumper),
    flag("[positive_cl]", &E::positive_cl),
    flag("[is_hydro]", &E::is_hydro),
    real("[wing_sur]", &E::wing_sur, r::area),
    real("[wing_cla]", &E::wing_cla, r::coefficient),
    real("[wing_cd0]", &E::wing_cd0, r::coefficient),
    real("[wing_cdi]", &E::wing_cdi, r::coefficient),
    real("[wing_al0]", &E::wing_al0, r::angle),
    real("[wing_alm]", &E::wing_alm, r::angle),
    special("[motor_type]", element_key::motor, r::flag),
    integer("[num_props]", &E::num_props, r::count),
    real("[fuel_time]", &E::fuel_time, r::duration),
    real("[rpm_max]", &E::rpm_max, r::speed, true),
    real("[rpm_min]", &E::rpm_min, r::speed),
    real("[max_thrust]", &E::max_thrust, r::force),
    real("[max_altitude]", &E::max_altitude, r::altitude),
    real("[motor_hp]", &E::motor_hp, r::power),
    real("[prop_diam]", &E::prop_diam, r::length, true),
    real("[prop_wash]", &E::prop_wash, r::coefficient),
    flag("[rotor_powered]", &E::rotor_powered),
    flag("[rotor_ccw]", &E::rotor_ccw),
    integer("[num_blades]", &E::num_blades, r::count),
    real("[r_blade]", &E::r_blade, r::length),
    real("[c_blade]", &E::c_blade, r::length),
    flag("[is_hot_air]", &E::is_hot_air),
    real("[input_rate]", &E::input_rate, r::rate),
    real("[output_rate]", &E::output_rate, r::rate),
    real("[volume]", &E::volume, r::volume),
    real("[rho_gas]", &E::rho_gas, r::density),
    real("[temp_gas]", &E::temp_gas, r::temperature),
    special("[control]", element_key::control, r::flag),
};

}  // namespace

std::span<const element_key> element_keys() { return key_table; }

// Expects the brackets as part of the key. The pointer refers to the static table; an unknown key
// gives null, which the caller must test.
const element_key* find_element_key(std::string_view key) {
  for (const element_key& k : key_table)
    if (key == k.key) return &k;
  return nullptr;
}

// Stores without checking limits, so the caller has to do that first, as value_number does for the
// file reader. It does not update the world matrix either; that is left to the caller.
void set_element_key(const element_key& k, element& e, float v) {
  switch (k.format) {
    case element_key::real: e.*(k.real_field) = v; break;
    // Anything above 0 sets the flag; 0 and negative values clear it.
    case element_key::flag: e.*(k.flag_field) = v > 0; break;
    case element_key::integer: e.*(k.int_field) = static_cast<std::int32_t>(v); break;
    case element_key::x: e.local.m[3][0] = v; break;
    case element_key::y: e.local.m[3][1] = v; break;
    case element_key::z: e.local.m[3][2] = v; break;
    // Each angle key changes one angle and passes the other two as they stand, so [beta], [alfa]
    // and [gama] may come in any order.
    case element_key::yaw: e.set_yaw_pitch_roll(v, e.alfa, e.gama); break;
    // The file's [alfa] has the opposite sign to the stored angle; write_angles turns it back.
    case element_key::pitch: e.set_yaw_pitch_roll(e.beta, -v, e.gama); break;
    case element_key::roll: e.set_yaw_pitch_roll(e.beta, e.alfa, v); break;
    // Motor and control formats end here unchanged, because a number cannot choose them.
    default: break;
  }
}

// The last word found wins, so where one motor word contains another the longer must stand later
// in motor_words. Returns its index, or -1 when there is none, which apply_element_key takes as
// "keep the present type".
std::int32_t motor_type_in(std::string_view value) {
  std::int32_t found = -1;
  for (int i = 0; i < static_cast<int>(std::size(motor_words)); ++i)
    if (vf::contains(value, motor_words[i])) found = i;
  return found;
}

// control_search sets the order of the search and the last hit wins, so that order decides between
// control words that contain one another. The result is a control code, or -1 for no match.
std::int32_t control_in(std::string_view value) {
  std::int32_t found = -1;
  for (std::int32_t code : control_search)
    if (vf::contains(value, control_words[code])) found = code;
  return found;
}
