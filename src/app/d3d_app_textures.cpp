// The application object's texture cache and texture builders: textures loaded from files by
// path and kind and shared with reference counts, and textures made from other textures or
// from nothing (bump and normal maps, tiles, solid colours, render targets).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "app/d3d_app.h"
#include "app/file_util.h"

namespace {

// Turns image files into device textures and keeps a table of shared ones, held in parallel arrays
// where one index describes one texture. A cached request searches the table first; on a miss the
// file's bytes are resolved, read and decoded, some kinds have their pixels rewritten, and the
// result takes a free entry with a count of one. Callers hand such a texture back through
// release_texture, which empties the entry when the count runs out. Other builders derive slope
// maps, normal maps or tiles from a decoded image by locking level 0, or make blank textures and
// render targets straight from the device.
constexpr std::uint32_t opaque_black = 0xFF000000;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The file's bytes through the program's checked path resolver.
bool read_program_file(const std::string& path, std::string& bytes) {
  // A path that does not resolve ends here as false, before any file is opened.
  auto native = g_file_util.resolve(path);
  return native && platform::read_file(*native, bytes);
}

// The span only views the string's memory, so the string must outlive it; both loaders below keep
// theirs alive across the decoding call.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Level 0 of a plain texture as 0xAARRGGBB values; false for formats that cannot be read so.
bool read_level0(gfx::texture& tex, std::vector<std::uint32_t>& argb) {
  // Sized before the conversion, which writes straight into it; pixel (x, y) ends up at y * width
  // + x.
  argb.resize(static_cast<std::size_t>(tex.width()) * tex.height());
  const std::uint8_t* data = tex.level_data(0, 0);
  return data && gfx::level_to_argb(tex.fmt(), data, tex.width(), tex.height(), argb.data());
}

// An entry is judged by its texture pointer alone, so one that holds only the name of a failed
// load counts as free and is overwritten by the next cached load.
int first_free(const std::array<gfx::texture_ptr, d3d_app::texture_cache_size>& textures) {
  for (int i = 0; i < d3d_app::texture_cache_size; ++i)
    if (!textures[i]) return i;
  return -1;
}

}  // namespace

gfx::result create_texture_from_file_ex(gfx::device& dev, const std::string& path,
                                        const gfx::texture_load_options& options, gfx::texture_ptr& out) {
  // Cleared first, and again on failure, so a caller may test either the result code or the
  // pointer.
  out.reset();
  std::string bytes;
  // This code stands when the path cannot be resolved or read; otherwise the decoder's own result
  // replaces it.
  gfx::result r = gfx::file_not_found;
  if (read_program_file(path, bytes)) r = gfx::create_texture_from_memory(dev, as_bytes(bytes), options, out);
  if (r != gfx::ok) {
    out.reset();
    g_app.log_message("Failed to load %s", path.c_str());
  }
  return r;
}

// Same steps and same failure handling as the loader above, but the decoder takes no options, so
// format and mip levels cannot be chosen here.
gfx::result create_cube_texture_from_file(gfx::device& dev, const std::string& path, gfx::texture_ptr& out) {
  out.reset();
  std::string bytes;
  gfx::result r = gfx::file_not_found;
  if (read_program_file(path, bytes)) r = gfx::create_cube_texture_from_memory(dev, as_bytes(bytes), out);
  if (r != gfx::ok) {
    out.reset();
    g_app.log_message("Failed to load %s", path.c_str());
  }
  return r;
}

