// The scene-graph node: a local and a world transform, an ordered child list, bounds, culling
// state and the per-frame behaviours. Every object shown in the world derives from it; one call
// on a root draws, moves, culls or hit-tests the whole tree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

class frame_ref;

class frame {
 public:
  // Kinds of node (`type`).
  enum type_id : std::int32_t {
    type_frame = 0,  // also robot
    type_mesh = 1,
    type_light = 2,
    type_camera = 3,  // camera and pov_camera
    type_array = 4,
    type_decal = 5,
    type_visual = 6,
    type_hierarchy = 7,
    type_skinned_mesh = 8,
    type_shierarchy = 9,
    type_smoke = 11,
    type_wake = 12,
    type_body = 15,
    type_ejector = 16,
    type_flame = 17,
    type_trail = 18,
    type_floater = 19,
    type_blinker = 20,
    type_sound = 21,
    type_ground_weapon = 22,
    type_animal = 23,
    type_mesh_array = 24,
  };
  static constexpr int child_block = 256;     // the child list grows by this many slots
  static constexpr std::size_t name_max = 127;  // longest name kept

  frame();
  frame(const frame&) = delete;
  frame& operator=(const frame&) = delete;

  // ---- The virtual operations, in slot order.
  // Releases the children, then frees the child list.
  virtual ~frame();
  // Unlinks shared children, releases and deletes owned ones; the list ends empty.
  virtual void release_children();
  // Main pass: culling, children, box outline, fog density for the node's own drawing.
  virtual void render();
  // Recomputes `world` for this node and its subtree.
  virtual void update_world();
  // Passes without culling.
  virtual void render_plain();
  virtual void render_height();
  virtual void render_sonar();
  // Sets `camera_distance` and `in_view` as the main pass would.
  virtual frame* test_visible();
  virtual frame* compute_box();
  virtual frame* compute_radius();
  // Per-frame behaviours, displacement, pending removals, then the children.
  virtual void frame_move();
  // Passes the floating-origin shift down; nodes that keep world points override it.
  virtual void shift_origin();
  // Draws the direct children of one kind; returns the child count (0 when hidden).
  virtual int render_type(int type_id);
  // Night/design visibility of the subtree; returns `enabled`.
  virtual bool refresh_visibility();
  virtual bool hit_point(float x, float y, float z, frame*& hit);
  virtual bool hit_frame(frame* other, frame*& hit);
  virtual bool hit_vector(const vec3& point, frame*& hit);
  // `direction` of unit length. In nearest-hit mode the result is in `hit`, the return false.
  virtual bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance);
  // Leaves raise `height` to their surface under (x, z) and set `hit`.
  virtual void get_height(float x, float z, float& height, frame*& hit);
  virtual int show_boxes();
  virtual int hide_boxes();
  virtual int set_extra_map(float a, float b, const char* file_name);
  virtual void apply_sound_volume();
  virtual void stop_sounds();

  // ---- Tree and ownership
  // Adds `child` at the end; a shared link raises its `link_count` and leaves its `parent`.
  // Refused (logged) when the child is this node or holds it below itself: walks would loop.
  void attach(frame* child, bool shared = false);
  // Adds new nodes at the end as ordinary children and refreshes the subtree once, where attach
  // would refresh it for each node (a grid of thousands of cells costs the square of that). A
  // node that has a parent or holds this node goes through attach instead.
  void attach_new(const std::vector<frame*>& nodes);
  // Drops every slot holding `child`; a shared link also gives back its `link_count`.
  void detach_child(frame* child);
  // Leaves the parent's list; nothing without a parent.
  void detach();
  // Reorder the list; a node of another parent moves here first (as attach does), a node that
  // this one links stays a shared link.
  void move_child_to_back(frame* node);
  void move_child_to_front(frame* node);
  // The last node of the child list (the one added most recently unless reordered); null
  // without children.
  frame* last_child() const;
  // Whether `node` is this one or lies below it, through normal or shared links.
  bool holds(const frame* node) const;
  frame* get_root();
  // First node of the subtree, depth first, whose name after its last backslash contains
  // `text` and not `excluded` (case-sensitive).
  frame* find_by_name(const char* text, const char* excluded = nullptr);
  // Keeps at most `name_max` characters.
  void set_name(const char* text);

  // ---- World position (the translation row of `world`)
  vec3 get_position() const { return world.position(); }
  float get_x() const { return world.m[3][0]; }
  float get_y() const { return world.m[3][1]; }
  float get_z() const { return world.m[3][2]; }
  float get_local_x() const { return local.m[3][0]; }
  float get_local_y() const { return local.m[3][1]; }
  float get_local_z() const { return local.m[3][2]; }
  // The position in the parent's axes (the translation row of `local`).
  vec3 get_local_position() const { return local.position(); }

  // ---- Points and directions between spaces
  void local_to_world(vec3& out, const vec3& point) const;
  float local_to_world_x(float x, float y, float z) const;
  float local_to_world_y(float x, float y, float z) const;
  float local_to_world_z(float x, float y, float z) const;
  // A direction in the node's axes turned into world axes (rotation and scale only).
  vec3 local_to_world_direction(const vec3& direction) const;
  float local_to_world_direction_x(float x, float y, float z) const;
  float local_to_world_direction_y(float x, float y, float z) const;
  float local_to_world_direction_z(float x, float y, float z) const;
  void world_to_local(vec3& v);
  void world_to_local_direction(vec3& v);
  void frame_to_local(frame* other, vec3& out);
  void relative_velocity_local(frame* other, vec3& out);
  vec3 offset_to(const frame* other, vec3& out) const;
  // `inverse_world`, recomputed first when stale.
  const mat4& get_inverse_world();

  // ---- Setters of the local matrix; each refreshes the subtree.
  void set_position(float x, float y, float z);
  void move_by(float x, float y, float z);
  int move_children_by(float x, float y, float z);
  void move_local(float x, float y, float z);
  // Pitch follows the yaw-pitch-roll matrix (positive pitch turns the nose down) while
  // get_pitch reads positive upwards: set_orientation(get_heading(), -get_pitch(), roll)
  // restores a level-rolled orientation.
  void set_orientation(float yaw, float pitch, float roll);
  void rotate_parent_axes(float yaw, float pitch, float roll);
  void rotate_own_axes(float yaw, float pitch, float roll);
  // A zero forward gives +z, a zero up gives +y; parallel vectors leave the node unchanged.
  void set_direction(float fx, float fy, float fz, float ux, float uy, float uz);
  // Unchanged when the target sits on the node or straight above or below it.
  void look_at(const frame* target);
  void reset_transform();

  // ---- Scale
  float get_scale_x() const;
  float get_scale_y() const;
  float get_scale_z() const;
  float local_scale_x() const { return local.m[0][0]; }
  float local_scale_y() const { return local.m[1][1]; }
  float local_scale_z() const { return local.m[2][2]; }
  // Multiplies the axis rows; all factors 1 does nothing. A zero or non-finite factor is refused.
  void scale(float x, float y, float z);
  // Sets the axis lengths; refused for a zero or non-finite length or a zero axis row.
  void set_scale(float x, float y, float z);

  // ---- Behaviour parameters
  void set_velocity(float x, float y, float z);
  frame* set_spin(float ax, float ay, float az, float rate);
  // Metres per simulated second over the last frame; 0 while the simulation stands still.
  float get_velocity_x() const;
  float get_velocity_y() const;
  float get_velocity_z() const;
  void update_displacement();

  // ---- Angles and axes of `world`
  float get_heading() const;
  float get_pitch() const;
  float get_roll() const;
  vec3 get_forward() const { return world.forward(); }
  vec3 get_right_axis() const { return world.right(); }
  float get_forward_x() const { return world.m[2][0]; }
  float get_forward_y() const { return world.m[2][1]; }
  float get_forward_z() const { return world.m[2][2]; }
  // A direction in the node's own axes expressed in its parent's axes.
  float local_dir_to_parent_x(float a, float b, float c) const;
  float local_dir_to_parent_y(float a, float b, float c) const;
  float local_dir_to_parent_z(float a, float b, float c) const;

  // ---- Culling helpers
  bool is_in_frustum() const;
  // During a shadow map's pass: the node's own geometry lies wholly outside the light's box.
  bool outside_shadow_box() const;

  // ---- Hit-test helpers
  // Single-sided ray-triangle test; `value` is minus the distance along the ray.
  static bool intersect_triangle(const vec3& origin, const vec3& direction, const vec3& v0, const vec3& v1,
                                 const vec3& v2, float& value);
  bool hit_ray_hull(const vec3& direction, const vec3& origin, frame*& hit, float& value);
  bool hit_ray_box(const vec3& direction, const vec3& origin, frame*& hit, float& value);
  // Offers the node, its children or their shared parents to the designer's window selection.
  void select_in_window();

  // ---- Extra maps by name
  void set_extra_map_by_name(float a, float b, const char* file_name, const char* text);

  // ---- Data
  std::int32_t type = type_frame;
  frame* parent = nullptr;
  frame* owner = nullptr;  // reported by the hit tests instead of this node
  // The slots come with the first child: most nodes are leaves, and a grid of many thousand
  // cells would otherwise hold a block of empty slots in each.
  std::int32_t child_capacity = 0;
  std::int32_t child_count = 0;
  std::vector<frame*> children;  // child_capacity slots; null entries are skipped
  mat4 local = mat4::identity();
  mat4 world = mat4::identity();
  mat4 inverse_world = mat4::identity();
  std::string name;
  std::int32_t tag = 0;
  std::int32_t damage = 0;
  vec3 box_min{0, 0, 0}, box_max{0, 0, 0};
  vec3 local_box_min{0, 0, 0}, local_box_max{0, 0, 0};
  float local_radius = 0;
  float radius = 0;
  float camera_distance = 0;
  float max_view_distance = 1000000;
  float min_view_distance = -1;
  bool box_colour_yellow = true;
  bool hit_testable = true;
  bool bounds_enabled = true;
  bool enabled = true;
  bool owned = false;
  bool mode_visibility = false;
  bool no_select = false;
  std::int32_t link_count = 0;
  bool inverse_stale = true;
  bool remove_pending = false;
  bool in_view = true;
  bool scaled = false;
  bool show_box = false;
  bool previous_valid = false;
  bool in_passes = true;
  bool receives_shadow = true;
  bool always_visible = false;
  vec3 previous_position{0, 0, 0};
  vec3 displacement{0, 0, 0};
  vec3 velocity{0, 0, 0};
  float spin_rate = 0;
  float wobble_state[3];
  float wobble_gain = 0.05f;
  vec3 spin_axis{0, 0, 0};
  bool absolute_placement = false;
  bool moving = false;
  bool spinning = false;
  bool wobble = false;
  bool heading_drift = false;
  bool align_to_slope = false;
  bool float_on_water = false;
  bool follow_terrain = false;

 private:
  friend bool delete_frame_node(frame* node);
  friend class frame_ref;
  // The weak references to this node, emptied as it goes.
  frame_ref* refs_ = nullptr;
  void clear_refs();
  // The nodes whose lists hold this one through a shared link, one entry per link.
  std::vector<frame*> linked_by;
  bool linked_from(const frame* holder) const;
  void forget_link(const frame* holder);
  // Drops this node from the lists of every node that links it.
  void unlink_everywhere();
  // A child of this node that other nodes still link, as this node lets it go: its parent
  // becomes one of those nodes (or none).
  void hand_over(frame* child);
  // The reordered list with `node` first or last.
  void reorder(frame* node, bool front);
  void grow_children();
  bool in_distance_window() const;
  // The child's world from this node's, for a child held through a shared link.
  void place_shared_child(frame* child) const;
  bool hit_ray_triangles(const vec3& direction, const vec3& origin, frame*& hit, float& value,
                         const vec3 (*corners)[3], int count);
};

