// The keys of an element block in elements.cfg and the element files of components, as one table:
// each key's format, the element field it fills and the range its number must lie in. The file
// reader and the element editor both set values through it, so that a value the editor takes is
// one the file would take back. Also the words the files use for kinds, motors and controls.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"

struct element_key {
  enum format_t : std::uint8_t { real, flag, integer, x, y, z, yaw, pitch, roll, motor, control };
  const char* key;
  format_t format;
  float element::*real_field;
  bool element::*flag_field;
  std::int32_t element::*int_field;
  vehicle_files::range limits;
  // The laws divide by it: a typed 0 is refused.
  bool no_zero;
};

// Every element key, in the order the reader tests them.
std::span<const element_key> element_keys();
// The entry of a key (brackets included, lower case); null when unknown.
const element_key* find_element_key(std::string_view key);
// The number into the element as the key says (the caller checked the range; a switch is on
// above 0, a count is truncated toward zero, an angle keeps the other two and the position).
// Nothing for the two word keys.
void set_element_key(const element_key& k, element& e, float v);

// The word an element block's header names each kind by, by kind code.
inline constexpr const char* element_kind_words[] = {"body",  "point", "wheel", "bumper", "wing",   "drag",    "motor",
                                                     "trotor", "frame", "cable", "hook",   "mrotor", "balloon", "mass"};
// Motor type words by code; every one a value contains counts, so the last wins.
inline constexpr const char* motor_words[] = {"prop", "propvp", "jet", "jetab", "rocket",
                                              "car",  "boat",   "amphib", "waterjet"};
// Control words by code (control_code::none has none).
inline constexpr const char* control_words[] = {"wingl",    "wingr",  "aileronl", "aileronr", "elevonl", "elevonr",
                                                "vtaill",   "vtailr", "elevator", "canard",   "rudder",  "weight",
                                                "parawing", "nosew",  "tailw",    "steer",    "flap",    "spoiler",
                                                "mrotor",   "trotor", "engine",   "vector",   "flow",    "ballast",
                                                "brake",    "main",   "jib",      "spin",     "hull"};
// The order in which a value is searched for control words (the last found wins).
inline constexpr std::int32_t control_search[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  20, 21, 10, 11, 12,
                                                  13, 14, 15, 16, 17, 22, 23, 24, 18, 19, 25, 26, 27, 28};
// The motor type of the last motor word the value contains; -1 for none.
std::int32_t motor_type_in(std::string_view value);
// The control code of the last control word the value contains, in the search order; -1 for none.
std::int32_t control_in(std::string_view value);
