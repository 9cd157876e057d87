// The low clouds: a field of up to 4096 camera-facing puffs hanging just above the cloud base in
// a square that travels with the camera, and under them one large overcast sheet whose texture
// follows the cover. Both drift with the wind.
#pragma once
#include <cstdint>

#include "platform/gfx/device.h"
#include "platform/math.h"

struct cloud_puff {
  float x, y, z;         // relative to the field's translation; y is the earth's curvature drop
  float texture_number;  // index at scattering + 0.1; drawn with int(.) mod 8
  float priority;        // -5..5: the highest are in use at a given cover
  float distance;        // from the camera, each frame
};

// Overcast sheet vertex: position, normal, colour and two texture pairs (only the first written).
struct cloud_layer_vertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t color;
  float u, v, u2, v2;
};
static_assert(sizeof(cloud_layer_vertex) == 44);

struct cloud_quad_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(cloud_quad_vertex) == 32);

class cloud_layer {
 public:
  static constexpr int buffer_vertices = 2400;
  static constexpr std::uint32_t vertex_format =
      gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse | gfx::fvf::tex2;

  cloud_layer();
  ~cloud_layer();
  cloud_layer(const cloud_layer&) = delete;
  cloud_layer& operator=(const cloud_layer&) = delete;

  // The 19 x 19 cell sheet; false only when the buffer cannot be made.
  bool build();
  // Level int(0.25 + 8 x cover) and its sheet "graphics\clouds<level>.dds" (none at 0).
  void set_overcast(float cover);
  float get_overcast_level() const { return static_cast<float>(overcast_level) / 8.0f; }
  // Moves the sheet and its texture coordinates the other way, so the picture stays in the world.
  void scroll(float dx, float dz);
  void frame_move();
  void render();
  void shift_origin(float dx, float dy, float dz);
  void release();

  mat4 matrix = mat4::identity();
  std::int32_t overcast_level = 0;
  std::int32_t vertex_count = 0;
  float cell_size = 40000;
  float texture_repeat = 1;
  gfx::material material;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::texture_ptr overcast_texture;
};

class clouds {
 public:
  static constexpr int capacity = 4096;
  static constexpr float earth_radius = 6366707.0f;
  static constexpr std::uint32_t quad_format = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;

  clouds();
  virtual ~clouds();
  clouds(const clouds&) = delete;
  clouds& operator=(const clouds&) = delete;

  // The sheet, the puff quad, the scattered puffs and the eight puff pictures; always true.
  bool init();
  // Cover 0..1 (above 1 is clamped); the puffs in use are those with the highest keys.
  void set_cover(float cover);
  float get_cover() const { return cover; }
  // The quad of a puff 2 x size wide and size high.
  void build_puff_quad(float size);
  void scatter_puffs(float radius);
  void frame_move();
  void render();
  void shift_origin(float dx, float dy, float dz);
  void release();
  // Puffs in use, farthest first.
  void sort_by_distance();

  cloud_layer* layer = nullptr;
  mat4 field = mat4::identity();
  std::int32_t puff_count = 0;
  float radius = 25000;
  float puff_size = 1000;
  float cover = 0;
  cloud_puff puffs[capacity] = {};
  cloud_quad_vertex quad[8] = {};
  gfx::material material;
  gfx::texture_ptr puff_textures[8];
  std::int32_t next_sort_ms = 0;
};
