/*
 * Builds triangle meshes, frame trees, skins and key-frame animations in memory and prints them as
 * DirectX .x text. Quads, boxes, lathes and lofts all go through add_vertex and add_triangle,
 * which settle normal length and winding. Points are row vectors: translation sits in the last
 * matrix row, and in a * b the left matrix acts first. Faces and skin weights refer to vertices by
 * index, so vertices are appended or changed in place and not reordered. Text appears only in the
 * to_x methods; for a model the frames come first, then the animation sets that name them.
 */
#include "xfile_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tool {

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector becomes straight up instead of dividing by zero, so a missing normal or axis
// quietly turns into +y.
vec3 normalised(vec3 a) {
  double l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1.0 / l) : vec3{0, 1, 0};
}
double length(vec3 a) { return std::sqrt(dot(a, a)); }

namespace {
constexpr double pi = 3.14159265358979323846;
}

// With row vectors, p * (a * b) applies a and then b. Swapping the operands changes the meaning,
// for instance turning about the origin before or after moving away from it.
mat4d operator*(const mat4d& a, const mat4d& b) {
  mat4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += a.at(i, k) * b.at(k, j);
      r.at(i, j) = v;
    }
  return r;
}

// Sets just the last row and relies on a default mat4d being the identity, as scaling does with
// the diagonal.
mat4d translation(vec3 t) {
  mat4d r;
  r.at(3, 0) = t.x;
  r.at(3, 1) = t.y;
  r.at(3, 2) = t.z;
  return r;
}

mat4d scaling(vec3 s) {
  mat4d r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

// A positive angle turns y towards z here, z towards x in rotation_y and x towards y in
// rotation_z.
mat4d rotation_x(double a) { return rotation_axis({1, 0, 0}, a); }
mat4d rotation_y(double a) { return rotation_axis({0, 1, 0}, a); }
mat4d rotation_z(double a) { return rotation_axis({0, 0, 1}, a); }

// The axis may have any length. The signs of the s terms are those for row vectors; flipping them
// transposes the matrix and reverses the turn. rotation_of reads the same signs back, so the two
// have to change together.
mat4d rotation_axis(vec3 axis, double a) {
  vec3 n = normalised(axis);
  double c = std::cos(a), s = std::sin(a), k = 1 - c;
  mat4d r;
  r.at(0, 0) = k * n.x * n.x + c;
  r.at(0, 1) = k * n.x * n.y + s * n.z;
  r.at(0, 2) = k * n.x * n.z - s * n.y;
  r.at(1, 0) = k * n.y * n.x - s * n.z;
  r.at(1, 1) = k * n.y * n.y + c;
  r.at(1, 2) = k * n.y * n.z + s * n.x;
  r.at(2, 0) = k * n.z * n.x + s * n.y;
  r.at(2, 1) = k * n.z * n.y - s * n.x;
  r.at(2, 2) = k * n.z * n.z + c;
  return r;
}

// Read from left to right, this rolls first, then pitches, then yaws, each about the fixed axes.
mat4d yaw_pitch_roll(double yaw, double pitch, double roll) {
  return rotation_z(roll) * rotation_x(pitch) * rotation_y(yaw);
}

// Maps local +z to forward and +y as near to up as possible. Forward and up must not be parallel,
// because their cross product supplies the x axis. With forward (0, 0, 1) and up (0, 1, 0) the
// axes come out as the identity.
mat4d oriented(vec3 position, vec3 forward, vec3 up) {
  vec3 z = normalised(forward);
  vec3 x = normalised(cross(up, z));
  // Needs no normalising: z and x are already unit length and at right angles.
  vec3 y = cross(z, x);
  mat4d r;
  r.m = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1};
  return r;
}

// Holds for rotation, translation and uniform scale. Only the first row is measured, so unequal
// scales or shear give a wrong inverse. A scale of 2 has s2 = 4, and the diagonal becomes 2 / 4 =
// 0.5.
mat4d inverse_rigid(const mat4d& a) {
  // The rows of the 3 x 3 part are orthogonal with a common length s: its inverse is the
  // transpose divided by s squared.
  double s2 = a.at(0, 0) * a.at(0, 0) + a.at(0, 1) * a.at(0, 1) + a.at(0, 2) * a.at(0, 2);
  // A first row of zeros has no inverse; dividing by 1 merely keeps infinities out of the result.
  if (s2 <= 0) s2 = 1;
  mat4d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.at(i, j) = a.at(j, i) / s2;
  vec3 t = a.position();
  // The old position goes through the inverted 3 x 3 part and is negated, so that a.position()
  // maps back to the origin.
  for (int j = 0; j < 3; ++j) r.at(3, j) = -(t.x * r.at(0, j) + t.y * r.at(1, j) + t.z * r.at(2, j));
  return r;
}

