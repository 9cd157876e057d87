/*
 * Hands out meshes by name from a fixed-size table, loading one only when the name is not cached
 * yet, and relies on the mesh's owned flag to tell whether the user or the table deletes it.
 */
#include "scene_graph/shared_meshes.h"

#include "scene_graph/mesh.h"

namespace {
shared_mesh_table own_table;
}

shared_mesh_table* g_shared_meshes = &own_table;

void load_shared_mesh(mesh*& out, const char* name) {
  out = nullptr;
  if (!name) return;
  shared_mesh_table& s = *g_shared_meshes;
  for (int i = 0; i < s.model_count; ++i) {
    // An entry without a mesh is passed over even when its name matches, since it may stand for a
    // day and night frame.
    if (s.models[static_cast<std::size_t>(i)] && s.model_names[static_cast<std::size_t>(i)] == name) {
      out = s.models[static_cast<std::size_t>(i)];
      return;
    }
  }
  mesh* m = nullptr;
  if (new_mesh(m) != gfx::ok) return;
  m->load(name);
  if (s.model_count < shared_mesh_table::model_capacity) {
    // The table keeps it: users never delete it.
    m->owned = false;
    s.model_names[static_cast<std::size_t>(s.model_count)] = name;
    s.models[static_cast<std::size_t>(s.model_count)] = m;
    ++s.model_count;
  }
  out = m;
}

void release_shared_mesh(mesh*& m) {
  if (m && m->owned) delete_frame(m);
  m = nullptr;
}

// Pointers handed out earlier dangle after this.
void shared_mesh_table::delete_models() {
  for (int i = 0; i < model_count; ++i) {
    mesh*& m = models[static_cast<std::size_t>(i)];
    if (m) delete_frame(m);
    frame*& f = model_frames[static_cast<std::size_t>(i)];
    if (f) delete_frame(f);
    model_names[static_cast<std::size_t>(i)].clear();
  }
  model_count = 0;
}

void clear_shared_meshes() { g_shared_meshes->delete_models(); }
