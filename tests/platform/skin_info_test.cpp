/*
 * Tests reading bone weights from X files and converting a skinned mesh into a blended one, whose
 * faces are grouped by the bones they need. The reading tests load a mesh with its skin and check
 * that weights follow vertices that are split or reordered. The blending tests build triangles
 * with known bone sets, convert them, and compare the groups with expected ones. Positions are
 * checked by posing the same bones twice, once through the skin and once through the blended mesh,
 * and matching vertices by position.
 */
#include "platform/gfx/skin_info.h"

#include <gtest/gtest.h>

#include "platform/gfx/device.h"
#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"
#include "support/x_encode.h"

using gfx::blended_mesh;
using gfx::mesh_data;
using gfx::skin_info;
using gfx::vertex_layout;
using gfx::vertex_type;
using gfx::vertex_usage;

namespace {

void expect_near(const vec3& a, const vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The result refers into doc, so the document has to outlive it.
const gfx::x_object& strip_mesh(const gfx::x_document& doc) {
  const gfx::x_object* m = doc.find("Strip");
  EXPECT_NE(m, nullptr);
  return *m;
}

// Separate triangles, each moved by the bones listed for it (equal weights on every vertex),
// so that the bone sets of the faces are known exactly.
struct skinned {
  mesh_data mesh;
  skin_info skin;
};

// Builds one triangle per entry of face_bones, with three vertices of its own, so no vertex is
// shared and a face's bone set is exactly its entry. Bone numbers must be below bone_count, and
// attributes is either empty or holds one id per face.
skinned triangles(const std::vector<std::vector<std::uint32_t>>& face_bones, std::uint32_t bone_count,
                  const std::vector<std::uint32_t>& attributes = {}) {
  vertex_layout l;
  l.add(vertex_usage::position, 0, vertex_type::float3).add(vertex_usage::normal, 0, vertex_type::float3);
  std::uint32_t faces = static_cast<std::uint32_t>(face_bones.size());
  skinned s{mesh_data(l, faces * 3, faces), {}};
  s.skin.vertex_count = faces * 3;
  s.skin.bones.resize(bone_count);
  for (std::uint32_t b = 0; b < bone_count; ++b) {
    s.skin.bones[b].name = "bone" + std::to_string(b);
    // The offset takes x = b to the bone's origin; pose() later turns the bone there and moves it
    // back out by b.
    s.skin.bones[b].offset = mat4::translation(-static_cast<float>(b), 0, 0);
  }
  for (std::uint32_t f = 0; f < faces; ++f) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      std::uint32_t v = 3 * f + k;
      // Corner k of face f has x = f + 0.3k, so face 1 has 1, 1.3 and 1.6. No two vertices share
      // an x, which sources() relies on.
      s.mesh.set_position(v, {static_cast<float>(f) + 0.3f * k, static_cast<float>(k == 2), 0.1f * k});
      vec3 n{0, 0, -1};
      s.mesh.write(v, vertex_usage::normal, 0, &n.x, 3);
      s.mesh.indices()[v] = v;
      // Uneven weights: the first bone of the face weighs more.
      const auto& bones = face_bones[f];
      float total = 0;
      // Sums the raw weights first so that each vertex's weights add up to 1. With two bones,
      // corner 0 has 2 + 1 = 3, giving 2/3 and 1/3; corner 2 has 2.2 + 1.2 = 3.4, giving about
      // 0.65 and 0.35.
      for (std::size_t i = 0; i < bones.size(); ++i) total += 1.0f + (i == 0 ? 1.0f : 0.0f) + 0.1f * k;
      for (std::size_t i = 0; i < bones.size(); ++i) {
        s.skin.bones[bones[i]].vertices.push_back(v);
        s.skin.bones[bones[i]].weights.push_back((1.0f + (i == 0 ? 1.0f : 0.0f) + 0.1f * k) / total);
      }
    }
    if (!attributes.empty()) s.mesh.attributes()[f] = attributes[f];
  }
  // Weights are keyed by vertex number and are not remapped after this sort, so it must leave the
  // vertex numbering alone.
  s.mesh.optimize(gfx::mesh_opt::attribute_sort);
  return s;
}

