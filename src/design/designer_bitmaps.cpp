// The designer's colour ramps, the elevation and depth bitmaps a paint program can edit, the
// height range file that scales them, the scenery's map pictures, and the whole-grid smoothing
// and water reshaping of the elevation editor.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/types.h>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/designer_state.h"
#include "environment/bitmap_rows.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "environment/text_words.h"

namespace {

// The pixels start after a 14-byte file header, a 40-byte info header and 256 palette entries of 4
// bytes: 14 + 40 + 1024 = 1078.
constexpr std::size_t header_bytes = 1078;

// Alpha is fully opaque. Each part must lie in 0..255, or its bits run into the neighbouring one;
// (0, 191, 255) gives 0xFF00BFFF.
std::uint32_t argb(int r, int g, int b) {
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

// Writes the lowest byte first, as the bitmap format requires, whatever the host's byte order. The
// string must already reach at least to at + 3.
void put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}

// An 8-bit bottom-up bitmap of the grid: the palette from ARGB colours, each row at its start,
// padding bytes 0.
template <class Pixel>
std::string grid_bitmap(const designer_state& d, const std::uint32_t (&palette)[256], Pixel pixel) {
  const auto rows = static_cast<std::size_t>(std::max(d.rows, 0));
  const auto cols = static_cast<std::size_t>(std::max(d.columns, 0));
  // Bitmap rows are padded to a multiple of four bytes: 5 columns take 8.
  const std::size_t stride = (cols + 3) & ~std::size_t{3};
  std::string out(header_bytes + rows * stride, '\0');
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(header_bytes + rows * stride));
  put32(out, 10, header_bytes);
  put32(out, 14, 40);
  put32(out, 18, static_cast<std::uint32_t>(cols));
  put32(out, 22, static_cast<std::uint32_t>(rows));
  // One plane and 8 bits per pixel. Both are 16-bit fields whose high byte is already zero.
  out[26] = 1;
  out[28] = 8;
  put32(out, 34, static_cast<std::uint32_t>(rows * stride));
  for (std::size_t n = 0; n < 256; ++n) {
    // Palette entries are stored blue, green, red, with the fourth byte left at zero.
    out[54 + 4 * n] = static_cast<char>(palette[n] & 0xff);
    out[54 + 4 * n + 1] = static_cast<char>((palette[n] >> 8) & 0xff);
    out[54 + 4 * n + 2] = static_cast<char>((palette[n] >> 16) & 0xff);
  }
  // Without heights the bitmap is still valid, with index 0 in each pixel.
  if (!d.elevations) return out;
  // Grid row 0 is written first, which a bitmap with a positive height shows at the bottom.
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c)
      out[header_bytes + r * stride + c] = static_cast<char>(pixel(static_cast<float>(d.elevations[r * cols + c])));
  return out;
}

// Pixel of a height scaled by e, held to 0..255.
int level(float h, float e) { return static_cast<int>(std::min(std::max(h * e, 0.0f), 255.0f)); }

// Reads a bitmap's rows (each from its start) into the grid: `apply` gets each cell and byte.
template <class Apply>
void import_bitmap(designer_state& d, const std::string& path, Apply apply) {
  if (!d.has_grid()) return;
  bitmap_rows bmp;
  std::string native;
  std::FILE* f = designer_open_bitmap(path, bmp, native);
  if (!f) return;
  const char* file = native.c_str();
  if (bmp.width != d.columns || bmp.height != d.rows)
    g_app.log_message("Scenery designer: %s is %d x %d pixels for a grid of %d x %d; what fits is imported", file,
                      bmp.width, bmp.height, d.columns, d.rows);
  // Only the overlap of picture and grid is read; cells outside it keep their heights.
  const int rows = std::min(bmp.height, d.rows);
  const auto cols = static_cast<std::size_t>(d.columns);
  const std::size_t take = std::min(cols, static_cast<std::size_t>(bmp.width));
  std::vector<std::uint8_t> row(take);
  for (int r = 0; r < rows; ++r) {
    // The offset is computed in 64 bits, so large pictures do not overflow it. A row starting at
    // or beyond the file's end stops the import.
    const std::uint64_t at = bmp.pixel_offset + static_cast<std::uint64_t>(r) * bmp.stride();
    if (at >= bmp.file_size || fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) break;
    const std::size_t got = std::fread(row.data(), 1, take, f);
    std::int16_t* cells = d.elevations.get() + static_cast<std::size_t>(r) * cols;
    // A short read still applies the bytes it got before the loop ends, so a cut-off file changes
    // the cells up to the cut.
    for (std::size_t c = 0; c < got; ++c) apply(cells[c], row[c]);
    if (got < take) break;
  }
  std::fclose(f);
}

