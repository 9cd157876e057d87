// The mesh container: vertices in a described layout, triangles with 16 or 32-bit indices, one
// attribute id per face, the attribute table (subsets), materials, and the operations the model
// loaders need: normals, tangents, bounds, compacting and attribute sorting, cloning to another
// layout and ray tests. Pure data: no device is involved. Reading and writing .x files is in
// mesh_io.h.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/light.h"
#include "platform/gfx/resource.h"
#include "platform/math.h"

namespace gfx {

// Element types and meanings, numbered as the device's decl_type and decl_usage.
enum class vertex_type : std::uint8_t { float1 = 0, float2 = 1, float3 = 2, float4 = 3, color = 4, ubyte4 = 5 };
enum class vertex_usage : std::uint8_t {
  position = 0, blend_weight = 1, blend_indices = 2, normal = 3, psize = 4, texcoord = 5, tangent = 6,
  binormal = 7, color = 10,
};
int vertex_type_size(vertex_type t);
// Float components of a type (a colour or ubyte4 reads as four).
int vertex_type_components(vertex_type t);

struct vertex_component {
  vertex_usage usage = vertex_usage::position;
  std::uint8_t index = 0;
  vertex_type type = vertex_type::float3;
  std::uint16_t offset = 0;
  friend bool operator==(const vertex_component&, const vertex_component&) = default;
};

// One interleaved stream of components. FVF codes (flexible vertex format bits, numbered as the
// device numbers them) convert both ways where the layout has FVF order.
class vertex_layout {
 public:
  vertex_layout() = default;
  // An empty layout when the code is not one the meshes use (no position, pre-transformed, ...).
  static vertex_layout from_fvf(std::uint32_t fvf);
  // The layout of device vertex elements: stream 0, packed in order, types float1 to ubyte4.
  // Empty when the elements are not such a layout.
  static vertex_layout from_elements(std::span<const vertex_element> elements);
  vertex_layout& add(vertex_usage usage, std::uint8_t index, vertex_type type);
  // The device's vertex elements of this layout (stream 0).
  std::vector<vertex_element> elements() const;

  // The FVF code of this layout; 0 when it has none (such as with tangents).
  std::uint32_t fvf() const;
  std::uint32_t stride() const { return stride_; }
  bool empty() const { return components_.empty(); }
  std::span<const vertex_component> components() const { return components_; }
  const vertex_component* find(vertex_usage usage, int index = 0) const;
  bool has(vertex_usage usage, int index = 0) const { return find(usage, index) != nullptr; }
  friend bool operator==(const vertex_layout& a, const vertex_layout& b) { return a.components_ == b.components_; }

 private:
  std::vector<vertex_component> components_;
  std::uint32_t stride_ = 0;
};

struct mesh_material {
  material mat;
  std::string texture_file;  // empty when the material has no texture
};

// One subset: the faces of one attribute id and the range of vertices they use.
struct attribute_range {
  std::uint32_t attribute_id = 0;
  std::uint32_t face_start = 0, face_count = 0;
  std::uint32_t vertex_start = 0, vertex_count = 0;
  friend bool operator==(const attribute_range&, const attribute_range&) = default;
};

struct ray_hit {
  std::uint32_t face = 0;
  float u = 0, v = 0;  // hit = v0 + u (v1 - v0) + v (v2 - v0)
  float distance = 0;  // along the ray, in units of its direction
};

// Flags of mesh_data::optimize.
namespace mesh_opt {
constexpr std::uint32_t compact = 1;         // drop vertices no face uses
constexpr std::uint32_t attribute_sort = 2;  // faces grouped by attribute id, table rebuilt
constexpr std::uint32_t vertex_order = 4;    // vertices in the order the faces first use them
}  // namespace mesh_opt

constexpr std::uint32_t no_face = 0xFFFFFFFFu;

class mesh_data {
 public:
  mesh_data() = default;
  // Zeroed vertices and faces.
  mesh_data(vertex_layout layout, std::uint32_t vertex_count, std::uint32_t face_count);

  const vertex_layout& layout() const { return layout_; }
  std::uint32_t fvf() const { return layout_.fvf(); }
  std::uint32_t vertex_count() const { return vertex_count_; }
  std::uint32_t face_count() const { return static_cast<std::uint32_t>(attributes_.size()); }
  std::uint32_t stride() const { return layout_.stride(); }

