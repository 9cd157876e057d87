// Loading a whole .x file as a frame hierarchy: frames with names and transforms, mesh
// containers with materials and skins, and an animation controller for the file's animation
// sets. The caller allocates frames and containers through callbacks, so it can give them its
// own fields, and the tree is destroyed through the same callbacks.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/anim.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/result.h"
#include "platform/gfx/skin_info.h"
#include "platform/math.h"

namespace gfx {

class x_document;
struct hierarchy_mesh;

struct hierarchy_frame {
  std::string name;
  mat4 transform = mat4::identity();  // relative to the parent; the controller writes it
  hierarchy_mesh* meshes = nullptr;   // first container
  hierarchy_frame* sibling = nullptr;
  hierarchy_frame* first_child = nullptr;
};

struct hierarchy_mesh {
  std::string name;
  hierarchy_mesh* next = nullptr;  // next container of the same frame
};

// What the loader hands over for one Mesh object.
struct mesh_container_source {
  std::string name;
  mesh_data mesh;  // as load_mesh gives it: attribute sorted, with its materials
  std::vector<std::uint32_t> adjacency;  // three a face
  std::unique_ptr<skin_info> skin;       // null when the mesh has no bones
};

class hierarchy_allocator {
 public:
  virtual ~hierarchy_allocator() = default;
  // A failure code aborts the load (what was made so far is destroyed through the callbacks).
  virtual result create_frame(const std::string& name, hierarchy_frame*& out) = 0;
  virtual result create_mesh_container(mesh_container_source&& source, hierarchy_mesh*& out) = 0;
  virtual void destroy_frame(hierarchy_frame* frame) = 0;
  virtual void destroy_mesh_container(hierarchy_mesh* container) = 0;
};

// Builds the hierarchy of a read file. Top-level frames (and top-level meshes, each in an
// unnamed frame) are chained as siblings, the first is the root. The loader fills each frame's
// name and transform and each container's name and next link. The controller is null when the
// file has no animation set; otherwise it has two tracks, set 0 on track 0, and every frame
// registered as an output. On failure root and controller are null and `error` tells why.
result load_frame_hierarchy(const x_document& doc, hierarchy_allocator& alloc, hierarchy_frame*& root,
                            std::unique_ptr<animation_controller>& controller, std::string& error);
result load_frame_hierarchy_file(const std::string& path, hierarchy_allocator& alloc, hierarchy_frame*& root,
                                 std::unique_ptr<animation_controller>& controller, std::string& error);

// Destroys a tree (siblings of the root included) through the callbacks, containers first.
void destroy_frame_hierarchy(hierarchy_frame* root, hierarchy_allocator& alloc);

// First frame of that exact name: depth first, a frame before its children, children before the
// next sibling. Null when none.
hierarchy_frame* find_frame(hierarchy_frame* root, std::string_view name);

}  // namespace gfx
