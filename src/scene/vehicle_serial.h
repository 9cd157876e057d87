// The serial the scene gives each vehicle as it adds it, never the same twice in a run: a window
// that follows the current vehicle tells a new vehicle in a slot from the one it was built for,
// which neither the slot nor the record's address can (both are reused).
#pragma once
#include <cstdint>

class vehicle;

// 0 for none, or for a record the scene did not add.
std::uint32_t vehicle_serial(const vehicle* v);
