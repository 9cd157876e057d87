/*
 * Checks the DDS reader and writer and the DXT block decoder on files and images built in memory.
 * Headers are laid out word by word by make_file, and whole images are filled with a byte pattern
 * by argb_image, so sizes and contents are known in advance. Expected chain sizes come from
 * dds_level_size, which has its own test against literal byte counts. The final test cuts, alters
 * and invents files with a fixed random seed, so that a failing round can be repeated.
 */
#include "platform/gfx/dds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using gfx::dds_image;
using gfx::format;

namespace {

// Writes the low byte first whatever the host's byte order, as DDS files require. It overwrites in
// place, so b must already hold at + 4 bytes.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The defaults describe a 4 x 4 picture with 32 bits a pixel, so a test sets only what it is
// about. A depth or mips of 0 also makes make_file leave out the matching header flag.
struct header_spec {
  int width = 4, height = 4, depth = 0, mips = 0;
  std::uint32_t pf_flags = 0x40, fourcc = 0, bits = 32;
  std::uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000;
  std::uint32_t caps2 = 0;
};

// A header as other tools write it, followed by `data_bytes` bytes of a counting pattern.
std::vector<std::uint8_t> make_file(const header_spec& s, std::size_t data_bytes) {
  // 128 bytes are the 4-byte signature and the 124-byte header. Starting from zeros keeps the
  // words not set below at 0.
  std::vector<std::uint8_t> f(128, 0);
  // Stored low byte first, this word reads "DDS " in the file.
  put32(f, 0, 0x20534444);
  put32(f, 4, 124);
  std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
  if (s.mips) flags |= 0x20000;
  if (s.depth) flags |= 0x800000;
  put32(f, 8, flags);
  // Height comes before width in the header.
  put32(f, 12, static_cast<std::uint32_t>(s.height));
  put32(f, 16, static_cast<std::uint32_t>(s.width));
  put32(f, 24, static_cast<std::uint32_t>(s.depth));
  put32(f, 28, static_cast<std::uint32_t>(s.mips));
  // The pixel format is a block of its own within the header, opening with its size: 76 + 32 =
  // 108, where the caps words begin.
  put32(f, 76, 32);
  put32(f, 80, s.pf_flags);
  put32(f, 84, s.fourcc);
  put32(f, 88, s.bits);
  put32(f, 92, s.r);
  put32(f, 96, s.g);
  put32(f, 100, s.b);
  put32(f, 104, s.a);
  put32(f, 108, 0x1000);
  put32(f, 112, s.caps2);
  // As 7 is odd, the pattern repeats only after 256 bytes, so data copied from a slightly wrong
  // offset does not match. Faces 112 bytes apart differ by 7 * 112 mod 256 = 16 at each byte.
  for (std::size_t i = 0; i < data_bytes; ++i) f.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return f;
}

// Gives each face a full mip chain, stored largest level first without gaps. Despite the name, fmt
// may be any format with a level size, which the writer's refusal test uses.
dds_image argb_image(int w, int h, int mips, bool cube, format fmt = format::a8r8g8b8) {
  dds_image img;
  img.fmt = fmt;
  img.width = w;
  img.height = h;
  img.mip_levels = mips;
  img.cube = cube;
  std::size_t bytes = 0;
  // A side that has reached 1 stays 1 while the other goes on halving: 64 x 16 ends with 4 x 1, 2
  // x 1 and 1 x 1.
  for (int l = 0; l < mips; ++l) bytes += gfx::dds_level_size(fmt, std::max(1, w >> l), std::max(1, h >> l));
  img.faces.resize(cube ? 6 : 1);
  for (std::size_t f = 0; f < img.faces.size(); ++f) {
    img.faces[f].resize(bytes);
    // The face number shifts the pattern, so faces that are swapped or read twice are noticed.
    for (std::size_t i = 0; i < bytes; ++i) img.faces[f][i] = static_cast<std::uint8_t>(i * 13 + f * 41);
  }
  return img;
}

// Bytes of one face with all its levels. The depth halves along with the sides, so an 8 x 4 x 4
// DXT5 volume has 4, 2, 1 and 1 slices: 128 + 32 + 16 + 16 = 192 bytes.
std::size_t chain_bytes(const dds_image& img) {
  std::size_t n = 0;
  for (int l = 0; l < img.mip_levels; ++l)
    n += gfx::dds_level_size(img.fmt, std::max(1, img.width >> l), std::max(1, img.height >> l)) *
         std::size_t(std::max(1, img.depth >> l));
  return n;
}

// Each call also checks that an error text is given exactly when reading fails. Tests that want
// their own message call gfx::read_dds directly.
bool read(const std::vector<std::uint8_t>& f, dds_image& img) {
  std::string error;
  bool ok = gfx::read_dds(f, img, error);
  EXPECT_EQ(ok, error.empty()) << error;
  return ok;
}

}  // namespace

