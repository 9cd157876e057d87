/*
 * Puts the program's global objects into a known state around a test and makes the overlay's fonts
 * and a Shift key event on request. SetUp copies several global fields before it starts the null
 * windows. TearDown releases what the test made, sets other fields to fixed values and writes the
 * copies back.
 */
#include "support/app_fixture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "world/scene_proxie.h"

void null_window_test::SetUp() {
  saved_log_ = g_app.log_text;
  saved_in_menu_ = g_app.in_menu;
  saved_style_ = g_gui.style;
  saved_callback_ = g_gui.callback;
  saved_scale_[0] = g_draw_2d.screen_scale_x;
  saved_scale_[1] = g_draw_2d.screen_scale_y;
  platform::shutdown_windows();
  // A failure here skips the test body but TearDown still runs, so the copies above have to be
  // taken first.
  ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
}

void null_window_test::TearDown() {
  platform::shutdown_windows();
  // A device reset through the world made its render targets again.
  g_scene_proxie.release_render_targets();
  g_app.release_device();
  g_app.main_window = g_app.camera_window = g_app.map_window = g_app.radar_window = g_app.attitude_window = nullptr;
  g_app.idle = g_app.paused = g_app.reset_pending = false;
  g_app.sleep_time = 0;
  g_app.window_mode = 2;
  g_app.windowed = true;
  g_app.backend = gfx::backend::gl;
  g_scene_proxie.status_text.clear();
  restore_overlay_fonts();
  g_app.log_text = saved_log_;
  g_app.in_menu = saved_in_menu_;
  g_gui.style = saved_style_;
  g_gui.callback = saved_callback_;
  g_draw_2d.screen_scale_x = saved_scale_[0];
  g_draw_2d.screen_scale_y = saved_scale_[1];
}

void restore_overlay_fonts() {
  draw_2d& d = g_draw_2d;
  if (d.font_set_1[0]) return;
  // A newly built draw_2d supplies the fonts; the swaps hand them to the global one, and its old
  // sets go away with the local.
  draw_2d fresh;
  std::swap(d.font_set_1, fresh.font_set_1);
  std::swap(d.font_set_2, fresh.font_set_2);
  std::copy(std::begin(d.font_set_1), std::end(d.font_set_1), d.fonts);
}

void shift_key(bool down) {
  SDL_Event shift;
  std::memset(&shift, 0, sizeof shift);
  shift.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  shift.key.keysym.sym = SDLK_LSHIFT;
  platform::translate_event(shift);
}
