// The frame every off-screen pass runs in, and the guard that puts back what a pass changes.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/gfx/resource.h"
#include "platform/math.h"

namespace scene_passes {

// Draws into level 0 of `texture` through `rts`: nothing unless both (and the device) exist; a
// failed begin is logged with the caller's file and line and skips the draw; the scene ends
// without filtering.
// The surface is released on every path. True when `draw` ran.
bool render_into(const gfx::texture_ptr& texture, const gfx::render_to_surface_ptr& rts,
                 const std::function<void()>& draw, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE());

// Saves, on construction, every shared setting a pass may change and restores it on
// destruction, so a pass that returns early or throws leaves the world as it found it:
// [max_objects_dist], the render pass mode, the reflection and refraction pass flags,
// no-culling, the three camera-facing matrices, [always_in_view], night vision, the GUI's draw
// switch, the camera-above-water flag and whether clip plane 0 is enabled.
class state_guard {
 public:
  state_guard();
  ~state_guard();
  state_guard(const state_guard&) = delete;
  state_guard& operator=(const state_guard&) = delete;

 private:
  float max_objects_dist_;
  int render_pass_;
  bool reflection_pass_, refraction_pass_, no_culling_, always_in_view_, night_vision_;
  bool gui_draw_, camera_above_water_;
  // The camera the matrices belong to may be absent; restore only into the slots saved from.
  mat4* pitch_slot_;
  mat4* heading_slot_;
  mat4* orientation_slot_;
  mat4 pitch_{}, heading_{}, orientation_{};
  bool have_device_;
  std::uint32_t clip_plane_enable_ = 0;
};

}  // namespace scene_passes