TEST(Dds, LevelSizes) {
  struct row { format fmt; int w, h; std::size_t bytes; };
  const row rows[] = {
      {format::dxt1, 1, 1, 8},          {format::dxt1, 5, 5, 32},        {format::dxt3, 4, 4, 16},
      {format::dxt5, 8, 4, 32},         {format::dxt5, 2, 9, 48},        {format::a8r8g8b8, 3, 2, 24},
      {format::x8r8g8b8, 1, 1, 4},      {format::r8g8b8, 5, 3, 45},      {format::r5g6b5, 3, 3, 18},
      {format::a4r4g4b4, 2, 2, 8},      {format::v8u8, 4, 1, 8},         {format::l8, 7, 3, 21},
      {format::a8, 1, 5, 5},            {format::unknown, 4, 4, 0},      {format::a8r8g8b8, 0, 4, 0},
  };
  // Compressed sides round up to whole 4 x 4 blocks: DXT5 at 2 x 9 is 1 x 3 blocks of 16 bytes, so
  // 48. Uncompressed rows have no padding, so R8G8B8 at 5 x 3 is 45. An unknown format or an empty
  // side gives 0.
  for (const row& r : rows)
    EXPECT_EQ(gfx::dds_level_size(r.fmt, r.w, r.h), r.bytes) << gfx::format_name(r.fmt) << " " << r.w << "x" << r.h;
}

TEST(Dds, WrittenImagesReadBackUnchanged) {
  struct row { int w, h, mips; bool cube; format fmt; };
  const row rows[] = {
      {1, 1, 1, false, format::a8r8g8b8},
      {5, 3, 3, false, format::a8r8g8b8},   // odd sizes: levels 5x3, 2x1, 1x1
      {64, 16, 7, false, format::x8r8g8b8},
      {8, 8, 4, true, format::a8r8g8b8},
      {16, 16, 1, true, format::x8r8g8b8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " mips " << r.mips << (r.cube ? " cube" : ""));
    dds_image src = argb_image(r.w, r.h, r.mips, r.cube, r.fmt);
    std::vector<std::uint8_t> file = gfx::write_dds(src);
    // The file is the header and the faces, nothing else. For 5 x 3 with three levels that is 128
    // + 60 + 8 + 4 = 200 bytes.
    ASSERT_EQ(file.size(), 128 + chain_bytes(src) * src.faces.size());
    dds_image back;
    ASSERT_TRUE(read(file, back));
    EXPECT_EQ(back.fmt, r.fmt);
    EXPECT_EQ(back.width, r.w);
    EXPECT_EQ(back.height, r.h);
    EXPECT_EQ(back.depth, 1);
    EXPECT_EQ(back.mip_levels, r.mips);
    EXPECT_EQ(back.cube, r.cube);
    // Whole bytes are compared, so for X8R8G8B8 the unused fourth byte must survive as well.
    EXPECT_EQ(back.faces, src.faces);
  }
}

