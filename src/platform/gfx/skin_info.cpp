/*
 * Reads per-bone vertex weights from a parsed mesh object, keeps them in step with vertex
 * reordering, and turns a skinned mesh into one that fixed-function blending can draw. The
 * conversion runs in stages that feed one another: strongest bones per vertex, bones per face,
 * faces packed greedily into groups that share a bone set, then vertices duplicated per group with
 * weights rescaled to its slots. The skin's vertex_count must match the mesh being converted, so a
 * reordered mesh needs remap first. Two software skinning routines pose the source and the
 * converted mesh, so their positions can be compared.
 */
#include "platform/gfx/skin_info.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gfx/xfile.h"

namespace gfx {

// Linear search; with duplicate names the first bone wins, and -1 means no match.
int skin_info::find_bone(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

// Tallies the bone entries that name a vertex and tracks the peak in the same pass. Indices at or
// past vertex_count are skipped to keep the tally in bounds; without bones the result is 0.
std::uint32_t skin_info::max_vertex_influences() const {
  std::vector<std::uint32_t> count(vertex_count, 0);
  std::uint32_t best = 0;
  for (const auto& b : bones)
    for (auto v : b.vertices)
      if (v < vertex_count) best = std::max(best, ++count[v]);
  return best;
}

// Inverts new_to_old, then renumbers the bones through it and drops vertices that no longer exist.
// With 3 vertices and new_to_old {2, 0}, old_to_new becomes {1, none, 0}, so a bone listing {0, 1,
// 2} ends up with {1, 0}.
void skin_info::remap(std::span<const std::uint32_t> new_to_old) {
  constexpr std::uint32_t none = 0xFFFFFFFFu;
  std::vector<std::uint32_t> old_to_new(vertex_count, none);
  for (std::size_t n = 0; n < new_to_old.size(); ++n)
    if (new_to_old[n] < vertex_count) old_to_new[new_to_old[n]] = static_cast<std::uint32_t>(n);
  for (auto& b : bones) {
    // Compacts in place: out never passes i, so no unread entry is overwritten. Vertices and
    // weights move together because they are matched by position.
    std::size_t out = 0;
    for (std::size_t i = 0; i < b.vertices.size(); ++i) {
      std::uint32_t v = b.vertices[i] < vertex_count ? old_to_new[b.vertices[i]] : none;
      if (v == none) continue;
      b.vertices[out] = v;
      b.weights[out] = b.weights[i];
      ++out;
    }
    b.vertices.resize(out);
    b.weights.resize(out);
  }
  // Updated last, since the loops above test old indices against the old count.
  vertex_count = static_cast<std::uint32_t>(new_to_old.size());
}

// Fills a local skin_info and moves it to out only at the end, so out is untouched when false is
// returned.
bool read_skin_info(const x_object& mesh_object, std::uint32_t file_vertex_count, skin_info& out, std::string& error) {
  skin_info s;
  s.vertex_count = file_vertex_count;
  for (const auto& c : mesh_object.children()) {
    const x_object* o = c.object();
    if (!o) continue;
    if (o->is("XSkinMeshHeader")) {
      // The header is optional, and a field without exactly one value leaves its maximum at 0.
      auto a = o->values("nMaxSkinWeightsPerVertex"), b = o->values("nMaxSkinWeightsPerFace");
      if (a.size() == 1) s.header_max_vertex_influences = static_cast<std::uint32_t>(a[0]);
      if (b.size() == 1) s.header_max_face_influences = static_cast<std::uint32_t>(b[0]);
      continue;
    }
    if (!o->is("SkinWeights")) continue;
    const std::string* name = o->text("transformNodeName");
    auto count = o->values("nWeights"), idx = o->values("vertexIndices"), w = o->values("weights"),
         m = o->values("matrixOffset");
    // These size checks let the loops below index m, idx and w without further tests; a zero
    // nWeights with empty lists passes and gives a bone that moves nothing.
    if (!name || count.size() != 1 || idx.size() != count[0] || w.size() != count[0] || m.size() != 16) {
      error = "SkinWeights not laid out as the standard template";
      return false;
    }
    skin_bone b;
    b.name = *name;
    // The 16 values fill the matrix row by row: value 6 lands in row 1, column 2.
    for (int i = 0; i < 16; ++i) b.offset.m[i / 4][i % 4] = static_cast<float>(m[i]);
    b.vertices.reserve(idx.size());
    b.weights.reserve(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) {
      // Checked here because convert_to_blended_mesh uses these indices directly as array
      // positions.
      if (idx[i] >= file_vertex_count) {
        error = "bone '" + b.name + "' weighs vertex " + std::to_string(static_cast<std::uint64_t>(idx[i])) + " of " +
                std::to_string(file_vertex_count);
        return false;
      }
      b.vertices.push_back(static_cast<std::uint32_t>(idx[i]));
      b.weights.push_back(static_cast<float>(w[i]));
    }
    s.bones.push_back(std::move(b));
  }
  out = std::move(s);
  return true;
}

// Scans from the end, so an empty slot between used ones still counts: {3, no_bone, 7, no_bone}
// gives 3.
std::uint32_t used_slots(const bone_combination& c) {
  for (std::size_t i = c.bones.size(); i > 0; --i)
    if (c.bones[i - 1] != no_bone) return static_cast<std::uint32_t>(i);
  return 0;
}

// Tells nothing about the combinations after the one returned. Conversion puts an attribute's
// small groups before its large ones, so the next attribute's small groups can follow.
std::uint32_t software_split(const blended_mesh& mesh, std::uint32_t max_blend_matrices) {
  for (std::size_t g = 0; g < mesh.combinations.size(); ++g)
    if (used_slots(mesh.combinations[g]) > max_blend_matrices) return static_cast<std::uint32_t>(g);
  return static_cast<std::uint32_t>(mesh.combinations.size());
}

namespace {

constexpr int max_influences = 4;  // matrices fixed-function blending can mix

// A vertex's kept bones, strongest first; entries at or past count are uninitialised. of() gives 0
// for a bone that does not move the vertex, which is the weight its slot needs in a combination.
struct influences {
  std::uint32_t bone[max_influences];
  float weight[max_influences];
  int count = 0;
  float of(std::uint32_t b) const {
    for (int i = 0; i < count; ++i)
      if (bone[i] == b) return weight[i];
    return 0;
  }
};

}  // namespace

// Fails with error set when the vertex counts disagree, the skin has no bones or the source does
// not validate. The result is built in locals, so out changes only on success.
bool convert_to_blended_mesh(const mesh_data& source, const skin_info& skin, std::uint32_t max_blend_matrices,
                             blended_mesh& out, std::string& error) {
  std::uint32_t nv = source.vertex_count(), nf = source.face_count();
  if (skin.vertex_count != nv) {
    error = "the skin weighs " + std::to_string(skin.vertex_count) + " vertices, the mesh has " + std::to_string(nv);
    return false;
  }
  if (skin.bones.empty()) {
    error = "the skin has no bones";
    return false;
  }
  if (!source.validate(error)) return false;

  // Each vertex's strongest bones, normalised.
  std::vector<std::vector<std::pair<std::uint32_t, float>>> all(nv);
  for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
    const auto& bone = skin.bones[b];
    for (std::size_t i = 0; i < bone.vertices.size(); ++i) {
      // No range check here: the bones' indices must be below vertex_count, as read_skin_info and
      // remap leave them.
      auto& list = all[bone.vertices[i]];
      // A bone may list a vertex twice; its weights are added so that the bone takes up one of the
      // four places, not two.
      auto it = std::find_if(list.begin(), list.end(), [b](const auto& e) { return e.first == b; });
      if (it != list.end()) {
        it->second += bone.weights[i];
      } else {
        list.emplace_back(b, bone.weights[i]);
      }
    }
  }
  std::vector<influences> infl(nv);
  for (std::uint32_t v = 0; v < nv; ++v) {
    auto& list = all[v];
    // The stable sort keeps the lower bone index first among equal weights, so the choice of four
    // is repeatable.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    auto& in = infl[v];
    float sum = 0;
    for (const auto& [b, w] : list) {
      // The list is in descending order, so the first weight that is not positive ends it.
      if (in.count == max_influences || !(w > 0)) break;
      in.bone[in.count] = b;
      in.weight[in.count] = w;
      sum += w;
      ++in.count;
    }
    // Rescales after the cut to four: 0.5, 0.2, 0.1, 0.1, 0.1 keeps a sum of 0.9, and the first
    // weight becomes about 0.556. An unweighted vertex has count 0, so nothing is divided by zero.
    for (int i = 0; i < in.count; ++i) in.weight[i] /= sum;
  }
  all.clear();

  // The bones of each face, the strongest four when there are more.
  std::vector<std::array<std::uint32_t, max_influences>> face_bones(nf);
  std::vector<int> face_bone_count(nf, 0);
  // Starts at 1 so that a combination has at least one slot even when no vertex is weighted.
  std::uint32_t width = 1;
  for (std::uint32_t f = 0; f < nf; ++f) {
    // Three corners with up to four bones each give at most 12 distinct bones, so the array cannot
    // overflow.
    std::pair<std::uint32_t, float> u[3 * max_influences];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      const auto& in = infl[source.indices()[3 * f + k]];
      for (int i = 0; i < in.count; ++i) {
        int j = 0;
        while (j < n && u[j].first != in.bone[i]) ++j;
        if (j == n) u[n++] = {in.bone[i], 0.0f};
        // A bone's rank in the face is the sum of its weights over the three corners.
        u[j].second += in.weight[i];
      }
    }
    std::stable_sort(u, u + n, [](const auto& a, const auto& b) { return a.second > b.second; });
    n = std::min(n, max_influences);
    for (int i = 0; i < n; ++i) face_bones[f][i] = u[i].first;
    face_bone_count[f] = n;
    width = std::max(width, static_cast<std::uint32_t>(n));
  }
  // With width 4 and 2 blend matrices the cap is 2 and larger faces go to a second pass. A limit
  // of 0, or one at least as large as width, makes the cap equal width and one pass takes all
  // faces.
  std::uint32_t small_cap = max_blend_matrices > 0 && max_blend_matrices < width ? max_blend_matrices : width;

