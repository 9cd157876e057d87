// Test-side encoders of the .x forms, written apart from the program's own writer so that the
// reader is checked against an independent encoding: binary tokens and MSZIP compression.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xtest {

// Binary tokens, appended after a 16-byte header.
class binary_encoder {
 public:
  explicit binary_encoder(std::string_view header = "xof 0303bin 0032");
  binary_encoder& token(std::uint16_t id);
  binary_encoder& name(std::string_view s);
  // The terminator is written as a 32-bit value, or as a plain 16-bit token.
  binary_encoder& string(std::string_view s, bool long_terminator = true);
  binary_encoder& integer(std::uint32_t v);
  binary_encoder& guid(std::string_view text);  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
  binary_encoder& ints(std::initializer_list<std::uint32_t> v);
  binary_encoder& ints(std::span<const std::uint32_t> v);
  binary_encoder& floats(std::initializer_list<float> v);
  binary_encoder& floats(std::span<const float> v);
  binary_encoder& doubles(std::initializer_list<double> v);
  binary_encoder& open() { return token(10); }
  binary_encoder& close() { return token(11); }
  const std::vector<std::uint8_t>& bytes() const { return out_; }

 private:
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  std::vector<std::uint8_t> out_;
};

// Compresses the body of a text or binary file (everything after its 16-byte header) into the
// MSZIP form with the given header ("xof 0303tzip0032" ...), in blocks of at most block_size
// bytes, each deflated against the previous block's data.
std::vector<std::uint8_t> mszip(std::span<const std::uint8_t> file, std::string_view header,
                                std::size_t block_size = 32768);

std::vector<std::uint8_t> bytes_of(std::string_view text);
std::vector<std::uint8_t> read_fixture(const std::string& name);  // tests/fixtures/models/<name>

}  // namespace xtest
