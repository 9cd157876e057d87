/*
 * Stores indexed triangle meshes and computes what is derived from them: normals, tangents,
 * bounds, subsets, adjacency and ray hits. A layout, built from components, vertex elements or an
 * FVF code, gives the offsets and stride by which the raw vertex bytes are read and written.
 * Vertices split at seams share a point representative; normals, tangents and adjacency work
 * through it, so such seams stay joined. Tangents are made perpendicular to the stored normals, so
 * normals have to be final first. validate() checks what the other methods assume without testing,
 * such as indices within the vertex count and a position at the start of each vertex.
 */
#include "platform/gfx/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "platform/gfx/device.h"

namespace gfx {

// ---------------------------------------------------------------------------------------------
// Layouts

namespace {

namespace fvf_bit {
using namespace gfx::fvf;
// Codes with other bits are refused by from_fvf(). The upper 16 bits hold the texture coordinate
// sizes, two bits for each of eight sets.
constexpr std::uint32_t known = position_mask | normal | psize | diffuse | specular | tex_count_mask |
                                lastbeta_ubyte4 | lastbeta_color | 0xFFFF0000u;
}  // namespace fvf_bit

// The two size bits of a set start at bit 16 + 2 * set and are not in numeric order: 0 means 2
// floats, 1 means 3, 2 means 4 and 3 means 1.
int texcoord_floats(std::uint32_t code, int set) {
  switch ((code >> (set * 2 + 16)) & 3) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 1;
  }
}

// The inverse of texcoord_floats(): 3 floats in set 1 give 1 << 18.
std::uint32_t texcoord_size_bits(int floats, int set) {
  std::uint32_t v = floats == 2 ? 0 : floats == 3 ? 1 : floats == 4 ? 2 : 3;
  return v << (set * 2 + 16);
}

// Relies on float1 to float4 being numbered 0 to 3, so n must lie between 1 and 4.
vertex_type float_type(int n) { return static_cast<vertex_type>(n - 1); }

float unit_byte(std::uint32_t v, int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; }

std::uint8_t to_byte(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 255;
  return static_cast<std::uint8_t>(f * 255.0f + 0.5f);
}

}  // namespace

int vertex_type_size(vertex_type t) {
  switch (t) {
    case vertex_type::float1: return 4;
    case vertex_type::float2: return 8;
    case vertex_type::float3: return 12;
    case vertex_type::float4: return 16;
    default: return 4;
  }
}

int vertex_type_components(vertex_type t) {
  switch (t) {
    case vertex_type::float1: return 1;
    case vertex_type::float2: return 2;
    case vertex_type::float3: return 3;
    default: return 4;
  }
}

// Components are packed without gaps in the order they are added: a float3 position and then a
// float3 normal get offsets 0 and 12 and a stride of 24. Returning the layout lets calls be
// chained.
vertex_layout& vertex_layout::add(vertex_usage usage, std::uint8_t index, vertex_type type) {
  vertex_component c;
  c.usage = usage;
  c.index = index;
  c.type = type;
  c.offset = static_cast<std::uint16_t>(stride_);
  components_.push_back(c);
  stride_ += static_cast<std::uint32_t>(vertex_type_size(type));
  return *this;
}

// Accepts only elements in stream 0 that follow one another without gaps, because add() works out
// the offsets itself. Anything else gives an empty layout. The type cast relies on both enums
// numbering their types alike.
vertex_layout vertex_layout::from_elements(std::span<const vertex_element> elements) {
  vertex_layout l;
  for (const auto& e : elements) {
    auto type = static_cast<std::uint8_t>(e.type);
    if (e.stream != 0 || type > static_cast<std::uint8_t>(vertex_type::ubyte4) || e.offset != l.stride_) return {};
    l.add(static_cast<vertex_usage>(e.usage), e.usage_index, static_cast<vertex_type>(type));
  }
  return l;
}

// Lists the components in layout order; no end marker is added.
std::vector<vertex_element> vertex_layout::elements() const {
  std::vector<vertex_element> out;
  for (const auto& c : components_) {
    vertex_element e;
    e.offset = c.offset;
    e.type = static_cast<decl_type>(c.type);
    e.usage = static_cast<decl_usage>(c.usage);
    e.usage_index = c.index;
    out.push_back(e);
  }
  return out;
}

// The pointer leads into the component list, so a later add() can invalidate it. Null means that
// the layout lacks the component.
const vertex_component* vertex_layout::find(vertex_usage usage, int index) const {
  for (const auto& c : components_)
    if (c.usage == usage && c.index == index) return &c;
  return nullptr;
}

