/*
 * Lists display modes either from a settable static list or from SDL's first display, keeping
 * those with four-byte pixels and dropping repeats.
 */
#include "platform/gfx/display_modes.h"

#include <SDL.h>

#include <algorithm>

namespace gfx {

std::vector<display_mode>& record_display_modes() {
  static std::vector<display_mode> modes;
  return modes;
}

std::vector<display_mode> display_modes(adapter& a) {
  if (a.kind() == backend::record) {
    const std::vector<display_mode>& offered = record_display_modes();
    return offered.empty() ? std::vector<display_mode>{a.current_display_mode()} : offered;
  }
  std::vector<display_mode> out;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return out;
  // Negative on failure, in which case the loop does not run and the list stays empty.
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode dm;
    if (SDL_GetDisplayMode(0, i, &dm) != 0 || SDL_BYTESPERPIXEL(dm.format) != 4 || SDL_BITSPERPIXEL(dm.format) < 24)
      continue;
    const display_mode m{dm.w, dm.h, dm.refresh_rate, format::x8r8g8b8};
    // SDL can list one size and rate under several pixel formats, which become equal here.
    const bool seen = std::any_of(out.begin(), out.end(), [&](const display_mode& o) {
      return o.width == m.width && o.height == m.height && o.refresh_rate == m.refresh_rate;
    });
    if (!seen) out.push_back(m);
  }
  return out;
}

}  // namespace gfx
