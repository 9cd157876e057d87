/*
 * Reads a bitmap's header and then single rows by their place in the file, so a picture need not
 * be held whole. read_bitmap_header fills the layout from which read_bitmap_row works out its
 * positions; both move the file's read position, and each seeks before it reads.
 */
#include "environment/bitmap_rows.h"

#include <sys/types.h>

#include <cstring>

namespace {

std::uint32_t le32(const unsigned char* p) {
  // Widened before the shift: the top byte shifted as a signed int could overflow.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool read_bitmap_header(std::FILE* f, bitmap_rows& out, const char*& why) {
  out = bitmap_rows{};
  if (fseeko(f, 0, SEEK_END) != 0) {
    why = "not a plain file";
    return false;
  }
  const off_t size = ftello(f);
  unsigned char h[54] = {};
  if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) {
    why = "not a plain file";
    return false;
  }
  if (std::fread(h, 1, sizeof h, f) != sizeof h || h[0] != 'B' || h[1] != 'M') {
    why = "not a bitmap";
    return false;
  }
  out.file_size = static_cast<std::uint64_t>(size);
  out.pixel_offset = le32(h + 10);
  out.width = static_cast<std::int32_t>(le32(h + 18));
  out.height = static_cast<std::int32_t>(le32(h + 22));
  out.bits = static_cast<std::uint16_t>(h[28] | h[29] << 8);
  if (out.pixel_offset < sizeof h || out.pixel_offset > out.file_size) {
    why = "pixel data offset outside the file";
    return false;
  }
  return true;
}

std::size_t read_bitmap_row(std::FILE* f, const bitmap_rows& layout, std::uint64_t r, std::uint8_t* to,
                            std::size_t count) {
  const std::uint64_t at = layout.row_start(r);
  if (at >= layout.file_size) return 0;
  // Cut to what the file still holds: with 10 bytes left, a count of 16 reads 10.
  if (layout.file_size - at < count) count = static_cast<std::size_t>(layout.file_size - at);
  if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) return 0;
  return std::fread(to, 1, count, f);
}
