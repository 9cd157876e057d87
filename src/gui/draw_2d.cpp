/*
 * Draws overlay texts through two sets of fonts, and coloured lines and fills through one shared
 * vertex array. A shape method lets an overlay_shapes builder write into vertex_list and hands the
 * returned count to submit, which draws at once, so the array is free again for the next shape.
 * Texts are either queued between begin_text and end_text or drawn immediately by the box calls.
 * Their size includes text_scale_x and text_scale_y, so update_text_scale has to run after the
 * world transform is set and before the texts are laid out. Some outlines go to a platform canvas
 * instead, mapped to pixels.
 */
#include "gui/draw_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/input_world.h"
#include "gui/font_scale.h"
#include "world/scene_proxie.h"

namespace {

// Height and style bits handed to the constructor of one font.
struct font_slot {
  int height;
  int flags;
};
// Both sets are built from this table, so a slot has the same nominal height and style in each.
// The kinds callers pass are numbered differently: kind 3 is slot 4, the bold 24, and kind 6 is
// slot 3, the bold 36.
constexpr font_slot slot_table[draw_2d::font_slots] = {
    {16, 0}, {16, font_flag::bold}, {16, font_flag::fixed_pitch}, {36, font_flag::bold},
    {24, font_flag::bold}, {18, font_flag::bold}, {12, 0}};
// Slot of the active table for each font kind.
constexpr int kind_slot[draw_2d::font_slots] = {0, 1, 2, 4, 5, 6, 3};

// A borrowed pointer that may be null, fetched anew on each call because the device belongs to
// g_app.
gfx::device* device() { return g_app.device.get(); }

}  // namespace

// The two sets own their fonts; the fonts array only borrows pointers and starts out on the first
// set. The fonts have no textures until create_fonts runs.
draw_2d::draw_2d() : clock(tick_count) {
  for (int i = 0; i < font_slots; ++i) font_set_1[i] = new d3d_font("NULL", slot_table[i].height, slot_table[i].flags);
  for (int i = 0; i < font_slots; ++i) font_set_2[i] = new d3d_font("NULL", slot_table[i].height, slot_table[i].flags);
  std::copy(std::begin(font_set_1), std::end(font_set_1), fonts);
}

draw_2d::~draw_2d() {
  end_loading_screen_gdi();
  release();
}

// The second set is drawn at half the scale of the first: with s = 1 the slot of height 36 gets 18
// pixels in one and 9, raised to 12, in the other. Calling it again replaces the textures and
// keeps the font objects.
void draw_2d::create_fonts() {
  const float s = font_scale(screen_scale_y);
  for (d3d_font* f : font_set_1)
    if (f) f->create_texture(0.5f * s);
  for (d3d_font* f : font_set_2)
    if (f) f->create_texture(0.25f * s);
}

void draw_2d::restore_device_objects() {
  load_resource_texture(173, loading_picture, 0);
  create_fonts();
}

// The pointers are cleared after deletion, so a second call, such as the one from the destructor,
// does nothing more. Afterwards create_fonts skips the null entries, and the text calls find no
// font to draw with.
void draw_2d::release() {
  loading_picture.reset();
  for (d3d_font*& f : font_set_1) {
    delete f;
    f = nullptr;
  }
  for (d3d_font*& f : font_set_2) {
    delete f;
    f = nullptr;
  }
  std::fill(std::begin(fonts), std::end(fonts), nullptr);
}

