/*
 * Answers size and kind questions about texel formats and converts texels to and from 0xAARRGGBB
 * values. The level functions loop over the single-texel functions, which rely on the small
 * bit-width helpers, so a new uncompressed colour format needs a case in both texel functions as
 * well as in bytes_per_texel. Block-compressed data is decoded as a whole image instead and is not
 * written here. Nothing is shared between calls, and rows are taken as tightly packed.
 */
#include "platform/gfx/format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/dds.h"

namespace gfx {

const char* format_name(format f) {
  switch (f) {
    case format::unknown: return "UNKNOWN";
    case format::r8g8b8: return "R8G8B8";
    case format::a8r8g8b8: return "A8R8G8B8";
    case format::x8r8g8b8: return "X8R8G8B8";
    case format::r5g6b5: return "R5G6B5";
    case format::x1r5g5b5: return "X1R5G5B5";
    case format::a1r5g5b5: return "A1R5G5B5";
    case format::a4r4g4b4: return "A4R4G4B4";
    case format::a8: return "A8";
    case format::l8: return "L8";
    case format::v8u8: return "V8U8";
    case format::d16: return "D16";
    case format::d24s8: return "D24S8";
    case format::d24x8: return "D24X8";
    case format::d24x4s4: return "D24X4S4";
    case format::d32: return "D32";
    case format::index16: return "INDEX16";
    case format::index32: return "INDEX32";
    case format::r32f: return "R32F";
    case format::a32b32g32r32f: return "A32B32G32R32F";
    case format::a16b16g16r16f: return "A16B16G16R16F";
    case format::dxt1: return "DXT1";
    case format::dxt3: return "DXT3";
    case format::dxt5: return "DXT5";
  }
  // Reached when the value matches no enumerator, which a number cast to the enum can do. With no
  // default in the switch, a compiler can still warn about an enumerator left out.
  return "UNKNOWN";
}

int bytes_per_texel(format f) {
  switch (f) {
    case format::a8:
    case format::l8: return 1;
    case format::r5g6b5:
    case format::x1r5g5b5:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::v8u8:
    case format::d16:
    case format::index16: return 2;
    case format::r8g8b8: return 3;
    case format::a8r8g8b8:
    case format::x8r8g8b8:
    case format::d24s8:
    case format::d24x8:
    case format::d24x4s4:
    case format::d32:
    case format::r32f:
    case format::index32: return 4;
    case format::a16b16g16r16f: return 8;
    case format::a32b32g32r32f: return 16;
    // Block-compressed formats land here too, so 0 does not mean unknown by itself; callers test
    // is_compressed first.
    default: return 0;
  }
}

bool is_compressed(format f) { return f == format::dxt1 || f == format::dxt3 || f == format::dxt5; }

bool is_depth(format f) {
  return f == format::d16 || f == format::d24s8 || f == format::d24x8 || f == format::d24x4s4 || f == format::d32;
}

bool has_stencil(format f) { return f == format::d24s8 || f == format::d24x4s4; }

bool has_alpha(format f) {
  switch (f) {
    case format::a8r8g8b8:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::a8:
    case format::a32b32g32r32f:
    case format::a16b16g16r16f:
    // DXT1 counts because its blocks can mark single texels as transparent.
    case format::dxt1:
    case format::dxt3:
    case format::dxt5: return true;
    default: return false;
  }
}

bool is_texture_format(format f) {
  // Has to come before the size test, since bytes_per_texel gives 0 for the DXT formats.
  if (is_compressed(f)) return true;
  return bytes_per_texel(f) > 0 && !is_depth(f) && f != format::index16 && f != format::index32;
}

// A width below 1 counts as 1, so halving a size down a mip chain never yields an empty row.
// Partial blocks are rounded up: a DXT1 row 5 texels wide takes (5 + 3) / 4 = 2 blocks of 8 bytes,
// 16 in all.
std::size_t row_pitch(format f, int width) {
  if (width < 1) width = 1;
  if (is_compressed(f)) return static_cast<std::size_t>((width + 3) / 4) * (f == format::dxt1 ? 8 : 16);
  return static_cast<std::size_t>(width) * bytes_per_texel(f);
}

int row_count(format f, int height) {
  if (height < 1) height = 1;
  return is_compressed(f) ? (height + 3) / 4 : height;
}

// Both factors round up to whole blocks, so a 5 x 5 DXT1 level is 16 bytes x 2 block rows = 32
// bytes, and a 1 x 1 level still takes a full block of 8.
std::size_t level_bytes(format f, int width, int height) {
  return row_pitch(f, width) * static_cast<std::size_t>(row_count(f, height));
}

namespace {

std::uint32_t pack(unsigned a, unsigned r, unsigned g, unsigned b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Scales 0..255 to 0..max, rounding to the nearest step: 128 with max 31 gives (3968 + 127) / 255
// = 16.
unsigned to_bits(unsigned v8, unsigned max) { return (v8 * max + 127) / 255; }
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// where a plain shift would stop at 248. from6 does the same for 6 bits.
unsigned from5(unsigned v) { return (v << 3) | (v >> 2); }
unsigned from6(unsigned v) { return (v << 2) | (v >> 4); }

unsigned unit_to_byte(float v) {
  // Written as a negated test so that NaN also gives 0; it would pass a v <= 0 test and reach the
  // cast, which is undefined for it.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<unsigned>(v * 255.0f + 0.5f);
}

// Exponent 0 holds zero and the subnormals, man x 2^-24. Otherwise the hidden bit 1024 is added
// and the scale is 2^(exp - 25): 0x3C00 has exp 15 and man 0, so 1024 x 2^-10 = 1.
float half_to_float(std::uint16_t h) {
  unsigned sign = h >> 15, exp = (h >> 10) & 31, man = h & 1023;
  float v;
  if (exp == 0)
    v = std::ldexp(static_cast<float>(man), -24);
  else if (exp == 31)
    v = man ? NAN : INFINITY;
  else
    v = std::ldexp(static_cast<float>(man | 1024), static_cast<int>(exp) - 25);
  return sign ? -v : v;
}

// Drops the low 13 mantissa bits without rounding and turns results too small for a normal half
// into signed zero. The values argb_to_texel passes are 0 or lie between 1/255 and 1, so they stay
// clear of both range limits.
std::uint16_t float_to_half(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  std::uint32_t sign = (u >> 16) & 0x8000;
  // Moves the exponent from the float bias of 127 to the half bias of 15; 1.0f gets 15 and becomes
  // 0x3C00.
  int exp = static_cast<int>((u >> 23) & 255) - 127 + 15;
  std::uint32_t man = u & 0x7FFFFF;
  if (exp <= 0) return static_cast<std::uint16_t>(sign);
  if (exp >= 31) return static_cast<std::uint16_t>(sign | 0x7C00);
  return static_cast<std::uint16_t>(sign | (exp << 10) | (man >> 13));
}

// Builds the value from bytes, low byte first, so neither the alignment of the texel nor the byte
// order of the machine matters.
std::uint16_t load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void store16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::uint32_t texel_to_argb(format f, const std::uint8_t* t) {
  switch (f) {
    case format::a8r8g8b8: return pack(t[3], t[2], t[1], t[0]);
    case format::x8r8g8b8: return pack(255, t[2], t[1], t[0]);
    case format::r8g8b8: return pack(255, t[2], t[1], t[0]);
    case format::r5g6b5: {
      unsigned v = load16(t);
      return pack(255, from5(v >> 11), from6((v >> 5) & 63), from5(v & 31));
    }
    case format::x1r5g5b5:
    case format::a1r5g5b5: {
      unsigned v = load16(t);
      // The conditional covers the whole || expression: X1R5G5B5 is opaque whatever its top bit
      // holds.
      unsigned a = f == format::x1r5g5b5 || (v & 0x8000) ? 255 : 0;
      return pack(a, from5((v >> 10) & 31), from5((v >> 5) & 31), from5(v & 31));
    }
    case format::a4r4g4b4: {
      unsigned v = load16(t);
      // Multiplying by 17 repeats the four bits, so 15 becomes 255 and 8 becomes 136.
      return pack(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    }
    case format::a8: return pack(t[0], 0, 0, 0);
    case format::l8: return pack(255, t[0], t[0], t[0]);
    case format::v8u8: return pack(255, t[0], t[1], 255);
    case format::r32f: {
      float r;
      // Copied rather than read through a float pointer, because the texel bytes need not be
      // aligned for a float.
      std::memcpy(&r, t, 4);
      return pack(255, unit_to_byte(r), 255, 255);
    }
    case format::a32b32g32r32f: {
      float c[4];
      std::memcpy(c, t, 16);
      return pack(unit_to_byte(c[3]), unit_to_byte(c[0]), unit_to_byte(c[1]), unit_to_byte(c[2]));
    }
    case format::a16b16g16r16f: {
      float c[4];
      for (int i = 0; i < 4; ++i) c[i] = half_to_float(load16(t + 2 * i));
      return pack(unit_to_byte(c[3]), unit_to_byte(c[0]), unit_to_byte(c[1]), unit_to_byte(c[2]));
    }
    default: return 0;
  }
}

bool argb_to_texel(format f, std::uint32_t argb, std::uint8_t* t) {
  unsigned a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  switch (f) {
    case format::a8r8g8b8:
    case format::x8r8g8b8:
      t[0] = static_cast<std::uint8_t>(b);
      t[1] = static_cast<std::uint8_t>(g);
      t[2] = static_cast<std::uint8_t>(r);
      t[3] = static_cast<std::uint8_t>(f == format::x8r8g8b8 ? 255 : a);
      return true;
    case format::r8g8b8:
      t[0] = static_cast<std::uint8_t>(b);
      t[1] = static_cast<std::uint8_t>(g);
      t[2] = static_cast<std::uint8_t>(r);
      return true;
    case format::r5g6b5: store16(t, (to_bits(r, 31) << 11) | (to_bits(g, 63) << 5) | to_bits(b, 31)); return true;
    case format::x1r5g5b5:
    case format::a1r5g5b5: {
      // One bit of alpha is split at the middle: 127 is stored as 0 and 128 as 1, which read back
      // as 0 and 255.
      unsigned abit = f == format::x1r5g5b5 || a >= 128 ? 0x8000 : 0;
      store16(t, abit | (to_bits(r, 31) << 10) | (to_bits(g, 31) << 5) | to_bits(b, 31));
      return true;
    }
    case format::a4r4g4b4:
      store16(t, (to_bits(a, 15) << 12) | (to_bits(r, 15) << 8) | (to_bits(g, 15) << 4) | to_bits(b, 15));
      return true;
    case format::a8: t[0] = static_cast<std::uint8_t>(a); return true;
    // The weights add up to 256, so the shift by 8 restores the range: white gives (255 x 256 +
    // 128) >> 8 = 255.
    case format::l8: t[0] = static_cast<std::uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8); return true;
    case format::r32f: {
      float v = static_cast<float>(r) / 255.0f;
      std::memcpy(t, &v, 4);
      return true;
    }
    case format::a32b32g32r32f: {
      float c[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      std::memcpy(t, c, 16);
      return true;
    }
    case format::a16b16g16r16f: {
      float c[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      for (int i = 0; i < 4; ++i) store16(t + 2 * i, float_to_half(c[i]));
      return true;
    }
    default: return false;
  }
}

// `out` must have room for width x height values, also for DXT levels whose size is not a multiple
// of 4.
bool level_to_argb(format f, const std::uint8_t* data, int width, int height, std::uint32_t* out) {
  if (width < 1 || height < 1) return false;
  if (is_compressed(f)) {
    decode_dxt_block_image(f, data, width, height, out);
    return true;
  }
  int bpp = bytes_per_texel(f);
  // Depth formats have a texel size, so the zero test alone would let them through.
  if (bpp == 0 || is_depth(f)) return false;
  // Widened before the multiplication, so the product is not computed in int.
  std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i) out[i] = texel_to_argb(f, data + i * bpp);
  return true;
}

bool argb_to_level(format f, const std::uint32_t* argb, int width, int height, std::uint8_t* out) {
  int bpp = bytes_per_texel(f);
  // Refused before the loop, so `out` is left untouched for these; the zero size covers the DXT
  // formats.
  if (bpp == 0 || is_depth(f) || f == format::v8u8) return false;
  std::size_t n = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < n; ++i)
    if (!argb_to_texel(f, argb[i], out + i * bpp)) return false;
  return true;
}

}  // namespace gfx
