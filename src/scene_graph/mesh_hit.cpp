// The mesh's hit tests on its own triangles (rays, heights, touching points) and its impostor.
// Every test first rejects on the node's radius and then works in local space, so no vertex is
// transformed.
#include <algorithm>
#include <cmath>

#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

struct face_corners {
  vec3 c0, c1, c2;
};

face_corners corners_of(const gfx::mesh_data& d, std::uint32_t face) {
  const auto& idx = d.indices();
  return {d.position(idx[3 * face]), d.position(idx[3 * face + 1]), d.position(idx[3 * face + 2])};
}

vec3 face_normal(const face_corners& f) { return normalize(cross(f.c1 - f.c0, f.c2 - f.c0)); }

// Angle between two vectors; 0 when either has no length.
float angle_between(const vec3& a, const vec3& b) {
  const float la = length(a), lb = length(b);
  if (la == 0.0f || lb == 0.0f) return 0.0f;
  return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f));
}

}  // namespace

bool mesh::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& value) {
  if (enabled && hit_testable && model) {
    if (length(cross(get_position() - origin, direction)) > radius) return false;
    graph_world& w = *g_graph_world;
    const bool nearest = w.pick_nearest;
    if (!nearest) w.pick_distance = 1000000;
    vec3 o = origin, d = direction;
    world_to_local(o);
    world_to_local_direction(d);
    const gfx::mesh_data& data = model->data();
    bool found = false;
    for (std::uint32_t f = 0; f < data.face_count(); ++f) {
      const face_corners c = corners_of(data, f);
      float t = 0;
      if (!intersect_triangle(o, d, c.c0, c.c1, c.c2, t)) continue;
      value = t;
      const float dist = -t;
      // A later face must be strictly nearer: the first of equal ones is kept.
      if (dist > 0.0f && dist < w.pick_distance) {
        w.pick_distance = dist;
        w.hit_normal = face_normal(c);
        hit = this;
        found = true;
      }
    }
    if (!nearest && found) {
      value = -w.pick_distance;
      return true;
    }
  }
  return frame::hit_ray(direction, origin, hit, value);
}

void mesh::get_height(float x, float z, float& height, frame*& hit) {
  if (enabled && hit_testable && model && std::fabs(x - get_x()) < radius && std::fabs(z - get_z()) < radius) {
    // The whole vertical line through (x, 0, z): t is the height of the point met.
    vec3 o{x, 0, z}, d{0, -1, 0};
    world_to_local(o);
    world_to_local_direction(d);
    const gfx::mesh_data& data = model->data();
    for (std::uint32_t f = 0; f < data.face_count(); ++f) {
      const face_corners c = corners_of(data, f);
      float t = 0;
      if (intersect_triangle(o, d, c.c0, c.c1, c.c2, t) && t > height) {
        height = t;
        hit = this;
        g_graph_world->hit_normal = face_normal(c);
      }
    }
  }
  frame::get_height(x, z, height, hit);
}

bool mesh::test_point(float x, float y, float z) {
  if (!model) return false;
  const float hit_radius = g_graph_world->hit_radius;
  const float m = radius + hit_radius;
  if (!(std::fabs(x - get_x()) < m && std::fabs(z - get_z()) < m && std::fabs(y - get_y()) < m)) return false;
  const mat4& inv = get_inverse_world();
  const vec3 p = transform_coord(vec3{x, y, z}, inv);
  // The margin in local units: scaled by the mean of the inverse's diagonal magnitudes.
  const float e = hit_radius * (std::fabs(inv.m[0][0]) + std::fabs(inv.m[1][1]) + std::fabs(inv.m[2][2])) / 3.0f;
  const gfx::mesh_data& data = model->data();
  for (std::uint32_t f = 0; f < data.face_count(); ++f) {
    const face_corners c = corners_of(data, f);
    const vec3 lo = minimize(minimize(c.c0, c.c1), c.c2);
    const vec3 hi = maximize(maximize(c.c0, c.c1), c.c2);
    if (p.x < lo.x - e || p.x > hi.x + e || p.y < lo.y - e || p.y > hi.y + e || p.z < lo.z - e || p.z > hi.z + e)
      continue;
    const vec3 d0 = p - c.c0, d1 = p - c.c1, d2 = p - c.c2;
    const bool at_corner = length(d0) < e || length(d1) < e || length(d2) < e;
    // Inside the triangle and close to its plane, the three angles add up to nearly a full turn.
    if (!at_corner && angle_between(d0, d1) + angle_between(d1, d2) + angle_between(d2, d0) <= 6.0f) continue;
    vec3 w0, w1, w2;
    local_to_world(w0, c.c0);
    local_to_world(w1, c.c1);
    local_to_world(w2, c.c2);
    g_graph_world->hit_normal = normalize(cross(w1 - w0, w2 - w0));
    return true;
  }
  return false;
}

