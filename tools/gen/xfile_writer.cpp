#include "xfile_writer.h"

#include <cmath>
#include <cstdio>

namespace tool {

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 normalised(vec3 a) {
  double l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1.0 / l) : vec3{0, 1, 0};
}

namespace {
constexpr double pi = 3.14159265358979323846;
}

int mesh_builder::add_material(const x_material& m) {
  materials_.push_back(m);
  return int(materials_.size()) - 1;
}

int mesh_builder::add_vertex(vec3 p, vec3 n, double u, double v) {
  verts_.push_back({p, normalised(n), u, v});
  return int(verts_.size()) - 1;
}

void mesh_builder::add_triangle(int a, int b, int c, vec3 outward, int material) {
  vec3 pa = verts_[a].p, pb = verts_[b].p, pc = verts_[c].p;
  vec3 n = cross(pb - pa, pc - pa);
  if (dot(n, n) < 1e-18) return;  // degenerate
  // Left-handed clockwise: cross(b - a, c - a) points at the viewer, that is outward.
  if (dot(n, outward) < 0) std::swap(b, c);
  faces_.push_back({a, b, c});
  face_material_.push_back(material);
}

void mesh_builder::add_quad(vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 outward, int material,
                            std::array<double, 8> uv) {
  int a = add_vertex(p0, outward, uv[0], uv[1]);
  int b = add_vertex(p1, outward, uv[2], uv[3]);
  int c = add_vertex(p2, outward, uv[4], uv[5]);
  int d = add_vertex(p3, outward, uv[6], uv[7]);
  add_triangle(a, b, c, outward, material);
  add_triangle(a, c, d, outward, material);
}