vec3 transform_point(vec3 p, const mat4d& m) {
  return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
          p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
          p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
}

// Leaves out the translation row, since a direction has no place. Scale in the matrix still
// changes the length, so callers that need unit vectors normalise afterwards.
vec3 transform_direction(vec3 d, const mat4d& m) {
  return {d.x * m.at(0, 0) + d.y * m.at(1, 0) + d.z * m.at(2, 0),
          d.x * m.at(0, 1) + d.y * m.at(1, 1) + d.z * m.at(2, 1),
          d.x * m.at(0, 2) + d.y * m.at(1, 2) + d.z * m.at(2, 2)};
}

// Expects a pure rotation in the 3 x 3 part, because scale would distort the diagonal sums; the
// position row is ignored.
quatd rotation_of(const mat4d& m) {
  // The inverse of the quaternion-to-matrix rule that rotation_axis follows.
  quatd q;
  double trace = m.at(0, 0) + m.at(1, 1) + m.at(2, 2);
  // For a rotation the trace is 4w² - 1, so s is 4w here. When w is small, the other branches
  // start from the largest of x, y and z instead, which keeps s well away from zero. The identity
  // has trace 3, s = 4, w = 1. A half turn about x has trace -1 and takes the next branch: s = 4,
  // x = 1, w = 0.
  if (trace > 0) {
    double s = 2 * std::sqrt(trace + 1);
    q.w = 0.25 * s;
    q.x = (m.at(1, 2) - m.at(2, 1)) / s;
    q.y = (m.at(2, 0) - m.at(0, 2)) / s;
    q.z = (m.at(0, 1) - m.at(1, 0)) / s;
  } else if (m.at(0, 0) > m.at(1, 1) && m.at(0, 0) > m.at(2, 2)) {
    double s = 2 * std::sqrt(1 + m.at(0, 0) - m.at(1, 1) - m.at(2, 2));
    q.w = (m.at(1, 2) - m.at(2, 1)) / s;
    q.x = 0.25 * s;
    q.y = (m.at(1, 0) + m.at(0, 1)) / s;
    q.z = (m.at(2, 0) + m.at(0, 2)) / s;
  } else if (m.at(1, 1) > m.at(2, 2)) {
    double s = 2 * std::sqrt(1 + m.at(1, 1) - m.at(0, 0) - m.at(2, 2));
    q.w = (m.at(2, 0) - m.at(0, 2)) / s;
    q.x = (m.at(1, 0) + m.at(0, 1)) / s;
    q.y = 0.25 * s;
    q.z = (m.at(2, 1) + m.at(1, 2)) / s;
  } else {
    double s = 2 * std::sqrt(1 + m.at(2, 2) - m.at(0, 0) - m.at(1, 1));
    q.w = (m.at(0, 1) - m.at(1, 0)) / s;
    q.x = (m.at(2, 0) + m.at(0, 2)) / s;
    q.y = (m.at(2, 1) + m.at(1, 2)) / s;
    q.z = 0.25 * s;
  }
  // One sign for every key: w not negative, so that neighbouring keys interpolate the short way.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  return q;
}

// The returned index is what the shape methods take as material. Materials are written out in this
// same order, so it is also the index in the file.
int mesh_builder::add_material(const x_material& m) {
  materials_.push_back(m);
  return int(materials_.size()) - 1;
}

// Equal points are not merged. Corners that need different normals or texture coordinates can
// therefore sit at the same place.
int mesh_builder::add_vertex(vec3 p, vec3 n, double u, double v) {
  verts_.push_back({p, normalised(n), u, v});
  return int(verts_.size()) - 1;
}

// The corners may come in either order, since outward picks the winding; it only has to point to
// the right side and need not be exact or of unit length. With a = (0, 0, 0), b = (1, 0, 0), c =
// (0, 1, 0) and outward (0, 0, -1), the cross product is (0, 0, 1), the dot product -1, and b and
// c change places.
void mesh_builder::add_triangle(int a, int b, int c, vec3 outward, int material) {
  vec3 pa = verts_[a].p, pb = verts_[b].p, pc = verts_[c].p;
  vec3 n = cross(pb - pa, pc - pa);
  // Shapes rely on this to drop the collapsed triangles at poles and cone tips. The vertices stay
  // in the list unused.
  if (dot(n, n) < 1e-18) return;  // degenerate
  // Left-handed clockwise: cross(b - a, c - a) points at the viewer, that is outward.
  if (dot(n, outward) < 0) std::swap(b, c);
  // faces_ and face_material_ run in parallel, so whatever adds to one must add to the other.
  faces_.push_back({a, b, c});
  face_material_.push_back(material);
}

