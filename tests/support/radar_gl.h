// What the radar's drawing tests on the GL device set up in the world: the navigation scene
// emptied and no vehicle table, the instrument render targets made, and for the sweep the radar's
// pixel program with black sea and rain clutter; level squares to draw into the picture pass.
#pragma once
#include <functional>
#include <span>

#include "navigation/nav_scene.h"
#include "platform/gfx/resource.h"

class vehicle;

class radar_gl_world {
 public:
  // The scene and the vehicle table set aside, the render targets made.
  void set_aside();
  // The radar's pixel program loaded (a fatal failure when it does not compile) and the sea's and
  // rain's clutter black.
  void load_sweep();
  // What the two took, put back; what they made, released.
  void restore();

 private:
  nav_scene scene_;
  std::function<std::span<vehicle* const>()> table_;
  gfx::texture_ptr clutter_[2];
  bool set_aside_ = false, sweep_ = false;
};

// A level square (x1, z1)-(x2, z2) at height y, without textures or programs, in whatever colour
// the pass's fog gives it.
void draw_level_square(float x1, float z1, float x2, float z2, float y);
