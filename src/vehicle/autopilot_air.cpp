// The automatic-pilot laws of the aircraft: fixed wings (with the pursuit of an engaged target),
// para gliders and paraplanes, helicopters and autogyros. Not flown yet: the laws leave the
// controls to the pilot.
#include "vehicle/vehicle.h"

void vehicle::autopilot_fixed_wing(physics_world&) {}
void vehicle::autopilot_para_glider(physics_world&) {}
void vehicle::autopilot_autogyro(physics_world&) {}
void vehicle::autopilot_helicopter(physics_world&) {}