// The source vertex each blended vertex copies (positions are unique in these meshes).
std::vector<std::uint32_t> sources(const blended_mesh& b, const mesh_data& source) {
  // Vertices without a match keep this marker. The comparison is exact, which works because
  // conversion copies positions and does not recompute them.
  std::vector<std::uint32_t> out(b.mesh.vertex_count(), 0xFFFFFFFFu);
  for (std::uint32_t v = 0; v < b.mesh.vertex_count(); ++v)
    for (std::uint32_t w = 0; w < source.vertex_count(); ++w)
      if (source.position(w) == b.mesh.position(v)) out[v] = w;
  return out;
}

// Gives each bone a different turn and shift, so a weight tied to the wrong bone shows up as a
// wrong position. Bone 0 gets the identity.
std::vector<mat4> pose(std::uint32_t bones) {
  std::vector<mat4> m;
  for (std::uint32_t b = 0; b < bones; ++b)
    m.push_back(mat4::rotation_y(0.3f * b) * mat4::translation(static_cast<float>(b), 0.5f * b, -0.25f * b));
  return m;
}

}  // namespace

TEST(skin_read, bones_follow_split_vertices) {
  gfx::x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(xtest::read_fixture("skinned.x"), doc, error)) << error;
  mesh_data mesh;
  skin_info skin;
  ASSERT_TRUE(gfx::load_mesh(strip_mesh(doc), mesh, &skin, error)) << error;
  // Vertices 2 and 3 sit on both quads with different normals: one copy each more.
  ASSERT_EQ(mesh.vertex_count(), 8u);
  EXPECT_EQ(skin.vertex_count, 8u);
  ASSERT_EQ(skin.bones.size(), 2u);
  EXPECT_EQ(skin.bones[0].name, "Root");
  EXPECT_EQ(skin.bones[1].name, "Tip");
  EXPECT_EQ(skin.find_bone("Tip"), 1);
  // Bone names are matched with case, and -1 means not found.
  EXPECT_EQ(skin.find_bone("tip"), -1);
  EXPECT_EQ(skin.bones[1].offset, mat4::translation(-1, 0, 0));
  EXPECT_EQ(skin.header_max_vertex_influences, 2u);
  EXPECT_EQ(skin.header_max_face_influences, 4u);
  // Counted from the weights themselves, unlike the two header values above, which are checked
  // separately.
  EXPECT_EQ(skin.max_vertex_influences(), 2u);
  for (std::uint32_t v = 6; v < 8; ++v) {
    std::uint32_t from = mesh.point_reps()[v];
    EXPECT_TRUE(from == 2 || from == 3);
    for (const auto& b : skin.bones) {
      // Starting from 0 makes a vertex that is absent from a bone's list fail the 0.5 checks.
      float w_copy = 0, w_from = 0;
      for (std::size_t i = 0; i < b.vertices.size(); ++i) {
        if (b.vertices[i] == v) w_copy = b.weights[i];
        if (b.vertices[i] == from) w_from = b.weights[i];
      }
      EXPECT_EQ(w_copy, 0.5f);
      EXPECT_EQ(w_from, 0.5f);
    }
  }
  // Reordering the vertices carries the weights along.
  std::vector<std::uint32_t> remap;
  mesh_data moved = mesh;
  moved.optimize(gfx::mesh_opt::vertex_order, nullptr, &remap);
  skin_info moved_skin = skin;
  // The skin must get the same remap as the mesh. Entry n names the old vertex now at n, hence
  // a[remap[n]] below.
  moved_skin.remap(remap);
  auto m = pose(2);
  auto a = gfx::skin_positions(mesh, skin, m), b = gfx::skin_positions(moved, moved_skin, m);
  for (std::uint32_t n = 0; n < moved.vertex_count(); ++n) expect_near(b[n], a[remap[n]]);
}

