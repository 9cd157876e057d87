/*
 * Exercises vertex layouts, the X file loader and writer, and the geometry operations of
 * mesh_data. Inline text or fixture bytes are parsed into an x_document and then turned into a
 * mesh, while make_mesh skips the file and fills a mesh directly. Results are compared with values
 * worked out by hand, with the geometry itself, or with a second mesh through expect_same_mesh.
 * Tests share no mesh: cube() loads the fixture again on each call, so a test may edit its copy
 * freely.
 */
#include "platform/gfx/mesh_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"
#include "support/temp_tree.h"
#include "support/x_encode.h"

using gfx::mesh_data;
using gfx::vertex_layout;
using gfx::vertex_type;
using gfx::vertex_usage;

namespace {

namespace fvf = gfx::fvf;
constexpr std::uint32_t fvf_xyz = fvf::xyz, fvf_xyzb3 = fvf::xyzb3, fvf_normal = fvf::normal,
                        fvf_diffuse = fvf::diffuse, fvf_specular = fvf::specular, fvf_tex1 = fvf::tex1,
                        fvf_tex2 = fvf::tex2, fvf_lastbeta_ubyte4 = fvf::lastbeta_ubyte4;
constexpr std::uint32_t fvf_tex_size3(int set) { return fvf::texcoord_size3(set); }

void expect_near(const vec3& a, const vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Parsing and mesh building report through the same error string, so a caller that expects failure
// sees the message of whichever stage stopped first.
bool load_text(std::string_view text, mesh_data& mesh, std::string& error) {
  gfx::x_document doc;
  if (!gfx::read_x(xtest::bytes_of(text), doc, error)) return false;
  return gfx::load_mesh(doc, mesh, error);
}

// The checks are EXPECT rather than ASSERT because ASSERT needs a function returning void. After a
// failure the mesh is still returned, so later checks in the caller may fail as well.
mesh_data load_bytes(const std::vector<std::uint8_t>& bytes) {
  gfx::x_document doc;
  std::string error;
  mesh_data mesh;
  EXPECT_TRUE(gfx::read_x(bytes, doc, error)) << error;
  EXPECT_TRUE(gfx::load_mesh(doc, mesh, error)) << error;
  return mesh;
}

mesh_data cube() { return load_bytes(xtest::read_fixture("cube.x")); }

// Vertices are compared as stored, without a tolerance, so this suits only meshes that should
// match exactly.
void expect_same_mesh(const mesh_data& a, const mesh_data& b) {
  EXPECT_TRUE(a.layout() == b.layout());
  EXPECT_EQ(a.vertex_count(), b.vertex_count());
  EXPECT_EQ(a.vertices(), b.vertices());
  EXPECT_EQ(a.indices(), b.indices());
  EXPECT_EQ(a.attributes(), b.attributes());
  EXPECT_EQ(a.attribute_table(), b.attribute_table());
  EXPECT_EQ(a.point_reps(), b.point_reps());
  // Stops before the loop can index past the end of b's materials. ASSERT leaves only this helper;
  // the calling test goes on.
  ASSERT_EQ(a.materials().size(), b.materials().size());
  for (std::size_t i = 0; i < a.materials().size(); ++i) {
    const auto &x = a.materials()[i], &y = b.materials()[i];
    EXPECT_EQ(x.texture_file, y.texture_file);
    EXPECT_TRUE(x.mat.diffuse == y.mat.diffuse && x.mat.specular == y.mat.specular &&
                x.mat.emissive == y.mat.emissive && x.mat.power == y.mat.power)
        << "material " << i;
  }
}

// The sign follows the winding. Corners (0,0,0), (0,1,0), (1,1,0) give (0,1,0) x (1,1,0) =
// (0,0,-1); swapping the last two corners would give (0,0,1).
vec3 face_normal(const mesh_data& m, std::uint32_t f) {
  const auto* i = &m.indices()[3 * f];
  return normalize(cross(m.position(i[1]) - m.position(i[0]), m.position(i[2]) - m.position(i[0])));
}

// A mesh from positions and triangles, with normals and texture coordinates.
mesh_data make_mesh(const std::vector<vec3>& positions, const std::vector<std::uint32_t>& indices,
                    const std::vector<vec2>& uv = {}) {
  // The components are packed in this order: 12 + 12 + 8 + 12 + 12 = 56 bytes a vertex. Only
  // positions and, if given, texture coordinates are written here; a test that needs normals must
  // write them itself.
  vertex_layout l;
  l.add(vertex_usage::position, 0, vertex_type::float3).add(vertex_usage::normal, 0, vertex_type::float3);
  l.add(vertex_usage::texcoord, 0, vertex_type::float2).add(vertex_usage::tangent, 0, vertex_type::float3);
  l.add(vertex_usage::binormal, 0, vertex_type::float3);
  mesh_data m(l, static_cast<std::uint32_t>(positions.size()), static_cast<std::uint32_t>(indices.size() / 3));
  for (std::uint32_t v = 0; v < positions.size(); ++v) {
    m.set_position(v, positions[v]);
    // A non-empty uv needs an entry for every position. The two floats are read starting at x, so
    // y must follow it directly.
    if (!uv.empty()) m.write(v, vertex_usage::texcoord, 0, &uv[v].x, 2);
  }
  m.indices() = indices;
  // Must come after the indices are set, since each range in the table records the vertices its
  // faces use as well as the faces.
  m.rebuild_attribute_table();
  return m;
}

}  // namespace

TEST(vertex_layout, fvf_codes_convert_both_ways) {
  struct code_case {
    std::uint32_t fvf;
    std::uint32_t stride;
  };
  // The strides add up by component. The third is 12 for position, 12 for three weights, 12 for
  // the normal and 8 for texture coordinates, 44 in all. In the fourth, the last weight's four
  // bytes hold packed indices, so the size of that block stays 12. In the fifth, two colours take
  // 4 each, set 0 keeps two floats and set 1 has three: 12 + 4 + 4 + 8 + 12 = 40.
  const code_case cases[] = {
      {fvf_xyz, 12},
      {fvf_xyz | fvf_normal | fvf_tex1, 32},
      {fvf_xyzb3 | fvf_normal | fvf_tex1, 44},
      {fvf_xyzb3 | fvf_lastbeta_ubyte4 | fvf_normal, 36},
      {fvf_xyz | fvf_diffuse | fvf_specular | fvf_tex2 | fvf_tex_size3(1), 40},
  };
  for (const auto& c : cases) {
    vertex_layout l = vertex_layout::from_fvf(c.fvf);
    EXPECT_EQ(l.stride(), c.stride) << std::hex << c.fvf;
    EXPECT_EQ(l.fvf(), c.fvf);
  }
  EXPECT_TRUE(vertex_layout::from_fvf(fvf::xyzrhw).empty());  // pre-transformed
  // The position ends at byte 12 but the normal starts at 16. A layout holds only packed elements,
  // so the four spare bytes make the whole declaration refused, which shows as an empty layout.
  const gfx::vertex_element gap[] = {{0, 0, gfx::decl_type::float3, 0, gfx::decl_usage::position, 0},
                                     {0, 16, gfx::decl_type::float3, 0, gfx::decl_usage::normal, 0}};
  EXPECT_TRUE(vertex_layout::from_elements(gap).empty());
  EXPECT_TRUE(vertex_layout::from_fvf(fvf_xyz | 0x900).empty());  // nine texture sets
  vertex_layout with_tangent = vertex_layout::from_fvf(fvf_xyz | fvf_normal | fvf_tex1);
  with_tangent.add(vertex_usage::tangent, 0, vertex_type::float3);
  // An FVF code has no bit for a tangent, so fvf() answers 0 instead of a code that leaves the
  // component out.
  EXPECT_EQ(with_tangent.fvf(), 0u);
  // An FVF code says which components are present but not their order, which is fixed with the
  // normal before texture coordinates. The same three components in another order therefore have
  // no code.
  vertex_layout out_of_order;
  out_of_order.add(vertex_usage::position, 0, vertex_type::float3).add(vertex_usage::texcoord, 0, vertex_type::float2);
  out_of_order.add(vertex_usage::normal, 0, vertex_type::float3);
  EXPECT_EQ(out_of_order.fvf(), 0u);
}

TEST(mesh_load, cube_splits_vertices_where_normals_differ) {
  mesh_data m = cube();
  EXPECT_EQ(m.fvf(), fvf_xyz | fvf_normal | fvf_tex1);
  // Each corner meets three faces with three normals: three vertices a corner.
  EXPECT_EQ(m.vertex_count(), 24u);
  EXPECT_EQ(m.face_count(), 12u);
  std::string error;
  EXPECT_TRUE(m.validate(error)) << error;
  // This also ties the winding to the stored normals: a loader that reversed the corners would
  // fail with every normal negated.
  for (std::uint32_t f = 0; f < m.face_count(); ++f)
    for (int k = 0; k < 3; ++k) expect_near(m.read3(m.indices()[3 * f + k], vertex_usage::normal), face_normal(m, f));
  // Copies keep the file's vertex as their point representative, and its texture coordinates.
  for (std::uint32_t v = 0; v < m.vertex_count(); ++v) {
    // The file's eight corners keep their numbers 0 to 7 and the copies are added after them, so a
    // representative is always below 8.
    std::uint32_t rep = m.point_reps()[v];
    EXPECT_LT(rep, 8u);
    EXPECT_EQ(m.position(v), m.position(rep));
    EXPECT_EQ(m.texcoord(v), m.texcoord(rep));
  }
  expect_near(m.position(6), {1, 1, 1});
  EXPECT_EQ(m.texcoord(6), (vec2{1, 0}));
  EXPECT_FALSE(m.uses_32bit_indices());
  // 36 indices of two bytes each, 72 bytes, as 24 vertices fit in 16-bit indices.
  EXPECT_EQ(m.index_bytes().size(), 12u * 3 * 2);
}

TEST(mesh_load, cube_materials_and_subsets) {
  mesh_data m = cube();
  ASSERT_EQ(m.materials().size(), 2u);
  const auto& paint = m.materials()[0];
  EXPECT_EQ(paint.mat.diffuse, (color_value{0.8f, 0.2f, 0.2f, 1.0f}));
  EXPECT_EQ(paint.mat.power, 20.0f);
  // The file gives specular and emissive colours as three values, so their alpha of 1 is filled in
  // while loading.
  EXPECT_EQ(paint.mat.specular, (color_value{1, 1, 1, 1}));
  EXPECT_EQ(paint.mat.emissive, (color_value{0, 0, 0, 1}));
  EXPECT_EQ(paint.texture_file, "");
  EXPECT_EQ(m.materials()[1].mat.diffuse.a, 0.5f);
  EXPECT_EQ(m.materials()[1].texture_file, "deck.bmp");
  ASSERT_EQ(m.attribute_table().size(), 2u);
  // The top face comes last in the file, so its copies of the corners are the last four vertices.
  EXPECT_EQ(m.attribute_table()[0], (gfx::attribute_range{0, 0, 10, 0, 20}));
  // The fields are attribute, first face, face count, first vertex, vertex count. This range
  // starts where the other ends and closes the mesh: 10 + 2 = 12 faces and 20 + 4 = 24 vertices.
  EXPECT_EQ(m.attribute_table()[1], (gfx::attribute_range{1, 10, 2, 20, 4}));
  const auto* top = m.subset(1);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->face_start, 10u);
  EXPECT_EQ(top->face_count, 2u);
  for (std::uint32_t f = top->face_start; f < top->face_start + top->face_count; ++f)
    expect_near(face_normal(m, f), {0, 1, 0});
  // Every vertex of the top subset lies within its range.
  for (std::uint32_t f = 10; f < 12; ++f)
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(m.indices()[3 * f + k], top->vertex_start);
      EXPECT_LT(m.indices()[3 * f + k], top->vertex_start + top->vertex_count);
    }
  // An attribute no face uses gives null, so callers must test the pointer before reading the
  // range.
  EXPECT_EQ(m.subset(7), nullptr);
}

