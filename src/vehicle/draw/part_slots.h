// The named part frames of a vehicle model: the 140 slot names that a model's author gives to its
// movable parts, the texts some slots must not contain, and the groups of interchangeable slots
// into which a part found again in a later component spills. Every other module addresses a part
// by its slot number.
#pragma once
#include <span>

namespace part_slot {

inline constexpr int count = 140;

struct slot_name {
  const char* text;      // lower case; a node whose name contains it fills the slot
  const char* excluded;  // null, or a text the node's name must not contain
};
extern const slot_name names[count];

// The slots of the spill group of `slot` in the order a duplicate takes them; empty when the slot
// belongs to no group.
std::span<const int> spill_group(int slot);

// Slots other modules address by number.
enum : int {
  elevators = 0,  // 0..3
  rudders = 4,    // 4..7
  aileron_left = 8, aileron_right = 9, aileron_left2 = 10, aileron_right2 = 11,
  elevon_left = 12, elevon_right = 13,
  stick_left = 14, stick_right = 15,
  hand_wheel_left = 16, hand_wheel_right = 17,
  yoke_left = 18, yoke_right = 19, yoke_column_left = 20, yoke_column_right = 21,
  helm = 22, helm2 = 23,
  slow_props = 24,  // 24..27: left, right, second left, second right
  fast_props = 28,  // 28..31
  pedals = 44,      // 44 right, 45 left, 46 second right, 47 second left
  throttle_lever = 48, throttle1_lever = 49, throttle2_lever = 50, push_throttle = 51,
  flex_wing = 52, para_wing = 53, handle_left = 54, handle_right = 55,
  air_brake_left = 56, air_brake_right = 57, brake_handle = 58, cable_handle = 59,
  flaps = 60,     // 60..63
  spoilers = 64,  // 64..67
  yaw_string = 68, radar_left = 69, radar_right = 70, vtail_left = 71, vtail_right = 72, collective = 73,
  flames = 74,  // 74..78
  burner_handle = 79, canopy_handle = 80, flap_handle = 81, trim_handle = 82, gear_handle = 83,
  push_cable = 84, push_pitch = 85, pitch_lever = 86, push_mixture = 87, mixture_lever = 88,
  steered = 89,      // 89..92
  road_wheels = 93,  // 93..100
  main_sail = 101, main_sail_left = 104, main_sail_right = 107, main_sail_furled = 110,
  jib = 113, jib_left = 116, jib_right = 119, jib_furled = 122,
  spinnaker = 125,
  swing_door_left = 126, swing_door_right = 127, slide_door_left = 128, slide_door_right = 129,
  sweep_left = 130, sweep_right = 131, fold_left = 132, fold_right = 133,
  reverser_left = 134, reverser_right = 135,
  light_parts = 136,  // 136..139
};

}  // namespace part_slot
