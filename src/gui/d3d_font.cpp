/*
 * Turns a typeface into a square texture of glyphs plus a table of texture rectangles, and keeps
 * both in a pair of cache files. create_texture draws the characters on a canvas, enlarges the
 * picture until they fit and uploads their coverage as alpha; load_cache fills the same fields
 * from disk, and save_cache writes them there. The texture, its sides and glyph_coords belong
 * together, because the rectangles are fractions of the sides and the layout code multiplies them
 * back into texels.
 */
#include "gui/d3d_font.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "app/d3d_app.h"

// Set by the two queue calls to the pen position walk_box returns. Text drawn at once, and text
// without a valid layout, leaves it alone.
float g_text_end_x = 0;

// A new font has no texture and zeroed rectangles, so create_texture or load_cache has to succeed
// before its text shows. A null face leaves the name empty, and a long one is cut to 79
// characters.
d3d_font::d3d_font(const char* face, int h, int f)
    : height(static_cast<std::uint32_t>(h)),
      flags(static_cast<std::uint32_t>(f)),
      vertices(new glyph_vertex[vertex_capacity]()) {
  if (face) std::snprintf(name, sizeof name, "%s", face);
  vertex_cursor = vertices.get();
}

d3d_font::~d3d_font() { release_texture(); }

void d3d_font::release_texture() { texture.reset(); }

namespace {

// The side a font of this nominal height is drawn into.
std::uint32_t side_for_height(std::uint32_t height) { return height > 40 ? 1024 : height > 20 ? 512 : 256; }

// Draws characters 32..255 row by row into a side x side picture, white on black, one texel
// between cells; false when a row runs past the bottom.
bool rasterise(const std::shared_ptr<platform::font>& f, int side, float (&coords)[224][4],
               std::vector<std::uint16_t>& texels) {
  platform::canvas c(side, side);
  c.fill(platform::rgb(0, 0, 0));
  c.select(f);
  c.set_text_color(platform::rgb(255, 255, 255));
  c.set_background_color(platform::rgb(0, 0, 0));
  c.set_background_opaque(true);
  int x = 0, y = 0;
  bool fits = true;
  for (int k = 32; k <= 255; ++k) {
    // The substitute is drawn but filed under the original code, so the layout can index the table
    // with the text's own byte: '|' is 124, and slot 92 then holds the picture of character 169.
    char byte = static_cast<char>(k == '|' ? 169 : k == '~' ? 176 : k);
    std::string_view one(&byte, 1);
    int cx = 0, cy = 0;
    c.measure_text(one, cx, cy);
    // The spare texel counts too: on a side of 256 a glyph 6 wide at x = 250 needs 257 and moves
    // to the next row.
    if (x + cx + 1 > side) {
      x = 0;
      y += cy + 1;
    }
    c.text_out(x, y, one);
    const float s = static_cast<float>(side);
    float* r = coords[k - 32];
    r[0] = static_cast<float>(x) / s;
    r[1] = static_cast<float>(y) / s;
    r[2] = static_cast<float>(x + cx) / s;
    r[3] = static_cast<float>(y + cy) / s;
    // An overflow is only noted and the loop goes on, so each rectangle has a value even if the
    // caller has to keep a picture that did not fit.
    if (y + cy > side || x + cx > side) fits = false;
    x += cx + 1;
  }
  texels.assign(static_cast<std::size_t>(side) * side, 0);
  const std::uint32_t* px = c.pixels();
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // Coverage as GDI leaves it in the blue channel, in four bits.
    std::uint32_t a = (px[i] & 0xFF) >> 4;
    // Colour stays white wherever there is coverage and only alpha varies: a blue of 0x80 gives
    // 0x8FFF, while values below 16 give a texel of 0.
    texels[i] = a == 0 ? 0 : static_cast<std::uint16_t>((a << 12) | 0x0FFF);
  }
  return fits;
}

}  // namespace

bool d3d_font::create_texture(float s) {
  release_texture();
  scale = s;
  std::uint32_t side = side_for_height(height);

  // The side above follows the unscaled height, the glyph size the scaled one: height 16 at scale
  // 0.5 gives 8, raised to 12.
  float cell = static_cast<float>(height) * s;
  if (cell < 12) cell = 12;
  platform::font_desc desc;
  desc.height = static_cast<int>(cell);
  desc.weight = (flags & font_flag::bold) ? 700 : 400;
  desc.italic = (flags & font_flag::italic) != 0;
  desc.fixed_pitch = (flags & font_flag::fixed_pitch) != 0;
  desc.face = name;
  std::shared_ptr<platform::font> f = platform::font::create(desc);
  if (!f) {
    g_app.log_message("No font for the face %s at %d pixels", name, desc.height);
    // The old rectangles described the texture released above. Zeroed ones give glyphs without
    // width or height.
    std::memset(glyph_coords, 0, sizeof glyph_coords);
    return false;
  }

  // Kept local so that glyph_coords takes new rectangles only once their texture exists. The loop
  // below redraws everything at twice the side and stops at 1024 whether or not it fits.
  float coords[224][4];
  std::vector<std::uint16_t> texels;
  // A face wider than the sides were chosen for gets the next side rather than lose glyphs.
  while (!rasterise(f, static_cast<int>(side), coords, texels) && side < 1024) side *= 2;

  if (!g_app.device) {
    g_app.log_message("No device for the font texture of %s", name);
    std::memset(glyph_coords, 0, sizeof glyph_coords);
    return false;
  }
  gfx::result r = g_app.device->create_texture(static_cast<int>(side), static_cast<int>(side), 1, 0,
                                                gfx::format::a4r4g4b4, gfx::pool::managed, texture);
  if (!g_app.check_result(r, "d3d_font", __LINE__)) {
    texture.reset();
    std::memset(glyph_coords, 0, sizeof glyph_coords);
    return false;
  }
  tex_width = tex_height = side;
  std::memcpy(glyph_coords, coords, sizeof coords);
  gfx::locked_rect lr;
  if (texture->lock_rect(0, lr) == gfx::ok) {
    // Copied row by row because the locked rows lie pitch bytes apart, which may be more than the
    // side * 2 bytes of a row.
    for (std::uint32_t y = 0; y < side; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(y) * lr.pitch,
                  &texels[static_cast<std::size_t>(y) * side], side * sizeof(std::uint16_t));
    texture->unlock_rect(0);
  }
  return true;
}

