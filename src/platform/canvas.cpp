/*
 * Draws GDI-style shapes and text into one pixel vector by two routes. Shapes, and text under a
 * world transform, go through a cairo surface laid over that vector; untransformed glyphs are
 * blended into it directly from FreeType bitmaps. Because both routes share the memory, begin
 * marks the surface dirty before cairo draws and end flushes it afterwards. Fonts come from DejaVu
 * files picked by face name, and text is laid out by whole-pixel advances, so measured and drawn
 * widths agree.
 */
#include "platform/canvas.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace platform {

namespace {

// The library is set up on first use and then shared by the fonts. A failed set-up is remembered
// and not retried, so later calls return null at once.
FT_Library freetype() {
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// The font file standing in for a face name: the DejaVu families by kind.
std::string font_file(const font_desc& d) {
  std::string face = d.face;
  std::transform(face.begin(), face.end(), face.begin(), [](unsigned char c) { return std::tolower(c); });
  bool mono = d.fixed_pitch || face.find("courier") != std::string::npos || face.find("mono") != std::string::npos ||
              face.find("console") != std::string::npos || face.find("fixed") != std::string::npos;
  // Fixed pitch wins over serif, and "sans" anywhere in the name rules serif out: "ms sans serif"
  // contains "serif" too, yet gets DejaVuSans.
  bool serif = !mono && face.find("sans") == std::string::npos &&
               (face.find("times") != std::string::npos || face.find("serif") != std::string::npos ||
                face.find("roman") != std::string::npos || face.find("georgia") != std::string::npos);
  bool bold = d.weight >= 600;
  std::string family = mono ? "DejaVuSansMono" : serif ? "DejaVuSerif" : "DejaVuSans";
  // The DejaVu serif files call their slanted style Italic, the others Oblique; a bold italic mono
  // face therefore looks for DejaVuSansMono-BoldOblique.ttf.
  std::string slant = serif ? "Italic" : "Oblique";
  std::string style = bold && d.italic ? "-Bold" + slant : bold ? "-Bold" : d.italic ? "-" + slant : "";
  const char* folders[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/local/share/fonts/truetype/dejavu/",
                           "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/"};
  for (const char* folder : folders) {
    // Within a folder the styled file is tried first, then the plain family, then DejaVuSans. The
    // folder order counts more than the match: a substitute in an earlier folder beats the exact
    // style in a later one.
    for (const std::string& name : {family + style, family, std::string("DejaVuSans")}) {
      std::string path = std::string(folder) + name + ".ttf";
      if (file_exists(path)) return path;
    }
  }
  return {};
}

int advance_of(FT_Face face, std::uint32_t cp) {
  if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) return 0;
  // Advances are in 64ths of a pixel; adding 32 before the shift rounds to the nearest pixel, so
  // 620 (9.69 pixels) gives 10.
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

void set_colour(cairo_t* cr, colorref c) {
  cairo_set_source_rgb(cr, red_of(c) / 255.0, green_of(c) / 255.0, blue_of(c) / 255.0);
}

// Red and blue change places: a colorref keeps red in its low byte, a stored pixel in bits 16 to
// 23. Pure red 0x000000FF becomes 0xFFFF0000.
std::uint32_t to_argb(colorref c) {
  return 0xFF000000u | (static_cast<std::uint32_t>(red_of(c)) << 16) | (static_cast<std::uint32_t>(green_of(c)) << 8) |
         static_cast<std::uint32_t>(blue_of(c));
}

}  // namespace

std::uint32_t unicode_from_cp1252(unsigned char c) {
  static const std::uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Only 0x80 to 0x9F differ from Unicode's first 256 code points. The five bytes Windows-1252
  // leaves unassigned, such as 0x81, map to themselves.
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

// ---------------------------------------------------------------- fonts

std::shared_ptr<font> font::create(const font_desc& desc) {
  FT_Library lib = freetype();
  std::string path = font_file(desc);
  if (!lib || path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
  std::shared_ptr<font> f(new font());
  f->desc_ = desc;
  f->face_ = face;
  double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  // FreeType gives the descender as a negative number below the baseline; the sign is turned so
  // that both values are extents.
  double ascender = face->ascender, descender = -face->descender;
  double cell_ratio = (ascender + descender) / upem;
  if (cell_ratio <= 0) cell_ratio = 1.0;
  // A positive height is divided by the face's cell-to-em ratio, a negative one is the em itself
  // and leaves cell at 0, and zero means a 16-pixel cell. With 2000 units per em, ascender 1800
  // and descent 600, the ratio is 1.2, so height 24 gives em 20, ascent 18 and descent 6.
  int cell = desc.height > 0 ? desc.height : desc.height < 0 ? 0 : 16;
  double em = desc.height < 0 ? -desc.height : cell / cell_ratio;
  // The size is in 64ths of a point, and at 72 dots per inch a point is one pixel, so em 20 is
  // passed as 1280.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
  f->ascent_ = static_cast<int>(std::lround(ascender * em / upem));
  f->descent_ = static_cast<int>(std::lround(descender * em / upem));
  // The descent takes what the ascent leaves, so the cell is exactly as high as requested.
  // Rounding both could miss by one: 16.5 and 5.5 would become 17 and 6, making 23 instead of 22.
  if (cell > 0) f->descent_ = cell - f->ascent_;
  return f;
}

font::~font() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

void font::measure(std::string_view text, int& width, int& height) const {
  width = 0;
  height = cell_height();
  auto face = static_cast<FT_Face>(face_);
  for (unsigned char c : text) width += advance_of(face, unicode_from_cp1252(c));
}

// ---------------------------------------------------------------- canvas

canvas::canvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * height_, 0xFF000000u) {
  // The surface borrows the vector's memory, so pixels_ must never be resized or reallocated while
  // it exists. Cairo's ARGB32 is a native 32-bit word, the same layout as the stored pixels.
  surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_ARGB32,
                                                 width_, height_, width_ * 4);
  pen_ = std::make_shared<pen>(pen_style::solid, 1, rgb(0, 0, 0));
  brush_ = std::make_shared<brush>(rgb(255, 255, 255));
}

// The destructor body runs before the members are destroyed, so the surface goes while its pixels
// still exist.
canvas::~canvas() { cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_)); }

