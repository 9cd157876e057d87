/*
 * Checks loading, preparing, saving and altering a mesh node's model. Most tests write .x files
 * into a temporary tree, load them by name and inspect the node's geometry, bounds, materials and
 * flags, with g_app supplying the texture cache and the log. Two sets of materials matter
 * throughout: material_buffer keeps the records as read and is what a saved file reflects, while
 * materials holds the adjusted copies. The later tests change a node after loading and check which
 * flags, vertices and bounds follow.
 */
#include "scene_graph/mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/xfile.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/model_common.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "support/model_fixture.h"
#include "support/x_encode.h"
#include "world/scene_proxie.h"

namespace {

// Builds the string from the whole byte range, so its length does not depend on zero bytes in the
// data.
std::string fixture_text(const std::string& name) {
  auto b = xtest::read_fixture(name);
  return {b.begin(), b.end()};
}

// Binary and compressed models may hold zero bytes; copying the range keeps them, where a C string
// would stop at the first.
std::string as_text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// One triangle of the given size at a height, with one material of this diffuse alpha and no
// normals in the file.
std::string triangle_x(float size, float y, float alpha, const char* texture = nullptr) {
  // The index order 0, 2, 1 makes the triangle face up. The numbers go through std::to_string,
  // which writes six decimals: a size of 0.005 becomes 0.005000, but anything below a millionth
  // would be lost.
  std::string s = "xof 0303txt 0032\nMesh {\n 3;\n";
  s += "0;" + std::to_string(y) + ";0;, " + std::to_string(size) + ";" + std::to_string(y) + ";0;, 0;" +
       std::to_string(y) + ";" + std::to_string(size) + ";;\n 1;\n 3;0,2,1;;\n";
  s += " MeshMaterialList { 1; 1; 0;; Material { 0.5;0.6;0.7;" + std::to_string(alpha) +
       ";; 5; 0;0;0;; 0;0;0;;";
  if (texture) s += std::string(" TextureFilename { \"") + texture + "\"; }";
  s += " } }\n}\n";
  return s;
}

int cache_refs(const std::string& path) {
  for (int i = 0; i < d3d_app::texture_cache_size; ++i)
    if (g_app.texture_names[static_cast<std::size_t>(i)] == path) return g_app.texture_refs[static_cast<std::size_t>(i)];
  return 0;
}

using MeshLoad = model_test;

TEST_F(MeshLoad, NamesAreLowerCasedAndTexturesComeFromTheModelsFolder) {
  struct naming_case {
    const char* file;    // as written in the tree
    const char* asked;   // as the caller names it
    const char* name;    // the node's name
    const char* texture; // the cache's path of the texture
  };
  const naming_case cases[] = {
      {"models/boat.x", "Models\\Boat.X", "models\\boat.x", "models\\deck.bmp"},
      {"boat.x", "boat.x", "boat.x", ".\\deck.bmp"},
  };
  write_picture("models/deck.bmp", 0xFF102030);
  write_picture("deck.bmp", 0xFF102030);
  for (const auto& c : cases) {
    tree().file(c.file, fixture_text("cube.x"));
    mesh m;
    ASSERT_TRUE(m.load(c.asked)) << c.asked;
    EXPECT_EQ(m.name, c.name);
    ASSERT_EQ(m.material_count, 2u);
    // The first material of the cube names no texture and keeps a null entry, so textures stays
    // parallel to the materials.
    EXPECT_EQ(m.textures[0], nullptr);
    ASSERT_NE(m.textures[1], nullptr) << c.asked;
    EXPECT_EQ(cache_refs(c.texture), 1) << c.asked;
  }
}

// Only a.xx exists, yet the caller asks for A.x: the node must carry the plain lower-cased name,
// not that of the scrambled file.
TEST_F(MeshLoad, ScrambledModelIsRestoredWhenThePlainOneIsMissing) {
  tree().file("a.xx", file_util::scramble(fixture_text("cube.x")));
  mesh m;
  ASSERT_TRUE(m.load("A.x"));
  EXPECT_EQ(m.name, "a.x");
  EXPECT_EQ(m.material_count, 2u);
  ASSERT_NE(m.model, nullptr);
  EXPECT_EQ(m.model->data().face_count(), 12u);
}

// The name is set even when loading fails. Missing.x has no file, broken.x announces three
// vertices but gives two, and bare.x is readable but has no material list; only the unreadable one
// is logged.
TEST_F(MeshLoad, FailuresLeaveTheNodeNamedAndEmpty) {
  tree().file("broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;; }\n");
  tree().file("bare.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  struct failure_case {
    const char* file;
    bool logged;
  };
  const failure_case cases[] = {{"Missing.x", false}, {"broken.x", true}, {"bare.x", false}};
  for (const auto& c : cases) {
    // Cleared each round, so that the message from broken.x is not counted for bare.x.
    g_app.log_text.clear();
    mesh m;
    EXPECT_FALSE(m.load(c.file)) << c.file;
    EXPECT_EQ(m.name, lower_case(c.file));
    EXPECT_EQ(m.material_count, 0u) << c.file;
    EXPECT_EQ(logged("Cannot read the model"), c.logged) << c.file;
  }
}

// The text is parsed once and written out again as binary, then both are also packed. Each form
// must give exactly the same vertices, indices and subsets as the plain text. No deck.bmp is
// written here, so loading must also succeed without the picture and still keep its file name.
TEST_F(MeshLoad, EveryFormOfTheFileGivesTheSameNode) {
  const std::string text = fixture_text("cube.x");
  gfx::x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(xtest::bytes_of(text), doc, error)) << error;
  const auto binary = gfx::write_x_binary(doc);
  struct form {
    const char* file;
    std::string bytes;
  };
  const form forms[] = {
      {"text.x", text},
      {"binary.x", as_text(binary)},
      {"text_zip.x", as_text(xtest::mszip(xtest::bytes_of(text), "xof 0303tzip0032", 200))},
      {"binary_zip.x", as_text(xtest::mszip(binary, "xof 0303bzip0032", 97))},
  };
  mesh reference;
  tree().file("reference.x", text);
  ASSERT_TRUE(reference.load("reference.x"));
  // Refers into the reference mesh, which therefore must stay loaded while the forms are compared.
  const gfx::mesh_data& want = reference.model->data();
  for (const auto& f : forms) {
    tree().file(f.file, f.bytes);
    mesh m;
    ASSERT_TRUE(m.load(f.file)) << f.file;
    const gfx::mesh_data& got = m.model->data();
    EXPECT_EQ(got.vertices(), want.vertices()) << f.file;
    EXPECT_EQ(got.indices(), want.indices()) << f.file;
    EXPECT_EQ(got.attribute_table(), want.attribute_table()) << f.file;
    EXPECT_TRUE(near3(m.box_min, reference.box_min)) << f.file;
    EXPECT_TRUE(near3(m.box_max, reference.box_max)) << f.file;
    ASSERT_EQ(m.material_count, 2u) << f.file;
    EXPECT_EQ(m.materials[1].diffuse, reference.materials[1].diffuse) << f.file;
    EXPECT_EQ(m.material_buffer[1].texture_file, "deck.bmp") << f.file;
  }
}