bool d3d_app::load_texture(const std::string& path, gfx::texture_ptr& out, int kind, bool use_cache) {
  out.reset();
  if (use_cache) {
    for (int i = 0; i < texture_cache_size; ++i) {
      // Emptied entries have kind 0 and no name, so an empty path of kind 0 would match one of
      // them; the last test accepts an empty name only where a texture exists. A named entry
      // without a texture is an earlier failed load, and it answers null without reading the file
      // again.
      if (texture_kinds[i] == kind && texture_names[i] == path && (textures[i] || !texture_names[i].empty())) {
        out = textures[i];
        ++texture_refs[i];
        return out != nullptr;
      }
    }
  }
  if (!device) return false;
  gfx::texture_load_options opt;
  if (!use_cache && kind == 0) {
    // The plain loader: the file's own format, a full mip chain.
    create_texture_from_file_ex(*device, path, opt, out);
  } else {
    // The search is case-sensitive and looks anywhere in the path, not just at its end. It comes
    // first, so the kind has no effect on the format of such files.
    if (contains(path, ".dds")) {
      opt.fmt = gfx::format::a8r8g8b8;
    } else if (kind == 2 || kind == 3) {
      opt.fmt = gfx::format::a8r8g8b8;
      // One level only, because the pixel pass below rewrites level 0; further levels would keep
      // the colours and alpha from before it.
      opt.mip_levels = 1;
      opt.color_key = opaque_black;
    } else if (kind == 1) {
      opt.fmt = gfx::format::a1r5g5b5;
      opt.color_key = opaque_black;
    } else {
      // Only a cached plain load gets here, since the uncached one was handled above; full_color
      // lets a PNG keep its own format instead of dropping to 16 bits.
      opt.fmt = contains(path, ".png") && full_color ? gfx::format::unknown : gfx::format::r5g6b5;
    }
    create_texture_from_file_ex(*device, path, opt, out);
    // The format is checked because the loop steps four bytes per pixel, with alpha in the fourth.
    if (out && (kind == 2 || kind == 3) && !contains(path, ".dds") && out->fmt() == gfx::format::a8r8g8b8) {
      gfx::locked_rect lr;
      if (out->lock_rect(0, lr) == gfx::ok) {
        for (int y = 0; y < out->height(); ++y) {
          auto* t = static_cast<std::uint8_t*>(lr.bits) + static_cast<std::ptrdiff_t>(y) * lr.pitch;
          for (int x = 0; x < out->width(); ++x, t += 4) {
            int sum = t[0] + t[1] + t[2];
            if (kind == 2) {
              // Alpha is the mean of the three colours: 30, 60 and 90 sum to 180 and give 60. It
              // must be taken from the sum before the next line turns the colours white.
              t[3] = static_cast<std::uint8_t>(sum / 3);
              t[0] = t[1] = t[2] = 255;
            } else {
              // Sums up to 75 become fully transparent and sums from 585 fully opaque; a sum of
              // 275 gives (275 - 75) / 2 = 100. The colours stay as loaded.
              t[3] = static_cast<std::uint8_t>(std::min(255, std::max(0, sum - 75) / 2));
            }
          }
        }
        out->unlock_rect(0);
      }
    }
  }
  if (use_cache) {
    // With the table full the texture is still returned, just not shared; release_texture then
    // finds no entry and simply drops the pointer.
    int slot = first_free(textures);
    if (slot >= 0) {
      textures[slot] = out;
      texture_kinds[slot] = kind;
      texture_names[slot] = path;
      texture_refs[slot] = 1;
    }
  }
  return out != nullptr;
}

// Finds the entry by pointer, not by path. A null pointer or a texture outside the table counts as
// fully released and gives true.
bool d3d_app::release_texture(gfx::texture_ptr& texture) {
  if (!texture) return true;
  for (int i = 0; i < texture_cache_size; ++i) {
    if (textures[i] != texture) continue;
    texture.reset();
    // The table holds a pointer of its own, so the entry has to be emptied here for the texture to
    // go; clearing the name also stops later lookups from matching it.
    if (--texture_refs[i] <= 0) {
      textures[i].reset();
      texture_kinds[i] = 0;
      texture_refs[i] = 0;
      texture_names[i].clear();
      return true;
    }
    return false;
  }
  texture.reset();
  return true;
}

int d3d_app::load_material_texture(const std::string& folder, const std::string& name, gfx::texture_ptr& out,
                                   bool use_cache) {
  int kind = 0;
  if (contains(name, "_")) kind = 1;
  if (contains(name, "=")) kind = 2;
  if (contains(name, "#")) kind = 3;
  std::string path = folder + "\\" + name;
  // Cache names are compared exactly, so lower case lets differently written names share one
  // entry. The unsigned char parameter matters because tolower is undefined for negative values.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!g_file_util.file_exists(path, ".jpg", ".dds")) {
    // The 0 returned here is also the plain kind, so a caller must look at the pointer to tell a
    // missing file.
    out.reset();
    return 0;
  }
  load_texture(path, out, kind, use_cache);
  return kind;
}

bool d3d_app::load_texture_file(const std::string& path, gfx::texture_ptr& out) {
  out.reset();
  if (!device) return false;
  gfx::texture_load_options opt;
  // DDS and PNG files keep their own format, others become 16-bit. The result never enters the
  // cache.
  opt.fmt = contains(path, ".dds") || contains(path, ".png") ? gfx::format::unknown : gfx::format::r5g6b5;
  opt.mip_levels = 1;
  create_texture_from_file_ex(*device, path, opt, out);
  return out != nullptr;
}

