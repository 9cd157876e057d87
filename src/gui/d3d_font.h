// A bitmap font: one typeface at one size and style, rasterised once into a square A4R4G4B4
// texture of white glyphs whose alpha is the coverage, with the texture rectangle of every
// character 32..255. Text is laid out into textured quads (two triangles a glyph) in overlay
// units, queued in batches or drawn at once. Text is Windows-1252; '|' shows the circled C and
// '~' the degree sign.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"

// Position, colour, one texture coordinate set: the vertex format 322 (XYZ | DIFFUSE | TEX1).
struct glyph_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(glyph_vertex) == 24);

// Where the pen stopped after the last queued text of any font (the status line sizes its
// background by it).
extern float g_text_end_x;

// Style bits of a font.
namespace font_flag {
constexpr std::uint32_t bold = 1, italic = 2, fixed_pitch = 4;
}

// Flags of the box layout.
namespace text_flag {
constexpr int centre = 1, linear_filter = 2, centre_vertically = 4, word_wrap = 8, centre_top = 16;
}

class d3d_font {
 public:
  static constexpr int vertex_capacity = 61440;
  // Glyphs of one batch or one immediate text: six vertices each while the count of triangles
  // times three stays below 61434.
  static constexpr int max_glyphs = 10239;
  static constexpr std::uint32_t glyph_fvf = 322;
  // The metrics cache file: name, height, flags, sides, scale, 224 rectangles.
  static constexpr std::size_t metrics_file_size = 3684;

  d3d_font(const char* face, int height, int flags);
  ~d3d_font();
  d3d_font(const d3d_font&) = delete;
  d3d_font& operator=(const d3d_font&) = delete;

  // Rasterises the characters at `height` x `scale` (at least 12 pixels) into a new texture on
  // g_app's device. False (logged) when the texture or the face cannot be made; the font then
  // has no glyph rectangles, so nothing of it draws.
  bool create_texture(float scale);
  void release_texture();
  // The texture from "graphics\<base>.dds" and the metrics from "graphics\<base>.ddx".
  bool load_cache(const char* base);
  void save_cache(const char* base);

  // ---- Layout and drawing (positions in overlay units of the current world transform).
  bool begin();
  bool queue_text_box(float x1, float y1, float x2, float y2, const char* text, int flags, float offset_x,
                      float offset_y, float size_x, float size_y, std::uint32_t colour);
  bool queue_text_at(float x, float y, const char* text, std::uint32_t colour, float size_x, float size_y);
  bool end();
  // Laid out as queue_text_box and drawn at once from a buffer of its own (a queued batch of
  // this font stays as it is).
  bool draw_text_box(float x1, float y1, float x2, float y2, const char* text, int flags, float offset_x,
                     float offset_y, float size_x, float size_y, std::uint32_t colour);
  // Width and height of a text in texels at size factor 1.
  bool measure_text(const char* text, int* size) const;
  // Index of the byte before whose glyph the caret goes for the point (px, py).
  int char_index_at(float x1, float y1, float x2, float y2, const char* text, int flags, float offset_x,
                    float offset_y, float size_x, float size_y, float px, float py) const;
  // The vertices of the last immediate text of any font (two triangles a glyph).
  static const glyph_vertex* immediate_vertices();
  static int immediate_glyph_count();
  static glyph_vertex& make_vertex(glyph_vertex& out, float x, float y, float z, std::uint32_t colour, float u,
                                   float v);

  // ---- Fields.
  char name[80] = {};
  std::uint32_t height = 0;
  std::uint32_t flags = 0;
  gfx::texture_ptr texture;
  std::unique_ptr<glyph_vertex[]> vertices;  // vertex_capacity entries
  std::uint32_t tex_width = 0;
  std::uint32_t tex_height = 0;
  float scale = 0;
  float glyph_coords[224][4] = {};
  glyph_vertex* vertex_cursor = nullptr;
  std::uint32_t triangle_count = 0;

 private:
  struct layout;
  // The box layout shared by the queue, the immediate draw and the caret search.
  template <class Visit>
  float walk_box(const layout& l, Visit&& visit) const;
  layout make_layout(float x1, float y1, float x2, float y2, const char* text, int flags, float offset_x,
                     float offset_y, float size_x, float size_y, bool box) const;
  static void write_quad(glyph_vertex* out, float x, float y, float gw, float gh, const float* coords,
                         std::uint32_t colour);
};
