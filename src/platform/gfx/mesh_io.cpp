/*
 * Converts between .x Mesh objects and mesh_data. Loading checks one Mesh object and its children,
 * cuts polygons into triangles, gives vertices that meet different normals extra rows, fills the
 * rows and sorts faces by attribute. The document overload first walks the frames to pair meshes
 * with world matrices, loads each through the single-mesh overload, then appends them with shifted
 * indices. Writing validates the mesh, builds a Mesh object with child objects and encodes it.
 * File vertices keep their numbers at the front of a loaded mesh and split ones follow, which the
 * skin weights and point representatives rely on.
 */
#include "platform/gfx/mesh_io.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "platform/file_io.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/skin_info.h"
#include "platform/gfx/xfile.h"

namespace gfx {

namespace {

// Marks an output vertex that has no normal yet. Normal indices lie below a 32-bit count, so no
// real index can equal it.
constexpr std::uint32_t none = 0xFFFFFFFFu;

// Names an object in error messages, such as Mesh 'body', or just Mesh when it has no name.
std::string label(const x_object& o) {
  std::string s = o.type_name();
  if (!o.name().empty()) s += " '" + o.name() + "'";
  return s;
}

// Takes exactly one number from 0 to 4294967295 and drops a fraction, so 3.7 gives 3. Otherwise it
// returns false and leaves out as it was.
bool as_count(std::span<const double> v, std::uint32_t& out) {
  if (v.size() != 1 || v[0] < 0 || v[0] > 4294967295.0) return false;
  out = static_cast<std::uint32_t>(v[0]);
  return true;
}

// The object a child stands for; references must resolve.
const x_object* child_object(const x_child& c, std::string& error) {
  if (const x_object* o = c.object()) return o;
  // A reference may go by name or by GUID; the GUID is shown in angle brackets when the name is
  // empty.
  error = "reference '" + (c.reference_name.empty() ? "<" + c.reference_guid.to_string() + ">" : c.reference_name) +
          "' names nothing in the file";
  return nullptr;
}

bool read_material(const x_object& m, mesh_material& out, std::string& error) {
  auto face = m.values("faceColor"), power = m.values("power"), spec = m.values("specularColor"),
       emis = m.values("emissiveColor");
  if (face.size() != 4 || power.size() != 1 || spec.size() != 3 || emis.size() != 3) {
    error = label(m) + " does not have the standard material members";
    return false;
  }
  // Reset only once the sizes are known to be right, so a bad material leaves out as it was and a
  // good one keeps nothing from before.
  out = mesh_material{};
  out.mat.diffuse = {float(face[0]), float(face[1]), float(face[2]), float(face[3])};
  out.mat.power = float(power[0]);
  // Specular and emissive come with three numbers each, so their alpha is set to 1.
  out.mat.specular = {float(spec[0]), float(spec[1]), float(spec[2]), 1.0f};
  out.mat.emissive = {float(emis[0]), float(emis[1]), float(emis[2]), 1.0f};
  for (const auto& c : m.children()) {
    // Unresolved references are skipped here instead of failing the load. The first
    // TextureFilename ends the search, even if it yields no text.
    const x_object* o = c.object();
    if (o && o->is("TextureFilename")) {
      if (const std::string* s = o->text("filename")) out.texture_file = *s;
      break;
    }
  }
  return true;
}

// Vertex components that FVFData or DeclData add, per file vertex.
struct extra_components {
  mesh_data data;  // a layout without position; read() gives the values
};

// Builds a layout from the format code, drops its position since the mesh has its own, and copies
// the words straight into vertices of that layout.
bool read_fvf_data(const x_object& o, std::uint32_t vertex_count, extra_components& out, std::string& error) {
  std::uint32_t code, dwords;
  if (!as_count(o.values("dwFVF"), code) || !as_count(o.values("nDWords"), dwords)) {
    error = label(o) + " lacks its members";
    return false;
  }
  // The 0x400E bits are cleared and 0x002 set before the layout is made, so the code's own choice
  // under that mask has no effect on the components that remain.
  vertex_layout full = vertex_layout::from_fvf((code & ~0x400Eu) | 0x002u);
  if (full.empty()) {
    error = label(o) + " has an unknown vertex format 0x" + std::to_string(code);
    return false;
  }
  vertex_layout l;
  for (const auto& c : full.components())
    if (c.usage != vertex_usage::position) l.add(c.usage, c.index, c.type);
  // Compared in 64 bits so that a large vertex count cannot wrap into a match. With a stride of 8
  // bytes, 10 vertices need 20 words.
  if (static_cast<std::uint64_t>(vertex_count) * l.stride() != static_cast<std::uint64_t>(dwords) * 4) {
    error = label(o) + " holds " + std::to_string(dwords) + " values, not " + std::to_string(l.stride() / 4) +
            " for each of " + std::to_string(vertex_count) + " vertices";
    return false;
  }
  out.data = mesh_data(l, vertex_count, 0);
  auto values = o.values("data");
  auto& bytes = out.data.vertices();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Each number stands for a 32-bit word. Copying the word's bytes keeps its bits, so 1065353216
    // (0x3F800000) lands in a float component as 1.0.
    std::uint32_t v = static_cast<std::uint32_t>(values[i]);
    std::memcpy(bytes.data() + 4 * i, &v, 4);
  }
  return true;
}

// Reads elements in groups of four: type, a number that is not looked at, usage and index. The
// rows are then copied component by component, because the file's row may hold elements that the
// kept layout lacks.
bool read_decl_data(const x_object& o, std::uint32_t vertex_count, extra_components& out, std::string& error) {
  std::uint32_t dwords;
  auto elements = o.values("Elements");
  if (!as_count(o.values("nDWords"), dwords) || elements.size() % 4) {
    error = label(o) + " lacks its members";
    return false;
  }
  // All elements take data; the ones the meshes have no use for are skipped over.
  std::uint32_t stride = 0;
  vertex_layout kept;
  // Entry k is the byte offset in the file's row of kept component k. It must grow in step with
  // kept, as the copy below walks both together.
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < elements.size(); i += 4) {
    std::uint32_t type = static_cast<std::uint32_t>(elements[i]), usage = static_cast<std::uint32_t>(elements[i + 2]),
                  index = static_cast<std::uint32_t>(elements[i + 3]);
    // Checked for skipped elements too, because the type gives the size that places every later
    // element in the row.
    if (type > 5) {
      error = label(o) + " has vertex element type " + std::to_string(type) + ", which the meshes do not take";
      return false;
    }
    bool known = usage <= 7 || usage == 10;
    if (known && usage != 0 && index < 16) {
      kept.add(static_cast<vertex_usage>(usage), static_cast<std::uint8_t>(index), static_cast<vertex_type>(type));
      offsets.push_back(stride);
    }
    // Skipped elements count as well. A skipped one of 12 bytes followed by a kept one of 8 gives
    // offset 12 and a file stride of 20, while the kept stride is 8.
    stride += static_cast<std::uint32_t>(vertex_type_size(static_cast<vertex_type>(type)));
  }
  if (static_cast<std::uint64_t>(vertex_count) * stride != static_cast<std::uint64_t>(dwords) * 4) {
    error = label(o) + " holds " + std::to_string(dwords) + " values, not " + std::to_string(stride / 4) +
            " for each of " + std::to_string(vertex_count) + " vertices";
    return false;
  }
  out.data = mesh_data(kept, vertex_count, 0);
  auto values = o.values("data");
  auto& bytes = out.data.vertices();
  std::vector<std::uint8_t> row(stride);
  for (std::uint32_t v = 0; v < vertex_count; ++v) {
    for (std::uint32_t w = 0; w < stride / 4; ++w) {
      // Words lie vertex after vertex. With a stride of 20 bytes, word 1 of vertex 2 is value 2 *
      // 5 + 1 = 11.
      std::uint32_t x = static_cast<std::uint32_t>(values[static_cast<std::size_t>(v) * (stride / 4) + w]);
      std::memcpy(row.data() + 4 * w, &x, 4);
    }
    std::size_t k = 0;
    for (const auto& c : kept.components()) {
      std::memcpy(bytes.data() + static_cast<std::size_t>(v) * kept.stride() + c.offset, row.data() + offsets[k],
                  static_cast<std::size_t>(vertex_type_size(c.type)));
      ++k;
    }
  }
  return true;
}