// ---------------------------------------------------------------- cache files

namespace {

// A path that would be cut off is refused, since it could name another file. With a three-letter
// extension the base may have up to 106 bytes.
bool cache_path(char (&out)[120], const char* base, const char* ext) {
  int n = std::snprintf(out, sizeof out, "graphics\\%s.%s", base ? base : "", ext);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof out) {
    g_app.log_message("Font cache name too long: %s", base ? base : "");
    return false;
  }
  return true;
}

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reads as many bytes as the target's type has and moves the cursor on, without a bounds check;
// load_cache compares the whole size beforehand.
template <class T>
void get(const char*& in, T& v) {
  std::memcpy(&v, in, sizeof v);
  in += sizeof v;
}

}  // namespace

bool d3d_font::load_cache(const char* base) {
  // Both files are read and checked before the font changes: a refused or missing metrics file
  // leaves the font's texture and metrics as they were, never a texture with foreign metrics.
  char path[120];
  if (!cache_path(path, base, "dds")) return false;
  if (!g_app.device) {
    g_app.log_message("Failed to load %s", path);
    return false;
  }
  gfx::texture_ptr loaded;
  gfx::texture_load_options opt;
  if (create_texture_from_file_ex(*g_app.device, path, opt, loaded) != gfx::ok) return false;

  if (!cache_path(path, base, "ddx")) return false;
  std::string bytes;
  if (!platform::read_whole_file(path, bytes)) {
    g_app.log_message("Font metrics %s missing; the font stays as it was", path);
    return false;
  }
  // 80 bytes of name, five 4-byte values and 224 rectangles of 16 bytes make 3684. The reads below
  // rely on this and follow the order of the puts in save_cache.
  if (bytes.size() != metrics_file_size) {
    g_app.log_message("Font metrics %s refused: %zu bytes instead of %zu", path, bytes.size(), metrics_file_size);
    return false;
  }
  const char* in = bytes.data();
  char file_name[80];
  std::uint32_t h, f, w, t;
  float s;
  float coords[224][4];
  get(in, file_name);
  get(in, h);
  get(in, f);
  get(in, w);
  get(in, t);
  get(in, s);
  get(in, coords);
  if (w != t || (w != 256 && w != 512 && w != 1024)) {
    g_app.log_message("Font metrics %s refused: texture sides %u x %u", path, w, t);
    return false;
  }
  // The layout scales the rectangles by the stored sides, so a picture of another size would give
  // wrong glyph sizes.
  if (loaded->width() != static_cast<int>(w) || loaded->height() != static_cast<int>(t)) {
    g_app.log_message("Font metrics %s refused: they are for %u x %u texels, the texture has %d x %d", path, w, t,
                      loaded->width(), loaded->height());
    return false;
  }
  // One infinite or NaN width would carry over into the pen position of the glyphs after it.
  for (const auto& c : coords)
    for (float v : c)
      if (!std::isfinite(v)) {
        g_app.log_message("Font metrics %s refused: a glyph rectangle is not a number", path);
        return false;
      }
  // Nothing from here on can refuse the files, so the font changes as a whole.
  texture = std::move(loaded);
  std::memcpy(name, file_name, sizeof name);
  // The 80 bytes from the file need not contain a terminator, and the name is later printed as a
  // string.
  name[sizeof name - 1] = 0;
  height = h;
  flags = f;
  tex_width = w;
  tex_height = t;
  scale = s;
  std::memcpy(glyph_coords, coords, sizeof glyph_coords);
  return true;
}

void d3d_font::save_cache(const char* base) {
  char path[120];
  if (!cache_path(path, base, "dds")) return;
  if (texture) {
    std::vector<std::uint8_t> dds;
    if (gfx::encode_texture(*texture, gfx::image_file::dds, dds) == gfx::ok)
      platform::write_whole_file(path, std::string(dds.begin(), dds.end()));
  }
  if (!cache_path(path, base, "ddx")) return;
  std::string out;
  out.reserve(metrics_file_size);
  // Raw values in the order load_cache reads them; a new or moved field has to change in both
  // places and in metrics_file_size.
  put(out, name);
  put(out, height);
  put(out, flags);
  put(out, tex_width);
  put(out, tex_height);
  put(out, scale);
  put(out, glyph_coords);
  static_assert(sizeof(name) + 5 * 4 + sizeof(glyph_coords) == metrics_file_size);
  platform::write_whole_file(path, out);
}
