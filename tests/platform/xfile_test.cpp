/*
 * Checks the reader, the binary writer and the builder for .x files. Text or bytes go through
 * gfx::read_x, which fills an x_document or gives an error text; the tests then look up members by
 * name in the tree, or look for a part of the message. The cube fixture ties the forms together:
 * its text, a binary encoding made by hand, the writer's output and the compressed versions must
 * give one and the same tree under expect_same. The last test sends damaged copies of the fixtures
 * through the fuzzing exerciser.
 */
#include "platform/gfx/xfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "../../fuzz/xfile_exercise.h"
#include "platform/gfx/xfile_internal.h"
#include "support/x_encode.h"

using gfx::x_document;
using gfx::x_object;

namespace {

// The text has to bring its own 16-byte header: nothing is put in front of it, so tests of bad
// headers can use this too.
bool parse(std::string_view text, x_document& doc, std::string& error) {
  return gfx::read_x(xtest::bytes_of(text), doc, error);
}

// An ASSERT cannot be used in a function that returns a value, so a failed read is recorded and
// the document is returned anyway. Callers that index into it should assert the number of objects
// first.
x_document parse_ok(std::string_view text) {
  x_document doc;
  std::string error;
  EXPECT_TRUE(parse(text, doc, error)) << error << "\n" << text;
  return doc;
}

// Copies the member's values into a vector, which can be compared with == and which googletest
// prints when they differ.
std::vector<double> values_of(const x_object& o, std::string_view member) {
  auto v = o.values(member);
  return {v.begin(), v.end()};
}

// Two trees hold the same objects, data and references.
void expect_same(const x_object& a, const x_object& b, const std::string& path = "") {
  // The path serves the failure messages alone: a cube's normals show as
  // "/Mesh:Cube/MeshNormals:".
  std::string here = path + "/" + a.type_name() + ":" + a.name();
  // A failed ASSERT leaves this call but not its caller, so a mismatch ends the comparison of one
  // subtree while its siblings are still compared.
  ASSERT_EQ(a.type_name(), b.type_name()) << here;
  EXPECT_EQ(a.name(), b.name()) << here;
  EXPECT_EQ(std::vector<double>(a.numbers().begin(), a.numbers().end()),
            std::vector<double>(b.numbers().begin(), b.numbers().end()))
      << here;
  EXPECT_EQ(std::vector<std::string>(a.strings().begin(), a.strings().end()),
            std::vector<std::string>(b.strings().begin(), b.strings().end()))
      << here;
  ASSERT_EQ(a.children().size(), b.children().size()) << here;
  for (std::size_t i = 0; i < a.children().size(); ++i) {
    const auto &ca = a.children()[i], &cb = b.children()[i];
    ASSERT_EQ(ca.is_reference, cb.is_reference) << here;
    if (ca.is_reference) {
      EXPECT_EQ(ca.reference_name, cb.reference_name) << here;
      // The two trees own different objects, so target addresses cannot be compared; being
      // resolved and having the same name stand in for that. The target is not followed, since
      // references that form a ring would make the recursion endless.
      ASSERT_EQ(ca.target == nullptr, cb.target == nullptr) << here;
      if (ca.target) {
        EXPECT_EQ(ca.target->name(), cb.target->name()) << here;
      }
    } else {
      expect_same(*ca.owned, *cb.owned, here);
    }
  }
}

// The format and the declared templates are left out, so that documents read from different forms
// can count as the same. The sizes are asserted first because the loop indexes b by a's count.
void expect_same(const x_document& a, const x_document& b) {
  ASSERT_EQ(a.objects.size(), b.objects.size());
  for (std::size_t i = 0; i < a.objects.size(); ++i) expect_same(*a.objects[i], *b.objects[i]);
}

// The cube fixture encoded by hand in binary: counts as single integers, lists that span members,
// a custom template declared in tokens and a string with a short terminator.
std::vector<std::uint8_t> cube_binary(std::string_view header = "xof 0303bin 0032") {
  xtest::binary_encoder e(header);
  // template Tag { <guid> STRING label; DWORD nValues; array FLOAT values[nValues]; }
  e.token(31).name("Tag").open().guid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
  // Read against the declaration above: 49 is STRING, 41 DWORD, 52 array, 42 FLOAT, 14 and 15 the
  // square brackets and 20 the semicolon.
  e.token(49).name("label").token(20);
  e.token(41).name("nValues").token(20);
  e.token(52).token(42).name("values").token(14).name("nValues").token(15).token(20);
  e.close();
  e.name("Header").open().ints({1, 0, 1}).close();
  // One list of eleven floats runs across four members: four for the face colour, one for the
  // power, three for the specular colour and three for the emissive one.
  e.name("Material").name("Paint").open().floats({0.8f, 0.2f, 0.2f, 1.0f, 20.0f, 1, 1, 1, 0, 0, 0}).close();
  // The integer 2 is nValues, and sets how many floats belong to values.
  e.name("Tag").name("notes").open().string("cube", false).integer(2).floats({1.5f, 2}).close();
  e.name("Mesh").name("Cube").open().integer(8);
  // Eight vertices of three coordinates, 24 floats, with the count written before them as a single
  // integer.
  e.floats({-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1});
  // The faces are split over two lists. This one opens with the face count 6 and holds three faces
  // of five integers (a 4, then four vertex indices), 16 in all; the list after the separator
  // holds the other three, 15 integers. The reader has to carry on in the same array across the
  // gap.
  e.ints({6, 4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 4, 7, 3, 0});
  e.token(20);  // separators between lists are allowed
  e.ints({4, 1, 2, 6, 5, 4, 0, 1, 5, 4, 4, 3, 7, 6, 2});
  e.name("MeshNormals").open().ints({6});
  e.floats({0, 0, -1, 0, 0, 1, -1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0});
  // Again a count of 6, then a 4 and four indices for each face. The indices are equal within a
  // face, so each side of the cube is flat.
  e.ints({6, 4, 0, 0, 0, 0, 4, 1, 1, 1, 1, 4, 2, 2, 2, 2, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5}).close();
  e.name("MeshTextureCoords").open().integer(8).floats({0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0}).close();
  // Two materials and six face entries: the first five faces use material 0 and the last one
  // material 1.
  e.name("MeshMaterialList").open().ints({2, 6, 0, 0, 0, 0, 0, 1});
  // Braces around a bare name make a reference, here to the top-level Paint, which becomes
  // material 0. The Material written out below is material 1.
  e.open().name("Paint").close();
  e.name("Material").open().floats({1, 1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0});
  e.name("TextureFilename").open().string("deck.bmp").close();
  // Closes the inner Material, the MeshMaterialList and the Mesh, in that order.
  e.close().close().close();
  return e.bytes();
}

std::string fixture_text(const std::string& name) {
  auto b = xtest::read_fixture(name);
  return std::string(b.begin(), b.end());
}

}  // namespace