// Bit pattern of a normal, to share indices of equal normals.
struct normal_key {
  // Bits are compared, not values, so 0.0 and -0.0 make different keys.
  std::uint32_t x, y, z;
  bool operator==(const normal_key&) const = default;
};
// Different multipliers for x and y keep normals with swapped coordinates apart. A collision costs
// only time, since operator== decides.
struct normal_hash {
  std::size_t operator()(const normal_key& k) const {
    return (std::size_t(k.x) * 0x9E3779B97F4A7C15ull) ^ (std::size_t(k.y) * 0xC2B2AE3D27D4EB4Full) ^ k.z;
  }
};

}  // namespace

// Works in a fixed order: faces, children, materials, vertex splitting, rows, sorting, and the
// skin last because it needs the split vertices. out is assigned after the last check, so a failed
// load leaves it untouched.
bool load_mesh(const x_object& m, mesh_data& out, skin_info* skin, std::string& error) {
  // Puts the mesh's label before the message and returns false, so a check can report and leave in
  // one statement.
  auto fail = [&](const std::string& what) {
    error = label(m) + ": " + what;
    return false;
  };
  if (!m.is("Mesh")) return fail("not a Mesh");
  std::uint32_t nv, nf;
  auto verts = m.values("vertices");
  auto faces = m.values("faces");
  if (!as_count(m.values("nVertices"), nv) || !as_count(m.values("nFaces"), nf) ||
      verts.size() != static_cast<std::size_t>(nv) * 3)
    return fail("not laid out as the standard Mesh template");
  if (nv == 0 || nf == 0) return fail("no vertices or no faces");

  // Faces: polygons become fans of triangles.
  std::vector<std::uint32_t> face_start(nf), face_size(nf);
  std::vector<std::uint32_t> tri_face, tri_corner;  // per triangle: its polygon; per corner: corner number
  tri_face.reserve(nf);
  tri_corner.reserve(static_cast<std::size_t>(nf) * 3);
  // Walks the flat face list, where each polygon is a corner count followed by that many vertex
  // numbers: 4 0 1 2 3 is one quad.
  std::size_t at = 0;
  for (std::uint32_t f = 0; f < nf; ++f) {
    if (at >= faces.size()) return fail("fewer faces than nFaces");
    double n = faces[at++];
    if (n < 3) return fail("face " + std::to_string(f) + " has fewer than 3 corners");
    // Compared as doubles, before the cast, with at already past the count. A huge count therefore
    // cannot wrap and slip through.
    if (n > static_cast<double>(faces.size() - at)) return fail("face " + std::to_string(f) + " runs past the data");
    // Points at the first corner, past the count, so corner k of polygon f is faces[face_start[f]
    // + k].
    face_start[f] = static_cast<std::uint32_t>(at);
    face_size[f] = static_cast<std::uint32_t>(n);
    for (std::uint32_t k = 0; k < face_size[f]; ++k)
      if (faces[at + k] >= nv)
        return fail("face " + std::to_string(f) + " names vertex " + std::to_string(std::uint64_t(faces[at + k])) +
                    " of " + std::to_string(nv));
    // A polygon of n corners gives n - 2 triangles; a quad gives corners 0 1 2 and 0 2 3. Corner
    // numbers are kept instead of vertex numbers because the normal list is looked up by the same
    // corner.
    for (std::uint32_t k = 1; k + 1 < face_size[f]; ++k) {
      tri_face.push_back(f);
      tri_corner.push_back(0);
      tri_corner.push_back(k);
      tri_corner.push_back(k + 1);
    }
    at += face_size[f];
  }
  std::size_t tris = tri_face.size();
  // Three indices per triangle must fit in 32 bits: 3 * 0x3FFFFFFF is 3221225469.
  if (tris > 0x3FFFFFFFu) return fail("too many triangles");

  // Children.
  const x_object *normals_obj = nullptr, *uv_obj = nullptr, *colors_obj = nullptr, *list_obj = nullptr,
                 *dup_obj = nullptr;
  std::vector<extra_components> extras;
  // Of the normals, texture coordinates, colours and material list the first of each kind counts;
  // of VertexDuplicationIndices the last does. FVFData and DeclData are decoded at once, and each
  // one found is kept.
  for (const auto& c : m.children()) {
    const x_object* o = c.object();
    if (!o) continue;  // stray references under a mesh carry nothing it needs
    if (o->is("MeshNormals")) {
      if (!normals_obj) normals_obj = o;
    } else if (o->is("MeshTextureCoords")) {
      if (!uv_obj) uv_obj = o;
    } else if (o->is("MeshVertexColors")) {
      if (!colors_obj) colors_obj = o;
    } else if (o->is("MeshMaterialList")) {
      if (!list_obj) list_obj = o;
    } else if (o->is("VertexDuplicationIndices")) {
      dup_obj = o;
    } else if (o->is("FVFData") || o->is("DeclData")) {
      extra_components e;
      std::string why;
      if (!(o->is("FVFData") ? read_fvf_data(*o, nv, e, why) : read_decl_data(*o, nv, e, why))) return fail(why);
      extras.push_back(std::move(e));
    }
  }

  // Normals per face corner.
  std::span<const double> normal_values, normal_faces;
  // The counterpart of face_start for the normal list: where each polygon's normal numbers begin.
  std::vector<std::uint32_t> normal_start;
  std::uint32_t nn = 0;
  if (normals_obj) {
    std::uint32_t nfn;
    normal_values = normals_obj->values("normals");
    normal_faces = normals_obj->values("faceNormals");
    if (!as_count(normals_obj->values("nNormals"), nn) || !as_count(normals_obj->values("nFaceNormals"), nfn) ||
        normal_values.size() != static_cast<std::size_t>(nn) * 3)
      return fail("MeshNormals not laid out as the standard template");
    // Normals are matched to polygons by position in the list, so both lists need the same number
    // of faces.
    if (nfn != nf) return fail("MeshNormals has " + std::to_string(nfn) + " faces, the mesh " + std::to_string(nf));
    normal_start.resize(nf);
    std::size_t p = 0;
    for (std::uint32_t f = 0; f < nf; ++f) {
      // The corner counts must agree too, because corner k of the polygon takes the k-th normal
      // number of its normal face.
      if (p >= normal_faces.size() || normal_faces[p] != face_size[f])
        return fail("normal face " + std::to_string(f) + " does not match the face's corners");
      ++p;
      // p is at most the list's size here, so the subtraction cannot wrap.
      if (face_size[f] > normal_faces.size() - p) return fail("normal faces run past the data");
      normal_start[f] = static_cast<std::uint32_t>(p);
      for (std::uint32_t k = 0; k < face_size[f]; ++k)
        if (normal_faces[p + k] >= nn) return fail("normal face " + std::to_string(f) + " names a missing normal");
      p += face_size[f];
    }
  }

  std::span<const double> uvs;
  if (uv_obj) {
    std::uint32_t n;
    uvs = uv_obj->values("textureCoords");
    if (!as_count(uv_obj->values("nTextureCoords"), n) || uvs.size() != static_cast<std::size_t>(n) * 2)
      return fail("MeshTextureCoords not laid out as the standard template");
    // Surplus entries are accepted and ignored, since rows look up coordinates by file vertex
    // number.
    if (n < nv) return fail("MeshTextureCoords has " + std::to_string(n) + " entries for " + std::to_string(nv) + " vertices");
  }

  std::vector<std::uint32_t> colors;
  if (colors_obj) {
    std::uint32_t n;
    auto v = colors_obj->values("vertexColors");
    if (!as_count(colors_obj->values("nVertexColors"), n) || v.size() != static_cast<std::size_t>(n) * 5)
      return fail("MeshVertexColors not laid out as the standard template");
    // Vertices that the list does not name stay opaque white, as the list may be shorter than the
    // vertex count. When a vertex is named twice, the later entry wins.
    colors.assign(nv, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < n; ++i) {
      double index = v[5 * i];
      if (index >= nv) return fail("vertex colour for missing vertex " + std::to_string(std::uint64_t(index)));
      auto to_byte = [](double f) -> std::uint32_t {
        // Written as a negated test so that NaN also gives 0 and does not reach the cast.
        if (!(f > 0)) return 0;
        if (f >= 1) return 255;
        return static_cast<std::uint32_t>(f * 255.0 + 0.5);
      };
      // Each entry is a vertex number and four channels. The fourth channel goes to the top byte,
      // so 1, 0.5, 0, 1 packs to 0xFFFF8000; 0.5 rounds up to 128.
      colors[static_cast<std::uint32_t>(index)] = to_byte(v[5 * i + 4]) << 24 | to_byte(v[5 * i + 1]) << 16 |
                                                  to_byte(v[5 * i + 2]) << 8 | to_byte(v[5 * i + 3]);
    }
  }

  // Materials and the material of each polygon.
  std::vector<mesh_material> materials;
  std::vector<std::uint32_t> face_material(nf, 0);
  if (list_obj) {
    std::uint32_t count, nfi;
    auto idx = list_obj->values("faceIndexes");
    if (!as_count(list_obj->values("nMaterials"), count) || !as_count(list_obj->values("nFaceIndexes"), nfi) ||
        idx.size() != nfi)
      return fail("MeshMaterialList not laid out as the standard template");
    for (const auto& c : list_obj->children()) {
      // Children past the stated count are ignored; those before it must each resolve to a
      // Material.
      if (materials.size() == count) break;
      std::string why;
      const x_object* o = child_object(c, why);
      if (!o) return fail(why);
      if (!o->is("Material")) return fail("the material list holds a " + o->type_name());
      mesh_material mm;
      if (!read_material(*o, mm, why)) return fail(why);
      materials.push_back(std::move(mm));
    }
    if (materials.size() < count)
      return fail("the material list names " + std::to_string(count) + " materials and holds " +
                  std::to_string(materials.size()));
    // Polygons beyond the list take its last entry.
    for (std::uint32_t f = 0; f < nf; ++f) {
      // The test for zero entries comes first because nfi - 1 would wrap. With entries 0 1 and
      // five polygons, the materials are 0 1 1 1 1.
      double a = nfi == 0 ? 0 : idx[std::min<std::size_t>(f, nfi - 1)];
      if (a >= count && count > 0) return fail("face " + std::to_string(f) + " names missing material " + std::to_string(std::uint64_t(a)));
      // A list with no materials leaves attribute 0 on each face, whatever its entries say.
      face_material[f] = count ? static_cast<std::uint32_t>(a) : 0;
    }
  }

  // Split vertices that meet several different normals: one output vertex per (vertex, normal).
  std::vector<std::uint32_t> normal_canon;
  // Maps each normal to the first one with the same bits, so that a file repeating a normal under
  // several numbers does not split vertices for nothing. Keys are made after the conversion to
  // float, the precision that is stored.
  if (normals_obj) {
    normal_canon.resize(nn);
    std::unordered_map<normal_key, std::uint32_t, normal_hash> first;
    first.reserve(nn);
    for (std::uint32_t i = 0; i < nn; ++i) {
      float f[3] = {float(normal_values[3 * i]), float(normal_values[3 * i + 1]), float(normal_values[3 * i + 2])};
      normal_key k;
      std::memcpy(&k, f, 12);
      // emplace keeps an entry that is already there and returns it. If normals 0 and 5 are equal,
      // both map to 0.
      normal_canon[i] = first.emplace(k, i).first->second;
    }
  }
  // For output vertex v, source[v] is its file vertex and vertex_normal[v] its normal. The first
  // nv entries are the file vertices themselves, used by a face or not; splits are appended, and
  // both vectors must grow together.
  std::vector<std::uint32_t> source(nv), vertex_normal(nv, none);
  std::iota(source.begin(), source.end(), 0u);
  std::vector<std::uint32_t> indices(tris * 3);
  std::unordered_map<std::uint64_t, std::uint32_t> split;
  for (std::size_t t = 0; t < tris; ++t) {
    std::uint32_t f = tri_face[t];
    for (int k = 0; k < 3; ++k) {
      std::uint32_t corner = tri_corner[3 * t + k];
      std::uint32_t p = static_cast<std::uint32_t>(faces[face_start[f] + corner]);
      std::uint32_t v = p;
      if (normals_obj) {
        std::uint32_t n = normal_canon[static_cast<std::uint32_t>(normal_faces[normal_start[f] + corner])];
        // The first normal to reach a file vertex takes that vertex; other normals get vertices of
        // their own.
        if (vertex_normal[p] == none) {
          vertex_normal[p] = n;
        } else if (vertex_normal[p] != n) {
          // The key holds the vertex in its high half and the normal in its low half, and the
          // value is the next free output number. With 8 vertices, if vertex 7 meets normals 2, 5
          // and 5 again, the corners become 7, 8 and 8.
          auto [it, fresh] = split.emplace(std::uint64_t(p) << 32 | n, static_cast<std::uint32_t>(source.size()));
          if (fresh) {
            source.push_back(p);
            vertex_normal.push_back(n);
          }
          v = it->second;
        }
      }
      indices[3 * t + k] = v;
    }
  }
  if (source.size() > 0xFFFFFFF0u) return fail("too many vertices");
  std::uint32_t count = static_cast<std::uint32_t>(source.size());

  vertex_layout layout;
  // Position has to be added first: the row loop copies it to the start of each row without
  // looking up an offset.
  layout.add(vertex_usage::position, 0, vertex_type::float3);
  if (normals_obj) layout.add(vertex_usage::normal, 0, vertex_type::float3);
  if (colors_obj) layout.add(vertex_usage::color, 0, vertex_type::color);
  if (uv_obj) layout.add(vertex_usage::texcoord, 0, vertex_type::float2);
  // A component that is already in the layout keeps its type, so the mesh's own templates go
  // before extras, and earlier extras before later ones.
  for (const auto& e : extras)
    for (const auto& c : e.data.layout().components())
      if (!layout.has(c.usage, c.index)) layout.add(c.usage, c.index, c.type);

  mesh_data mesh(layout, count, static_cast<std::uint32_t>(tris));
  mesh.indices() = std::move(indices);
  // Triangles take the material of the polygon they were cut from.
  for (std::size_t t = 0; t < tris; ++t) mesh.attributes()[t] = face_material[tri_face[t]];
  std::vector<std::uint32_t> base_rep(nv);
  std::iota(base_rep.begin(), base_rep.end(), 0u);
  // A duplication list whose counts do not fit the mesh is ignored without an error, and each
  // vertex then represents itself.
  if (dup_obj) {
    std::uint32_t n;
    auto dup = dup_obj->values("indices");
    if (as_count(dup_obj->values("nIndices"), n) && n == nv && dup.size() == nv &&
        std::all_of(dup.begin(), dup.end(), [nv](double d) { return d < nv; }))
      for (std::uint32_t i = 0; i < nv; ++i) base_rep[i] = static_cast<std::uint32_t>(dup[i]);
  }
  const vertex_component* ncomp = layout.find(vertex_usage::normal);
  const vertex_component* ccomp = layout.find(vertex_usage::color);
  const vertex_component* tcomp = layout.find(vertex_usage::texcoord);
  std::uint8_t* bytes = mesh.vertices().data();
  std::uint32_t stride = layout.stride();
  for (std::uint32_t v = 0; v < count; ++v) {
    std::uint32_t p = source[v];
    std::uint8_t* row = bytes + static_cast<std::size_t>(v) * stride;
    float pos[3] = {float(verts[3 * p]), float(verts[3 * p + 1]), float(verts[3 * p + 2])};
    std::memcpy(row, pos, 12);
    // No normal is copied for a vertex that no face uses, or when the normal component comes from
    // FVFData or DeclData and not from MeshNormals.
    if (ncomp && vertex_normal[v] != none) {
      std::uint32_t n = vertex_normal[v];
      float nrm[3] = {float(normal_values[3 * n]), float(normal_values[3 * n + 1]), float(normal_values[3 * n + 2])};
      std::memcpy(row + ncomp->offset, nrm, 12);
    }
    if (ccomp) std::memcpy(row + ccomp->offset, &colors[p], 4);
    if (tcomp) {
      float uv[2] = {float(uvs[2 * p]), float(uvs[2 * p + 1])};
      std::memcpy(row + tcomp->offset, uv, 8);
    }
    // Read by file vertex p and written to output vertex v, so split vertices get the same extra
    // values as the vertex they came from.
    for (const auto& e : extras)
      for (const auto& c : e.data.layout().components()) {
        float f[4];
        int n = e.data.read(p, c.usage, c.index, f);
        mesh.write(v, c.usage, c.index, f, n);
      }
    // A split vertex shares the representative of its file vertex, as the two have the same
    // position.
    mesh.point_reps()[v] = base_rep[p];
  }
  mesh.materials() = std::move(materials);
  // Needs the attributes set above. The skin step below still goes by source, so it counts on this
  // sort leaving vertex numbers alone.
  mesh.optimize(mesh_opt::attribute_sort);

  if (skin) {
    std::string why;
    // Bones name file vertices, so they are read against nv and extended to the split vertices
    // afterwards.
    if (!read_skin_info(m, nv, *skin, why)) return fail(why);
    // Split vertices take the weights of the vertex they were split from.
    if (count > nv) {
      // Groups the split vertices by file vertex with a counting sort: those of p end up in copies
      // from first[p] up to first[p + 1]. With nv = 3 and new vertices 3, 4, 5 split from 1, 2, 1,
      // first becomes 0 0 2 3 and copies 3 5 4.
      std::vector<std::uint32_t> first(nv + 1, 0);
      for (std::uint32_t v = nv; v < count; ++v) ++first[source[v] + 1];
      for (std::uint32_t p = 0; p < nv; ++p) first[p + 1] += first[p];
      // fill is a moving write position per file vertex. It is a separate copy because first must
      // still give the group bounds afterwards.
      std::vector<std::uint32_t> copies(count - nv), fill(first.begin(), first.end() - 1);
      for (std::uint32_t v = nv; v < count; ++v) copies[fill[source[v]]++] = v;
      for (auto& b : skin->bones) {
        // Taken before the loop, which appends to the same vectors. The appended numbers are nv or
        // more and must not be used to index first.
        std::size_t n = b.vertices.size();
        for (std::size_t i = 0; i < n; ++i) {
          std::uint32_t p = b.vertices[i];
          for (std::uint32_t j = first[p]; j < first[p + 1]; ++j) {
            b.vertices.push_back(copies[j]);
            b.weights.push_back(b.weights[i]);
          }
        }
      }
    }
    // Set even when nothing was split, so that the skin and the mesh agree on the vertex count.
    skin->vertex_count = count;
  }
  out = std::move(mesh);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Whole files

namespace {

// Points into the document without owning the mesh, so the document must outlive the list of
// parts.
struct mesh_part {
  const x_object* mesh;
  mat4 world;
};

// Uses the frame's first own FrameTransformMatrix, filled row by row: value 12 goes to m[3][0]. A
// frame without one, or with other than 16 numbers, gets the identity.
mat4 frame_matrix(const x_object& frame) {
  for (const auto& c : frame.children())
    if (c.owned && c.owned->is("FrameTransformMatrix")) {
      auto v = c.owned->values("frameMatrix");
      if (v.size() != 16) break;
      mat4 m;
      for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(v[i]);
      return m;
    }
  return mat4::identity();
}

// Collects meshes depth first, so parts follow the file's order. A mesh referenced from two frames
// is listed twice, once with each matrix.
void gather(const x_object& frame, const mat4& parent, std::vector<mesh_part>& parts, int depth) {
  // Limits the recursion; frames nested deeper are left out without an error.
  if (depth > 200) return;
  // The frame's own matrix stands on the left, so its transform applies first and its parents'
  // after it.
  mat4 world = frame_matrix(frame) * parent;
  for (const auto& c : frame.children()) {
    const x_object* o = c.object();
    if (!o) continue;
    if (o->is("Mesh")) {
      parts.push_back({o, world});
    } else if (o->is("Frame") && c.owned) {
      gather(*o, world, parts, depth + 1);
    }
  }
}

bool is_identity(const mat4& m) { return m == mat4::identity(); }

}  // namespace

bool load_mesh(const x_document& doc, mesh_data& out, std::string& error) {
  std::vector<mesh_part> parts;
  for (const auto& o : doc.objects) {
    if (o->is("Mesh")) parts.push_back({o.get(), mat4::identity()});
    if (o->is("Frame")) gather(*o, mat4::identity(), parts, 0);
  }
  if (parts.empty()) {
    error = "the file holds no mesh";
    return false;
  }
  // A single mesh that needs no transform goes straight into out, without the copying of a merge.
  if (parts.size() == 1 && is_identity(parts[0].world)) return load_mesh(*parts[0].mesh, out, nullptr, error);

  std::vector<mesh_data> loaded(parts.size());
  // Collects the components of all the parts; where two parts differ in a component's type, the
  // first one's type is kept.
  vertex_layout layout;
  bool any_materials = false;
  std::uint64_t vertices = 0, faces = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!load_mesh(*parts[i].mesh, loaded[i], nullptr, error)) return false;
    for (const auto& c : loaded[i].layout().components())
      if (!layout.has(c.usage, c.index)) layout.add(c.usage, c.index, c.type);
    any_materials |= !loaded[i].materials().empty();
    vertices += loaded[i].vertex_count();
    faces += loaded[i].face_count();
  }
  // The sums are 64-bit, so they cannot wrap before this test and the casts below lose nothing.
  if (vertices > 0xFFFFFFF0u || faces > 0x3FFFFFFFu) {
    error = "the file's meshes are too large together";
    return false;
  }
  mesh_data merged(layout, static_cast<std::uint32_t>(vertices), static_cast<std::uint32_t>(faces));
  std::uint32_t vbase = 0, fbase = 0, mbase = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Brings the part into the common layout, which makes its rows the same size as the merged
    // mesh's and allows the block copy below.
    mesh_data part = loaded[i].clone(layout);
    const mat4& w = parts[i].world;
    for (std::uint32_t v = 0; v < part.vertex_count(); ++v) {
      part.set_position(v, transform_coord(part.position(v), w));
      for (vertex_usage u : {vertex_usage::normal, vertex_usage::tangent, vertex_usage::binormal}) {
        // Asks the layout as loaded, not the clone's, which may have a component that this part's
        // file data never supplied.
        if (!loaded[i].layout().has(u)) continue;
        // Normalised again because a scale in the world matrix changes the vector's length.
        vec3 n = normalize(transform_normal(part.read3(v, u), w));
        part.write(v, u, 0, &n.x, 3);
      }
    }
    std::memcpy(merged.vertices().data() + static_cast<std::size_t>(vbase) * layout.stride(), part.vertices().data(),
                part.vertices().size());
    // Representatives are vertex numbers within the part, so they shift by the same base as the
    // indices.
    for (std::uint32_t v = 0; v < part.vertex_count(); ++v) merged.point_reps()[vbase + v] = part.point_reps()[v] + vbase;
    for (std::uint32_t f = 0; f < part.face_count(); ++f) {
      for (int k = 0; k < 3; ++k) merged.indices()[3 * (fbase + f) + k] = part.indices()[3 * f + k] + vbase;
      merged.attributes()[fbase + f] = part.attributes()[f] + mbase;
    }
    // When no part has materials, none are added and mbase stays 0, so all faces keep the
    // attribute they had.
    if (any_materials) {
      // The faces of a part without materials have attribute 0, so it needs one entry of its own
      // or it would take the next part's. Parts with 2, 0 and 3 materials start at 0, 2 and 3,
      // with 6 in all.
      if (part.materials().empty()) {
        mesh_material grey;
        grey.mat.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        grey.mat.specular = grey.mat.diffuse;
        merged.materials().push_back(grey);
        mbase += 1;
      } else {
        for (auto& m : part.materials()) merged.materials().push_back(m);
        mbase += static_cast<std::uint32_t>(part.materials().size());
      }
    }
    vbase += part.vertex_count();
    fbase += part.face_count();
  }
  // Each part was sorted by itself; the merged mesh needs a table that spans all of them.
  merged.optimize(mesh_opt::attribute_sort);
  out = std::move(merged);
  return true;
}

