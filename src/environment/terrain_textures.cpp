// Which texture covers each elevation cell, and where a texture lies near the camera.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <cstdint>
#include <new>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/gfx/image.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

// Decides which texture covers each elevation cell, tells whether chosen textures lie near the
// camera, and builds the volume textures the land is drawn with. One number ties these together:
// the value n stored in the texture map is also rule n, bit n of a camera query's mask and slice n
// of each volume. The loaders read the picture files into a list with gaps for missing ones, copy
// it slice by slice into a volume, and then derive a bump volume from the filled result. The
// texture table must have been read first.
void terrain::create_texture_mapping() {
  const std::size_t cells = static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0));
  if (cells > 0) {
    // A map that is already there is reused at its present size, so it must have been freed if the
    // grid's dimensions changed.
    if (!texture_map) texture_map.reset(new (std::nothrow) std::uint8_t[cells]);
    if (!flatten_map) flatten_map.reset(new (std::nothrow) std::uint8_t[cells]);
    if (!texture_map || !flatten_map) {
      g_app.log_message("Terrain: no memory for a %d x %d texture map", rows, cols);
      return;
    }
    // map_textures leaves a cell alone when no rule fits it, so this fill is what gives such cells
    // texture 0.
    std::fill_n(texture_map.get(), cells, std::uint8_t{0});
    std::fill_n(flatten_map.get(), cells, std::uint8_t{0});
  }
  terrain_io::map_textures(elevations.get(), rows, cols, texture_rules, num_textures, texture_map.get());
}

void terrain_io::map_textures(const std::int16_t* e, int rows, int cols, const float (*rules)[5], int num_textures,
                           std::uint8_t* map) {
  std::vector<float> draws(1024);
  for (float& d : draws) d = static_cast<float>(rand15()) / 32767.0f;
  // Comes after the draws, so the shared generator moves on by the same count whether or not there
  // are heights.
  if (!e || !map || rows <= 0 || cols <= 0) return;
  const int textures = std::clamp(num_textures, 0, max_entries);
  std::size_t counter = 0;
  // Stops one short both ways, because each cell reads its neighbours in the next column and row.
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < cols; ++c) {
      const std::size_t k = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
      const std::size_t north = k + static_cast<std::size_t>(cols);
      const int de = e[k + 1] - e[k], dn = e[north] - e[k];
      // Squared rise across one cell, not divided by the cell size: rises of 3 and 4 give 25. The
      // rules' slope bounds therefore depend on the scenery's cell size.
      const float slope = static_cast<float>(de * de + dn * dn);
      // Mean of two opposite corners in whole metres: 101 and 104 give 102.
      const float alt = static_cast<float>((e[k] + e[north + 1]) / 2);
      for (int n = 0; n < textures; ++n) {
        // Moves on for each rule tried, whether or not its ranges fit, and is not reset between
        // cells. Adding or reordering rules therefore changes the draws that later cells get.
        counter = (counter + 1) % draws.size();
        const float* rule = rules[n];
        if (rule[0] <= alt && alt <= rule[1] && rule[2] <= slope && slope <= rule[3] && draws[counter] <= rule[4]) {
          map[k] = static_cast<std::uint8_t>(n);
          break;
        }
      }
    }
}

bool terrain::texture_near_camera(std::uint32_t texture_mask, float radius) const {
  const mat4* cam = g_scene_proxie.camera_world;
  if (!cam || !texture_map || cell_size <= 0) return false;
  const float reach = radius / cell_size;
  // Written as a negated test so that a NaN radius also fails, and before the cast so that the
  // integer stays in range.
  if (!(reach >= 0 && reach < static_cast<float>(std::max(rows, cols)))) return false;
  // Rounded up past the radius: 250 over cells of 100 gives k = 3, a square of 7 by 7 cells.
  // Corners count too, so the search reaches somewhat beyond a circle.
  const int k = static_cast<int>(reach) + 1;
  const float gx = (g_scene_proxie.origin_x + cam->m[3][0]) / cell_size;
  const float gz = (g_scene_proxie.origin_z + cam->m[3][2]) / cell_size;
  // A camera whose square would touch or cross the edge of the grid gets false, so the loops below
  // need no bounds checks.
  if (!(gx > static_cast<float>(k) && gx < static_cast<float>(cols - k) && gz > static_cast<float>(k) &&
        gz < static_cast<float>(rows - k)))
    return false;
  const int cc = static_cast<int>(gx), cr = static_cast<int>(gz);
  // Truncation can undo the strict test above: with k = 3, gx = 3.5 passes there but cc = 3 does
  // not.
  if (!(k < cc && cc < cols - k && k < cr && cr < rows - k)) return false;
  for (int r = cr - k; r <= cr + k; ++r)
    for (int c = cc - k; c <= cc + k; ++c)
      if ((texture_mask >> (texture_map[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                                        static_cast<std::size_t>(c)] &
                            31)) &
          1)
        return true;
  return false;
}

