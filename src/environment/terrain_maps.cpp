// The scenery's map pictures, the tile grid's alignment with the floating origin and the
// clearing of a scenery.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "world/scene_proxie.h"

namespace {

// Turns a scenery's elevation file into two map pictures, and resets the state that ties the
// terrain to a scenery and to the floating origin. generate_maps reads the heights, topo_bitmap
// lays them out as an 8-bit bitmap coloured by topo_palette, and make_map_pictures converts that
// file to the two jpg pictures. The marker goes into done.txt last, so a run that stopped halfway
// is done again at the next load. The grid size, cell size and highest elevation must be set
// before generate_maps runs.
constexpr const char* maps_marker = "maps generated sucessfully.";

struct rgb {
  int r, g, b;
};

// The topographic palette as red, green, blue: elevation bands, shaded bands, water by depth.
std::vector<rgb> topo_palette() {
  const rgb c[6] = {{127, 225, 0}, {192, 255, 0}, {225, 225, 0}, {255, 192, 0}, {0, 165, 255}, {165, 225, 255}};
  std::vector<rgb> p(256);
  auto mix = [](rgb a, rgb b, int t) {
    return rgb{a.r + (b.r - a.r) * t / 5, a.g + (b.g - a.g) * t / 5, a.b + (b.b - a.b) * t / 5};
  };
  // Five steps lead from each colour to the next: e = 7 lies two fifths of the way from c[1] to
  // c[2], which integer division makes 205, 243, 0.
  for (int e = 0; e < 15; ++e) p[static_cast<std::size_t>(e)] = mix(c[e / 5], c[e / 5 + 1], e % 5);
  p[15] = c[3];
  for (int i = 16; i < 224; ++i) {
    const rgb base = p[static_cast<std::size_t>(i % 16)];
    // Each further block of 16 repeats the land bands darker, from 24/25 of full brightness in
    // block 1 to 12/25 in block 13. Entry 40 is band 8 at 23/25.
    const int k = 25 - i / 16;
    p[static_cast<std::size_t>(i)] = {base.r * k / 25, base.g * k / 25, base.b * k / 25};
  }
  for (int i = 224; i < 256; ++i) {
    const float t = static_cast<float>(i - 224) / 31.0f;
    auto at = [t](int a, int b) {
      return static_cast<int>(static_cast<float>(a) * (1 - t) + static_cast<float>(b) * t);
    };
    p[static_cast<std::size_t>(i)] = {at(c[4].r, c[5].r), at(c[4].g, c[5].g), at(c[4].b, c[5].b)};
  }
  return p;
}

void put32(std::string& out, std::size_t at, std::uint32_t v) {
  // Lowest byte first, as the bitmap format wants it on any host: 1078 becomes 36 04 00 00 in
  // hexadecimal.
  for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}

}  // namespace

std::string terrain::topo_bitmap(const std::int16_t* heights, int rows, int cols, float cell_size,
                                 float max_elevation) {
  // Bitmap rows are padded to a multiple of four bytes, so 5 columns take 8.
  const std::size_t stride = (static_cast<std::size_t>(cols) + 3) & ~std::size_t{3};
  const std::size_t image = stride * static_cast<std::size_t>(rows);
  // The pixels start after 14 bytes of file header, 40 of info header and 256 palette entries of 4
  // bytes, 1078 in all. Header fields not set below stay zero.
  std::string out(1078 + image, '\0');
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(1078 + image));
  put32(out, 10, 1078);
  put32(out, 14, 40);
  put32(out, 18, static_cast<std::uint32_t>(cols));
  // A positive height means rows run from the bottom up, so grid row 0 is the lowest line of the
  // picture.
  put32(out, 22, static_cast<std::uint32_t>(rows));
  out[26] = 1;
  out[28] = 8;
  put32(out, 34, static_cast<std::uint32_t>(image));
  const std::vector<rgb> palette = topo_palette();
  for (std::size_t n = 0; n < 256; ++n) {
    out[54 + 4 * n] = static_cast<char>(palette[n].b);
    out[54 + 4 * n + 1] = static_cast<char>(palette[n].g);
    out[54 + 4 * n + 2] = static_cast<char>(palette[n].r);
  }
  auto height = [&](int r, int c) {
    return static_cast<float>(heights[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                                      static_cast<std::size_t>(c)]);
  };
  for (int i = 0; i < rows; ++i) {
    // The last row has no row beyond it to take a slope from, so it repeats the one before. This
    // needs at least two rows, and likewise two columns, which generate_maps checks.
    const int r0 = i + 1 < rows ? i : rows - 2;
    const int r1 = r0 + 1;
    char* row = &out[1078 + static_cast<std::size_t>(i) * stride];
    for (std::size_t x = 0; x < stride; ++x) {
      const int c0 = static_cast<int>(x) + 1 < cols ? static_cast<int>(x) : cols - 2;
      const int c1 = c0 + 1;
      const float h = height(r0, c0);
      int pixel;
      if (h <= 0) {
        // Water darkness follows depth at two entries per metre and stops at the palette's end: -5
        // gives 234, and anything from -15.5 down gives 255.
        pixel = static_cast<int>(224 - std::max(2 * h, -31.0f));
      } else {
        const float dx = height(r0, c1) - h, dz = height(r1, c0) - h;
        const float n = std::sqrt(dx * dx + cell_size * cell_size + dz * dz);
        // Level ground gives shade 10. Ground falling towards higher rows and columns goes towards
        // 0, the brightest, and rising ground towards 13, the darkest.
        const int s = static_cast<int>(std::clamp(10 * (dx + cell_size + dz) / n, 0.0f, 13.0f));
        // A height above the stated maximum (or no maximum) keeps to the top band of its shade.
        const float e = max_elevation > 0 ? std::min(15 * h / max_elevation, 15.0f) : 15.0f;
        // At most 16 * 13 + 15 = 223, so land never runs into the water entries from 224 on. A
        // height of 300 under a maximum of 1000 on level ground gives 160 + 4.
        pixel = 16 * s + static_cast<int>(e);
      }
      row[x] = static_cast<char>(pixel);
    }
  }
  return out;
}

