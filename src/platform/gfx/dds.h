// DirectDraw Surface (.dds) files in memory: reading, writing, and decoding of DXT blocks.
// Pure data: no device is involved, so the content generators and the tests use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

struct dds_image {
  format fmt = format::unknown;
  int width = 0, height = 0, depth = 1;
  int mip_levels = 1;
  bool cube = false;
  // One entry per face (six for a cube map, in the order +X, -X, +Y, -Y, +Z, -Z; one otherwise).
  // Each holds all its mip levels back to back as stored: top row first, a volume's slices of a
  // level one after the other.
  std::vector<std::vector<std::uint8_t>> faces;
};

// Bytes of one 2D level of the given size (DXT formats in whole 4 x 4 blocks); 0 for a format
// that has no fixed size.
std::size_t dds_level_size(format fmt, int width, int height);

// Reads a DDS file. Accepts uncompressed 8, 16, 24 and 32-bit layouts that match one of the
// device formats by their masks, DXT1/3/5, cube maps and volumes. A file whose sizes or counts
// do not fit its data gives false and a reason in `error`.
bool read_dds(std::span<const std::uint8_t> bytes, dds_image& out, std::string& error);

// Writes an A8R8G8B8 or X8R8G8B8 image (2D or cube, with its mip levels). Empty when the image
// has another format or its faces do not hold exactly the levels it declares.
std::vector<std::uint8_t> write_dds(const dds_image& img);

// Decodes a DXT1/3/5 level of width x height texels into 0xAARRGGBB values, top row first.
// `blocks` holds dds_level_size(fmt, width, height) bytes; the output width x height values.
void decode_dxt_block_image(format fmt, const std::uint8_t* blocks, int width, int height,
                            std::uint32_t* argb_top_row_first);

}  // namespace gfx
