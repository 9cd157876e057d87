// What the frame builders need of modules that come later, and the small steps the builders of
// both families share.
//
// The services are filled by the modules that own them: the loading of a vehicle's models and
// further files starts as vehicle::load_models, the hull separation of the water effects is the
// wake and spray effects'. Empty, a service does nothing. Tests install recorders.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/math.h"

class element;
class frame;
class vehicle;

struct vehicle_build_services {
  // The models and every further file of the folder (elements.cfg or the components make the
  // vehicle's own tree there); called once per vehicle, right after its frames are made.
  std::function<void(vehicle&)> load_models;
  // The bow wake's width and the bow spray's spacing of its two points: the hulls of a catamaran
  // lie apart, a monohull's are 0.
  std::function<void(frame& wake, float width)> set_wake_width;
  std::function<void(frame& spray, float spacing)> set_spray_spacing;
};
extern vehicle_build_services g_vehicle_build_services;

namespace vehicle_build {

inline constexpr float quarter_turn = 1.5707964f;

// A child of `parent` at (x, y, z); null without a parent or when it cannot be allocated, and
// every step below passes a null element by.
element* add(element* parent, std::int32_t kind, const char* name, float x, float y, float z);
void turn(element* e, float yaw, float pitch, float roll);
void set_control(element* e, std::int32_t code);

// A "prop_motor" at (x, y, z) running on the vehicle's engine: full tank, fuel time, engine
// speeds and motor type; the caller gives its power and thrust.
element* add_engine(vehicle& v, element* parent, float x, float y, float z);

// Where the frames of the first build hang: "mass_frame" (no parent, put in the scene's managed
// group) with "body_frame" under it; "pilot_frame" at the pilot's place, "view_frame" at the eye
// point, "view_camera" at the pilot's origin, "smoke_frame" at the body's origin, and for a para
// glider "wing_frame" at the wing's place.
struct frame_layout {
  float body_y = 0;           // body_frame's height above mass_frame
  bool pilot_on_mass = false;  // pilot_frame hangs on mass_frame, raised by body_y
  bool view_on_pilot = false;  // view_frame hangs on pilot_frame, else on body_frame
  bool wing = false;           // a wing_frame on body_frame at the wing's place
};
// Makes the frames and loads the models while the vehicle has no mass_frame; true when the
// frames were already there (a rebuild), which loads nothing.
bool make_frames(vehicle& v, const frame_layout& layout);

// The box of the vehicle's main model in its own axes; all zero without a model.
void model_box(const vehicle& v, vec3& low, vec3& high);

// The root of a default tree, kind body, named after the folder, with the vehicle's mass and the
// inertia of the model's box; the vehicle owns it. Null when it cannot be allocated.
element* new_root(vehicle& v);

}  // namespace vehicle_build