  // Faces by attribute id, in face order within each.
  std::vector<std::uint32_t> order(nf);
  for (std::uint32_t f = 0; f < nf; ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return source.attributes()[a] < source.attributes()[b]; });

  struct group {
    std::uint32_t attribute;
    std::vector<std::uint32_t> bones, faces;
  };
  std::vector<group> groups;
  for (std::size_t start = 0; start < order.size();) {
    std::uint32_t attribute = source.attributes()[order[start]];
    std::size_t end = start;
    while (end < order.size() && source.attributes()[order[end]] == attribute) ++end;
    // Pass 0 groups the faces that fit small_cap, pass 1 the rest up to width, so one large face
    // does not push small ones into a software-drawn group.
    for (int pass = 0; pass < 2; ++pass) {
      std::uint32_t cap = pass == 0 ? small_cap : width;
      if (pass == 1 && small_cap == width) break;
      group cur{attribute, {}, {}};
      for (std::size_t i = start; i < end; ++i) {
        std::uint32_t f = order[i];
        bool small = static_cast<std::uint32_t>(face_bone_count[f]) <= small_cap;
        if (small != (pass == 0)) continue;
        // Tries the face's bones on a copy, so the open group is still intact if they do not fit.
        // At cap 4, group {1, 2, 3} and face {3, 5, 6} would need five bones, so the group is
        // closed and a new one starts with {3, 5, 6}.
        std::vector<std::uint32_t> joined = cur.bones;
        for (int k = 0; k < face_bone_count[f]; ++k)
          if (std::find(joined.begin(), joined.end(), face_bones[f][k]) == joined.end()) joined.push_back(face_bones[f][k]);
        // The open group cannot be empty here: a single face fits the cap of its pass, so overflow
        // needs an earlier face.
        if (joined.size() > cap) {
          groups.push_back(std::move(cur));
          cur = group{attribute, {}, {}};
          joined.assign(face_bones[f].begin(), face_bones[f].begin() + face_bone_count[f]);
        }
        cur.bones = std::move(joined);
        cur.faces.push_back(f);
      }
      if (!cur.faces.empty()) groups.push_back(std::move(cur));
    }
    start = end;
  }

  // The blended layout: position, the stored weights, then the source's other components.
  vertex_layout layout;
  layout.add(vertex_usage::position, 0, vertex_type::float3);
  // One weight fewer than width is stored, so width 2 takes the enum's value 0. The cast relies on
  // vertex_type starting with the one, two and three float types in that order.
  if (width > 1) layout.add(vertex_usage::blend_weight, 0, static_cast<vertex_type>(width - 2));
  for (const auto& c : source.layout().components())
    if (c.usage != vertex_usage::position && c.usage != vertex_usage::blend_weight &&
        c.usage != vertex_usage::blend_indices)
      layout.add(c.usage, c.index, c.type);

  std::vector<std::uint32_t> copy_of, src_of;  // new vertices: the source vertex
  // stamp[v] holds the last group that copied vertex v, and local[v] is valid only while that is
  // the current group. This avoids clearing both arrays per group. A vertex shared by two groups
  // is copied twice, since its weights depend on the group's slots.
  std::vector<std::uint32_t> stamp(nv, 0xFFFFFFFFu), local(nv, 0);
  std::vector<std::uint32_t> indices;
  indices.reserve(static_cast<std::size_t>(nf) * 3);
  std::vector<bone_combination> combos;
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    const group& gr = groups[g];
    bone_combination c;
    c.attribute_id = gr.attribute;
    c.face_start = static_cast<std::uint32_t>(indices.size() / 3);
    c.face_count = static_cast<std::uint32_t>(gr.faces.size());
    c.vertex_start = static_cast<std::uint32_t>(src_of.size());
    c.bones.assign(width, no_bone);
    std::copy(gr.bones.begin(), gr.bones.end(), c.bones.begin());
    for (std::uint32_t f : gr.faces)
      for (int k = 0; k < 3; ++k) {
        std::uint32_t v = source.indices()[3 * f + k];
        if (stamp[v] != g) {
          stamp[v] = g;
          local[v] = static_cast<std::uint32_t>(src_of.size());
          src_of.push_back(v);
        }
        indices.push_back(local[v]);
      }
    c.vertex_count = static_cast<std::uint32_t>(src_of.size()) - c.vertex_start;
    combos.push_back(std::move(c));
  }

  std::uint32_t count = static_cast<std::uint32_t>(src_of.size());
  mesh_data mesh(layout, count, nf);
  mesh.indices() = std::move(indices);
  mesh.materials() = source.materials();
  mesh.set_32bit_indices(source.uses_32bit_indices());
  std::vector<std::uint32_t> first_copy(nv, 0xFFFFFFFFu);
  // Keeps the lowest new index of a source vertex; source vertices used by no face stay at the
  // marker value.
  for (std::uint32_t n = 0; n < count; ++n)
    if (first_copy[src_of[n]] == 0xFFFFFFFFu) first_copy[src_of[n]] = n;
  for (std::uint32_t g = 0; g < combos.size(); ++g) {
    const auto& c = combos[g];
    // Faces now carry the combination index; the source's attribute id survives in attribute_id.
    for (std::uint32_t f = c.face_start; f < c.face_start + c.face_count; ++f) mesh.attributes()[f] = g;
    std::uint32_t slots = used_slots(c);
    for (std::uint32_t n = c.vertex_start; n < c.vertex_start + c.vertex_count; ++n) {
      std::uint32_t v = src_of[n];
      std::memcpy(mesh.vertices().data() + static_cast<std::size_t>(n) * layout.stride(),
                  source.vertices().data() + static_cast<std::size_t>(v) * source.stride(), 12);
      for (const auto& comp : layout.components()) {
        if (comp.usage == vertex_usage::position || comp.usage == vertex_usage::blend_weight) continue;
        // Always found, because the components that reach this point were added from the source's
        // own layout.
        const vertex_component* from = source.layout().find(comp.usage, comp.index);
        std::memcpy(mesh.vertices().data() + static_cast<std::size_t>(n) * layout.stride() + comp.offset,
                    source.vertices().data() + static_cast<std::size_t>(v) * source.stride() + from->offset,
                    static_cast<std::size_t>(vertex_type_size(comp.type)));
      }
      if (width > 1) {
        float w[max_influences] = {0, 0, 0, 0};
        float sum = 0;
        // Rescales over the bones this combination holds, as a face may have dropped some. A
        // vertex weighted 0.6 and 0.4 whose second bone was dropped sums to 0.6, and the first
        // weight becomes 1.
        for (std::uint32_t s = 0; s < slots; ++s) sum += infl[v].of(c.bones[s]);
        for (std::uint32_t s = 0; s < slots && s + 1 < width; ++s) w[s] = sum > 0 ? infl[v].of(c.bones[s]) / sum : 0;
        mesh.write(n, vertex_usage::blend_weight, 0, w, static_cast<int>(width - 1));
      }
      // Points at the first copy of the source's representative, so copies in different groups
      // still count as one point. If no face uses the representative, the vertex represents
      // itself.
      std::uint32_t rep = first_copy[source.point_reps()[v]];
      mesh.point_reps()[n] = rep == 0xFFFFFFFFu ? n : rep;
    }
  }
  mesh.attribute_table().clear();
  for (std::uint32_t g = 0; g < combos.size(); ++g)
    mesh.attribute_table().push_back(
        {g, combos[g].face_start, combos[g].face_count, combos[g].vertex_start, combos[g].vertex_count});

  out.mesh = std::move(mesh);
  out.influence_count = width;
  out.combinations = std::move(combos);
  return true;
}