void canvas::select(const std::shared_ptr<gdi_object>& object) {
  if (!object) return;
  // The casts are unchecked: what() must name the object's real class.
  switch (object->what()) {
    case gdi_object::kind::pen: pen_ = std::static_pointer_cast<pen>(object); break;
    case gdi_object::kind::brush: brush_ = std::static_pointer_cast<brush>(object); break;
    case gdi_object::kind::font: font_ = std::static_pointer_cast<font>(object); break;
  }
}

void canvas::fill(colorref c) { std::fill(pixels_.begin(), pixels_.end(), to_argb(c)); }

void canvas::set_pixel(int x, int y, colorref c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = to_argb(c);
}

colorref canvas::get_pixel(int x, int y) const {
  // No real colour can equal this value, since rgb() leaves the top byte zero.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
  std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
  return rgb(static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255));
}

void canvas::move_to(int x, int y) {
  cursor_x_ = x;
  cursor_y_ = y;
}

// Strokes the context's current path and uses it up, so callers fill first. The width is taken in
// the coordinates in force at this call, which means a world transform scales the pen as well.
void canvas::stroke_with_pen(void* context) {
  auto* cr = static_cast<cairo_t*>(context);
  int w = pen_->width();
  cairo_set_line_width(cr, w);
  cairo_set_line_cap(cr, w > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, w > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  if (pen_->style() == pen_style::dash) {
    const double dashes[] = {6.0 * w, 2.0 * w};
    cairo_set_dash(cr, dashes, 2, 0);
  } else if (pen_->style() == pen_style::dot) {
    const double dots[] = {1.0 * w, 1.0 * w};
    cairo_set_dash(cr, dots, 2, 0);
  }
  set_colour(cr, pen_->colour());
  cairo_stroke(cr);
}

namespace {

cairo_t* begin(void* surface, const world_transform& t) {
  auto* s = static_cast<cairo_surface_t*>(surface);
  // Pixels may have been written directly since the last cairo call, so cairo must drop anything
  // it has cached about them.
  cairo_surface_mark_dirty(s);
  cairo_t* cr = cairo_create(s);
  // Without smoothing, shapes keep hard edges and exact colours.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (!t.is_identity()) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
    // A transform that folds the plane flat would leave cairo in an error state: draw nothing.
    if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
      // The inversion test overwrote m with its result, so the matrix is built again.
      cairo_matrix_init(&m, t.m11, t.m12, t.m21, t.m22, t.dx, t.dy);
      cairo_set_matrix(cr, &m);
    } else {
      // An empty clip swallows whatever the caller draws, so callers need no check of their own.
      cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
    }
  }
  return cr;
}

