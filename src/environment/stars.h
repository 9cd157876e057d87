// The night sky's stars: up to 2048 small textured squares on a sphere around the eye, placed
// once from the star catalogue, turned every frame with the earth's rotation and the observer's
// latitude, shown more or less completely with the darkness of the sky and dimmed inside low fog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/math.h"

class stars {
 public:
  static constexpr int capacity = 2048;
  static constexpr int vertices_per_star = 6;
  static constexpr const char* catalogue_file = "graphics\\star_map.txt";
  static constexpr const char* texture_file = "graphics\\star.dds";

  stars();
  virtual ~stars();
  stars(const stars&) = delete;
  stars& operator=(const stars&) = delete;

  // Builds the field from the catalogue. False only when the vertex buffer cannot be made; a
  // missing or unreadable catalogue gives an empty field.
  bool create();
  // The star colour; its green part also decides how many stars show (full_count at 1).
  void set_color(float r, float g, float b, float a);
  void release();
  void render();

  // Vertex of the field: position and one texture pair (20 bytes).
  struct vertex {
    float x, y, z, u, v;
  };
  static_assert(sizeof(vertex) == 20);
  static constexpr std::uint32_t vertex_format = gfx::fvf::xyz | gfx::fvf::tex1;

  int count = 0;          // stars read from the catalogue
  int draw_vertices = 0;  // vertices drawn, 6 per star shown
  int full_count = 1024;  // stars shown at full brightness
  float size_scale = 1.5e-4f;
  float distance = 10;  // radius of the sphere
  mat4 orientation = mat4::identity();
  gfx::material material;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::texture_ptr texture;
};