bool terrain::generate_maps() {
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const std::string topo_jpg = folder + "topo.jpg", map_jpg = folder + "map.jpg", done = folder + "done.txt",
                    topo_bmp = folder + "topo.bmp";
  // False also stands for pictures that are already there; true comes back only when this call
  // made them.
  if (platform::path_exists(topo_jpg) && platform::path_exists(map_jpg) &&
      g_file_util.file_contains(done, maps_marker))
    return false;
  g_scene_proxie.loading_message("Creating Topographic Map");
  auto fail = [&](const char* why) {
    g_app.log_message("Terrain: no map pictures for %s: %s", folder.c_str(), why);
    return false;
  };
  if (rows < 2 || cols < 2) return fail("the elevation grid has fewer than two rows or columns");
  const auto data_path = g_file_util.resolve(folder + "*.bin");
  if (!data_path) return fail("no elevation file");
  // The grid's values and nothing past them.
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  std::string data;
  if (!read_file_bounded(*data_path, 2 * cells, data)) return fail("the elevation file cannot be read");
  if (data.size() < 2 * cells) return fail("the elevation file is shorter than the grid");
  std::vector<std::int16_t> heights(cells);
  for (std::size_t k = 0; k < cells; ++k)
    heights[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(data[2 * k]) |
                                                                      static_cast<unsigned char>(data[2 * k + 1]) << 8));
  data.clear();
  const auto bmp_native = g_file_util.resolve_for_writing(topo_bmp);
  if (!bmp_native ||
      !platform::write_whole_file(*bmp_native, topo_bitmap(heights.data(), rows, cols, cell_size, max_elevation)))
    return fail("topo.bmp cannot be written");
  const char* why = nullptr;
  if (!terrain_io::make_map_pictures(folder, why)) return fail(why);
  // Written only once both pictures exist. If this fails they are made again at the next load.
  if (!g_file_util.append_line(done, maps_marker)) return fail("done.txt cannot be written");
  return true;
}

bool terrain_io::make_map_pictures(const std::string& folder, const char*& why) {
  const std::string topo_jpg = folder + "topo.jpg", map_jpg = folder + "map.jpg", topo_bmp = folder + "topo.bmp";
  if (!g_app.device) {
    why = "no device to convert the pictures";
    return false;
  }
  // The first picture is made from the bitmap, the second from the first, as files.
  auto convert = [&](const std::string& from, const std::string& to, int size) {
    gfx::texture_load_options opt;
    opt.width = opt.height = size;
    opt.mip_levels = 1;
    opt.fmt = gfx::format::r5g6b5;
    opt.memory_pool = gfx::pool::default_pool;
    gfx::texture_ptr tex;
    if (create_texture_from_file_ex(*g_app.device, from, opt, tex) != gfx::ok || !tex) return false;
    const auto native = g_file_util.resolve_for_writing(to);
    return native && gfx::save_texture_to_file(*tex, gfx::image_file::jpg, *native) == gfx::ok;
  };
  if (!convert(topo_bmp, map_jpg, 2048)) {
    why = "map.jpg cannot be made";
    return false;
  }
  if (!convert(map_jpg, topo_jpg, 512)) {
    why = "topo.jpg cannot be made";
    return false;
  }
  if (const auto native = g_file_util.resolve_for_writing(topo_bmp)) platform::remove_file(*native);
  return true;
}

void terrain::sync_origin_offset() {
  origin_dirty = true;
  // Origin plus offset becomes a whole number of tiles: with tiles of 1000, an origin of 2300
  // gives -300 and one of -2300 gives 300, as fmod keeps the sign. The dirty flag makes the next
  // frame_move with a camera refill the tiles even if the grid did not move.
  origin_offset = {-std::fmod(g_scene_proxie.origin_x, tile_size), -std::fmod(g_scene_proxie.origin_y, tile_size),
                   -std::fmod(g_scene_proxie.origin_z, tile_size)};
}

void terrain::clear_data() {
  free_grids();
  // The loaders create a volume, and build its bump map, only where the slot is empty, so one left
  // here would carry over into the next scenery.
  for (auto& v : texture_volumes) v.reset();
  dense_volume.reset();
  bump_volume.reset();
  dense_bump_volume.reset();
  delete_all_arrays();
  // Runs while cols, rows and the origin offset have not yet been reset below.
  update_level_of_detail();
  g_scene_proxie.scenery_name.clear();
  g_scene_proxie.scenery_name_text[0] = '\0';
  origin_dirty = true;
  origin_offset = {0, 0, 0};
  cols = rows = 0;
  g_scene_proxie.scenery_loaded = false;
}
