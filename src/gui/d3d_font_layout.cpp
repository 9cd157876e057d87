// Text layout: boxes with alignment, word wrap and clipping, points, measuring and the caret.
#include <cmath>
#include <memory>

#include "app/d3d_app.h"
#include "gui/d3d_font.h"

// What make_layout works out once and walk_box then reads: the starting pen, the box edges and the
// scaling, in overlay units except for the viewport. While valid is false the text pointer is
// null, so callers must test it before walking.
struct d3d_font::layout {
  const unsigned char* text = nullptr;
  int flags = 0;
  float w = 1, h = 1;  // viewport in pixels
  float x = 0, y = 0;  // pen at the start; x is also the line start
  float left = 0, right = 0, bottom = 0, top = 0;
  float size_x = 1, size_y = 1;
  bool valid = false;
};

namespace {

// The queue's room: a glyph goes in while the triangles times three stay below this.
constexpr std::uint32_t queue_limit = 61434;

// Shared scratch of the immediate texts (main thread only).
glyph_vertex* immediate_buffer() {
  // Created on the first call and shared by all fonts. Its 10239 * 6 = 61434 vertices match the
  // glyph limit draw_text_box checks before each write.
  static std::unique_ptr<glyph_vertex[]> buffer(new glyph_vertex[d3d_font::max_glyphs * 6]());
  return buffer.get();
}
// Glyphs the last draw_text_box left in the shared buffer; older vertices may still lie beyond
// them.
int immediate_count = 0;

// Point sampling takes texels unblended, which keeps glyphs sharp when a texel falls on a pixel.
void set_point_filters(gfx::device& d) {
  d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
  d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
}

// The state end and draw_text_box leave behind for whatever is drawn next.
void set_linear_filters(gfx::device& d) {
  d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::linear);
  d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::linear);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::linear);
}

}  // namespace

// The pointer stays the same, but the next draw_text_box of any font overwrites the contents, so
// copy what has to last.
const glyph_vertex* d3d_font::immediate_vertices() { return immediate_buffer(); }
int d3d_font::immediate_glyph_count() { return immediate_count; }

glyph_vertex& d3d_font::make_vertex(glyph_vertex& out, float x, float y, float z, std::uint32_t colour, float u,
                                    float v) {
  out = glyph_vertex{x, y, z, colour, u, v};
  return out;
}

// Overlay y grows upwards while texture rows grow downwards, so the lower corners take the bottom
// row b and the upper ones the top row t. Both triangles wind the same way and share the diagonal
// from upper left to lower right.
void d3d_font::write_quad(glyph_vertex* out, float x, float y, float gw, float gh, const float* c,
                          std::uint32_t colour) {
  const float l = c[0], t = c[1], r = c[2], b = c[3];
  make_vertex(out[0], x, y, 0, colour, l, b);
  make_vertex(out[1], x, y + gh, 0, colour, l, t);
  make_vertex(out[2], x + gw, y, 0, colour, r, b);
  make_vertex(out[3], x + gw, y + gh, 0, colour, r, t);
  make_vertex(out[4], x + gw, y, 0, colour, r, b);
  make_vertex(out[5], x, y + gh, 0, colour, l, t);
}