void end(void* surface, cairo_t* cr) {
  cairo_destroy(cr);
  // Completes cairo's drawing in pixels_, where get_pixel and the glyph blending read it directly.
  cairo_surface_flush(static_cast<cairo_surface_t*>(surface));
}

}  // namespace

void* canvas::begin_drawing() { return begin(surface_, transform_); }

void canvas::line_to(int x, int y) {
  if (pen_->style() != pen_style::none) {
    auto* cr = static_cast<cairo_t*>(begin_drawing());
    // One-pixel lines run through pixel centres and stop half a pixel short, leaving out the
    // last pixel as GDI does.
    double o = pen_->width() % 2 ? 0.5 : 0.0;
    double ex = x + o, ey = y + o;
    double dx = x - cursor_x_, dy = y - cursor_y_, len = std::sqrt(dx * dx + dy * dy);
    // From (0,0) to (10,0) the line runs from 0.5 to 10.0 and covers pixels 0 to 9. A zero length
    // is left out because it would divide by zero.
    if (pen_->width() == 1 && len > 0) {
      ex -= 0.5 * dx / len;
      ey -= 0.5 * dy / len;
    }
    cairo_move_to(cr, cursor_x_ + o, cursor_y_ + o);
    cairo_line_to(cr, ex, ey);
    stroke_with_pen(cr);
    end(surface_, cr);
  }
  // The position moves even when the pen draws nothing, so a chain of lines stays connected.
  cursor_x_ = x;
  cursor_y_ = y;
}

void canvas::fill_rect(int left, int top, int right, int bottom, const brush& b) {
  if (b.hollow() || right <= left || bottom <= top) return;
  auto* cr = static_cast<cairo_t*>(begin_drawing());
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  set_colour(cr, b.colour());
  cairo_fill(cr);
  end(surface_, cr);
}

void canvas::rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  fill_rect(left, top, right, bottom, *brush_);
  if (pen_->style() == pen_style::none) return;
  auto* cr = static_cast<cairo_t*>(begin_drawing());
  double w = pen_->width();
  // The path is inset by half the pen width to keep the outline inside the box: left 0, right 10
  // and width 1 give a path from 0.5 to 9.5. A pen wider than the box would make the size
  // negative, hence the lower limit of 0.
  cairo_rectangle(cr, left + w / 2, top + w / 2, std::max(0.0, right - left - w), std::max(0.0, bottom - top - w));
  stroke_with_pen(cr);
  end(surface_, cr);
}

void canvas::ellipse(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  auto* cr = static_cast<cairo_t*>(begin_drawing());
  double w = pen_->style() == pen_style::none ? 0.0 : pen_->width();
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  // The radii shrink by half the pen width, as in rectangle: a box 20 wide with a pen of 2 gives
  // radius 9. The floor of 0.5 keeps the scale below from reaching zero, which cairo treats as an
  // error.
  double rx = std::max(0.5, (right - left - w) / 2.0), ry = std::max(0.5, (bottom - top - w) / 2.0);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The scale is undone before stroking, or the pen would be stretched with the unit circle. The
  // path keeps its shape because cairo stored it already transformed.
  cairo_restore(cr);
  if (!brush_->hollow()) {
    set_colour(cr, brush_->colour());
    cairo_fill_preserve(cr);
  }
  if (w > 0)
    stroke_with_pen(cr);
  else
    cairo_new_path(cr);
  end(surface_, cr);
}

void canvas::polygon(const point* points, int count) {
  if (!points || count < 2) return;
  auto* cr = static_cast<cairo_t*>(begin_drawing());
  // An odd pen width needs the half pixel to run through pixel centres; without an outline the
  // corners stay on whole coordinates.
  const double o = pen_->style() != pen_style::none && pen_->width() % 2 ? 0.5 : 0.0;
  cairo_move_to(cr, points[0].x + o, points[0].y + o);
  for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + o, points[i].y + o);
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (!brush_->hollow()) {
    set_colour(cr, brush_->colour());
    cairo_fill_preserve(cr);
  }
  if (pen_->style() != pen_style::none)
    stroke_with_pen(cr);
  else
    cairo_new_path(cr);
  end(surface_, cr);
}

void canvas::measure_text(std::string_view text, int& width, int& height) const {
  width = height = 0;
  if (font_) font_->measure(text, width, height);
}