// The triangle is 2 m wide at height 1 with an alpha of 0, and brings neither normals nor texture
// coordinates, so the remaining vertex fields have to be added while loading.
TEST_F(MeshLoad, PreparedMeshHasTheDrawingLayoutBoundsAndFixedMaterials) {
  tree().file("tri.x", triangle_x(2, 1, 0));
  mesh m;
  ASSERT_TRUE(m.load("tri.x"));
  const gfx::mesh_data& d = m.model->data();
  // Position, normal, tangent and binormal take 12 bytes each and the texture coordinates 8: 4 *
  // 12 + 8 = 56. Each offset below is the sum of the fields before it.
  EXPECT_EQ(d.stride(), 56u);
  const std::pair<gfx::vertex_usage, int> offsets[] = {{gfx::vertex_usage::position, 0},
                                                       {gfx::vertex_usage::normal, 12},
                                                       {gfx::vertex_usage::texcoord, 24},
                                                       {gfx::vertex_usage::tangent, 32},
                                                       {gfx::vertex_usage::binormal, 44}};
  for (const auto& [usage, offset] : offsets) {
    const auto* c = d.layout().find(usage);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->offset, offset);
  }
  // The file has no normals: they are computed (the face lies flat, wound to face up).
  for (std::uint32_t v = 0; v < d.vertex_count(); ++v)
    EXPECT_TRUE(near3(d.read3(v, gfx::vertex_usage::normal), {0, 1, 0})) << v;
  // Ambient takes the loaded diffuse, then an alpha of 0 is raised to 0.01; the loaded record
  // stays as read.
  EXPECT_FLOAT_EQ(m.materials[0].diffuse.a, 0.01f);
  EXPECT_EQ(m.materials[0].ambient, m.material_buffer[0].mat.diffuse);
  EXPECT_FLOAT_EQ(m.material_buffer[0].mat.diffuse.a, 0.0f);
  EXPECT_TRUE(near3(m.local_box_min, {0, 1, 0}));
  EXPECT_TRUE(near3(m.box_max, {2, 1, 2}));
  // The radius is measured from the node's origin, not from the middle of the box: the corner (2,
  // 1, 2) gives sqrt(4 + 1 + 4) = 3.
  EXPECT_FLOAT_EQ(m.local_radius, length(vec3{2, 1, 2}));
  EXPECT_FLOAT_EQ(m.radius, m.local_radius);
}