// The text form is the reference. The binary form is written from the same parsed document, and
// both forms are then compressed, so a difference points to the encoding and not to the content.
TEST(mesh_load, every_form_of_the_file_gives_the_same_mesh) {
  auto text = xtest::read_fixture("cube.x");
  mesh_data reference = load_bytes(text);
  gfx::x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(text, doc, error));
  auto binary = gfx::write_x_binary(doc);
  for (const auto& bytes : {binary, xtest::mszip(text, "xof 0303tzip0032", 150), xtest::mszip(binary, "xof 0303bzip0032", 90)})
    expect_same_mesh(reference, load_bytes(bytes));
}

TEST(mesh_load, polygons_materials_and_vertex_colours) {
  // A pentagon and a triangle; the material list is shorter than the faces (the last entry repeats).
  mesh_data m;
  std::string error;
  ASSERT_TRUE(load_text(R"(xof 0303txt 0032
Mesh {
  6; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;, 5;5;5;;
  2; 5;0,1,2,3,4;, 3;0,4,5;;
  MeshVertexColors { 2; 5;1,0,0,1;, 0;0,0,1,0.5;; }
  MeshMaterialList { 2; 1; 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
)", m, error)) << error;
  // A polygon of n corners becomes n - 2 triangles that share its first corner: 0,1,2,3,4 gives
  // (0,1,2), (0,2,3) and (0,3,4).
  EXPECT_EQ(m.face_count(), 4u);  // three for the pentagon's fan
  EXPECT_EQ(m.vertex_count(), 6u);
  EXPECT_EQ(m.fvf(), fvf_xyz | fvf_diffuse);
  // The list holds one index, 1, for two polygons. The pentagon passes it to its three triangles,
  // and the second polygon repeats it.
  EXPECT_EQ(m.attributes(), (std::vector<std::uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(m.indices(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));
  float c[4];
  // read returns the number of floats it filled. Colours in the file are matched by their vertex
  // index, not by position in the list: vertex 5 is named first there.
  ASSERT_EQ(m.read(5, vertex_usage::color, 0, c), 4);
  EXPECT_EQ((color_value{c[0], c[1], c[2], c[3]}), (color_value{1, 0, 0, 1}));
  m.read(0, vertex_usage::color, 0, c);
  // Colours are stored in eight bits a channel, so 0.5 becomes 127/255 or 128/255, up to 0.002
  // away.
  EXPECT_NEAR(c[3], 0.5f, 0.003f);
  m.read(2, vertex_usage::color, 0, c);
  EXPECT_EQ((color_value{c[0], c[1], c[2], c[3]}), (color_value{1, 1, 1, 1}));  // uncoloured: white
}

TEST(mesh_load, extra_components_from_decl_and_fvf_data) {
  mesh_data m;
  std::string error;
  // DeclData: a tangent (float3) and a second texture set (float2); floats stored as their bits.
  // FVFData: a specular colour per vertex.
  ASSERT_TRUE(load_text(R"(xof 0303txt 0032
Mesh {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3;0,1,2;;
  DeclData { 2; 2;0;6;0;, 1;0;5;1;; 15;
    1065353216,0,0, 0,1056964608, 0,1065353216,0, 1056964608,0, 0,0,1065353216, 0,0; }
  FVFData { 128; 3; 4278190335, 4278255360, 4294901760; }
}
)", m, error)) << error;
  // Each vertex takes five values, 3 for the tangent and 2 for the texture set, so three vertices
  // need the 15 declared. 1065353216 is the bit pattern of 1.0f and 1056964608 that of 0.5f, which
  // makes vertex 0 read (1,0,0) and (0,0.5).
  ASSERT_TRUE(m.layout().has(vertex_usage::tangent));
  expect_near(m.read3(0, vertex_usage::tangent), {1, 0, 0});
  expect_near(m.read3(2, vertex_usage::tangent), {0, 0, 1});
  EXPECT_EQ(m.texcoord(0, 1), (vec2{0, 0.5f}));
  EXPECT_EQ(m.texcoord(1, 1), (vec2{0.5f, 0}));
  float c[4];
  // The specular colour is read as colour index 1; index 0 is the diffuse one. The first value,
  // 4278190335, is 0xFF0000FF, with alpha in the top byte and blue in the lowest: opaque blue.
  ASSERT_EQ(m.read(0, vertex_usage::color, 1, c), 4);
  EXPECT_EQ((color_value{c[0], c[1], c[2], c[3]}), (color_value{0, 0, 1, 1}));
}

TEST(mesh_load, bad_meshes_are_errors) {
  struct bad {
    const char* what;
    const char* mesh;
    const char* message;
  };
  // Apart from the first and last, the cases describe a single face on three vertices with one
  // thing wrong. For example, a float3 for three vertices needs 9 values and the DeclData case
  // gives 8; an index of 3 is one past the last vertex. Each message is only a part of the full
  // error text.
  const bad cases[] = {
      {"no faces", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }", "no vertices or no faces"},
      {"vertex out of range", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", "names vertex 3"},
      {"face of two corners", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", "fewer than 3"},
      {"normal faces differ", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }",
       "MeshNormals has 2 faces"},
      {"normal corners differ", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
       "does not match"},
      {"missing normal", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }",
       "missing normal"},
      {"too few texture coordinates", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
       "MeshTextureCoords has 2"},
      {"colour of a missing vertex", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshVertexColors { 1; 3;1;1;1;1;; } }",
       "missing vertex 3"},
      {"material index too large", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "missing material 1"},
      {"too few materials", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "holds 1"},
      {"unresolved material", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Gone } } }",
       "'Gone' names nothing"},
      {"DeclData of the wrong size", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; DeclData { 1; 2;0;6;0;; 8; 0,0,0,0,0,0,0,0; } }",
       "holds 8 values"},
      {"DeclData of an unknown type", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; DeclData { 1; 9;0;5;0;; 3; 0,0,0; } }",
       "type 9"},
      {"no mesh at all", "Frame { }", "no mesh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Mesh and error are new for each case, so a message left by an earlier one cannot satisfy the
    // search below.
    mesh_data m;
    std::string error;
    EXPECT_FALSE(load_text(std::string("xof 0303txt 0032\n") + c.mesh, m, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(mesh_load, a_file_of_frames_becomes_one_mesh) {
  gfx::x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(xtest::read_fixture("hierarchy.x"), doc, error)) << error;
  mesh_data m;
  ASSERT_TRUE(gfx::load_mesh(doc, m, error)) << error;
  EXPECT_EQ(m.vertex_count(), 9u);
  EXPECT_EQ(m.face_count(), 3u);
  // The body is raised by 2; each wheel is moved along x and then by the body's transform.
  expect_near(m.position(1), {1, 2, 0});
  expect_near(m.position(3), {-1, 2, 0});
  expect_near(m.position(8), {1, 2, 1});
  // The body's material, and a grey one for each wheel without materials.
  ASSERT_EQ(m.materials().size(), 3u);
  EXPECT_EQ(m.materials()[1].mat.diffuse, (color_value{0.5f, 0.5f, 0.5f, 1}));
  // Attributes are shifted past the materials of the parts already merged, so the wheels use 1 and
  // 2 rather than sharing 0 with the body.
  EXPECT_EQ(m.attributes(), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(m.attribute_table().size(), 3u);
  // Point representatives must count from the start of the merged mesh too. A number still
  // relative to its own part would point into the body.
  EXPECT_EQ(m.point_reps()[4], 4u);
}

TEST(mesh_save, save_then_load_keeps_geometry_subsets_and_materials) {
  // Must exist before the save: the relative name below is resolved inside this tree, which is
  // also where the header is read back from.
  temp_tree tree;
  mesh_data original = cube();
  std::string error;
  ASSERT_TRUE(gfx::save_mesh("saved.x", original, error)) << error;
  mesh_data back;
  ASSERT_TRUE(gfx::load_mesh_file("saved.x", back, error)) << error;
  expect_same_mesh(original, back);
  // The binary header, as other readers expect it.
  EXPECT_EQ(tree.read("saved.x").substr(0, 16), "xof 0303bin 0032");

  // The model layout with tangents and binormals travels too (as DeclData).
  using gfx::decl_type, gfx::decl_usage;
  const gfx::vertex_element declaration[] = {
      {0, 0, decl_type::float3, 0, decl_usage::position, 0}, {0, 12, decl_type::float3, 0, decl_usage::normal, 0},
      {0, 24, decl_type::float2, 0, decl_usage::texcoord, 0}, {0, 32, decl_type::float3, 0, decl_usage::tangent, 0},
      {0, 44, decl_type::float3, 0, decl_usage::binormal, 0}};
  vertex_layout model = vertex_layout::from_elements(declaration);
  ASSERT_FALSE(model.empty());
  auto elements = model.elements();
  ASSERT_EQ(elements.size(), 5u);
  // The offsets are rebuilt from the packed sizes: 12 + 12 + 8 + 12 = 44. The list has exactly the
  // five components, with no end marker.
  EXPECT_EQ(elements[4].offset, 44);
  EXPECT_EQ(elements[4].usage, decl_usage::binormal);
  mesh_data prepared = original.clone(model);
  EXPECT_EQ(prepared.stride(), 56u);
  // clone leaves the added tangents and binormals at zero. Filling them first makes the round trip
  // carry values whose loss would be noticed.
  ASSERT_TRUE(prepared.compute_tangents());
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(gfx::write_mesh(prepared, bytes, error)) << error;
  expect_same_mesh(prepared, load_bytes(bytes));
}

TEST(mesh_save, refuses_what_cannot_be_written) {
  mesh_data m = cube();
  // The cube has materials 0 and 1 only, so writing attribute 5 would produce a file that names a
  // missing material.
  m.attributes()[0] = 5;
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(gfx::write_mesh(m, bytes, error));
  EXPECT_NE(error.find("attribute 5"), std::string::npos) << error;
  EXPECT_FALSE(gfx::write_mesh(mesh_data(), bytes, error));
  temp_tree tree;
  // Saving does not create folders: it fails and leaves nothing behind.
  EXPECT_FALSE(gfx::save_mesh("missing/folder/x.x", cube(), error));
  EXPECT_FALSE(tree.exists("missing"));
}

// At vertex 0 the fans put two triangles on the -z face, two on -y and one on -x. Adding
// unweighted normals would give (-1,-2,-2). By angle each face counts 90 degrees, either whole or
// as 45 + 45, so the sum points along (-1,-1,-1).
TEST(mesh_normals, weighted_by_angle_so_triangulation_does_not_matter) {
  // The cube without normals: every corner is shared by three faces, split into triangles in
  // different ways; weighting by corner angle gives each corner the diagonal direction.
  std::string text = "xof 0303txt 0032\nMesh { 8; -1;-1;-1;, 1;-1;-1;, 1;1;-1;, -1;1;-1;, -1;-1;1;, 1;-1;1;, 1;1;1;, -1;1;1;;\n"
                     "6; 4;0,3,2,1;, 4;4,5,6,7;, 4;4,7,3,0;, 4;1,2,6,5;, 4;0,1,5,4;, 4;3,7,6,2;; }";
  mesh_data plain;
  std::string error;
  ASSERT_TRUE(load_text(text, plain, error)) << error;
  EXPECT_FALSE(plain.compute_normals());  // no normal component
  mesh_data m = plain.clone(vertex_layout::from_fvf(fvf_xyz | fvf_normal));
  ASSERT_TRUE(m.compute_normals());
  // The cube is centred on the origin, so the direction of a corner's position is the expected
  // diagonal.
  for (std::uint32_t v = 0; v < 8; ++v) expect_near(m.read3(v, vertex_usage::normal), normalize(m.position(v)));

  // The split cube: copies of a corner share its representative, so they get one smooth normal.
  mesh_data split = cube();
  ASSERT_TRUE(split.compute_normals());
  for (std::uint32_t v = 0; v < split.vertex_count(); ++v)
    expect_near(split.read3(v, vertex_usage::normal), normalize(split.position(v)));
}

TEST(mesh_tangents, follow_the_texture_directions) {
  // u grows along +x and v grows along -y (v = 0 is the top row).
  mesh_data m = make_mesh({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3},
                          {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
  for (std::uint32_t v = 0; v < 4; ++v) {
    // This agrees with the winding: (0,1,0) x (1,1,0) = (0,0,-1). It is written before
    // compute_tangents because make_mesh sets no normals.
    vec3 n{0, 0, -1};
    m.write(v, vertex_usage::normal, 0, &n.x, 3);
  }
  ASSERT_TRUE(m.compute_tangents());
  for (std::uint32_t v = 0; v < 4; ++v) {
    expect_near(m.read3(v, vertex_usage::tangent), {1, 0, 0});
    expect_near(m.read3(v, vertex_usage::binormal), {0, -1, 0});
  }
  // A face across the texture's seam (u from 0.9 to 0.1): with wrapping it still runs along +x.
  mesh_data seam = make_mesh({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2}, {{0.9f, 1}, {0.9f, 0}, {0.1f, 0}});
  vec3 n{0, 0, -1};
  for (std::uint32_t v = 0; v < 3; ++v) seam.write(v, vertex_usage::normal, 0, &n.x, 3);
  // compute_tangents works in place, so the copy has to be taken before the first call.
  mesh_data unwrapped = seam;
  // Along +x, u changes by 0.1 - 0.9 = -0.8. Wrapping takes the shorter way round, +0.2, and the
  // tangent points to +x; without it the -0.8 stands and the tangent turns to -x.
  ASSERT_TRUE(seam.compute_tangents(true));
  ASSERT_TRUE(unwrapped.compute_tangents(false));
  expect_near(seam.read3(0, vertex_usage::tangent), {1, 0, 0});
  expect_near(unwrapped.read3(0, vertex_usage::tangent), {-1, 0, 0});
  EXPECT_FALSE(cube().compute_tangents());  // no tangent component
}

TEST(mesh_bounds, box_and_sphere) {
  // Three points at the origin and one at x = 4: the sphere is centred on their average, not the box centre.
  mesh_data m = make_mesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {0, 1, 3});
  vec3 lo, hi, centre;
  float radius;
  ASSERT_TRUE(m.compute_bounding_box(lo, hi));
  EXPECT_EQ(lo, (vec3{0, 0, 0}));
  EXPECT_EQ(hi, (vec3{4, 0, 0}));
  ASSERT_TRUE(m.compute_bounding_sphere(centre, radius));
  // The average is (0 + 0 + 0 + 4) / 4 = 1 and the farthest point is 3 away. Vertex 2 counts
  // although no face uses it; without it the centre would be at 4/3. The sphere encloses the
  // points but is not the smallest one, which would have radius 2.
  EXPECT_EQ(centre, (vec3{1, 0, 0}));
  EXPECT_FLOAT_EQ(radius, 3);
  mesh_data c = cube();
  ASSERT_TRUE(c.compute_bounding_box(lo, hi));
  EXPECT_EQ(lo, (vec3{-1, -1, -1}));
  EXPECT_EQ(hi, (vec3{1, 1, 1}));
  EXPECT_FALSE(mesh_data().compute_bounding_box(lo, hi));
  EXPECT_FALSE(mesh_data().compute_bounding_sphere(centre, radius));
}

TEST(mesh_optimize, compact_and_attribute_sort) {
  // Five vertices, the middle one unused; faces of attributes 2, 0, 2, 1.
  mesh_data m = make_mesh({{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 3, 1, 4, 3, 3, 4, 0, 4, 1, 0});
  m.attributes() = {2, 0, 2, 1};
  // Positions are kept instead of indices because optimize renumbers the vertices, while positions
  // still identify the corners afterwards.
  std::vector<std::vector<vec3>> before;
  for (std::uint32_t f = 0; f < 4; ++f)
    before.push_back({m.position(m.indices()[3 * f]), m.position(m.indices()[3 * f + 1]), m.position(m.indices()[3 * f + 2])});
  std::vector<std::uint32_t> face_remap, vertex_remap;
  m.optimize(gfx::mesh_opt::compact | gfx::mesh_opt::attribute_sort, &face_remap, &vertex_remap);
  EXPECT_EQ(m.vertex_count(), 4u);
  // Both remaps go from new to old: new vertex 2 was vertex 3, and new face 0 was face 1. Reading
  // them the other way would attach outside data to the wrong elements.
  EXPECT_EQ(vertex_remap, (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(face_remap, (std::vector<std::uint32_t>{1, 3, 0, 2}));  // stable within an attribute
  EXPECT_EQ(m.attributes(), (std::vector<std::uint32_t>{0, 1, 2, 2}));
  ASSERT_EQ(m.attribute_table().size(), 3u);
  // The two faces of attribute 2 land at 2 and 3. Between them they use old vertices 0, 1, 3 and
  // 4, now 0 to 3, hence a start of 0 and a count of 4.
  EXPECT_EQ(m.attribute_table()[2], (gfx::attribute_range{2, 2, 2, 0, 4}));
  for (std::uint32_t f = 0; f < 4; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.position(m.indices()[3 * f + k]), before[face_remap[f]][k]);
  std::string error;
  EXPECT_TRUE(m.validate(error)) << error;

  // Vertices in first-use order.
  mesh_data c = cube();
  c.optimize(gfx::mesh_opt::vertex_order, nullptr, &vertex_remap);
  // next is the lowest vertex number not yet met. An index may repeat an earlier vertex or
  // introduce exactly next: 0,1,2,0,2,3 passes, while 0,2 fails at the 2.
  for (std::uint32_t i = 0, next = 0; i < c.indices().size(); ++i) {
    EXPECT_LE(c.indices()[i], next);
    if (c.indices()[i] == next) ++next;
  }
  EXPECT_TRUE(c.validate(error)) << error;
  // Representatives are vertex numbers as well, so they have to be renumbered together with the
  // vertices.
  for (std::uint32_t v = 0; v < c.vertex_count(); ++v) EXPECT_EQ(c.position(c.point_reps()[v]), c.position(v));
}

TEST(mesh_clone, converts_shared_components_and_zeroes_new_ones) {
  mesh_data m = cube();
  vertex_layout wide = vertex_layout::from_fvf(fvf_xyz | fvf_normal | fvf_diffuse | fvf_tex1 | fvf_tex_size3(0));
  mesh_data w = m.clone(wide);
  EXPECT_EQ(w.fvf(), wide.fvf());
  EXPECT_EQ(w.indices(), m.indices());
  EXPECT_EQ(w.attribute_table(), m.attribute_table());
  EXPECT_EQ(w.materials().size(), 2u);
  for (std::uint32_t v = 0; v < m.vertex_count(); ++v) {
    EXPECT_EQ(w.position(v), m.position(v));
    EXPECT_EQ(w.read3(v, vertex_usage::normal), m.read3(v, vertex_usage::normal));
    // Texture set 0 grows from two floats to three, and the missing third reads as 0.
    vec3 t = w.read3(v, vertex_usage::texcoord);
    EXPECT_EQ(t, (vec3{m.texcoord(v).x, m.texcoord(v).y, 0}));
    float c[4];
    w.read(v, vertex_usage::color, 0, c);
    // A colour added by clone is zero in all four channels, unlike the loader's white for vertices
    // the file leaves uncoloured.
    EXPECT_EQ((color_value{c[0], c[1], c[2], c[3]}), (color_value{0, 0, 0, 0}));
  }
  mesh_data narrow = m.clone(vertex_layout::from_fvf(fvf_xyz));
  EXPECT_EQ(narrow.stride(), 12u);
  EXPECT_EQ(narrow.position(5), m.position(5));
}

TEST(mesh_intersect, nearest_and_all_hits) {
  mesh_data m = cube();
  gfx::ray_hit nearest;
  std::vector<gfx::ray_hit> all;
  // x and y differ in size, which keeps the ray off both diagonals of the square sides. It crosses
  // one triangle on each side, not an edge shared by two.
  const vec3 origin{0.5f, 0.25f, -5}, dir{0, 0, 2};
  ASSERT_TRUE(m.intersect(origin, dir, &nearest, &all));
  ASSERT_EQ(all.size(), 2u);  // in through the front, out through the back
  // The front at z = -1 is 4 away and the direction has length 2, so the distance is 2. The back
  // at z = 1 is 6 away and gives 3.
  EXPECT_FLOAT_EQ(nearest.distance, 2);  // in units of the direction
  const auto* i = &m.indices()[3 * nearest.face];
  vec3 p0 = m.position(i[0]), p1 = m.position(i[1]), p2 = m.position(i[2]);
  // u weighs the second corner and v the third, leaving 1 - u - v for the first. The point rebuilt
  // this way must be the one on the ray, at z = -5 + 2 * 2 = -1.
  expect_near(p0 + (p1 - p0) * nearest.u + (p2 - p0) * nearest.v, {0.5f, 0.25f, -1});
  // Takes the larger of the two, so the test does not depend on the order of the hit list.
  float far = std::max(all[0].distance, all[1].distance);
  EXPECT_FLOAT_EQ(far, 3);
  EXPECT_FALSE(m.intersect({5, 5, -5}, {0, 0, 1}, &nearest, &all));
  // A miss must also empty the list, which still held two hits from the call before.
  EXPECT_TRUE(all.empty());
}

TEST(mesh_adjacency, closed_through_point_representatives) {
  mesh_data m = cube();
  // One entry per face edge, 12 * 3 = 36. Sides of the cube meet in separate vertices with
  // different normals, so comparing plain indices would leave those edges open; comparing
  // representatives joins them.
  auto adj = m.adjacency();
  ASSERT_EQ(adj.size(), 36u);
  for (std::uint32_t f = 0; f < 12; ++f)
    for (int k = 0; k < 3; ++k) {
      std::uint32_t g = adj[3 * f + k];
      ASSERT_NE(g, gfx::no_face);
      EXPECT_NE(g, f);
      // The neighbour names this face back.
      EXPECT_TRUE(adj[3 * g] == f || adj[3 * g + 1] == f || adj[3 * g + 2] == f);
    }
  mesh_data single = make_mesh({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
  // Edges with no face on the other side hold no_face, which must be checked before an entry is
  // used as a face number.
  EXPECT_EQ(single.adjacency(), (std::vector<std::uint32_t>{gfx::no_face, gfx::no_face, gfx::no_face}));
}