// Adds components in the fixed order of the FVF convention, because that order sets the offsets. A
// code that cannot be represented gives an empty layout.
vertex_layout vertex_layout::from_fvf(std::uint32_t code) {
  using namespace fvf_bit;
  vertex_layout l;
  if (code & ~known) return {};
  std::uint32_t pos = code & position_mask;
  int tex_count = static_cast<int>((code & tex_count_mask) >> tex_count_shift);
  bool ubyte4 = code & lastbeta_ubyte4, colour = code & lastbeta_color;
  // There are size bits for eight sets only, and the last beta cannot be packed in two ways at
  // once.
  if (tex_count > 8 || (ubyte4 && colour)) return {};
  int betas = 0;
  if (pos == xyz) {
    l.add(vertex_usage::position, 0, vertex_type::float3);
  } else if (pos == xyzw) {
    l.add(vertex_usage::position, 0, vertex_type::float4);
  } else if (pos >= xyzb1 && pos <= xyzb5 && (pos & 1) == 0) {
    l.add(vertex_usage::position, 0, vertex_type::float3);
    betas = static_cast<int>((pos - xyzrhw) / 2);  // XYZB1 = 6 ... XYZB5 = 14
  } else {
    return {};
  }
  // Both flags describe the last beta, so they make no sense without one.
  if ((ubyte4 || colour) && betas == 0) return {};
  // A packed last beta holds blend indices, not a weight: three betas with lastbeta_ubyte4 give a
  // float2 of weights followed by a ubyte4.
  int weights = betas - ((ubyte4 || colour) ? 1 : 0);
  // Five betas without a packed last one would need five weight floats, but the largest type has
  // four.
  if (weights > 4) return {};
  if (weights > 0) l.add(vertex_usage::blend_weight, 0, float_type(weights));
  if (ubyte4) l.add(vertex_usage::blend_indices, 0, vertex_type::ubyte4);
  if (colour) l.add(vertex_usage::blend_indices, 0, vertex_type::color);
  if (code & normal) l.add(vertex_usage::normal, 0, vertex_type::float3);
  if (code & psize) l.add(vertex_usage::psize, 0, vertex_type::float1);
  if (code & diffuse) l.add(vertex_usage::color, 0, vertex_type::color);
  if (code & specular) l.add(vertex_usage::color, 1, vertex_type::color);
  for (int i = 0; i < tex_count; ++i)
    l.add(vertex_usage::texcoord, static_cast<std::uint8_t>(i), float_type(texcoord_floats(code, i)));
  return l;
}

// Collects a candidate code from the components, then proves it by building the layout back from
// it. Wrong order, repeated components or unexpected types that slip through the loop fail that
// comparison and give 0.
std::uint32_t vertex_layout::fvf() const {
  using namespace fvf_bit;
  if (components_.empty() || components_[0].usage != vertex_usage::position || components_[0].index != 0)
    return 0;
  std::uint32_t code = components_[0].type == vertex_type::float4 ? xyzw : xyz;
  int betas = 0, tex = 0;
  for (std::size_t i = 1; i < components_.size(); ++i) {
    const auto& c = components_[i];
    switch (c.usage) {
      case vertex_usage::blend_weight: betas += vertex_type_components(c.type); break;
      case vertex_usage::blend_indices:
        // Blend indices occupy one beta, the last, as from_fvf() reads them.
        betas += 1;
        code |= c.type == vertex_type::ubyte4 ? lastbeta_ubyte4 : lastbeta_color;
        break;
      case vertex_usage::normal: code |= normal; break;
      case vertex_usage::psize: code |= psize; break;
      case vertex_usage::color: code |= c.index == 0 ? diffuse : specular; break;
      case vertex_usage::texcoord:
        if (c.type == vertex_type::color || c.type == vertex_type::ubyte4) return 0;
        // The size goes to the running set number, not the component's own index; sets numbered
        // out of order then fail the final comparison.
        code |= texcoord_size_bits(vertex_type_components(c.type), tex);
        ++tex;
        break;
      default: return 0;
    }
  }
  if (betas) {
    // A four-float position has a bit beyond xyz and cannot be combined with blend betas.
    if (code & xyzw & ~xyz) return 0;
    // Replaces the plain position code by the one for the beta count: two betas give xyzrhw + 4,
    // which from_fvf() turns back into 2.
    code = (code & ~position_mask) | static_cast<std::uint32_t>(xyzrhw + 2 * betas);
    if (betas > 5) return 0;
  }
  code |= static_cast<std::uint32_t>(tex) << tex_count_shift;
  // Only a layout in FVF order has the code.
  return from_fvf(code) == *this ? code : 0;
}

// ---------------------------------------------------------------------------------------------
// The container

