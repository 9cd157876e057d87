// The pictures of the effects: flames, trails, splashes, blasts, ropes and wakes. Shared by the
// graphics folder and the weapon folders that carry their own copies.
#pragma once
#include <cstdint>
#include <vector>

namespace tool {

// An ARGB picture (0xAARRGGBB), top row first; the alpha lives in the file.
struct sprite {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};

// A three-strand rope running along v (repeats along v, rounded off towards the u edges).
sprite rope_sprite();
// The flame thrower's blob: the upper half holds the front view (a round flame centred at
// u 0.5, v 0.25), the lower half the side view along u (tail at u 0, head at u 1).
sprite flame_sprite();
// The exhaust flame's streaks: repeats along u (round the tube) and along v (scrolled).
sprite thrust_sprite();
// A smoke trail's cross-section: thick in the middle of u, clear at the u edges; repeats along v.
sprite trail_sprite();
// 4 x 4 atlas of 16 frames (row by row) of a water splash rising from the cell's middle.
sprite splash_atlas();
// 4 x 4 atlas of 16 frames of an explosion: fireball, then smoke thinning out.
sprite blast_atlas();
// Spray: a soft cloud of drops, opaque enough in its middle for an alpha test at 128.
sprite spray_sprite();
// A splash drop: a small cluster of droplets.
sprite drop_sprite();

// Grey foam of a wake (one channel, top row first): repeats along v, dark towards both u edges,
// so that its brightness as alpha fades the strip out at its sides.
std::vector<std::uint8_t> wake_foam(int width, int height, bool bow);

}  // namespace tool