TEST(skin_read, a_weight_for_a_missing_vertex_is_an_error) {
  gfx::x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(xtest::bytes_of(R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  SkinWeights { "Bone"; 2; 0,3; 0.5,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }
)"),
                          doc, error));
  mesh_data mesh;
  skin_info skin;
  // The text parses, but the mesh has only vertices 0 to 2, so the bad index is caught when the
  // weights are tied to the mesh.
  EXPECT_FALSE(gfx::load_mesh(*doc.objects[0], mesh, &skin, error));
  EXPECT_NE(error.find("weighs vertex 3"), std::string::npos) << error;
}

TEST(skin_blend, combinations_against_the_blend_matrix_limit) {
  // Faces moved by bones {0}, {1, 2} and {1, 2, 3}.
  struct split_case {
    std::uint32_t limit;
    std::vector<std::vector<std::uint32_t>> combinations;  // bone slots in use
    // Expected index of the first combination that needs more matrices than the device has, or the
    // number of combinations when all fit.
    std::uint32_t software_split;
  };
  const split_case cases[] = {
      // Without a limit faces pack up to three bones; a two-matrix device draws none of them.
      {0, {{0, 1, 2}, {1, 2, 3}}, 0},
      // Grouped within two bones where they fit; only the three-bone face is left for software.
      {2, {{0}, {1, 2}, {1, 2, 3}}, 2},
      {4, {{0, 1, 2}, {1, 2, 3}}, 2},
  };
  // The widest face uses three bones, so there are three slots. Bones {0} and {1, 2} fill them
  // together; adding bone 3 would need a fourth, so the last face starts a new group.
  skinned s = triangles({{0}, {1, 2}, {1, 2, 3}}, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    blended_mesh b;
    std::string error;
    ASSERT_TRUE(gfx::convert_to_blended_mesh(s.mesh, s.skin, c.limit, b, error)) << error;
    EXPECT_EQ(b.influence_count, 3u);
    ASSERT_EQ(b.combinations.size(), c.combinations.size());
    for (std::size_t g = 0; g < b.combinations.size(); ++g) {
      const auto& comb = b.combinations[g];
      ASSERT_EQ(comb.bones.size(), 3u);
      // Used slots come first and the rest hold no_bone, so the leading part is the whole bone
      // set.
      std::vector<std::uint32_t> used(comb.bones.begin(), comb.bones.begin() + gfx::used_slots(comb));
      EXPECT_EQ(used, c.combinations[g]);
      for (std::size_t k = used.size(); k < 3; ++k) EXPECT_EQ(comb.bones[k], gfx::no_bone);
    }
    EXPECT_EQ(gfx::software_split(b, c.limit ? c.limit : 2), c.software_split);
    // Two weights stored a vertex, the third implied.
    EXPECT_EQ(b.mesh.fvf(), gfx::fvf::xyzb2 | gfx::fvf::normal);
    // Blending with the implied last weight poses the mesh as skinning it directly does.
    auto m = pose(4);
    auto direct = gfx::skin_positions(s.mesh, s.skin, m);
    auto blended = gfx::blend_positions(b, m);
    auto from = sources(b, s.mesh);
    for (std::uint32_t v = 0; v < b.mesh.vertex_count(); ++v) {
      ASSERT_NE(from[v], 0xFFFFFFFFu);
      expect_near(blended[v], direct[from[v]], 1e-3f);
    }
  }
}