// One pass over the interior cells, row by row and in place, of the cells `selected` picks.
template <class Select>
void smooth_pass(designer_state& d, Select selected) {
  // A grid under 3 by 3 has no interior cells. Border cells are never changed, as they lack a
  // neighbour.
  if (!d.has_grid() || d.rows < 3 || d.columns < 3) return;
  const std::size_t cols = static_cast<std::size_t>(d.columns);
  std::int16_t* e = d.elevations.get();
  for (std::size_t r = 1; r + 1 < static_cast<std::size_t>(d.rows); ++r)
    for (std::size_t c = 1; c + 1 < cols; ++c) {
      const std::size_t k = r * cols + c;
      // The pass works in place, so the left and lower neighbours already hold their new values
      // while the right and upper ones are still old.
      const int v = e[k], l = e[k - 1], rt = e[k + 1], dn = e[k - cols], up = e[k + cols];
      if (!selected(v, l, rt, dn, up)) continue;
      // The -2 and the division towards zero set the rounding: five cells of 10 give 48 / 5 = 9,
      // while five of -10 give -52 / 5 = -10.
      e[k] = static_cast<std::int16_t>((l + rt + dn + up + v - 2) / 5);
    }
}

}  // namespace

// The land ramp's pieces nearly meet at their joints: index 63 is (0, 254, 0), 64 is (7, 254, 0),
// 95 is (255, 223, 0) and 96 is (255, 222, 0). Index 0 is the same sea colour in both ramps.
void designer_build_palettes(designer_state& d) {
  for (int i = 0; i < 256; ++i) {
    int r = 0, g = 0, b = 0;
    if (i == 0)
      g = 191, b = 255;
    else if (i < 64)
      g = i + 191;
    else if (i < 96)
      r = 8 * i - 505, g = 318 - i;
    else if (i < 128)
      r = 255, g = 318 - i;
    else if (i < 160)
      r = 255, g = i + 64;
    else
      r = 255, g = 384 - i;
    d.land_ramp[i] = argb(r, g, b);
    d.water_ramp[i] = i == 0 ? argb(0, 191, 255) : argb(0, 192 - i / 2, 255 - i / 2);
  }
}

std::string designer_elevation_bitmap(const designer_state& d) {
  // With a maximum of 1000, height 500 becomes 128, and 1000 becomes 256, held to 255. Heights
  // below 0 become 0.
  const float e = 256.0f / static_cast<float>(std::max(d.height_max, 1));
  return grid_bitmap(d, d.land_ramp, [e](float h) { return level(h, e); });
}

std::string designer_depth_bitmap(const designer_state& d) {
  std::uint32_t palette[256];
  palette[0] = argb(0, 191, 255);
  for (int i = 1; i < 256; ++i) palette[i] = argb(0, i / 2, i);
  // The scale is negative, so depths turn positive and land falls to 0: with a minimum of -200, a
  // cell at -100 becomes 128.
  const float e = 256.0f / static_cast<float>(std::min(d.height_min, -1));
  return grid_bitmap(d, palette, [e](float h) { return level(h, e); });
}

bool designer_export_elevation_bmp(const designer_state& d, const std::string& path) {
  return d.has_grid() && designer_write_file(path, designer_elevation_bitmap(d));
}

bool designer_export_depth_bmp(const designer_state& d, const std::string& path) {
  return d.has_grid() && designer_write_file(path, designer_depth_bitmap(d));
}

void designer_import_elevation_bmp(designer_state& d, const std::string& path) {
  // The inverse of the export scale: byte 128 with a maximum of 1000 gives 500. Byte 0 is written
  // too, as height 0, so importing the depths afterwards keeps them.
  const float x = static_cast<float>(d.height_max) / 256.0f;
  import_bitmap(d, path, [x](std::int16_t& cell, std::uint8_t byte) { cell = designer_height(byte * x); });
}

void designer_import_depth_bmp(designer_state& d, const std::string& path) {
  const float x = static_cast<float>(d.height_min) / 256.0f;
  // Byte 0 stands for land in the exported depths, so those cells keep the height they have.
  import_bitmap(d, path, [x](std::int16_t& cell, std::uint8_t byte) {
    if (byte != 0) cell = designer_height(byte * x);
  });
}

bool designer_write_export_params(const designer_state& d, const std::string& path) {
  // The minimum comes first, the order designer_read_export_params expects.
  return designer_write_file(path, std::to_string(d.height_min) + "\r\n" + std::to_string(d.height_max) + "\r\n");
}

