// Runs a byte string through the model nodes' whole load path: the file as "fuzz.x" in the
// working folder, loaded by a mesh (with its preparation: materials, bounds, drawing layout,
// normals, tangents, optimisation), a hierarchy, a key-framed and a skinned model, each then
// animated, bounded and hit by a ray. The caller provides the working folder and the device.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "platform/files.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"

namespace xfuzz {

inline void exercise_models(std::span<const std::uint8_t> bytes) {
  const std::string name = "fuzz.x";
  if (!platform::write_file_atomic(name, std::string(bytes.begin(), bytes.end()))) return;
  platform::forget_listings();
  const vec3 down{0, 0, 1}, from{0.1f, 0.1f, -10};
  frame root;
  {
    mesh* m = nullptr;
    if (create_mesh(&root, m) == gfx::ok && m->load(name)) {
      m->check_transparency();
      frame* hit = nullptr;
      float d = 0;
      m->hit_ray(down, from, hit, d);
    }
  }
  {
    hierarchy* h = nullptr;
    if (create_hierarchy(&root, h) == gfx::ok && h->load(name)) {
      (void)h->find_mesh("a");
      h->place_children_on_ground();
    }
  }
  {
    SHierarchy* s = nullptr;
    if (create_SHierarchy(&root, s) == gfx::ok && s->load(name) == gfx::ok) {
      s->animated = true;
      s->frame_move();
      s->set_time(0.37f * s->anim_length);
      frame* hit = nullptr;
      float d = 0;
      s->hit_ray(down, from, hit, d);
    }
  }
  {
    CSkinnedMesh* k = nullptr;
    if (create_CSkinnedMesh(&root, k) == gfx::ok && k->load(name) == gfx::ok) {
      k->select_animation_set(0);
      k->blend_animation_sets(0, 1, 0.5f, 0.5f);
      k->advance_time(0.37f);
      frame* hit = nullptr;
      float d = 0;
      k->hit_ray(down, from, hit, d);
    }
  }
  root.release_children();
}

}  // namespace xfuzz
