// Builds simple triangle meshes and writes them as text DirectX .x files ("xof 0303txt 0032"):
// a frame with an identity transform holding one mesh with normals, texture coordinates and a
// material list, the way common exporters lay them out.
// Coordinates are the program's: left-handed, y up, +z forward; front faces wind clockwise seen
// from outside, which the builder ensures from the outward normal it is given.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace tool {

struct vec3 {
  double x = 0, y = 0, z = 0;
};
vec3 operator+(vec3 a, vec3 b);
vec3 operator-(vec3 a, vec3 b);
vec3 operator*(vec3 a, double s);
double dot(vec3 a, vec3 b);
vec3 cross(vec3 a, vec3 b);
vec3 normalised(vec3 a);

struct x_material {
  double r = 0.8, g = 0.8, b = 0.8, a = 1.0;
  double power = 20;
  double sr = 0.2, sg = 0.2, sb = 0.2;
  double er = 0, eg = 0, eb = 0;
  std::string texture;  // file name beside the model, empty for none
};

class mesh_builder {
 public:
  int add_material(const x_material& m);
  int add_vertex(vec3 p, vec3 n, double u, double v);
  // A triangle whose front faces `outward`.
  void add_triangle(int a, int b, int c, vec3 outward, int material);
  // A flat quad p0..p3 (in order round its edge) with its own vertices; uv0..uv3 per corner.
  void add_quad(vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 outward, int material,
                std::array<double, 8> uv = {0, 1, 1, 1, 1, 0, 0, 0});
  void add_box(vec3 lo, vec3 hi, int material, double uv_scale = 0);
  // A surface of revolution about the y axis through `centre`: profile points (radius, height)
  // from bottom to top; flat smooth shading round the axis; caps close the ends when the radius
  // there is not 0.
  void add_lathe(vec3 centre, const std::vector<std::array<double, 2>>& profile, int segments, int material,
                 bool caps = true, double v_repeat = 1);
  // A lathe about an arbitrary axis from `base` along `axis` (unit vector).
  void add_lathe_along(vec3 base, vec3 axis, const std::vector<std::array<double, 2>>& profile, int segments,
                       int material, bool caps = true);
  void add_sphere(vec3 centre, double radius, int segments, int rings, int material);
  // Adds every face again facing the other way (for thin sheets seen from both sides).
  void make_double_sided(std::size_t first_face = 0);

  std::size_t face_count() const { return faces_.size(); }
  std::size_t vertex_count() const { return verts_.size(); }
  std::string to_x(const std::string& frame_name) const;

 private:
  struct vertex { vec3 p, n; double u, v; };
  std::vector<vertex> verts_;
  std::vector<std::array<int, 3>> faces_;
  std::vector<int> face_material_;
  std::vector<x_material> materials_;
};

}  // namespace tool
