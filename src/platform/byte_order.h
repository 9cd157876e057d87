// Little-endian fields of files and network messages, read and written byte by byte so that the
// layout never depends on the host's byte order or a struct's padding.
#pragma once
#include <bit>
#include <cstdint>

namespace platform {

inline void store_le32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint32_t load_le32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
}
inline void store_le_i32(std::uint8_t* out, std::int32_t v) { store_le32(out, static_cast<std::uint32_t>(v)); }
inline std::int32_t load_le_i32(const std::uint8_t* in) { return static_cast<std::int32_t>(load_le32(in)); }
inline void store_le_float(std::uint8_t* out, float v) { store_le32(out, std::bit_cast<std::uint32_t>(v)); }
inline float load_le_float(const std::uint8_t* in) { return std::bit_cast<float>(load_le32(in)); }

}  // namespace platform