// The corners go round the edge in either direction, because the split runs along p0-p2. The quad
// owns its four vertices with one flat normal, so it meets its neighbours in a hard edge. uv holds
// one pair per corner in the same order.
void mesh_builder::add_quad(vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 outward, int material,
                            std::array<double, 8> uv) {
  int a = add_vertex(p0, outward, uv[0], uv[1]);
  int b = add_vertex(p1, outward, uv[2], uv[3]);
  int c = add_vertex(p2, outward, uv[4], uv[5]);
  int d = add_vertex(p3, outward, uv[6], uv[7]);
  add_triangle(a, b, c, outward, material);
  add_triangle(a, c, d, outward, material);
}

// lo must lie below hi on each axis: the outward directions are fixed, and a reversed box would
// face inwards.
void mesh_builder::add_box(vec3 lo, vec3 hi, int material, double uv_scale) {
  auto uvs = [&](double w, double h) -> std::array<double, 8> {
    // uv_scale is the length covered by one copy of the texture: a side 6 wide at scale 2 repeats
    // it 3 times. Zero or less stretches one copy over each side.
    double su = uv_scale > 0 ? w / uv_scale : 1, sv = uv_scale > 0 ? h / uv_scale : 1;
    return {0, sv, su, sv, su, 0, 0, 0};
  };
  double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
  // -z (stern/back), +z, -x, +x, -y, +y; corners from bottom-left round the edge.
  add_quad({hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {0, 0, -1}, material,
           uvs(dx, dy));
  add_quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1}, material,
           uvs(dx, dy));
  add_quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {-1, 0, 0}, material,
           uvs(dz, dy));
  add_quad({hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {1, 0, 0}, material,
           uvs(dz, dy));
  add_quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0}, material,
           uvs(dx, dz));
  add_quad({lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 1, 0}, material,
           uvs(dx, dz));
}

// Turns (radius, height) points about the vertical axis through centre. List them from bottom to
// top: a rising profile faces outwards, a falling one inwards, and the caps take the first point
// as the bottom. Every band has its own vertices and normals, so the profile shows a crease at
// each point while the way round is smooth. With caps the profile must not be empty.
void mesh_builder::add_lathe(vec3 centre, const std::vector<std::array<double, 2>>& profile, int segments,
                             int material, bool caps, double v_repeat) {
  // Texture v runs down the profile (v = 0 at the top), repeated v_repeat times.
  double total = 0;
  for (std::size_t i = 1; i < profile.size(); ++i)
    total += std::hypot(profile[i][0] - profile[i - 1][0], profile[i][1] - profile[i - 1][1]);
  double run = 0;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    double r0 = profile[i][0], h0 = profile[i][1], r1 = profile[i + 1][0], h1 = profile[i + 1][1];
    double len = std::hypot(r1 - r0, h1 - h0);
    // Repeated points make no band and would divide by zero. If every step is empty, total is zero
    // too, but the division by it is not reached.
    if (len <= 0) continue;
    // Band normal in the (radius, height) plane, pointing away from the axis side of travel.
    double nr = (h1 - h0) / len, nh = -(r1 - r0) / len;
    // Measured by length along the profile, not by point number. Steps of 1 and 3 with one repeat
    // give v = 1, 0.75 and 0.
    double v0 = v_repeat * (1 - run / total), v1 = v_repeat * (1 - (run + len) / total);
    run += len;
    int base = int(verts_.size());
    // One column more than there are segments: the last repeats the first position with u = 1 in
    // place of 0, so the texture closes without running backwards.
    for (int j = 0; j <= segments; ++j) {
      double a = 2 * pi * j / segments, c = std::cos(a), s = std::sin(a);
      vec3 n{nr * c, nh, nr * s};
      add_vertex(centre + vec3{r0 * c, h0, r0 * s}, n, double(j) / segments, v0);
      add_vertex(centre + vec3{r1 * c, h1, r1 * s}, n, double(j) / segments, v1);
    }
    for (int j = 0; j < segments; ++j) {
      // Even offsets lie on the lower profile point and odd ones on the upper. Where one radius is
      // zero, one of the two triangles collapses and add_triangle drops it.
      int a = base + 2 * j, b = a + 1, c = a + 2, d = a + 3;
      double mid = 2 * pi * (j + 0.5) / segments;
      vec3 out{nr * std::cos(mid), nh, nr * std::sin(mid)};
      add_triangle(a, b, d, out, material);
      add_triangle(a, d, c, out, material);
    }
  }
  if (!caps) return;
  // A fan round a centre vertex, with vertices of its own so that the rim stays sharp. Texture
  // coordinates follow the position on the disc, so there is no seam and the last segment can wrap
  // to the first vertex.
  auto cap = [&](double r, double h, double dir) {
    if (r <= 0) return;
    int centre_vertex = add_vertex(centre + vec3{0, h, 0}, {0, dir, 0}, 0.5, 0.5);
    int base = int(verts_.size());
    for (int j = 0; j < segments; ++j) {
      double a = 2 * pi * j / segments;
      add_vertex(centre + vec3{r * std::cos(a), h, r * std::sin(a)}, {0, dir, 0}, 0.5 + 0.5 * std::cos(a),
                 0.5 + 0.5 * std::sin(a));
    }
    for (int j = 0; j < segments; ++j)
      add_triangle(centre_vertex, base + j, base + (j + 1) % segments, {0, dir, 0}, material);
  };
  cap(profile.front()[0], profile.front()[1], -1);
  cap(profile.back()[0], profile.back()[1], 1);
}

