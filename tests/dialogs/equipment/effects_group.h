// The scene's "effects" group for a window test: the program's scene has none until a scenery is
// loaded, so one of the test's own stands in while it lives (and the world's link points at it);
// the scene's own, and the link, come back afterwards.
#pragma once
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

class scene_effects_group {
 public:
  scene_effects_group() : saved_(g_scene.effects), saved_link_(g_scene_proxie.effects_group) {
    if (create_frame(nullptr, made_, "effects")) g_scene.effects = made_;
    g_scene_proxie.effects_group = &g_scene.effects;
  }
  ~scene_effects_group() {
    g_scene.effects = saved_;
    g_scene_proxie.effects_group = saved_link_;
    if (made_) delete_frame(made_);
  }
  scene_effects_group(const scene_effects_group&) = delete;
  scene_effects_group& operator=(const scene_effects_group&) = delete;

 private:
  frame* saved_;
  frame** saved_link_;
  frame* made_ = nullptr;
};
