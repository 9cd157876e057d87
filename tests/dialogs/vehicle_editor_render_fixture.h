// The vehicle editor's fixture on a GL device of 640 x 480 with the overlay's states and fonts:
// the vehicle windows drawn and read back. Skipped without an X display.
#pragma once
#include <gtest/gtest.h>

#include "dialogs/vehicle_editor_fixture.h"
#include "gui/d3d_font.h"
#include "support/gl_fixture.h"

class vehicle_editor_render_test : public vehicle_editor_test {
 protected:
  static constexpr int W = 640, H = 480;

  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_app.device = open_gl_test_device(W, H);
    if (!g_app.device) GTEST_SKIP() << "no X display";
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
  }
  void TearDown() override {
    g_gui.clear();
    if (g_app.device) {
      for (d3d_font* f : g_draw_2d.font_set_1) if (f) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) if (f) f->release_texture();
    }
    g_app.clear_texture_cache();
    vehicle_editor_test::TearDown();
    g_app.device.reset();  // before its window goes
    close_gl_test_windows();
  }
};