mesh_data::mesh_data(vertex_layout layout, std::uint32_t vertex_count, std::uint32_t face_count)
    : layout_(std::move(layout)), vertex_count_(vertex_count) {
  // Vertices, indices and attributes start as zeros, so until indices are set each face is an
  // empty triangle on vertex 0.
  vertices_.assign(static_cast<std::size_t>(vertex_count) * layout_.stride(), 0);
  indices_.assign(static_cast<std::size_t>(face_count) * 3, 0);
  attributes_.assign(face_count, 0);
  // At first each vertex represents itself, so no two count as the same point.
  point_reps_.resize(vertex_count);
  std::iota(point_reps_.begin(), point_reps_.end(), 0u);
}

// Gives the indices in the width the mesh uses. The 16-bit form is written low byte first, so 300
// becomes 2C 01 in hex, and drops higher bits; it therefore suits only indices up to 65535.
std::vector<std::uint8_t> mesh_data::index_bytes() const {
  std::vector<std::uint8_t> out;
  if (uses_32bit_indices()) {
    out.resize(indices_.size() * 4);
    std::memcpy(out.data(), indices_.data(), out.size());
  } else {
    out.resize(indices_.size() * 2);
    for (std::size_t i = 0; i < indices_.size(); ++i) {
      out[2 * i] = static_cast<std::uint8_t>(indices_[i]);
      out[2 * i + 1] = static_cast<std::uint8_t>(indices_[i] >> 8);
    }
  }
  return out;
}

// Returns the first range with this attribute. Unsorted faces can have several; sorting through
// optimize() leaves one for each attribute. The pointer is good only until the table is rebuilt.
const attribute_range* mesh_data::subset(std::uint32_t attribute_id) const {
  for (const auto& r : table_)
    if (r.attribute_id == attribute_id) return &r;
  return nullptr;
}

// Returns how many values it stored, 0 for a missing component or a vertex out of range. Entries
// of `out` beyond that are untouched, so callers that want defaults must fill them beforehand.
int mesh_data::read(std::uint32_t vertex, vertex_usage usage, int index, float out[4]) const {
  const vertex_component* c = layout_.find(usage, index);
  if (!c || vertex >= vertex_count_) return 0;
  const std::uint8_t* p = vertices_.data() + static_cast<std::size_t>(vertex) * layout_.stride() + c->offset;
  switch (c->type) {
    case vertex_type::color: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      // A colour is stored as 0xAARRGGBB but returned as red, green, blue, alpha from 0 to 1.
      out[0] = unit_byte(v, 16), out[1] = unit_byte(v, 8), out[2] = unit_byte(v, 0), out[3] = unit_byte(v, 24);
      return 4;
    }
    case vertex_type::ubyte4:
      // These bytes stay whole numbers from 0 to 255, unlike colours, since they can serve as
      // blend indices.
      for (int i = 0; i < 4; ++i) out[i] = p[i];
      return 4;
    default: {
      int n = vertex_type_components(c->type);
      std::memcpy(out, p, static_cast<std::size_t>(n) * 4);
      return n;
    }
  }
}

// The counterpart of read(). Values not given are written as 0, so three values put into a colour
// leave its alpha at 0.
bool mesh_data::write(std::uint32_t vertex, vertex_usage usage, int index, const float* values, int count) {
  const vertex_component* c = layout_.find(usage, index);
  if (!c || vertex >= vertex_count_) return false;
  std::uint8_t* p = vertices_.data() + static_cast<std::size_t>(vertex) * layout_.stride() + c->offset;
  float v[4] = {0, 0, 0, 0};
  std::memcpy(v, values, static_cast<std::size_t>(std::clamp(count, 0, 4)) * 4);
  switch (c->type) {
    case vertex_type::color: {
      std::uint32_t argb = std::uint32_t(to_byte(v[3])) << 24 | std::uint32_t(to_byte(v[0])) << 16 |
                           std::uint32_t(to_byte(v[1])) << 8 | to_byte(v[2]);
      std::memcpy(p, &argb, 4);
      return true;
    }
    case vertex_type::ubyte4:
      // Clamped first, because converting a float outside the byte range is undefined; fractions
      // are cut off, so 3.7 becomes 3.
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(v[i], 0.0f, 255.0f));
      return true;
    default:
      std::memcpy(p, v, static_cast<std::size_t>(vertex_type_components(c->type)) * 4);
      return true;
  }
}

// Reads the first 12 bytes of the vertex without looking up the layout, so the position must come
// first. The vertex number is not checked.
vec3 mesh_data::position(std::uint32_t vertex) const {
  vec3 p;
  std::memcpy(&p, vertices_.data() + static_cast<std::size_t>(vertex) * layout_.stride(), 12);
  return p;
}

void mesh_data::set_position(std::uint32_t vertex, const vec3& p) {
  std::memcpy(vertices_.data() + static_cast<std::size_t>(vertex) * layout_.stride(), &p, 12);
}

// A component the layout lacks reads as zeros, and missing values are zero too.
vec3 mesh_data::read3(std::uint32_t vertex, vertex_usage usage, int index) const {
  float f[4] = {0, 0, 0, 0};
  read(vertex, usage, index, f);
  return {f[0], f[1], f[2]};
}