// A reference to a node that empties itself when the node is deleted, by whichever owner deletes
// it (a group cleared on a scenery load, its parent, delete_frame): holders that outlive the node
// see null instead of a freed node. Not for use across threads.
class frame_ref {
 public:
  frame_ref() = default;
  explicit frame_ref(frame* node) { reset(node); }
  frame_ref(const frame_ref& other) { reset(other.node_); }
  frame_ref& operator=(const frame_ref& other) {
    reset(other.node_);
    return *this;
  }
  ~frame_ref() { reset(nullptr); }
  void reset(frame* node);
  frame* get() const { return node_; }
  explicit operator bool() const { return node_ != nullptr; }

 private:
  friend class frame;
  frame* node_ = nullptr;
  frame_ref* prev_ = nullptr;
  frame_ref* next_ = nullptr;
};

// The same for a node of a derived class; the class need only be declared where it is read.
template <class T>
class node_ref : public frame_ref {
 public:
  node_ref() = default;
  explicit node_ref(T* node) { *this = node; }
  node_ref(const node_ref& other) : frame_ref(other), typed_(other.typed_) {}
  node_ref& operator=(const node_ref& other) {
    frame_ref::operator=(other);
    typed_ = other.typed_;
    return *this;
  }
  node_ref& operator=(T* node) {
    frame_ref::reset(node);
    typed_ = node;
    return *this;
  }
  void reset(T* node) { *this = node; }
  T* get() const { return frame_ref::get() ? typed_ : nullptr; }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }

 private:
  T* typed_ = nullptr;  // the node as its own class, valid while the reference holds it
};

