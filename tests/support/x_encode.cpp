/*
 * Builds .x input for tests in memory. The encoder appends each token and its payload, low byte
 * first, to one buffer in call order, and returns itself so that calls chain; the nesting of
 * tokens is left to the caller. A finished file, header included, can then go through mszip, which
 * packs it block by block.
 */
#include "support/x_encode.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace xtest {

binary_encoder::binary_encoder(std::string_view header) : out_(header.begin(), header.end()) {}

void binary_encoder::u16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void binary_encoder::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

binary_encoder& binary_encoder::token(std::uint16_t id) {
  u16(id);
  return *this;
}

binary_encoder& binary_encoder::name(std::string_view s) {
  u16(1);
  u32(static_cast<std::uint32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  return *this;
}

// The value 20 ends the string in either width, as 14 00 00 00 or 14 00, so whatever follows
// shifts by two bytes.
binary_encoder& binary_encoder::string(std::string_view s, bool long_terminator) {
  u16(2);
  u32(static_cast<std::uint32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  if (long_terminator) {
    u32(20);
  } else {
    u16(20);
  }
  return *this;
}

binary_encoder& binary_encoder::integer(std::uint32_t v) {
  u16(3);
  u32(v);
  return *this;
}

// The first three fields are numbers and so are stored low byte first, while the last eight bytes
// keep their text order: 01020304-0506 begins 04 03 02 01 06 05. Digits are found by fixed
// offsets, so the dashes must be in place.
binary_encoder& binary_encoder::guid(std::string_view t) {
  auto hex = [&](std::size_t at, int n) { return static_cast<std::uint32_t>(std::stoul(std::string(t.substr(at, n)), nullptr, 16)); };
  u16(5);
  u32(hex(0, 8));
  u16(static_cast<std::uint16_t>(hex(9, 4)));
  u16(static_cast<std::uint16_t>(hex(14, 4)));
  // Bytes 0 and 1 are read at 19 and 21; byte 2 starts at 24, past the dash at 23.
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(hex(i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2), 2)));
  return *this;
}

binary_encoder& binary_encoder::ints(std::initializer_list<std::uint32_t> v) {
  return ints(std::span<const std::uint32_t>(v.begin(), v.size()));
}

binary_encoder& binary_encoder::ints(std::span<const std::uint32_t> v) {
  u16(6);
  u32(static_cast<std::uint32_t>(v.size()));
  for (auto x : v) u32(x);
  return *this;
}

binary_encoder& binary_encoder::floats(std::initializer_list<float> v) {
  return floats(std::span<const float>(v.begin(), v.size()));
}

binary_encoder& binary_encoder::floats(std::span<const float> v) {
  u16(7);
  u32(static_cast<std::uint32_t>(v.size()));
  for (float f : v) {
    std::uint32_t b;
    // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000, written 00 00
    // 80 3F.
    std::memcpy(&b, &f, 4);
    u32(b);
  }
  return *this;
}

// Uses the same token as floats and counts values, not bytes, so the stream itself does not tell
// that each takes eight bytes.
binary_encoder& binary_encoder::doubles(std::initializer_list<double> v) {
  u16(7);
  u32(static_cast<std::uint32_t>(v.size()));
  for (double d : v) {
    std::uint64_t b;
    std::memcpy(&b, &d, 8);
    u32(static_cast<std::uint32_t>(b));
    u32(static_cast<std::uint32_t>(b >> 32));
  }
  return *this;
}

// The file must hold at least its 16-byte header, and block_size must be above 0 for the loop to
// advance. With the default size a body of 40000 bytes gives blocks of 32768 and 7232.
std::vector<std::uint8_t> mszip(std::span<const std::uint8_t> file, std::string_view header, std::size_t block_size) {
  std::vector<std::uint8_t> out(header.begin(), header.end());
  auto put16 = [&](std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  std::size_t total = file.size();  // the header counts in the size
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
  const std::uint8_t* body = file.data() + 16;
  std::size_t size = file.size() - 16;
  const std::uint8_t* previous = nullptr;
  std::size_t previous_size = 0;
  for (std::size_t at = 0; at < size; at += block_size) {
    std::size_t n = std::min(block_size, size - at);
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and checksum.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // Each block is a stream of its own; only this dictionary lets it refer back to the previous
    // block's uncompressed bytes, so a reader must supply the same ones.
    if (previous) deflateSetDictionary(&z, previous, static_cast<uInt>(previous_size));
    std::vector<std::uint8_t> packed(deflateBound(&z, n) + 16);
    z.next_in = const_cast<Bytef*>(body + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    // The buffer is sized from deflateBound so that one call can finish the stream.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    std::size_t csize = packed.size() - z.avail_out;
    deflateEnd(&z);
    put16(n);
    // The stored size includes the two bytes of CK: 100 packed bytes are recorded as 102. Both
    // sizes must fit 16 bits.
    put16(csize + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(csize));
    previous = body + at;
    previous_size = n;
  }
  return out;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> read_fixture(const std::string& name) {
  // Binary mode keeps line-end translation from altering the bytes.
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/models/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace xtest