TEST(skin_blend, blended_mesh_keeps_faces_materials_and_subsets) {
  // Two attribute ids: combinations never mix them, and each combination is one subset.
  skinned s = triangles({{0, 1}, {2}, {0, 1}, {3}}, 4, {1, 0, 1, 0});
  blended_mesh b;
  std::string error;
  ASSERT_TRUE(gfx::convert_to_blended_mesh(s.mesh, s.skin, 4, b, error)) << error;
  ASSERT_EQ(b.combinations.size(), 2u);
  EXPECT_EQ(b.combinations[0].attribute_id, 0u);
  EXPECT_EQ(b.combinations[1].attribute_id, 1u);
  EXPECT_EQ(b.mesh.face_count(), 4u);
  ASSERT_EQ(b.mesh.attribute_table().size(), 2u);
  for (std::uint32_t g = 0; g < 2; ++g) {
    const auto& r = b.mesh.attribute_table()[g];
    const auto& c = b.combinations[g];
    EXPECT_EQ(r.attribute_id, g);
    EXPECT_EQ(r.face_start, c.face_start);
    EXPECT_EQ(r.face_count, c.face_count);
    // Starts and counts are in faces, with three indices each. The vertices used must stay inside
    // the combination's own vertex range.
    for (std::uint32_t f = c.face_start; f < c.face_start + c.face_count; ++f)
      for (int k = 0; k < 3; ++k) {
        std::uint32_t v = b.mesh.indices()[3 * f + k];
        EXPECT_GE(v, c.vertex_start);
        EXPECT_LT(v, c.vertex_start + c.vertex_count);
      }
  }
  std::string why;
  EXPECT_TRUE(b.mesh.validate(why)) << why;
  // Normals come along.
  EXPECT_EQ(b.mesh.read3(0, vertex_usage::normal), (vec3{0, 0, -1}));
  auto m = pose(4);
  auto direct = gfx::skin_positions(s.mesh, s.skin, m);
  auto blended = gfx::blend_positions(b, m);
  auto from = sources(b, s.mesh);
  for (std::uint32_t v = 0; v < b.mesh.vertex_count(); ++v) expect_near(blended[v], direct[from[v]], 1e-3f);
}

TEST(skin_blend, many_bones_are_cut_to_four) {
  // One face moved by six bones: four slots, the weakest bones dropped and the rest renormalised.
  skinned s = triangles({{0, 1, 2, 3, 4, 5}, {5}}, 6);
  blended_mesh b;
  std::string error;
  // Even with no limit given, a vertex keeps at most four bones. At corner 0 bone 0 weighs 2/7 and
  // the others 1/7; the four kept sum to 5/7, so they become 0.4 and three times 0.2.
  ASSERT_TRUE(gfx::convert_to_blended_mesh(s.mesh, s.skin, 0, b, error)) << error;
  EXPECT_EQ(b.influence_count, 4u);
  for (const auto& c : b.combinations) EXPECT_LE(gfx::used_slots(c), 4u);
  for (std::uint32_t v = 0; v < b.mesh.vertex_count(); ++v) {
    float w[4] = {0, 0, 0, 0};
    ASSERT_EQ(b.mesh.read(v, vertex_usage::blend_weight, 0, w), 3);
    // The fourth weight is 1 minus these three, so a larger sum would make it negative.
    EXPECT_LE(w[0] + w[1] + w[2], 1.0f + 1e-5f);
    for (float x : w) EXPECT_GE(x, 0.0f);
  }
}

TEST(skin_blend, bad_input_is_an_error) {
  skinned s = triangles({{0}}, 1);
  blended_mesh b;
  std::string error;
  skin_info wrong = s.skin;
  wrong.vertex_count = 7;
  EXPECT_FALSE(gfx::convert_to_blended_mesh(s.mesh, wrong, 0, b, error));
  EXPECT_NE(error.find("weighs 7 vertices"), std::string::npos) << error;
  skin_info none;
  // The vertex count matches this time, so the failure comes from having no bones.
  none.vertex_count = s.mesh.vertex_count();
  EXPECT_FALSE(gfx::convert_to_blended_mesh(s.mesh, none, 0, b, error));
  // One bone only: no weights are stored, the one matrix moves everything.
  ASSERT_TRUE(gfx::convert_to_blended_mesh(s.mesh, s.skin, 0, b, error)) << error;
  EXPECT_EQ(b.influence_count, 1u);
  EXPECT_EQ(b.mesh.fvf(), gfx::fvf::xyz | gfx::fvf::normal);
}
