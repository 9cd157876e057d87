// Skinned ".x" models: a frame hierarchy with skin-weighted meshes whose bones follow the file's
// animation sets. The platform's hierarchy loader builds the tree through our allocation
// callbacks (CAllocateHierarchy), which turn every skinned mesh into bone combinations drawn with
// the device's fixed-function vertex blending; combinations that need more blend matrices than
// the device offers are drawn with software vertex processing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/anim.h"
#include "platform/gfx/device.h"
#include "platform/gfx/frame_hierarchy.h"
#include "platform/gfx/result.h"
#include "platform/gfx/skin_info.h"
#include "platform/gfx/device_mesh.h"
#include "scene_graph/frame.h"

namespace gfx {
class x_document;
}

class CSkinnedMesh;

// A frame of the hierarchy with its matrix in world space.
struct skin_frame : gfx::hierarchy_frame {
  mat4 combined_matrix = mat4::identity();  // transform x the parent's combined matrix
};

// A mesh of the hierarchy, with its materials and, when skinned, its bones and combinations.
struct skin_mesh_container : gfx::hierarchy_mesh {
  skin_mesh_container() = default;
  skin_mesh_container(const skin_mesh_container&) = delete;
  skin_mesh_container& operator=(const skin_mesh_container&) = delete;
  // Gives the textures back to the cache.
  ~skin_mesh_container();

  gfx::device_mesh mesh;  // what is drawn: the blended mesh when skinned, else the loaded one
  std::vector<gfx::material> materials;  // at least one
  std::uint32_t material_count = 0;
  std::vector<std::uint32_t> adjacency;
  std::unique_ptr<gfx::skin_info> skin;  // null for a plain mesh
  std::vector<gfx::texture_ptr> textures;  // one per material; none where it has no texture
  gfx::mesh_data source_mesh;  // skinned only: the source of the blended mesh
  std::uint32_t attribute_group_count = 0;
  std::uint32_t influence_count = 0;
  std::vector<gfx::bone_combination> bone_combinations;
  std::vector<const mat4*> bone_matrix_pointers;  // per bone, its frame's combined matrix
  std::vector<mat4> bone_offsets;
  // First combination that needs more blend matrices than the device has.
  std::uint32_t software_split = 0;
};

class CAllocateHierarchy : public gfx::hierarchy_allocator {
 public:
  CAllocateHierarchy(CSkinnedMesh* owner, std::string texture_folder)
      : owner(owner), texture_folder(std::move(texture_folder)) {}

  gfx::result create_frame(const std::string& name, gfx::hierarchy_frame*& out) override;
  gfx::result create_mesh_container(gfx::mesh_container_source&& source, gfx::hierarchy_mesh*& out) override;
  void destroy_frame(gfx::hierarchy_frame* frame) override;
  void destroy_mesh_container(gfx::hierarchy_mesh* container) override;

  CSkinnedMesh* owner;
  std::string texture_folder;
};

class CSkinnedMesh : public frame {
 public:
  CSkinnedMesh();
  ~CSkinnedMesh() override;

  void release_children() override;
  void render() override;
  void update_world() override;
  void frame_move() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // Loads a model (a program path). On failure the node keeps what it had.
  gfx::result load(const std::string& file_name);

  // Track and time control; each does nothing without an animation controller.
  void select_animation_set(int index);
  void blend_animation_sets(int index_a, int index_b, float weight_a, float weight_b);
  void set_track_weight(int track, float weight);
  void set_time(float seconds);
  void set_track_times(float seconds0, float seconds1);
  void set_frame(float ticks);
  void advance_time(float seconds);

  // The blended mesh and its combinations of a skinned container.
  gfx::result generate_skinned_mesh(skin_mesh_container* container);
  gfx::result setup_bone_matrices(skin_frame* frame);
  gfx::result setup_bone_pointers(skin_mesh_container* container);
  // combined = transform x parent (a copy of transform without a parent), down the tree.
  void update_frame_matrices(skin_frame* frame, const mat4* parent_matrix);
  // Period in seconds of a set; also sets ticks_per_second. 0 without it.
  float get_animation_length(int index);
  // The bind-pose box of every mesh of the file; a unit box (and false) when there is none.
  bool compute_bounds(const gfx::x_document& doc);

  void draw_frame(skin_frame* frame);
  void draw_mesh_container(skin_mesh_container* container, skin_frame* frame);

  bool animated = false;
  float anim_position = 0;  // ticks
  float anim_speed = 30;    // ticks per second of real frame time
  float trigger_distance = 0;
  float min_draw_distance = 0;
  float anim_length = 1;  // seconds of set 0
  float anim_length_ticks = 100;
  float ticks_per_second = 4800;
  skin_frame* frame_root = nullptr;
  std::unique_ptr<gfx::animation_controller> anim_controller;

 private:
  void destroy_hierarchy();
  // Bone matrices, vertex blending, material on a change of attribute, then the combination.
  void draw_combination(skin_mesh_container* c, std::uint32_t g, std::uint32_t last, std::int64_t& previous);
};

// An owned CSkinnedMesh attached to the parent when one is given. gfx::ok, or gfx::fail (out null)
// when the allocation fails.
gfx::result create_CSkinnedMesh(frame* parent, CSkinnedMesh*& out);