// Profile heights run from base along axis, which may have any length.
void mesh_builder::add_lathe_along(vec3 base, vec3 axis, const std::vector<std::array<double, 2>>& profile,
                                   int segments, int material, bool caps) {
  // Build about y, then turn each new vertex into the frame of `axis`.
  std::size_t first = verts_.size();
  add_lathe({0, 0, 0}, profile, segments, material, caps);
  axis = normalised(axis);
  // The helper must not be nearly parallel to the axis, or the cross product would vanish; x takes
  // over once the axis is close to vertical.
  vec3 helper = std::fabs(axis.y) < 0.9 ? vec3{0, 1, 0} : vec3{1, 0, 0};
  vec3 e1 = normalised(cross(helper, axis)), e2 = cross(e1, axis);
  auto turn = [&](vec3 v) { return e1 * v.x + axis * v.y + e2 * v.z; };
  // A rotation, not a mirror: e1 . (axis x e2) = 1, so windings stay front-facing.
  for (std::size_t i = first; i < verts_.size(); ++i) {
    verts_[i].p = base + turn(verts_[i].p);
    verts_[i].n = normalised(turn(verts_[i].n));
  }
}

// A half circle from the lower to the upper pole, handed to add_lathe. Four rings give points at
// -90, -45, 0, 45 and 90 degrees.
void mesh_builder::add_sphere(vec3 centre, double radius, int segments, int rings, int material) {
  std::vector<std::array<double, 2>> profile;
  for (int i = 0; i <= rings; ++i) {
    double a = -pi / 2 + pi * i / rings;
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  // The cosine at the poles leaves a tiny remainder; an exact zero makes the pole points coincide.
  profile.front()[0] = 0;
  profile.back()[0] = 0;
  add_lathe(centre, profile, segments, material, false);
}

// Gives the faces from first_face on a reversed copy. Front and back cannot share vertices, as
// their normals are opposite, so each face costs three new ones. A second call over the same range
// would double the backs as well.
void mesh_builder::make_double_sided(std::size_t first_face) {
  // Fixed before the loop, since faces_ grows inside it and the new backs must not be copied in
  // turn.
  std::size_t end = faces_.size();
  for (std::size_t f = first_face; f < end; ++f) {
    std::array<int, 3> back;
    for (int k = 0; k < 3; ++k) {
      const vertex v = verts_[std::size_t(faces_[f][std::size_t(k)])];
      back[std::size_t(k)] = add_vertex(v.p, v.n * -1.0, v.u, v.v);
    }
    faces_.push_back({back[0], back[2], back[1]});
    face_material_.push_back(face_material_[f]);
  }
}

// Skins a surface over successive rings. Each ring needs the same number of points as the first,
// with point k on one ring joining point k on the next. Too few rings or points add nothing.
void mesh_builder::add_loft(const std::vector<std::vector<vec3>>& rings, bool closed, int material, bool caps) {
  if (rings.size() < 2) return;
  const std::size_t n = rings[0].size(), m = rings.size();
  if (n < 2) return;
  auto centre = [&](std::size_t r) {
    vec3 c{0, 0, 0};
    for (const vec3& p : rings[r]) c = c + p;
    return c * (1.0 / double(n));
  };
  std::vector<vec3> centres(m);
  for (std::size_t r = 0; r < m; ++r) centres[r] = centre(r);
  // Smooth normals from the neighbouring points along and around, turned away from the centre.
  const std::size_t around = closed ? n + 1 : n;  // a closed ring repeats its first point for the seam
  const int base = int(verts_.size());
  for (std::size_t r = 0; r < m; ++r)
    for (std::size_t k = 0; k < around; ++k) {
      std::size_t kk = k % n;
      vec3 p = rings[r][kk];
      // The difference between the rings on either side; the first and last ring use themselves
      // for the missing neighbour.
      vec3 along = rings[std::min(r + 1, m - 1)][kk] - rings[r > 0 ? r - 1 : 0][kk];
      std::size_t kp = closed ? (kk + n - 1) % n : (kk > 0 ? kk - 1 : 0);
      std::size_t kn = closed ? (kk + 1) % n : std::min(kk + 1, n - 1);
      vec3 side = rings[r][kn] - rings[r][kp];
      vec3 nrm = cross(along, side);
      // Where rings or points coincide the cross product vanishes, and the direction away from the
      // ring's centre stands in.
      if (dot(nrm, nrm) < 1e-18) nrm = p - centres[r];
      if (dot(nrm, p - centres[r]) < 0) nrm = nrm * -1.0;
      // Texture coordinates go by point and ring number, not by distance, so unevenly spaced rings
      // stretch the texture.
      add_vertex(p, nrm, double(k) / double(closed ? n : n - 1), double(r) / double(m - 1));
    }
  for (std::size_t r = 0; r + 1 < m; ++r)
    for (std::size_t k = 0; k + 1 < around; ++k) {
      // Each ring fills `around` consecutive vertices. For a closed ring of 4, around is 5: with r
      // = 1 and k = 2 the corners are base + 7, 8, 13 and 12.
      int a = base + int(r * around + k), b = a + 1, c = a + int(around) + 1, d = a + int(around);
      vec3 mid = (verts_[std::size_t(a)].p + verts_[std::size_t(b)].p + verts_[std::size_t(c)].p +
                  verts_[std::size_t(d)].p) * 0.25;
      vec3 out = mid - (centres[r] + centres[r + 1]) * 0.5;
      add_triangle(a, b, c, out, material);
      add_triangle(a, c, d, out, material);
    }
  // An open strip encloses no end face, so caps is ignored for it.
  if (!(caps && closed)) return;
  for (std::size_t end = 0; end < 2; ++end) {
    std::size_t r = end == 0 ? 0 : m - 1;
    vec3 out = end == 0 ? centres[0] - centres[1] : centres[m - 1] - centres[m - 2];
    int c = add_vertex(centres[r], out, 0.5, 0.5);
    int first = int(verts_.size());
    // The end gets copies of its ring with the cap's normal, which keeps the edge hard. The fan
    // starts from the mean point, so the outline has to be visible from there.
    for (std::size_t k = 0; k < n; ++k) add_vertex(rings[r][k], out, 0.5, 0.5);
    for (std::size_t k = 0; k < n; ++k) add_triangle(c, first + int(k), first + int((k + 1) % n), out, material);
  }
}

// Moves the vertices from first_vertex on, so a part just added can be placed without disturbing
// the rest. Normals take the same matrix, which is right for rotation and uniform scale; use
// stretch for unequal scales. Windings are not touched, so a mirroring matrix would turn faces
// inside out.
void mesh_builder::apply(const mat4d& m, std::size_t first_vertex) {
  for (std::size_t i = first_vertex; i < verts_.size(); ++i) {
    verts_[i].p = transform_point(verts_[i].p, m);
    verts_[i].n = normalised(transform_direction(verts_[i].n, m));
  }
}

void mesh_builder::stretch(vec3 s, std::size_t first_vertex) {
  for (std::size_t i = first_vertex; i < verts_.size(); ++i) {
    verts_[i].p = {verts_[i].p.x * s.x, verts_[i].p.y * s.y, verts_[i].p.z * s.z};
    // Normals divide where positions multiply, to stay at right angles to the surface. Stretching
    // x by 2 turns (0.707, 0.707, 0) into (0.354, 0.707, 0), normalised (0.447, 0.894, 0). No
    // factor may be zero.
    verts_[i].n = normalised({verts_[i].n.x / s.x, verts_[i].n.y / s.y, verts_[i].n.z / s.z});
  }
}

void mesh_builder::bounds(vec3& lo, vec3& hi) const {
  // An empty mesh keeps these values, so lo above hi means there was nothing to measure.
  lo = {1e30, 1e30, 1e30};
  hi = {-1e30, -1e30, -1e30};
  for (const vertex& v : verts_) {
    lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
    hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
  }
}

namespace {
std::string num(double v) {
  char buf[32];
  if (std::fabs(v) < 5e-7) v = 0;  // no "-0.000000"
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}
}  // namespace

// A complete file for a mesh without a model: one frame with the identity matrix, and the mesh
// named after it.
std::string mesh_builder::to_x(const std::string& frame_name) const {
  std::string s = "xof 0303txt 0032\n\n";
  s += "Frame " + frame_name + " {\n";
  s += " FrameTransformMatrix {\n";
  s += "  1.000000,0.000000,0.000000,0.000000,\n  0.000000,1.000000,0.000000,0.000000,\n";
  s += "  0.000000,0.000000,1.000000,0.000000,\n  0.000000,0.000000,0.000000,1.000000;;\n";
  s += " }\n\n";
  s += mesh_object(frame_name + "Mesh", " ");
  s += "}\n";
  return s;
}

// `inner` is placed just before the closing brace, because skin blocks have to sit inside the mesh
// they belong to. An empty name gives an unnamed mesh.
std::string mesh_builder::mesh_object(const std::string& name, const std::string& indent,
                                      const std::string& inner) const {
  const std::string i1 = indent + " ", i2 = indent + "  ", i3 = indent + "   ";
  std::string s = indent + "Mesh " + (name.empty() ? "" : name + " ") + "{\n";
  // Every element closes itself with a semicolon and then takes a separator, so a list reads
  // "...;," line by line and ends in ";;".
  auto list_end = [](std::size_t i, std::size_t n) { return i + 1 == n ? ";\n" : ",\n"; };
  s += i1 + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += i1 + num(verts_[i].p.x) + ";" + num(verts_[i].p.y) + ";" + num(verts_[i].p.z) + ";" +
         list_end(i, verts_.size());
  s += i1 + std::to_string(faces_.size()) + ";\n";
  auto face_line = [&](std::size_t i, const std::string& lead) {
    return lead + "3;" + std::to_string(faces_[i][0]) + "," + std::to_string(faces_[i][1]) + "," +
           std::to_string(faces_[i][2]) + ";" + list_end(i, faces_.size());
  };
  for (std::size_t i = 0; i < faces_.size(); ++i) s += face_line(i, i1);

  s += "\n" + i1 + "MeshNormals {\n";
  s += i2 + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += i2 + num(verts_[i].n.x) + ";" + num(verts_[i].n.y) + ";" + num(verts_[i].n.z) + ";" +
         list_end(i, verts_.size());
  s += i2 + std::to_string(faces_.size()) + ";\n";
  // The normals repeat the face list unchanged, because each vertex carries exactly one normal
  // under the same index.
  for (std::size_t i = 0; i < faces_.size(); ++i) s += face_line(i, i2);
  s += i1 + "}\n";

  s += "\n" + i1 + "MeshTextureCoords {\n";
  s += i2 + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += i2 + num(verts_[i].u) + ";" + num(verts_[i].v) + ";" + list_end(i, verts_.size());
  s += i1 + "}\n";

  s += "\n" + i1 + "MeshMaterialList {\n";
  s += i2 + std::to_string(materials_.size()) + ";\n";
  s += i2 + std::to_string(faces_.size()) + ";\n";
  for (std::size_t i = 0; i < faces_.size(); ++i)
    s += i2 + std::to_string(face_material_[i]) + (i + 1 == faces_.size() ? ";;\n" : ",\n");
  for (const x_material& m : materials_) {
    s += "\n" + i2 + "Material {\n";
    s += i3 + num(m.r) + ";" + num(m.g) + ";" + num(m.b) + ";" + num(m.a) + ";;\n";
    s += i3 + num(m.power) + ";\n";
    s += i3 + num(m.sr) + ";" + num(m.sg) + ";" + num(m.sb) + ";;\n";
    s += i3 + num(m.er) + ";" + num(m.eg) + ";" + num(m.eb) + ";;\n";
    if (!m.texture.empty()) s += "\n" + i3 + "TextureFilename {\n" + i3 + " \"" + m.texture + "\";\n" + i3 + "}\n";
    s += i2 + "}\n";
  }
  s += i1 + "}\n";
  s += inner;
  s += indent + "}\n";
  return s;
}

// ---- Whole models ----

namespace {

std::string matrix_text(const mat4d& m, const std::string& indent) {
  std::string s;
  for (int r = 0; r < 4; ++r) {
    s += indent;
    for (int c = 0; c < 4; ++c) s += num(m.at(r, c)) + (c < 3 ? "," : "");
    s += r < 3 ? ",\n" : ";;\n";
  }
  return s;
}

// Turns the weights stored per vertex into the lists per bone that the format wants. Entries
// beyond vertex_count are ignored, and weights are written as given, without scaling them to a sum
// of 1. The offset matrix comes from the bone's world matrix alone, so mesh coordinates are taken
// as model coordinates.
std::string skin_text(const x_skin& skin, const x_model& model, std::size_t vertex_count, const std::string& indent) {
  const std::string i1 = indent + " ";
  std::vector<int> per_vertex(vertex_count, 0);
  std::vector<std::vector<std::pair<int, double>>> by_bone(skin.bones().size());
  const auto& w = skin.weights();
  for (std::size_t v = 0; v < w.size() && v < vertex_count; ++v)
    for (const auto& [b, weight] : w[v])
      if (weight > 0) {
        by_bone[std::size_t(b)].push_back({int(v), weight});
        ++per_vertex[v];
      }
  int max_vertex = 0;
  for (int n : per_vertex) max_vertex = std::max(max_vertex, n);
  int used = 0;
  for (const auto& list : by_bone) used += list.empty() ? 0 : 1;
  // A face can meet at most three vertices' bones.
  int max_face = std::min(3 * max_vertex, used);
  // max_face is an upper bound: with 2 bones on the busiest vertex and 5 in use it is min(6, 5) =
  // 5.
  std::string s = "\n" + indent + "XSkinMeshHeader {\n" + i1 + std::to_string(max_vertex) + ";\n" + i1 +
                  std::to_string(max_face) + ";\n" + i1 + std::to_string(used) + ";\n" + indent + "}\n";
  for (std::size_t b = 0; b < by_bone.size(); ++b) {
    const auto& list = by_bone[b];
    // Bones without a positive weight are left out here and in the count above, so the two agree.
    if (list.empty()) continue;
    s += "\n" + indent + "SkinWeights {\n";
    s += i1 + "\"" + skin.bones()[b] + "\";\n";
    s += i1 + std::to_string(list.size()) + ";\n";
    for (std::size_t i = 0; i < list.size(); ++i)
      s += i1 + std::to_string(list[i].first) + (i + 1 == list.size() ? ";\n" : ",\n");
    for (std::size_t i = 0; i < list.size(); ++i)
      s += i1 + num(list[i].second) + (i + 1 == list.size() ? ";\n" : ",\n");
    // Mesh space into the bone's space in the pose the mesh was built in.
    s += matrix_text(inverse_rigid(model.world_of(skin.bones()[b])), i1);
    s += indent + "}\n";
  }
  return s;
}

// Writes a frame and, by recursion, its children inside its braces, so the nesting of the text
// carries the hierarchy.
void frame_text(const x_frame& f, const x_model& model, const std::string& indent, std::string& s) {
  const std::string i1 = indent + " ";
  s += indent + "Frame " + f.name + " {\n";
  s += i1 + "FrameTransformMatrix {\n" + matrix_text(f.transform, i1 + " ") + i1 + "}\n";
  if (f.mesh) {
    std::string inner = f.skin.empty() ? std::string() : skin_text(f.skin, model, f.mesh->vertex_count(), i1 + " ");
    s += "\n" + f.mesh->mesh_object("", i1, inner);
  }
  for (const x_frame& c : f.children) {
    s += "\n";
    frame_text(c, model, i1, s);
  }
  s += indent + "}\n";
}

// Writes one line per key in stored order without sorting, so keys have to be added in rising
// time. The position (1, 2, 3) at tick 10 becomes "10;3;1.000000,2.000000,3.000000;;," and the
// last key ends in ";;;".
template <class Value, class Write>
std::string key_table(int type, const std::vector<std::pair<std::uint32_t, Value>>& keys, int count, Write write,
                      const std::string& indent) {
  const std::string i1 = indent + " ";
  std::string s = indent + "AnimationKey {\n" + i1 + std::to_string(type) + ";\n" + i1 + std::to_string(keys.size()) +
                  ";\n";
  for (std::size_t i = 0; i < keys.size(); ++i)
    s += i1 + std::to_string(keys[i].first) + ";" + std::to_string(count) + ";" + write(keys[i].second) + ";;" +
         (i + 1 == keys.size() ? ";\n" : ",\n");
  return s + indent + "}\n";
}

// Depth first, and the first match wins. Bones and animations refer to frames by name, so names
// should be unique in a model.
const x_frame* find_in(const std::list<x_frame>& frames, const std::string& name) {
  for (const x_frame& f : frames) {
    if (f.name == name) return &f;
    if (const x_frame* c = find_in(f.children, name)) return c;
  }
  return nullptr;
}

bool world_in(const std::list<x_frame>& frames, const std::string& name, const mat4d& parent, mat4d& out) {
  for (const x_frame& f : frames) {
    // Own transform first, then the parent's: a child moved by (1, 0, 0) under a parent moved by
    // (0, 2, 0) ends at (1, 2, 0). If the name is not found, out is left untouched.
    mat4d w = f.transform * parent;
    if (f.name == name) {
      out = w;
      return true;
    }
    if (world_in(f.children, name, w, out)) return true;
  }
  return false;
}

}  // namespace

// Returns the index of a known bone or appends a new one. Bones are not removed, so indices stored
// in the weights stay valid.
int x_skin::bone(const std::string& name) {
  for (std::size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i] == name) return int(i);
  bones_.push_back(name);
  return int(bones_.size()) - 1;
}

