// The smoke's drawing and ray test. The quads are turned towards the camera and placed in world
// coordinates here, so that one smoke reaches the device as one draw, in the particles' order.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/smoke.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t material_source_material = 0, material_source_color1 = 1;

// The quad's corners in units of the half-width and their texture coordinates: two triangles.
constexpr float corner[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, -1}, {1, 1}};
constexpr float corner_uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};

// Uses only the first two rows of the matrix, with x and y as a row vector, so a translation in
// row 3 never moves a corner.
vec3 turn(float x, float y, const mat4& m) {
  return {x * m.m[0][0] + y * m.m[1][0], x * m.m[0][1] + y * m.m[1][1], x * m.m[0][2] + y * m.m[1][2]};
}

}  // namespace

int smoke::build_quads(const mat4& billboard) {
  // Sized once for the full capacity, so later frames write into the same storage without
  // allocating.
  if (vertices_.size() < static_cast<std::size_t>(capacity) * 6) vertices_.assign(static_cast<std::size_t>(capacity) * 6, {});
  const int n = std::clamp(count, 0, capacity);
  const mat4* camera = g_scene_proxie.camera_world;
  // Plain smoke is drawn oldest first unless the camera looks down into it.
  const bool newest_first = is_fire || (camera && camera->m[2][1] < 0);
  const vec3 base = get_position();
  int written = 0;
  for (int k = 0; k < n; ++k) {
    // With three particles, newest_first reads indices 0, 1, 2 and the other order reads 2, 1, 0.
    const smoke_particle& p = particles[static_cast<std::size_t>(newest_first ? k : n - 1 - k)];
    // Falls from 1 at birth to 0 at the end of life: age 3 of a life of 4 gives 0.25. An age past
    // the end stays at 0.
    const float fade = std::max(0.0f, 1.0f - p.age / life_of(p));
    std::uint32_t argb = 0;
    // A particle without a colour is skipped before written advances, so the vertices stay packed
    // and the result is a multiple of six.
    if (!particle_color(fade, argb)) continue;
    const vec3 centre = base + p.position;
    const float s = p.size;
    for (int c = 0; c < 6; ++c) {
      sprite_vertex& v = vertices_[static_cast<std::size_t>(written + c)];
      const vec3 q = centre + turn(corner[c][0] * s, corner[c][1] * s, billboard);
      v.x = q.x, v.y = q.y, v.z = q.z;
      v.color = argb;
      v.u = corner_uv[c][0], v.v = corner_uv[c][1];
    }
    written += 6;
  }
  return written;
}

void smoke::render() {
  scene_proxie& w = g_scene_proxie;
  if (g_app.render_pass == draw_pass::shadow_map || w.vehicle_pass == 1) return;
  frame::render();
  if (!in_view || count <= 0 || !is_in_frustum()) return;
  if (underwater && get_y() > w.water_level - w.origin_y) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;

  const mat4 billboard = w.camera_orientation ? *w.camera_orientation : mat4::identity();
  const int vertex_count = build_quads(billboard);
  // Left before any render state is changed, so there is nothing to put back.
  if (vertex_count == 0) return;

  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_render_state(gfx::rs::ambient_material_source, material_source_color1);
  d->set_material(w.white_material);
  d->set_texture(0, texture);
  d->set_fvf(sprite_vertex::format);
  // The vertices already hold world positions; any other world matrix would move them a second
  // time.
  d->set_transform(gfx::ts::world, mat4::identity());
  if (is_fire)
    d->set_render_state(gfx::rs::lighting, 0);
  else
    d->set_render_state(gfx::rs::ambient, g_app.ambient_color);

  // Two triangles a particle: five visible particles give 30 vertices and 10 triangles.
  d->draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(vertex_count / 3),
                                vertices_.data(), sizeof(sprite_vertex));

  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
  d->set_render_state(gfx::rs::ambient_material_source, material_source_material);
  if (is_fire)
    d->set_render_state(gfx::rs::lighting, 1);
  else
    d->set_render_state(gfx::rs::ambient, 0);
}

bool smoke::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  scene_proxie& w = g_scene_proxie;
  if (enabled && hit_testable && count > 0) {
    const vec3 to = get_position() - origin;
    // The cross product's length is the distance from the ray's line to the node only for a
    // direction of unit length. A line passing farther off than radius ends the test here, before
    // the base class is asked.
    if (length(cross(to, direction)) > radius) return false;
    const mat4 m = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
    const vec3 base = get_position();
    const int n = std::min(count, capacity);
    // Each particle takes two turns, one for each triangle of its quad: k = 5 is particle 2, odd
    // triangle. The two share the diagonal from (-s, -s) to (s, s).
    for (int k = 0; k < 2 * n; ++k) {
      const smoke_particle& p = particles[static_cast<std::size_t>(k / 2)];
      const float s = p.size;
      const vec3 centre = base + p.position;
      const bool even = k % 2 == 0;
      const vec3 p1 = centre + turn(even ? s : -s, even ? -s : s, m);
      const vec3 p2 = centre + turn(even ? -s : s, even ? -s : s, m);
      const vec3 p3 = centre + turn(even ? s : -s, even ? s : -s, m);
      float d = 0;
      if (!intersect_triangle(origin, direction, p1, p2, p3, d)) continue;
      distance = d;
      // Only a negative d counts as a hit, and -d is then the distance along the ray.
      if (!(d < 0)) continue;
      const vec3 normal = normalize(cross(p2 - p1, p3 - p1));
      // In this mode the search goes on through the remaining particles, and the shared
      // pick_distance keeps the nearest hit so far: d = -12 replaces a stored 20 with 12.
      // Otherwise the first particle hit in index order ends the search.
      if (w.pick_nearest) {
        if (-d > 0 && -d < w.pick_distance) {
          w.pick_distance = -d;
          w.hit_normal = normal;
          hit = this;
        }
        continue;
      }
      w.hit_normal = normal;
      hit = this;
      return true;
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}
