// MSZIP: blocks of raw deflate data, each using the previous block's output as its dictionary.
#include <zlib.h>

#include <string>

#include "platform/gfx/xfile_internal.h"

namespace gfx::xfile_detail {

namespace {

// Largest inflated size of a compressed file.
constexpr std::uint64_t max_inflated_bytes = 1ull << 30;

}  // namespace

bool inflate_mszip(const std::uint8_t* p, const std::uint8_t* end, std::vector<std::uint8_t>& out,
                   std::string& error) {
  // p must lie 16 bytes into the buffer of the whole file; base serves to count error offsets from
  // its start.
  const std::uint8_t* base = p - 16;
  if (end - p < 4) {
    error = "compressed file without its size";
    return false;
  }
  std::uint32_t total = read_u32(p);
  p += 4;
  if (total > max_inflated_bytes) {
    error = "compressed file claims " + std::to_string(total) + " bytes";
    return false;
  }
  // Deflate cannot expand data by more than about 1032 to 1.
  if (static_cast<std::uint64_t>(total) > static_cast<std::uint64_t>(end - p) * 1100 + 65536) {
    error = "compressed file size " + std::to_string(total) + " does not fit its data";
    return false;
  }
  // The output grows with the blocks that inflate, never by what the header claims.
  out.clear();
  z_stream z{};
  // Negative window bits select raw deflate, without a zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    error = "inflate start-up failed";
    return false;
  }
  // Kept as an index and not a pointer, since growing out can move its storage.
  std::size_t previous_start = 0, previous_size = 0;
  bool ok = true;
  while (p < end) {
    if (end - p < 6) {
      error = "truncated compressed block header";
      ok = false;
      break;
    }
    std::uint16_t usize = read_u16(p), csize = read_u16(p + 2);
    p += 4;
    // csize counts the two bytes 'CK' as well, hence the minimum of 2.
    if (csize < 2 || csize > end - p || p[0] != 'C' || p[1] != 'K') {
      error = "bad compressed block at offset " + std::to_string(p - 4 - base);
      ok = false;
      break;
    }
    // A coarse bound that stops surplus blocks before they are inflated; the exact size is checked
    // after the loop.
    if (out.size() + usize > total + 16ull) {
      error = "compressed blocks hold more than the file's size";
      ok = false;
      break;
    }
    // The reset also drops the window, so the previous output has to be set as dictionary again.
    inflateReset(&z);
    if (previous_size &&
        inflateSetDictionary(&z, out.data() + previous_start, static_cast<uInt>(previous_size)) != Z_OK) {
      error = "inflate dictionary failed";
      ok = false;
      break;
    }
    std::size_t start = out.size();
    out.resize(start + usize);
    z.next_in = const_cast<Bytef*>(p + 2);
    z.avail_in = csize - 2u;
    z.next_out = out.data() + start;
    z.avail_out = usize;
    int r = inflate(&z, Z_FINISH);
    // The block must end its stream and fill exactly usize bytes.
    if (r != Z_STREAM_END || z.avail_out != 0) {
      error = "corrupt compressed block at offset " + std::to_string(p - 4 - base);
      ok = false;
      break;
    }
    previous_start = start;
    previous_size = usize;
    p += csize;
  }
  // Errors inside the loop break and do not return, so that this call is reached.
  inflateEnd(&z);
  if (!ok) return false;
  // The header's size may include the 16-byte file header: 1000 inflated bytes match a total of
  // 1000 or 1016.
  if (out.size() != total && out.size() + 16 != total) {
    error = "compressed file holds " + std::to_string(out.size()) + " bytes, its header says " + std::to_string(total);
    return false;
  }
  return true;
}

}  // namespace gfx::xfile_detail