TEST(Dds, WriterRefusesImagesItCannotStoreWhole) {
  struct row { const char* what; dds_image img; };
  std::vector<row> rows;
  rows.push_back({"16-bit format", argb_image(4, 4, 1, false, format::r5g6b5)});
  rows.push_back({"compressed format", argb_image(4, 4, 1, false, format::dxt1)});
  rows.push_back({"non-square cube", argb_image(8, 4, 1, true)});
  // Three levels hold 64 + 16 + 4 bytes and already end at 1 x 1, so a fourth level cannot exist.
  dds_image too_many = argb_image(4, 4, 3, false);
  too_many.mip_levels = 4;
  rows.push_back({"more levels than the chain", too_many});
  dds_image short_face = argb_image(4, 4, 3, false);
  short_face.faces[0].pop_back();
  rows.push_back({"face missing a byte", short_face});
  dds_image five_faces = argb_image(4, 4, 1, true);
  five_faces.faces.pop_back();
  rows.push_back({"cube with five faces", five_faces});
  dds_image volume = argb_image(4, 4, 1, false);
  volume.depth = 2;
  rows.push_back({"volume", volume});
  // The writer reports refusal by an empty vector, so a caller has to test for that before saving.
  for (const row& r : rows) EXPECT_TRUE(gfx::write_dds(r.img).empty()) << r.what;
}

TEST(Dds, UncompressedFormatsAreRecognisedByTheirMasks) {
  struct row { const char* what; std::uint32_t pf_flags, bits, r, g, b, a; format expected; };
  const row rows[] = {
      {"A8R8G8B8", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, format::a8r8g8b8},
      {"X8R8G8B8", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, format::x8r8g8b8},
      {"R8G8B8", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, format::r8g8b8},
      {"R5G6B5", 0x40, 16, 0xF800, 0x07E0, 0x1F, 0, format::r5g6b5},
      {"A1R5G5B5", 0x41, 16, 0x7C00, 0x03E0, 0x1F, 0x8000, format::a1r5g5b5},
      {"X1R5G5B5", 0x40, 16, 0x7C00, 0x03E0, 0x1F, 0, format::x1r5g5b5},
      {"A4R4G4B4", 0x41, 16, 0x0F00, 0xF0, 0xF, 0xF000, format::a4r4g4b4},
      {"L8", 0x20000, 8, 0xFF, 0, 0, 0, format::l8},
      {"A8", 0x2, 8, 0, 0, 0, 0xFF, format::a8},
      {"V8U8", 0x80000, 16, 0xFF, 0xFF00, 0, 0, format::v8u8},
      {"A8B8G8R8 (not a device format)", 0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, format::unknown},
      {"A8L8 (not a device format)", 0x20001, 16, 0xFF, 0, 0, 0xFF00, format::unknown},
      {"A2R10G10B10 (not a device format)", 0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, format::unknown},
  };
  for (const row& r : rows) {
    header_spec s;
    s.width = 3;
    s.height = 2;
    s.pf_flags = r.pf_flags;
    s.bits = r.bits;
    s.r = r.r;
    s.g = r.g;
    s.b = r.b;
    s.a = r.a;
    // The odd width makes row padding visible: a 24-bit row is 9 bytes, so the two rows are 18
    // bytes, where rows padded to four bytes would need 24.
    std::vector<std::uint8_t> f = make_file(s, 3 * 2 * r.bits / 8);
    dds_image img;
    std::string error;
    bool ok = gfx::read_dds(f, img, error);
    // A layout outside the known formats must fail with a reason rather than come back as an image
    // of unknown format. The bit count alone cannot decide: A8B8G8R8 differs from A8R8G8B8 only in
    // its masks.
    if (r.expected == format::unknown) {
      EXPECT_FALSE(ok) << r.what;
      EXPECT_FALSE(error.empty()) << r.what;
      continue;
    }
    ASSERT_TRUE(ok) << r.what << ": " << error;
    EXPECT_EQ(img.fmt, r.expected) << r.what;
    ASSERT_EQ(img.faces.size(), 1u);
    ASSERT_EQ(img.faces[0].size(), 3u * 2u * r.bits / 8) << r.what;
    // The reader hands pixels on as they are in the file, without converting them.
    EXPECT_TRUE(std::equal(img.faces[0].begin(), img.faces[0].end(), f.begin() + 128)) << r.what;
  }
}