void mesh_builder::add_box(vec3 lo, vec3 hi, int material, double uv_scale) {
  auto uvs = [&](double w, double h) -> std::array<double, 8> {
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
    if (len <= 0) continue;
    // Band normal in the (radius, height) plane, pointing away from the axis side of travel.
    double nr = (h1 - h0) / len, nh = -(r1 - r0) / len;
    double v0 = v_repeat * (1 - run / total), v1 = v_repeat * (1 - (run + len) / total);
    run += len;
    int base = int(verts_.size());
    for (int j = 0; j <= segments; ++j) {
      double a = 2 * pi * j / segments, c = std::cos(a), s = std::sin(a);
      vec3 n{nr * c, nh, nr * s};
      add_vertex(centre + vec3{r0 * c, h0, r0 * s}, n, double(j) / segments, v0);
      add_vertex(centre + vec3{r1 * c, h1, r1 * s}, n, double(j) / segments, v1);
    }
    for (int j = 0; j < segments; ++j) {
      int a = base + 2 * j, b = a + 1, c = a + 2, d = a + 3;
      double mid = 2 * pi * (j + 0.5) / segments;
      vec3 out{nr * std::cos(mid), nh, nr * std::sin(mid)};
      add_triangle(a, b, d, out, material);
      add_triangle(a, d, c, out, material);
    }
  }
  if (!caps) return;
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

void mesh_builder::add_lathe_along(vec3 base, vec3 axis, const std::vector<std::array<double, 2>>& profile,
                                   int segments, int material, bool caps) {
  // Build about y, then turn each new vertex into the frame of `axis`.
  std::size_t first = verts_.size();
  add_lathe({0, 0, 0}, profile, segments, material, caps);
  axis = normalised(axis);
  vec3 helper = std::fabs(axis.y) < 0.9 ? vec3{0, 1, 0} : vec3{1, 0, 0};
  vec3 e1 = normalised(cross(helper, axis)), e2 = cross(e1, axis);
  auto turn = [&](vec3 v) { return e1 * v.x + axis * v.y + e2 * v.z; };
  // A rotation, not a mirror: e1 . (axis x e2) = 1, so windings stay front-facing.
  for (std::size_t i = first; i < verts_.size(); ++i) {
    verts_[i].p = base + turn(verts_[i].p);
    verts_[i].n = normalised(turn(verts_[i].n));
  }
}

void mesh_builder::add_sphere(vec3 centre, double radius, int segments, int rings, int material) {
  std::vector<std::array<double, 2>> profile;
  for (int i = 0; i <= rings; ++i) {
    double a = -pi / 2 + pi * i / rings;
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  profile.front()[0] = 0;
  profile.back()[0] = 0;
  add_lathe(centre, profile, segments, material, false);
}

void mesh_builder::make_double_sided(std::size_t first_face) {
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

namespace {
std::string num(double v) {
  char buf[32];
  if (std::fabs(v) < 5e-7) v = 0;  // no "-0.000000"
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}
}  // namespace

std::string mesh_builder::to_x(const std::string& frame_name) const {
  std::string s = "xof 0303txt 0032\n\n";
  s += "Frame " + frame_name + " {\n";
  s += " FrameTransformMatrix {\n";
  s += "  1.000000,0.000000,0.000000,0.000000,\n  0.000000,1.000000,0.000000,0.000000,\n";
  s += "  0.000000,0.000000,1.000000,0.000000,\n  0.000000,0.000000,0.000000,1.000000;;\n";
  s += " }\n\n";
  s += " Mesh " + frame_name + "Mesh {\n";
  auto list_end = [](std::size_t i, std::size_t n) { return i + 1 == n ? ";\n" : ",\n"; };
  s += "  " + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += "  " + num(verts_[i].p.x) + ";" + num(verts_[i].p.y) + ";" + num(verts_[i].p.z) + ";" +
         list_end(i, verts_.size());
  s += "  " + std::to_string(faces_.size()) + ";\n";
  auto face_line = [&](std::size_t i) {
    return "  3;" + std::to_string(faces_[i][0]) + "," + std::to_string(faces_[i][1]) + "," +
           std::to_string(faces_[i][2]) + ";" + list_end(i, faces_.size());
  };
  for (std::size_t i = 0; i < faces_.size(); ++i) s += face_line(i);

  s += "\n  MeshNormals {\n";
  s += "   " + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += "   " + num(verts_[i].n.x) + ";" + num(verts_[i].n.y) + ";" + num(verts_[i].n.z) + ";" +
         list_end(i, verts_.size());
  s += "   " + std::to_string(faces_.size()) + ";\n";
  for (std::size_t i = 0; i < faces_.size(); ++i) s += " " + face_line(i);
  s += "  }\n";

  s += "\n  MeshTextureCoords {\n";
  s += "   " + std::to_string(verts_.size()) + ";\n";
  for (std::size_t i = 0; i < verts_.size(); ++i)
    s += "   " + num(verts_[i].u) + ";" + num(verts_[i].v) + ";" + list_end(i, verts_.size());
  s += "  }\n";

  s += "\n  MeshMaterialList {\n";
  s += "   " + std::to_string(materials_.size()) + ";\n";
  s += "   " + std::to_string(faces_.size()) + ";\n";
  for (std::size_t i = 0; i < faces_.size(); ++i)
    s += "   " + std::to_string(face_material_[i]) + (i + 1 == faces_.size() ? ";;\n" : ",\n");
  for (const x_material& m : materials_) {
    s += "\n   Material {\n";
    s += "    " + num(m.r) + ";" + num(m.g) + ";" + num(m.b) + ";" + num(m.a) + ";;\n";
    s += "    " + num(m.power) + ";\n";
    s += "    " + num(m.sr) + ";" + num(m.sg) + ";" + num(m.sb) + ";;\n";
    s += "    " + num(m.er) + ";" + num(m.eg) + ";" + num(m.eb) + ";;\n";
    if (!m.texture.empty()) s += "\n    TextureFilename {\n     \"" + m.texture + "\";\n    }\n";
    s += "   }\n";
  }
  s += "  }\n";
  s += " }\n";
  s += "}\n";
  return s;
}

}  // namespace tool
