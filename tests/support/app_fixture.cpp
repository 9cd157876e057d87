#include "support/app_fixture.h"

#include <SDL.h>

#include <cstring>

#include "world/scene_proxie.h"

void null_window_test::SetUp() {
  platform::shutdown_windows();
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
}

void shift_key(bool down) {
  SDL_Event shift;
  std::memset(&shift, 0, sizeof shift);
  shift.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  shift.key.keysym.sym = SDLK_LSHIFT;
  platform::translate_event(shift);
}
