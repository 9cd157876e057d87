// The node's hit tests: points, nodes, rays, heights, the box-based ray tests and the window
// selection of the scenery designer.
#include "scene_graph/frame.h"
#include "scene_graph/graph_world.h"

namespace {

// Distance of the line through `origin` along unit `direction` from `p`.
float line_distance(const vec3& p, const vec3& origin, const vec3& direction) {
  // The cross product with a unit vector has the length of the part of p - origin that is
  // perpendicular to it, so a direction that isn't unit length scales the result. For p - origin =
  // (3, 4, 0) and direction (0, 0, 1) it is (4, -3, 0), a distance of 5. The line has no start, so
  // points behind the origin count as well.
  return length(cross(p - origin, direction));
}

}  // namespace

// Walks the subtree until one child reports a hit. A node without children reports none here, so a
// true result always comes up from a child's own hit_point. On false, this function has not
// written to hit itself.
bool frame::hit_point(float x, float y, float z, frame*& hit) {
  if (!enabled || !hit_testable) return false;
  // The test volume is a cube, not a sphere. With radius 10 and hit_radius 2, a point 11 off on
  // all three axes passes, though it is about 19 away.
  const float m = radius + g_graph_world->hit_radius;
  const vec3 w = get_position();
  if (!(std::fabs(x - w.x) < m && std::fabs(z - w.z) < m && std::fabs(y - w.y) < m)) return false;
  if (child_count == 0) return false;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) {
      // A shared child has a single world matrix for all its parents, so it must be placed under
      // this one right before it is tested. Otherwise it would be tested where the last parent put
      // it.
      place_shared_child(c);
      if (c->hit_point(x, y, z, hit)) {
        // The shared child stands in several places, so the parent is reported to tell which one
        // was hit.
        hit = this;
        return true;
      }
    } else if (c->hit_point(x, y, z, hit)) {
      return true;
    }
  }
  return false;
}

// Same walk as hit_point, but for the position of another node. The other node's radius and box
// play no part.
bool frame::hit_frame(frame* other, frame*& hit) {
  if (!other || !enabled || !hit_testable) return false;
  const vec3 p = other->get_position();
  const float m = radius + g_graph_world->hit_radius;
  const vec3 w = get_position();
  if (!(std::fabs(p.x - w.x) < m && std::fabs(p.z - w.z) < m && std::fabs(p.y - w.y) < m)) return false;
  if (child_count == 0) return false;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) {
      place_shared_child(c);
      if (c->hit_frame(other, hit)) {
        hit = this;
        return true;
      }
    } else if (c->hit_frame(other, hit)) {
      return true;
    }
  }
  return false;
}

bool frame::hit_vector(const vec3& point, frame*& hit) { return hit_point(point.x, point.y, point.z, hit); }

// With pick_nearest set, the loop visits the remaining children after a hit and this function
// returns false, so callers must read hit and distance, not just the return value. Without it the
// first hit ends the walk with true.
bool frame::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  if (!enabled || !hit_testable || child_count == 0) return false;
  if (line_distance(get_position(), origin, direction) > radius) return false;
  const bool nearest = g_graph_world->pick_nearest;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0) {
      place_shared_child(c);
      // The comparison with c catches a child that stored itself in hit but still returned false.
      if (c->hit_ray(direction, origin, hit, distance) || hit == c) {
        hit = this;
        if (!nearest) return true;
      }
    } else if (c->hit_ray(direction, origin, hit, distance) || hit == c) {
      // Floaters and blinkers are picked as a whole, so they replace the part that was hit. This
      // comes before the owner step, which then looks at the owner of the whole. Only one owner
      // level is followed.
      if (type == type_floater || type == type_blinker) hit = this;
      if (hit && hit->owner) hit = hit->owner;
      if (!nearest) return true;
    }
  }
  return false;
}

// Only x and z are checked against the radius, since the height is what is being looked up. When
// nothing is found, height and hit keep the caller's values.
void frame::get_height(float x, float z, float& height, frame*& hit) {
  if (!enabled || !hit_testable || child_count == 0) return;
  const vec3 w = get_position();
  if (!(std::fabs(x - w.x) < radius && std::fabs(z - w.z) < radius)) return;
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->get_height(x, z, height, hit);
}

