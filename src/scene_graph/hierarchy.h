// A model of several frames: the frame tree of a ".x" file becomes a tree of mesh nodes under
// this node, each with its frame's name, transform and mesh, so that moving parts (wheels,
// rudders, doors) can be found by name and moved, and scenery groups stood on the ground.
#pragma once
#include <string>
#include <string_view>

#include "scene_graph/mesh.h"

class hierarchy : public mesh {
 public:
  hierarchy();
  ~hierarchy() override;

  // Only the child tree; the node's own mesh (a top-level Mesh of the file) stays until deletion.
  void release_children() override;

  // Reads the file into the tree. False when the file is missing or unreadable, when its
  // structure breaks off part-way (the nodes made so far stay), or when no mesh of it loads. A
  // mesh that cannot be read is logged and leaves its node empty; the others load.
  bool load(std::string_view file);
  // One data object of the file for the tree node `node`: a Mesh is loaded into it, a transform
  // becomes its local matrix, a Frame becomes a new mesh child. False for a Frame whose content
  // fails.
  bool load_x_object(const gfx::x_object& data, mesh* node);
  // The first mesh among the children's subtrees whose name (after its last backslash)
  // contains `text` and not `excluded`; both are compared lower-cased. Null when none.
  mesh* find_mesh(const char* text, const char* excluded = nullptr);
  // Stands every direct child's origin on the terrain (when place_on_ground is set).
  void place_children_on_ground();

  bool place_on_ground = true;
  std::string texture_folder;  // where the materials' textures are looked for

 private:
  static bool holds_geometry(const frame* node);
  // Set when the file's structure broke off: the loading stops.
  bool broken_ = false;
};

gfx::result new_hierarchy(hierarchy*& out);
gfx::result create_hierarchy(frame* parent, hierarchy*& out);