// Finds where the first glyph goes. Without a text, a device or a viewport of some size it returns
// an invalid layout, which also keeps the divisions below from dividing by zero.
d3d_font::layout d3d_font::make_layout(float x1, float y1, float x2, float y2, const char* text, int fl, float ox,
                                       float oy, float sx, float sy, bool box) const {
  layout l;
  if (!text || !g_app.device) return l;
  const ::viewport& vp = g_app.device->get_viewport();
  if (vp.width == 0 || vp.height == 0) return l;
  l.valid = true;
  l.text = reinterpret_cast<const unsigned char*>(text);
  // Text at a point has no box, so wrapping, which compares against the right edge, must stay off.
  l.flags = box ? fl : 0;
  l.w = static_cast<float>(vp.width);
  l.h = static_cast<float>(vp.height);
  l.size_x = sx;
  l.size_y = sy;
  // Moves the start towards zero onto a multiple of 1.001 / width, so that small shifts do not
  // change how glyphs are sampled. With a width of 1000 the step is 0.001001, and 0.0105 becomes
  // 0.01001.
  x1 -= std::fmod(x1, 1.001f / l.w);
  y1 -= std::fmod(y1, 1.001f / l.h);
  if (!box) {
    l.x = x1;
    l.y = y1;
    return l;
  }
  // The corners may come in either order; clipping and wrapping need them sorted.
  l.left = std::fmin(x1, x2);
  l.right = std::fmax(x1, x2);
  l.bottom = std::fmin(y1, y2);
  l.top = std::fmax(y1, y2);
  int size[2] = {0, 0};
  if (fl & (text_flag::centre | text_flag::centre_vertically | text_flag::centre_top)) measure_text(text, size);
  // These are half extents: a texel covers 2 / viewport units, so 100 texels at factor 1 on a
  // width of 1000 span 0.2 and tw is 0.1. Subtracting tw from the middle therefore centres the
  // block.
  const float tw = static_cast<float>(size[0]) * sx / l.w, th = static_cast<float>(size[1]) * sy / l.h;
  // A centred block of several lines starts its first line that many line steps higher: the
  // lines are laid downwards from it.
  int breaks = 0;
  for (const char* c = text; *c; ++c) breaks += *c == '\n';
  // Must equal the line step in walk_box times the number of breaks. With two line breaks the
  // first line starts two steps up, and the last one ends th below the middle.
  const float lift = static_cast<float>(breaks) * 1.25f * (glyph_coords[0][3] - glyph_coords[0][1]) * 2.0f *
                     static_cast<float>(tex_height) * sy / l.h;
  // The first matching flag wins when several are set, and the offsets ox and oy count only when
  // none of the three is.
  if (fl & text_flag::centre) {
    l.x = (x1 + x2) / 2 - tw;
    l.y = (y1 + y2) / 2 - th + lift;
  } else if (fl & text_flag::centre_vertically) {
    l.x = x1;
    l.y = (y1 + y2) / 2 - th + lift;
  } else if (fl & text_flag::centre_top) {
    l.x = (x1 + x2) / 2 - tw;
    l.y = y2 - th;
  } else {
    l.x = x1 + ox;
    l.y = y1 + oy;
  }
  return l;
}

// Moves the pen through the text and calls visit with the byte index, texture rectangle, lower
// left corner and size of each glyph. Clipping is left to the visitor, so the pen also advances
// over glyphs it rejects. The result is the pen's x on the last line.
template <class Visit>
float d3d_font::walk_box(const layout& l, Visit&& visit) const {
  // Turns a fraction of the texture into overlay units: 8 texels of a 256 side are 0.03125, and on
  // a viewport 1024 wide kx is 0.5, giving 0.015625.
  const float kx = 2.0f * static_cast<float>(tex_width) * l.size_x / l.w;
  const float ky = 2.0f * static_cast<float>(tex_height) * l.size_y / l.h;
  auto glyph_width = [&](unsigned char b) { return (glyph_coords[b - 32][2] - glyph_coords[b - 32][0]) * kx; };
  const float line_step = 1.25f * (glyph_coords[0][3] - glyph_coords[0][1]) * ky;
  const bool wrap = (l.flags & text_flag::word_wrap) != 0;
  float x = l.x, y = l.y;
  for (int i = 0; l.text[i]; ++i) {
    const unsigned char b = l.text[i];
    // Lines return to the start of the first one, so in a centred block they share a left edge and
    // are not centred one by one.
    if (b == 10) {
      x = l.x;
      y -= line_step;
      continue;
    }
    // Other control bytes have no rectangle; b - 32 would be negative for them.
    if (b < 32) continue;
    if (wrap && b == ' ') {
      // The line breaks at a space if two space widths and the next word pass the right edge: 0.3
      // + 2 * 0.02 + 0.18 = 0.52 breaks at 0.5. That space is then dropped, and a word wider than
      // the box is not split.
      float ahead = 2 * glyph_width(' ');
      // The word ahead is every byte that draws a glyph, accented letters (128..255) included.
      for (int j = i + 1; l.text[j] > 32; ++j) ahead += glyph_width(l.text[j]);
      if (x + ahead > l.right) {
        x = l.x;
        y -= line_step;
        continue;
      }
    }
    const float* c = glyph_coords[b - 32];
    const float gw = (c[2] - c[0]) * kx, gh = (c[3] - c[1]) * ky;
    visit(i, c, x, y, gw, gh);
    x += gw;
  }
  return x;
}

// Drops what was queued; the old vertices are simply overwritten.
bool d3d_font::begin() {
  vertex_cursor = vertices.get();
  triangle_count = 0;
  return true;
}

bool d3d_font::queue_text_box(float x1, float y1, float x2, float y2, const char* text, int fl, float ox, float oy,
                              float sx, float sy, std::uint32_t colour) {
  layout l = make_layout(x1, y1, x2, y2, text, fl, ox, oy, sx, sy, true);
  if (!l.valid) return true;
  g_text_end_x = walk_box(l, [&](int, const float* c, float x, float y, float gw, float gh) {
    // A glyph is kept or dropped whole by its midpoint, so a kept one may stick out of the box by
    // up to half its size.
    const float mx = x + gw / 2, my = y + gh / 2;
    if (mx < l.left || mx > l.right || my < l.bottom || my > l.top) return;
    // Two triangles a glyph, so 10239 glyphs reach 61434 and later ones are skipped before the
    // cursor can leave the array.
    if (triangle_count * 3 >= queue_limit) return;
    write_quad(vertex_cursor, x, y, gw, gh, c, colour);
    vertex_cursor += 6;
    triangle_count += 2;
  });
  return true;
}