// Both numbers are parsed before either is stored, so an unreadable file leaves the height range
// unchanged.
void designer_read_export_params(designer_state& d, const std::string& path) {
  const auto native = g_file_util.resolve(path);
  std::string text;
  if (!native || !read_file_bounded(*native, 4096, text)) return;
  text_words words(text);
  std::int32_t low = 0, high = 0;
  if (!words.integer(low) || !words.integer(high)) {
    g_app.log_message("Scenery designer: %s holds no two whole numbers; the height range stays %d to %d",
                      native->c_str(), d.height_min, d.height_max);
    return;
  }
  // The ramps and the bitmaps divide by both: the minimum stays below 0, the maximum above.
  const std::int32_t held_low = std::clamp(low, -32768, -1), held_high = std::clamp(high, 1, 32767);
  if (held_low != low || held_high != high)
    g_app.log_message("Scenery designer: %s gives the height range %d to %d; %d to %d is used", native->c_str(), low,
                      high, held_low, held_high);
  d.height_min = held_low;
  d.height_max = held_high;
}

std::string designer_relief_bitmap(const designer_state& d) {
  if (!d.has_grid() || d.rows < 2 || d.columns < 2) return {};
  std::string bmp = terrain::topo_bitmap(d.elevations.get(), d.rows, d.columns, d.cell_size,
                                         static_cast<float>(d.height_max));
  const auto cols = static_cast<std::size_t>(d.columns);
  const std::size_t stride = (cols + 3) & ~std::size_t{3};
  // Clears the padding after each row, so the same grid gives the same file bytes there.
  for (std::size_t r = 0; r < static_cast<std::size_t>(d.rows); ++r)
    std::fill_n(&bmp[header_bytes + r * stride + cols], stride - cols, '\0');
  return bmp;
}

bool designer_write_map_images(const designer_state& d) {
  const std::string bmp = designer_relief_bitmap(d);
  if (bmp.empty()) return false;
  const std::string folder = d.folder_path("");
  // The picture maker receives only the folder, so topo.bmp must be written before it runs. The
  // file stays there if that step fails.
  if (!designer_write_file(folder + "topo.bmp", bmp)) return false;
  const char* why = nullptr;
  if (!terrain_io::make_map_pictures(folder, why)) {
    g_app.log_message("Scenery designer: no map pictures for %s: %s", folder.c_str(), why);
    return false;
  }
  return true;
}

void designer_smooth_land(designer_state& d) {
  // Only cells above 0 change, but their neighbours count at any height, so land beside deep water
  // can sink below 0.
  smooth_pass(d, [](int v, int, int, int, int) { return v > 0; });
}

void designer_smooth_water(designer_state& d) {
  // Cells touching water are smoothed as well, which softens the shore from the land side too.
  smooth_pass(d, [](int v, int l, int r, int dn, int up) { return v < 0 || l < 0 || r < 0 || dn < 0 || up < 0; });
}

// Flattens the water to the bottom, uses one smoothing pass to find the cells near higher ground,
// sets those to the shelf, then blends the deeper cells towards it. The clamps keep both depths
// within the cell type.
void designer_apply_water_depth(designer_state& d, int bottom, int shelf) {
  if (!d.has_grid()) return;
  bottom = std::clamp(bottom, -10000, 0);
  shelf = std::clamp(shelf, -10000, 0);
  std::int16_t* e = d.elevations.get();
  const std::size_t n = d.cells();
  for (std::size_t k = 0; k < n; ++k)
    if (e[k] < 1) e[k] = static_cast<std::int16_t>(bottom);
  smooth_pass(d, [](int v, int, int, int, int) { return v < 0; });
  // With a bottom of -100, a cell beside one land cell of 10 smooths to (-400 + 10 - 2) / 5 = -78
  // and becomes shelf, while one surrounded by bottom stays at -100. As the pass runs in place,
  // the shelf reaches further to the right and up the rows.
  for (std::size_t k = 0; k < n; ++k)
    if (e[k] > bottom && e[k] < 0) e[k] = static_cast<std::int16_t>(shelf);
  // Only cells deeper than the shelf are blended, so the shelf and the land keep their heights
  // through all three passes.
  for (int pass = 0; pass < 3; ++pass) smooth_pass(d, [shelf](int v, int, int, int, int) { return v < shelf; });
  // The colouring divides by the minimum: a bottom at sea level keeps it below 0.
  d.height_min = std::min(bottom, -1);
}
