// The dialogs' drawing tests on a GL device of W x H shared by the suite: the overlay's states for
// the back buffer, colour scheme 0 and a root window of the test's own, drawn alone. Afterwards
// the root is shut down, the fonts' textures released, and the colour scheme, the screen scale and
// the overlay's scale (which fitting a window to the viewport sets) put back. Skipped without an
// X display.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "support/gl_overlay_fixture.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

template <int W, int H>
class dialog_render_test : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test<W, H>::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    saved_scheme_ = g_app.color_scheme;
    saved_scale_[0] = g_draw_2d.screen_scale_x, saved_scale_[1] = g_draw_2d.screen_scale_y;
    saved_overlay_scale_ = g_scene_proxie.overlay_scale;
    g_app.color_scheme = 0;
    begin_overlay_drawing(W, H, false);
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_app.color_scheme = saved_scheme_;
    g_draw_2d.screen_scale_x = saved_scale_[0], g_draw_2d.screen_scale_y = saved_scale_[1];
    g_scene_proxie.overlay_scale = saved_overlay_scale_;
    end_overlay_drawing();
    gl_app_test<W, H>::TearDown();
  }
  // The GUI at the scale of a 640 x 480 screen, its fonts made for that scale.
  static void unit_scale() {
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.create_fonts();
  }
  std::vector<std::uint32_t> draw() { return draw_window_alone(&root); }

  gui root;

 private:
  int saved_scheme_ = 0;
  float saved_scale_[2] = {1, 1};
  mat4 saved_overlay_scale_ = mat4::identity();
};
