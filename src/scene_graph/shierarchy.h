// Key-framed ".x" models: named frames with meshes and animation sets whose key tables move those
// frames. Towards the scene graph the model is one node with one world matrix, box and radius;
// inside it keeps its own tree of small records (a link per loaded file, nodes, mesh containers
// and key tables) built by walking the file's objects, never entering the frame tree.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/result.h"
#include "platform/math.h"
#include "platform/gfx/device_mesh.h"
#include "scene_graph/frame.h"

namespace gfx {
class x_object;
}

// Key records. Times are the file's 32-bit values; they compare as signed integers turned into
// floats (key_time).
struct position_key {
  std::uint32_t time = 0;
  vec3 position{0, 0, 0};
};
struct scale_key {
  std::uint32_t time = 0;
  vec3 scale{1, 1, 1};
};
struct rotation_key {
  std::uint32_t time = 0;
  quat rotation = quat::identity();  // x, y, z, w as the file gives them (not conjugated)
};
struct matrix_key {
  std::uint32_t time = 0;
  mat4 matrix = mat4::identity();
};
inline float key_time(std::uint32_t t) { return static_cast<float>(static_cast<std::int32_t>(t)); }

// One ".x" Mesh: the mesh with one material and at most one texture per subset.
struct sframe_mesh {
  sframe_mesh() = default;
  sframe_mesh(const sframe_mesh&) = delete;
  sframe_mesh& operator=(const sframe_mesh&) = delete;
  // Gives the textures back to the cache; the chain behind it goes too.
  ~sframe_mesh();

  gfx::device_mesh mesh;
  std::vector<gfx::material> materials;
  std::vector<gfx::texture_ptr> textures;  // none where the material has no texture
  std::uint32_t material_count = 0;
  std::string name;
  vec3 box_min{0, 0, 0}, box_max{0, 0, 0};  // in the node's space
  float sphere_radius = 0;
  std::unique_ptr<sframe_mesh> next;
};

// One ".x" Frame, AnimationSet or Animation. Nodes belong to their link.
struct sframe_node {
  std::unique_ptr<sframe_mesh> meshes;  // the newest first
  mat4 matrix = mat4::identity();       // relative to the parent; the animation writes it
  mat4 post_matrix = mat4::identity();  // applied after the parent's combined matrix
  mat4 file_matrix = mat4::identity();  // as read from the file
  mat4 combined = mat4::identity();
  std::vector<position_key> position_keys;
  std::vector<rotation_key> rotation_keys;
  std::vector<scale_key> scale_keys;
  std::vector<matrix_key> matrix_keys;
  sframe_node* next_animated = nullptr;
  sframe_node* target = nullptr;  // the frame node an animation node moves
  sframe_node* sibling = nullptr;
  sframe_node* first_child = nullptr;
  bool is_animation = false;
  std::string name;  // empty when the object has none

  // First child when there is none; otherwise right after the first child.
  void add_child(sframe_node* child);
  void add_mesh(std::unique_ptr<sframe_mesh> container);
  bool has_keys() const {
    return !position_keys.empty() || !rotation_keys.empty() || !scale_keys.empty() || !matrix_keys.empty();
  }
};

// One loaded file.
struct sframe_link {
  sframe_link();
  sframe_link(const sframe_link&) = delete;
  sframe_link& operator=(const sframe_link&) = delete;
  ~sframe_link();

  sframe_node* root = nullptr;  // nameless; the file's top-level objects hang under it
  std::string name;
  sframe_node* animated_nodes = nullptr;  // chained through next_animated, the newest first
  std::unique_ptr<sframe_link> next;

  // A new node owned by this link.
  sframe_node* new_node();
  // Depth first, a node before its first child's subtree, that before the next sibling; exact
  // and case-sensitive. None for an empty name.
  sframe_node* find(std::string_view name) const;
  void push_node(sframe_node* node);

 private:
  std::vector<std::unique_ptr<sframe_node>> nodes_;
};

class SHierarchy : public frame {
 public:
  SHierarchy();
  ~SHierarchy() override;

  void release_children() override;
  void render() override;
  void update_world() override;
  void frame_move() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // Loads one model (a program path) into a new link that replaces the current one. On failure
  // the node keeps the model, name and bounds it had.
  gfx::result load(const std::string& file_name);

  // Applies the time to every animation node when it moved by more than time_threshold.
  void set_time(float time);
  // Writes the matrix of the node's target for the time.
  void interpolate_keys(sframe_node* node, float time);
  // combined = matrix x parent x post_matrix, down the subtree.
  void update_frame_matrix(sframe_node* node, const mat4& parent_matrix);
  // Grows box_min / box_max by the meshes of the node, its children and their siblings.
  void compute_node_box(sframe_node* node);
  void draw_node(sframe_node* node);
  void draw_mesh(sframe_mesh* container);

  std::string texture_folder;
  bool animated = false;
  bool unlit = false;
  float anim_time = 0;
  float anim_speed = 30;  // key-time units per second of real frame time
  float trigger_distance = 0;
  float min_draw_distance = 0;
  float applied_time = 0;
  float anim_length = 0;  // greatest key time read
  float time_threshold = 0.01f;
  sframe_link* current_link = nullptr;
  std::unique_ptr<sframe_link> links;

 private:
  // The box and radius from the node trees (nothing without links).
  void compute_bounds();
  gfx::result load_x_object(const gfx::x_object& object, sframe_link& link, sframe_node* node,
                            const std::string& folder);
  gfx::result load_animation_set(const gfx::x_object& object, sframe_link& link, sframe_node* node,
                                 const std::string& folder);
  gfx::result load_animation(const gfx::x_object& object, sframe_link& link, sframe_node* parent,
                             const std::string& folder);
  gfx::result load_mesh(const gfx::x_object& object, sframe_node* node, const std::string& folder);

  std::string loading_name_;  // the file being loaded, for its log lines
};

// An owned SHierarchy attached to the parent when one is given. gfx::ok, or gfx::fail (out null)
// when the allocation fails.
gfx::result create_SHierarchy(frame* parent, SHierarchy*& out);
