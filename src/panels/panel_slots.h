// The meaning of each slot of the value-binding table, by name, with the type its value has.
// Instruments read through these names: `bindings.real(panel_slot::speed.index)` or, shorter,
// `read(bindings, panel_slot::speed)`, which picks the reader of the slot's type. Slots 74 to 322
// are reserved and never bound.
#pragma once
#include "panels/panel_bindings.h"

// Ties each named value of a panel to its place in the binding table and to the type stored there.
// The type is a template argument, so the four aliases are distinct types and the overloads of
// read choose the matching reader at compile time. Instruments and readouts name a slot and get a
// bool, an integer, a text pointer or a float without a cast. The assertions at the end compare
// each name's type with the table's own, so the two cannot drift apart unnoticed.
template <panel_bindings::value_type T>
struct typed_slot {
  // Position in the binding table. The slot's type is not stored at run time; it exists only in
  // the template argument.
  int index;
};
using flag_slot = typed_slot<panel_bindings::value_type::flag>;
using integer_slot = typed_slot<panel_bindings::value_type::integer>;
using text_slot = typed_slot<panel_bindings::value_type::text>;
using real_slot = typed_slot<panel_bindings::value_type::real>;

// The overloads differ only in the slot type, and no slot type converts to another, so a real slot
// can never reach the flag reader. A bare number does not work as an argument either, which keeps
// callers on the names.
inline bool read(const panel_bindings& b, flag_slot s) { return b.flag(s.index); }
inline std::int32_t read(const panel_bindings& b, integer_slot s) { return b.integer(s.index); }
// Hands out the table's pointer and not a copy of the text.
inline const char* read(const panel_bindings& b, text_slot s) { return b.text(s.index); }
inline float read(const panel_bindings& b, real_slot s) { return b.real(s.index); }

namespace panel_slot {
// The numbers are positions in the table, not an order of convenience. free_camera below repeats
// some of them as plain numbers, so moving a slot means changing that list too.
inline constexpr flag_slot autopilot_on{0};
inline constexpr flag_slot cockpit_light{1};
inline constexpr flag_slot engine_running{2};
inline constexpr flag_slot stall{3};
inline constexpr flag_slot parking_brake{4};
inline constexpr flag_slot gear_down{5};
inline constexpr flag_slot cable_attached{6};
// The notches are whole steps read as integers; flaps_position and spoiler_position further down
// are separate real slots.
inline constexpr integer_slot flaps_notch{7};
inline constexpr integer_slot spoiler_notch{8};
// Readout 105 shows this one, while 103 and 104 show the two numbered engines, each as a whole
// number.
inline constexpr real_slot engine_rpm{9};
inline constexpr real_slot engine1_rpm{10};
inline constexpr real_slot engine2_rpm{11};
// A fraction, not a quantity: readout 106 multiplies it by 100, so 0.5 shows as 50.
inline constexpr real_slot fuel_fraction{12};
inline constexpr real_slot angle_of_attack{13};
// In radians, like the bearings that the radio instruments subtract from it. It feeds the gyro,
// the RMI, the situation displays, the compass tape and the wind readout, so a change of unit or
// sign here reaches all of them.
inline constexpr real_slot heading{14};
// The horizon and the attitude director both negate this before moving their needle.
inline constexpr real_slot pitch{15};
inline constexpr real_slot sideslip{16};
inline constexpr real_slot bank{17};
// Metres per second; readout 102 turns it into knots.
inline constexpr real_slot speed{18};
// Metres; readout 115 turns it into feet, so 100 shows as 328.
inline constexpr real_slot altitude{19};
// Readout 110 prints this as bound, with no unit factor.
inline constexpr real_slot vertical_speed{20};
// The turn indicator clamps this to its needle's range before applying the needle's law, as it
// does with sideslip.
inline constexpr real_slot turn_rate{21};
inline constexpr real_slot load_factor{22};
inline constexpr real_slot depth{23};
inline constexpr integer_slot target_waypoint{24};
// In radians. The HSI's needle 6 turns by the heading minus this, so it stands at the law's zero
// when the vehicle points at the waypoint.
inline constexpr real_slot waypoint_bearing{25};
inline constexpr real_slot waypoint_distance{26};
// This and camera_north stay bound for the free camera, together with heading, speed, altitude,
// vertical speed, depth, the scenery name and the apparent wind. Pitch, bank and the engine values
// are not in that list.
inline constexpr real_slot camera_east{27};
inline constexpr real_slot camera_north{28};
// The two text slots are the only ones whose reader returns a pointer.
inline constexpr text_slot scenery_name{29};
inline constexpr text_slot vehicle_folder{30};
inline constexpr real_slot flaps_position{31};
inline constexpr real_slot wheel_brake{32};
inline constexpr real_slot spoiler_position{33};
inline constexpr real_slot trim{34};
inline constexpr real_slot gear_position{35};
inline constexpr real_slot rotor_rpm{36};
inline constexpr real_slot torque{37};
inline constexpr real_slot stick_x{38};
inline constexpr real_slot stick_y{39};
inline constexpr real_slot rudder_pedals{40};
inline constexpr real_slot throttle{41};
inline constexpr real_slot throttle1{42};
inline constexpr real_slot throttle2{43};
inline constexpr real_slot prop_pitch{44};
inline constexpr real_slot mixture{45};
// A flag in the middle of real slots: the numbering does not group the types, so a neighbour's
// type says nothing about a slot's own.
inline constexpr flag_slot engine_reverse{46};
// A fraction that readout 113 shows as a percentage, 0.25 as 25.0%, while ballast_flow next to it
// is printed as bound.
inline constexpr real_slot ballast{47};
inline constexpr real_slot ballast_flow{48};
inline constexpr real_slot envelope_temperature{49};
inline constexpr real_slot envelope_volume{50};
// Both thrusters are fractions shown times 100.
inline constexpr real_slot bow_thruster{51};
inline constexpr real_slot stern_thruster{52};
inline constexpr flag_slot auto_sail{53};
// Measured from the same reference as heading, not from the bow; readout 112 subtracts the heading
// to get the angle off the bow.
inline constexpr real_slot apparent_wind_angle{54};
// Metres per second, shown in knots beside the angle.
inline constexpr real_slot apparent_wind_speed{55};
inline constexpr real_slot jib_angle{56};
inline constexpr real_slot main_sail_angle{57};
inline constexpr real_slot main_sail_force{58};
inline constexpr real_slot jib_force{59};
inline constexpr real_slot main_sheet{60};
inline constexpr real_slot jib_sheet{61};
inline constexpr flag_slot docked{62};
// An integer slot between flags, so it is read with its own overload and not as an on or off
// value.
inline constexpr integer_slot horn_until_ms{63};
inline constexpr flag_slot cabin_lights{64};
inline constexpr flag_slot nav_lights{65};
inline constexpr flag_slot anchor_lights{66};
// Both azipod angles are in radians and show as whole degrees from 0 to 359.
inline constexpr real_slot azipod1_angle{67};
inline constexpr real_slot azipod2_angle{68};
// A speed in metres per second, shown in knots like the vehicle's own speed.
inline constexpr real_slot autopilot_target{69};
// In radians, shown as whole degrees in the same form as the azipod angles.
inline constexpr real_slot autopilot_heading{70};
inline constexpr real_slot autopilot_vertical_speed{71};
inline constexpr real_slot animation_position{72};
// The highest named slot; a name with a higher number would fall in the reserved range.
inline constexpr real_slot display_buttons{73};

// The slots the scene binds to the free camera when there is no current vehicle.
inline constexpr int free_camera[] = {14, 18, 19, 20, 23, 27, 28, 29, 54, 55};
}  // namespace panel_slot

