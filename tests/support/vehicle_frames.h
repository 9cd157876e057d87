// Frames that a test gives a vehicle to own: the vehicle's unload deletes them.
#pragma once
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"

// The frames a vehicle's files hang things on: mass_frame > body_frame > model, smoke_frame,
// view_frame and pilot_frame, all plain nodes.
inline void give_frames(vehicle& v) {
  create_frame(nullptr, v.mass_frame, "mass_frame");
  create_frame(v.mass_frame, v.body_frame, "body_frame");
  create_frame(v.body_frame, v.model, "model");
  create_frame(v.body_frame, v.smoke_frame, "smoke_frame");
  create_frame(v.body_frame, v.view_frame, "view_frame");
  create_frame(v.body_frame, v.pilot_frame, "pilot_frame");
}

// A plain frame that becomes the vehicle's mass_frame.
inline frame& owned_mass_frame(vehicle& v) {
  frame* f = nullptr;
  create_frame(nullptr, f, "mass_frame");
  v.mass_frame = f;
  return *f;
}
