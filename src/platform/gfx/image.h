// Pictures to and from textures: JPEG, PNG, BMP and TGA files (stb_image), DDS files (our
// reader), resizing and colour keys on load, and JPEG, BMP, PNG and DDS writing.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

enum class image_file { bmp, jpg, png, dds };

// What a picture file holds.
struct image_info {
  int width = 0, height = 0, depth = 1;
  int mip_levels = 1;
  format fmt = format::unknown;  // the file's own format (pictures without alpha: X8R8G8B8)
  texture_type type = texture_type::plain;
};

// The first picture of a file as 0xAARRGGBB values, top row first (DDS: its first face and
// level, decoded).
bool decode_image(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& argb, image_info& info,
                  std::string& error);

struct texture_load_options {
  int width = 0, height = 0;  // 0: the file's size; another size resizes the picture
  int mip_levels = 0;         // 0: a full chain; from_file: the levels the file has
  std::uint32_t usage = 0;
  format fmt = format::unknown;  // unknown: the file's own format
  pool memory_pool = pool::managed;
  // 0: none; otherwise texels of exactly this 0xAARRGGBB value become transparent black.
  std::uint32_t color_key = 0;
  static constexpr int from_file = -1;
};

// A texture from a picture file in memory. `info` (optional) receives the file's description.
// A cube map file gives its first face.
result create_texture_from_memory(device& dev, std::span<const std::uint8_t> bytes, const texture_load_options& opt,
                                   texture_ptr& out, image_info* info = nullptr);
// A cube texture from a DDS cube map file in its own format and levels (more levels made when
// the file has only the first and its format allows it).
result create_cube_texture_from_memory(device& dev, std::span<const std::uint8_t> bytes, texture_ptr& out);

// Box-filtered resampling of 0xAARRGGBB pixels.
std::vector<std::uint32_t> resize_pixels(const std::vector<std::uint32_t>& argb, int width, int height,
                                         int new_width, int new_height);

// A picture file of the given kind in memory; false when the encoder fails. DDS files are
// written as A8R8G8B8 with one level.
bool encode_image(image_file kind, const std::uint32_t* argb, int width, int height, std::vector<std::uint8_t>& out,
                  int jpeg_quality = 90);
// Level 0 of a plain texture as a picture file in memory.
result encode_texture(texture& tex, image_file kind, std::vector<std::uint8_t>& out);
// Writes the file whole or not at all.
result save_texture_to_file(texture& tex, image_file kind, const std::string& path);

// Copies 0xAARRGGBB pixels into level 0 of a plain texture, converting them to its format
// (the picture is cut or padded with transparent black to the level's size).
result copy_pixels_to_texture(texture& tex, const std::uint32_t* argb, int width, int height);

}  // namespace gfx
