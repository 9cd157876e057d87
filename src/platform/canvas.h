// Our stand-in for GDI drawing: a 32-bit picture in memory with pens, brushes and fonts (cairo
// for lines and shapes, FreeType for text). Colours are given as GDI does, 0x00BBGGRR; pixels
// are stored as 0xAARRGGBB (alpha 255), top row first, ready to be copied into a texture.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using colorref = std::uint32_t;
constexpr colorref rgb(int r, int g, int b) {
  return static_cast<colorref>((r & 255) | ((g & 255) << 8) | ((b & 255) << 16));
}
constexpr int red_of(colorref c) { return static_cast<int>(c & 255); }
constexpr int green_of(colorref c) { return static_cast<int>((c >> 8) & 255); }
constexpr int blue_of(colorref c) { return static_cast<int>((c >> 16) & 255); }

// A pen, brush or font: what a canvas draws with once selected.
class gdi_object {
 public:
  enum class kind { pen, brush, font };
  virtual ~gdi_object() = default;
  virtual kind what() const = 0;
};

enum class pen_style { solid = 0, dash = 1, dot = 2, none = 5 };

class pen final : public gdi_object {
 public:
  pen(pen_style style, int width, colorref colour) : style_(style), width_(width < 1 ? 1 : width), colour_(colour) {}
  kind what() const override { return kind::pen; }
  pen_style style() const { return style_; }
  int width() const { return width_; }
  colorref colour() const { return colour_; }

 private:
  pen_style style_;
  int width_;
  colorref colour_;
};

class brush final : public gdi_object {
 public:
  // A solid brush; `hollow` draws nothing (the null brush).
  explicit brush(colorref colour, bool hollow = false) : colour_(colour), hollow_(hollow) {}
  kind what() const override { return kind::brush; }
  colorref colour() const { return colour_; }
  bool hollow() const { return hollow_; }

 private:
  colorref colour_;
  bool hollow_;
};

struct font_desc {
  // GDI's rule: above 0 the character cell height, below 0 the character (em) height, 0 a
  // default size; in pixels.
  int height = 0;
  int weight = 400;  // 700 bold
  bool italic = false;
  bool underline = false;
  bool fixed_pitch = false;  // a monospaced face whatever the name
  std::string face;  // empty: the default face
};

class font final : public gdi_object {
 public:
  // Null when no font file can be opened.
  static std::shared_ptr<font> create(const font_desc& desc);
  ~font() override;
  kind what() const override { return kind::font; }
  const font_desc& desc() const { return desc_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int cell_height() const { return ascent_ + descent_; }
  // Width and height in pixels of a line of Windows-1252 text.
  void measure(std::string_view text, int& width, int& height) const;

 private:
  friend class canvas;
  font() = default;
  font_desc desc_;
  void* face_ = nullptr;  // FT_Face
  int ascent_ = 0, descent_ = 0;
};

// GDI's world transform: a logical point (x, y) lands on the picture at
// (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct world_transform {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
};

struct point {
  int x, y;
};

class canvas {
 public:
  canvas(int width, int height);
  ~canvas();
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t* pixels() { return pixels_.data(); }

  // Makes a pen, brush or font the current one of its kind (null: ignored).
  void select(const std::shared_ptr<gdi_object>& object);
  void set_text_color(colorref c) { text_colour_ = c; }
  void set_background_color(colorref c) { background_colour_ = c; }
  // Opaque: text is drawn on a box of the background colour.
  void set_background_opaque(bool opaque) { opaque_ = opaque; }

  void fill(colorref c);
  void set_pixel(int x, int y, colorref c);
  colorref get_pixel(int x, int y) const;
  void move_to(int x, int y);
  // A line with the current pen from the current position, without its last pixel.
  void line_to(int x, int y);
  // Outline with the current pen, inside filled with the current brush; right and bottom are
  // outside the shape, as in GDI.
  void rectangle(int left, int top, int right, int bottom);
  void ellipse(int left, int top, int right, int bottom);
  void fill_rect(int left, int top, int right, int bottom, const brush& b);
  // A closed polygon: filled with the current brush (alternate rule), outlined with the pen.
  void polygon(const point* points, int count);
  // Every later drawing (lines, shapes, fills and text) goes through this transform.
  void set_world_transform(const world_transform& t) { transform_ = t; }
  const world_transform& get_world_transform() const { return transform_; }
  // Windows-1252 text with its cell's top-left corner at (x, y), in the current font.
  void text_out(int x, int y, std::string_view text);
  // Size of the text in the current font (0 x 0 without one).
  void measure_text(std::string_view text, int& width, int& height) const;

 private:
  void stroke_with_pen(void* cr);
  void* begin_drawing();  // a cairo context over the picture with the world transform applied
  void glyphs_through_transform(int x, int baseline, std::string_view text);
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  void* surface_ = nullptr;  // cairo_surface_t over pixels_
  std::shared_ptr<pen> pen_;
  std::shared_ptr<brush> brush_;
  std::shared_ptr<font> font_;
  colorref text_colour_ = 0;
  colorref background_colour_ = rgb(255, 255, 255);
  bool opaque_ = true;
  int cursor_x_ = 0, cursor_y_ = 0;
  world_transform transform_;
};

// Unicode code point of a Windows-1252 character.
std::uint32_t unicode_from_cp1252(unsigned char c);

}  // namespace platform