// Builds four planes from the overlay's own axes and leaves them enabled until
// disable_clip_planes. The edges are turned into world space here, so a later change of the world
// transform does not move them. Expects x1 <= x2 and y1 <= y2, because swapped edges leave no area
// inside both planes of a pair.
void draw_2d::set_clip_rect(float x1, float y1, float x2, float y2) {
  gfx::device* d = device();
  if (!d) return;
  const mat4& m = d->transform(gfx::ts::world);
  const vec3 up = normalize(m.up()), side = normalize(m.right());
  const vec3 p1 = transform_coord({0, y1, 0}, m), p2 = transform_coord({0, y2, 0}, m);
  const vec3 p3 = transform_coord({x1, 0, 0}, m), p4 = transform_coord({x2, 0, 0}, m);
  // Each plane is a normal and a distance, and the side where their sum with a point is not
  // negative is kept. The first keeps what lies above y1; the second has its normal reversed and
  // keeps what lies below y2.
  const float planes[4][4] = {{up.x, up.y, up.z, -dot(up, p1)},
                              {-up.x, -up.y, -up.z, dot(up, p2)},
                              {side.x, side.y, side.z, -dot(side, p3)},
                              {-side.x, -side.y, -side.z, dot(side, p4)}};
  for (int i = 0; i < 4; ++i) d->set_clip_plane(i, planes[i]);
  // 15 sets bits 0 to 3, one for each plane just given.
  d->set_render_state(gfx::rs::clip_plane_enable, 15);
}

void disable_clip_planes() {
  if (gfx::device* d = device()) d->set_render_state(gfx::rs::clip_plane_enable, 0);
}

// Dividing by the length of the world axes cancels the node's own scaling: with a right axis of
// length 2 the factor is halved, and the text keeps its width on screen. The axes must not have
// zero length.
void draw_2d::update_text_scale() {
  gfx::device* d = device();
  if (!d) return;
  const mat4& m = d->transform(gfx::ts::world);
  text_scale_x = screen_scale_x / length(m.right());
  text_scale_y = screen_scale_y / length(m.up());
}

// ---------------------------------------------------------------- texts

d3d_font* draw_2d::font_of_kind(int kind) const {
  // An unknown kind gives null, which the callers treat as nothing to draw.
  if (kind < 0 || kind >= font_slots) return nullptr;
  return fonts[kind_slot[kind]];
}

