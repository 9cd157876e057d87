// A decal: one upright picture that turns to face the camera (a tree, a sign, a lamp), or one
// small model drawn through its impostor picture. A light decal is also the scenery's lamp: at
// night it shows its texture as an additive glow that grows with distance, and it can blink,
// lit 1000 ms and dark 2000 ms. Blinkers carry one as their light.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfx/light.h"
#include "scene_graph/frame.h"
#include "scenery/scenery_quad.h"

class mesh;

class decal : public frame {
 public:
  static constexpr std::int32_t blink_on_ms = 1000, blink_off_ms = 2000;
  // Impostor refreshes wait this long plus a millisecond per metre of distance.
  static constexpr std::int32_t refresh_ms = 200;

  decal();
  ~decal() override;

  // A model (a name holding ".x") or a texture with its night variant, then the quad and the
  // bounds from the current size. Always true: a missing file leaves an empty picture.
  bool load(const std::string& path);
  // Sway rate, quad and bounds from the current width and height.
  void rebuild_quad();
  // Diffuse and ambient colour, 0..255 each.
  void set_color(float red, float green, float blue, float alpha);

  void release_children() override;
  void render() override;
  void frame_move() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  // Whether this pass draws the glow: a light decal at night, outside the shadow pass and a
  // vehicle's body pass, and while blinking only when lit.
  bool glow_shown() const;
  // The glow's corners as drawn now (six vertices of the quad, world space).
  void glow_corners(vec3 (&out)[6]) const;

  bool has_night_texture = false;
  bool sway = true;
  bool light_decal = false;
  bool blinking = false;
  bool blink_on = false;
  std::int32_t next_blink = 0;            // world ms of the next blink change
  std::int32_t next_impostor_update = 0;  // world ms before which the impostor is not refreshed
  float width = 10, height = 10;
  float sway_rate = sway_rate_for(10);
  float sway_a = 0, sway_b = 0;  // oscillator pair, amplitude 0.5
  gfx::material material;
  gfx::texture_ptr texture, night_texture;
  scenery_quad quad = upright_quad(10, 10);
  mesh* model = nullptr;  // from the shared model cache
  std::int32_t alpha_ref = 128;
  mat4 model_scale = mat4::identity();

 private:
  void set_bounds();
  void draw_picture(gfx::device& d);
  void draw_glow(gfx::device& d);
  // The lean pair of the picture at `at` (wind, or the sea under water).
  vec2 picture_lean(const vec3& at) const;
};

// An owned decal attached under `parent`; false (out null) when it cannot be made.
bool create_decal(frame* parent, decal*& out);
