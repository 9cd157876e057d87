// A node whose geometry the program builds itself: ribbons and strips laid on the terrain, flat
// pictures, a weapon's laser beam with its end flare, or a place in the tree through which
// another object draws itself (a draw callback). It owns one vertex buffer of lit, textured
// vertices, a day texture and an optional night one, a material and a list of points kept for
// its creator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/result.h"
#include "scene_graph/frame.h"

namespace gfx {
class effect;
}

class visual : public frame {
 public:
  // 32 bytes: position, normal, texture coordinates (FVF XYZ | NORMAL | TEX1).
  struct vertex {
    vec3 position;
    vec3 normal;
    float u = 0, v = 0;
  };
  static_assert(sizeof(vertex) == 32);
  static constexpr std::uint32_t vertex_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
  static constexpr int beam_segments = 8;

  visual();
  ~visual() override;

  // ---- Slots of the frame
  void release_children() override;
  void render() override;
  void render_plain() override;
  void render_height() override;
  void render_sonar() override;
  frame* compute_box() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // ---- Building
  // Replaces the geometry: a list (4), strip (5) or fan (6) of `count` vertices. False when the
  // buffer cannot be made or filled (no geometry then).
  bool create_vertex_buffer(int type, int count, const vertex* vertices);
  // Keeps vectors[start + step x i] for i below total / step; false when the list cannot be made.
  bool set_point_list(int total, int step, int start, const vec3* vectors);
  // The day texture through the cache, and "<name>_n.<ext>" as the night one when it exists.
  // Nothing happens when the name is the node's name already.
  void set_texture(const char* file_name, int kind);
  void set_color(float r, float g, float b, float a);
  void drape_on_terrain();
  void make_laser_beam();

  // ---- Draws
  void draw_default();
  void draw_underwater();
  void draw_shadow_cascades();
  void draw_height();
  void draw_beam();
  // The beam's ribbon from `start` to `end`, facing the camera: at most 8 segments (at least 1).
  void draw_beam_quads(const vec3& start, const vec3& end, int segments, float half_width, std::uint32_t argb);
  // A camera-facing quad of half size `s` at a world point; lit by a grey ambient unless `unlit`.
  void draw_billboard(const vec3& point, float s, std::uint32_t argb, bool unlit);

  // ---- Data
  bool spare_flags[3] = {};
  bool main_projection = false;
  bool is_beam = false;
  bool has_night_texture = false;
  bool flare_on = false;
  bool beam_on = false;
  // What a strip was built from, kept for the design tools; a track keeps its bed's depth.
  float width = 10;
  float heading = 0;
  float turn = 0;
  float length = 100;
  float depth = 0;
  bool is_road = false;  // the point list is a road's centre line
  bool is_track = false;
  float beam_length = 1000;
  float beam_width = 0.1f;
  float flare_size = 1;
  std::int32_t vertex_count = 0;
  std::int32_t primitive_count = 0;
  std::int32_t point_count = 0;
  std::int32_t primitive_type = 4;
  gfx::material material;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::texture_ptr texture;
  gfx::texture_ptr night_texture;
  std::vector<vec3> points;
  void* user_data = nullptr;
  void (*draw_callback)(void*) = nullptr;

 private:
  // The texture drawn now: the night one at night when there is one.
  const gfx::texture_ptr& current_texture() const;
  // The projection of the default draw (main, or pushed out without depth writes).
  void begin_projection(bool unlit_at_night);
  void end_projection();
  void draw_buffer();
  // Makes the indexed copy of a long triangle list whose vertices repeat (a strip's grid gives
  // each point to up to six triangles): the vertex stage, which a software device runs on the
  // drawing thread, then runs once a point. Left empty when it would not save a quarter.
  void build_indexed_copy();
  // The buffer drawn in the first pass of the effect's technique.
  void draw_buffer_in_effect(gfx::effect& e);

  // The list's distinct vertices and its triangles over them, remade after the list changes.
  gfx::vertex_buffer_ptr indexed_vertices;
  gfx::index_buffer_ptr indexed_triangles;
  std::uint32_t indexed_vertex_count = 0;
  bool indexed_stale = true;
};

// An owned visual, attached to `parent` when one is given; gfx::fail when the allocation fails.
gfx::result create_visual(frame* parent, visual*& out);
