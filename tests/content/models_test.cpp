// The generated .x models, checked for what a loader relies on: the text header, counts that
// match their lists, indices in range, textures beside the model, front faces turned outwards,
// and sizes that fit their use.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "content/content_files.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"

using namespace content_test;

namespace {

// The tokens of a text .x file: words and numbers, braces, quoted strings; ';' and ','
// only separate.
std::vector<std::string> tokens_of(const std::string& text) {
  // Separators vanish, so "3;0,1,2;," becomes the four tokens 3, 0, 1, 2. A reader must therefore
  // know from the counts how many numbers to take.
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      flush();
      std::size_t end = text.find('"', i + 1);
      // The quotes stay on the token, so a quoted brace or word cannot be taken for structure;
      // read_mesh strips them from texture names.
      out.push_back(text.substr(i, end - i + 1));
      i = end;
    } else if (c == '{' || c == '}') {
      flush();
      out.push_back(std::string(1, c));
    } else if (c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      flush();
    } else {
      cur += c;
    }
  }
  // A last word that ends with the text has no separator after it to push it out.
  flush();
  return out;
}

struct vec { double x, y, z; };

// Counts declared by the file are kept beside what was really read, so the test can compare them:
// material_count is the declared number, materials_listed the Material blocks met. Texture
// coordinates are only counted, and textures gathers the names of all materials without their
// quotes.
struct x_mesh {
  std::vector<vec> positions, normals;
  std::vector<std::array<int, 3>> faces, normal_faces;
  std::size_t uv_count = 0;
  int material_count = 0;
  std::vector<int> face_materials;
  std::vector<std::string> textures;
  int materials_listed = 0;
};

// A forward-only cursor over the tokens. Past the end next() gives an empty string, so number()
// and integer() give 0 and expect() fails; peek() has no such fallback and needs a token left.
// expect() consumes its token even when it does not match.
class reader {
 public:
  explicit reader(std::vector<std::string> t) : t_(std::move(t)) {}
  bool done() const { return i_ >= t_.size(); }
  const std::string& peek() const { return t_[i_]; }
  std::string next() { return i_ < t_.size() ? t_[i_++] : std::string(); }
  double number() { return std::atof(next().c_str()); }
  int integer() { return std::atoi(next().c_str()); }
  bool expect(const std::string& s) { return next() == s; }
  void skip_block() {  // after its "{"
    // Depth starts at 1 for the brace already taken. For "a { b } c }" it goes 1, 2, 1, 0 and
    // stops just after the matching brace.
    for (int depth = 1; depth > 0 && !done();) {
      std::string s = next();
      depth += s == "{" ? 1 : s == "}" ? -1 : 0;
    }
  }

 private:
  std::vector<std::string> t_;
  std::size_t i_ = 0;
};

// Reads a count, then for each face its corner number and three indices. A wrong corner number
// only sets error and reading goes on; read_mesh turns it into a failure at its end. A negative
// count gives an empty list.
std::vector<std::array<int, 3>> read_faces(reader& r, std::string& error) {
  std::vector<std::array<int, 3>> faces(std::size_t(std::max(0, r.integer())));
  for (auto& f : faces) {
    if (r.integer() != 3) error = "a face that is not a triangle";
    for (int& v : f) v = r.integer();
  }
  return faces;
}

// Walks the first Mesh of the file: positions and faces in fixed order, then the child blocks in
// whatever order they come. The result is error.empty(), so the caller must pass an empty error
// string.
bool read_mesh(const std::string& text, x_mesh& m, std::string& error) {
  auto bad = [&](const std::string& why) {
    error = why;
    return false;
  };
  reader r(tokens_of(text));
  if (r.next() != "xof" || r.next() != "0303txt" || r.next() != "0032") return bad("bad header");
  while (!r.done() && r.peek() != "Mesh") r.next();
  if (r.done()) return bad("no Mesh");
  r.next();
  if (r.peek() != "{") r.next();  // the mesh's name
  if (!r.expect("{")) return bad("no mesh body");
  m.positions.resize(std::size_t(std::max(0, r.integer())));
  // Braced initialisers are evaluated left to right, which guarantees that x, y and z are taken in
  // file order.
  for (vec& p : m.positions) p = {r.number(), r.number(), r.number()};
  m.faces = read_faces(r, error);
  while (!r.done()) {
    std::string s = r.next();
    if (s == "}") break;
    // A child block must have its brace directly after its type word; a block with a name of its
    // own is refused here.
    if (!r.expect("{")) return bad("no body after " + s);
    if (s == "MeshNormals") {
      m.normals.resize(std::size_t(std::max(0, r.integer())));
      for (vec& n : m.normals) n = {r.number(), r.number(), r.number()};
      m.normal_faces = read_faces(r, error);
      if (!r.expect("}")) return bad("MeshNormals too long");
    } else if (s == "MeshTextureCoords") {
      m.uv_count = std::size_t(std::max(0, r.integer()));
      for (std::size_t k = 0; k < 2 * m.uv_count; ++k) r.number();
      if (!r.expect("}")) return bad("MeshTextureCoords too long");
    } else if (s == "MeshMaterialList") {
      m.material_count = r.integer();
      m.face_materials.resize(std::size_t(std::max(0, r.integer())));
      for (int& f : m.face_materials) f = r.integer();
      while (!r.done() && r.peek() != "}") {
        if (r.next() != "Material" || !r.expect("{")) return bad("bad material list");
        ++m.materials_listed;
        // Four numbers for the colour with alpha, one for the power, three each for specular and
        // emissive: 4 + 1 + 3 + 3 = 11.
        for (int k = 0; k < 11; ++k) r.number();  // colour, power, specular, emissive
        while (r.peek() != "}") {
          if (r.next() != "TextureFilename" || !r.expect("{")) return bad("bad material");
          std::string name = r.next();
          m.textures.push_back(name.substr(1, name.size() - 2));
          if (!r.expect("}")) return bad("bad texture name");
        }
        r.next();
      }
      r.next();
    } else {
      // Blocks of other types are passed over whole, nested braces included, so that the next
      // token is again a block type or the mesh's closing brace.
      r.skip_block();
    }
  }
  return error.empty();
}

vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

TEST(ContentModels, MeshesAreWholeAndFaceOutwards) {
  // Size limits of each model's bounding box: x, y and z extents in metres.
  struct row { const char* file; std::array<double, 3> lo, hi; };
  const row rows[] = {
      {"common/box.x", {1, 1, 1}, {1, 1, 1}},
      {"common/floatwp.x", {0.5, 1, 0.5}, {3, 4, 3}},
      {"common/boat1.x", {2, 1, 5}, {12, 8, 49.9}},  // hulls under 50 m, bow along +z
      {"common/boat2.x", {4, 3, 20}, {20, 20, 49.9}},
      {"common/anchor.x", {0.3, 0.3, 0.3}, {3, 3, 3}},
      {"common/palm.x", {2, 5, 2}, {15, 15, 15}},
      {"graphics/beam.x", {50, 2, 2}, {200, 20, 20}},
      {"scenery/kestrel_island/lighthouse.x", {3, 15, 3}, {10, 40, 10}},
      {"scenery/kestrel_island/house.x", {4, 3, 4}, {15, 10, 15}},
      {"scenery/kestrel_island/pier.x", {2, 1, 40}, {10, 20, 80}},
      {"scenery/kestrel_island/float_buoy.x", {1, 2.5, 1}, {2, 4, 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    std::string text = read_text(r.file);
    ASSERT_FALSE(text.empty());
    x_mesh m;
    std::string error;
    ASSERT_TRUE(read_mesh(text, m, error)) << error;
    ASSERT_FALSE(m.faces.empty());
    // The program's own reader takes it too, with every face.
    gfx::mesh_data loaded;
    // Two independent readers must agree on the face count.
    ASSERT_TRUE(gfx::load_mesh_file(runtime_path(r.file), loaded, error)) << error;
    EXPECT_EQ(loaded.face_count(), m.faces.size());
    const int nv = int(m.positions.size());
    // These index checks and the equal list sizes below are fatal because the winding loop uses
    // each face index on positions and normals alike, without checking again.
    for (const auto& f : m.faces)
      for (int v : f) ASSERT_TRUE(v >= 0 && v < nv) << "vertex index " << v;
    ASSERT_EQ(m.normals.size(), m.positions.size());
    // Equal index lists mean that a corner's normal has the same index as its position, which the
    // winding check relies on.
    EXPECT_EQ(m.normal_faces, m.faces);
    EXPECT_EQ(m.uv_count, m.positions.size());
    ASSERT_GE(m.material_count, 1) << "a mesh without material does not load";
    EXPECT_EQ(m.materials_listed, m.material_count);
    ASSERT_EQ(m.face_materials.size(), m.faces.size());
    for (int k : m.face_materials) EXPECT_TRUE(k >= 0 && k < m.material_count);
    // Texture names are relative to the model: "common/box.x" gives the folder "common/".
    std::string folder = std::string(r.file).substr(0, std::string(r.file).rfind('/') + 1);
    for (const std::string& t : m.textures) {
      EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path(folder + t))) << t;
      // Markers in a texture name choose a colour-keyed kind; none of ours wants that.
      EXPECT_EQ(t.find_first_of("_=#"), std::string::npos) << t;
    }
    // Front faces wind clockwise seen from outside: their cross product points along the normals.
    int inward = 0;
    for (const auto& f : m.faces) {
      vec a = m.positions[std::size_t(f[0])], b = m.positions[std::size_t(f[1])], c = m.positions[std::size_t(f[2])];
      vec n = m.normals[std::size_t(f[0])];
      // The three corner normals are added to stand for the whole face. Only the sign of the dot
      // product counts, so the sum need not be normalised.
      vec sum{n.x + m.normals[std::size_t(f[1])].x + m.normals[std::size_t(f[2])].x,
              n.y + m.normals[std::size_t(f[1])].y + m.normals[std::size_t(f[2])].y,
              n.z + m.normals[std::size_t(f[1])].z + m.normals[std::size_t(f[2])].z};
      // For a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product is (0,0,-1), so the normals
      // must lean towards -z. A triangle without area gives 0 and is counted as inward too.
      if (dot(cross(sub(b, a), sub(c, a)), sum) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
    // The bounds start inverted so that the first vertex sets both.
    vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const vec& p : m.positions) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    double size[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (int k = 0; k < 3; ++k) {
      // The tolerance absorbs rounding where both limits are equal, as for box.x, which must
      // measure 1 on each axis.
      EXPECT_GE(size[k], r.lo[std::size_t(k)] - 1e-6) << "axis " << k;
      EXPECT_LE(size[k], r.hi[std::size_t(k)] + 1e-6) << "axis " << k;
    }
  }
}
