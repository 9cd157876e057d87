// Many copies of one model scattered over a square around the node, for vegetation-like fields:
// each instance stands on the ground with its own size and a gentle sway. Far instances are
// camera-facing quads with the model's impostor, near ones the full model.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/light.h"
#include "platform/gfx/result.h"
#include "scene_graph/frame.h"

class mesh;

class mesh_array : public frame {
 public:
  struct order_entry {
    std::int32_t index = 0;
    float depth = 0;  // view-space depth of the instance
  };
  // 24 bytes: position, colour, texture coordinates (FVF XYZ | DIFFUSE | TEX1).
  struct quad_vertex {
    vec3 position;
    std::uint32_t argb = 0xFFFFFFFFu;
    float u = 0, v = 0;
  };
  static_assert(sizeof(quad_vertex) == 24);

  mesh_array();
  ~mesh_array() override;

  // ---- Slots of the frame
  void release_children() override;
  void render() override;
  void frame_move() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // Takes the model from the shared cache and scatters `count` instances within ±spread (the
  // caller sets spread, width, height, count, sway and skip_under_water first). Always true.
  bool load(const char* file_name);
  void compute_bounds();
  // The depth sort and the impostor refresh, at most every 200 ms plus the distance in metres
  // taken as milliseconds.
  void update_instances();
  void draw_instances();
  void draw_instances_underwater();
  void set_shader_constants();
  void reset_render_states();
  bool is_sphere_visible(const vec3& centre, float r) const;

  std::vector<order_entry> order;
  std::int32_t next_sort_time = 0;  // 0: never sorted
  bool sway = true;
  bool skip_under_water = true;
  std::int32_t allocated = 0;
  std::int32_t count = 0;
  std::int32_t drawn = 0;
  float spread = 100;
  float width = 10, height = 10;
  float sway_rate = 1;
  std::vector<float> sway_position, scale, sway_velocity;
  mat4 scaling = mat4::identity();
  std::vector<vec3> positions;  // relative to the node
  gfx::material material;
  mesh* model = nullptr;
  std::int32_t alpha_ref = 8;
  quad_vertex quad[6];

 private:
  void sort_instances();
  // count x the drawn share, within 0 .. count.
  void update_drawn();
  vec3 instance_position(int i) const { return get_position() + positions[static_cast<std::size_t>(i)]; }
  // Both draws: `through_shaders` for the underwater pass's object shaders and mesh effect.
  void draw_all_instances(bool through_shaders);
  // The impostor's placement in the object shaders' constants, with the depth under the sea in
  // the underwater pass.
  void set_impostor_constants(const mat4& m, const vec3& p);
  // The sideways lean of an instance: with the waves under water, else with the current; the
  // shader draws lean with the waves' drift at full strength.
  vec2 lean_of(const vec3& p, float factor, bool full_wave_drift) const;
};

// An owned mesh array, attached to `parent` when one is given; gfx::fail when the allocation fails.
gfx::result new_mesh_array(mesh_array*& out);
gfx::result create_mesh_array(frame* parent, mesh_array*& out);
// Larger depth first.
bool compare_instance_depth(const mesh_array::order_entry& a, const mesh_array::order_entry& b);
