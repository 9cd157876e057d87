/*
 * Builds the window system, one window and a GL device in g_app.device for the build-time tools,
 * and releases them in reverse order.
 */
#include "program/offscreen_device.h"

#include <cstdlib>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/window.h"

bool open_offscreen_device(const char* name, int size) {
  // No display: SDL's off-screen driver draws through Mesa all the same.
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none, and a driver already set in the environment is kept; SDL
  // reads the variable as it starts, so this precedes init_windows.
  if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  bool made = false;
  if (platform::init_windows(platform::window_backend::sdl)) {
    platform::register_window_class(name, platform::default_window_proc, 0);
    platform::wnd w = platform::create_window(name, name, platform::style_overlapped_window, 0, 0, size, size);
    auto adapter = gfx::create_adapter(gfx::backend::gl);
    if (w && adapter) {
      gfx::present_params p;
      p.back_buffer_width = p.back_buffer_height = size;
      p.depth_format = gfx::format::d24s8;
      p.device_window = w;
      made = adapter->create_device(p, 0, g_app.device) == gfx::ok;
    }
  }
  // Each failed step above ends here, so a caller that gets false has nothing to close.
  if (!made) platform::shutdown_windows();
  return made;
}

void close_offscreen_device() {
  // The cached textures go while their device still exists, and the device before its window.
  g_app.clear_texture_cache();
  g_app.device.reset();
  platform::shutdown_windows();
}
