/*
 * Turns picture files into 0xAARRGGBB pixels and textures, and textures back into files. DDS data
 * is recognised by its signature and goes through the DDS reader; other input goes to stb_image. A
 * load picks size, format and level count, creates the texture, then either copies stored DDS
 * levels unchanged or decodes, applies the colour key, resizes and converts level by level. Lower
 * levels are filtered from the one above, so levels are filled from 0 downwards. Each written
 * level is reported with level_written() after its bytes are in place, and the output texture is
 * set only when everything has succeeded.
 */
#include "platform/gfx/image.h"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"
#include "platform/gfx/dds.h"

namespace gfx {

namespace {

// Larger pictures than any texture the device makes are refused before they are decoded.
constexpr int max_picture_extent = 16384;

// The size test comes first, so input shorter than the signature is not read past its end.
bool is_dds(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0;
}

// One level (or a volume level's first slice) of a DDS face.
const std::uint8_t* dds_level(const dds_image& img, int face, int level, std::size_t& size) {
  // A face stores its levels one after another, each with all its slices. At 4 bytes a texel, a
  // 4x4 picture has level 1 at byte 64 and level 2 at 64 + 16 = 80.
  std::size_t offset = 0;
  for (int l = 0; l < level; ++l) {
    int w = std::max(1, img.width >> l), h = std::max(1, img.height >> l), d = std::max(1, img.depth >> l);
    offset += dds_level_size(img.fmt, w, h) * static_cast<std::size_t>(d);
  }
  int w = std::max(1, img.width >> level), h = std::max(1, img.height >> level);
  // The size of one slice only, while the loop above skips whole levels with their depth.
  size = dds_level_size(img.fmt, w, h);
  const auto& bytes = img.faces[static_cast<std::size_t>(face)];
  // A face with too few bytes gives null, which the callers turn into a failure.
  if (offset + size > bytes.size()) return nullptr;
  return bytes.data() + offset;
}

bool decode_dds_level(const dds_image& img, int face, int level, std::vector<std::uint32_t>& argb) {
  std::size_t size = 0;
  const std::uint8_t* data = dds_level(img, face, level, size);
  int w = std::max(1, img.width >> level), h = std::max(1, img.height >> level);
  if (!data) return false;
  argb.resize(static_cast<std::size_t>(w) * h);
  return level_to_argb(img.fmt, data, w, h, argb.data());
}

// The match is exact and includes alpha, so for an opaque picture the key needs 0xFF on top, as in
// 0xFFFF00FF. It has to run before resizing, because filtering would blend key texels into their
// neighbours and they would no longer match.
void apply_color_key(std::vector<std::uint32_t>& argb, std::uint32_t key) {
  if (key == 0) return;
  for (auto& p : argb)
    if (p == key) p = 0;
}

// Fills a texture's levels from `levels` (0xAARRGGBB pictures of each level's size) for one face,
// making the missing lower levels by filtering.
result fill_face(texture& tex, int face, std::vector<std::vector<std::uint32_t>>& levels) {
  // The caller must supply at least levels[0]; each missing level is made from the entry before
  // it.
  for (int l = 0; l < tex.levels(); ++l) {
    int w = tex.level_width(l), h = tex.level_height(l);
    // The new picture is appended, so the next round can filter from it in turn: 256, 128, 64 and
    // so on.
    if (l >= static_cast<int>(levels.size())) levels.push_back(resize_pixels(levels[l - 1], tex.level_width(l - 1),
                                                                             tex.level_height(l - 1), w, h));
    std::uint8_t* data = tex.level_data(face, l);
    if (!data || !argb_to_level(tex.fmt(), levels[l].data(), w, h, data)) return invalid_data;
    tex.level_written(face, l);
  }
  return ok;
}

// Copies stored DDS levels into a texture of the same format; levels the file lacks are
// filtered from the previous one when the format allows.
result copy_dds_levels(const dds_image& img, texture& tex, int file_face, int tex_face) {
  for (int l = 0; l < tex.levels(); ++l) {
    std::uint8_t* data = tex.level_data(tex_face, l);
    if (!data) return invalid_data;
    if (l < img.mip_levels) {
      std::size_t size = 0;
      const std::uint8_t* src = dds_level(img, file_face, l, size);
      // The texture's level may be smaller than the stored one, and copying then would run past
      // its end.
      if (!src || size > tex.level_size(l)) return invalid_data;
      std::memcpy(data, src, size);
      tex.level_written(tex_face, l);
    } else {
      // Reads the level above back from the texture itself, where it has just been written. This
      // needs at least one stored level, since level 0 has none above it.
      std::vector<std::uint32_t> above(static_cast<std::size_t>(tex.level_width(l - 1)) * tex.level_height(l - 1));
      if (!level_to_argb(tex.fmt(), tex.level_data(tex_face, l - 1), tex.level_width(l - 1), tex.level_height(l - 1),
                         above.data()))
        return invalid_data;
      auto below = resize_pixels(above, tex.level_width(l - 1), tex.level_height(l - 1), tex.level_width(l),
                                 tex.level_height(l));
      // A format that cannot be written from pixels fails the whole copy. level_count() avoids
      // this for compressed formats by asking for no more levels than the file holds.
      if (!argb_to_level(tex.fmt(), below.data(), tex.level_width(l), tex.level_height(l), data)) return invalid_data;
      tex.level_written(tex_face, l);
    }
  }
  return ok;
}

format own_format(bool alpha) { return alpha ? format::a8r8g8b8 : format::x8r8g8b8; }

// Settles how many levels to ask for. If a full chain has 9 and the file has 4, a request of 0
// gives 9, from_file gives 4 and a request of 20 gives 9; with a compressed format each of these
// gives 4.
int level_count(int requested, int file_levels, int width, int height, format fmt) {
  int full = full_mip_count(width, height);
  int n = requested == texture_load_options::from_file ? file_levels : requested == 0 ? full : requested;
  n = std::clamp(n, 1, full);
  // Compressed levels cannot be made here: only those the file holds.
  if (is_compressed(fmt)) n = std::min(n, std::max(1, file_levels));
  return n;
}

}  // namespace

// The four bytes of a pixel are filtered as separate channels, alpha like the rest, so their order
// does not matter. The zero strides mean rows without padding. An unchanged size returns a copy of
// the input.
std::vector<std::uint32_t> resize_pixels(const std::vector<std::uint32_t>& argb, int width, int height, int new_width,
                                         int new_height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(new_width) * new_height);
  if (width == new_width && height == new_height) return argb;
  stbir_resize_uint8(reinterpret_cast<const unsigned char*>(argb.data()), width, height, 0,
                     reinterpret_cast<unsigned char*>(out.data()), new_width, new_height, 0, 4);
  return out;
}