// ---------------------------------------------------------------- texture volumes

namespace {

constexpr std::uint32_t opaque_white = 0xFFFFFFFF;

// A volume of `slices` square slices, 32-bit ARGB, one level, managed; logged on failure.
bool create_volume(gfx::texture_ptr& out, int size, int slices) {
  if (!g_app.device) return false;
  const gfx::result r = g_app.device->create_volume_texture(size, size, slices, 1, 0, gfx::format::a8r8g8b8,
                                                            gfx::pool::managed, out);
  if (!g_app.check_result(static_cast<std::int32_t>(r), "terrain", __LINE__) || !out) {
    // An empty slot is how the loaders recognise a volume that still has to be created.
    out.reset();
    return false;
  }
  return true;
}

// Slice n of level 0 of the volume from level `level` of texture n, or opaque white when it is
// missing. Each source level must be size x size.
void fill_volume(gfx::texture& volume, const std::vector<gfx::texture_ptr>& sources, int level, int size) {
  gfx::locked_box box;
  if (volume.lock_box(0, box) != gfx::ok || !box.bits) return;
  auto* base = static_cast<std::uint8_t*>(box.bits);
  // Slices past the end of the list keep what they held.
  for (std::size_t n = 0; n < sources.size() && static_cast<int>(n) < volume.depth(); ++n) {
    std::uint8_t* slice = base + static_cast<std::size_t>(box.slice_pitch) * n;
    const gfx::texture_ptr& src = sources[n];
    if (!src) {
      for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(slice + static_cast<std::size_t>(box.row_pitch) * y);
        std::fill_n(row, size, opaque_white);
      }
      continue;
    }
    gfx::locked_rect lr;
    if (!g_app.check_result(static_cast<std::int32_t>(src->lock_rect(level, lr)), "terrain", __LINE__) || !lr.bits)
      continue;
    // Limits the copy to what both sides hold; the 4 bytes per pixel rely on load_square asking
    // for 32-bit pictures.
    const int w = std::min(size, src->level_width(level)), h = std::min(size, src->level_height(level));
    for (int y = 0; y < h; ++y)
      std::memcpy(slice + static_cast<std::size_t>(box.row_pitch) * y,
                  static_cast<const std::uint8_t*>(lr.bits) + static_cast<std::size_t>(lr.pitch) * y,
                  static_cast<std::size_t>(w) * 4);
    src->unlock_rect(level);
  }
  volume.unlock_box(0);
}

// A picture file as a size x size ARGB texture with the opaque black colour key.
gfx::texture_ptr load_square(const std::string& path, int size, int levels) {
  gfx::texture_load_options opt;
  opt.width = opt.height = size;
  opt.mip_levels = levels;
  opt.fmt = gfx::format::a8r8g8b8;
  opt.memory_pool = gfx::pool::managed;
  opt.color_key = 0xFF000000;
  gfx::texture_ptr tex;
  if (!g_app.device || create_texture_from_file_ex(*g_app.device, path, opt, tex) != gfx::ok) return nullptr;
  return tex;
}

}  // namespace

gfx::texture_ptr& terrain::texture_slot(int slot) {
  // The first slots are the terrain volumes by level, so the named slots must lie above them. Any
  // other number ends at the dense bump volume.
  if (slot >= 0 && slot < texture_levels) return texture_volumes[slot];
  if (slot == dense_slot) return dense_volume;
  if (slot == bump_slot) return bump_volume;
  return dense_bump_volume;
}

bool terrain::load_textures() {
  const int w = std::min(max_texture_width, terrain_texture_size);
  const int textures = std::clamp(num_textures, 0, max_textures);
  // The last volume has side w >> (texture_levels - 1), which must be at least one pixel.
  if (w < 1 << (texture_levels - 1)) {
    g_app.log_message("Terrain: a texture width of %d is too small for the terrain textures", w);
    return false;
  }
  std::vector<gfx::texture_ptr> loaded(static_cast<std::size_t>(textures));
  for (int n = 0; n < textures; ++n) {
    std::string path, name = texture_names[n];
    if (!g_file_util.resolve_resource(path, name)) {
      g_app.log_message("Failed to load %s\\%s", g_scene_proxie.scenery_name.c_str(), texture_names[n]);
      // The gap stays in the list, so later textures keep their slice numbers and this slice turns
      // white.
      continue;
    }
    // Passes 0 levels where the dense loader passes 1, since fill_volume reads a different level
    // of these pictures for each volume.
    loaded[static_cast<std::size_t>(n)] = load_square(path, w, 0);
  }
  for (int j = 0; j < texture_levels; ++j) {
    const int s = w >> j;
    // Each level is a volume of its own with half the side of the one before: a width of 256 gives
    // 256, 128, 64 and so on. One that still exists is refilled at its old size.
    if (!texture_volumes[j] && !create_volume(texture_volumes[j], s, texture_slices)) return false;
    fill_volume(*texture_volumes[j], loaded, j, s);
  }
  // Must follow the fill, as it reads the pixels of volume 0.
  if (!bump_volume && texture_volumes[0]) build_volume_texture(bump_slot, 0, bump_strength);
  return true;
}