vec2 mesh_data::texcoord(std::uint32_t vertex, int set) const {
  float f[4] = {0, 0, 0, 0};
  read(vertex, vertex_usage::texcoord, set, f);
  return {f[0], f[1]};
}

// Stops at the first problem and describes it in `error`. Sizes are compared before the entries,
// so the later checks work on arrays of the right length.
bool mesh_data::validate(std::string& error) const {
  if (layout_.empty() || layout_.components()[0].usage != vertex_usage::position) {
    error = "the layout has no position first";
    return false;
  }
  if (vertices_.size() != static_cast<std::size_t>(vertex_count_) * layout_.stride()) {
    error = "vertex data does not match the vertex count";
    return false;
  }
  if (indices_.size() != attributes_.size() * 3) {
    error = "index count does not match the face count";
    return false;
  }
  for (auto i : indices_)
    if (i >= vertex_count_) {
      error = "index " + std::to_string(i) + " beyond " + std::to_string(vertex_count_) + " vertices";
      return false;
    }
  if (point_reps_.size() != vertex_count_) {
    error = "point representatives do not match the vertex count";
    return false;
  }
  for (auto r : point_reps_)
    if (r >= vertex_count_) {
      error = "point representative beyond the vertices";
      return false;
    }
  // Start and count are added in 64 bits; in 32 bits a large pair could wrap round and pass.
  for (const auto& r : table_)
    if (static_cast<std::uint64_t>(r.face_start) + r.face_count > face_count() ||
        static_cast<std::uint64_t>(r.vertex_start) + r.vertex_count > vertex_count_) {
      error = "attribute range beyond the mesh";
      return false;
    }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Normals and tangents

namespace {

// normalize() of the maths library, inlined for the per-face loops below (the same operations,
// so the same results).
inline vec3 unit(const vec3& a) {
  const float len = length(a);
  // An empty edge gives a zero vector rather than a division by zero, and edge_angle() and the
  // normal loop test for it.
  return len > 0.0f ? a / len : vec3{0.0f, 0.0f, 0.0f};
}

// Angle between two unit edges (0 when either is empty).
float edge_angle(const vec3& e1, const vec3& e2) {
  // Rounding can push the product of two unit vectors just beyond 1, where acos() would give NaN.
  float d = std::clamp(dot(e1, e2), -1.0f, 1.0f);
  if (length_sq(e1) == 0 || length_sq(e2) == 0) return 0;
  return std::acos(d);
}

}  // namespace

// Gives three angles a face in corner order, at 3 * face + corner. A right triangle with equal
// legs has about 1.571, 0.785 and 0.785. The result can be handed to both compute_normals() and
// compute_tangents() to avoid computing it twice.
std::vector<float> mesh_data::corner_angles() const {
  std::vector<float> angles(static_cast<std::size_t>(face_count()) * 3);
  for (std::uint32_t f = 0; f < face_count(); ++f) {
    const std::uint32_t* idx = &indices_[3 * f];
    const vec3 p0 = position(idx[0]), p1 = position(idx[1]), p2 = position(idx[2]);
    // Each edge once: the edge from the other end is its exact negation.
    const vec3 u01 = unit(p1 - p0), u02 = unit(p2 - p0), u12 = unit(p2 - p1);
    angles[3 * f] = edge_angle(u01, u02);
    // Both edges must point away from the corner: from corner 1 to corner 2, and back to corner 0,
    // which is the first edge reversed.
    angles[3 * f + 1] = edge_angle(u12, -u01);
    angles[3 * f + 2] = edge_angle(-u02, -u12);
  }
  return angles;
}

// Each face adds its unit normal to its corners, weighted by the corner's angle. How a flat area
// is cut then does not matter: a square's corner split into 45 and 45 degrees weighs the same as
// one of 90. Returns false if the layout has no normal.
bool mesh_data::compute_normals(const std::vector<float>* given) {
  if (!layout_.has(vertex_usage::normal)) return false;
  std::vector<float> own;
  // Angles of the wrong length, such as those from before faces were added, are ignored and
  // computed anew.
  if (!given || given->size() != static_cast<std::size_t>(face_count()) * 3) {
    own = corner_angles();
    given = &own;
  }
  const std::vector<float>& angles = *given;
  std::vector<vec3> sum(vertex_count_, vec3{0, 0, 0});
  for (std::uint32_t f = 0; f < face_count(); ++f) {
    const std::uint32_t* idx = &indices_[3 * f];
    vec3 p[3] = {position(idx[0]), position(idx[1]), position(idx[2])};
    vec3 n = unit(cross(p[1] - p[0], p[2] - p[0]));
    // A triangle without area has no direction to add.
    if (length_sq(n) == 0) continue;
    // The sum is kept at the representative, and the loop below reads it from there, so vertices
    // split at a seam get the same normal.
    for (int k = 0; k < 3; ++k) sum[point_reps_[idx[k]]] += n * angles[3 * f + static_cast<std::uint32_t>(k)];
  }
  const vertex_component* nc = layout_.find(vertex_usage::normal);
  for (std::uint32_t v = 0; v < vertex_count_; ++v) {
    // Stays zero for a point that no face with an area touches.
    vec3 n = unit(sum[point_reps_[v]]);
    if (nc && nc->type == vertex_type::float3)
      std::memcpy(vertices_.data() + static_cast<std::size_t>(v) * layout_.stride() + nc->offset, &n, 12);
    else
      write(v, vertex_usage::normal, 0, &n.x, 3);
  }
  return true;
}

// Needs normals already stored, besides a texture coordinate and a tangent in the layout; a
// binormal is filled only if the layout has one. Face directions are summed at the representatives
// by corner angle, as for normals, then made perpendicular at each vertex.
bool mesh_data::compute_tangents(bool wrap, const std::vector<float>* given) {
  if (!layout_.has(vertex_usage::normal) || !layout_.has(vertex_usage::texcoord) ||
      !layout_.has(vertex_usage::tangent))
    return false;
  std::vector<float> own;
  if (!given || given->size() != static_cast<std::size_t>(face_count()) * 3) {
    own = corner_angles();
    given = &own;
  }
  const std::vector<float>& angles = *given;
  std::vector<vec3> tan(vertex_count_, vec3{0, 0, 0}), bin(vertex_count_, vec3{0, 0, 0});
  // Wrapping takes the shorter way round a seam; a step of a whole texture is taken as it is.
  auto wrapped = [wrap](float d) {
    // Going from 0.95 to 0.05 gives -0.9, which becomes a step of 0.1 across the seam. The strict
    // limits leave a step of exactly 1 alone.
    if (wrap && d > 0.5f && d < 1.0f) return d - 1.0f;
    if (wrap && d < -0.5f && d > -1.0f) return d + 1.0f;
    return d;
  };
  // Components read and written by every vertex: found once, copied directly when plain floats.
  const std::size_t stride = layout_.stride();
  const vertex_component* tc = layout_.find(vertex_usage::texcoord);
  const vertex_component* nc = layout_.find(vertex_usage::normal);
  const vertex_component* tg = layout_.find(vertex_usage::tangent);
  const vertex_component* bc = layout_.find(vertex_usage::binormal);
  auto uv = [&](std::uint32_t v) {
    // Other types go through the converting read; the direct copy is right only for two plain
    // floats.
    if (!tc || tc->type != vertex_type::float2) return texcoord(v);
    vec2 t;
    std::memcpy(&t, vertices_.data() + v * stride + tc->offset, 8);
    return t;
  };
  for (std::uint32_t f = 0; f < face_count(); ++f) {
    const std::uint32_t* idx = &indices_[3 * f];
    vec3 p[3] = {position(idx[0]), position(idx[1]), position(idx[2])};
    vec2 t[3] = {uv(idx[0]), uv(idx[1]), uv(idx[2])};
    vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
    float du1 = wrapped(t[1].x - t[0].x), dv1 = wrapped(t[1].y - t[0].y);
    float du2 = wrapped(t[2].x - t[0].x), dv2 = wrapped(t[2].y - t[0].y);
    // Each edge is its u step times the tangent plus its v step times the binormal, and the
    // determinant solves these two equations. It is twice the signed area of the triangle in the
    // texture.
    float det = du1 * dv2 - du2 * dv1;
    // Without texture area the mapping has no direction, and dividing would give huge or infinite
    // values.
    if (std::fabs(det) < 1e-12f) continue;
    // The length is normalised away, but the division still matters for its sign, which turns the
    // directions round where the texture is mirrored.
    vec3 ft = unit((e1 * dv2 - e2 * dv1) / det);
    vec3 fb = unit((e2 * du1 - e1 * du2) / det);
    for (int k = 0; k < 3; ++k) {
      const float a = angles[3 * f + static_cast<std::uint32_t>(k)];
      tan[point_reps_[idx[k]]] += ft * a;
      bin[point_reps_[idx[k]]] += fb * a;
    }
  }
  auto put = [&](const vertex_component* c, std::uint32_t v, vertex_usage u, const vec3& x) {
    // Lets layouts without a binormal pass through the loop below unchanged.
    if (!c) return;
    if (c->type == vertex_type::float3)
      std::memcpy(vertices_.data() + v * stride + c->offset, &x, 12);
    else
      write(v, u, 0, &x.x, 3);
  };
  for (std::uint32_t v = 0; v < vertex_count_; ++v) {
    vec3 n;
    if (nc && nc->type == vertex_type::float3)
      std::memcpy(&n, vertices_.data() + v * stride + nc->offset, 12);
    else
      n = read3(v, vertex_usage::normal);
    n = unit(n);
    vec3 t = tan[point_reps_[v]], b = bin[point_reps_[v]];
    // Takes out the part along the normal, which leaves a tangent in the surface plane.
    t = unit(t - n * dot(n, t));
    // The binormal loses its parts along both normal and tangent. It comes from its own sum rather
    // than a cross product, so mirrored texture areas keep their handedness.
    b = unit(b - n * dot(n, b) - t * dot(t, b));
    put(tg, v, vertex_usage::tangent, t);
    put(bc, v, vertex_usage::binormal, b);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bounds

bool compute_bounding_box(const std::uint8_t* first, std::uint32_t count, std::uint32_t stride, vec3& min, vec3& max) {
  // Without points the function fails and leaves the outputs as they were.
  if (!first || count == 0) return false;
  vec3 lo, hi;
  std::memcpy(&lo, first, 12);
  // Starting from the first point, not from zero, keeps the origin out of a box that lies away
  // from it.
  hi = lo;
  for (std::uint32_t i = 1; i < count; ++i) {
    vec3 p;
    std::memcpy(&p, first + static_cast<std::size_t>(i) * stride, 12);
    lo = minimize(lo, p);
    hi = maximize(hi, p);
  }
  min = lo;
  max = hi;
  return true;
}

bool compute_bounding_sphere(const std::uint8_t* first, std::uint32_t count, std::uint32_t stride, vec3& center,
                             float& radius) {
  if (!first || count == 0) return false;
  // Doubles limit the rounding error when many positions are added.
  double sx = 0, sy = 0, sz = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    vec3 p;
    std::memcpy(&p, first + static_cast<std::size_t>(i) * stride, 12);
    sx += p.x, sy += p.y, sz += p.z;
  }
  // The centre is the average position, so the sphere holds all points but need not be the
  // smallest: x values 0, 0 and 3 give centre 1 and radius 2, where 1.5 around 1.5 would do.
  vec3 c{static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count)};
  float r2 = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    vec3 p;
    std::memcpy(&p, first + static_cast<std::size_t>(i) * stride, 12);
    // Compares squared distances, so one square root at the end is enough.
    r2 = std::max(r2, length_sq(p - c));
  }
  center = c;
  radius = std::sqrt(r2);
  return true;
}

