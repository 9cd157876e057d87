/*
 * Builds the shell an instrument window starts from and appends scaled rects to it. The shell
 * restyles the parts it finds by kind once the frame is set, and passes over a kind the window
 * lacks. Because it begins by clearing the window, a caller adds its own rects afterwards.
 */
#include "navigation/instrument_frame.h"

#include "gui/draw_2d.h"
#include "gui/gui.h"

void lay_out_instrument_frame(gui_window* w, float x1, float y1, float x2, float y2, int picture, const char* title) {
  w->clear();
  w->open = true;
  w->set_frame(x1, y1, x2, y2, style_dialog);
  if (gui_rect* bg = w->find_rect(kind_background)) {
    bg->set_fill_color(63, 63, 63, 191);
    bg->set_geometry(x1, y1, x2, y2, kind_picture);
    g_draw_2d.load_resource_texture(picture, bg->picture, 0);
    bg->filled = bg->outlined = bg->bevelled = false;
  }
  if (gui_rect* bar = w->find_rect(kind_title_bar)) {
    bar->set_fill_color(127, 127, 127, 255);
    bar->set_geometry(x1, y1, x2, y2, kind_title_bar);
    w->set_title(title);
    bar->filled = bar->outlined = bar->bevelled = false;
    bar->text_centred = bar->text_left = false;
  }
  for (int k : {kind_close_box, kind_size_box})
    if (gui_rect* box = w->find_rect(k)) {
      box->set_line_color(255, 255, 255, 255);
      box->filled = false;
    }
}

// Scaling is about the origin: with s = 0.75 a corner at 0.4 lands at 0.3.
gui_rect* add_scaled_rect(gui_window* w, float s, float x1, float y1, float x2, float y2, int kind) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_geometry(x1 * s, y1 * s, x2 * s, y2 * s, kind);
  return r;
}
