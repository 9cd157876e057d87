// Frames that a test gives a vehicle to own: the vehicle's unload deletes them.
#pragma once
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

// A plain frame that becomes the vehicle's mass_frame.
inline frame& owned_mass_frame(vehicle& v) {
  frame* f = nullptr;
  create_frame(nullptr, f, "mass_frame");
  v.mass_frame = f;
  return *f;
}
