/*
 * Prepares g_app.device and g_draw_2d for overlay drawing and cleans up afterwards;
 * end_overlay_drawing has to run before the device is reset, or the font textures stay unreleased.
 */
#include "support/gl_overlay_fixture.h"

#include "gui/d3d_font.h"
#include "gui/draw_2d.h"

void begin_overlay_drawing(int width, int height, bool fonts) {
  set_overlay_test_states(*g_app.device, width, height);
  g_draw_2d.alpha_limit = 255;
  if (fonts) g_draw_2d.create_fonts();
}

void end_overlay_drawing() {
  if (g_app.device) {
    for (d3d_font* f : g_draw_2d.font_set_1)
      if (f) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2)
      if (f) f->release_texture();
  }
  g_app.clear_texture_cache();
}
