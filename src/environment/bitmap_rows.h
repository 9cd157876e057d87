// The pixel rows of an 8-bit bitmap as the scenery files store them (the texture map "txt.bmp"
// and the older sceneries' elevation, depth and object bitmaps): each row is read one byte past
// the row's first pixel, rows lie at the stride the file pads them to (a multiple of 4 bytes),
// the first stored row is the bottom one. Every position is worked out in 64 bits, so no header
// value can wrap it.
#pragma once
#include <cstdint>
#include <cstdio>

struct bitmap_rows {
  std::int32_t width = 0, height = 0;  // as the info header gives them (height < 0: top-down)
  std::uint16_t bits = 0;              // bits per pixel
  std::uint64_t pixel_offset = 0;      // from the file header
  std::uint64_t file_size = 0;
  std::uint64_t stride() const { return (static_cast<std::uint64_t>(width > 0 ? width : 0) + 3) & ~std::uint64_t{3}; }
  // Where row r begins to be read: one byte past its first pixel.
  std::uint64_t row_start(std::uint64_t r) const { return pixel_offset + 1 + r * stride(); }
};

// Reads the 14-byte file header and the info header of an open file (its size is asked first).
// False, with `why` set, when the file is no bitmap: too short, no "BM", or a pixel offset that
// lies outside the file.
bool read_bitmap_header(std::FILE* f, bitmap_rows& out, const char*& why);
// Reads up to `count` bytes of row r; how many the file held. (The last row of a picture whose
// rows are not padded lacks its last byte: it lies one past the pixel data.)
std::size_t read_bitmap_row(std::FILE* f, const bitmap_rows& layout, std::uint64_t r, std::uint8_t* to,
                            std::size_t count);
