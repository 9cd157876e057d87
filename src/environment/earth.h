// The earth seen from high altitude: a textured spherical cap around the point below the camera,
// reaching to the horizon, with day and night, city lights, sun glint, drifting clouds and a haze
// towards the limb, and a coloured atmosphere ring around the horizon. Drawn shrunk about the
// camera so that the horizon lies within half the far clip distance.
#pragma once
#include <cstdint>

#include "platform/gfx/device.h"
#include "platform/math.h"

struct globe_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(globe_vertex) == 32);

struct ring_vertex {
  float x, y, z;
  std::uint32_t color;
};
static_assert(sizeof(ring_vertex) == 16);

class earth {
 public:
  static constexpr int cap_vertices = 14406;
  static constexpr int ring_vertices = 888;
  static constexpr std::uint32_t globe_format = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
  static constexpr std::uint32_t ring_format = gfx::fvf::xyz | gfx::fvf::diffuse;
  static constexpr std::int32_t rebuild_ms = 1000;
  enum texture_index { mask, night, cloud, day, ripples, puffs, lights, bump, texture_count };

  earth() = default;
  ~earth();
  earth(const earth&) = delete;
  earth& operator=(const earth&) = delete;

  // The two buffers, then the rings and the shaders; a failed buffer ends it there.
  void create_buffers();
  void load_shaders();
  void build_rings();
  // The eight pictures behind the loading screen; missing ones stay empty until release_textures.
  void load_textures();
  // The scale and the cap for the camera's place and height.
  void build_cap();
  void frame_move();
  void render_atmosphere();
  void render_globe();
  void set_shader_constants();
  static void reset_shaders();
  void release_textures();
  void release();

  mat4 globe_matrix = mat4::identity();
  mat4 ring_matrix = mat4::identity();
  gfx::texture_ptr textures[texture_count];
  gfx::vertex_buffer_ptr cap_buffer;
  gfx::vertex_buffer_ptr ring_buffer;
  gfx::shader_ptr globe_vertex_shader, ring_vertex_shader, globe_pixel_shader;
  bool textures_loaded = false;
  std::int32_t cap_triangles = 0;
  std::int32_t last_rebuild_ms = 0;
  std::int32_t ring_vertex_count = 0;
  float centre_distance = 0;
  float cap_angle = 0;
  float horizon_distance = 0;
  float radius = 6366707.0f;
  float scaled_radius = 0;
  float scale = 0;
  int rings = 0;  // N of the last cap: latitude rows either side of the viewer
};
