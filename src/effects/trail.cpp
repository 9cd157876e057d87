/*
 * Ages and draws a strip of cross-sections with an edge on either side of a moving point's path.
 * Each update rewrites section 0 near the node, fades and widens the sections, and at intervals
 * copies them one place back, so section 0 is the newest. Section i owns spread[i], level[i] and
 * vertices 2i and 2i + 1, which must shift together. setup has to run first: until then
 * vertex_count is 0 and render draws no strip.
 */
#include "effects/trail.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "world/scene_proxie.h"

trail::trail() {
  type = type_trail;
  set_name("trail");
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
}

trail::~trail() { trail::release_children(); }

bool trail::setup() {
  trail::release_children();
  for (int i = 0; i < sections; ++i) {
    for (int e = 0; e < 2; ++e) {
      sprite_vertex& v = vertices[static_cast<std::size_t>(2 * i + e)];
      v = sprite_vertex{};
      v.color = 0xFFFFFFFF;
      v.u = static_cast<float>(e);
      v.v = static_cast<float>(i % 2);
    }
  }
  vertex_count = 2 * sections;
  g_app.load_texture("graphics\\trail.dds", texture, 0, true);
  set_name("trail");
  return true;
}

void trail::set_color(float r, float g, float b) {
  material.diffuse.r = material.ambient.r = r;
  material.diffuse.g = material.ambient.g = g;
  material.diffuse.b = material.ambient.b = b;
}

void trail::update(float w) {
  scene_proxie& world_ = g_scene_proxie;
  const float dt = world_.frame_seconds.load(std::memory_order_relaxed);
  const std::int32_t now = world_.now_ms;
  if (!std::isfinite(w)) w = 0;

  const vec3 f = get_forward();
  const vec3 at = get_position();
  const vec3 head = at - 2 * w * f;
  const vec3 camera = world_.camera_world ? world_.camera_world->position() : vec3{0, 0, 0};
  const vec3 line = at - camera;
  const vec3 c = cross(line, f);
  const float n = length(c);
  // Seen along the axis (within about 0.01 degree) the cross product is rounding noise.
  if (n > 2e-4f * length(line) * length(f) && std::isfinite(n)) side_ = c * (1 / n);
  const vec3 side = side_;

  sprite_vertex& v0 = vertices[0];
  sprite_vertex& v1 = vertices[1];
  // At zero width both edges meet in the head and the section gets level 0, so its alpha is 0 and
  // stays 0 as it moves back.
  const vec3 p0 = w > 0 ? head + w * side : head;
  const vec3 p1 = w > 0 ? head - w * side : head;
  v0.x = p0.x, v0.y = p0.y, v0.z = p0.z;
  v1.x = p1.x, v1.y = p1.y, v1.z = p1.z;
  // The edges leave at w m/s and lose the share dt of that speed per frame, so each drifts out by
  // about w more: a half-width of 1 m tends towards 2 m.
  spread[0] = w > 0 ? w * side : side;
  level[0] = w > 0 ? 765.0f : 0.0f;
  // v keeps alternating along the strip.
  v0.v = vertices[2].v == 0 ? 1.0f : 0.0f;
  v1.v = vertices[3].v == 0 ? 1.0f : 0.0f;

  max_level = 0;
  for (int i = 0; i < sections; ++i) {
    float& l = level[static_cast<std::size_t>(i)];
    const float old = l;
    int alpha = 0;
    // Alpha rises from 0 at level 765 to 255 at level 510, holds until level 255, then follows the
    // level down. Level 700 gives 65. The fade-in takes about 0.4 s, and with a decay of 0.1 the
    // opaque part lasts about 7 s.
    if (old > 510) {  // fading in
      alpha = static_cast<int>(765 - old);
      l -= dt * old;
    } else {
      alpha = old > 255 ? 255 : static_cast<int>(old);
      l -= decay * dt * old;
    }
    vec3& s = spread[static_cast<std::size_t>(i)];
    s -= dt * s;
    sprite_vertex& a = vertices[static_cast<std::size_t>(2 * i)];
    sprite_vertex& b = vertices[static_cast<std::size_t>(2 * i + 1)];
    a.x += dt * s.x, a.y += dt * s.y, a.z += dt * s.z;
    b.x -= dt * s.x, b.y -= dt * s.y, b.z -= dt * s.z;
    const std::uint32_t argb = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu;
    a.color = b.color = argb;
    max_level = std::max(max_level, l);
  }

  // After a long gap a plain shift would stretch one segment from the old place to the new one.
  // Putting every point on the head leaves no area to draw. Levels and spreads are not reset.
  if (now - last_shift_ms > collapse_ms) {
    for (int k = 0; k < vertex_count; ++k) {
      sprite_vertex& v = vertices[static_cast<std::size_t>(k)];
      v.x = head.x, v.y = head.y, v.z = head.z;
    }
    last_shift_ms = now;
  } else if (now - last_shift_ms > shift_ms) {
    // Runs from the end, so each source is read before it is overwritten. Sections 0 and 1 are
    // then equal until the next update places the head again and gives it the opposite v.
    for (int k = vertex_count - 1; k >= 2; --k) vertices[static_cast<std::size_t>(k)] = vertices[static_cast<std::size_t>(k - 2)];
    for (int i = sections - 1; i >= 1; --i) {
      spread[static_cast<std::size_t>(i)] = spread[static_cast<std::size_t>(i - 1)];
      level[static_cast<std::size_t>(i)] = level[static_cast<std::size_t>(i - 1)];
    }
    last_shift_ms = now;
  }
}

void trail::render() {
  if (g_scene_proxie.vehicle_pass == 1) return;
  frame::render();
  if (!enabled || vertex_count < 3) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // The points are already in world space, so the node's own matrix must not be applied to them.
  d->set_transform(gfx::ts::world, mat4::identity());
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::ambient, g_app.ambient_color);
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_material(material);
  d->set_texture(0, texture);
  d->set_fvf(sprite_vertex::format);
  // Each vertex after the first two adds a triangle: 512 vertices give 510.
  d->draw_primitive_from_memory(gfx::primitive::triangle_strip, static_cast<std::uint32_t>(vertex_count - 2),
                                vertices.data(), sizeof(sprite_vertex));
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::ambient, 0);
  d->set_render_state(gfx::rs::zwrite_enable, 1);
}

// Only the points depend on the origin; spread and side_ are directions and stay valid.
void trail::shift_origin() {
  const vec3 s = g_scene_proxie.origin_shift;
  for (int k = 0; k < vertex_count; ++k) {
    sprite_vertex& v = vertices[static_cast<std::size_t>(k)];
    v.x -= s.x, v.y -= s.y, v.z -= s.z;
  }
}

void trail::release_children() {
  frame::release_children();
  if (texture) g_app.release_texture(texture);
}

bool create_trail_unattached(trail*& out) { return create_owned_node(nullptr, out); }

bool create_trail(frame* parent, trail*& out) { return create_owned_node(parent, out); }
