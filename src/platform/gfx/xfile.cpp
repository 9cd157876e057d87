/*
 * Turns the bytes of a .x file into an x_document. read_x checks the 16-byte header, inflates the
 * data if the header says so, hands it to the text or binary parser and then links references to
 * the objects they name. Templates are looked up first among the document's own declarations and
 * then in one process-wide registry, which is built on first use by running the text parser over
 * standard_text. The remaining functions are what parsers and loaders lean on: GUID conversion,
 * least sizes of templates, and lookup of members and objects by name. Lookups hand out pointers
 * and spans into the document, so the document must outlive them.
 */
#include "platform/gfx/xfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/file_io.h"
#include "platform/large_buffer.h"
#include "platform/gfx/xfile_internal.h"

namespace gfx {

using namespace xfile_detail;

// ---------------------------------------------------------------------------------------------
// GUIDs

bool x_guid::is_null() const {
  if (data1 || data2 || data3) return false;
  for (auto b : data4)
    if (b) return false;
  return true;
}

// Compares the same fields that guid_hash mixes, so equal GUIDs hash alike; a field added to one
// belongs in the other too.
bool operator==(const x_guid& a, const x_guid& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

std::string x_guid::to_string() const {
  // The text takes 36 characters, 32 digits and 4 hyphens, plus the terminating zero, so 40 bytes
  // hold it.
  char s[40];
  std::snprintf(s, sizeof s, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3, data4[0],
                data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return s;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits from the highest down, shifting four bits for each: "1F" gives 1, then 1 * 16 + 15
// = 31. The caller must make sure that at + digits lies within s and that digits is at most 8, or
// the top bits are shifted out. On failure out holds the part read so far.
bool parse_hex(std::string_view s, std::size_t at, int digits, std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    int v = hex_value(s[at + i]);
    if (v < 0) return false;
    out = out << 4 | static_cast<std::uint32_t>(v);
  }
  return true;
}

}  // namespace

bool x_guid::parse(std::string_view s, x_guid& out) {
  // The exact length is checked first, which keeps the fixed positions read below in range. The
  // angle brackets that surround a GUID in a file must already be gone.
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  // Parsed into a local so that out keeps its old value when a later digit turns out bad.
  x_guid g;
  std::uint32_t v;
  if (!parse_hex(s, 0, 8, v)) return false;
  g.data1 = v;
  if (!parse_hex(s, 9, 4, v)) return false;
  g.data2 = static_cast<std::uint16_t>(v);
  if (!parse_hex(s, 14, 4, v)) return false;
  g.data3 = static_cast<std::uint16_t>(v);
  for (int i = 0; i < 8; ++i) {
    // The first two bytes stand before the last hyphen and the other six after it: i = 0 and 1
    // read at 19 and 21, i = 2 reads at 24, past the hyphen at 23, and i = 7 reads at 34, the last
    // pair.
    std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
    if (!parse_hex(s, at, 2, v)) return false;
    g.data4[i] = static_cast<std::uint8_t>(v);
  }
  out = g;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Templates

int x_template::member_index(std::string_view member_name) const {
  // The comparison is case-sensitive, and the first member wins if a name occurs twice.
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].name == member_name) return static_cast<int>(i);
  return -1;
}

// Fills min_values of a template from its members (saturating).
void xfile_detail::compute_min_values(x_template& t) {
  // A string counts as one value, like a number. Nested structures add their own min_values, so
  // those must be computed before this template's. Mesh gives 2: one each for nVertices and
  // nFaces, and nothing for the two arrays whose lengths they hold. SkinWeights gives 18: the
  // name, nWeights and the 16 floats of its matrix.
  std::uint64_t total = 0;
  for (const auto& m : t.members) {
    std::uint64_t count = 1;
    // A dimension taken from another member may be zero in the file, so it makes the whole count
    // 0, and further dimensions leave it there. Capping at 2^32 after each step keeps the next
    // product with a 32-bit size within 64 bits.
    for (const auto& d : m.dimensions) count = d.member >= 0 ? 0 : std::min<std::uint64_t>(count * d.fixed, 1ull << 32);
    std::uint64_t each = m.type == x_primitive::none ? (m.structure ? m.structure->min_values : 0) : 1;
    total = std::min<std::uint64_t>(total + count * each, 1ull << 32);
  }
  // The running total is capped one above the largest 32-bit value, so it has to be cut to
  // 0xFFFFFFFF here; a plain cast would turn 2^32 into 0.
  t.min_values = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
}

// ---------------------------------------------------------------------------------------------
// Objects and documents

const x_field* x_object::field(std::string_view member_name) const {
  for (const auto& f : fields_)
    if (f.member && f.member->name == member_name) return &f;
  return nullptr;
}

// The result is a view into numbers_ with structures flattened: a member holding 3 Vectors gives 9
// numbers, x, y, z in turn. A missing member and one without numbers both give an empty span, so a
// caller that must tell them apart should use field().
std::span<const double> x_object::values(std::string_view member_name) const {
  const x_field* f = field(member_name);
  if (!f) return {};
  return std::span<const double>(numbers_).subspan(f->first_number, f->number_count);
}

const std::string* x_object::text(std::string_view member_name) const {
  const x_field* f = field(member_name);
  if (!f || f->string_count == 0) return nullptr;
  // Only the first string is reachable this way; for an array of strings, take first_string and
  // string_count from field() and index strings().
  return &strings_[f->first_string];
}

x_document::x_document() = default;
x_document::~x_document() = default;
// Moving is enough to keep pointers valid: templates and top-level objects live on the heap behind
// unique_ptr, so their addresses, and the name views used as keys in by_name_, do not change.
x_document::x_document(x_document&&) noexcept = default;
x_document& x_document::operator=(x_document&&) noexcept = default;

const x_template* x_document::find_template(std::string_view name) const {
  if (auto it = by_name_.find(name); it != by_name_.end()) return it->second;
  return x_standard_template(name);
}

// Takes ownership and keeps earlier templates of the same name, because objects and members
// already read point at them; only lookups by name switch to the new one.
const x_template* x_document::declare(std::unique_ptr<x_template> t) {
  templates_.push_back(std::move(t));
  const x_template* added = templates_.back().get();
  // The key is a view of the template's own name. On a redeclaration the map keeps its old key,
  // which still views the earlier template's name, so removing that template from templates_ would
  // leave the key dangling.
  by_name_[added->name] = added;
  return added;
}

namespace {

// Checks an object before its children, which gives depth-first file order. Only owned children
// are entered: a reference may point to an enclosing object, and following it could go round
// forever.
const x_object* find_in(const x_object& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (const auto& c : o.children())
    if (c.owned)
      if (const x_object* f = find_in(*c.owned, name)) return f;
  return nullptr;
}

}  // namespace

const x_object* x_document::find(std::string_view name) const {
  // Objects without a name hold an empty string, so an empty search would otherwise return the
  // first unnamed object.
  if (name.empty()) return nullptr;
  for (const auto& o : objects)
    if (const x_object* f = find_in(*o, name)) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// References

namespace {

struct guid_hash {
  std::size_t operator()(const x_guid& g) const {
    std::uint64_t tail;
    // Copying the eight bytes avoids an unaligned read through a cast pointer. The value depends
    // on the machine's byte order, which does no harm as long as hashes stay within the process.
    std::memcpy(&tail, g.data4, 8);
    // data1 fills the upper 32 bits, data2 the next 16 and data3 the lowest 16, so no bits
    // overlap.
    const std::uint64_t head = std::uint64_t(g.data1) << 32 | std::uint64_t(g.data2) << 16 | g.data3;
    return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full));
  }
};

using name_index = std::unordered_map<std::string_view, x_object*>;
using guid_index = std::unordered_map<x_guid, x_object*, guid_hash>;

// The first object of each name and of each GUID in file order, depth first.
void index_names(x_object& o, name_index& by_name, guid_index& by_guid) {
  // emplace leaves an existing entry alone, so the first of several equal names wins, as in
  // x_document::find. The keys are views of the objects' names, which must not change while the
  // index is in use.
  if (!o.name().empty()) by_name.emplace(o.name(), &o);
  if (o.has_guid()) by_guid.emplace(o.guid(), &o);
  for (auto& c : acc::children(o))
    if (c.owned) index_names(*c.owned, by_name, by_guid);
}

// Walks the owned tree and fills in the target of each reference. The name is tried first, and the
// GUID only when the name is absent or finds nothing. A reference that matches neither keeps a
// null target and is listed as unresolved, by its name if it has one.
void resolve(x_object& o, const name_index& by_name, const guid_index& by_guid, std::vector<std::string>& unresolved) {
  for (auto& c : acc::children(o)) {
    if (c.owned) {
      resolve(*c.owned, by_name, by_guid, unresolved);
      continue;
    }
    if (!c.reference_name.empty()) {
      auto it = by_name.find(c.reference_name);
      if (it != by_name.end()) c.target = it->second;
    }
    if (!c.target && c.reference_has_guid) {
      auto it = by_guid.find(c.reference_guid);
      if (it != by_guid.end()) c.target = it->second;
    }
    if (!c.target)
      unresolved.push_back(!c.reference_name.empty() ? c.reference_name : "<" + c.reference_guid.to_string() + ">");
  }
}

void resolve_references(x_document& doc) {
  name_index by_name;
  guid_index by_guid;
  // Every object is indexed before the first reference is resolved, since a reference may name an
  // object that comes later in the file or under another top-level object.
  for (auto& o : doc.objects) index_names(*o, by_name, by_guid);
  for (auto& o : doc.objects) resolve(*o, by_name, by_guid, acc::unresolved(doc));
}

// ---------------------------------------------------------------------------------------------
// The standard templates

const char standard_text[] = R"(
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Quaternion { <10DD46A3-775B-11CF-8F52-0040333594A3> FLOAT s; Vector v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
  [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }
template AnimTicksPerSecond { <9E415A43-7BA6-4A73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template Url { <3A23EEA1-94B1-11D0-AB39-0020AF71E433> DWORD nUrls; array STRING urls[nUrls]; }
template Guid { <A42790E0-7810-11CF-8F52-0040333594A3> DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11D1-82C0-00A0C9697271> STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11D1-82C0-00A0C9697271> [StringProperty <7F0F21E0-BFE1-11D1-82C0-00A0C9697271>] }
template ExternalVisual { <98116AA0-BDBA-11D1-82C0-00A0C9697271> Guid guidExternalVisual; [...] }
template RightHanded { <7F5D5EA0-D53A-11D1-82C0-00A0C9697271> DWORD bRightHanded; }
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
  Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template VertexElement { <F752461C-1E23-48F6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDDA6>
  DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWords; array DWORD data[nDWords]; }
template EffectFloats { <F1CFE2B3-0DE3-4E28-AFA1-155A750A282D> DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectString { <D55B097E-BDB6-4C52-B03D-6051C89D0E42> STRING Value; }
template EffectDWord { <622C0ED0-956E-4DA9-908A-2AF94F3CE716> DWORD Value; }
template EffectParamFloats { <3014B9A0-62F5-478C-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46EE-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
template EffectInstance { <E331F7E4-0559-4CC2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template CompressedAnimationSet { <7F9B00B3-F125-4890-876E-1C42BF697C4D>
  DWORD CompressedBlockSize; FLOAT TicksPerSec; DWORD PlaybackType; DWORD BufferLength;
  array DWORD CompressedData[BufferLength]; }
)";

// doc owns the templates and by_name views their names, so both have to live together. The
// separate index is needed because doc.find_template falls back on x_standard_template, which
// reads this registry.
struct standard_registry {
  x_document doc;
  std::unordered_map<std::string_view, const x_template*> by_name;
};

// Built once, on the first call. A name that find_template misses during this parse would lead
// back into the same unfinished static, which C++ leaves undefined, so in standard_text a template
// must stand before those that use it as a member type.
const standard_registry& standard() {
  static const standard_registry reg = [] {
    standard_registry r;
    std::string error;
    // The size less one leaves out the literal's terminating zero.
    bool ok = parse_text(standard_text, standard_text + sizeof standard_text - 1, false, r.doc, error);
    (void)ok;
    for (auto& t : acc::templates(r.doc)) {
      t->builtin = true;
      // The views stay valid when r is returned, even by a move, because each template stays at
      // its own heap address.
      r.by_name[t->name] = t.get();
    }
    return r;
  }();
  return reg;
}

// Compares exactly four bytes without checking the length; read_x makes sure of the full 16-byte
// header before calling it.
bool header_field(const std::uint8_t* h, const char* text) { return std::memcmp(h, text, 4) == 0; }

}  // namespace

std::span<const std::unique_ptr<x_template>> x_standard_templates() { return standard().doc.declared_templates(); }

const x_template* x_standard_template(std::string_view name) {
  const auto& reg = standard();
  // Searches the registry's own index rather than doc.find_template, which on a miss would call
  // this function again without end.
  auto it = reg.by_name.find(name);
  return it == reg.by_name.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool read_x(std::span<const std::uint8_t> bytes, x_document& out, std::string& error) {
  // Emptied first, so every early return leaves an empty document; the result is built in a local
  // and moved here only after success.
  out = x_document();
  error.clear();
  if (bytes.size() < 16 || !header_field(bytes.data(), "xof ")) {
    error = "not a .x file (no 'xof ' header)";
    return false;
  }
  // The header is four fields of four characters, as in "xof 0303txt 0032": the mark, the version,
  // the format and the float size. The version only has to be digits; its value selects nothing.
  const std::uint8_t* h = bytes.data();
  for (int i = 4; i < 8; ++i)
    if (h[i] < '0' || h[i] > '9') {
      error = "malformed version in the .x header";
      return false;
    }
  bool text, compressed;
  if (header_field(h + 8, "txt ")) {
    text = true, compressed = false;
  } else if (header_field(h + 8, "bin ")) {
    text = false, compressed = false;
  } else if (header_field(h + 8, "tzip")) {
    text = true, compressed = true;
  } else if (header_field(h + 8, "bzip")) {
    text = false, compressed = true;
  } else {
    error = "unknown .x format '" + std::string(reinterpret_cast<const char*>(h + 8), 4) + "'";
    return false;
  }
  bool float64;
  if (header_field(h + 12, "0032")) {
    float64 = false;
  } else if (header_field(h + 12, "0064")) {
    float64 = true;
  } else {
    error = "unknown float size '" + std::string(reinterpret_cast<const char*>(h + 12), 4) + "'";
    return false;
  }
  // Declared outside the branch because data and end point into it while the parser runs.
  std::vector<std::uint8_t> inflated;
  const std::uint8_t* data = h + 16;
  const std::uint8_t* end = bytes.data() + bytes.size();
  if (compressed) {
    if (!inflate_mszip(data, end, inflated, error)) return false;
    data = inflated.data();
    end = inflated.data() + inflated.size();
  }
  x_document doc;
  doc.format = text ? (compressed ? x_format::text_compressed : x_format::text)
                    : (compressed ? x_format::binary_compressed : x_format::binary);
  doc.float_bits = float64 ? 64 : 32;
  // Both parsers get the same range and float width, whether the bytes come from the caller's
  // buffer or from the inflated copy.
  bool ok = text ? parse_text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(end), float64,
                             doc, error)
                 : parse_binary(data, end, float64, doc, error);
  if (!ok) {
    if (error.empty()) error = "malformed .x data";
    return false;
  }
  // Needs the complete tree, so it runs after the parser. Unresolved references do not fail the
  // read; they are only listed in the document.
  resolve_references(doc);
  out = std::move(doc);
  return true;
}

bool read_x_file(const std::string& path, x_document& out, std::string& error) {
  platform::large_bytes data;
  if (!platform::read_file(path, data)) {
    // read_x is not reached on this path, so the promise of an empty document on failure has to be
    // kept here.
    out = x_document();
    error = "cannot read " + path;
    return false;
  }
  return read_x(std::span<const std::uint8_t>(data.data(), data.size()), out, error);
}

}  // namespace gfx
