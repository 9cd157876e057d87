// Builds simple triangle meshes and writes them as text DirectX .x files ("xof 0303txt 0032"):
// a frame with an identity transform holding one mesh with normals, texture coordinates and a
// material list, the way common exporters lay them out; or a whole model: a tree of named frames
// with their transforms and meshes, skin weights that bind a mesh to bone frames, and animation
// sets whose key tables move the frames.
// Coordinates are the program's: left-handed, y up, +z forward; front faces wind clockwise seen
// from outside, which the builder ensures from the outward normal it is given. Matrices are
// row-vector ones (p' = p M: rows are the x, y and z axes, then the translation).
#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>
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
double length(vec3 a);

struct mat4d {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double at(int row, int col) const { return m[std::size_t(row * 4 + col)]; }
  double& at(int row, int col) { return m[std::size_t(row * 4 + col)]; }
  vec3 position() const { return {m[12], m[13], m[14]}; }
};
mat4d operator*(const mat4d& a, const mat4d& b);  // a first, then b
mat4d translation(vec3 t);
mat4d scaling(vec3 s);
// rotation_x turns +z towards -y, rotation_y turns +z towards +x, rotation_z turns +x towards +y.
mat4d rotation_x(double a);
mat4d rotation_y(double a);
mat4d rotation_z(double a);
mat4d rotation_axis(vec3 axis, double a);
mat4d yaw_pitch_roll(double yaw, double pitch, double roll);  // roll, then pitch, then yaw
// A frame at `position` whose z axis points along `forward` and y axis as near `up` as it can.
mat4d oriented(vec3 position, vec3 forward, vec3 up);
// Inverse of a rotation and translation (a uniform scale too).
mat4d inverse_rigid(const mat4d& a);
vec3 transform_point(vec3 p, const mat4d& m);
vec3 transform_direction(vec3 d, const mat4d& m);

// A rotation as the matrices above turn: (axis sin(a/2), cos(a/2)).
struct quatd {
  double x = 0, y = 0, z = 0, w = 1;
};
quatd rotation_of(const mat4d& m);  // the rotation part of a matrix without scale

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
  // A smooth skin through rings of points (every ring the same count), joined ring to ring; with
  // `closed` the last point of each ring joins its first. Faces turn away from the middle of
  // their two rings; `caps` closes the first and last ring of a closed loft with flat fans.
  void add_loft(const std::vector<std::vector<vec3>>& rings, bool closed, int material, bool caps = false);
  // Moves the vertices from `first_vertex` on (positions and normals) by a rotation and translation.
  void apply(const mat4d& m, std::size_t first_vertex = 0);
  // Scales the vertices from `first_vertex` on along the axes, about the origin (normals follow).
  void stretch(vec3 s, std::size_t first_vertex = 0);

  std::size_t face_count() const { return faces_.size(); }
  std::size_t vertex_count() const { return verts_.size(); }
  vec3 position(std::size_t vertex) const { return verts_[vertex].p; }
  vec3 normal(std::size_t vertex) const { return verts_[vertex].n; }
  const std::array<int, 3>& face(std::size_t i) const { return faces_[i]; }
  const x_material& face_material(std::size_t i) const { return materials_[std::size_t(face_material_[i])]; }
  // Corners of the box round every vertex.
  void bounds(vec3& lo, vec3& hi) const;
  std::string to_x(const std::string& frame_name) const;
  // The Mesh data object alone, each line led by `indent`; `inner` (already indented) is put in
  // before its closing brace. An empty name writes an unnamed mesh.
  std::string mesh_object(const std::string& name, const std::string& indent, const std::string& inner = {}) const;

 private:
  struct vertex { vec3 p, n; double u, v; };
  std::vector<vertex> verts_;
  std::vector<std::array<int, 3>> faces_;
  std::vector<int> face_material_;
  std::vector<x_material> materials_;
};

// Vertex weights of a skinned mesh: per vertex, the bones (by name) that move it and how much.
class x_skin {
 public:
  int bone(const std::string& name);  // its index, added when new
  // Vertices [first, end) follow `bone` by `weight` (added to what they had).
  void assign(std::size_t first, std::size_t end, const std::string& bone_name, double weight = 1);
  bool empty() const { return bones_.empty(); }
  const std::vector<std::string>& bones() const { return bones_; }
  // Per vertex: (bone index, weight) pairs.
  const std::vector<std::vector<std::pair<int, double>>>& weights() const { return weights_; }

 private:
  std::vector<std::string> bones_;
  std::vector<std::vector<std::pair<int, double>>> weights_;
};

struct x_frame {
  std::string name;
  mat4d transform;  // relative to the parent
  std::optional<mesh_builder> mesh;  // written unnamed, so that a loader keeps the frame's name
  x_skin skin;  // bones of the mesh; none for a rigid mesh
  std::list<x_frame> children;  // a list: references to children stay valid as it grows

  x_frame& add(const std::string& child_name, const mat4d& child_transform = {});
  mesh_builder& geometry();  // the frame's mesh, made when it has none
};

// Key times are ticks; rotations are given as the matrices above turn (the file stores them the
// other way round, as the format wants).
struct x_animation {
  std::string target;  // frame name
  std::vector<std::pair<std::uint32_t, quatd>> rotations;
  std::vector<std::pair<std::uint32_t, vec3>> scales, positions;
};

struct x_animation_set {
  std::string name;
  std::vector<x_animation> animations;
  x_animation& animate(const std::string& target);  // the animation of that frame, made when new
};

class x_model {
 public:
  std::list<x_frame> frames;  // top level
  std::vector<x_animation_set> sets;
  std::uint32_t ticks_per_second = 0;  // 0: no AnimTicksPerSecond object

  x_frame& add(const std::string& name, const mat4d& transform = {});
  x_animation_set& add_set(const std::string& name);
  // The first frame of that name, depth first; null when none.
  const x_frame* find(const std::string& name) const;
  // The frame's transform combined with its parents' (identity for an unknown name).
  mat4d world_of(const std::string& name) const;
  std::string to_x() const;
};

}  // namespace tool