// The triangle is only 5 mm wide and lies at height 3, yet the lower corner of its box is the
// origin instead of (0, 3, 0), so the box has some extent in height.
TEST_F(MeshLoad, TinyModelGetsABoxAroundItsOrigin) {
  tree().file("dot.x", triangle_x(0.005f, 3, 1));
  mesh m;
  ASSERT_TRUE(m.load("dot.x"));
  EXPECT_TRUE(near3(m.box_min, {0, 0, 0}));
  EXPECT_TRUE(near3(m.box_max, {0.005f, 3, 0.005f}));
}

// The second load must release the texture reference of the first before it is done; otherwise the
// count would be 2 and one release could not bring it to 0.
TEST_F(MeshLoad, ReloadingGivesTheEarlierTexturesBack) {
  write_picture("deck.bmp", 0xFF808080);
  tree().file("cube.x", fixture_text("cube.x"));
  mesh m;
  ASSERT_TRUE(m.load("cube.x"));
  ASSERT_TRUE(m.load("cube.x"));
  EXPECT_EQ(cache_refs(".\\deck.bmp"), 1);
  m.release_children();
  EXPECT_EQ(cache_refs(".\\deck.bmp"), 0);
  EXPECT_EQ(m.model, nullptr);
  EXPECT_EQ(m.material_count, 0u);
  m.release_children();  // a second release finds nothing
  EXPECT_EQ(m.model, nullptr);
}

// Positions and normals are compared with a tolerance, while texture coordinates, indices and
// subsets must match exactly. The vertex and material counts are asserted first because the loops
// index both meshes with the same number.
TEST_F(MeshLoad, SavedFileLoadsBackWithGeometrySubsetsAndMaterials) {
  tree().file("cube.x", fixture_text("cube.x"));
  mesh m;
  ASSERT_TRUE(m.load("cube.x"));
  tree().folder("out");
  ASSERT_TRUE(m.save("out\\saved.x")) << g_app.log_text;
  mesh back;
  ASSERT_TRUE(back.load("out\\saved.x"));
  const gfx::mesh_data &a = m.model->data(), &b = back.model->data();
  ASSERT_EQ(a.vertex_count(), b.vertex_count());
  for (std::uint32_t v = 0; v < a.vertex_count(); ++v) {
    EXPECT_TRUE(near3(a.position(v), b.position(v))) << v;
    EXPECT_TRUE(near3(a.read3(v, gfx::vertex_usage::normal), b.read3(v, gfx::vertex_usage::normal))) << v;
    EXPECT_EQ(a.texcoord(v).x, b.texcoord(v).x) << v;
    EXPECT_EQ(a.texcoord(v).y, b.texcoord(v).y) << v;
  }
  EXPECT_EQ(a.indices(), b.indices());
  EXPECT_EQ(a.attribute_table(), b.attribute_table());
  ASSERT_EQ(back.material_buffer.size(), m.material_buffer.size());
  for (std::size_t i = 0; i < m.material_buffer.size(); ++i) {
    // As loaded: the fixed-up copies never reach the file.
    EXPECT_EQ(back.material_buffer[i].mat.diffuse, m.material_buffer[i].mat.diffuse);
    EXPECT_EQ(back.material_buffer[i].mat.ambient, m.material_buffer[i].mat.ambient);
    EXPECT_EQ(back.material_buffer[i].mat.specular, m.material_buffer[i].mat.specular);
    EXPECT_EQ(back.material_buffer[i].mat.power, m.material_buffer[i].mat.power);
    EXPECT_EQ(back.material_buffer[i].texture_file, m.material_buffer[i].texture_file);
  }
}

// A mesh without a model must be refused before a file is created. The second name climbs out of
// the program's folder with .. and is refused although the mesh itself could be saved.
TEST_F(MeshLoad, SaveRefusesAnEmptyMeshAndNamesOutsideTheProgram) {
  mesh empty;
  EXPECT_FALSE(empty.save("empty.x"));
  EXPECT_FALSE(tree().exists("empty.x"));
  tree().file("cube.x", fixture_text("cube.x"));
  mesh m;
  ASSERT_TRUE(m.load("cube.x"));
  EXPECT_FALSE(m.save("..\\escaped.x"));
}

