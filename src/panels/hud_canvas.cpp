/*
 * Turns the painters' screen-unit calls into canvas drawing and copies a finished picture into a
 * texture. prepare comes first, since it selects the tools and clears the transform and the rolled
 * flag. Between begin_rolled and end_rolled that flag makes px and py give lengths from the
 * centre, which the canvas transform turns and moves to the middle. Arrows, chevrons and
 * rectangles go to draw_2d, which is not told of the flag, so they belong outside that pair.
 */
#include "panels/hud_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/draw_2d.h"
#include "platform/gfx/format.h"

void hud_canvas::prepare(bool attitude) {
  c_.set_world_transform({});
  rolled_ = false;
  c_.select(t_.font);
  c_.select(t_.white_brush);  // the shapes' fill, as a fresh device context has it
  if (attitude) {
    c_.select(t_.white_pen);
    c_.set_background_opaque(false);
    c_.set_text_color(platform::rgb(255, 255, 255));
  } else {
    c_.select(t_.black_pen);
    c_.set_background_opaque(true);
    c_.set_background_color(platform::rgb(255, 255, 255));
    c_.set_text_color(platform::rgb(0, 0, 0));
    // The whole picture in the white brush's colour, without a trip through the path filler.
    const auto* b = dynamic_cast<const platform::brush*>(t_.white_brush.get());
    // Without a solid brush there is no colour to take, so the picture becomes white.
    c_.fill(b && !b->hollow() ? b->colour() : platform::rgb(255, 255, 255));
  }
}

// In the turned frame x uses the vertical scale too, 240 pixels a unit, so a shape keeps its
// proportions at any roll: 0.5 gives 120.
int hud_canvas::px(float x) const { return rolled_ ? draw_2d::length_to_pixels_y(x) : draw_2d::x_to_pixel(x); }
int hud_canvas::py(float y) const { return rolled_ ? draw_2d::length_to_pixels_y_down(y) : draw_2d::y_to_pixel(y); }

void hud_canvas::line(float x0, float y0, float x1, float y1) {
  c_.move_to(px(x0), py(y0));
  c_.line_to(px(x1), py(y1));
}

void hud_canvas::text(float x, float y, std::string_view s) { c_.text_out(px(x), py(y), s); }

void hud_canvas::arrow(float x, float y, float size, float angle) { draw_2d::draw_arrow_gdi(x, y, size, angle, c_); }

void hud_canvas::chevron(float x, float y, float size, float flattening, float angle) {
  draw_2d::draw_chevron_gdi(x, y, size, flattening, angle, c_);
}

void hud_canvas::rect(float left, float bottom, float right, float top) {
  draw_2d::draw_rect_gdi(left, bottom, right, top, c_);
}

void hud_canvas::rotated_rect(float x, float y, float half_width, float half_height, float angle) {
  draw_2d::draw_rotated_rect_gdi(x, y, half_width, half_height, angle, c_);
}

void hud_canvas::begin_rolled(float roll) {
  const float c = std::cos(roll), s = std::sin(roll);
  // The offset puts the frame's origin at the canvas centre; at roll 0 the point (120, 0) lands on
  // (440, 240).
  c_.set_world_transform({c, s, -s, c, 320, 240});
  rolled_ = true;
}

void hud_canvas::end_rolled() {
  c_.set_world_transform({});
  rolled_ = false;
}

void hud_canvas::fill_rolled(int left, int top, int right, int bottom, fill_kind kind) {
  const auto& brush = kind == fill_kind::ground ? t_.ground_brush : t_.sky_brush;
  if (auto* b = dynamic_cast<platform::brush*>(brush.get())) c_.fill_rect(left, top, right, bottom, *b);
}

bool copy_picture_to_texture(const platform::canvas& c, gfx::texture& t) {
  const bool wide = t.fmt() == gfx::format::a8r8g8b8 || t.fmt() == gfx::format::x8r8g8b8;
  if (!wide && t.fmt() != gfx::format::r5g6b5) return false;
  gfx::locked_rect lr;
  if (t.lock_rect(0, lr) != gfx::ok) return false;
  const int w = std::min(c.width(), t.width()), h = std::min(c.height(), t.height());
  for (int y = 0; y < h; ++y) {
    // Source rows lie width() pixels apart and texture rows lr.pitch bytes apart, so the rows are
    // copied one by one.
    const std::uint32_t* src = c.pixels() + static_cast<std::size_t>(y) * c.width();
    auto* row = static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(y) * lr.pitch;
    if (wide) {
      std::memcpy(row, src, static_cast<std::size_t>(w) * 4);
      continue;
    }
    auto* dst = reinterpret_cast<std::uint16_t*>(row);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = src[x];
      // Keeps the top 5, 6 and 5 bits of the channels: 0xFF8040 becomes 0xFC08.
      dst[x] = static_cast<std::uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
    }
  }
  t.unlock_rect(0);
  return true;
}