// Uses the skin's weights as they are, neither cut to four nor normalised. Bones without a
// transform are ignored, and a vertex whose weights total 0 keeps its source position.
std::vector<vec3> skin_positions(const mesh_data& source, const skin_info& skin, std::span<const mat4> bone_transforms) {
  std::uint32_t nv = source.vertex_count();
  std::vector<vec3> out(nv, vec3{0, 0, 0});
  std::vector<float> total(nv, 0);
  for (std::size_t b = 0; b < skin.bones.size() && b < bone_transforms.size(); ++b) {
    const auto& bone = skin.bones[b];
    for (std::size_t i = 0; i < bone.vertices.size(); ++i) {
      std::uint32_t v = bone.vertices[i];
      if (v >= nv) continue;
      out[v] += transform_coord(source.position(v), bone_transforms[b]) * bone.weights[i];
      total[v] += bone.weights[i];
    }
  }
  for (std::uint32_t v = 0; v < nv; ++v)
    if (total[v] == 0) out[v] = source.position(v);
  return out;
}

// Vertices of a combination with no bones keep their unposed position.
std::vector<vec3> blend_positions(const blended_mesh& m, std::span<const mat4> bone_transforms) {
  std::uint32_t nv = m.mesh.vertex_count();
  std::vector<vec3> out(nv);
  for (std::uint32_t v = 0; v < nv; ++v) out[v] = m.mesh.position(v);
  for (const auto& c : m.combinations) {
    std::uint32_t slots = used_slots(c);
    if (slots == 0) continue;
    std::uint32_t last = slots - 1;
    for (std::uint32_t v = c.vertex_start; v < c.vertex_start + c.vertex_count; ++v) {
      float w[4] = {0, 0, 0, 0};
      m.mesh.read(v, vertex_usage::blend_weight, 0, w);
      vec3 p = m.mesh.position(v), sum{0, 0, 0};
      // What remains for the last used slot: with three slots and stored weights 0.5 and 0.3 it
      // gets 0.2.
      float implied = 1;
      for (std::uint32_t s = 0; s <= last; ++s) {
        float weight = s < last ? w[s] : implied;
        // Subtracted before the bone test, so a slot skipped for want of a transform does not hand
        // its share to the last one.
        if (s < last) implied -= w[s];
        std::uint32_t b = c.bones[s];
        if (b == no_bone || b >= bone_transforms.size()) continue;
        sum += transform_coord(p, bone_transforms[b]) * weight;
      }
      out[v] = sum;
    }
  }
  return out;
}

}  // namespace gfx
