// The vehicle editor's fixture on a GL device of 640 x 480 with the overlay's states and fonts:
// the vehicle windows drawn and read back. Skipped without an X display.
#pragma once
#include <gtest/gtest.h>

#include "dialogs/vehicle_editor_fixture.h"
#include "support/gl_overlay_fixture.h"

class vehicle_editor_render_test : public gl_overlay_test<vehicle_editor_test, 640, 480> {
 protected:
  static constexpr int W = 640, H = 480;
};
