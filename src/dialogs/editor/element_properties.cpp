// The property lines of the selected element (the key in brackets, " = " and the value), the words
// of the two chooser keys, and one typed value applied to the live element. The keys are those of
// elements.cfg, through the file's own key table: a value taken here is one the file takes back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/editor/vehicle_editor.h"
#include "vehicle/files/element_keys.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;

// The lines of each kind, as key words ("-" an empty line, "@" one of the body's adjustments).
#define XYZ "x y z"
#define ABG "alfa beta gama"
constexpr const char* kind_lines[] = {
    /* body */ "mass i_xx i_yy i_zz - dx dy dz - @draft @wheels @inertia",
    /* point */ "radius control - " XYZ " - kt kd kf kw - wkt wkd wkf wkw - max_thrust max_float max_land",
    /* wheel */ "radius control - " XYZ " - kt kd kf kw - wkt wkd wkf wkw - max_thrust max_float max_land",
    /* bumper */ XYZ " - " ABG " - full_bumper max_thrust max_land",
    /* wing */ "control positive_cl is_hydro - " XYZ " - " ABG
               " - wing_sur wing_cla wing_cd0 wing_cdi wing_al0 wing_alm - prop_wash",
    /* drag */ XYZ " control - wing_sur wing_cd0",
    /* motor */ "motor_type num_props control - " XYZ " - " ABG
                " - fuel_time rpm_max rpm_min motor_hp prop_diam max_thrust prop_wash",
    /* prop */ "num_blades control - " XYZ " - " ABG " - c_blade r_blade wing_cla wing_al0",
    /* frame */ "control - " XYZ " - " ABG,
    /* cable */ XYZ,
    /* anchor */ XYZ,
    /* rotor */ "rotor_powered rotor_ccw num_blades control - " XYZ " - " ABG
                " - i_yy c_blade r_blade wing_cla wing_al0 wing_cd0 wing_cdi fuel_time motor_hp max_altitude",
    /* balloon */ "is_hot_air control - " XYZ " - wing_sur wing_cd0 temp_gas volume input_rate output_rate fuel_time",
    /* mass */ "mass - " XYZ,
};
#undef XYZ
#undef ABG

// The three adjustments of the body, which set the vehicle's draft and contact springs.
constexpr const char* adjust_draft = "[adjust draft]";
constexpr const char* adjust_wheels = "[adjust wheels]";
constexpr const char* adjust_inertia = "[adjust inertia]";
// A draft larger than this is no boat's.
constexpr float max_adjustment = 10000;

constexpr const char* motor_choices[] = {"prop", "propvp", "jet", "jetab", "rocket", "car", "boat", "amphib",
                                         "waterjet"};
// The control words in the chooser's order.
constexpr const char* control_choices[] = {
    "wingl",  "wingr",    "aileronl", "aileronr", "elevonl", "elevonr", "vtaill",  "vtailr", "elevator", "canard",
    "engine", "vector",   "rudder",   "weight",   "parawing", "nosew",  "tailw",   "steer",  "flap",     "spoiler",
    "flow",   "ballast",  "brake",    "mrotor",   "trotor",  "main",    "jib",     "spin",   "hull",     "none"};

float shown_value(const element_key& k, const element& e) {
  switch (k.format) {
    case element_key::real: return e.*(k.real_field);
    case element_key::flag: return e.*(k.flag_field) ? 1.0f : 0.0f;
    case element_key::integer: return static_cast<float>(e.*(k.int_field));
    case element_key::x: return e.local.m[3][0];
    case element_key::y: return e.local.m[3][1];
    case element_key::z: return e.local.m[3][2];
    case element_key::yaw: return e.beta;
    case element_key::pitch: return -e.alfa;
    case element_key::roll: return e.gama;
    default: return 0;
  }
}

std::string line_of(const char* key, const char* format, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, key, value);
  return text;
}

std::string key_line(const element_key& k, const element& e) {
  char text[96];
  switch (k.format) {
    case element_key::control: {
      const bool known = e.control >= 0 && e.control < control_code::none;
      std::snprintf(text, sizeof text, "%s = %s", k.key, known ? control_words[e.control] : "");
      return text;
    }
    case element_key::motor: {
      const bool known = e.motor_type >= 0 && e.motor_type < static_cast<std::int32_t>(std::size(motor_words));
      std::snprintf(text, sizeof text, "%s = %s", k.key, known ? motor_words[e.motor_type] : "");
      return text;
    }
    case element_key::flag:
    case element_key::integer:
      std::snprintf(text, sizeof text, "%s = %d", k.key, static_cast<int>(shown_value(k, e)));
      return text;
    default: return line_of(k.key, "%s = %4.2f", static_cast<double>(shown_value(k, e)));
  }
}