// Packs the components as alpha, red, green, blue from the top byte down. They are expected within
// 0..1, as the mask only keeps the low byte and does not clamp. Fractions are cut off: red 1,
// green 0.5, blue 0, alpha 1 becomes 0xFFFF7F00.
std::uint32_t draw_2d::argb_of(float red, float green, float blue, float alpha) {
  auto byte = [](float v) { return static_cast<std::uint32_t>(static_cast<int>(v * 255.0f)) & 0xFF; };
  return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

void draw_2d::draw_text_rgba(float x1, float y1, float x2, float y2, const char* text, float red, float green,
                             float blue, float alpha, bool bold, int flags) {
  // The text is reported before the font is looked up, so the report is made even when there is no
  // font to draw it.
  note_text(text, x1, y1, x2, y2, argb_of(red, green, blue, alpha), bold ? font_bold : font_normal);
  if (d3d_font* f = fonts[bold ? 1 : 0])
    f->queue_text_box(x1, y1, x2, y2, text, flags, 0, 0, text_scale_x, text_scale_y,
                      argb_of(red, green, blue, alpha));
}

void draw_2d::text_extent(const char* text, bool bold, float& width, float& height) const {
  text_extent_of_kind(text, bold ? 1 : 0, width, height);
}

// Gives the size in overlay units at a size factor of 1, using the scale of the last
// update_text_scale. Both results are 0 when the font, device, viewport or text is lacking. Lines
// count only where the text has breaks, since measure_text does not wrap.
void draw_2d::text_extent_of_kind(const char* text, int kind, float& width, float& height) const {
  width = height = 0;
  const d3d_font* f = font_of_kind(kind);
  gfx::device* d = device();
  if (!f || !d) return;
  const viewport& vp = d->get_viewport();
  int size[2] = {0, 0};
  if (vp.width == 0 || vp.height == 0 || !f->measure_text(text, size)) return;
  // The layout's glyph of t texels is 2 t size / viewport wide (the same upwards).
  width = 2.0f * static_cast<float>(size[0]) * text_scale_x / static_cast<float>(vp.width);
  height = 2.0f * static_cast<float>(size[1]) * text_scale_y / static_cast<float>(vp.height);
}

// Only queues: the glyphs appear when end_text is called for the same kind. size_x and size_y
// multiply the current text scale.
void draw_2d::draw_text_kind(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour,
                             float size_x, float size_y, int kind, int flags) {
  note_text(text, x1, y1, x2, y2, colour, kind);
  if (d3d_font* f = font_of_kind(kind))
    f->queue_text_box(x1, y1, x2, y2, text, flags, 0, 0, size_x * text_scale_x, size_y * text_scale_y, colour);
}

void draw_2d::draw_text_at(float x, float y, const char* text, std::uint32_t colour, float size_x, float size_y,
                           int kind) {
  // A point has no extent, so it is reported as a box whose corners coincide.
  note_text(text, x, y, x, y, colour, kind);
  if (d3d_font* f = font_of_kind(kind))
    f->queue_text_at(x, y, text, colour, size_x * text_scale_x, size_y * text_scale_y);
}

// Each font keeps its own batch, so every kind in use needs its own begin_text and end_text.
void draw_2d::begin_text(int kind) {
  if (d3d_font* f = font_of_kind(kind)) f->begin();
}

// The batch is drawn under the world transform in force now, not the one at queueing time, so the
// transform should stay the same in between. Kinds ended later are drawn later.
void draw_2d::end_text(int kind) {
  if (d3d_font* f = font_of_kind(kind)) f->end();
}

// Drawn at once, so it needs no begin_text or end_text and leaves a queued batch of the same font
// untouched. That suits text that must land on a panel drawn just before it.
void draw_2d::draw_text_box_rgba(float x1, float y1, float x2, float y2, const char* text, float red, float green,
                                 float blue, float alpha, bool bold, int flags) {
  note_text(text, x1, y1, x2, y2, argb_of(red, green, blue, alpha), bold ? font_bold : font_normal);
  if (d3d_font* f = fonts[bold ? 1 : 0])
    f->draw_text_box(x1, y1, x2, y2, text, flags, 0, 0, text_scale_x, text_scale_y,
                     argb_of(red, green, blue, alpha));
}

void draw_2d::draw_text_box_kind(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour,
                                 float size_x, float size_y, int kind, int flags) {
  note_text(text, x1, y1, x2, y2, colour, kind);
  if (d3d_font* f = font_of_kind(kind))
    f->draw_text_box(x1, y1, x2, y2, text, flags, 0, 0, size_x * text_scale_x, size_y * text_scale_y, colour);
}

// Reduces width and height by different factors: size 1 gives 0.75 of the normal width and 0.56 of
// the height.
void draw_2d::draw_text_small(float x1, float y1, float x2, float y2, const char* text, std::uint32_t colour,
                              float size, bool bold, int flags) {
  note_text(text, x1, y1, x2, y2, colour, bold ? font_bold : font_normal);
  if (d3d_font* f = fonts[bold ? 1 : 0])
    f->draw_text_box(x1, y1, x2, y2, text, flags, 0, 0, 0.75f * size * text_scale_x, 0.56f * size * text_scale_y,
                     colour);
}

// ---------------------------------------------------------------- submission

void draw_2d::submit(gfx::primitive type, int n) {
  // Keeps the span within vertex_list, and a negative count becomes an empty span. The builder has
  // already written its vertices by then, so this bounds only what is read.
  draw_vertices(type, {vertex_list, static_cast<std::size_t>(std::clamp(n, 0, vertex_capacity))});
}

// Derives the number of primitives from the vertices: five points of a line strip make four lines,
// and seven vertices of a triangle list make two triangles with one left over. Other primitive
// types count as zero and are not drawn. Texture and material are left as they are, so plain
// shapes rely on the stage being empty, as the text drawing leaves it.
void draw_2d::draw_vertices(gfx::primitive type, std::span<const color_vertex> v) {
  const int n = static_cast<int>(v.size());
  int count = 0;
  switch (type) {
    case gfx::primitive::line_list: count = n / 2; break;
    case gfx::primitive::line_strip: count = n - 1; break;
    case gfx::primitive::triangle_list: count = n / 3; break;
    case gfx::primitive::triangle_strip: count = n - 2; break;
    default: break;
  }
  // Strips with too few vertices come out at zero or below and must not reach the conversion to
  // unsigned.
  if (count <= 0) return;
  // Called before the device is checked, so an observer sees the shapes even when nothing can be
  // drawn.
  if (watch.shape) watch.shape(type, v);
  gfx::device* d = device();
  if (!d) return;
  d->set_fvf(color_fvf);
  d->draw_primitive_from_memory(type, static_cast<std::uint32_t>(count), v.data(), sizeof(color_vertex));
}

namespace {

// For shapes that cannot rely on the state left by earlier drawing: it clears the texture and sets
// a known material.
void white_material_untextured(gfx::device* d) {
  if (!d) return;
  d->set_material(g_scene_proxie.white_material);
  d->set_texture(0, nullptr);
}

}  // namespace

using namespace overlay_shapes;

// ---------------------------------------------------------------- shapes I

void draw_2d::draw_rect(float x1, float y1, float x2, float y2, std::uint32_t c) {
  // The builder runs first, as the argument of submit, and returns how many vertices it wrote.
  submit(gfx::primitive::line_strip, rect(vertex_list, x1, y1, x2, y2, c));
}

void draw_2d::draw_rotated_rect(float x, float y, float hw, float hh, float a, std::uint32_t c) {
  submit(gfx::primitive::line_strip, rotated_rect(vertex_list, x, y, hw, hh, a, c));
}

void draw_2d::draw_circle(float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  submit(gfx::primitive::line_list, circle(vertex_list, x, y, r, c, n, t0, k));
}

void draw_2d::fill_circle(float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  submit(gfx::primitive::triangle_list, circle_fill(vertex_list, x, y, r, c, n, t0, k));
}

void draw_2d::draw_dashed_circle(float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  submit(gfx::primitive::line_list, dashed_circle(vertex_list, x, y, r, c, n, t0, k));
}

void draw_2d::draw_arrow(float x, float y, float size, float a, std::uint32_t c) {
  submit(gfx::primitive::line_list, arrow(vertex_list, x, y, size, a, c));
}

void draw_2d::draw_cross(float x, float y, float hw, float hh, std::uint32_t c) {
  submit(gfx::primitive::line_list, cross(vertex_list, x, y, hw, hh, c));
}

void draw_2d::draw_cross_3d(float x, float y, float z, float h, std::uint32_t c) {
  white_material_untextured(device());
  submit(gfx::primitive::line_list, cross_3d(vertex_list, x, y, z, h, c));
}

// Chooses a symbol by number; other numbers draw nothing. Kinds 1 and 3 are the same arrow a
// quarter turn apart.
void draw_2d::draw_marker(float x, float y, float s, int kind, std::uint32_t c) {
  switch (kind) {
    case 0: draw_cross_3d(x, y, 0, s, c); break;
    case 1: draw_arrow(x, y, s, 0, c); break;
    case 2: draw_circle(x, y, s, c, 12, 0, 1); break;
    case 3: draw_arrow(x, y, s, 1.5707964f, c); break;
    case 4: draw_ticks_8(x, y, s, 2 * s, c); break;
    // Twice as wide as high: s = 0.1 gives a frame of 0.4 by 0.2 around the point.
    case 5: draw_rect(x - 2 * s, y - s, x + 2 * s, y + s, c); break;
    default: break;
  }
}

void draw_2d::draw_cross_lines(float x1, float y1, float x2, float y2, float dx, float dy, std::uint32_t c) {
  submit(gfx::primitive::line_list, cross_lines(vertex_list, x1, y1, x2, y2, dx, dy, c));
}

void draw_2d::fill_check_mark(float x1, float y1, float x2, float y2, std::uint32_t c) {
  submit(gfx::primitive::triangle_strip, check_mark(vertex_list, x1, y1, x2, y2, c));
}

void draw_2d::fill_triangle_down(float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  submit(gfx::primitive::triangle_list, triangle_down(vertex_list, x1, y1, x2, y2, c, inset));
}

void draw_2d::draw_compass_tape(float x, float y, std::uint32_t c, float size, bool bold, float heading) {
  white_material_untextured(device());
  tape_label labels[tape_label_capacity];
  int label_count = 0;
  // The builder leaves the lines in vertex_list and the headings in labels. The labels are drawn
  // first, which is possible because draw_text_small uses the fonts' separate buffer and does not
  // overwrite the waiting lines.
  const int n = compass_tape(vertex_list, x, y, c, size, heading, labels, label_count);
  // The label boxes are 0.1 * h wide and high, centred on each label's x: with size 0.4, h is 0.2,
  // the boxes measure 0.02 and top is y - 0.04.
  const float h = size / 2, top = y - 0.2f * h;
  for (int i = 0; i < label_count; ++i) {
    char text[8];
    // Padded to three digits, so 5 reads 005.
    std::snprintf(text, sizeof text, "%03d", labels[i].value);
    draw_text_small(labels[i].x - 0.05f * h, top, labels[i].x + 0.05f * h, top + 0.1f * h, text, c, size, bold,
                    text_flag::centre);
  }
  submit(gfx::primitive::line_list, n);
}

namespace {

// Draws a connected line with the canvas's current pen. It does not close the path, so a closed
// figure has to repeat its first point. The early return protects the read of v[0].
void gdi_path(platform::canvas& dc, const color_vertex* v, int n) {
  if (n <= 0) return;
  dc.move_to(draw_2d::x_to_pixel(v[0].x), draw_2d::y_to_pixel(v[0].y));
  for (int i = 1; i < n; ++i) dc.line_to(draw_2d::x_to_pixel(v[i].x), draw_2d::y_to_pixel(v[i].y));
}

// A closed shape through the points (the last one repeats the first), filled with the canvas's
// brush and outlined with its pen.
void gdi_polygon(platform::canvas& dc, const color_vertex* v, int n) {
  platform::point p[8];
  // Limits the count to the local array; the callers here pass four or five points.
  n = n > 8 ? 8 : n;
  for (int i = 0; i < n; ++i) p[i] = {draw_2d::x_to_pixel(v[i].x), draw_2d::y_to_pixel(v[i].y)};
  dc.polygon(p, n);
}

}  // namespace

void draw_2d::draw_rect_gdi(float x1, float y1, float x2, float y2, platform::canvas& dc) {
  // The colour is 0 because gdi_path reads only positions; the pen of the canvas decides the
  // colour.
  color_vertex v[5];
  gdi_path(dc, v, rect(v, x1, y1, x2, y2, 0));
}

void draw_2d::draw_rotated_rect_gdi(float x, float y, float hw, float hh, float a, platform::canvas& dc) {
  color_vertex v[5];
  gdi_path(dc, v, rotated_rect(v, x, y, hw, hh, a, 0));
}

void draw_2d::draw_chevron_gdi(float x, float y, float s, float k, float a, platform::canvas& dc) {
  // Tip, wing, notch, wing, tip: the outline's path without its zero-length step.
  color_vertex v[6];
  // Builds the same six points as draw_chevron, of which the path below leaves out index 3.
  chevron(v, x, y, s, k, a, 0);
  const color_vertex path[5] = {v[0], v[1], v[2], v[4], v[5]};
  gdi_polygon(dc, path, 5);
}

void draw_2d::draw_arrow_gdi(float x, float y, float s, float a, platform::canvas& dc) {
  color_vertex v[4];
  wedge(v, x, y, s, a, 0, 2.88f, 0);
  gdi_polygon(dc, v, 4);
}

// ---------------------------------------------------------------- panels and lines

void draw_2d::fill_rect(float x1, float y1, float x2, float y2, std::uint32_t c) {
  // The same builder as the gradient, given one colour for both ends.
  submit(gfx::primitive::triangle_list, rect_fill(vertex_list, x1, y1, x2, y2, c, c));
}

void draw_2d::fill_rect_gradient(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2) {
  submit(gfx::primitive::triangle_list, rect_fill(vertex_list, x1, y1, x2, y2, c1, c2));
}

void draw_2d::draw_bevel(float x1, float y1, float x2, float y2, bool sunken, std::uint32_t a, std::uint32_t b) {
  submit(gfx::primitive::line_list, bevel(vertex_list, x1, y1, x2, y2, sunken, a, b));
}

void draw_2d::draw_tab(float x1, float y1, float x2, float y2, std::uint32_t f1, std::uint32_t f2,
                       std::uint32_t outline) {
  // The fill has to be submitted before the outline is built, since both use vertex_list. Drawing
  // it first also puts the outline on top.
  submit(gfx::primitive::triangle_list, tab_fill(vertex_list, x1, y1, x2, y2, f1, f2));
  submit(gfx::primitive::line_strip, tab_outline(vertex_list, x1, y1, x2, y2, outline));
}

void draw_2d::draw_tooltip(float x1, float y1, float x2, float y2, const char* text, bool top) {
  // Panel, frame and text are each drawn at once, so this order stacks them. The alpha of 0xC0 is
  // about three quarters, while the text is fully opaque black.
  fill_rect(x1, y1, x2, y2, 0xC0FFFF80);
  draw_rect(x1, y1, x2, y2, 0xC0000000);
  draw_text_box_rgba(x1, y1, x2, y2, text, 0, 0, 0, 1.0f, false, top ? text_flag::centre_top : text_flag::centre);
}

void draw_2d::fill_x_mark(float x1, float y1, float x2, float y2, std::uint32_t c) {
  submit(gfx::primitive::triangle_list, x_mark(vertex_list, x1, y1, x2, y2, c));
}

void draw_2d::fill_triangle_left(float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  submit(gfx::primitive::triangle_list, triangle_left(vertex_list, x1, y1, x2, y2, c, inset));
}

void draw_2d::fill_triangle_right(float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  submit(gfx::primitive::triangle_list, triangle_right(vertex_list, x1, y1, x2, y2, c, inset));
}

void draw_2d::fill_triangle_up(float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  submit(gfx::primitive::triangle_list, triangle_up(vertex_list, x1, y1, x2, y2, c, inset));
}

void draw_2d::draw_line(float x1, float y1, float x2, float y2, std::uint32_t c) {
  submit(gfx::primitive::line_list, line(vertex_list, x1, y1, x2, y2, c));
}

void draw_2d::draw_grid(float x1, float y1, float x2, float y2, int columns, int rows, std::uint32_t c) {
  white_material_untextured(device());
  submit(gfx::primitive::line_list, grid(vertex_list, x1, y1, x2, y2, columns, rows, c));
}

// v holds two vertices for each line, so it must have at least 2 * pairs entries. Pass an array
// other than vertex_list, because the triangles are written there while v is the source.
void draw_2d::draw_thick_lines(const color_vertex* v, int pairs, float half_width) {
  if (!v || pairs <= 0) return;
  submit(gfx::primitive::triangle_list, thick_lines(vertex_list, v, pairs, half_width));
}

void draw_2d::draw_rect_thick(float x1, float y1, float x2, float y2, std::uint32_t c) {
  const color_vertex v[8] = {{x1, y1, 0, c}, {x2, y1, 0, c}, {x2, y1, 0, c}, {x2, y2, 0, c},
                             {x2, y2, 0, c}, {x1, y2, 0, c}, {x1, y2, 0, c}, {x1, y1, 0, c}};
  draw_thick_lines(v, 4, 0.002f);
}

// Draws the outline under the current world transform, then a vertical line under the overlay's
// base transform, and puts the first transform back. A null corner or a missing device draws
// nothing.
void draw_2d::draw_box_3d(const float* a, const float* b, float h, std::uint32_t c) {
  gfx::device* d = device();
  if (!d || !a || !b) return;
  white_material_untextured(d);
  submit(gfx::primitive::line_strip, box_3d(vertex_list, a, b, c));
  // Held as a copy, since the transform is replaced on the next line and this one is needed for
  // the line's position and for restoring.
  const mat4 saved = d->transform(gfx::ts::world);
  d->set_transform(gfx::ts::world, g_scene_proxie.overlay_world);
  // The drop line stands in world space, from the node's origin down to the height -h.
  vertex_list[0] = {saved[3][0], saved[3][1], saved[3][2], c};
  // Row 3 of the matrix holds the translation, so x and z stay those of the node and only y
  // changes: a node at (2, 5, 3) with h = 10 gets a line from y = 5 to y = -10.
  vertex_list[1] = {saved[3][0], -h, saved[3][2], c};
  submit(gfx::primitive::line_list, 2);
  // Without this, whatever is drawn next in the node's coordinates would land in the wrong place.
  d->set_transform(gfx::ts::world, saved);
}

// ---------------------------------------------------------------- markers and symbols

void draw_2d::draw_chevron(float x, float y, float r, float k, float a, std::uint32_t c) {
  // The outline and the fill use different builders and primitive types, so a shape with both
  // takes two calls, the fill first if the outline is to stay visible.
  submit(gfx::primitive::line_strip, chevron(vertex_list, x, y, r, k, a, c));
}

void draw_2d::fill_chevron(float x, float y, float r, float k, float a, std::uint32_t c) {
  submit(gfx::primitive::triangle_list, chevron_fill(vertex_list, x, y, r, k, a, c));
}

void draw_2d::draw_wedge(float x, float y, float l, float a, std::uint32_t c, float h, float d) {
  submit(gfx::primitive::line_strip, wedge(vertex_list, x, y, l, a, c, h, d));
}

void draw_2d::fill_wedge(float x, float y, float l, float a, std::uint32_t c, float h, float d) {
  submit(gfx::primitive::triangle_list, wedge_fill(vertex_list, x, y, l, a, c, h, d));
}

void draw_2d::fill_pointer(float x, float y, float r, float a, std::uint32_t c) {
  submit(gfx::primitive::triangle_list, pointer_fill(vertex_list, x, y, r, a, c));
}

void draw_2d::fill_rotated_rect(float x, float y, float hx, float hy, float a, std::uint32_t c) {
  submit(gfx::primitive::triangle_list, rotated_rect_fill(vertex_list, x, y, hx, hy, a, c));
}

void draw_2d::fill_hull_symbol(float x, float y, float w, float l, float a, std::uint32_t c) {
  // A triangle strip, so the builder's vertex order matters: each vertex after the second forms a
  // triangle with the two before it.
  submit(gfx::primitive::triangle_strip, hull_profile(vertex_list, x, y, w, l, a, c));
}

void draw_2d::fill_hull_symbol_table(float x, float y, float w, float l, float a, std::uint32_t c) {
  submit(gfx::primitive::triangle_strip, hull_plan(vertex_list, x, y, w, l, a, c));
}

void draw_2d::fill_ring(float x, float y, float r1, float r2, std::uint32_t c, float n, float t0) {
  // The one colour is passed for both radii; fill_ring_two_colors gives each its own and lets the
  // device blend between them.
  submit(gfx::primitive::triangle_strip, ring(vertex_list, x, y, r1, r2, c, c, n, t0));
}

void draw_2d::fill_ring_two_colors(float x, float y, float r1, float r2, std::uint32_t c1, std::uint32_t c2, float n,
                                   float t0) {
  submit(gfx::primitive::triangle_strip, ring(vertex_list, x, y, r1, r2, c1, c2, n, t0));
}

void draw_2d::draw_tick_circle(float x, float y, float r, std::uint32_t c) {
  submit(gfx::primitive::line_list, tick_circle(vertex_list, x, y, r, c));
}

void draw_2d::draw_ticks_8(float x, float y, float r1, float r2, std::uint32_t c) {
  // Also serves draw_marker as kind 4, with the outer radius twice the inner one.
  submit(gfx::primitive::line_list, ticks_8(vertex_list, x, y, r1, r2, c));
}

void draw_2d::draw_trapezoid(float x1, float y1, float x2, float y2, std::uint32_t c) {
  submit(gfx::primitive::line_strip, trapezoid(vertex_list, x1, y1, x2, y2, c));
}

void draw_2d::fill_trapezoid(float x1, float y1, float x2, float y2, std::uint32_t c) {
  // A triangle list, unlike the line strip of draw_trapezoid, so the vertex count is a multiple of
  // three and a remainder would be ignored by draw_vertices.
  submit(gfx::primitive::triangle_list, trapezoid_fill(vertex_list, x1, y1, x2, y2, c));
}
