// The world's shared model cache: a model file is loaded once and the same mesh is handed to
// every user that asks for it by the same name. The table belongs to the scene (model_names,
// models, model_count); a mesh that no longer fits is loaded unshared and owned by its user.
#pragma once
#include <array>
#include <string>

class frame;
class mesh;

// The table itself; the scene derives from it and the program points g_shared_meshes at the
// scene before anything runs (until then a table of the scene graph's own serves).
struct shared_mesh_table {
  static constexpr int model_capacity = 2048;
  std::array<std::string, model_capacity> model_names;  // the names the meshes were asked for
  std::array<mesh*, model_capacity> models{};
  // An object type's shared model when it is a day and night pair of meshes under a plain frame;
  // its entry in `models` stays empty, so the cache never hands the frame out as a mesh.
  std::array<frame*, model_capacity> model_frames{};
  int model_count = 0;
  // Deletes every cached mesh and empties the table (the scene's clearing, the object-file
  // reader's rebuild of the table).
  void delete_models();
};

extern shared_mesh_table* g_shared_meshes;

// The cached mesh of this exact name, else a new one loaded with mesh::load and added to the
// table. A failed load still gives the (empty) mesh.
void load_shared_mesh(mesh*& out, const char* name);
// Deletes a mesh loaded unshared (marked owned); a cached one stays. The pointer is nulled.
void release_shared_mesh(mesh*& m);
// Deletes every cached mesh and empties the table (part of emptying the scene).
void clear_shared_meshes();