// A plain owned frame named `name`, attached to `parent` when given. False (out null) when the
// allocation fails.
bool create_frame(frame* parent, frame*& out, const char* name);
// Detaches, unlinks from every node that shares it, releases and deletes the node whether or not
// it is owned; false for null.
bool delete_frame_node(frame* node);
template <class T>
bool delete_frame(T*& node) {
  const bool had = delete_frame_node(node);
  node = nullptr;
  return had;
}

// Whether a world point lies within the active camera's view cone.
bool is_point_in_view(float x, float y, float z);

// ---- Free helpers on matrices and points
void transform_point(vec3& out, const vec3& point, const mat4& m);
float transform_x(float x, float y, float z, const mat4& m);
float transform_y(float x, float y, float z, const mat4& m);
float transform_z(float x, float y, float z, const mat4& m);
void transform_direction(vec3& out, const vec3& direction, const mat4& m);
float transform_direction_x(float x, float y, float z, const mat4& m);
float transform_direction_y(float x, float y, float z, const mat4& m);
float transform_direction_z(float x, float y, float z, const mat4& m);
inline void matrix_right(vec3& out, const mat4& m) { out = m.right(); }
inline void matrix_up(vec3& out, const mat4& m) { out = m.up(); }
inline void matrix_forward(vec3& out, const mat4& m) { out = m.forward(); }
inline void matrix_position(vec3& out, const mat4& m) { out = m.position(); }
void matrix_translate(mat4& m, const vec3& v);
inline float matrix_right_x(const mat4& m) { return m.m[0][0]; }
inline float matrix_right_y(const mat4& m) { return m.m[0][1]; }
inline float matrix_right_z(const mat4& m) { return m.m[0][2]; }
inline float matrix_up_x(const mat4& m) { return m.m[1][0]; }
inline float matrix_up_y(const mat4& m) { return m.m[1][1]; }
inline float matrix_up_z(const mat4& m) { return m.m[1][2]; }
inline float matrix_forward_x(const mat4& m) { return m.m[2][0]; }
inline float matrix_forward_y(const mat4& m) { return m.m[2][1]; }
inline float matrix_forward_z(const mat4& m) { return m.m[2][2]; }
inline float matrix_position_x(const mat4& m) { return m.m[3][0]; }
inline float matrix_position_y(const mat4& m) { return m.m[3][1]; }
inline float matrix_position_z(const mat4& m) { return m.m[3][2]; }
float matrix_heading(const mat4& m);
float matrix_pitch(const mat4& m);
float matrix_roll(const mat4& m);
inline bool vec3_equal(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
std::uint32_t float_to_dword(float f);

