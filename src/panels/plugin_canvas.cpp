/*
 * Lets an instrument plug-in draw on a platform canvas through a table of plain function pointers.
 * The constructor fills the table and stores the object's own address as its context; each drawing
 * function is static, gets that context back as its first argument and reaches the canvas through
 * it. Shapes select a pen and brush before they draw, and texts take their font from a small
 * cache. The table points back into the object, so it is usable only while the object lives.
 */
#include "panels/plugin_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Far enough outside the picture to draw any shape that crosses it, small enough for the
// rasteriser's fixed-point coordinates.
std::int32_t bounded(std::int32_t v) { return std::clamp(v, -32768, 32768); }
constexpr std::int32_t max_pen_width = 64;
constexpr std::size_t max_text = 1024;

// The view points into the caller's own memory and holds for the call only. At most 1024 bytes are
// read, so a text without a terminator ends there; null gives an empty view.
std::string_view bounded_text(const char* text) {
  if (!text) return {};
  return std::string_view(text, strnlen(text, max_text));
}

plugin_canvas& self(void* c) { return *static_cast<plugin_canvas*>(c); }

}  // namespace

plugin_canvas::plugin_canvas(platform::canvas& target) : canvas_(target) {
  // Pixels, width and height are taken once here; nothing in this code refreshes them later.
  table_.pixels = canvas_.pixels();
  table_.width = canvas_.width();
  table_.height = canvas_.height();
  table_.context = this;
  table_.fill = &plugin_canvas::fill;
  table_.line = &plugin_canvas::line;
  table_.rectangle = &plugin_canvas::rectangle;
  table_.ellipse = &plugin_canvas::ellipse;
  table_.polygon = &plugin_canvas::polygon;
  table_.text = &plugin_canvas::text;
  table_.measure = &plugin_canvas::measure;
}

// A width of 0 or less selects a pen that draws nothing, though its width is still given as 1; a
// width of 200 becomes 64.
void plugin_canvas::select_style(std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill) {
  std::int32_t w = std::clamp(outline_width, 0, max_pen_width);
  canvas_.select(std::make_shared<platform::pen>(w > 0 ? platform::pen_style::solid : platform::pen_style::none,
                                                 std::max(w, 1), outline & 0xFFFFFF));
  // Hollow is tested on the whole value, before the mask cuts it to its low 24 bits.
  canvas_.select(std::make_shared<platform::brush>(fill & 0xFFFFFF, fill == QUELMAR_HOLLOW));
}

std::shared_ptr<platform::font> plugin_canvas::font_for(std::int32_t height, std::int32_t bold) {
  // The key holds the clamped height, so requests for 3 and 8 share one font.
  auto key = std::make_pair(static_cast<int>(std::clamp(height, 8, 200)), bold != 0);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  // A library asking for every size in turn keeps a handful, not all of them.
  if (fonts_.size() >= 16) fonts_.clear();
  platform::font_desc desc;
  desc.height = key.first;
  desc.weight = key.second ? 700 : 400;
  // A failed creation is stored as null too, so it is not tried again until the cache is cleared.
  return fonts_[key] = platform::font::create(desc);
}

void plugin_canvas::fill(void* c, std::uint32_t colour) { self(c).canvas_.fill(colour & 0xFFFFFF); }

void plugin_canvas::line(void* c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                         std::int32_t width, std::uint32_t colour) {
  plugin_canvas& p = self(c);
  if (width <= 0) return;
  p.select_style(colour, width, QUELMAR_HOLLOW);
  p.canvas_.move_to(bounded(x0), bounded(y0));
  p.canvas_.line_to(bounded(x1), bounded(y1));
}

void plugin_canvas::rectangle(void* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill) {
  plugin_canvas& p = self(c);
  p.select_style(outline, outline_width, fill);
  p.canvas_.rectangle(bounded(left), bounded(top), bounded(right), bounded(bottom));
}

void plugin_canvas::ellipse(void* c, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            std::uint32_t outline, std::int32_t outline_width, std::uint32_t fill) {
  plugin_canvas& p = self(c);
  p.select_style(outline, outline_width, fill);
  p.canvas_.ellipse(bounded(left), bounded(top), bounded(right), bounded(bottom));
}

// Corners are x, y pairs, so `points` must hold two numbers for each one used. Two corners are
// enough for an outline; those past the limit are ignored.
void plugin_canvas::polygon(void* c, const std::int32_t* points, std::int32_t count, std::uint32_t outline,
                            std::int32_t outline_width, std::uint32_t fill) {
  plugin_canvas& p = self(c);
  if (!points || count < 2) return;
  count = std::min<std::int32_t>(count, QUELMAR_MAX_POLYGON);
  std::vector<platform::point> corners(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < corners.size(); ++i) corners[i] = {bounded(points[2 * i]), bounded(points[2 * i + 1])};
  // The inside without a pen, so that it covers the pixel centres within the corners' own places;
  // the outline then joins them with the canvas's lines, as the line call draws.
  if (fill != QUELMAR_HOLLOW) {
    p.select_style(QUELMAR_HOLLOW, 0, fill);
    p.canvas_.polygon(corners.data(), count);
  }
  if (outline_width <= 0) return;
  p.select_style(outline, outline_width, QUELMAR_HOLLOW);
  // Starting at the last corner draws the closing edge first: corners A, B, C give C-A, A-B, B-C.
  p.canvas_.move_to(corners.back().x, corners.back().y);
  for (const platform::point& c : corners) p.canvas_.line_to(c.x, c.y);
}

void plugin_canvas::text(void* c, std::int32_t x, std::int32_t y, const char* text, std::int32_t height,
                         std::int32_t bold, std::uint32_t colour) {
  plugin_canvas& p = self(c);
  std::string_view t = bounded_text(text);
  auto f = p.font_for(height, bold);
  if (t.empty() || !f) return;
  p.canvas_.select(f);
  // Without an opaque background the picture stays visible between the letters.
  p.canvas_.set_background_opaque(false);
  p.canvas_.set_text_color(colour & 0xFFFFFF);
  p.canvas_.text_out(bounded(x), bounded(y), t);
}

// Uses the same cut text and the same font as the text call, so the size fits what that call
// draws. Without a font both results are 0; either pointer may be null.
void plugin_canvas::measure(void* c, const char* text, std::int32_t height, std::int32_t bold, std::int32_t* width,
                            std::int32_t* text_height) {
  plugin_canvas& p = self(c);
  int w = 0, h = 0;
  auto f = p.font_for(height, bold);
  if (f) f->measure(bounded_text(text), w, h);
  if (width) *width = w;
  if (text_height) *text_height = h;
}
