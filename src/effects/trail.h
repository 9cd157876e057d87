// A trail: a camera-facing ribbon of up to 256 cross-sections left behind a moving point, the
// smoke or condensation trail of an aircraft or a rocket. The head section follows the node; four
// times a second the sections move back one place, so the ribbon holds about a minute of history,
// each section widening, fading in and then out on its own. Vertices are world points.
#pragma once
#include <array>
#include <cstdint>

#include "effects/sprite_vertex.h"
#include "platform/gfx/light.h"
#include "scene_graph/frame.h"

class trail : public frame {
 public:
  static constexpr int sections = 256;
  static constexpr int vertex_slots = 516;
  static constexpr std::int32_t shift_ms = 250;     // a section is frozen behind the head
  static constexpr std::int32_t collapse_ms = 1000;  // a longer pause lays the ribbon on its head

  trail();
  ~trail() override;

  // The 512 strip vertices at the origin, opaque white, the texture (cached) and the name.
  // Always true.
  bool setup();
  // The per-frame step at half-width w (0: invisible sections). Time from the world context.
  void update(float w);
  // Diffuse and ambient red, green and blue of the material; the alphas stay.
  void set_color(float r, float g, float b);

  void frame_move() override { update(width); }
  void render() override;
  void shift_origin() override;
  void release_children() override;

  std::array<vec3, sections> spread{};  // sideways velocity of each section's edges, m/s
  std::array<float, sections> level{};  // 765 when new, falling towards 0
  std::int32_t vertex_count = 0;
  std::int32_t last_shift_ms = 0;
  float max_level = 255;  // the highest section level after the last update
  float width = 1;        // the half-width frame_move passes to update
  float decay = 0.1f;     // relative decay per second at or below level 510
  float diameter = 0;     // the owner's configured width; the trail never reads it
  gfx::material material;
  gfx::texture_ptr texture;
  std::array<sprite_vertex, vertex_slots> vertices{};

 private:
  // The last usable side vector: with the camera on the emitter's axis the cross product is
  // zero, and normalising it would give vertices that are not numbers.
  vec3 side_{1, 0, 0};
};

// An owned trail attached under `parent`; false (out null) when it cannot be made.
bool create_trail(frame* parent, trail*& out);
bool create_trail_unattached(trail*& out);