// Covers the vertices from first up to but not including end, matching vertex counts taken before
// and after adding a part.
void x_skin::assign(std::size_t first, std::size_t end, const std::string& bone_name, double weight) {
  int b = bone(bone_name);
  if (weights_.size() < end) weights_.resize(end);
  for (std::size_t v = first; v < end; ++v) {
    bool found = false;
    for (auto& [have, w] : weights_[v])
      if (have == b) {
        // A repeated bone adds to its weight instead of making a second entry, which would be
        // counted twice in the skin header: 0.5 assigned twice gives 1.
        w += weight;
        found = true;
      }
    if (!found) weights_[v].push_back({b, weight});
  }
}

// The children live in a std::list, so the returned reference stays valid while more are added.
x_frame& x_frame::add(const std::string& child_name, const mat4d& child_transform) {
  children.push_back(x_frame{});
  children.back().name = child_name;
  children.back().transform = child_transform;
  return children.back();
}

mesh_builder& x_frame::geometry() {
  // The mesh is created on first use; a frame that is not asked for geometry writes no mesh block.
  if (!mesh) mesh.emplace();
  return *mesh;
}

// One animation per target: asking again returns the existing one, so different key types can be
// added in separate steps.
x_animation& x_animation_set::animate(const std::string& target) {
  for (x_animation& a : animations)
    if (a.target == target) return a;
  animations.push_back(x_animation{});
  animations.back().target = target;
  return animations.back();
}