bool load_mesh_file(const std::string& path, mesh_data& out, std::string& error) {
  // Must live until load_mesh returns, as the parts collected there point into it.
  x_document doc;
  if (!read_x_file(path, doc, error)) return false;
  return load_mesh(doc, out, error);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool write_mesh(const mesh_data& mesh, std::vector<std::uint8_t>& out, std::string& error) {
  // Cleared first, so out is empty after any failure.
  out.clear();
  // Comes before the loops below, which use the mesh's indices and tables without checking them.
  if (!mesh.validate(error)) return false;
  if (mesh.vertex_count() == 0 || mesh.face_count() == 0) {
    error = "an empty mesh cannot be saved";
    return false;
  }
  // The name must be one of the standard templates, as the pointer is dereferenced at once.
  auto T = [](const char* name) -> const x_template& { return *x_standard_template(name); };
  const vertex_layout& l = mesh.layout();
  std::uint32_t nv = mesh.vertex_count(), nf = mesh.face_count();

  std::vector<double> positions(static_cast<std::size_t>(nv) * 3);
  for (std::uint32_t v = 0; v < nv; ++v) {
    vec3 p = mesh.position(v);
    positions[3 * v] = p.x, positions[3 * v + 1] = p.y, positions[3 * v + 2] = p.z;
  }
  // Four numbers per triangle, the corner count and the corners: triangle 5 6 7 is stored as 3 5 6
  // 7.
  std::vector<double> face_list(static_cast<std::size_t>(nf) * 4);
  for (std::uint32_t f = 0; f < nf; ++f) {
    face_list[4 * f] = 3;
    for (int k = 0; k < 3; ++k) face_list[4 * f + 1 + k] = mesh.indices()[3 * f + k];
  }
  x_builder mb(T("Mesh"));
  mb.number(nv).numbers(positions).number(nf).numbers(face_list);

  // Components with a template of their own; the rest go to DeclData.
  std::vector<const vertex_component*> declared;
  for (const auto& c : l.components()) {
    if (c.usage == vertex_usage::position && c.index == 0) continue;
    // These three cases must match the conditions of the blocks below. A component accepted here
    // but not written there would be lost, and the reverse would write it twice. A normal of
    // another type than float3, for example, goes to DeclData.
    bool own = (c.usage == vertex_usage::normal && c.index == 0 && c.type == vertex_type::float3) ||
               (c.usage == vertex_usage::texcoord && c.index == 0 && c.type == vertex_type::float2) ||
               (c.usage == vertex_usage::color && c.index == 0 && c.type == vertex_type::color);
    if (!own) declared.push_back(&c);
  }
  if (const auto* n = l.find(vertex_usage::normal); n && n->type == vertex_type::float3) {
    std::vector<double> normals(static_cast<std::size_t>(nv) * 3);
    for (std::uint32_t v = 0; v < nv; ++v) {
      vec3 x = mesh.read3(v, vertex_usage::normal);
      normals[3 * v] = x.x, normals[3 * v + 1] = x.y, normals[3 * v + 2] = x.z;
    }
    x_builder nb(T("MeshNormals"));
    // Normal v belongs to vertex v, so the mesh's face list also serves as the list of normal
    // faces.
    nb.number(nv).numbers(normals).number(nf).numbers(face_list);
    auto o = nb.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  if (const auto* t = l.find(vertex_usage::texcoord); t && t->type == vertex_type::float2) {
    std::vector<double> uv(static_cast<std::size_t>(nv) * 2);
    for (std::uint32_t v = 0; v < nv; ++v) {
      vec2 x = mesh.texcoord(v);
      uv[2 * v] = x.x, uv[2 * v + 1] = x.y;
    }
    x_builder tb(T("MeshTextureCoords"));
    tb.number(nv).numbers(uv);
    auto o = tb.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  if (const auto* c = l.find(vertex_usage::color); c && c->type == vertex_type::color) {
    std::vector<double> colors(static_cast<std::size_t>(nv) * 5);
    for (std::uint32_t v = 0; v < nv; ++v) {
      float f[4];
      mesh.read(v, vertex_usage::color, 0, f);
      // Five numbers per vertex, its number and then four channels, in the order load_mesh
      // expects.
      colors[5 * v] = v;
      for (int k = 0; k < 4; ++k) colors[5 * v + 1 + k] = f[k];
    }
    x_builder cb(T("MeshVertexColors"));
    cb.number(nv).numbers(colors);
    auto o = cb.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  if (!mesh.materials().empty()) {
    std::uint32_t count = static_cast<std::uint32_t>(mesh.materials().size());
    // Checked before anything is built, because load_mesh would refuse a file in which a face
    // names a missing material.
    for (auto a : mesh.attributes())
      if (a >= count) {
        error = "a face has attribute " + std::to_string(a) + " but there are " + std::to_string(count) + " materials";
        return false;
      }
    x_builder lb(T("MeshMaterialList"));
    lb.number(count).number(nf).numbers(mesh.attributes());
    for (const auto& m : mesh.materials()) {
      const material& d = m.mat;
      x_builder ma(T("Material"));
      // The numbers must follow the order of the template's members. Specular and emissive alpha
      // are not written; read_material sets them to 1.
      ma.number(d.diffuse.r).number(d.diffuse.g).number(d.diffuse.b).number(d.diffuse.a).number(d.power);
      ma.number(d.specular.r).number(d.specular.g).number(d.specular.b);
      ma.number(d.emissive.r).number(d.emissive.g).number(d.emissive.b);
      if (!m.texture_file.empty()) {
        x_builder tf(T("TextureFilename"));
        tf.text(m.texture_file);
        auto o = tf.finish(error);
        if (!o) return false;
        ma.child(std::move(o));
      }
      auto o = ma.finish(error);
      if (!o) return false;
      lb.child(std::move(o));
    }
    auto o = lb.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  if (!declared.empty()) {
    std::vector<double> elements;
    std::uint32_t row = 0;
    for (const auto* c : declared) {
      // The same groups of four that read_decl_data takes, with 0 for the number it does not look
      // at.
      elements.insert(elements.end(), {double(c->type), 0.0, double(c->usage), double(c->index)});
      row += static_cast<std::uint32_t>(vertex_type_size(c->type)) / 4;
    }
    std::vector<double> data;
    data.reserve(static_cast<std::size_t>(nv) * row);
    for (std::uint32_t v = 0; v < nv; ++v)
      for (const auto* c : declared) {
        // The stored bytes go out as 32-bit words, which a double holds exactly, so the components
        // keep their bits whatever their type.
        const std::uint8_t* p = mesh.vertices().data() + static_cast<std::size_t>(v) * l.stride() + c->offset;
        for (int w = 0; w < vertex_type_size(c->type) / 4; ++w) {
          std::uint32_t x;
          std::memcpy(&x, p + 4 * w, 4);
          data.push_back(x);
        }
      }
    x_builder db(T("DeclData"));
    // The word count must be vertices times words per row, or read_decl_data refuses it. A 16-byte
    // and an 8-byte component make 6 words, so 10 vertices need 60.
    db.number(double(declared.size())).numbers(elements).number(double(data.size())).numbers(data);
    auto o = db.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  // The duplication list is written only if some vertex is represented by another; load_mesh takes
  // a missing list to mean that each represents itself.
  bool identity_reps = true;
  for (std::uint32_t v = 0; v < nv; ++v) identity_reps &= mesh.point_reps()[v] == v;
  if (!identity_reps) {
    x_builder vb(T("VertexDuplicationIndices"));
    vb.number(nv).number(nv).numbers(mesh.point_reps());
    auto o = vb.finish(error);
    if (!o) return false;
    mb.child(std::move(o));
  }
  auto mesh_object = mb.finish(error);
  if (!mesh_object) return false;
  // A plain pointer without ownership; mesh_object must stay alive until the encoding is done.
  const x_object* list[] = {mesh_object.get()};
  out = write_x_binary(list);
  if (out.empty()) {
    error = "the mesh could not be encoded";
    return false;
  }
  return true;
}

bool save_mesh(const std::string& path, const mesh_data& mesh, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // The mesh is encoded in full before the path is touched, so one that cannot be written leaves
  // an existing file alone.
  if (!write_mesh(mesh, bytes, error)) return false;
  if (!platform::write_file_atomic(path, std::string(bytes.begin(), bytes.end()))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace gfx