bool mesh_data::compute_bounding_box(vec3& min, vec3& max) const {
  return gfx::compute_bounding_box(vertices_.data(), vertex_count_, layout_.stride(), min, max);
}

bool mesh_data::compute_bounding_sphere(vec3& center, float& radius) const {
  return gfx::compute_bounding_sphere(vertices_.data(), vertex_count_, layout_.stride(), center, radius);
}

// ---------------------------------------------------------------------------------------------
// Subsets and optimisation

void mesh_data::rebuild_attribute_table() {
  table_.clear();
  std::uint32_t n = face_count();
  for (std::uint32_t f = 0; f < n;) {
    attribute_range r;
    r.attribute_id = attributes_[f];
    r.face_start = f;
    // The limits start reversed, so the first index replaces both. A run has at least one face, so
    // they are in order when the range is stored.
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    while (f < n && attributes_[f] == r.attribute_id) {
      for (int k = 0; k < 3; ++k) {
        lo = std::min(lo, indices_[3 * f + k]);
        hi = std::max(hi, indices_[3 * f + k]);
      }
      ++f;
    }
    r.face_count = f - r.face_start;
    r.vertex_start = lo;
    // The range spans from the lowest to the highest index used, including vertices between them
    // that this run does not use: indices 4, 9 and 6 give start 4 and count 6.
    r.vertex_count = hi - lo + 1;
    table_.push_back(r);
  }
}