bool d3d_app::create_bump_map_from_file(const std::string& path, gfx::texture_ptr& out) {
  out.reset();
  if (!device) return false;
  gfx::texture_load_options opt;
  opt.fmt = gfx::format::a8r8g8b8;
  opt.mip_levels = 1;
  opt.color_key = opaque_black;
  gfx::texture_ptr colour;
  if (create_texture_from_file_ex(*device, path, opt, colour) != gfx::ok) return false;
  int w = colour->width(), h = colour->height();
  if (device->create_texture(w, h, 1, 0, gfx::format::v8u8, gfx::pool::managed, out) != gfx::ok) return false;
  gfx::locked_rect src, dst;
  if (colour->lock_rect(0, src, nullptr, gfx::lock_flag::read_only) != gfx::ok) return false;
  if (out->lock_rect(0, dst) != gfx::ok) {
    colour->unlock_rect(0);
    return false;
  }
  // Height is the first byte of a pixel, its blue channel. Coordinates wrap so that the map tiles
  // without a seam: with w = 256, x = -1 reads column 255. Adding w first keeps the remainder from
  // going negative.
  auto h_at = [&](int x, int y) {
    x = (x + w) % w;
    y = (y + h) % h;
    return static_cast<int>(static_cast<const std::uint8_t*>(src.bits)[static_cast<std::ptrdiff_t>(y) * src.pitch + 4 * x]);
  };
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::int8_t*>(dst.bits) + static_cast<std::ptrdiff_t>(y) * dst.pitch;
    for (int x = 0; x < w; ++x) {
      // Halving the difference of the two neighbours keeps it within -127 to 127, which fits the
      // signed byte; heights 200 and 100 give 50.
      row[2 * x] = static_cast<std::int8_t>((h_at(x + 1, y) - h_at(x - 1, y)) / 2);
      row[2 * x + 1] = static_cast<std::int8_t>((h_at(x, y + 1) - h_at(x, y - 1)) / 2);
    }
  }
  out->unlock_rect(0);
  colour->unlock_rect(0);
  return true;
}

bool d3d_app::get_normal_map(const std::string& path, gfx::texture_ptr& out, bool use_cache, float scale,
                             const gfx::texture_ptr& source) {
  out.reset();
  if (use_cache) {
    for (int i = 0; i < texture_cache_size; ++i) {
      if (texture_kinds[i] == 0 && texture_names[i] == path && (textures[i] || !texture_names[i].empty())) {
        out = textures[i];
        ++texture_refs[i];
        return out != nullptr;
      }
    }
  }
  if (!device) return false;
  // A given source texture saves reading the file; path then serves only as the cache name.
  gfx::texture_ptr src = source;
  if (!src) {
    gfx::texture_load_options opt;
    opt.fmt = gfx::format::a8r8g8b8;
    opt.mip_levels = 1;
    opt.color_key = opaque_black;
    if (create_texture_from_file_ex(*device, path, opt, src) != gfx::ok) return false;
  }
  std::vector<std::uint32_t> argb;
  if (!read_level0(*src, argb)) return false;
  int w = src->width(), h = src->height();
  // Built in a local pointer and handed to the caller at the end, so out stays null on each
  // failure before that.
  gfx::texture_ptr normals;
  if (device->create_texture(w, h, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, normals) != gfx::ok) return false;
  gfx::locked_rect dst;
  if (normals->lock_rect(0, dst) != gfx::ok) return false;
  // Height here is the sum of the three colours, 0 to 765. Only the right and lower neighbours are
  // asked for, so a plain remainder is enough to wrap.
  auto s = [&](int x, int y) {
    std::uint32_t c = argb[static_cast<std::size_t>(y % h) * w + (x % w)];
    return static_cast<float>(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255));
  };
  auto clamp_byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); };
  for (int y = 0; y < h; ++y) {
    auto* t = static_cast<std::uint8_t*>(dst.bits) + static_cast<std::ptrdiff_t>(y) * dst.pitch;
    for (int x = 0; x < w; ++x, t += 4) {
      float dx = scale * (s(x + 1, y) - s(x, y));
      float dy = scale * (s(x, y + 1) - s(x, y));
      // Scales the vector (dx, dy, 255) to length 255. A flat spot gives bytes 255, 128, 128; dx =
      // 100 with dy = 0 gives n of about 0.931 and bytes 237, 221, 128.
      float n = 255.0f / std::sqrt(dx * dx + dy * dy + 255.0f * 255.0f);
      t[0] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(255.0f * n)));
      // The clamp is needed because a steep slope brings dx * n close to 255 either way, which the
      // added 128 would push outside a byte.
      t[1] = clamp_byte(dx * n + 128.0f);
      t[2] = clamp_byte(dy * n + 128.0f);
      t[3] = 255;
    }
  }
  normals->unlock_rect(0);
  out = normals;
  if (use_cache) {
    int slot = first_free(textures);
    if (slot >= 0) {
      textures[slot] = out;
      texture_kinds[slot] = 0;
      texture_names[slot] = path;
      texture_refs[slot] = 1;
    }
  }
  return true;
}

