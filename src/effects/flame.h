// A flame: the glowing exhaust of an engine or a rocket. A unit dome towards +z with a tube
// widening behind it, drawn additively (both faces) with a colour ramp from the flame's peak
// wavelength and a texture streaming along it. A flame can own one trail, which it places and
// feeds every frame; the trail is not in the node tree.
#pragma once
#include <array>
#include <cstdint>

#include "effects/sprite_vertex.h"
#include "effects/trail.h"
#include "scene_graph/frame.h"

class flame : public frame {
 public:
  static constexpr int vertex_slots = 720;
  static constexpr int mesh_vertices = 648;  // 8 dome rings and the tube, 12 segments each
  static constexpr int ramp_size = 10;       // c0..c8 over the dome and the tube's start, c9 its end

  flame();
  ~flame() override;

  // The mesh (colour 0), the trail when has_trail is set, the texture (cached). Always true.
  bool setup();
  // The colours of the vertices from the wavelength; again whenever it changes.
  void build_colors();
  // The colour ramp of this wavelength (ARGB), as build_colors uses it.
  std::array<std::uint32_t, ramp_size> color_ramp() const;
  // Feeds the trail and scrolls the texture. Time from the world context.
  void update();

  void frame_move() override { update(); }  // the base step does not run
  void render() override;
  void shift_origin() override;
  void release_children() override;

  // The trail when one was made at setup and has_trail is still set.
  ::trail* live_trail() const { return has_trail ? trail : nullptr; }

  ::trail* trail = nullptr;  // owned
  bool has_trail = false;    // read by setup; cleared later, the trail stays but is not used
  std::int32_t vertex_count = 0;
  float wavelength = 0.4f;  // peak wavelength, micrometres
  float offset = 1;         // shift along the axis before scaling
  float flicker = 0.05f;    // relative random size jitter per drawn frame
  float texture_scale = 0.25f;
  float scroll_speed = 3;   // texture v per second while in view
  float scale_x = 1, scale_y = 1, scale_z = 5;
  float diameter = 1;  // the owner's; the flame never reads it
  gfx::texture_ptr texture;
  std::array<sprite_vertex, vertex_slots> vertices{};

  // The transform of one drawn frame at jitter k: the mesh moved back by `offset`, scaled, then
  // placed by the node.
  mat4 draw_transform(float k) const;

 private:
  void draw_pass(gfx::device& d, const mat4& m, std::uint32_t cull) const;
};

// An owned flame attached under `parent`; false (out null) when it cannot be made.
bool create_flame(frame* parent, flame*& out);
bool create_flame_unattached(flame*& out);
