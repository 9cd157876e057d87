// What the control mappings share: the clean-up of the control values, the airplane's control
// shaping, the flap sums, the hull drag factor, the thrusters, reaction control and ballast, the
// root's step into mass_frame and the arresting hook; and the parts of
// the type routines that several types use (standard motor and gear, take-off push, the common
// frame with its read-back). Used by the element mapping and the type routines alone.
#pragma once
#include <cstdint>

#include "platform/math.h"

class element;
class physics_world;
class vehicle;

namespace vehicle_controls {

// The vehicle's sound slots these mappings play.
constexpr int splash_sound = 15, thrust_sound = 21, thruster_sound = 22;

// ---- shared by both mappings
// A control value that is not a number (a situation, a peer or a script may leave one) counts as
// its rest value: 0, or the stop (0.5) of a boat's centred throttles.
void clear_non_finite_controls(vehicle& v);
// Softens stick_x, stick_y and rudder as the dynamic pressure grows: with
// k = air_density x max(speed, ref_speed) / (1.8 ref_speed) above 1, u becomes sign(u) |u|^k / k.
// Nothing while a cockpit control is dragged or the automatic pilot flies.
void shape_controls(vehicle& v);
// The flap and spoiler sums: the angle, and the drag with the gear's when it is down.
float flap_angle(const vehicle& v);
float flap_drag(const vehicle& v);
// The keel drag factor over the hull speed: 1 + 3.5 e^(-20 (r - 1)^2) below it, 2 + 2.5 e^(...)
// at and above it, r = |speed / ref_speed| (4.5 at hull speed from both sides).
float hull_drag_factor(const vehicle& v);
// Bow and stern thrusters: while a lever is past 0.1 the root is pushed sideways and turned
// for 200 ms, with the thruster sound.
void apply_thrusters(vehicle& v, std::int32_t now);
// Reaction control: turn rates of 0.2 rad/s per axis for a stick or rudder past 0.2, added to the
// root's for the frame time, with the thrust sound.
void apply_reaction_control(vehicle& v, float dt);
// ballast += 0.1 x flow x dt, kept within 0 .. 1.
void integrate_ballast(vehicle& v, float dt);
// The flow sound tuned to 25000 x |flow| Hz; false (nothing set) at 1000 Hz or less, or without
// the sound.
bool tune_flow_sound(vehicle& v);
// body_frame's world axes, or the root's without a body frame.
const mat4& body_axes(const vehicle& v);
// The speed a vehicle shows and keeps, along its body, once in_water and on_ground are this
// frame's: a hull in the water (any vehicle afloat) its speed through the water, a land vehicle,
// a hull out of the water and an aircraft on the ground their speed over the ground, an aircraft
// in the air `airspeed`. So nothing at rest reads the wind.
float true_speed(const vehicle& v, const physics_world& w, float airspeed);
// One step of the tree; mass_frame takes the root's placement.
void step_root(vehicle& v, physics_world& w);
// On a ground or wheel touch-down this frame, with a deck vehicle held and the hook lowered.
void attach_hook_if_due(vehicle& v);

// ---- the type routines' common parts
// The burner, gas or ballast flow sound of balloons and submarines: looping at 25000 x |flow| Hz
// above 1000 Hz, else stopped.
void play_flow_sound(vehicle& v);
// Local rotation of a slot that is filled.
void turn(element* e, float yaw, float pitch, float roll);
// The standard motor mapping of one motor with a given throttle lever.
void map_motor(const vehicle& v, element* motor, float lever);
// The standard gear mapping: nose wheel yaw and wheel brakes, or the brakes released on skids
// and floats; with `push`, the take-off push inside the wheeled branch.
void map_gear(vehicle& v, float nose_yaw, bool push, std::int32_t now);
// Which flight angles the common frame derives, and from which elements it reads the engines.
enum class angles { velocity, stabiliser, wing };
enum class engines { none, single, single_or_twin };
struct frame_readback {
  element* speed_element = nullptr;  // its relative velocity along the body gives the airspeed
  angles variant = angles::velocity;
  element* sideslip_element = nullptr;  // the wing variant's sideslip
  engines motors = engines::single;
};
// Steps the tree and publishes the stepped state into the record.
void common_frame(vehicle& v, physics_world& w, const frame_readback& r);

}  // namespace vehicle_controls
