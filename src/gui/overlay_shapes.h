// The geometry of the overlay's untextured shapes: each generator writes the vertices of one
// shape into a list and returns how many it wrote. A generator never writes past the list: where
// the count depends on an argument it stops at the last whole primitive that fits. The drawing
// object submits what they wrote (draw_2d.h).
#pragma once
#include <cstdint>
#include <span>

// Position and colour: the vertex format 0x42 (XYZ | DIFFUSE).
struct color_vertex {
  float x, y, z;
  std::uint32_t color;
};
static_assert(sizeof(color_vertex) == 16);

namespace overlay_shapes {

constexpr int capacity = 1024;
// Vertical offsets of shapes drawn at an angle keep their pixel proportions with this.
constexpr float aspect = 1.3333334f;

using out = std::span<color_vertex>;

// ---- Outlines, circles, arrows, crosses (line strips and lists unless named fill).
int rect(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int rotated_rect(out v, float x, float y, float hw, float hh, float a, std::uint32_t c);
int circle(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k);
int circle_fill(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k);
int dashed_circle(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k);
int arrow(out v, float x, float y, float size, float a, std::uint32_t c);
int cross(out v, float x, float y, float hw, float hh, std::uint32_t c);
int cross_3d(out v, float x, float y, float z, float h, std::uint32_t c);
int cross_lines(out v, float x1, float y1, float x2, float y2, float dx, float dy, std::uint32_t c);
int check_mark(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int triangle_down(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset);

// The heading tape's ticks and centre mark; its labels (at most `label_capacity`) go to
// `labels`: the x of each and the heading it shows.
struct tape_label {
  float x;
  int value;
};
constexpr int tape_label_capacity = 4;
int compass_tape(out v, float x, float y, std::uint32_t c, float size, float heading, tape_label* labels,
                 int& label_count);

// ---- Panels and lines.
int rect_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2);
int bevel(out v, float x1, float y1, float x2, float y2, bool sunken, std::uint32_t a, std::uint32_t b);
int tab_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2);
int tab_outline(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int x_mark(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int triangle_left(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset);
int triangle_right(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset);
int triangle_up(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset);
int line(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int grid(out v, float x1, float y1, float x2, float y2, int columns, int rows, std::uint32_t c);
int thick_lines(out v, const color_vertex* pairs_of, int pairs, float half_width);
int box_3d(out v, const float* a, const float* b, std::uint32_t c);

// ---- Markers and symbols.
int chevron(out v, float x, float y, float r, float k, float a, std::uint32_t c);
int chevron_fill(out v, float x, float y, float r, float k, float a, std::uint32_t c);
int wedge(out v, float x, float y, float length, float a, std::uint32_t c, float h, float d);
int wedge_fill(out v, float x, float y, float length, float a, std::uint32_t c, float h, float d);
int pointer_fill(out v, float x, float y, float r, float a, std::uint32_t c);
int rotated_rect_fill(out v, float x, float y, float hx, float hy, float a, std::uint32_t c);
int hull_profile(out v, float x, float y, float w, float l, float a, std::uint32_t c);
int hull_plan(out v, float x, float y, float w, float l, float a, std::uint32_t c);
int ring(out v, float x, float y, float r1, float r2, std::uint32_t c1, std::uint32_t c2, float n, float t0);
int tick_circle(out v, float x, float y, float r, std::uint32_t c);
int ticks_8(out v, float x, float y, float r1, float r2, std::uint32_t c);
int trapezoid(out v, float x1, float y1, float x2, float y2, std::uint32_t c);
int trapezoid_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c);

}  // namespace overlay_shapes