bool frame::intersect_triangle(const vec3& origin, const vec3& direction, const vec3& v0, const vec3& v1,
                               const vec3& v2, float& value) {
  const vec3 e1 = v1 - v0, e2 = v2 - v0;
  const vec3 q = cross(direction, e2);
  // This equals minus dot(direction, normal), so once the check below has passed, the final
  // division cannot be by zero.
  const float det = dot(e1, q);
  // Single-sided: only faces wound towards the ray count; parallel rays are refused.
  if (det < 0.00001f) return false;
  const vec3 t = origin - v0;
  const float u = dot(t, q);
  // u and v are still multiplied by det, so they are compared with det instead of 1 and refused
  // triangles cost no division.
  if (u < 0.0f || u > det) return false;
  const vec3 r = cross(t, e1);
  const float v = dot(direction, r);
  if (v < 0.0f || u + v > det) return false;
  const vec3 n = cross(e1, e2);
  // The result is negative in front of the ray. From the origin along (0, 0, 1) to a triangle in
  // the plane z = 5, t has z = -5 and value is -5.
  value = dot(t, n) / dot(direction, n);
  return true;
}

bool frame::hit_ray_triangles(const vec3& direction, const vec3& origin, frame*& hit, float& value,
                              const vec3 (*corners)[3], int count) {
  for (int i = 0; i < count; ++i) {
    vec3 c[3];
    for (int k = 0; k < 3; ++k) local_to_world(c[k], corners[i][k]);
    float v = 0;
    // Negative values lie ahead of the origin. The first such triangle in table order wins,
    // without looking for a nearer one.
    if (intersect_triangle(origin, direction, c[0], c[1], c[2], v) && v < 0.0f) {
      value = v;
      g_graph_world->hit_normal = normalize(cross(c[1] - c[0], c[2] - c[0]));
      hit = this;
      return true;
    }
  }
  return false;
}

bool frame::hit_ray_hull(const vec3& direction, const vec3& origin, frame*& hit, float& value) {
  if (!enabled || !hit_testable) return false;
  if (line_distance(get_position(), origin, direction) > radius) return false;
  const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
  const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
  const float zs = 0.75f * z1;  // where the bow wedge starts
  // Only bow, stern and sides have triangles, so a vertical ray goes through. With z1 = 40 the
  // sides run to z = 30 and then close to an edge at x = 0. The corner order makes the faces point
  // outwards.
  const vec3 t[10][3] = {
      {{x1, y0, zs}, {x1, y1, zs}, {0, y1, z1}},  {{0, y1, z1}, {0, y0, z1}, {x1, y0, zs}},
      {{0, y1, z1}, {x0, y1, zs}, {x0, y0, zs}},  {{x0, y0, zs}, {0, y0, z1}, {0, y1, z1}},
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {{x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, zs}}, {{x1, y1, zs}, {x1, y0, zs}, {x1, y0, z0}},
      {{x0, y1, zs}, {x0, y1, z0}, {x0, y0, z0}}, {{x0, y0, z0}, {x0, y0, zs}, {x0, y1, zs}},
  };
  return hit_ray_triangles(direction, origin, hit, value, t, 10);
}

bool frame::hit_ray_box(const vec3& direction, const vec3& origin, frame*& hit, float& value) {
  if (!enabled || !hit_testable) return false;
  if (line_distance(get_position(), origin, direction) > radius) return false;
  const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
  const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
  const vec3 t[12][3] = {
      {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, {{x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},
      {{x1, y0, z1}, {x0, y0, z1}, {x0, y0, z0}}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {{x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},
      {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}},
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}, {{x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}},
      {{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}},
  };
  return hit_ray_triangles(direction, origin, hit, value, t, 12);
}

void frame::select_in_window() {
  if (!enabled || !hit_testable) return;
  // These types are offered as one unit, as is a node without children, so the walk stops here.
  if (type == type_blinker || type == type_floater || type == type_hierarchy || child_count == 0) {
    g_graph_world->pick_if_in_window(this);
    return;
  }
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    if (c->link_count > 0)
      g_graph_world->pick_if_in_window(this);
    else
      c->select_in_window();
  }
}