void canvas::text_out(int x, int y, std::string_view text) {
  if (!font_ || text.empty()) return;
  int tw = 0, th = 0;
  font_->measure(text, tw, th);
  // The box must come before the glyphs, which are blended over it.
  if (opaque_) fill_rect(x, y, x + tw, y + th, brush(background_colour_));
  if (!transform_.is_identity()) {
    glyphs_through_transform(x, y + font_->ascent(), text);
    return;
  }
  auto face = static_cast<FT_Face>(font_->face_);
  int r = red_of(text_colour_), g = green_of(text_colour_), b = blue_of(text_colour_);
  int pen_x = x, baseline = y + font_->ascent();
  // Cairo must finish its drawing before its memory is changed directly; the mark_dirty at the end
  // is the other half of this rule.
  cairo_surface_flush(static_cast<cairo_surface_t*>(surface_));
  for (unsigned char c : text) {
    // A character that cannot be loaded takes no room, just as advance_of counts it as 0.
    if (FT_Load_Char(face, unicode_from_cp1252(c), FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // bitmap_top is the distance from the baseline up to the top row, so it is subtracted in a
    // picture whose y grows downwards.
    int gx = pen_x + slot->bitmap_left, gy = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      int py = gy + static_cast<int>(row);
      if (py < 0 || py >= height_) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        int px = gx + static_cast<int>(col);
        if (px < 0 || px >= width_) continue;
        // Monochrome bitmaps pack eight pixels to a byte, leftmost in the highest bit; each bit is
        // widened to 0 or 255 so both kinds blend alike.
        int cover = bm.pixel_mode == FT_PIXEL_MODE_MONO
                        ? ((bm.buffer[row * bm.pitch + col / 8] >> (7 - col % 8)) & 1) * 255
                        : bm.buffer[row * bm.pitch + col];
        if (cover == 0) continue;
        std::uint32_t& d = pixels_[static_cast<std::size_t>(py) * width_ + px];
        // Adding 127 rounds to nearest: 200 under 0 at cover 128 gives 25527 / 255 = 100. Full
        // cover yields the text colour exactly.
        auto mix = [cover](int dst, int src) { return (dst * (255 - cover) + src * cover + 127) / 255; };
        int dr = mix(static_cast<int>((d >> 16) & 255), r), dg = mix(static_cast<int>((d >> 8) & 255), g),
            db = mix(static_cast<int>(d & 255), b);
        d = 0xFF000000u | (static_cast<std::uint32_t>(dr) << 16) | (static_cast<std::uint32_t>(dg) << 8) |
            static_cast<std::uint32_t>(db);
      }
    }
    pen_x += static_cast<int>((slot->advance.x + 32) >> 6);
  }
  if (font_->desc().underline) {
    // Runs over the measured width one row below the baseline; set_pixel drops what falls outside
    // the picture.
    for (int px = x; px < x + tw; ++px) set_pixel(px, baseline + 1, text_colour_);
  }
  cairo_surface_mark_dirty(static_cast<cairo_surface_t*>(surface_));
}

// Each glyph's coverage as a mask placed in logical coordinates, so that text turns with the
// world transform as GDI's does in its advanced mode.
void canvas::glyphs_through_transform(int x, int baseline, std::string_view text) {
  auto face = static_cast<FT_Face>(font_->face_);
  auto* cr = static_cast<cairo_t*>(begin_drawing());
  set_colour(cr, text_colour_);
  int pen_x = x;
  std::vector<unsigned char> cover;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, unicode_from_cp1252(c), FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // A space has an empty bitmap but still moves the pen below.
    if (w > 0 && h > 0) {
      // Cairo requires its own row alignment, which can differ from FreeType's pitch: a glyph 5
      // wide gets rows of 8 bytes. The rows are therefore copied one by one.
      const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
      cover.assign(static_cast<std::size_t>(stride) * h, 0);
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          cover[static_cast<std::size_t>(row) * stride + col] =
              bm.pixel_mode == FT_PIXEL_MODE_MONO
                  ? static_cast<unsigned char>(((bm.buffer[row * bm.pitch + col / 8] >> (7 - col % 8)) & 1) * 255)
                  : bm.buffer[row * bm.pitch + col];
      cairo_surface_t* mask = cairo_image_surface_create_for_data(cover.data(), CAIRO_FORMAT_A8, w, h, stride);
      cairo_mask_surface(cr, mask, pen_x + slot->bitmap_left, baseline - slot->bitmap_top);
      // The mask points into cover, so it must go before the next glyph refills or reallocates
      // that buffer.
      cairo_surface_destroy(mask);
    }
    pen_x += static_cast<int>((slot->advance.x + 32) >> 6);
  }
  end(surface_, cr);
}

}  // namespace platform