// Like queue_text_box but without clipping, wrapping or alignment; the point is the lower left
// corner of the first glyph.
bool d3d_font::queue_text_at(float x, float y, const char* text, std::uint32_t colour, float sx, float sy) {
  layout l = make_layout(x, y, 0, 0, text, 0, 0, 0, sx, sy, false);
  if (!l.valid) return true;
  g_text_end_x = walk_box(l, [&](int, const float* c, float px, float py, float gw, float gh) {
    if (triangle_count * 3 >= queue_limit) return;
    write_quad(vertex_cursor, px, py, gw, gh, c, colour);
    vertex_cursor += 6;
    triangle_count += 2;
  });
  return true;
}

// Draws the batch in one call and empties it. Without a device the batch is discarded, so it
// cannot pile up until a device returns.
bool d3d_font::end() {
  if (!g_app.device) {
    begin();
    return true;
  }
  gfx::device& d = *g_app.device;
  d.set_texture(0, texture);
  set_point_filters(d);
  if (triangle_count > 0) {
    d.set_fvf(glyph_fvf);
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, triangle_count, vertices.get(), sizeof(glyph_vertex));
    begin();
  }
  set_linear_filters(d);
  d.set_texture(0, nullptr);
  return true;
}

bool d3d_font::draw_text_box(float x1, float y1, float x2, float y2, const char* text, int fl, float ox, float oy,
                             float sx, float sy, std::uint32_t colour) {
  if (!g_app.device) return true;
  gfx::device& d = *g_app.device;
  d.set_texture(0, texture);
  set_point_filters(d);
  // Only the two filters change; the mip filter stays off from the call above.
  if (fl & text_flag::linear_filter) {
    d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::linear);
    d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::linear);
  }
  layout l = make_layout(x1, y1, x2, y2, text, fl, ox, oy, sx, sy, true);
  int glyphs = 0;
  glyph_vertex* out = immediate_buffer();
  if (l.valid) {
    walk_box(l, [&](int, const float* c, float x, float y, float gw, float gh) {
      const float mx = x + gw / 2, my = y + gh / 2;
      if (mx < l.left || mx > l.right || my < l.bottom || my > l.top) return;
      if (glyphs >= max_glyphs) return;
      write_quad(out + glyphs * 6, x, y, gw, gh, c, colour);
      ++glyphs;
    });
  }
  immediate_count = glyphs;
  if (glyphs > 0) {
    d.set_fvf(glyph_fvf);
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(glyphs * 2), out,
                                 sizeof(glyph_vertex));
  }
  set_linear_filters(d);
  d.set_texture(0, nullptr);
  return true;
}

// Adds up glyph widths for the widest line and 1.25 line heights for each break. Wrapping is not
// considered, and an empty text still counts as one line high. Fractions are cut off.
bool d3d_font::measure_text(const char* text, int* size) const {
  if (!text || !size) return false;
  const float lh = (glyph_coords[0][3] - glyph_coords[0][1]) * static_cast<float>(tex_height);
  float width = 0, widest = 0, h = lh;
  // Every byte the layout draws counts, 128..255 included.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == 10) {
      width = 0;
      h += 1.25f * lh;
    }
    if (*p < 32) continue;
    width += (glyph_coords[*p - 32][2] - glyph_coords[*p - 32][0]) * static_cast<float>(tex_width);
    if (width > widest) widest = width;
  }
  size[0] = static_cast<int>(widest);
  size[1] = static_cast<int>(h);
  return true;
}

// Walks the text as it would be drawn and picks the glyph whose lower left corner is nearest to
// the point, by squared distance; on a tie the earlier one stays. Line breaks and spaces dropped
// by wrapping are not visited, so their indices are never returned. An empty text gives 0.
int d3d_font::char_index_at(float x1, float y1, float x2, float y2, const char* text, int fl, float ox, float oy,
                            float sx, float sy, float px, float py) const {
  layout l = make_layout(x1, y1, x2, y2, text, fl, ox, oy, sx, sy, true);
  if (!l.valid) return 0;
  float best = 1000000.0f;
  int found = 0;
  walk_box(l, [&](int index, const float*, float x, float y, float, float) {
    const float d = (x - px) * (x - px) + (y - py) * (y - py);
    if (d < best) {
      best = d;
      found = index;
    }
  });
  return found;
}
