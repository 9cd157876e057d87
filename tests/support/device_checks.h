// Calls every back end must refuse in the same way; run against each back end so that their
// answers stay the same.
#pragma once
#include "platform/gfx/device.h"

// Each refused call is an EXPECT inside; the device is left in its power-on states.
void expect_invalid_calls_refused(gfx::device& d);