bool terrain::load_dense_textures() {
  const int d = std::min(max_texture_width, dense_texture_size);
  const int textures = std::clamp(num_textures, 0, max_textures);
  if (d < 1) return false;
  std::vector<gfx::texture_ptr> loaded(static_cast<std::size_t>(textures));
  for (int n = 0; n < textures; ++n) {
    std::string path, name = std::string("dense_") + texture_names[n];
    // Kept for the log, because name is handed to resolve_resource and then replaced by the
    // fallback.
    const std::string dense_name = name;
    if (!g_file_util.resolve_resource(path, name)) {
      g_app.log_message("Failed to load %s\\%s", g_scene_proxie.scenery_name.c_str(), dense_name.c_str());
      // Each texture without a dense picture of its own shares this one; only if it is missing too
      // does the slice stay white.
      name = "dense.jpg";
      if (!g_file_util.resolve_resource(path, name)) {
        g_app.log_message("Failed to load %s\\%s", g_scene_proxie.scenery_name.c_str(), "dense.jpg");
        continue;
      }
    }
    loaded[static_cast<std::size_t>(n)] = load_square(path, d, 1);
  }
  if (!dense_volume && !create_volume(dense_volume, d, texture_slices)) return false;
  fill_volume(*dense_volume, loaded, 0, d);
  if (!dense_bump_volume && dense_volume) build_volume_texture(dense_bump_slot, dense_slot, dense_bump_strength);
  return true;
}

void terrain::build_volume_texture(int target, int source, float strength) {
  gfx::texture_ptr src = texture_slot(source);
  if (!src) return;
  const int w = src->level_width(0);
  gfx::texture_ptr& dst = texture_slot(target);
  // Puts a new volume in the target slot, so the target must differ from the source.
  if (!create_volume(dst, w, texture_slices)) return;
  gfx::locked_box in, out;
  if (src->lock_box(0, in) != gfx::ok || !in.bits) return;
  if (dst->lock_box(0, out) != gfx::ok || !out.bits) {
    src->unlock_box(0);
    return;
  }
  const int slices = std::min({std::clamp(num_textures, 0, max_textures), src->depth(), dst->depth()});
  // Red, green and blue added together, 0 to 765, serve as the height of the relief; alpha is
  // ignored.
  auto sum = [&](const std::uint8_t* slice, int x, int y) {
    const std::uint32_t v =
        *reinterpret_cast<const std::uint32_t*>(slice + static_cast<std::size_t>(in.row_pitch) * y + 4 * x);
    return static_cast<float>((v & 0xff) + ((v >> 8) & 0xff) + ((v >> 16) & 0xff));
  };
  auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  for (int n = 0; n < slices; ++n) {
    const auto* s = static_cast<const std::uint8_t*>(in.bits) + static_cast<std::size_t>(in.slice_pitch) * n;
    auto* d = static_cast<std::uint8_t*>(out.bits) + static_cast<std::size_t>(out.slice_pitch) * n;
    for (int y = 0; y < w; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(out.row_pitch) * y);
      for (int x = 0; x < w; ++x) {
        const float a = sum(s, x, y);
        // The neighbour wraps round at the edge, so the relief continues without a seam where the
        // texture repeats.
        const float gx = strength * (sum(s, (x + 1) % w, y) - a);
        const float gy = strength * (sum(s, x, (y + 1) % w) - a);
        // Scales the vector (gx, gy, 255) to length 255; 65025 is 255 squared. With gx = 136 and
        // gy = 0 the root is 289, which gives about 120 and 225.
        const float q = 255.0f / std::sqrt(gx * gx + gy * gy + 65025.0f);
        // The slopes are stored around 128, with the row direction in red and the column direction
        // in green, and the upright part in blue. An even area, such as the white slice of a
        // missing picture, gives 128, 128, 255.
        row[x] = 0xFF000000u | channel(gy * q + 128) << 16 | channel(gx * q + 128) << 8 | channel(255 * q);
      }
    }
  }
  dst->unlock_box(0);
  src->unlock_box(0);
}