// Sorts faces by attribute, then drops or reorders vertices, as the flags ask, and rebuilds the
// table. Both remaps run from new to old: face_remap[new] is the old face number, and vertex_remap
// works the same way.
void mesh_data::optimize(std::uint32_t flags, std::vector<std::uint32_t>* face_remap,
                         std::vector<std::uint32_t>* vertex_remap) {
  std::uint32_t faces = face_count();
  std::vector<std::uint32_t> face_order(faces);
  std::iota(face_order.begin(), face_order.end(), 0u);
  // Faces already in order skip the work. An empty mesh counts as sorted, so max_element() below
  // has an element to return.
  const bool reorder = (flags & mesh_opt::attribute_sort) && !std::is_sorted(attributes_.begin(), attributes_.end());
  if (reorder) {
    // A stable sort by attribute; with few distinct attributes (materials) by counting.
    const std::uint32_t top = *std::max_element(attributes_.begin(), attributes_.end());
    if (top < 65536) {
      // Counts go one place to the right, so the running sum turns start[a] into the first slot
      // for attribute a. Attributes 2, 0, 2 give starts of 0 for attribute 0 and 1 for attribute
      // 2.
      std::vector<std::uint32_t> start(static_cast<std::size_t>(top) + 2, 0);
      for (auto a : attributes_) ++start[a + 1];
      for (std::size_t a = 1; a < start.size(); ++a) start[a] += start[a - 1];
      // Going through the faces in order keeps equal attributes in their old sequence; in that
      // example the new order is 1, 0, 2.
      for (std::uint32_t f = 0; f < faces; ++f) face_order[start[attributes_[f]]++] = f;
    } else {
      std::stable_sort(face_order.begin(), face_order.end(),
                       [this](std::uint32_t a, std::uint32_t b) { return attributes_[a] < attributes_[b]; });
    }
  }
  if (reorder) {
    // Built in fresh arrays, because moving entries in place would overwrite faces still to be
    // copied.
    std::vector<std::uint32_t> idx(indices_.size()), att(faces);
    for (std::uint32_t f = 0; f < faces; ++f) {
      std::uint32_t o = face_order[f];
      att[f] = attributes_[o];
      for (int k = 0; k < 3; ++k) idx[3 * f + k] = indices_[3 * o + k];
    }
    indices_.swap(idx);
    attributes_.swap(att);
  }

  if (!(flags & (mesh_opt::compact | mesh_opt::vertex_order))) {
    // The vertices keep their order: nothing to move.
    rebuild_attribute_table();
    if (face_remap) *face_remap = std::move(face_order);
    if (vertex_remap) {
      vertex_remap->resize(vertex_count_);
      std::iota(vertex_remap->begin(), vertex_remap->end(), 0u);
    }
    return;
  }

  // New vertex order: as first used (vertex_order), or the old order without the unused (compact).
  std::vector<std::uint32_t> vertex_order;  // new -> old
  if (flags & (mesh_opt::compact | mesh_opt::vertex_order)) {
    std::vector<std::uint8_t> used(vertex_count_, 0);
    if (flags & mesh_opt::vertex_order) {
      // The indices already follow the new face order, so vertices end up near the faces that use
      // them first: indices 5, 2, 5, 7 give the order 5, 2, 7.
      for (auto i : indices_)
        if (!used[i]) {
          used[i] = 1;
          vertex_order.push_back(i);
        }
      // Unless compacting was also asked for, unused vertices are kept and go to the end in their
      // old order.
      if (!(flags & mesh_opt::compact))
        for (std::uint32_t v = 0; v < vertex_count_; ++v)
          if (!used[v]) vertex_order.push_back(v);
    } else {
      for (auto i : indices_) used[i] = 1;
      for (std::uint32_t v = 0; v < vertex_count_; ++v)
        if (used[v]) vertex_order.push_back(v);
    }
  } else {
    vertex_order.resize(vertex_count_);
    std::iota(vertex_order.begin(), vertex_order.end(), 0u);
  }

  std::uint32_t new_count = static_cast<std::uint32_t>(vertex_order.size());
  // The all-ones value marks vertices that were dropped. Only unused vertices can be, so each
  // index still finds a new number.
  std::vector<std::uint32_t> old_to_new(vertex_count_, 0xFFFFFFFFu);
  for (std::uint32_t n = 0; n < new_count; ++n) old_to_new[vertex_order[n]] = n;
  std::uint32_t stride = layout_.stride();
  std::vector<std::uint8_t> verts(static_cast<std::size_t>(new_count) * stride);
  std::vector<std::uint32_t> reps(new_count);
  for (std::uint32_t n = 0; n < new_count; ++n) {
    std::uint32_t o = vertex_order[n];
    std::memcpy(verts.data() + static_cast<std::size_t>(n) * stride, vertices_.data() + static_cast<std::size_t>(o) * stride,
                stride);
    // A representative that was dropped hands its role to the first vertex that refers to it.
    std::uint32_t rep = point_reps_[o];
    reps[n] = old_to_new[rep];
  }
  std::vector<std::uint32_t> moved_rep(vertex_count_, 0xFFFFFFFFu);
  for (std::uint32_t n = 0; n < new_count; ++n) {
    if (reps[n] != 0xFFFFFFFFu) continue;
    // Looked up by the old representative, so the whole group agrees: if new vertices 4 and 7 both
    // referred to a dropped one, both now get 4.
    std::uint32_t& r = moved_rep[point_reps_[vertex_order[n]]];
    if (r == 0xFFFFFFFFu) r = n;
    reps[n] = r;
  }
  for (auto& i : indices_) i = old_to_new[i];
  vertices_.swap(verts);
  point_reps_.swap(reps);
  vertex_count_ = new_count;
  // Must follow the renumbering of the indices, since the vertex ranges are taken from them.
  rebuild_attribute_table();
  if (face_remap) *face_remap = std::move(face_order);
  if (vertex_remap) *vertex_remap = std::move(vertex_order);
}