bool decode_image(std::span<const std::uint8_t> bytes, std::vector<std::uint32_t>& argb, image_info& info,
                  std::string& error) {
  // Both outputs are cleared first, so a failure does not leave an earlier picture behind.
  info = image_info{};
  argb.clear();
  if (bytes.empty()) {
    error = "empty file";
    return false;
  }
  if (is_dds(bytes)) {
    dds_image img;
    if (!read_dds(bytes, img, error)) return false;
    info.width = img.width;
    info.height = img.height;
    info.depth = img.depth;
    info.mip_levels = img.mip_levels;
    info.fmt = img.fmt;
    // A cube is recognised before depth is looked at; only a file that is not a cube can count as
    // a volume.
    info.type = img.cube ? texture_type::cube : img.depth > 1 ? texture_type::volume : texture_type::plain;
    if (img.faces.empty() || !decode_dds_level(img, 0, 0, argb)) {
      error = "cannot decode the DDS format";
      return false;
    }
    return true;
  }
  // stb_image takes the length as an int, and a larger size would not survive the cast below.
  if (bytes.size() > 0x7FFFFFFF) {
    error = "file too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  auto size = static_cast<int>(bytes.size());
  // Reads only the header, so the size limit can be checked before memory for the pixels is
  // allocated.
  if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &comp)) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "unknown picture format";
    return false;
  }
  if (w <= 0 || h <= 0 || w > max_picture_extent || h > max_picture_extent) {
    error = "picture too large";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds, while comp still receives the file's own
  // channel count, which decides the format below.
  unsigned char* rgba = stbi_load_from_memory(bytes.data(), size, &w, &h, &comp, 4);
  if (!rgba) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the picture";
    return false;
  }
  argb.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    // stb_image gives the bytes as R, G, B, A: 10 20 30 FF in hex becomes 0xFF102030.
    argb[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
              (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
  }
  stbi_image_free(rgba);
  info.width = w;
  info.height = h;
  // Two channels are grey with alpha and four are RGBA; one or three have no alpha and give
  // x8r8g8b8.
  info.fmt = own_format(comp == 2 || comp == 4);
  return true;
}

