/*
 * Builds an exhaust flame as a triangle list, colours it from a wavelength and draws it with
 * additive blending. setup writes positions and texture coordinates with colour 0, so build_colors
 * has to follow it, and has to run again after a later setup. In a frame, update hands the node's
 * matrix to the trail and scrolls the texture, then render draws the same vertex array twice, once
 * per facing. The trail is outside the node tree, so its stepping, drawing, origin shift and
 * deletion are passed on by hand here.
 */
#include "effects/flame.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

constexpr int dome_rings = 8, segments = 12;

std::uint32_t to_byte(int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

// 255 x sin(pi x the share of the way through a colour's band), truncated.
int band(float w, float start, float width) { return static_cast<int>(255 * std::sin(pi * std::clamp((w - start) / width, 0.0f, 1.0f))); }

}  // namespace

flame::flame() {
  type = type_flame;
  set_name("flame");
  for (sprite_vertex& v : vertices) v = sprite_vertex{0, 0, 0, 0, 0, 0};
}

flame::~flame() { flame::release_children(); }

// Can run again: the old trail and texture are released first and the vertex count restarts at 0.
// The dome takes 8 x 12 x 6 = 576 vertices and the tube 12 x 6 = 72, together 648. A trail that
// cannot be allocated stays null, and the flame then works without one.
bool flame::setup() {
  flame::release_children();
  if (has_trail) {
    trail = new (std::nothrow) ::trail;
    if (trail) trail->setup();
  }
  vertex_count = 0;
  auto put = [&](float x, float y, float z, float t) {
    sprite_vertex& v = vertices[static_cast<std::size_t>(vertex_count++)];
    v = sprite_vertex{x, y, z, 0, t / (2 * pi), texture_scale * z};
  };
  auto sphere = [&](float t, float p) { put(std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), std::sin(p), t); };
  for (int i = 0; i < dome_rings; ++i) {
    // p and q are the ring's upper and lower latitudes, going from the pole at pi/2 down to 0,
    // where the tube's rim joins.
    const float p = pi / 2 - static_cast<float>(i) * pi / 16, q = p - pi / 16;
    for (int j = 0; j < segments; ++j) {
      const float t = static_cast<float>(j) * pi / 6, s = t + pi / 6;
      sphere(t, p), sphere(t, q), sphere(s, p), sphere(s, q), sphere(s, p), sphere(t, q);
    }
  }
  for (int j = 0; j < segments; ++j) {
    const float t = static_cast<float>(j) * pi / 6, s = t + pi / 6;
    auto rim = [&](float a) { put(std::cos(a), std::sin(a), 0, a); };
    auto end = [&](float a) { put(1.25f * std::cos(a), 1.25f * std::sin(a), -3, a); };
    rim(t), end(t), rim(s), end(s), rim(s), end(t);
  }
  g_app.load_texture("graphics\\thrust.dds", texture, 0, true);
  set_name("flame");
  return true;
}

std::array<std::uint32_t, flame::ramp_size> flame::color_ramp() const {
  std::array<std::uint32_t, ramp_size> c{};
  int r = 0, g = 0, b = 0;
  for (int k = 0; k <= 8; ++k) {
    // Rings further from the tip are read at longer wavelengths. At wavelength 0.4 the tip gives
    // red 0, green 97, blue 220; the rim, read at 0.64, has no blue left.
    const float w = std::max(0.4f, wavelength + 0.03f * static_cast<float>(k));
    r = band(w, 0.4f, 0.55f), g = band(w, 0.35f, 0.4f), b = band(w, 0.3f, 0.3f);
    // Opacity falls with the ring's height on the dome, from 255 at the tip to 127 at the rim.
    const int a = static_cast<int>(127.5f * (1 + std::sin(pi / 2 - static_cast<float>(k) * pi / 16)));
    c[static_cast<std::size_t>(k)] = to_byte(a) << 24 | to_byte(r) << 16 | to_byte(g) << 8 | to_byte(b);
  }
  c[9] = to_byte(r) << 16 | to_byte(g) << 8 | to_byte(b);  // the tube fades out at its end
  return c;
}

