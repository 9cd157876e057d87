// Texel formats: their numbers (those the program's files and logs use), sizes, and the
// conversions between each colour format and 0xAARRGGBB values.
#pragma once
#include <cstddef>
#include <cstdint>

namespace gfx {

enum class format : std::uint32_t {
  unknown = 0,
  r8g8b8 = 20,
  a8r8g8b8 = 21,
  x8r8g8b8 = 22,
  r5g6b5 = 23,
  x1r5g5b5 = 24,
  a1r5g5b5 = 25,
  a4r4g4b4 = 26,
  a8 = 28,
  l8 = 50,
  v8u8 = 60,
  d16 = 80,
  d24s8 = 75,
  d24x8 = 77,
  d24x4s4 = 79,
  d32 = 71,
  index16 = 101,
  index32 = 102,
  r32f = 114,
  a32b32g32r32f = 116,
  a16b16g16r16f = 113,
  dxt1 = 0x31545844,
  dxt3 = 0x33545844,
  dxt5 = 0x35545844,
};
const char* format_name(format f);

// Bytes of one texel; 0 for block-compressed and unknown formats.
int bytes_per_texel(format f);
bool is_compressed(format f);  // DXT1/3/5: 4 x 4 blocks
bool is_depth(format f);
bool has_stencil(format f);
bool has_alpha(format f);
// A colour format a texture can hold (not depth, not an index format).
bool is_texture_format(format f);

// Bytes from one row (block row for DXT) of a level to the next, and the number of such rows.
std::size_t row_pitch(format f, int width);
int row_count(format f, int height);
// Bytes of a whole 2D level.
std::size_t level_bytes(format f, int width, int height);

// One texel of an uncompressed colour format to 0xAARRGGBB (formats without alpha give 255;
// float formats are clamped to 0..1; V8U8 gives its two bytes as red and green).
std::uint32_t texel_to_argb(format f, const std::uint8_t* texel);
// 0xAARRGGBB to one texel (false for formats that cannot be written this way).
bool argb_to_texel(format f, std::uint32_t argb, std::uint8_t* texel);

// A whole level to 0xAARRGGBB values, top row first (DXT decoded). False for depth and
// unknown formats.
bool level_to_argb(format f, const std::uint8_t* data, int width, int height, std::uint32_t* out);
// 0xAARRGGBB values to a whole level of an uncompressed colour format.
bool argb_to_level(format f, const std::uint32_t* argb, int width, int height, std::uint8_t* out);

}  // namespace gfx
