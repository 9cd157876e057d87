// An array: many copies ("instances") of one small picture or model kept relative to one node — a
// field of trees or reeds, a row of posts, a string of runway or approach lights. Free arrays are
// scattered once around the node; vegetation fields tied to a terrain texture travel with the
// camera and keep their instances on that texture; light arrays are sprites that glow at night,
// one running light (strobe) or a two-bar approach slope indicator (VASI).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/light.h"
#include "scene_graph/frame.h"
#include "scenery/scenery_quad.h"

class mesh;

class array : public frame {
 public:
  // Instances whose y lies below this are removed (skipped when drawn).
  static constexpr float removed_y = -10000;
  // Counts above this (or not numbers) are taken as 0, with a log line.
  static constexpr std::int32_t max_count = 100000;
  static constexpr std::int32_t sort_pause_ms = 200;  // plus a millisecond per metre of distance

  struct sort_record {
    std::int32_t index = 0;
    float depth = 0;
  };

  array();
  ~array() override;

  // Model (a name holding ".x") or texture with its night variant, quad, scatter and bounds.
  // Always true: a missing file leaves the instances drawn without texture.
  bool load(const std::string& path);
  // Replaces the model or texture; the instances stay.
  bool change_model(const std::string& path);
  // Grows the per-instance tables to n (contents dropped, all zero, count = capacity = n);
  // returns the capacity. A count outside 0..max_count allocates nothing.
  std::int32_t allocate_instances(std::int32_t n);
  // Redistributes after a change of count or radius (design tools, terrain).
  void rescatter();
  // Quad and sway rate from the size, then the bounds.
  void rebuild_quad();
  void update_bounds();
  // Moves the node to the mean of its instances (after the scene's row and circle layouts).
  void centre_instances();
  // A vegetation field's instances back on its texture; returns the count.
  std::int32_t resample_heights();
  void follow_camera();
  // The drawing order, farthest first, at most once per 200 ms plus a millisecond per metre.
  void depth_sort();
  void set_color(float red, float green, float blue, float alpha);
  // Reads `count` from an outside value: above max_count or not a number gives 0, logged.
  void set_count(float value);

  void release_children() override;
  void render() override;
  void frame_move() override;
  bool refresh_visibility() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // The instance's position in the world.
  vec3 instance_position(std::int32_t i) const;
  // How many of the instances a thinned array draws ([array_complexity]).
  std::int32_t thinned_count() const;
  // The lean of an instance whose foot is at world `p` (see lean_pair).
  vec2 instance_lean(const vec3& p, bool scale_underwater) const;

  // ---- drawing paths (array_draw.cpp)
  void draw_lights();
  void draw_faded();
  void draw_billboards();
  void draw_shaded();
  void draw_model_shaded();
  void set_shader_constants();
  void end_shaded(bool clamped);

  std::vector<sort_record> sort_order;
  std::int32_t sorted_until = 0;  // world ms; 0: never sorted
  bool has_night_texture = false;
  bool sway = true;
  bool light_array = false;
  bool drop_under_water = true;
  bool on_terrain_texture = false;
  std::uint32_t terrain_texture = 0;  // mask of the terrain textures the field grows on
  vec3 check_position{0, 0, 0};       // absolute camera position at the last texture check
  bool texture_near = true;
  bool full_count = false;
  bool strobe = false;
  bool vasi = false;
  bool along_line = false;  // laid along a line: the design tools lay it again from `layout`
  vec3 layout{100, 10, 0};  // the scene's layout parameters, kept for the design tools
  float strobe_position = 0;
  float vasi_slope = 0.061086524f;  // 3.5 degrees
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  std::int32_t drawn_count = 0;
  float field_radius = 100;  // half-size of the scatter square (`radius` is the node's bound)
  float width = 10, height = 10;
  float sway_rate = sway_rate_for(10);
  float scatter_radius = 100;
  float refresh_distance = 50;
  std::vector<float> sway_a, instance_scale, sway_b;
  mat4 model_scale = mat4::identity();
  std::vector<vec3> positions;         // relative to the node; y = ground - node y
  std::vector<vec3> sorted_positions;  // in drawing order (the light string's points)
  gfx::material material;
  gfx::texture_ptr texture, night_texture;
  scenery_quad quad = upright_quad(10, 10);
  mesh* model = nullptr;
  std::int32_t alpha_ref = 128;

 private:
  void load_model_or_texture(const std::string& path);
  void release_model_or_texture();
  void new_phase(std::size_t i);
  float ground_on_texture(float x, float z) const;
  // Draws `n` quads of world-space vertices in one call.
  void draw_world_quads(gfx::device& d, const std::vector<sprite_vertex>& v) const;
  std::vector<sprite_vertex> batch_;  // scratch of the batched paths
};

// An owned array attached under `parent`; false (out null) when it cannot be made.
bool create_array(frame* parent, array*& out);
