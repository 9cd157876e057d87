// One state sample of a vehicle: the replay buffer, the replay file and the network's vehicle
// state message carry this same 132-byte little-endian layout. The variants of the fields (twin
// engines, sails, azipods) are chosen by the recorder from the vehicle's flags and read back by
// the playback from the same flags.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/math.h"

struct replay_record {
  std::int32_t time = 0;  // ms
  float heading = 0, pitch = 0, roll = 0;
  float angle_of_attack = 0;  // azipods: azipod1
  float sideslip = 0;         // azipods: azipod2
  vec3 velocity{};            // m/s, world axes
  vec3 position{};            // absolute: world position plus the floating-origin offset
  float stick_x = 0, stick_y = 0, rudder = 0;
  float throttle = 0;    // twin: throttle1
  float prop_pitch = 0;  // sails: jib_sail, less 1 with the spinnaker set
  float mixture = 0;     // sails: main_sail
  float load_factor = 0;
  float rotor_speed = 0;   // twin: throttle2
  float rotor_torque = 0;  // twin: rpm2
  float rpm = 0;           // twin: rpm1
  float fuel = 0;          // sails: main_sail_angle
  float trim = 0;          // sails: jib_angle
  float bow_thruster = 0;    // a selected weapon station: its first aim value
  float stern_thruster = 0;  // a selected weapon station: its second aim value
  std::uint8_t engine_on = 0, gear_down = 0, hook_down = 0, horn = 0, cockpit_light = 0, on_ground = 0,
               in_water = 0, stalled = 0, crashed = 0, afterburner_on = 0, fired = 0;
  std::uint8_t unused = 0;  // byte 115, never written
  std::int32_t flaps = 0;
  std::int32_t spoilers = 0;  // boats: bits 0..2 the light-group switches 128, 129, 130
  std::int32_t wpt_index = 0;
  std::int32_t station_selected = 0;
};
static_assert(sizeof(vec3) == 12);
static_assert(sizeof(replay_record) == 132);
static_assert(offsetof(replay_record, velocity) == 24);
static_assert(offsetof(replay_record, position) == 36);
static_assert(offsetof(replay_record, stick_x) == 48);
static_assert(offsetof(replay_record, bow_thruster) == 96);
static_assert(offsetof(replay_record, engine_on) == 104);
static_assert(offsetof(replay_record, fired) == 114);
static_assert(offsetof(replay_record, flaps) == 116);
static_assert(offsetof(replay_record, station_selected) == 128);

// The record's size in the buffer, the replay file and the message.
constexpr std::size_t replay_record_bytes = 132;

// The 132 bytes of a record, field by field, little-endian; byte 115 is written 0.
void encode_replay_record(const replay_record& r, std::uint8_t* out);
// A record from its 132 bytes; byte 115 is not read. Nothing is checked: see replay_record_finite.
replay_record decode_replay_record(const std::uint8_t* in);
// False when a float of the record is not a finite number.
bool replay_record_finite(const replay_record& r);
