// What the simulator and the instrument plug-in helper (quelmar-instrument-host) exchange: one
// request at a time over the helper's channel, each answered by one byte, and a shared block that
// carries the library's path, the bound values going in and the picture coming out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "panels/instrument_plugin.h"
#include "panels/panel_bindings.h"
#include "panels/panel_slots.h"

namespace plugin_channel {

enum class request_code : std::uint32_t {
  load = 1,  // load the library at `library_path` and create the instrument
  update,    // take the values in, let the library paint, put the picture out
  pick,      // pointer pressed at (x, y)
  move,      // pointer dragged to (x, y)
  unpick,    // pointer released
  close,     // delete the instrument and end
};

struct request {
  request_code code;
  float x = 0, y = 0;
};
static_assert(sizeof(request) == 12);

enum class answer : std::uint8_t {
  done = 0,
  load_failed,         // the loader's reason in `message`
  no_create,           // loaded, but without "create_instrument": nothing of it will be called
  not_loaded,          // a request other than load before a library was created
};

constexpr int width = QUELMAR_PICTURE_WIDTH;
constexpr int height = QUELMAR_PICTURE_HEIGHT;
constexpr std::size_t path_capacity = 4096;
constexpr std::size_t message_capacity = 512;
constexpr std::size_t text_capacity = 256;  // a text slot's value, terminator included
constexpr int text_slots = 2;

// Where a text slot's value lies among `texts`; -1 for a slot of another type.
constexpr int text_index(int slot) {
  int k = 0;
  for (int s = 0; s < panel_bindings::slot_count; ++s) {
    if (panel_bindings::type_of(s) != panel_bindings::value_type::text) continue;
    if (s == slot) return k;
    ++k;
  }
  return -1;
}
static_assert(text_index(panel_slot::vehicle_folder.index) == text_slots - 1);

// The bound values by slot: a flag byte, a 32-bit integer or a float's bits in the low bytes.
struct values {
  std::uint64_t slot[panel_bindings::slot_count];
  char texts[text_slots][text_capacity];
};

struct shared_block {
  char library_path[path_capacity];
  char message[message_capacity];
  values in;
  std::uint32_t picture[width * height];  // 0xAARRGGBB, top row first
};

// The table the plug-in sees is laid out as the panel's.
static_assert(sizeof(quelmar_bindings) == sizeof(panel_bindings));
static_assert(QUELMAR_SLOT_COUNT == panel_bindings::slot_count);
static_assert(offsetof(quelmar_bindings, autopilot_on) == 8 * panel_slot::autopilot_on.index);
static_assert(offsetof(quelmar_bindings, cockpit_light) == 8 * panel_slot::cockpit_light.index);
static_assert(offsetof(quelmar_bindings, engine_running) == 8 * panel_slot::engine_running.index);
static_assert(offsetof(quelmar_bindings, stall) == 8 * panel_slot::stall.index);
static_assert(offsetof(quelmar_bindings, parking_brake) == 8 * panel_slot::parking_brake.index);
static_assert(offsetof(quelmar_bindings, gear_down) == 8 * panel_slot::gear_down.index);
static_assert(offsetof(quelmar_bindings, cable_attached) == 8 * panel_slot::cable_attached.index);
static_assert(offsetof(quelmar_bindings, flaps_notch) == 8 * panel_slot::flaps_notch.index);
static_assert(offsetof(quelmar_bindings, spoiler_notch) == 8 * panel_slot::spoiler_notch.index);
static_assert(offsetof(quelmar_bindings, engine_rpm) == 8 * panel_slot::engine_rpm.index);
static_assert(offsetof(quelmar_bindings, engine1_rpm) == 8 * panel_slot::engine1_rpm.index);
static_assert(offsetof(quelmar_bindings, engine2_rpm) == 8 * panel_slot::engine2_rpm.index);
static_assert(offsetof(quelmar_bindings, fuel_fraction) == 8 * panel_slot::fuel_fraction.index);
static_assert(offsetof(quelmar_bindings, angle_of_attack) == 8 * panel_slot::angle_of_attack.index);
static_assert(offsetof(quelmar_bindings, heading) == 8 * panel_slot::heading.index);
static_assert(offsetof(quelmar_bindings, pitch) == 8 * panel_slot::pitch.index);
static_assert(offsetof(quelmar_bindings, sideslip) == 8 * panel_slot::sideslip.index);
static_assert(offsetof(quelmar_bindings, bank) == 8 * panel_slot::bank.index);
static_assert(offsetof(quelmar_bindings, speed) == 8 * panel_slot::speed.index);
static_assert(offsetof(quelmar_bindings, altitude) == 8 * panel_slot::altitude.index);
static_assert(offsetof(quelmar_bindings, vertical_speed) == 8 * panel_slot::vertical_speed.index);
static_assert(offsetof(quelmar_bindings, turn_rate) == 8 * panel_slot::turn_rate.index);
static_assert(offsetof(quelmar_bindings, load_factor) == 8 * panel_slot::load_factor.index);
static_assert(offsetof(quelmar_bindings, depth) == 8 * panel_slot::depth.index);
static_assert(offsetof(quelmar_bindings, target_waypoint) == 8 * panel_slot::target_waypoint.index);
static_assert(offsetof(quelmar_bindings, waypoint_bearing) == 8 * panel_slot::waypoint_bearing.index);
static_assert(offsetof(quelmar_bindings, waypoint_distance) == 8 * panel_slot::waypoint_distance.index);
static_assert(offsetof(quelmar_bindings, camera_east) == 8 * panel_slot::camera_east.index);
static_assert(offsetof(quelmar_bindings, camera_north) == 8 * panel_slot::camera_north.index);
static_assert(offsetof(quelmar_bindings, scenery_name) == 8 * panel_slot::scenery_name.index);
static_assert(offsetof(quelmar_bindings, vehicle_folder) == 8 * panel_slot::vehicle_folder.index);
static_assert(offsetof(quelmar_bindings, flaps_position) == 8 * panel_slot::flaps_position.index);
static_assert(offsetof(quelmar_bindings, wheel_brake) == 8 * panel_slot::wheel_brake.index);
static_assert(offsetof(quelmar_bindings, spoiler_position) == 8 * panel_slot::spoiler_position.index);
static_assert(offsetof(quelmar_bindings, trim) == 8 * panel_slot::trim.index);
static_assert(offsetof(quelmar_bindings, gear_position) == 8 * panel_slot::gear_position.index);
static_assert(offsetof(quelmar_bindings, rotor_rpm) == 8 * panel_slot::rotor_rpm.index);
static_assert(offsetof(quelmar_bindings, torque) == 8 * panel_slot::torque.index);
static_assert(offsetof(quelmar_bindings, stick_x) == 8 * panel_slot::stick_x.index);
static_assert(offsetof(quelmar_bindings, stick_y) == 8 * panel_slot::stick_y.index);
static_assert(offsetof(quelmar_bindings, rudder_pedals) == 8 * panel_slot::rudder_pedals.index);
static_assert(offsetof(quelmar_bindings, throttle) == 8 * panel_slot::throttle.index);
static_assert(offsetof(quelmar_bindings, throttle1) == 8 * panel_slot::throttle1.index);
static_assert(offsetof(quelmar_bindings, throttle2) == 8 * panel_slot::throttle2.index);
static_assert(offsetof(quelmar_bindings, prop_pitch) == 8 * panel_slot::prop_pitch.index);
static_assert(offsetof(quelmar_bindings, mixture) == 8 * panel_slot::mixture.index);
static_assert(offsetof(quelmar_bindings, engine_reverse) == 8 * panel_slot::engine_reverse.index);
static_assert(offsetof(quelmar_bindings, ballast) == 8 * panel_slot::ballast.index);
static_assert(offsetof(quelmar_bindings, ballast_flow) == 8 * panel_slot::ballast_flow.index);
static_assert(offsetof(quelmar_bindings, envelope_temperature) == 8 * panel_slot::envelope_temperature.index);
static_assert(offsetof(quelmar_bindings, envelope_volume) == 8 * panel_slot::envelope_volume.index);
static_assert(offsetof(quelmar_bindings, bow_thruster) == 8 * panel_slot::bow_thruster.index);
static_assert(offsetof(quelmar_bindings, stern_thruster) == 8 * panel_slot::stern_thruster.index);
static_assert(offsetof(quelmar_bindings, auto_sail) == 8 * panel_slot::auto_sail.index);
static_assert(offsetof(quelmar_bindings, apparent_wind_angle) == 8 * panel_slot::apparent_wind_angle.index);
static_assert(offsetof(quelmar_bindings, apparent_wind_speed) == 8 * panel_slot::apparent_wind_speed.index);
static_assert(offsetof(quelmar_bindings, jib_angle) == 8 * panel_slot::jib_angle.index);
static_assert(offsetof(quelmar_bindings, main_sail_angle) == 8 * panel_slot::main_sail_angle.index);
static_assert(offsetof(quelmar_bindings, main_sail_force) == 8 * panel_slot::main_sail_force.index);
static_assert(offsetof(quelmar_bindings, jib_force) == 8 * panel_slot::jib_force.index);
static_assert(offsetof(quelmar_bindings, main_sheet) == 8 * panel_slot::main_sheet.index);
static_assert(offsetof(quelmar_bindings, jib_sheet) == 8 * panel_slot::jib_sheet.index);
static_assert(offsetof(quelmar_bindings, docked) == 8 * panel_slot::docked.index);
static_assert(offsetof(quelmar_bindings, horn_until_ms) == 8 * panel_slot::horn_until_ms.index);
static_assert(offsetof(quelmar_bindings, cabin_lights) == 8 * panel_slot::cabin_lights.index);
static_assert(offsetof(quelmar_bindings, nav_lights) == 8 * panel_slot::nav_lights.index);
static_assert(offsetof(quelmar_bindings, anchor_lights) == 8 * panel_slot::anchor_lights.index);
static_assert(offsetof(quelmar_bindings, azipod1_angle) == 8 * panel_slot::azipod1_angle.index);
static_assert(offsetof(quelmar_bindings, azipod2_angle) == 8 * panel_slot::azipod2_angle.index);
static_assert(offsetof(quelmar_bindings, autopilot_target) == 8 * panel_slot::autopilot_target.index);
static_assert(offsetof(quelmar_bindings, autopilot_heading) == 8 * panel_slot::autopilot_heading.index);
static_assert(offsetof(quelmar_bindings, autopilot_vertical_speed) == 8 * panel_slot::autopilot_vertical_speed.index);
static_assert(offsetof(quelmar_bindings, animation_position) == 8 * panel_slot::animation_position.index);
static_assert(offsetof(quelmar_bindings, display_buttons) == 8 * panel_slot::display_buttons.index);

}  // namespace plugin_channel

namespace plugin_channel {

// The simulator's side: every slot's current value, read through the panel's pointers.
void copy_values(const panel_bindings& from, values& to);
// The helper's side: points each slot of the plug-in's table at its value in the store.
void point_slots(const values& store, quelmar_bindings& table);
// Pointer positions reach the library within 0..1 (NaN: 0).
float clamp_unit_interval(float v);

}  // namespace plugin_channel