bool mesh::hit_point(float x, float y, float z, frame*& hit) {
  if (!enabled || !hit_testable) return false;
  if (frame::hit_point(x, y, z, hit)) return true;
  if (model && test_point(x, y, z)) {
    hit = this;
    return true;
  }
  return false;
}

bool mesh::hit_frame(frame* other, frame*& hit) {
  if (!other || !enabled || !hit_testable) return false;
  if (frame::hit_frame(other, hit)) return true;
  const vec3 p = other->get_position();
  if (model && test_point(p.x, p.y, p.z)) {
    hit = this;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Impostor

void mesh::create_impostor() {
  g_graph_world->free_pool_texture(impostor);
  impostor = g_graph_world->alloc_pool_texture();
  impostor_heading = 1000000;
  impostor_time = 0;
  update_impostor();
}

gfx::texture_ptr mesh::impostor_texture() const { return g_graph_world->pool_texture(impostor); }

void mesh::update_impostor() {
  graph_world& w = *g_graph_world;
  if (impostor_time > w.now_ms) return;
  impostor_time = w.now_ms + 200;
  const float h = w.camera_look_heading ? *w.camera_look_heading : 0.0f;
  if (std::fabs(wrap_angle(impostor_heading - h)) < 0.25f) return;
  impostor_heading = h;
  // Without a pool texture (all taken) there is nothing to render into.
  const gfx::texture_ptr picture = impostor_texture();
  if (!picture || !g_app.device || !model) return;
  gfx::device& dev = *g_app.device;

  gfx::light sun{};
  sun.type = gfx::light_type::directional;
  sun.diffuse = {1.5f, 1.5f, 1.5f, 1.0f};
  sun.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  sun.range = 1000;
  const vec3 sun_direction = w.sky_light ? w.sky_light->direction : vec3{0, -1, 0};
  sun.direction = transform_normal(sun_direction, mat4::rotation_y(h));

  dev.set_transform(gfx::ts::view, mat4::identity());
  dev.set_transform(gfx::ts::world, mat4::identity());
  dev.set_transform(gfx::ts::projection, mat4::ortho_lh(1, 1, 1, 100));

  vec3 s = box_max - box_min;
  s = maximize(s, vec3{0.001f, 0.001f, 0.001f});
  // The model in a unit cube, lowered by half its height, turned to the camera's heading and
  // placed 10 units in front of the view.
  const mat4 m = mat4::translation(0, -0.5f * s.y, 0) * mat4::scaling(1 / s.x, 1 / s.y, 1 / s.z) *
                 mat4::rotation_y(h) * mat4::translation(0, 0, 10);

  dev.light_enable(0, true);
  dev.set_render_state(gfx::rs::lighting, 1);
  dev.set_render_state(gfx::rs::zenable, 1);
  gfx::light kept{};
  dev.get_light(0, kept);
  dev.set_light(0, sun);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  for (int level = 0; level < 3 && level < picture->levels(); ++level) {
    const gfx::render_to_surface_ptr& rts = w.render_targets[static_cast<std::size_t>(level)].rts;
    if (!rts) continue;
    gfx::surface_ptr target;
    if (picture->surface_level(level, target) != gfx::ok) continue;
    if (!g_app.check_result(rts->begin_scene(target), __FILE__, __LINE__)) continue;
    dev.clear(gfx::clear_target | gfx::clear_zbuffer, 0, 1.0f, 0);
    draw_with_matrix(m);
    rts->end_scene(gfx::filter::none);
  }
  dev.set_render_state(gfx::rs::normalize_normals, 0);
  dev.set_light(0, kept);
}
