// The off-screen pictures of the navigation instruments: each draws into its render target of the
// world context (world/instrument_targets.h) through the world's shared instrument
// render-to-surface object.
#pragma once
#include <functional>

// Runs `draw` between the begin and the end of a scene on level 0 of the world's render target
// `slot`. Nothing happens without the device, the target or the render-to-surface object (the
// previous picture stays); a failed begin is logged with the caller's file and line and skips the
// draw. True when `draw` ran.
bool render_instrument_picture(int slot, const std::function<void()>& draw, const char* file = __builtin_FILE(),
                               int line = __builtin_LINE());