TEST(Dds, CompressedCubeAndVolumeLayouts) {
  // DXT5 cube of 8 x 8 with 4 levels: 64 + 16 + 16 + 16 bytes a face.
  header_spec cube;
  cube.width = cube.height = 8;
  cube.mips = 4;
  cube.pf_flags = 0x4;
  // The enumerator's value is the four-character code itself, so it can be written straight into
  // the header.
  cube.fourcc = static_cast<std::uint32_t>(format::dxt5);
  // 0xFC00 holds six bits, one for each face, beside the bit that marks a cube.
  cube.caps2 = 0x200 | 0xFC00;
  std::vector<std::uint8_t> f = make_file(cube, 6 * 112);
  dds_image img;
  ASSERT_TRUE(read(f, img));
  EXPECT_EQ(img.fmt, format::dxt5);
  EXPECT_TRUE(img.cube);
  EXPECT_EQ(img.mip_levels, 4);
  ASSERT_EQ(img.faces.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(img.faces[i].size(), 112u);
    // A face's whole mip chain comes before the next face, so face 2 starts at 128 + 224 = 352.
    EXPECT_TRUE(std::equal(img.faces[i].begin(), img.faces[i].end(), f.begin() + 128 + 112 * i)) << "face " << i;
  }

  // A8R8G8B8 volume 4 x 4 x 4 with 3 levels: 4*4*4*4 + 2*2*2*4 + 1*1*1*4 bytes.
  header_spec vol;
  vol.depth = 4;
  vol.mips = 3;
  vol.pf_flags = 0x41;
  vol.caps2 = 0x200000;
  const std::size_t vol_bytes = 256 + 32 + 4;
  // img still holds the cube read above, so the single face expected below also shows that a new
  // read replaces old contents.
  ASSERT_TRUE(read(make_file(vol, vol_bytes), img));
  EXPECT_EQ(img.depth, 4);
  EXPECT_EQ(img.mip_levels, 3);
  ASSERT_EQ(img.faces.size(), 1u);
  EXPECT_EQ(img.faces[0].size(), vol_bytes);
  dds_image none;
  // With one byte missing the whole read fails; the levels that are complete are not returned.
  EXPECT_FALSE(read(make_file(vol, vol_bytes - 1), none));
}

TEST(Dds, InconsistentHeadersAreRejected) {
  struct row { const char* what; header_spec spec; std::size_t data; };
  header_spec base;  // 4 x 4 A8R8G8B8: 64 bytes a level
  std::vector<row> rows;
  rows.push_back({"data one byte short", base, 63});
  header_spec s = base;
  s.width = 0;
  rows.push_back({"zero width", s, 64});
  s = base;
  s.height = 100000;
  rows.push_back({"huge height", s, 64});
  s = base;
  s.mips = 4;  // 4 x 4 has a chain of 3
  // The data includes bytes for the extra level, so the rejection must come from the level count
  // and not from a short file.
  rows.push_back({"more levels than the chain", s, 64 + 16 + 4 + 4});
  s = base;
  s.caps2 = 0x200 | 0x400 | 0x800;
  // Data for six faces is present, leaving the face bits as the only fault.
  rows.push_back({"cube with two faces", s, 6 * 64});
  s = base;
  s.caps2 = 0x200 | 0xFC00 | 0x200000;
  s.depth = 2;
  // Six faces of two slices would take exactly these 12 * 64 bytes, so the size cannot be what
  // gives the file away.
  rows.push_back({"cube and volume at once", s, 12 * 64});
  s = base;
  s.caps2 = 0x200000;
  rows.push_back({"volume without depth", s, 64});
  s = base;
  s.pf_flags = 0x4;
  s.fourcc = 0x30315844;  // "DX10"
  rows.push_back({"extended header", s, 64 + 20});
  for (const row& r : rows) {
    dds_image img;
    std::string error;
    EXPECT_FALSE(gfx::read_dds(make_file(r.spec, r.data), img, error)) << r.what;
    EXPECT_FALSE(error.empty()) << r.what;
    // After a failed read the image must have no faces, so no half-filled picture is left behind.
    EXPECT_TRUE(img.faces.empty()) << r.what;
  }
  std::vector<std::uint8_t> f = make_file(base, 64);
  f[0] = 'X';
  dds_image img;
  EXPECT_FALSE(read(f, img));
  f = make_file(base, 64);
  // The header's own size word must be 124; a correct signature is not enough.
  put32(f, 4, 128);
  EXPECT_FALSE(read(f, img));
}