// The caller's array must have room for columns * rows pointers. True means the image was loaded
// and locked; a tile whose texture could not be created is left null.
bool d3d_app::load_texture_tiles(const std::string& path, gfx::texture_ptr* out, int columns, int rows) {
  if (!device || !out || columns <= 0 || rows <= 0) return false;
  gfx::texture_load_options opt;
  opt.fmt = gfx::format::a8r8g8b8;
  opt.mip_levels = 1;
  gfx::texture_ptr image;
  if (create_texture_from_file_ex(*device, path, opt, image) != gfx::ok) return false;
  // Whole division: an image 1030 wide in 4 columns gives tiles of 257, and the last 2 pixel
  // columns are not used.
  int tw = image->width() / columns, th = image->height() / rows;
  gfx::locked_rect src;
  if (image->lock_rect(0, src, nullptr, gfx::lock_flag::read_only) != gfx::ok) return false;
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      // Tiles are stored column by column: with 4 rows, column 2 and row 1 land in out[9].
      gfx::texture_ptr& tile = out[i * rows + j];
      tile.reset();
      if (device->create_texture(tw, th, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tile) != gfx::ok) continue;
      gfx::locked_rect dst;
      if (tile->lock_rect(0, dst) != gfx::ok) continue;
      // Copied row by row because image and tile have different pitches. With 64 x 64 tiles, row 3
      // of tile (2, 1) comes from image row 67, starting at byte 512.
      for (int y = 0; y < th; ++y)
        std::memcpy(static_cast<std::uint8_t*>(dst.bits) + static_cast<std::ptrdiff_t>(y) * dst.pitch,
                    static_cast<const std::uint8_t*>(src.bits) + static_cast<std::ptrdiff_t>(j * th + y) * src.pitch +
                        static_cast<std::ptrdiff_t>(i * tw) * 4,
                    static_cast<std::size_t>(tw) * 4);
      tile->unlock_rect(0);
    }
  }
  image->unlock_rect(0);
  return true;
}

bool d3d_app::create_solid_texture(gfx::texture_ptr& out, int width, int height, bool fill, std::uint32_t value) {
  out.reset();
  if (!device || device->create_texture(width, height, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, out) != gfx::ok) {
    out.reset();
    return false;
  }
  // Without fill the pixels are left unwritten, and value is ignored.
  if (fill) {
    gfx::locked_rect lr;
    if (out->lock_rect(0, lr) == gfx::ok) {
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) +
                                                     static_cast<std::ptrdiff_t>(y) * lr.pitch);
        std::fill(row, row + width, value);
      }
      out->unlock_rect(0);
    }
  }
  return true;
}

bool d3d_app::create_render_to_surface(gfx::render_to_surface_ptr& out, int width, int height, gfx::format fmt) {
  // An existing object is kept without comparing its size or format, so the caller must reset the
  // pointer to get a different one. The same holds for the two functions below.
  if (out) return true;
  if (!device) return false;
  if (!check_result(device->create_render_to_surface(width, height, fmt, gfx::format::d16, out), __FILE__, __LINE__))
    out.reset();
  return out != nullptr;
}

bool d3d_app::create_render_target_surface(gfx::surface_ptr& out, int width, int height, gfx::format fmt) {
  if (out) return true;
  if (!device) return false;
  if (!check_result(device->create_render_target(width, height, fmt, 0, true, out), __FILE__, __LINE__)) out.reset();
  return out != nullptr;
}

bool d3d_app::create_render_target_texture(gfx::texture_ptr& out, int width, int height, gfx::format fmt) {
  if (out) return true;
  if (!device) return false;
  if (!check_result(device->create_texture(width, height, 1, gfx::usage::render_target, fmt, gfx::pool::default_pool,
                                           out),
                    __FILE__, __LINE__))
    out.reset();
  return out != nullptr;
}

void d3d_app::clear_texture_cache() {
  for (int i = 0; i < texture_cache_size; ++i) {
    // Drops only the table's own pointer, whatever the count says. A caller still holding such a
    // texture can pass it to release_texture later, which finds no entry and just lets go of it.
    textures[i].reset();
    texture_refs[i] = 0;
    texture_kinds[i] = 0;
    texture_names[i].clear();
  }
}