// Copies the mesh into another layout. Components missing from the new layout are dropped, and
// those the old one lacks stay zero. Faces, attributes, materials and representatives are taken
// over unchanged.
mesh_data mesh_data::clone(const vertex_layout& layout) const {
  // No faces are asked for here because the index and attribute arrays are replaced whole just
  // below.
  mesh_data out(layout, vertex_count_, 0);
  out.indices_ = indices_;
  out.attributes_ = attributes_;
  out.table_ = table_;
  out.materials_ = materials_;
  out.point_reps_ = point_reps_;
  out.use_32bit_ = use_32bit_;
  for (const auto& c : layout.components()) {
    const vertex_component* from = layout_.find(c.usage, c.index);
    if (!from) continue;
    bool same = from->type == c.type;
    for (std::uint32_t v = 0; v < vertex_count_; ++v) {
      if (same) {
        std::memcpy(out.vertices_.data() + static_cast<std::size_t>(v) * layout.stride() + c.offset,
                    vertices_.data() + static_cast<std::size_t>(v) * layout_.stride() + from->offset,
                    static_cast<std::size_t>(vertex_type_size(c.type)));
      } else {
        // Differing types are converted through floats, and write() pads with zeros, so a float2
        // copied into a float3 gets 0 as its third value.
        float f[4] = {0, 0, 0, 0};
        int n = read(v, c.usage, c.index, f);
        out.write(v, c.usage, c.index, f, n);
      }
    }
  }
  return out;
}

