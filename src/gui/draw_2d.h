// The overlay drawing object: everything drawn over the 3D view goes through the one global
// g_draw_2d. Overlay units put (0, 0) at the viewport centre with y up, one unit 320 pixels
// across and 240 up at any resolution; the caller sets the overlay transforms and states.
// Untextured shapes are written from entry 0 of one 1024-entry vertex list and drawn from
// memory with one call; the geometry of each lives in overlay_shapes (overlay_shapes.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "gui/d3d_font.h"
#include "gui/overlay_shapes.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/gfx/device.h"

class gui_window;

// The seven font kinds the callers name.
enum font_kind : int {
  font_normal = 0,
  font_bold = 1,
  font_fixed = 2,
  font_bold_24 = 3,
  font_bold_18 = 4,
  font_small = 5,
  font_bold_36 = 6,
};

// Position, colour and one texture coordinate set (vertex format 0x142).
struct textured_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(textured_vertex) == 24);

class draw_2d {
 public:
  static constexpr int vertex_capacity = overlay_shapes::capacity;
  static constexpr int font_slots = 7;
  static constexpr std::uint32_t color_fvf = 0x42;
  static constexpr std::uint32_t textured_fvf = 0x142;
  // The GDI loading picture and its message bar.
  static constexpr int loading_width = 480, loading_height = 320;

  draw_2d();
  ~draw_2d();
  draw_2d(const draw_2d&) = delete;
  draw_2d& operator=(const draw_2d&) = delete;

  // ---- Device objects, fonts, clip planes, text scale.
  void create_fonts();
  void restore_device_objects();
  void release();
  void set_clip_rect(float x1, float y1, float x2, float y2);
  void update_text_scale();
  static int x_to_pixel(float x) { return static_cast<int>(320.0f * x + 320.0f); }
  static int y_to_pixel(float y) { return static_cast<int>(240.0f - 240.0f * y); }
  static int length_to_pixels_y(float l) { return static_cast<int>(240.0f * l); }
  static int length_to_pixels_y_down(float l) { return static_cast<int>(-240.0f * l); }

  // ---- Texts.
  void draw_text_rgba(float x1, float y1, float x2, float y2, const char* text, float red, float green, float blue,
                      float alpha, bool bold, int flags);
  void draw_text_kind(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour, float size_x,
                      float size_y, int kind, int flags);
  void draw_text_at(float x, float y, const char* text, std::uint32_t colour, float size_x, float size_y, int kind);
  void begin_text(int kind);
  void end_text(int kind);
  void draw_text_box_rgba(float x1, float y1, float x2, float y2, const char* text, float red, float green,
                          float blue, float alpha, bool bold, int flags);
  void draw_text_box_kind(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour,
                          float size_x, float size_y, int kind, int flags);
  void draw_text_small(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour, float size,
                       bool bold, int flags);
  // Width and height in overlay units of a text as draw_text_box_rgba lays it out (the bold or
  // the normal font at the text scale); zero without a device or a font.
  void text_extent(const char* text, bool bold, float& width, float& height) const;
  // The font of a kind in the active table; null outside 0..6.
  d3d_font* font_of_kind(int kind) const;
  // ARGB of float components 0..1.
  static std::uint32_t argb_of(float red, float green, float blue, float alpha);

  // ---- Textures.
  bool load_resource_texture(int id, gfx::texture_ptr& slot, int mode);
  bool reload_texture(const char* path, gfx::texture_ptr& slot);
  void draw_texture(float x1, float y1, float x2, float y2, std::uint32_t colour, const gfx::texture_ptr& tex);
  void draw_texture_uv(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                       std::uint32_t colour, const gfx::texture_ptr& tex);
  void draw_texture_part(float bx1, float by1, float bx2, float by2, float px1, float py1, float px2, float py2,
                         std::uint32_t colour, const gfx::texture_ptr& tex);
  void draw_texture_fraction(float x1, float y1, float x2, float y2, float f1, float g1, float f2, float g2,
                             std::uint32_t colour, const gfx::texture_ptr& tex);
  void draw_texture_rotated(float x, float y, float r, float angle, std::uint32_t colour,
                            const gfx::texture_ptr& tex);
  void draw_texture_rotated_rect(float x, float y, float hw, float hh, float angle, std::uint32_t colour,
                                 const gfx::texture_ptr& tex);

