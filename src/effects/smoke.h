// A smoke emitter: a column of camera-facing textured quads for funnels, exhausts, chimneys,
// burning scenery, fire and gun puffs. Up to 256 particles sit in a ring shifted by one place at
// each emission, so place 0 is always the newest. Particles are kept relative to the emitter's
// world position, grow while it emits, rise, drift with the wind above the water line and with
// the current below it, and fade linearly over a life tied to their count and the interval.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "effects/sprite_vertex.h"
#include "platform/gfx/device.h"
#include "scene_graph/frame.h"

struct smoke_particle {
  std::int32_t slot = 0;  // the record's own index, never moved
  float size = 0;         // half-width of the quad, metres
  float age = 0;          // seconds
  float interval = 0;     // the emitter's interval when the particle was emitted
  vec3 position{0, 0, 0}; // relative to the emitter's world position
};

class smoke : public frame {
 public:
  static constexpr int capacity = 256;
  // Shortest emission interval and most sub-steps in one frame: a start size of 0 or a tiny
  // interval would otherwise ask for an unbounded number of sub-steps.
  static constexpr float min_interval = 0.001f;
  static constexpr int max_sub_steps = 100;
  static constexpr float parked_age = 1000000.0f;

  smoke();
  ~smoke() override;

  // Once, after the owner has set the members: parks the particles, names the node, loads the
  // texture (cached, alpha from brightness) and sets the bounds. Always true.
  bool setup(const char* texture_path);
  // Each value truncated to an integer, not clamped to 0..255 (not a number gives 0).
  void set_color(float r, float g, float b);
  // Ages every record past any life, so that none is drawn until it is replaced.
  void reset_particles();

  void frame_move() override;
  void render() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;
  void release_children() override;

  // The particle's life for drawing, seconds: count x min(its interval, interval_factor), at
  // least 0.1.
  float life_of(const smoke_particle& p) const;
  // The ARGB colour of a particle at this fade (1 new, 0 dead); false when it is not drawn.
  bool particle_color(float fade, std::uint32_t& argb) const;
  // The drawn quads of this frame as world-space triangles facing the camera, six vertices a
  // particle, in drawing order (what render hands to the device). Returns the vertex count.
  int build_quads(const mat4& billboard);
  const std::vector<sprite_vertex>& quad_vertices() const { return vertices_; }

  bool use_shaders = false;  // the heat-haze variant; nothing draws it
  bool is_fire = false;      // fire colour ramp and the name "[Fire]"
  bool emitting = true;
  bool underwater = false;  // bubbles: not drawn while the emitter is above the water
  bool horn = false;        // read by the vehicle's control of its smokes
  bool idle = false;        // read by the vehicle's control of its smokes
  bool wash_drift = false;  // a propeller's wash; read by the vehicle's control of its smokes
  std::int32_t red = 127, green = 127, blue = 127;
  std::int32_t alpha = 127;  // opacity of a new plain-smoke particle
  std::int32_t count = 25;   // live particles, at most capacity
  std::int32_t configured_count = 32;  // the owner sets count from it
  float interval = 0.2f;     // seconds between emissions
  float start_age = 0;
  float emit_timer = 0;
  float burn_rate = 0;       // growth of start_age per second; not 0: the emitter burns out
  float start_size = 2;      // half-width of a new particle
  float growth = 0.5f;       // metres per second
  float rise = 10;           // m/s
  float interval_factor = 1;
  vec3 eject_velocity{0, 0, 0};
  std::array<smoke_particle, capacity> particles{};
  std::array<std::int32_t, capacity> slot_order{};
  gfx::texture_ptr texture;

 private:
  // count limited to 0..capacity (a negative count is 0), then the bounds from it.
  void update_bounds();
  void shift_ring();
  std::vector<sprite_vertex> vertices_;  // capacity x 6, made at setup
};

// An owned smoke attached under `parent`; false (out null) when it cannot be made.
bool create_smoke(frame* parent, smoke*& out);
bool create_smoke_unattached(smoke*& out);