// Entry 3 * face + k is the face across the edge from corner k to the next, or no_face at a
// border. Edges are compared by representatives, so faces on both sides of a seam still meet.
// Neighbours must run along the shared edge in opposite directions.
std::vector<std::uint32_t> mesh_data::adjacency() const {
  std::uint32_t faces = face_count();
  std::vector<std::uint32_t> adj(static_cast<std::size_t>(faces) * 3, no_face);
  // Edge (a, b) of a face meets edge (b, a) of its neighbour.
  std::unordered_map<std::uint64_t, std::uint32_t> open;
  open.reserve(static_cast<std::size_t>(faces) * 3);
  // Both numbers fit side by side in 64 bits, so different edges cannot share a key, and the two
  // directions of an edge have different ones.
  auto key = [](std::uint32_t a, std::uint32_t b) { return std::uint64_t(a) << 32 | b; };
  for (std::uint32_t f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      std::uint32_t a = point_reps_[indices_[3 * f + k]], b = point_reps_[indices_[3 * f + (k + 1) % 3]];
      if (a == b) continue;
      // If several faces have the same directed edge, emplace() keeps the first. The value holds
      // face and edge together: 7 means edge 1 of face 2.
      open.emplace(key(a, b), 3 * f + k);
    }
  for (std::uint32_t f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      // The neighbour has already filled this entry when it found the pair.
      if (adj[3 * f + k] != no_face) continue;
      std::uint32_t a = point_reps_[indices_[3 * f + k]], b = point_reps_[indices_[3 * f + (k + 1) % 3]];
      if (a == b) continue;
      auto it = open.find(key(b, a));
      if (it == open.end()) continue;
      std::uint32_t other = it->second;
      // An edge pairs with one other at most. Where more than two faces meet, those that come
      // later stay open rather than break an existing pair.
      if (other / 3 == f || adj[other] != no_face) continue;
      // Both sides are set together, so the links are mutual: faces (0, 1, 2) and (2, 1, 3) share
      // an edge, which sets entry 1 to face 1 and entry 3 to face 0.
      adj[3 * f + k] = other / 3;
      adj[other] = f;
    }
  return adj;
}

// Tests each face in turn. Hits in `all` are in face order, not sorted by distance, and the list
// is cleared even when nothing is hit. `nearest` is written only on a hit.
bool mesh_data::intersect(const vec3& origin, const vec3& direction, ray_hit* nearest, std::vector<ray_hit>* all) const {
  if (all) all->clear();
  bool any = false;
  ray_hit best;
  for (std::uint32_t f = 0; f < face_count(); ++f) {
    const std::uint32_t* idx = &indices_[3 * f];
    ray_hit h;
    h.face = f;
    if (!intersect_triangle(position(idx[0]), position(idx[1]), position(idx[2]), origin, direction, &h.u, &h.v,
                            &h.distance))
      continue;
    if (all) all->push_back(h);
    // The strict comparison keeps the lower face number when two hits are equally far away.
    if (!any || h.distance < best.distance) best = h;
    any = true;
  }
  if (any && nearest) *nearest = best;
  return any;
}

}  // namespace gfx