// `out` is emptied at the start and set only at the end, so a failed load leaves it null. The
// description is stored as soon as the file has been read, even if making the texture fails later.
result create_texture_from_memory(device& dev, std::span<const std::uint8_t> bytes, const texture_load_options& opt,
                                  texture_ptr& out, image_info* info_out) {
  out.reset();
  image_info info;
  std::string error;
  if (is_dds(bytes)) {
    dds_image img;
    if (!read_dds(bytes, img, error) || img.faces.empty()) return invalid_data;
    info.width = img.width;
    info.height = img.height;
    info.depth = img.depth;
    info.mip_levels = img.mip_levels;
    info.fmt = img.fmt;
    info.type = img.cube ? texture_type::cube : img.depth > 1 ? texture_type::volume : texture_type::plain;
    if (info_out) *info_out = info;
    int w = opt.width > 0 ? opt.width : img.width, h = opt.height > 0 ? opt.height : img.height;
    format fmt = opt.fmt == format::unknown ? img.fmt : opt.fmt;
    // With nothing to convert, the stored bytes can be copied as they are, which keeps the file's
    // own lower levels and compressed blocks. A colour key needs decoded pixels and so rules this
    // out.
    bool same = fmt == img.fmt && w == img.width && h == img.height && opt.color_key == 0;
    int levels = level_count(opt.mip_levels, img.mip_levels, w, h, fmt);
    texture_ptr tex;
    result r = dev.create_texture(w, h, levels, opt.usage, fmt, opt.memory_pool, tex);
    if (r != ok) return r;
    if (same) {
      r = copy_dds_levels(img, *tex, 0, 0);
    } else {
      // Only the first level of the first face is decoded; lower levels are filtered anew, even if
      // the file has its own.
      std::vector<std::vector<std::uint32_t>> pictures(1);
      if (!decode_dds_level(img, 0, 0, pictures[0])) return invalid_data;
      apply_color_key(pictures[0], opt.color_key);
      pictures[0] = resize_pixels(pictures[0], img.width, img.height, w, h);
      r = fill_face(*tex, 0, pictures);
    }
    if (r != ok) return r;
    out = tex;
    return ok;
  }
  std::vector<std::uint32_t> argb;
  if (!decode_image(bytes, argb, info, error)) return invalid_data;
  if (info_out) *info_out = info;
  apply_color_key(argb, opt.color_key);
  int w = opt.width > 0 ? opt.width : info.width, h = opt.height > 0 ? opt.height : info.height;
  format fmt = opt.fmt == format::unknown ? info.fmt : opt.fmt;
  // The pixels are already decoded and cannot be packed into compressed blocks here, so the
  // request is refused before a texture is created.
  if (is_compressed(fmt)) return invalid_call;
  // Such a picture counts as having one level, so from_file gives 1 and 0 gives the full chain.
  int levels = level_count(opt.mip_levels, 1, w, h, fmt);
  texture_ptr tex;
  result r = dev.create_texture(w, h, levels, opt.usage, fmt, opt.memory_pool, tex);
  if (r != ok) return r;
  std::vector<std::vector<std::uint32_t>> pictures(1);
  pictures[0] = resize_pixels(argb, info.width, info.height, w, h);
  r = fill_face(*tex, 0, pictures);
  if (r != ok) return r;
  out = tex;
  return ok;
}

// Takes only DDS files with all six faces and square sides; size and format come from the file.
result create_cube_texture_from_memory(device& dev, std::span<const std::uint8_t> bytes, texture_ptr& out) {
  out.reset();
  if (!is_dds(bytes)) return invalid_data;
  dds_image img;
  std::string error;
  if (!read_dds(bytes, img, error) || !img.cube || img.faces.size() != 6 || img.width != img.height)
    return invalid_data;
  // Asks for the full chain. Levels the file lacks are filtered, except for compressed formats,
  // which stop at the stored ones.
  int levels = level_count(0, img.mip_levels, img.width, img.height, img.fmt);
  texture_ptr tex;
  result r = dev.create_cube_texture(img.width, levels, 0, img.fmt, pool::managed, tex);
  if (r != ok) return r;
  for (int f = 0; f < 6; ++f) {
    r = copy_dds_levels(img, *tex, f, f);
    if (r != ok) return r;
  }
  out = tex;
  return ok;
}