// Every named slot has the type the table gives its number.
static_assert(panel_bindings::type_of(panel_slot::autopilot_on.index) == panel_bindings::value_type::flag);
// Each line stops the build when a name's number belongs to a slot of another type. Only the type
// is compared: moving stall from 3 to 7 fails because 7 is an integer, but swapping heading and
// pitch, 14 and 15, passes because both are real. A new slot needs its own line here, since
// nothing walks the names.
static_assert(panel_bindings::type_of(panel_slot::cockpit_light.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::engine_running.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::stall.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::parking_brake.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::gear_down.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::cable_attached.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::flaps_notch.index) == panel_bindings::value_type::integer);
static_assert(panel_bindings::type_of(panel_slot::spoiler_notch.index) == panel_bindings::value_type::integer);
static_assert(panel_bindings::type_of(panel_slot::engine_rpm.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::engine1_rpm.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::engine2_rpm.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::fuel_fraction.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::angle_of_attack.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::heading.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::pitch.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::sideslip.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::bank.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::speed.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::altitude.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::vertical_speed.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::turn_rate.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::load_factor.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::depth.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::target_waypoint.index) == panel_bindings::value_type::integer);
static_assert(panel_bindings::type_of(panel_slot::waypoint_bearing.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::waypoint_distance.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::camera_east.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::camera_north.index) == panel_bindings::value_type::real);
// The text slots matter most here, since their reader returns a pointer where the others return a
// plain value.
static_assert(panel_bindings::type_of(panel_slot::scenery_name.index) == panel_bindings::value_type::text);
static_assert(panel_bindings::type_of(panel_slot::vehicle_folder.index) == panel_bindings::value_type::text);
static_assert(panel_bindings::type_of(panel_slot::flaps_position.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::wheel_brake.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::spoiler_position.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::trim.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::gear_position.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::rotor_rpm.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::torque.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::stick_x.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::stick_y.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::rudder_pedals.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::throttle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::throttle1.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::throttle2.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::prop_pitch.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::mixture.index) == panel_bindings::value_type::real);
// Guards the flag that sits among real slots, where a number off by one would land on a float.
static_assert(panel_bindings::type_of(panel_slot::engine_reverse.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::ballast.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::ballast_flow.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::envelope_temperature.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::envelope_volume.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::bow_thruster.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::stern_thruster.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::auto_sail.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::apparent_wind_angle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::apparent_wind_speed.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::jib_angle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::main_sail_angle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::main_sail_force.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::jib_force.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::main_sheet.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::jib_sheet.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::docked.index) == panel_bindings::value_type::flag);
// The one integer between the docked flag and the light flags; a shift by one in either direction
// fails here.
static_assert(panel_bindings::type_of(panel_slot::horn_until_ms.index) == panel_bindings::value_type::integer);
static_assert(panel_bindings::type_of(panel_slot::cabin_lights.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::nav_lights.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::anchor_lights.index) == panel_bindings::value_type::flag);
static_assert(panel_bindings::type_of(panel_slot::azipod1_angle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::azipod2_angle.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::autopilot_target.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::autopilot_heading.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::autopilot_vertical_speed.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::animation_position.index) == panel_bindings::value_type::real);
static_assert(panel_bindings::type_of(panel_slot::display_buttons.index) == panel_bindings::value_type::real);