using MeshModes = model_test;

// The first argument sets self_lit and the second additive; either one makes the node special, and
// clearing both ends that. The plain hierarchy child keeps its own flags, so in_passes stays true
// there.
TEST_F(MeshModes, LightModesReachMeshChildrenOnly) {
  mesh root;
  mesh* child = nullptr;
  hierarchy* group = nullptr;
  ASSERT_EQ(create_mesh(&root, child), gfx::ok);
  ASSERT_EQ(create_hierarchy(&root, group), gfx::ok);
  root.set_light_modes(false, true);
  for (const mesh* m : {static_cast<const mesh*>(&root), static_cast<const mesh*>(child)}) {
    EXPECT_TRUE(m->additive);
    EXPECT_TRUE(m->special);
    EXPECT_FALSE(m->in_passes);
    EXPECT_FALSE(m->receives_shadow);
  }
  EXPECT_FALSE(group->additive);
  EXPECT_TRUE(group->in_passes);
  root.set_light_modes(true, false);
  EXPECT_TRUE(child->self_lit);
  EXPECT_FALSE(child->additive);
  EXPECT_TRUE(child->special);
  root.set_light_modes(false, false);
  EXPECT_FALSE(child->special);
}

// An alpha of 0.9 still counts as see-through and 0.91 no longer does. A texture exempts the
// subset even at 0.2, so glass.bmp is written first to give that case a real texture.
TEST_F(MeshModes, UntexturedSeeThroughSubsetsCastNoShadow) {
  write_picture("glass.bmp", 0xFFFFFFFF);
  struct transparency_case {
    float alpha;
    const char* texture;
    bool in_passes;
  };
  const transparency_case cases[] = {
      {0.9f, nullptr, false}, {0.91f, nullptr, true}, {0.2f, "glass.bmp", true}, {1.0f, nullptr, true}};
  for (const auto& c : cases) {
    tree().file("pane.x", triangle_x(1, 0, c.alpha, c.texture));
    mesh m;
    ASSERT_TRUE(m.load("pane.x"));
    m.check_transparency();
    EXPECT_EQ(m.in_passes, c.in_passes) << c.alpha << (c.texture ? " textured" : "");
  }
}

TEST_F(MeshModes, DrapingLaysEveryVertexOnTheGround) {
  tree().file("tri.x", triangle_x(10, 0, 1));
  mesh m;
  ASSERT_TRUE(m.load("tri.x"));
  // A sloping plane, so each corner needs a different height. It has to be in place before
  // drape_on_terrain asks for the ground.
  g_scene_proxie.terrain_query = [](float x, float z) { return 0.5f * x + 0.25f * z; };
  m.set_position(100, 20, 200);
  m.scale(1, 2, 1);
  m.drape_on_terrain();
  const gfx::mesh_data& d = m.model->data();
  for (std::uint32_t v = 0; v < d.vertex_count(); ++v) {
    const vec3 p = d.position(v);
    // The node is scaled only in y, so world x and z are just the position plus the local value.
    // The vertex at local (0, 0) has ground 50 + 50 = 100 and must end at (100 - 20) / 2 = 40,
    // which the node's scale and height turn back into 100.
    const float ground = 0.5f * (100 + p.x) + 0.25f * (200 + p.z);
    EXPECT_NEAR(p.y, (ground - 20) / 2, 1e-3f) << v;
  }
  EXPECT_TRUE(m.draped);
  EXPECT_TRUE(m.special);
  EXPECT_FALSE(m.in_passes);
}

// The boxes and the radius must be worked out again from the moved vertices. The box goes from (0,
// 0, 0)..(2, 0, 2) to (-1, 3, -1)..(1, 3, 1), and the radius from sqrt(8) to sqrt(11), because it
// is measured from the unmoved origin.
TEST_F(MeshModes, ShiftMovesVerticesBoxesAndRadius) {
  tree().file("tri.x", triangle_x(2, 0, 1));
  mesh m;
  ASSERT_TRUE(m.load("tri.x"));
  m.shift_vertices(-1, 3, -1);
  const gfx::mesh_data& d = m.model->data();
  vec3 lo, hi;
  ASSERT_TRUE(d.compute_bounding_box(lo, hi));
  EXPECT_TRUE(near3(lo, {-1, 3, -1}));
  EXPECT_TRUE(near3(hi, {1, 3, 1}));
  EXPECT_TRUE(near3(m.local_box_min, lo));
  EXPECT_TRUE(near3(m.box_max, hi));
  EXPECT_FLOAT_EQ(m.radius, length(vec3{1, 3, 1}));
}

}  // namespace