x_frame& x_model::add(const std::string& name, const mat4d& transform) {
  frames.push_back(x_frame{});
  frames.back().name = name;
  frames.back().transform = transform;
  return frames.back();
}

x_animation_set& x_model::add_set(const std::string& name) {
  sets.push_back(x_animation_set{});
  sets.back().name = name;
  return sets.back();
}

const x_frame* x_model::find(const std::string& name) const { return find_in(frames, name); }

// An unknown name is not reported: the default mat4d comes back, the same matrix the root frames
// start from.
mat4d x_model::world_of(const std::string& name) const {
  mat4d out;
  world_in(frames, name, mat4d{}, out);
  return out;
}

std::string x_model::to_x() const {
  std::string s = "xof 0303txt 0032\n\n";
  // Zero or less leaves the block out, and the reader then uses its own rate.
  if (ticks_per_second > 0) s += "AnimTicksPerSecond {\n " + std::to_string(ticks_per_second) + ";\n}\n\n";
  for (const x_frame& f : frames) {
    frame_text(f, *this, "", s);
    s += "\n";
  }
  auto vec_text = [](vec3 v) { return num(v.x) + "," + num(v.y) + "," + num(v.z); };
  // The format's rotation keys turn the other way round: the conjugate, scalar first.
  auto rot_text = [](quatd q) { return num(q.w) + "," + num(-q.x) + "," + num(-q.y) + "," + num(-q.z); };
  for (const x_animation_set& set : sets) {
    s += "AnimationSet " + set.name + " {\n";
    for (const x_animation& a : set.animations) {
      s += " Animation {\n  { " + a.target + " }\n";
      // Key types 0, 1 and 2 are rotation, scale and position. Empty lists write no block. A
      // quarter turn about z is written as 0.707107,0.000000,0.000000,-0.707107.
      if (!a.rotations.empty()) s += key_table(0, a.rotations, 4, rot_text, "  ");
      if (!a.scales.empty()) s += key_table(1, a.scales, 3, vec_text, "  ");
      if (!a.positions.empty()) s += key_table(2, a.positions, 3, vec_text, "  ");
      s += " }\n";
    }
    s += "}\n\n";
  }
  return s;
}

}  // namespace tool