// Lower-case input prints as upper case. The last two groups share data4: AB39 fills its first two
// bytes and 0020AF71E433 the other six, hence 0xAB at index 0 and 0x33 at index 7.
TEST(xfile_guid, parses_and_prints_both_cases) {
  gfx::x_guid g;
  ASSERT_TRUE(gfx::x_guid::parse("3d82ab44-62da-11cf-ab39-0020af71e433", g));
  EXPECT_EQ(g.data1, 0x3D82AB44u);
  EXPECT_EQ(g.data2, 0x62DA);
  EXPECT_EQ(g.data4[0], 0xAB);
  EXPECT_EQ(g.data4[7], 0x33);
  EXPECT_EQ(g.to_string(), "3D82AB44-62DA-11CF-AB39-0020AF71E433");
  // In turn: nothing, one digit too few, a plus where a dash belongs, and a G among the hex
  // digits.
  for (const char* bad : {"", "3D82AB44-62DA-11CF-AB39-0020AF71E43", "3D82AB44+62DA-11CF-AB39-0020AF71E433",
                          "3D82AB4G-62DA-11CF-AB39-0020AF71E433"})
    EXPECT_FALSE(gfx::x_guid::parse(bad, g)) << bad;
}

TEST(xfile_standard, templates_are_known_with_their_members) {
  const gfx::x_template* mesh = gfx::x_standard_template("Mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->guid.to_string(), "3D82AB44-62DA-11CF-AB39-0020AF71E433");
  EXPECT_EQ(mesh->children, gfx::x_template::openness::open);
  ASSERT_EQ(mesh->members.size(), 4u);
  // An array's size is kept as the index of the member that holds it, here member 0.
  EXPECT_EQ(mesh->members[1].dimensions[0].member, 0);  // vertices[nVertices]
  for (const char* name : {"Frame", "FrameTransformMatrix", "MeshNormals", "MeshTextureCoords", "MeshVertexColors",
                           "MeshMaterialList", "Material", "TextureFilename", "AnimationSet", "Animation",
                           "AnimationKey", "AnimTicksPerSecond", "SkinWeights", "XSkinMeshHeader",
                           "VertexDuplicationIndices", "DeclData", "FVFData", "EffectInstance"})
    EXPECT_NE(gfx::x_standard_template(name), nullptr) << name;
  const gfx::x_template* list = gfx::x_standard_template("MeshMaterialList");
  // A restricted template takes just the children it lists. The error tests lean on this when they
  // put a Frame into a MeshMaterialList.
  EXPECT_EQ(list->children, gfx::x_template::openness::restricted);
  ASSERT_EQ(list->allowed.size(), 1u);
  EXPECT_EQ(list->allowed[0].name, "Material");
}

TEST(xfile_text, reads_the_hand_written_cube) {
  x_document doc = parse_ok(fixture_text("cube.x"));
  EXPECT_EQ(doc.format, gfx::x_format::text);
  ASSERT_EQ(doc.declared_templates().size(), 3u);
  EXPECT_EQ(doc.declared_templates()[2]->name, "Tag");
  ASSERT_EQ(doc.objects.size(), 4u);

  const x_object& tag = *doc.objects[2];
  EXPECT_EQ(tag.type_name(), "Tag");
  EXPECT_EQ(tag.name(), "notes");
  ASSERT_NE(tag.text("label"), nullptr);
  EXPECT_EQ(*tag.text("label"), "cube");
  EXPECT_EQ(values_of(tag, "values"), (std::vector<double>{1.5, 2.0}));
  // Four bytes for the label, four for nValues and two floats of four: 16.
  EXPECT_EQ(tag.data_size(), 4u + 4u + 8u);

  const x_object& mesh = *doc.objects[3];
  EXPECT_EQ(mesh.name(), "Cube");
  auto v = values_of(mesh, "vertices");
  ASSERT_EQ(v.size(), 24u);
  // Vertices come out as one flat run of numbers, so the last three are the eighth vertex.
  EXPECT_EQ(std::vector<double>(v.end() - 3, v.end()), (std::vector<double>{-1, 1, 1}));
  // elements counts array entries while values gives the numbers inside them: 6 faces, each a
  // corner count and four indices, make 30 numbers.
  EXPECT_EQ(mesh.field("faces")->elements, 6u);
  EXPECT_EQ(values_of(mesh, "faces").size(), 30u);
  ASSERT_EQ(mesh.children().size(), 3u);
  const x_object& list = *mesh.children()[2].owned;
  ASSERT_EQ(list.children().size(), 2u);
  const auto& ref = list.children()[0];
  EXPECT_TRUE(ref.is_reference);
  EXPECT_EQ(ref.reference_name, "Paint");
  // The reference points at the document's own Paint, not at a copy.
  EXPECT_EQ(ref.target, doc.objects[1].get());
  const x_object& textured = *list.children()[1].owned;
  EXPECT_EQ(textured.parent(), &list);
  EXPECT_EQ(values_of(textured, "faceColor"), (std::vector<double>{1, 1, 1, 0.5}));
  EXPECT_EQ(*textured.children()[0].owned->text("filename"), "deck.bmp");
  EXPECT_TRUE(doc.unresolved_references().empty());
  // find goes by object name; "deck.bmp" is a string inside a TextureFilename, so it is not found.
  EXPECT_EQ(doc.find("deck.bmp"), nullptr);
  EXPECT_EQ(doc.find("Paint"), doc.objects[1].get());
}

// The text fixture is the yardstick. The hand-made binary shows that the reader does not merely
// agree with the project's own writer.
TEST(xfile_forms, every_form_reads_into_the_same_tree) {
  std::string text = fixture_text("cube.x");
  x_document reference = parse_ok(text);
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto binary = cube_binary();
  struct form {
    const char* name;
    std::vector<std::uint8_t> bytes;
    gfx::x_format format;
  };
  // Blocks of 97 and 61 bytes force data to run across block edges: the cube's 24 vertex floats
  // alone take 96 bytes in binary, more than one block of 61 can hold. A reader that parsed each
  // block by itself would fail here.
  std::vector<form> forms = {
      {"text with CRLF", xtest::bytes_of(crlf), gfx::x_format::text},
      {"binary by hand", binary, gfx::x_format::binary},
      {"binary written back", gfx::write_x_binary(reference), gfx::x_format::binary},
      {"compressed text, one block", xtest::mszip(xtest::bytes_of(text), "xof 0303tzip0032"),
       gfx::x_format::text_compressed},
      {"compressed text, small blocks", xtest::mszip(xtest::bytes_of(text), "xof 0303tzip0032", 97),
       gfx::x_format::text_compressed},
      {"compressed binary, small blocks", xtest::mszip(binary, "xof 0303bzip0032", 61),
       gfx::x_format::binary_compressed},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    x_document doc;
    std::string error;
    ASSERT_TRUE(gfx::read_x(f.bytes, doc, error)) << error;
    // Checked by itself because expect_same ignores the format.
    EXPECT_EQ(doc.format, f.format);
    expect_same(reference, doc);
  }
}

TEST(xfile_forms, binary_with_64_bit_floats) {
  xtest::binary_encoder e("xof 0303bin 0064");
  e.name("Coords2d").open().doubles({0.1, -2.5}).close();
  x_document doc;
  std::string error;
  ASSERT_TRUE(gfx::read_x(e.bytes(), doc, error)) << error;
  EXPECT_EQ(doc.float_bits, 64);
  // FLOAT members hold 32-bit values whatever the file's float size.
  EXPECT_EQ(values_of(*doc.objects[0], "u"), (std::vector<double>{double(0.1f)}));
  // -2.5 is exact in 32 bits, so it comes back unchanged, while 0.1 above shows the rounding.
  EXPECT_EQ(values_of(*doc.objects[0], "v"), (std::vector<double>{-2.5}));
}

TEST(xfile_text, tolerates_what_exporters_and_editors_write) {
  struct tolerated {
    const char* what;
    const char* body;
    std::vector<double> values;
  };
  // Each body must give a single object with exactly these numbers. Separators, comments and the
  // object's GUID must not show up among them.
  const tolerated cases[] = {
      {"no separators", "Vector { 1 2 3 }", {1, 2, 3}},
      {"commas for semicolons", "Vector { 1, 2, 3, }", {1, 2, 3}},
      {"doubled and trailing", "Vector { 1;; 2,, 3;;; };", {1, 2, 3}},
      {"floats of every spelling", "Vector { -1.5e2; .25; 7.; }", {-150, 0.25, 7}},
      {"signs", "Vector { +1; -0; -.5; }", {1, 0, -0.5}},
      {"comments inside data", "Vector { 1; // x\n 2; # y\n 3; }", {1, 2, 3}},
      {"tabs, CR and form feeds", "Vector\t{\r\n1;\f2;\v3;\r\n}", {1, 2, 3}},
      {"integers wrap to a DWORD", "Header { 1; 2; -1; }", {1, 2, 4294967295.0}},
      {"a GUID on the object", "Vector v { <01234567-89AB-CDEF-0123-456789ABCDEF> 4;5;6; }", {4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    x_document doc = parse_ok(std::string("xof 0303txt 0032\n") + c.body);
    ASSERT_EQ(doc.objects.size(), 1u);
    auto n = doc.objects[0]->numbers();
    // -0.0 compares equal to 0, so the signs row does not prove that the sign of zero is kept; the
    // rounding test below looks at the sign bit.
    EXPECT_EQ(std::vector<double>(n.begin(), n.end()), c.values);
  }
}

// An object name may hold hyphens and dots. References are resolved by name or by GUID, even when
// the object comes later in the file, and one that finds nothing does not fail the read.
TEST(xfile_text, names_guids_and_references) {
  x_document doc = parse_ok(R"(xof 0302txt 0064
Frame Bip01-Spine.001 { <11111111-2222-3333-4444-555555555555> }
Frame User {
  { Later }                                    // a forward reference
  { <11111111-2222-3333-4444-555555555555> }   // by GUID alone
  { Nowhere }
}
Frame Later {}
)");
  ASSERT_EQ(doc.objects.size(), 3u);
  EXPECT_EQ(doc.objects[0]->name(), "Bip01-Spine.001");
  EXPECT_TRUE(doc.objects[0]->has_guid());
  auto children = doc.objects[1]->children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].target, doc.objects[2].get());
  EXPECT_EQ(children[1].target, doc.objects[0].get());
  // A missing target stays in the tree as a child with a null target, and its name is listed as
  // unresolved. Code that walks children has to allow for the null.
  EXPECT_EQ(children[2].target, nullptr);
  EXPECT_EQ(children[2].object(), nullptr);
  ASSERT_EQ(doc.unresolved_references().size(), 1u);
  EXPECT_EQ(doc.unresolved_references()[0], "Nowhere");
}

// Every spelling of a number reads as the correctly rounded value, whichever way the reader
// takes to it (short mantissas and small powers of ten, or the full conversion).
TEST(xfile_text, numbers_read_correctly_rounded) {
  // Several of these sit on rounding edges. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and 16777217 is 2^24 + 1, halfway between two floats; both round to the even
  // neighbour below. 1e22 is the largest power of ten that a double holds exactly, and 1e23 the
  // first that it does not.
  const char* spellings[] = {
      "0.1", "-0.1", "0.500000", "1e-30", "1E+30", "3.4028234e38", "-3.4028234e38", "1e-45", "1.17549435e-38",
      "123456789012345678901.0", "0.12345678901234567890123", "9007199254740993.0", "4.35", ".5", "5.", "-0.0",
      "1e22", "1e23", "8.589973e9", "0.000001", "2.5e-7", "16777217", "0.3", "1234.5678e-2",
  };
  for (const char* n : spellings) {
    SCOPED_TRACE(n);
    // The same spelling goes into a FLOAT member and a DOUBLE one, so both widths are checked from
    // a single read.
    const std::string text = std::string("xof 0303txt 0032\nVector { ") + n + "; 0; 0; }\n" +
                             "template D { <00000000-0000-0000-0000-000000000002> DOUBLE d; }\nD { " + n + "; }\n";
    x_document doc = parse_ok(text);
    ASSERT_EQ(doc.objects.size(), 2u);
    const double exact = std::strtod(n, nullptr);
    const auto x = values_of(*doc.objects[0], "x");
    const auto d = values_of(*doc.objects[1], "d");
    ASSERT_EQ(x.size(), 1u);
    ASSERT_EQ(d.size(), 1u);
    // The expected FLOAT is the double rounded once more, not the decimal text rounded straight to
    // 32 bits.
    EXPECT_EQ(x[0], static_cast<double>(static_cast<float>(exact)));
    EXPECT_EQ(d[0], exact);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check for "-0.0".
    EXPECT_EQ(std::signbit(x[0]), std::signbit(exact));
  }
  struct integer_case {
    const char* text;
    bool reads;
  };
  // A DWORD takes both signed and unsigned 32-bit spellings, from -2147483648 to 4294967295; one
  // step past either end is an error. Leading zeros do not count towards the size, so the long
  // last case reads as 42.
  for (const auto& c : {integer_case{"4294967295", true}, integer_case{"4294967296", false},
                        integer_case{"-2147483648", true}, integer_case{"-2147483649", false},
                        integer_case{"00000000000000000000042", true}}) {
    x_document doc;
    std::string error;
    EXPECT_EQ(parse(std::string("xof 0303txt 0032\nHeader { 1; 0; ") + c.text + "; }", doc, error), c.reads)
        << c.text << " " << error;
  }
}

// Templates are looked up by name through an index: an object takes the declaration in force
// where it stands, a later one of the same name for the objects after it, the standard one
// before any.
TEST(xfile_text, objects_take_the_declaration_in_force) {
  x_document doc = parse_ok(
      "xof 0303txt 0032\n"
      "Vector { 1; 2; 3; }\n"
      "template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; }\n"
      "Vector { 4; 5; }\n"
      "template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; }\n"
      "Vector { 6; }\n");
  ASSERT_EQ(doc.objects.size(), 3u);
  // The number of values shows which declaration each object was read with: three for the standard
  // Vector, then two, then one.
  EXPECT_EQ(doc.objects[0]->numbers().size(), 3u);
  EXPECT_EQ(doc.objects[1]->numbers().size(), 2u);
  EXPECT_EQ(doc.objects[2]->numbers().size(), 1u);
  // Once the file is read, a lookup gives the last declaration of the name. A name the file did
  // not declare falls back to the standard template, and an unknown one gives null.
  EXPECT_EQ(doc.find_template("Vector")->members.size(), 1u);
  EXPECT_EQ(doc.find_template("Frame"), gfx::x_standard_template("Frame"));
  EXPECT_EQ(doc.find_template("Nothing"), nullptr);
}

// Exporters write frame names that start with a digit; wherever a name stands, such a token is one.
TEST(xfile_text, names_may_start_with_a_digit) {
  struct name_case {
    const char* written;
    const char* read;
  };
  // "12", "007" and "1e5" would be numbers anywhere else. As names they keep their spelling, so
  // "007" does not become "7".
  const name_case cases[] = {
      {"1_body", "1_body"}, {"2nd-gear.001", "2nd-gear.001"}, {"12", "12"}, {"007", "007"}, {"1e5", "1e5"},
      {"3ds_Box01", "3ds_Box01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // The name is used twice, once to declare the frame and once to refer to it, with a Vector
    // between whose "1e1" must still read as the number 10.
    const std::string text = std::string("xof 0303txt 0032\nFrame ") + c.written + " {\n Vector v { 1e1; 2; -3.5e-1; }\n}\n" +
                             "Frame User { { " + c.written + " } }\n";
    x_document doc = parse_ok(text);
    ASSERT_EQ(doc.objects.size(), 2u);
    EXPECT_EQ(doc.objects[0]->name(), c.read);
    // Numbers in the data stay numbers, exponents and all.
    ASSERT_EQ(doc.objects[0]->children().size(), 1u);
    EXPECT_EQ(values_of(*doc.objects[0]->children()[0].owned, "x"), std::vector<double>{10});
    EXPECT_EQ(values_of(*doc.objects[0]->children()[0].owned, "z"), std::vector<double>{double(-0.35f)});
    ASSERT_EQ(doc.objects[1]->children().size(), 1u);
    EXPECT_EQ(doc.objects[1]->children()[0].target, doc.objects[0].get());
  }
  // In the data a word that starts with a digit is still no number.
  x_document doc;
  std::string error;
  // The digit-first rule holds where a name is expected, so "2x" among the values is an error and
  // not a name.
  EXPECT_FALSE(parse("xof 0303txt 0032\nVector { 1; 2x; 3; }", doc, error));
  EXPECT_NE(error.find("malformed number '2x'"), std::string::npos) << error;
}

// References by GUID go through an index: each finds the first object of its GUID, whatever
// the number of objects and references.
TEST(xfile_text, guid_references_find_the_first_object_of_their_guid) {
  std::string text = "xof 0303txt 0032\n";
  // The first group is i itself, so every i gets its own GUID. The 36 characters and the
  // terminator fit in the 40 bytes.
  auto guid = [](int i) {
    char g[40];
    std::snprintf(g, sizeof g, "%08X-0000-0000-0000-%012X", i, i * 7);
    return std::string(g);
  };
  constexpr int count = 500;
  for (int i = 0; i < count; ++i) text += "Frame F" + std::to_string(i) + " { <" + guid(i) + "> }\n";
  // A second object with the GUID of F3. It stands later in the file, so the reference to that
  // GUID must still lead to F3.
  text += "Frame Again { <" + guid(3) + "> }\n";
  text += "Frame User {\n";
  // The references run backwards, so a lookup that just paired them off in file order would fail:
  // the first one points at F499 and the last of this loop at F0.
  for (int i = count - 1; i >= 0; --i) text += " { <" + guid(i) + "> }\n";
  // No object has the GUID for 500, so this one reference stays unresolved.
  text += " { <" + guid(count) + "> }\n}\n";
  x_document doc = parse_ok(text);
  const auto refs = doc.objects.back()->children();
  ASSERT_EQ(refs.size(), std::size_t(count) + 1);
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(refs[static_cast<std::size_t>(count - 1 - i)].target, doc.objects[static_cast<std::size_t>(i)].get()) << i;
  EXPECT_EQ(refs.back().target, nullptr);
  ASSERT_EQ(doc.unresolved_references().size(), 1u);
  // A reference made by GUID alone has no name to list, so the GUID stands there in angle
  // brackets.
  EXPECT_EQ(doc.unresolved_references()[0], "<" + guid(count) + ">");
}

// One rule for both forms: a float member takes finite values only.
TEST(xfile_errors, float_members_take_finite_values_only) {
  // Binary files carry the float's bits as they are, so NaN and infinity can be written directly.
  // In text the same trouble comes from a number such as 1e39, which a double holds but which
  // passes the largest float, about 3.4e38.
  auto binary_vector = [](float z) {
    xtest::binary_encoder e;
    e.name("Vector").open().floats({1, 2, z}).close();
    return e.bytes();
  };
  struct finite_case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const finite_case cases[] = {
      {"binary NaN", binary_vector(std::numeric_limits<float>::quiet_NaN())},
      {"binary infinity", binary_vector(std::numeric_limits<float>::infinity())},
      {"binary minus infinity", binary_vector(-std::numeric_limits<float>::infinity())},
      {"text beyond float range", xtest::bytes_of("xof 0303txt 0032\nVector { 1; 2; 1e39; }")},
      {"text below float range", xtest::bytes_of("xof 0303txt 0032\nVector { 1; 2; -3.5e38; }")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    x_document doc;
    std::string error;
    EXPECT_FALSE(gfx::read_x(c.bytes, doc, error));
    EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
  }
  // The largest float and a DOUBLE beyond float range still read.
  x_document doc = parse_ok("xof 0303txt 0032\nVector { 1; 2; 3.4e38; }\n"
                            "template D { <00000000-0000-0000-0000-000000000001> DOUBLE d; }\nD { 1e300; }\n");
  // The limit follows the member's type: 1e300 is far beyond a float and fine for a DOUBLE.
  EXPECT_EQ(values_of(*doc.objects[1], "d"), std::vector<double>{1e300});
}

// A compressed file grows with its blocks; the size its header claims is only checked at the end.
TEST(xfile_errors, compressed_output_grows_with_the_blocks_not_the_header) {
  const std::string text = "xof 0303txt 0032\nVector { 1; 2; 3; }\n";
  auto file = xtest::mszip(xtest::bytes_of(text), "xof 0303tzip0032");
  // Claim 1 GiB and pad with junk so that the claim passes the plausibility check.
  const std::uint32_t claim = 1u << 30;
  // The total size is the four bytes right after the 16-byte header.
  std::memcpy(file.data() + 16, &claim, 4);
  file.resize(file.size() + (1u << 20), 0);
  std::vector<std::uint8_t> out;
  std::string error;
  // The input starts at offset 16, past the header, so the size field is the first thing the
  // function reads.
  EXPECT_FALSE(gfx::xfile_detail::inflate_mszip(file.data() + 16, file.data() + file.size(), out, error));
  EXPECT_FALSE(error.empty());
  // Room reserved from the claim would be 1 GiB. The text is well under a hundred bytes, so a
  // buffer that grows with the real output stays below 64 KiB.
  EXPECT_LT(out.capacity(), std::size_t(1) << 16);
}

TEST(xfile_text, declarations_shape_the_data) {
  x_document doc = parse_ok(R"(xof 0303txt 0032
template Grid { <00000000-0000-0000-0000-000000000001>
  DWORD w; DWORD h; array WORD cells[w][h]; array Coords2d corners[2]; CHAR c; DOUBLE d; }
Grid g { 2; 3; 1,2,3,4,5,6; 0;0;, 1;1;; -1; 0.1; }
template Holder { <00000000-0000-0000-0000-000000000002> [Grid <00000000-0000-0000-0000-000000000001>, Vector] }
Holder { Grid { 0; 0; ; 5,5,5,5; 2; 2; } Vector { 1;2;3; } }
)");
  const x_object& g = *doc.objects[0];
  // cells[w][h] with w = 2 and h = 3 makes six entries, laid out flat in file order.
  EXPECT_EQ(values_of(g, "cells"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(g.field("cells")->elements, 6u);
  EXPECT_EQ(values_of(g, "corners"), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(values_of(g, "c"), (std::vector<double>{-1}));
  EXPECT_EQ(values_of(g, "d"), (std::vector<double>{0.1}));
  // Two DWORDs, six WORDs of two bytes, two Coords2d of eight, one CHAR and one DOUBLE: 45 bytes,
  // with no padding between members.
  EXPECT_EQ(g.data_size(), 4u + 4u + 6 * 2 + 16 + 1 + 8);
  const x_object& holder = *doc.objects[1];
  ASSERT_EQ(holder.children().size(), 2u);
  // With w and h both 0 the array is empty, and the lone semicolon in its place must not be taken
  // for a value.
  EXPECT_TRUE(holder.children()[0].owned->field("cells")->elements == 0);
}

TEST(xfile_errors, bad_files_give_an_error_and_no_tree) {
  struct bad {
    const char* what;
    std::string file;
    const char* message;  // part of the error text
  };
  const std::string h = "xof 0303txt 0032\n";
  // Each file is otherwise well formed up to its fault, so the message tells which check stopped
  // it. A file may fail for another reason after an edit, and the expected text is what shows it.
  const bad cases[] = {
      {"empty", "", "not a .x file"},
      {"short header", "xof 0303txt", "not a .x file"},
      {"unknown format", "xof 0303abc 0032", "unknown .x format"},
      {"unknown float size", "xof 0303txt 0016", "float size"},
      {"bad version", "xof 03x3txt 0032", "version"},
      {"unknown template", h + "Spaceship { 1; }", "unknown template"},
      {"count beyond the data", h + "Mesh { 4000000000; 1;2;3; }", "larger than the data"},
      {"too few values", h + "Vector { 1; 2; }", "expected a number"},
      {"missing brace", h + "Vector { 1; 2; 3;", "end of file"},
      {"unterminated string", h + "TextureFilename { \"abc; }", "unterminated string"},
      {"bad GUID", h + "Frame { <123> }", "GUID"},
      {"float for an integer", h + "Header { 1.5; 0; 1; }", "expected an integer"},
      {"integer too large", h + "Header { 1; 0; 99999999999; }", "out of range"},
      {"junk character", h + "Vector { 1; 2; @ }", "unexpected character"},
      {"malformed number", h + "Vector { 1.2.3; 2; 3; }", "malformed number"},
      {"not a number", h + "Vector { -nan; 2; 3; }", "malformed number '-nan'"},
      {"a sign alone", h + "Vector { 1; 2; -; }", "malformed number '-'"},
      {"a sign at the very end", h + "Vector { 1; 2; +", "malformed number '+'"},
      {"child of a closed template", h + "Vector { 1;2;3; Frame {} }", "may not hold"},
      {"reference in a closed template", h + "Vector { 1;2;3; { x } }", "may not hold"},
      {"child outside a restriction", h + "MeshMaterialList { 0; 0;; Frame {} }", "may not hold"},
      {"unknown member type", h + "template T { <00000000-0000-0000-0000-000000000000> Thing t; }", "unknown member type"},
      {"size from a later member", h + "template T { <00000000-0000-0000-0000-000000000000> array DWORD a[n]; DWORD n; }",
       "not an earlier integer member"},
      {"size from a float member",
       h + "template T { <00000000-0000-0000-0000-000000000000> FLOAT n; array DWORD a[n]; }",
       "not an earlier integer member"},
      {"nested too deeply", h + std::string(600, ' ') + [] {
         std::string s;
         // 300 open frames, to pass the reader's limit on nested objects.
         for (int i = 0; i < 300; ++i) s += "Frame {";
         return s + std::string(300, '}');
       }(), "nested too deeply"},
      {"structures nested too deeply", h + [] {
         std::string s = "template T0 { <00000000-0000-0000-0000-000000000000> DWORD x; }\n";
         // Here the depth is in the declarations: T39 holds a T38 and so on down to T0, 40
         // templates for a single number. The data has no nested braces, so a limit on objects
         // alone would miss it.
         for (int i = 1; i < 40; ++i)
           s += "template T" + std::to_string(i) + " { <00000000-0000-0000-0000-000000000000> T" +
                std::to_string(i - 1) + " a; }\n";
         return s + "T39 { 1; }";
       }(), "nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    x_document doc;
    // The document starts with an object in it, so finding it empty at the end proves that a
    // failed read clears the tree, not just that it adds nothing.
    doc.objects.push_back(std::make_unique<x_object>());
    std::string error;
    EXPECT_FALSE(parse(c.file, doc, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(doc.objects.empty());
  }
}

TEST(xfile_errors, bad_binary_and_compressed_data) {
  // Builds a file from whatever tokens fill writes. Its parameter is auto, so each case can pass
  // its own lambda.
  auto binary = [](auto fill) {
    xtest::binary_encoder e;
    fill(e);
    return e.bytes();
  };
  auto truncated = cube_binary();
  truncated.resize(truncated.size() - 7);
  auto list_past_end = binary([](auto& e) { e.name("Vector").open().token(7); });
  // A list length of 65535 in little-endian order, followed by the bytes of a single float, 1.0.
  list_past_end.insert(list_past_end.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x3F});
  auto bad_block = xtest::mszip(xtest::bytes_of(fixture_text("cube.x")), "xof 0303tzip0032", 200);
  // Offset 24: the 16-byte header, the 4-byte total and four bytes in front of the block's
  // signature.
  bad_block[16 + 4 + 4] = 'X';  // the first block's "CK"
  auto corrupt = xtest::mszip(xtest::bytes_of(fixture_text("cube.x")), "xof 0303tzip0032", 200);
  // Starts well behind the signature at 24 and 25, so that check passes and the damage is met in
  // the compressed data.
  for (std::size_t i = 40; i < 60; ++i) corrupt[i] ^= 0x5A;
  auto wrong_total = xtest::mszip(xtest::bytes_of(fixture_text("cube.x")), "xof 0303tzip0032", 200);
  // Flips one bit of the total's low byte, which puts it off by 16. The blocks themselves stay
  // good, so the fault shows when the sizes are compared.
  wrong_total[16] ^= 0x10;
  auto huge_total = xtest::mszip(xtest::bytes_of(fixture_text("cube.x")), "xof 0303tzip0032");
  // Byte 19 is the top byte of the total, so the claim becomes at least 0x7F000000, over two
  // thousand million bytes, from a small file.
  huge_total[19] = 0x7F;
  struct bad {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // In the string row the 32-bit length is written as two 16-bit tokens, 0xFFFF and then 0x7F,
  // which makes 0x7FFFFF or 8388607 bytes.
  const bad cases[] = {
      {"truncated", truncated, "at offset"},
      {"list past the end", list_past_end, "runs past the end"},
      {"unknown token", binary([](auto& e) { e.name("Vector").open().token(99); }), "unknown token 99"},
      {"string past the end", binary([](auto& e) { e.token(2).token(0xFFFF).token(0x7F); }), "ends inside a token"},
      {"floats for integers", binary([](auto& e) { e.name("Header").open().floats({1, 0, 1}).close(); }),
       "expected an integer, found a float list"},
      {"more values than the template", binary([](auto& e) { e.name("Vector").open().floats({1, 2, 3, 4}).close(); }),
       "more values than"},
      {"bad block signature", bad_block, "bad compressed block"},
      {"corrupt block", corrupt, "compressed"},
      {"wrong total size", wrong_total, "compressed"},
      {"impossible total size", huge_total, "compressed file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    x_document doc;
    std::string error;
    EXPECT_FALSE(gfx::read_x(c.bytes, doc, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(xfile_writer, written_files_read_back_the_same) {
  for (const char* name : {"cube.x", "hierarchy.x", "skinned.x"}) {
    SCOPED_TRACE(name);
    x_document doc = parse_ok(fixture_text(name));
    auto bytes = gfx::write_x_binary(doc);
    ASSERT_FALSE(bytes.empty());
    // The writer puts out version 0303 with 32-bit floats for each of these fixtures, and the
    // header is exactly the first 16 bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303bin 0032");
    x_document back;
    std::string error;
    ASSERT_TRUE(gfx::read_x(bytes, back, error)) << error;
    expect_same(doc, back);
    // The custom template travels with the data.
    if (std::string(name) == "cube.x") {
      // Tag is not a standard template, so finding it in the second document means that the writer
      // wrote its declaration.
      EXPECT_NE(back.find_template("Tag"), nullptr);
    }
  }
}

// The calls that add values can be chained and report nothing themselves. finish checks the whole
// against the template, and on failure returns null and sets the error.
TEST(xfile_writer, builder_checks_values_against_the_template) {
  const gfx::x_template& vector = *gfx::x_standard_template("Vector");
  const gfx::x_template& header = *gfx::x_standard_template("Header");
  std::string error;
  EXPECT_NE(gfx::x_builder(vector).number(1).number(2).number(3).finish(error), nullptr);
  EXPECT_EQ(gfx::x_builder(vector).number(1).number(2).finish(error), nullptr);
  EXPECT_NE(error.find("too few"), std::string::npos) << error;
  EXPECT_EQ(gfx::x_builder(vector).number(1).number(2).number(3).number(4).finish(error), nullptr);
  EXPECT_NE(error.find("more values"), std::string::npos) << error;
  // The count of three is right for Header, so it is the 1.5 in an integer member that is refused.
  EXPECT_EQ(gfx::x_builder(header).number(1.5).number(0).number(0).finish(error), nullptr);
  EXPECT_NE(error.find("not an integer"), std::string::npos) << error;

  // A built tree with a reference writes and reads back with the reference resolved.
  auto paint = gfx::x_builder(*gfx::x_standard_template("Material"), "Paint")
                   .numbers(std::vector<double>{1, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0})
                   .finish(error);
  // The builder is given just the name; the reference gets its target when the written file is
  // read back.
  auto frame = gfx::x_builder(*gfx::x_standard_template("Frame"), "F").reference("Paint").finish(error);
  ASSERT_TRUE(paint && frame) << error;
  // Plain pointers, with paint and frame keeping ownership, so both must live until the write is
  // done. The order in the list is the order in the file, which puts Paint at index 0.
  const x_object* list[] = {paint.get(), frame.get()};
  x_document back;
  ASSERT_TRUE(gfx::read_x(gfx::write_x_binary(list), back, error)) << error;
  ASSERT_EQ(back.objects.size(), 2u);
  EXPECT_EQ(back.objects[1]->children()[0].target, back.objects[0].get());
}

// Mutated copies of every fixture in every form go through all the loaders: bad data must end in
// an error, never in a crash or a sanitizer report.
TEST(xfile_robustness, mutated_fixtures_never_crash) {
  // Three fixtures in four forms and the hand-made cube give 13 seeds; with 250 rounds each that
  // is 3250 mutated inputs.
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const char* name : {"cube.x", "hierarchy.x", "skinned.x"}) {
    auto text = xtest::read_fixture(name);
    seeds.push_back(text);
    x_document doc;
    std::string error;
    ASSERT_TRUE(gfx::read_x(text, doc, error)) << error;
    auto binary = gfx::write_x_binary(doc);
    seeds.push_back(binary);
    seeds.push_back(xtest::mszip(text, "xof 0303tzip0032", 128));
    seeds.push_back(xtest::mszip(binary, "xof 0303bzip0032", 128));
  }
  seeds.push_back(cube_binary());
  // A fixed seed gives the same inputs on every run, so a failure can be repeated. Adding or
  // removing a draw below changes the inputs that follow it.
  std::mt19937 rng(20240611);
  for (const auto& seed : seeds) {
    // The undamaged seed goes first, so trouble with good input shows apart from the mutations.
    xfuzz::exercise(seed);
    for (int round = 0; round < 250; ++round) {
      std::vector<std::uint8_t> m = seed;
      int edits = 1 + static_cast<int>(rng() % 4);
      // An earlier edit may have cut the data to nothing, and the remainder by m.size() below
      // would then divide by zero.
      for (int e = 0; e < edits && !m.empty(); ++e) {
        std::size_t at = rng() % m.size();
        switch (rng() % 6) {
          case 0: m[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
          case 1: m[at] = static_cast<std::uint8_t>(rng()); break;
          // Keeps the first at bytes; at 0 the file becomes empty.
          case 2: m.resize(at); break;
          case 3: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng())); break;
          case 4: {  // a digit made large, a count made huge
            static const char* big[] = {"4294967295", "65536", "0", "-1", "2147483648"};
            const char* s = big[rng() % 5];
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), s, s + std::strlen(s));
            break;
          }
          default: {  // a range copied elsewhere
            // At least 1 and at most 64 bytes, cut short at the end of the data. Since at is less
            // than m.size(), there is always at least one byte to take.
            std::size_t len = std::min<std::size_t>(1 + rng() % 64, m.size() - at);
            // The range is copied out first: inserting a vector's own elements into itself through
            // its iterators is undefined, as the insert moves or reallocates them.
            std::vector<std::uint8_t> piece(m.begin() + static_cast<std::ptrdiff_t>(at),
                                            m.begin() + static_cast<std::ptrdiff_t>(at + len));
            std::size_t to = rng() % m.size();
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(to), piece.begin(), piece.end());
          }
        }
      }
      xfuzz::exercise(m);
    }
  }
}