namespace {

// stb_image_write may call this several times for one picture, so the bytes are appended;
// `context` is the output vector.
void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

// Clears `out` first and returns false for null pixels or an empty size. The pixels must be width
// * height values without row padding. jpeg_quality affects only JPEG.
bool encode_image(image_file kind, const std::uint32_t* argb, int width, int height, std::vector<std::uint8_t>& out,
                  int jpeg_quality) {
  out.clear();
  if (!argb || width <= 0 || height <= 0) return false;
  std::size_t n = static_cast<std::size_t>(width) * height;
  if (kind == image_file::dds) {
    dds_image img;
    img.fmt = format::a8r8g8b8;
    img.width = width;
    img.height = height;
    // Four bytes for each pixel, copied without conversion, so alpha is kept.
    img.faces.emplace_back(n * 4);
    std::memcpy(img.faces[0].data(), argb, n * 4);
    out = write_dds(img);
    return !out.empty();
  }
  // PNG keeps alpha; BMP and JPEG are written with three channels and lose it.
  int comp = kind == image_file::png ? 4 : 3;
  std::vector<std::uint8_t> pixels(n * comp);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = argb[i];
    // Undoes the packing of decode_image(): 0xFF102030 gives 10 20 30, and FF as the fourth byte
    // for PNG.
    pixels[i * comp + 0] = static_cast<std::uint8_t>(c >> 16);
    pixels[i * comp + 1] = static_cast<std::uint8_t>(c >> 8);
    pixels[i * comp + 2] = static_cast<std::uint8_t>(c);
    if (comp == 4) pixels[i * comp + 3] = static_cast<std::uint8_t>(c >> 24);
  }
  int written = 0;
  switch (kind) {
    case image_file::bmp: written = stbi_write_bmp_to_func(append_bytes, &out, width, height, comp, pixels.data()); break;
    case image_file::jpg:
      written = stbi_write_jpg_to_func(append_bytes, &out, width, height, comp, pixels.data(), jpeg_quality);
      break;
    case image_file::png:
      // The PNG writer also wants the distance between rows in bytes; the other two take the rows
      // as packed.
      written = stbi_write_png_to_func(append_bytes, &out, width, height, comp, pixels.data(), width * comp);
      break;
    default: break;
  }
  return written != 0 && !out.empty();
}

// A texture that is not plain or cannot be read as pixels gives invalid_call, while an encoder
// failure gives fail. JPEG uses the default quality.
result encode_texture(texture& tex, image_file kind, std::vector<std::uint8_t>& out) {
  out.clear();
  if (tex.type() != texture_type::plain) return invalid_call;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(tex.width()) * tex.height());
  const std::uint8_t* data = tex.level_data(0, 0);
  if (!data || !level_to_argb(tex.fmt(), data, tex.width(), tex.height(), argb.data())) return invalid_call;
  return encode_image(kind, argb.data(), tex.width(), tex.height(), out) ? ok : fail;
}

// The picture is encoded completely in memory first, so an encoding error leaves the file at
// `path` untouched.
result save_texture_to_file(texture& tex, image_file kind, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  result r = encode_texture(tex, kind, bytes);
  if (r != ok) return r;
  return platform::write_file_atomic(path, std::string(bytes.begin(), bytes.end())) ? ok : fail;
}

// Nothing is scaled: a 6x2 picture put into a 4x4 level fills the first four texels of rows 0 and
// 1, and the rest is zero. Lower levels are not remade and keep their contents.
result copy_pixels_to_texture(texture& tex, const std::uint32_t* argb, int width, int height) {
  if (tex.type() != texture_type::plain || !argb || width <= 0 || height <= 0) return invalid_call;
  int w = tex.width(), h = tex.height();
  std::vector<std::uint32_t> fitted(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < std::min(h, height); ++y)
    std::memcpy(&fitted[static_cast<std::size_t>(y) * w], argb + static_cast<std::size_t>(y) * width,
                sizeof(std::uint32_t) * static_cast<std::size_t>(std::min(w, width)));
  std::uint8_t* data = tex.level_data(0, 0);
  if (!data || !argb_to_level(tex.fmt(), fitted.data(), w, h, data)) return invalid_call;
  tex.level_written(0, 0);
  return ok;
}

}  // namespace gfx
