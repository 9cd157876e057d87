// Window drawing tests on a GL device with the GUI overlay's set-up: the overlay's states for the
// back buffer, full alpha and the fonts, and afterwards the fonts' textures and the texture cache
// released while the device still exists.
#pragma once
#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "support/gl_fixture.h"

// The overlay's states for a back buffer of this size on g_app.device, full alpha; the fonts made
// when asked.
void begin_overlay_drawing(int width, int height, bool fonts);
// The fonts' textures (while g_app.device exists) and the texture cache released.
void end_overlay_drawing();

// A fixture `Base` (the window's world) with a GL device of W x H of each test's own in g_app,
// opened after Base's set-up with the overlay's set-up (skipped without an X display); the GUI
// is cleared and the device closed after Base's tear-down.
template <class Base, int W, int H>
class gl_overlay_test : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    g_app.device = open_gl_test_device(W, H);
    if (!g_app.device) return no_gl_device();
    begin_overlay_drawing(W, H, true);
  }
  void TearDown() override {
    g_gui.clear();
    end_overlay_drawing();
    Base::TearDown();
    g_app.device.reset();  // before its window goes
    close_gl_test_windows();
  }
};
