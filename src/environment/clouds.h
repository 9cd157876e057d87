// The low clouds: a field of up to 4096 camera-facing puffs hanging just above the cloud base in
// a square that travels with the camera, and under them one large overcast sheet whose texture
// follows the cover. Both drift with the wind.
#pragma once
#include <cstdint>
#include <vector>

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

// One mip level's alpha, row by row.
struct alpha_level {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// What of a puff picture can show: a convex polygon in texture coordinates (u to the right, v
// down, within 0..1) holding every point within `margin` level-0 texels of one where a bilinear
// read of mip levels 0 to `reach` gives a non-zero alpha. Empty when no texel of those levels has
// any; the whole square when one on the picture's border does (a wrapping read reaches it from
// the other side) or a level is malformed.
std::vector<vec2> puff_outline(const std::vector<alpha_level>& levels, int reach, double margin);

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
  // Reads the alpha of the loaded puff pictures from the device's copies (for their outlines); a
  // picture that cannot be read is drawn as the whole quad.
  void outline_puffs();
  // The outline of picture n for a read of levels 0..reach, a pixel holding up to
  // 2^(size_class + first_size_class) texels of level 0 (the whole square for what is not read).
  const std::vector<vec2>& puff_outline_for(int n, int reach, int size_class);
  // Stacks the eight puff pictures, level by level, into `puff_atlas`; left empty when they are
  // not eight readable pictures of one size.
  void make_puff_atlas();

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
  // A puff is drawn as the outline of what its picture can show at its size on the screen (a
  // third to a half of the quad) instead of the whole quad: the rest would be shaded and blended
  // with nothing. Outlines are made when first asked for, per picture, mip reach and size class.
  static constexpr int outline_reaches = 9, outline_sizes = 8, first_size_class = -3;
  std::vector<alpha_level> puff_alpha[8];  // empty: the picture could not be read
  std::vector<vec2> outlines[8][outline_reaches][outline_sizes];
  bool outline_made[8][outline_reaches][outline_sizes] = {};
  std::int32_t next_sort_ms = 0;
  // The eight pictures one above the other: every puff of a pass goes to the device in one draw
  // (in the same far-to-near order) instead of one draw each, which a software renderer sets up
  // one by one. Empty: a draw a puff, each with its own picture.
  gfx::texture_ptr puff_atlas;
  std::int32_t puffs_drawn = 0;  // handed to the device by the last render

 private:
  void flush_puffs();
  std::vector<cloud_quad_vertex> batch_vertices_;
  std::vector<std::uint16_t> batch_indices_;
};