void flame::build_colors() {
  const auto c = color_ramp();
  // In each group of six, the even vertices lie on the upper ring (or the tube's start) and the
  // odd ones on the lower ring (or the tube's end).
  const int n = std::min(vertex_count, mesh_vertices);
  for (int k = 0; k < n; ++k) {
    // Vertex 73 is in group 1 and odd, so it takes c[2]. The lower ring of one group and the upper
    // ring of the next share an entry, which keeps the colour continuous across the seam.
    const int group = k / (6 * segments);  // dome rings 0..7, the tube 8
    const int upper = std::min(group, 8);
    const int index = k % 2 == 0 ? upper : upper + 1;
    vertices[static_cast<std::size_t>(k)].color = c[static_cast<std::size_t>(index)];
  }
}

void flame::update() {
  if (::trail* t = live_trail()) {
    t->world = world;
    t->update(wavelength > 1 ? 0 : 1.5f * scale_x);
  }
  if (in_view) {
    const float dv = scroll_speed * g_scene_proxie.frame_seconds.load(std::memory_order_relaxed);
    for (int k = 0; k < vertex_count; ++k) vertices[static_cast<std::size_t>(k)].v += dv;
  }
}

mat4 flame::draw_transform(float k) const {
  // The offset is in mesh units and is scaled with the mesh. With the defaults the dome's tip goes
  // from z = 1 to 0 and the tube's end from -3 to (-3 - 1) x 5 = -20, so the jitter stretches the
  // flame from a fixed tip.
  return mat4::translation(0, 0, -offset) * mat4::scaling(k * scale_x, k * scale_y, k * scale_z) * world;
}

void flame::draw_pass(gfx::device& d, const mat4& m, std::uint32_t cull) const {
  d.set_transform(gfx::ts::world, m);
  d.set_material(g_scene_proxie.white_material);
  d.set_texture(0, texture);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::fog_color, 0);  // the flame fades to nothing in fog
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_fvf(sprite_vertex::format);
  d.set_render_state(gfx::rs::cull_mode, cull);
  d.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(vertex_count / 3),
                               vertices.data(), sizeof(sprite_vertex));
}

void flame::render() {
  if (g_scene_proxie.vehicle_pass == 1) return;
  frame::render();
  if (!enabled || vertex_count < 3) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // One factor serves both passes, so the two facings stay aligned; a flicker of 0.05 gives 0.95
  // to 1.05.
  const float k = 1 + flicker * (1 - 2 * static_cast<float>(rand15()) / static_cast<float>(random15::max_value));
  const mat4 m = draw_transform(k);
  auto restore = [&] {
    d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
    d->set_render_state(gfx::rs::fog_color, g_app.fog_color);
    d->set_render_state(gfx::rs::lighting, 1);
  };
  draw_pass(*d, m, gfx::cull::cw);
  if (::trail* t = live_trail()) {
    // The trail is drawn between the two facings with ordinary blending, fog and lighting; the
    // second pass sets the flame's states again.
    restore();
    t->render();
  }
  draw_pass(*d, m, gfx::cull::ccw);
  restore();
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void flame::shift_origin() {
  if (::trail* t = live_trail()) t->shift_origin();
}

void flame::release_children() {
  // Deletes the trail even when has_trail has been cleared since setup. The pointer is nulled
  // because setup, the destructor and an outside release can all come through here.
  delete trail;
  trail = nullptr;
  if (texture) g_app.release_texture(texture);
  frame::release_children();
}

bool create_flame_unattached(flame*& out) { return create_owned_node(nullptr, out); }

bool create_flame(frame* parent, flame*& out) { return create_owned_node(parent, out); }