  // ---- Shapes I.
  void draw_rect(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void draw_rotated_rect(float x, float y, float hw, float hh, float angle, std::uint32_t colour);
  void draw_circle(float x, float y, float r, std::uint32_t colour, float segments, float start, float x_factor);
  void fill_circle(float x, float y, float r, std::uint32_t colour, float segments, float start, float x_factor);
  void draw_dashed_circle(float x, float y, float r, std::uint32_t colour, float segments, float start,
                          float x_factor);
  void draw_arrow(float x, float y, float size, float angle, std::uint32_t colour);
  void draw_cross(float x, float y, float hw, float hh, std::uint32_t colour);
  void draw_cross_3d(float x, float y, float z, float h, std::uint32_t colour);
  void draw_cross_lines(float x1, float y1, float x2, float y2, float dx, float dy, std::uint32_t colour);
  void fill_check_mark(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void fill_triangle_down(float x1, float y1, float x2, float y2, std::uint32_t colour, bool inset);
  void draw_compass_tape(float x, float y, std::uint32_t colour, float size, bool bold, float heading);
  static void draw_rect_gdi(float x1, float y1, float x2, float y2, platform::canvas& dc);
  static void draw_rotated_rect_gdi(float x, float y, float hw, float hh, float angle, platform::canvas& dc);
  static void draw_chevron_gdi(float x, float y, float size, float y_factor, float angle, platform::canvas& dc);
  static void draw_arrow_gdi(float x, float y, float size, float angle, platform::canvas& dc);

  // ---- Panels and lines.
  void fill_rect(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void fill_rect_gradient(float x1, float y1, float x2, float y2, std::uint32_t colour1, std::uint32_t colour2);
  void draw_bevel(float x1, float y1, float x2, float y2, bool sunken, std::uint32_t a, std::uint32_t b);
  void draw_tab(float x1, float y1, float x2, float y2, std::uint32_t fill1, std::uint32_t fill2,
                std::uint32_t outline);
  void draw_tooltip(float x1, float y1, float x2, float y2, const char* text, bool top);
  void fill_x_mark(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void fill_triangle_left(float x1, float y1, float x2, float y2, std::uint32_t colour, bool inset);
  void fill_triangle_right(float x1, float y1, float x2, float y2, std::uint32_t colour, bool inset);
  void fill_triangle_up(float x1, float y1, float x2, float y2, std::uint32_t colour, bool inset);
  void draw_line(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void draw_grid(float x1, float y1, float x2, float y2, int columns, int rows, std::uint32_t colour);
  void draw_thick_lines(const color_vertex* vertices, int pairs, float half_width);
  void draw_rect_thick(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void draw_box_3d(const float* a, const float* b, float h, std::uint32_t colour);

  // ---- Markers and symbols.
  void draw_chevron(float x, float y, float r, float k, float a, std::uint32_t colour);
  void fill_chevron(float x, float y, float r, float k, float a, std::uint32_t colour);
  void draw_wedge(float x, float y, float length, float a, std::uint32_t colour, float half_angle, float offset);
  void fill_wedge(float x, float y, float length, float a, std::uint32_t colour, float half_angle, float offset);
  void fill_pointer(float x, float y, float r, float a, std::uint32_t colour);
  void fill_rotated_rect(float x, float y, float hx, float hy, float a, std::uint32_t colour);
  void fill_hull_symbol(float x, float y, float w, float l, float a, std::uint32_t colour);
  void fill_hull_symbol_table(float x, float y, float w, float l, float a, std::uint32_t colour);
  void fill_ring(float x, float y, float r1, float r2, std::uint32_t colour, float n, float t0);
  void fill_ring_two_colors(float x, float y, float r1, float r2, std::uint32_t c1, std::uint32_t c2, float n,
                            float t0);
  void draw_tick_circle(float x, float y, float r, std::uint32_t colour);
  void draw_ticks_8(float x, float y, float r1, float r2, std::uint32_t colour);
  // A designer's marker at (x, y) of size s: 0 a cross, 1 an arrow along x, 2 a circle, 3 an
  // arrow turned a quarter, 4 eight ticks, 5 a box twice as wide as high; other kinds draw nothing.
  void draw_marker(float x, float y, float s, int kind, std::uint32_t colour);
  void draw_trapezoid(float x1, float y1, float x2, float y2, std::uint32_t colour);
  void fill_trapezoid(float x1, float y1, float x2, float y2, std::uint32_t colour);

  // ---- Loading screen.
  void begin_loading_screen();
  void begin_loading_screen_gdi();
  void begin_loading_screen_device();
  void end_loading_screen();
  void end_loading_screen_gdi();
  void end_loading_screen_device();
  void paint_loading_screen_gdi(const char* text);
  void show_loading_message(const char* text);
  void show_loading_objects();
  // A loading message to whichever variant is up (the GDI one first).
  void paint_loading_message(const char* text);

  // ---- Caller's vertices.
  // Lines or triangles straight from the caller's list (position and colour), in one call.
  void draw_vertices(gfx::primitive type, std::span<const color_vertex> vertices);

  // What the overlay was asked to draw, for tests that read back the texts and lines of a
  // picture (the device logs neither): every text with its box (a text at a point has its point
  // twice), colour and font kind (the bold and normal forms: 1 and 0), and every untextured
  // shape with its primitive and vertices, before the world transform. Empty in the program.
  struct draw_watch {
    std::function<void(const char* text, float x1, float y1, float x2, float y2, std::uint32_t colour, int kind)> text;
    std::function<void(gfx::primitive type, std::span<const color_vertex> vertices)> shape;
  } watch;

  // ---- Fields.
  bool loading_active = false;
  bool loading_gdi_active = false;
  std::int32_t loading_phase = 0;
  std::uint32_t loading_now = 0;
  std::uint32_t loading_last = 0;
  gfx::texture_ptr loading_picture;
  // The GDI variant's picture, composed in memory (the bitmap with its message bar).
  std::unique_ptr<platform::canvas> memory_dc;
  std::shared_ptr<platform::font> loading_font;
  bool loading_bitmap = false;  // the bitmap resource was found
  char msgbox_text[256] = {};
  char msgbox_title[256] = {};
  char msgbox_reply[256] = {};
  // A list box's answer: the whole name of the chosen file (the reply may show it shorter).
  std::string msgbox_file;
  gui_window* msgbox_owner = nullptr;
  std::int32_t msgbox_tag = 0;
  std::int32_t msgbox_result = 0;
  std::int32_t msgbox_kind = 0;
  bool msgbox_checked = false;
  float pointer_x = 0;
  float pointer_y = 0;
  std::int32_t pointer_buttons = 0;
  std::int32_t g_gui_request = 0;
  float alpha_limit = 255;
  float current_alpha = 255;
  std::uint32_t current_white = 0xFFFFFFFF;
  bool resize_cursor_shown = false;
  float screen_scale_x = 1;
  float screen_scale_y = 1;
  float text_scale_x = 1;
  float text_scale_y = 1;
  color_vertex vertex_list[vertex_capacity] = {};
  d3d_font* fonts[font_slots] = {};
  d3d_font* font_set_1[font_slots] = {};
  d3d_font* font_set_2[font_slots] = {};

  // Where the loading clock reads the time (tick_count); tests put their own clock here.
  std::function<std::int32_t()> clock;
  // Where the program's pictures come from ("bitmap/<id>", "picture/<id>"); tests put their own.
  std::function<std::span<const std::uint8_t>(std::string_view name)> resource = platform::find_resource;

 private:
  // Submits `n` entries of vertex_list as `type`; nothing at all when they make no primitive.
  void submit(gfx::primitive type, int n);
  void note_text(const char* text, float x1, float y1, float x2, float y2, std::uint32_t colour, int kind) const {
    if (watch.text) watch.text(text, x1, y1, x2, y2, colour, kind);
  }
  void submit_textured(const textured_vertex* v, const gfx::texture_ptr& tex);
  void loading_frame_setup();
  void loading_clock_step();
  std::uint32_t now() const;
};

// Switches the user clip planes off.
void disable_clip_planes();
// A resource of type "TEXT" into `destination` with a terminating zero; false (and nothing
// written) when there is none or it does not fit.
bool load_text_resource(int id, char* destination, std::size_t capacity);
// Alpha of A8R8G8B8 texels (bytes blue, green, red, alpha) from their brightness s = b + g + r:
// mode 2 white with alpha s / 3, mode 3 alpha 2 s, mode 4 alpha 510 - s / 2 (both at most
// 255); other modes leave the texels alone.
void derive_alpha(std::uint8_t* bgra, std::size_t texels, int mode);

extern draw_2d g_draw_2d;