  // Interleaved vertices, vertex_count() x stride() bytes.
  std::vector<std::uint8_t>& vertices() { return vertices_; }
  const std::vector<std::uint8_t>& vertices() const { return vertices_; }
  // Three indices a face.
  std::vector<std::uint32_t>& indices() { return indices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  // One attribute id a face.
  std::vector<std::uint32_t>& attributes() { return attributes_; }
  const std::vector<std::uint32_t>& attributes() const { return attributes_; }
  std::vector<attribute_range>& attribute_table() { return table_; }
  const std::vector<attribute_range>& attribute_table() const { return table_; }
  std::vector<mesh_material>& materials() { return materials_; }
  const std::vector<mesh_material>& materials() const { return materials_; }
  // Per vertex, the first vertex at the same place of the model (the vertex it was split from).
  std::vector<std::uint32_t>& point_reps() { return point_reps_; }
  const std::vector<std::uint32_t>& point_reps() const { return point_reps_; }

  // 16-bit indices unless the vertices need more (or 32 bits were asked for).
  bool uses_32bit_indices() const { return use_32bit_ || vertex_count_ > 0xFFFFu; }
  void set_32bit_indices(bool on) { use_32bit_ = on; }
  // The index buffer as the device takes it (2 or 4 bytes an index).
  std::vector<std::uint8_t> index_bytes() const;

  // The subset of an attribute id; null when no face has it.
  const attribute_range* subset(std::uint32_t attribute_id) const;

  // Component access. read gives up to four floats (a colour as r, g, b, a in 0..1) and returns
  // their number, 0 when the layout lacks the component; write converts the same way.
  int read(std::uint32_t vertex, vertex_usage usage, int index, float out[4]) const;
  bool write(std::uint32_t vertex, vertex_usage usage, int index, const float* values, int count);
  vec3 position(std::uint32_t vertex) const;
  void set_position(std::uint32_t vertex, const vec3& p);
  vec3 read3(std::uint32_t vertex, vertex_usage usage, int index = 0) const;
  vec2 texcoord(std::uint32_t vertex, int set = 0) const;

  // Checks that indices, attributes, table and point representatives fit the vertices.
  bool validate(std::string& error) const;

  // Normals of the faces, weighted by each corner's angle, summed over the vertices that share a
  // point representative and normalised. Needs a normal component; false without one.
  // `angles`, when given, are corner_angles() of the mesh as it is: the weights are not worked
  // out again.
  bool compute_normals(const std::vector<float>* angles = nullptr);
  // Tangents (and binormals when the layout has them) from texture set 0, weighted by corner
  // angle and made orthogonal to the normal. With wrap, a texture coordinate step of more than
  // half (and less than a whole) texture is taken the shorter way round, across the seam.
  bool compute_tangents(bool wrap = true, const std::vector<float>* angles = nullptr);
  // The three corner angles of every face, in face order (the weights of the two sums above).
  std::vector<float> corner_angles() const;
  // Box of the positions; false for a mesh without vertices.
  bool compute_bounding_box(vec3& min, vec3& max) const;
  // Centre = average of the positions, radius = the greatest distance from it.
  bool compute_bounding_sphere(vec3& center, float& radius) const;

  // Rebuilds the table from the current face order (one range per run of equal ids).
  void rebuild_attribute_table();
  // Compacts and/or sorts (mesh_opt flags). The remaps give, per new face or vertex, the old one.
  void optimize(std::uint32_t flags, std::vector<std::uint32_t>* face_remap = nullptr,
                std::vector<std::uint32_t>* vertex_remap = nullptr);
  // A copy in another layout: components both have are converted, new ones are zero.
  mesh_data clone(const vertex_layout& layout) const;
  // Neighbouring face across each edge (three a face, no_face at an open edge), edges matched
  // through the point representatives.
  std::vector<std::uint32_t> adjacency() const;

  // Ray test against every face, hitting either side: the nearest hit (when asked) and all hits
  // in face order. False when nothing is hit.
  bool intersect(const vec3& origin, const vec3& direction, ray_hit* nearest, std::vector<ray_hit>* all = nullptr) const;

 private:
  vertex_layout layout_;
  std::uint32_t vertex_count_ = 0;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<std::uint32_t> attributes_;
  std::vector<attribute_range> table_;
  std::vector<mesh_material> materials_;
  std::vector<std::uint32_t> point_reps_;
  bool use_32bit_ = false;
};

// Box and sphere over positions stored at the start of each of `count` records of `stride` bytes.
bool compute_bounding_box(const std::uint8_t* first, std::uint32_t count, std::uint32_t stride, vec3& min, vec3& max);
bool compute_bounding_sphere(const std::uint8_t* first, std::uint32_t count, std::uint32_t stride, vec3& center,
                             float& radius);

}  // namespace gfx