TEST(Dds, DecodesDxtBlocks) {
  // DXT1, four-colour mode: red (0xF800) and blue (0x001F); row 0 uses indices 0,1,2,3.
  const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x55};
  std::uint32_t px[16];
  gfx::decode_dxt_block_image(format::dxt1, dxt1, 4, 4, px);
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  // 255 * 2 / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
  EXPECT_EQ(px[2], 0xFFAA0055u);  // 2/3 red + 1/3 blue
  EXPECT_EQ(px[3], 0xFF5500AAu);
  EXPECT_EQ(px[4], 0xFFFF0000u);  // row 1 all index 0
  EXPECT_EQ(px[12], 0xFF0000FFu); // row 3 all index 1

  // DXT1, three-colour mode (c0 <= c1): index 2 is the mean, index 3 transparent black.
  const std::uint8_t dxt1_three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  gfx::decode_dxt_block_image(format::dxt1, dxt1_three, 4, 4, px);
  // The mean of 255 and 0 is rounded down to 127 = 0x7F.
  EXPECT_EQ(px[2], 0xFF7F007Fu);
  EXPECT_EQ(px[3], 0x00000000u);

  // DXT3: explicit 4-bit alpha (texel 0 -> 0, texel 1 -> 0xF, rest 8) over an opaque white colour block.
  std::uint8_t dxt3[16] = {0xF0, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  gfx::decode_dxt_block_image(format::dxt3, dxt3, 4, 4, px);
  EXPECT_EQ(px[0], 0x00FFFFFFu);
  EXPECT_EQ(px[1], 0xFFFFFFFFu);
  EXPECT_EQ(px[2], 0x88FFFFFFu);

  // DXT5: alpha 255 and 0 interpolated in sevenths; texels take indices 0, 1, 2, 7 in turn.
  std::uint8_t dxt5[16] = {255, 0};
  std::uint64_t bits = 0;
  const int idx[4] = {0, 1, 2, 7};
  // Sixteen 3-bit indices make 48 bits, packed from the lowest bit up and then stored in the six
  // bytes after the two alpha ends.
  for (int i = 0; i < 16; ++i) bits |= std::uint64_t(idx[i % 4]) << (3 * i);
  for (int i = 0; i < 6; ++i) dxt5[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  dxt5[8] = dxt5[9] = dxt5[10] = dxt5[11] = 0;  // black colour block
  gfx::decode_dxt_block_image(format::dxt5, dxt5, 4, 4, px);
  EXPECT_EQ(px[0] >> 24, 255u);
  EXPECT_EQ(px[1] >> 24, 0u);
  EXPECT_EQ(px[2] >> 24, 218u);  // (6 * 255 + 0) / 7
  EXPECT_EQ(px[3] >> 24, 36u);   // (1 * 255 + 6 * 0) / 7
  // a0 <= a1: six levels, then 0 and 255.
  dxt5[0] = 0;
  // Only the ends change and the packed indices stay, so index 7 turns from an interpolated step
  // into the fixed value 255.
  dxt5[1] = 100;
  gfx::decode_dxt_block_image(format::dxt5, dxt5, 4, 4, px);
  EXPECT_EQ(px[2] >> 24, 20u);   // (4 * 0 + 1 * 100) / 5
  EXPECT_EQ(px[3] >> 24, 255u);
}

TEST(Dds, DxtImagesSmallerThanTheirBlocksAreClipped) {
  // 5 x 3 texels are two blocks wide and one high; the second block is all blue.
  std::uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
  // The one extra element is a guard that shows writes past the 15 texels.
  std::vector<std::uint32_t> px(5 * 3 + 1, 0x12345678);
  gfx::decode_dxt_block_image(format::dxt1, blocks, 5, 3, px.data());
  for (int y = 0; y < 3; ++y) {
    // The first block fills four columns; its fourth row falls below the image and must be
    // dropped. Of the second block only one column remains.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px[y * 5 + x], 0xFFFF0000u);
    EXPECT_EQ(px[y * 5 + 4], 0xFF0000FFu);
  }
  EXPECT_EQ(px[15], 0x12345678u);  // nothing written past the image
}

// Damaged files of every kind must give false or a consistent image, never a fault.
TEST(Dds, SurvivesTruncatedAndGarbledFiles) {
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(gfx::write_dds(argb_image(16, 8, 5, false)));
  seeds.push_back(gfx::write_dds(argb_image(8, 8, 4, true)));
  header_spec vol;
  vol.width = 8;
  vol.height = 4;
  vol.depth = 4;
  vol.mips = 4;
  vol.pf_flags = 0x4;
  vol.fourcc = static_cast<std::uint32_t>(format::dxt5);
  vol.caps2 = 0x200000;
  seeds.push_back(make_file(vol, 32 * 4 + 16 * 2 + 16 + 16));

  // Returns whether the file was read and checks either outcome. An accepted image must have full
  // chains in all its faces and fit into the file; bytes left over at the end are allowed.
  auto check = [](const std::vector<std::uint8_t>& f) {
    dds_image img;
    std::string error;
    if (!gfx::read_dds(f, img, error)) {
      EXPECT_FALSE(error.empty());
      return false;
    }
    EXPECT_EQ(img.faces.size(), img.cube ? 6u : 1u);
    for (const auto& face : img.faces) EXPECT_EQ(face.size(), chain_bytes(img));
    EXPECT_LE(128 + chain_bytes(img) * img.faces.size(), f.size());
    return true;
  };

  for (const auto& seed : seeds) {
    ASSERT_TRUE(check(seed));
    // The seeds have no spare bytes, so every shorter length, starting with the empty file, must
    // be refused.
    for (std::size_t n = 0; n < seed.size(); ++n)
      EXPECT_FALSE(check(std::vector<std::uint8_t>(seed.begin(), seed.begin() + n))) << "cut at " << n;
  }

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> f = seeds[static_cast<std::size_t>(round) % seeds.size()];
    int changes = 1 + round % 4;
    for (int c = 0; c < changes; ++c) {
      std::size_t at = static_cast<std::size_t>(byte(rng) % 128);
      if (round % 3 == 0) {
        // Large values in the size and count words.
        std::size_t word = 8 + (at % 30) * 4;
        // The offsets run from 8 to 124, so the signature and header size stay intact and the
        // damage reaches the checks behind them.
        put32(f, std::min<std::size_t>(word, 124), static_cast<std::uint32_t>(rng()));
      } else {
        f[at] = static_cast<std::uint8_t>(byte(rng));
      }
    }
    // Scales the length by 0/255 to 255/255, so a file may become empty or keep its size but never
    // grows.
    if (round % 5 == 0) f.resize(static_cast<std::size_t>(byte(rng)) * f.size() / 255);
    // The result is not used, since a changed file may still be valid; the expectations inside
    // check are the test.
    check(f);
  }
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> junk(static_cast<std::size_t>(round * 3));
    for (auto& b : junk) b = static_cast<std::uint8_t>(byte(rng));
    // With the right signature the junk gets past the first check. Only the first two rounds, of 0
    // and 3 bytes, are too short to hold it.
    if (junk.size() >= 4) put32(junk, 0, 0x20534444);
    check(junk);
  }
}
