// One precipitation layer: up to 1024 vertices of small textured particles in a box a few metres
// across that travels with the camera, slightly ahead of it. The particles fall (or rise), drift
// with the wind or the water, wrap inside the box and are drawn as streaks that stretch with
// their own motion and the camera's. The sky owns four: bubbles, snow, hail and rain drops.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/math.h"

struct rain_vertex {
  float x, y, z, u, v;
};
static_assert(sizeof(rain_vertex) == 20);

class rain {
 public:
  static constexpr int capacity = 1024;
  static constexpr std::uint32_t vertex_format = gfx::fvf::xyz | gfx::fvf::tex1;

  rain() = default;
  virtual ~rain();
  rain(const rain&) = delete;
  rain& operator=(const rain&) = delete;

  // The vertex buffer and, for a non-empty path, the cached texture; false only when the buffer
  // cannot be made (the particles are still scattered and stepped, only not drawn).
  bool create(const std::string& texture_path);
  void release();
  // Vertices in use: int(1024 x intensity), 0..1024.
  void set_intensity(float intensity);
  float get_intensity() const { return static_cast<float>(count) / capacity; }
  // Particles in use: squares of six vertices or triangles of three.
  int particles() const { return count / (quad_particles ? 6 : 3); }
  void shift_origin(float dx, float dy, float dz);
  void frame_move();
  void render();

  mat4 world = mat4::identity();  // translation: the box origin in rendered-world coordinates
  vec3 last_offset{0, 0, 0};
  vec3 offset{0, 0, 0};  // box origin to the point ahead of the camera
  bool quad_particles = false;
  std::int32_t count = 0;
  float fall_speed = 0;  // m/s down; negative rises
  float look_ahead = 0;
  float half_size = 1;
  float particle_size = 0.2f;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::texture_ptr texture;
  // Particle positions relative to the box origin, uploaded to the buffer after each step.
  rain_vertex vertices[capacity] = {};

 private:
  void upload();
};
