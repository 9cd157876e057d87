// The full-screen modes a display offers, beside the adapter (which reads the current one).
#pragma once
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

// The modes of the adapter's display in 32-bit colour (X8R8G8B8), in the display's order, each
// once; the record back end offers record_display_modes(), or its current mode alone while that
// is empty. Empty without a display.
std::vector<display_mode> display_modes(adapter& a);

// What record adapters offer; read at each call, so that a test can take a mode away from a
// running display.
std::vector<display_mode>& record_display_modes();

}  // namespace gfx
