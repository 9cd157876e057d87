#include "platform/gfx/dds.h"

#include <algorithm>
#include <cstring>

namespace gfx {
namespace {

// File layout: the magic word, then a 124-byte header whose pixel format record starts at 76.
constexpr std::uint32_t magic = 0x20534444;  // "DDS "
constexpr std::size_t header_bytes = 128;    // magic included
constexpr std::uint32_t header_size = 124;
constexpr std::uint32_t pixel_format_size = 32;

namespace off {
constexpr std::size_t size = 4, flags = 8, height = 12, width = 16, pitch = 20, depth = 24, mip_count = 28;
constexpr std::size_t pf_size = 76, pf_flags = 80, pf_fourcc = 84, pf_bits = 88, pf_r = 92, pf_g = 96,
                      pf_b = 100, pf_a = 104;
constexpr std::size_t caps = 108, caps2 = 112;
}  // namespace off
static_assert(off::caps2 + 4 + 12 == header_bytes, "header ends with caps3, caps4 and a reserved word");

namespace flag {
constexpr std::uint32_t caps = 0x1, height = 0x2, width = 0x4, pitch = 0x8, pixel_format = 0x1000,
                        mip_count = 0x20000, depth = 0x800000;
}
namespace pf {
constexpr std::uint32_t alpha_pixels = 0x1, alpha = 0x2, fourcc = 0x4, rgb = 0x40, luminance = 0x20000,
                        bump_dudv = 0x80000;
}
namespace caps {
constexpr std::uint32_t complex = 0x8, texture = 0x1000, mipmap = 0x400000;
}
namespace caps2 {
constexpr std::uint32_t cube = 0x200, all_faces = 0xFC00, volume = 0x200000;
}

constexpr int max_extent = 16384;

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int full_chain(int w, int h, int d) {
  int n = 1;
  for (int m = std::max({w, h, d}); m > 1; m >>= 1) ++n;
  return n;
}

int at_level(int extent, int level) { return std::max(1, extent >> level); }

// Matches an uncompressed pixel format by its flags, bit count and masks.
format match_masks(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                   std::uint32_t a) {
  if (flags & pf::bump_dudv) return (bits == 16 && r == 0x00FF && g == 0xFF00) ? format::v8u8 : format::unknown;
  switch (bits) {
    case 32:
      if (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF)
        return a == 0xFF000000 ? format::a8r8g8b8 : a == 0 ? format::x8r8g8b8 : format::unknown;
      return format::unknown;
    case 24:
      return (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF && a == 0) ? format::r8g8b8 : format::unknown;
    case 16:
      if (r == 0xF800 && g == 0x07E0 && b == 0x001F && a == 0) return format::r5g6b5;
      if (r == 0x7C00 && g == 0x03E0 && b == 0x001F)
        return a == 0x8000 ? format::a1r5g5b5 : a == 0 ? format::x1r5g5b5 : format::unknown;
      if (r == 0x0F00 && g == 0x00F0 && b == 0x000F && a == 0xF000) return format::a4r4g4b4;
      return format::unknown;
    case 8:
      if (r == 0xFF && g == 0 && b == 0 && a == 0 && (flags & (pf::luminance | pf::rgb))) return format::l8;
      if (a == 0xFF && r == 0 && g == 0 && b == 0 && (flags & (pf::alpha | pf::alpha_pixels))) return format::a8;
      return format::unknown;
    default:
      return format::unknown;
  }
}

std::uint32_t expand565(std::uint16_t c) {
  std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return r << 16 | g << 8 | b;
}

std::uint32_t mix(std::uint32_t c0, std::uint32_t c1, int w0, int w1, int div) {
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    int a = (c0 >> s) & 255, b = (c1 >> s) & 255;
    out |= std::uint32_t((a * w0 + b * w1) / div) << s;
  }
  return out;
}

// Colours of a DXT colour block, alpha 255 except the transparent entry of three-colour DXT1.
void colour_table(const std::uint8_t* p, bool allow_three, std::uint32_t (&table)[4]) {
  std::uint16_t c0 = std::uint16_t(p[0] | p[1] << 8), c1 = std::uint16_t(p[2] | p[3] << 8);
  std::uint32_t e0 = expand565(c0), e1 = expand565(c1);
  table[0] = 0xFF000000 | e0;
  table[1] = 0xFF000000 | e1;
  if (c0 > c1 || !allow_three) {
    table[2] = 0xFF000000 | mix(e0, e1, 2, 1, 3);
    table[3] = 0xFF000000 | mix(e0, e1, 1, 2, 3);
  } else {
    table[2] = 0xFF000000 | mix(e0, e1, 1, 1, 2);
    table[3] = 0;  // transparent black
  }
}

void decode_block(format fmt, const std::uint8_t* p, std::uint32_t (&texels)[16]) {
  std::uint8_t alpha[16];
  const std::uint8_t* colour = p;
  bool explicit_alpha = false;
  if (fmt == format::dxt3) {
    for (int i = 0; i < 16; ++i) {
      int nibble = (p[i / 2] >> (4 * (i & 1))) & 15;
      alpha[i] = static_cast<std::uint8_t>(nibble * 17);
    }
    colour = p + 8;
    explicit_alpha = true;
  } else if (fmt == format::dxt5) {
    int a0 = p[0], a1 = p[1];
    int levels[8] = {a0, a1};
    if (a0 > a1) {
      for (int i = 1; i <= 6; ++i) levels[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
      for (int i = 1; i <= 4; ++i) levels[i + 1] = ((5 - i) * a0 + i * a1) / 5;
      levels[6] = 0;
      levels[7] = 255;
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<std::uint8_t>(levels[(bits >> (3 * i)) & 7]);
    colour = p + 8;
    explicit_alpha = true;
  }
  std::uint32_t table[4];
  colour_table(colour, fmt == format::dxt1, table);
  std::uint32_t idx = std::uint32_t(colour[4]) | std::uint32_t(colour[5]) << 8 | std::uint32_t(colour[6]) << 16 |
                      std::uint32_t(colour[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    std::uint32_t c = table[(idx >> (2 * i)) & 3];
    if (explicit_alpha) c = (c & 0x00FFFFFF) | std::uint32_t(alpha[i]) << 24;
    texels[i] = c;
  }
}

}  // namespace

std::size_t dds_level_size(format fmt, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  std::size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
  switch (fmt) {
    case format::dxt1: return blocks * 8;
    case format::dxt3:
    case format::dxt5: return blocks * 16;
    case format::a8:
    case format::l8: return w * h;
    case format::r5g6b5:
    case format::x1r5g5b5:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::v8u8: return w * h * 2;
    case format::r8g8b8: return w * h * 3;
    case format::a8r8g8b8:
    case format::x8r8g8b8:
    case format::r32f: return w * h * 4;
    case format::a16b16g16r16f: return w * h * 8;
    case format::a32b32g32r32f: return w * h * 16;
    default: return 0;
  }
}

bool read_dds(std::span<const std::uint8_t> bytes, dds_image& out, std::string& error) {
  out = dds_image{};
  if (bytes.size() < header_bytes) {
    error = "file too short for a DDS header";
    return false;
  }
  if (get32(bytes, 0) != magic) {
    error = "not a DDS file";
    return false;
  }
  if (get32(bytes, off::size) != header_size || get32(bytes, off::pf_size) != pixel_format_size) {
    error = "bad DDS header size";
    return false;
  }
  const std::uint32_t flags = get32(bytes, off::flags);
  const std::uint32_t c2 = get32(bytes, off::caps2);
  const std::uint32_t raw_w = get32(bytes, off::width), raw_h = get32(bytes, off::height);
  if (raw_w == 0 || raw_h == 0 || raw_w > max_extent || raw_h > max_extent) {
    error = "bad DDS size " + std::to_string(raw_w) + " x " + std::to_string(raw_h);
    return false;
  }
  const int w = static_cast<int>(raw_w), h = static_cast<int>(raw_h);

  const bool cube = (c2 & caps2::cube) != 0;
  const bool volume = (c2 & caps2::volume) != 0;
  if (cube && volume) {
    error = "DDS file is both a cube map and a volume";
    return false;
  }
  if (cube && (c2 & caps2::all_faces) != caps2::all_faces) {
    error = "cube map without all six faces";
    return false;
  }
  if (cube && w != h) {
    error = "cube map faces are not square";
    return false;
  }
  int d = 1;
  if (volume) {
    std::uint32_t raw_d = get32(bytes, off::depth);
    if (raw_d == 0 || raw_d > max_extent) {
      error = "bad DDS volume depth " + std::to_string(raw_d);
      return false;
    }
    d = static_cast<int>(raw_d);
  }

  int mips = 1;
  if (flags & flag::mip_count) {
    std::uint32_t raw_m = get32(bytes, off::mip_count);
    if (raw_m > static_cast<std::uint32_t>(full_chain(w, h, d))) {
      error = "DDS mip count " + std::to_string(raw_m) + " exceeds the full chain";
      return false;
    }
    mips = std::max<int>(1, static_cast<int>(raw_m));
  }

  const std::uint32_t pflags = get32(bytes, off::pf_flags);
  format fmt = format::unknown;
  if (pflags & pf::fourcc) {
    std::uint32_t cc = get32(bytes, off::pf_fourcc);
    if (cc == static_cast<std::uint32_t>(format::dxt1) || cc == static_cast<std::uint32_t>(format::dxt3) ||
        cc == static_cast<std::uint32_t>(format::dxt5))
      fmt = static_cast<format>(cc);
  } else {
    fmt = match_masks(pflags, get32(bytes, off::pf_bits), get32(bytes, off::pf_r), get32(bytes, off::pf_g),
                      get32(bytes, off::pf_b), get32(bytes, off::pf_a));
  }
  if (fmt == format::unknown) {
    error = "unsupported DDS pixel format";
    return false;
  }

  // Everything is bounded above, so these sums cannot overflow 64 bits.
  std::uint64_t face_bytes = 0;
  for (int l = 0; l < mips; ++l)
    face_bytes += std::uint64_t(dds_level_size(fmt, at_level(w, l), at_level(h, l))) * std::uint64_t(at_level(d, l));
  const int face_count = cube ? 6 : 1;
  const std::uint64_t need = face_bytes * std::uint64_t(face_count);
  if (need > bytes.size() - header_bytes) {
    error = "DDS data truncated: " + std::to_string(bytes.size() - header_bytes) + " bytes for " +
            std::to_string(need);
    return false;
  }

  out.fmt = fmt;
  out.width = w;
  out.height = h;
  out.depth = d;
  out.mip_levels = mips;
  out.cube = cube;
  out.faces.resize(static_cast<std::size_t>(face_count));
  const std::uint8_t* data = bytes.data() + header_bytes;
  for (int f = 0; f < face_count; ++f) {
    const std::uint8_t* start = data + std::size_t(face_bytes) * std::size_t(f);
    out.faces[std::size_t(f)].assign(start, start + std::size_t(face_bytes));
  }
  error.clear();
  return true;
}

std::vector<std::uint8_t> write_dds(const dds_image& img) {
  const bool alpha = img.fmt == format::a8r8g8b8;
  if (!alpha && img.fmt != format::x8r8g8b8) return {};
  if (img.width <= 0 || img.height <= 0 || img.width > max_extent || img.height > max_extent || img.depth != 1)
    return {};
  if (img.mip_levels < 1 || img.mip_levels > full_chain(img.width, img.height, 1)) return {};
  if (img.cube && img.width != img.height) return {};
  const std::size_t face_count = img.cube ? 6 : 1;
  if (img.faces.size() != face_count) return {};
  std::size_t face_bytes = 0;
  for (int l = 0; l < img.mip_levels; ++l)
    face_bytes += dds_level_size(img.fmt, at_level(img.width, l), at_level(img.height, l));
  for (const auto& f : img.faces)
    if (f.size() != face_bytes) return {};

  std::vector<std::uint8_t> out(header_bytes, 0);
  put32(out, 0, magic);
  put32(out, off::size, header_size);
  std::uint32_t flags = flag::caps | flag::height | flag::width | flag::pitch | flag::pixel_format;
  if (img.mip_levels > 1) flags |= flag::mip_count;
  put32(out, off::flags, flags);
  put32(out, off::height, static_cast<std::uint32_t>(img.height));
  put32(out, off::width, static_cast<std::uint32_t>(img.width));
  put32(out, off::pitch, static_cast<std::uint32_t>(img.width) * 4);
  put32(out, off::mip_count, img.mip_levels > 1 ? static_cast<std::uint32_t>(img.mip_levels) : 0);
  put32(out, off::pf_size, pixel_format_size);
  put32(out, off::pf_flags, pf::rgb | (alpha ? pf::alpha_pixels : 0));
  put32(out, off::pf_bits, 32);
  put32(out, off::pf_r, 0x00FF0000);
  put32(out, off::pf_g, 0x0000FF00);
  put32(out, off::pf_b, 0x000000FF);
  put32(out, off::pf_a, alpha ? 0xFF000000 : 0);
  std::uint32_t c = caps::texture;
  if (img.mip_levels > 1) c |= caps::complex | caps::mipmap;
  if (img.cube) c |= caps::complex;
  put32(out, off::caps, c);
  put32(out, off::caps2, img.cube ? caps2::cube | caps2::all_faces : 0);
  out.reserve(header_bytes + face_bytes * face_count);
  for (const auto& f : img.faces) out.insert(out.end(), f.begin(), f.end());
  return out;
}

void decode_dxt_block_image(format fmt, const std::uint8_t* blocks, int width, int height,
                            std::uint32_t* argb_top_row_first) {
  if (width <= 0 || height <= 0) return;
  if (fmt != format::dxt1 && fmt != format::dxt3 && fmt != format::dxt5) return;
  const std::size_t block_bytes = fmt == format::dxt1 ? 8 : 16;
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  std::uint32_t texels[16];
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      decode_block(fmt, blocks + (std::size_t(by) * std::size_t(bw) + std::size_t(bx)) * block_bytes, texels);
      for (int y = 0; y < 4; ++y) {
        int py = by * 4 + y;
        if (py >= height) break;
        for (int x = 0; x < 4; ++x) {
          int px = bx * 4 + x;
          if (px >= width) break;
          argb_top_row_first[std::size_t(py) * std::size_t(width) + std::size_t(px)] = texels[y * 4 + x];
        }
      }
    }
}

}  // namespace gfx
