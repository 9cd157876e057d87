// The decal's drawing and ray test: by day (or as a plain picture) an upright picture facing the
// camera, or its model near the camera; at night a light decal's additive glow.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "scene_graph/render_device.h"
#include "scenery/decal.h"
#include "world/scene_proxie.h"

namespace {

// Channels are clamped to 0..1 and rounded to the nearest step, so 0.5 gives 128; alpha is always
// full.
std::uint32_t to_argb(float r, float g, float b) {
  auto c = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// In the caustics pass the fog takes the water's colour, darker and bluer looking up.
std::uint32_t water_fog_color(const vec3& from) {
  const scene_proxie& w = g_scene_proxie;
  // Without a camera the eye falls on the point itself, the length is 0 and the colour stays
  // undarkened.
  const vec3 eye = w.camera_world ? w.camera_world->position() : from;
  const vec3 d = eye - from;
  const float len = length(d);
  const float up = len > 0 ? std::max(0.0f, d.y / len) : 0.0f;
  float k[3];
  for (int i = 0; i < 3; ++i) k[i] = static_cast<float>(w.sea_color[i]) / 255 * w.light_color[i];
  // Each channel is blended by up, which is 0 with the camera level with the point or below it and
  // 1 straight above. At 1, red keeps 10 %, green 25 % and blue 50 % of its value, so the blue
  // share rises as the whole darkens.
  return to_argb(k[0] + (0.1f * k[0] - k[0]) * up, k[1] + (0.25f * k[1] - k[1]) * up, k[2] + (0.5f * k[2] - k[2]) * up);
}

void set_addressing(gfx::device& d, std::uint32_t mode) {
  d.set_sampler_state(0, gfx::ss::address_u, mode);
  d.set_sampler_state(0, gfx::ss::address_v, mode);
}

}  // namespace

bool decal::glow_shown() const {
  if (!light_decal || !g_scene_proxie.night) return false;
  if (g_app.render_pass == draw_pass::shadow_map || g_scene_proxie.vehicle_pass == 1) return false;
  return !blinking || blink_on;
}

void decal::render() {
  if (g_app.render_pass == draw_pass::footprint) return;
  frame::render();
  // The picture of a model is its impostor, fetched again for each drawing. The texture still
  // belongs to the model, which is why release_picture only drops it.
  if (model) texture = model->impostor_texture();
  if (!in_view) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // At night a light decal draws its glow or nothing; it does not fall back to the plain picture.
  if (!light_decal || !g_scene_proxie.night)
    draw_picture(*d);
  else if (glow_shown())
    draw_glow(*d);
}

void decal::draw_picture(gfx::device& d) {
  const scene_proxie& w = g_scene_proxie;
  const bool caustics = g_app.render_pass == draw_pass::caustics;
  const vec3 at = get_position();
  if (caustics) d.set_render_state(gfx::rs::fog_color, water_fog_color(at));
  // Near the camera the model itself is drawn, and beyond dense_distance its impostor on the quad.
  if (model && camera_distance < w.dense_distance) {
    mat4 m = model_scale * world;
    if (sway) {
      const float h = model_scale.m[1][1];
      // lean_up_axis overwrites the whole up row, including its scale, so the vertical scale h is
      // passed back in and the lean is multiplied by it. The model's top then shifts by its scaled
      // height times the lean, as the quad's top does. With h = 2 and a lean of 0.1 the row
      // becomes 0.2 (sway_a + 1) sideways and 2 up.
      const vec2 p = picture_lean(at) * h;
      lean_up_axis(m, p, sway_a, h);
    }
    if (caustics)
      model->draw_shadowed(m);
    else
      model->draw_with_matrix(m);
    // This branch returns early, so it has to put the fog colour back itself.
    if (caustics) d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
    return;
  }
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  const bool night_picture = has_night_texture && w.night;
  // The night texture is drawn under full white ambient, so its lit windows or lamps do not dim
  // with the scene's ambient light.
  d.set_render_state(gfx::rs::ambient, night_picture ? 0xFFFFFFFFu : g_app.ambient_color);
  d.set_render_state(gfx::rs::alpha_ref, static_cast<std::uint32_t>(alpha_ref));
  set_addressing(d, gfx::texaddress::clamp);
  d.set_material(material);
  d.set_texture(0, night_picture ? night_texture : texture);
  mat4 m = billboard_matrix(at);
  if (sway) lean_up_axis(m, picture_lean(at), sway_a, 1);
  render_device::set_world(m);
  d.set_fvf(sprite_vertex::format);
  d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad.data(), sizeof(sprite_vertex));
  // The states changed above are put back to what other drawing expects; a state added above needs
  // its counterpart here.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  if (caustics) d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::alpha_ref, 1);
  set_addressing(d, gfx::texaddress::wrap);
}

// The wind factor follows the sway rate, so small pictures lean more: a height of 10 gives 0.05, a
// height of 0.4 gives 0.25. Under water the sea's pair is taken unscaled.
vec2 decal::picture_lean(const vec3& at) const { return lean_pair(at.y + height, 0.05f * sway_rate, false); }

void decal::draw_glow(gfx::device& d) {
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  // A destination factor of one adds the glow to what is already on the screen. The fog colour
  // must then be black: fog fades the glow to nothing, where the normal colour would be added over
  // the quad.
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::fog_color, 0);
  d.set_render_state(gfx::rs::ambient, 0xFFFFFFFFu);
  d.set_render_state(gfx::rs::specular_enable, 0);
  set_addressing(d, gfx::texaddress::clamp);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_fvf(sprite_vertex::format);
  const float s = glow_scale(camera_distance);
  render_device::set_world(glow_matrix(glow_position(get_position(), s, height), s));
  d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad.data(), sizeof(sprite_vertex));
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_render_state(gfx::rs::ambient, 0);
  set_addressing(d, gfx::texaddress::wrap);
}

// Uses the same scale, position and matrix as draw_glow, so the two must change together for a
// pick to match what is seen.
void decal::glow_corners(vec3 (&out)[6]) const {
  const float s = glow_scale(camera_distance);
  const mat4 m = glow_matrix(glow_position(get_position(), s, height), s);
  for (int k = 0; k < 6; ++k) {
    const sprite_vertex& v = quad[static_cast<std::size_t>(k)];
    out[k] = transform_coord(vec3{v.x, v.y, v.z}, m);
  }
}

bool decal::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  scene_proxie& w = g_scene_proxie;
  // For a unit direction the cross product's length is the distance from the position to the ray's
  // line, so most decals drop out before the corners are computed.
  if (enabled && hit_testable && length(cross(get_position() - origin, direction)) <= radius) {
    vec3 c[6];
    glow_corners(c);
    for (int t = 0; t < 2; ++t) {
      const vec3 &a = c[3 * t], &b = c[3 * t + 1], &e = c[3 * t + 2];
      float value = 0;
      if (!intersect_triangle(origin, direction, a, b, e, value)) continue;
      const vec3 normal = normalize(cross(b - a, e - a));
      const float along = -value;
      // In nearest mode a hit only counts if it beats pick_distance, which all nodes share, and
      // the search goes on through the second triangle and the base class. Otherwise the first
      // triangle struck ends it.
      if (w.pick_nearest) {
        if (along > 0 && along < w.pick_distance) {
          w.pick_distance = along;
          w.hit_normal = normal;
          hit = this;
        }
        continue;
      }
      distance = value;
      w.hit_normal = normal;
      hit = this;
      return true;
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}