// The value a field's text gives: its number, 0 for text that is none (as the file reads a word);
// false for a number that is no usable one (not finite, beyond a float).
bool typed_number(std::string_view text, float& v) {
  v = 0;
  if (vf::leading_float(text, v)) return true;
  v = 0;
  return !vf::spoilt_number(text);
}

void refuse(std::string* note, const char* key, std::string_view text, const char* why) {
  if (!note) return;
  char line[200];
  std::snprintf(line, sizeof line, "%s %.40s refused: %s", key, std::string(text).c_str(), why);
  *note = line;
}

}  // namespace

std::vector<std::string> element_property_lines(const vehicle& v, const element& e) {
  std::vector<std::string> out;
  if (e.kind < 0 || e.kind >= static_cast<std::int32_t>(std::size(kind_lines))) return out;
  vf::tokens words(kind_lines[e.kind]);
  std::string_view w;
  while (words.next(w)) {
    if (w == "-") {
      out.emplace_back();
    } else if (w == "@draft") {
      out.push_back(line_of(adjust_draft, "%s = %4.2f", static_cast<double>(v.boat_alt)));
    } else if (w == "@wheels") {
      out.push_back(line_of(adjust_wheels, "%s = %4.2f", 0.1 * static_cast<double>(v.boat_alt)));
    } else if (w == "@inertia") {
      out.emplace_back(adjust_inertia);
    } else if (const element_key* k = find_element_key("[" + std::string(w) + "]")) {
      out.push_back(key_line(*k, e));
    }
  }
  return out;
}

std::vector<std::string> chooser_words(std::string_view line) {
  std::vector<std::string> out;
  if (vf::contains(line, "[motor_type]"))
    out.assign(std::begin(motor_choices), std::end(motor_choices));
  else if (vf::contains(line, "[control]"))
    out.assign(std::begin(control_choices), std::end(control_choices));
  return out;
}

bool element_property_apply(vehicle& v, element& e, std::string_view line, std::string_view value, bool chooser,
                            std::string* note) {
  if (chooser) {
    if (vf::contains(line, "[control]")) {
      std::int32_t code = control_in(value);
      if (vf::contains(value, "none")) code = control_code::none;
      if (code >= 0) e.control = code;
    } else if (vf::contains(line, "[motor_type]")) {
      if (const std::int32_t m = motor_type_in(value); m >= 0) e.motor_type = m;
    }
    v.classify_elements();
    return true;
  }
  float n = 0;
  if (!typed_number(value, n)) {
    refuse(note, "The value", value, "no usable number");
    return false;
  }
  // Every key of the line is checked before any is set: a refused value changes nothing.
  for (const element_key& k : element_keys()) {
    if (k.format == element_key::control || k.format == element_key::motor || !vf::contains(line, k.key)) continue;
    if (!k.limits.holds(n)) {
      refuse(note, k.key, value, "out of range");
      return false;
    }
    if (k.no_zero && n == 0) {
      refuse(note, k.key, value, "it cannot be 0");
      return false;
    }
  }
  const bool adjusts = vf::contains(line, adjust_draft) || vf::contains(line, adjust_wheels);
  if (adjusts && n > max_adjustment) {
    refuse(note, "The adjustment", value, "out of range");
    return false;
  }
  for (const element_key& k : element_keys())
    if (k.format != element_key::control && k.format != element_key::motor && vf::contains(line, k.key))
      set_element_key(k, e, n);
  element* body = v.root_element;
  if (body && vf::contains(line, adjust_draft)) {
    const float a = std::max(n, 0.1f);
    v.boat_alt = a;
    body->set_contact_springs_by_size(body->mass, 0.1f * a, a, 8);
  } else if (body && vf::contains(line, adjust_wheels)) {
    const float a = std::max(n, 0.01f);
    v.boat_alt = 10 * a;
    body->set_contact_springs(body->mass, a, false);
  } else if (vf::contains(line, adjust_inertia)) {
    v.set_box_inertia();
  }
  v.classify_elements();
  return true;
}
