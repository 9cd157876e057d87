/*
 * Turns shape parameters such as corners, centres, radii and angles into coloured vertices in a
 * caller-supplied span. A generator starts a fresh writer at the front of that span, so a second
 * call with the same span overwrites the first, and the returned count says how much to submit.
 * Shapes of fixed size check for room once and return 0 with the list untouched; those built in a
 * loop check before each primitive and may return a shortened shape. Nothing records the primitive
 * type: the order of the vertices implies a strip or a list, and the caller must submit them
 * accordingly.
 */
#include "gui/overlay_shapes.h"

#include <cmath>

namespace overlay_shapes {

namespace {

// A write cursor over the caller's memory. put does no bounds check of its own, so a call to room
// for the whole primitive must come first.
struct writer {
  out v;
  int n = 0;
  bool room(int k) const { return n + k <= static_cast<int>(v.size()); }
  void put(float x, float y, std::uint32_t c, float z = 0) { v[static_cast<std::size_t>(n++)] = {x, y, z, c}; }
};

// The point at heading-like angle b (0 up, anticlockwise) at distance r, y scaled by f.
void heading_point(float x, float y, float r, float f, float b, float& px, float& py) {
  // Subtracting the sine makes the angle run anticlockwise: b = 0 gives (x, y + f * r), and a
  // quarter turn gives (x - r, y).
  px = x - r * std::sin(b);
  py = y + f * r * std::cos(b);
}

}  // namespace

// Four sides as one line strip, which is why the first corner is written again at the end.
int rect(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(5)) return 0;
  w.put(x1, y1, c);
  w.put(x2, y1, c);
  w.put(x2, y2, c);
  w.put(x1, y2, c);
  w.put(x1, y1, c);
  return w.n;
}

// u and v are the turned half-axes, and the corners are the centre plus or minus each. aspect
// multiplies only the y parts after the turn, so hw and hh are both in x units: with hw = hh = 3
// and a = 0 the box is 6 wide and 8 high.
int rotated_rect(out v, float x, float y, float hw, float hh, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(5)) return 0;
  const float ux = hw * std::cos(a), uy = aspect * hw * std::sin(a);
  const float vx = -hh * std::sin(a), vy = aspect * hh * std::cos(a);
  w.put(x - ux - vx, y - uy - vy, c);
  w.put(x + ux - vx, y + uy - vy, c);
  w.put(x + ux + vx, y + uy + vy, c);
  w.put(x - ux + vx, y - uy + vy, c);
  w.put(x - ux - vx, y - uy - vy, c);
  return w.n;
}

// Writes separate segments, two vertices each, so n = 32 takes 64. The end angle of one segment is
// the very value the next starts from, which leaves no gaps. k stretches x only. A fractional n
// rounds the number of segments up, and zero or less draws nothing because the loop never starts.
int circle(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  writer w{v};
  const float d = 6.2831855f / n;
  float t = t0;
  for (int i = 0; static_cast<float>(i) < n && w.room(2); ++i) {
    w.put(x + k * r * std::cos(t), y + r * std::sin(t), c);
    t += d;
    w.put(x + k * r * std::cos(t), y + r * std::sin(t), c);
  }
  return w.n;
}

// A triangle list with one slice per step, two rim points and the centre, so n = 32 takes 96
// vertices.
int circle_fill(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  writer w{v};
  const float d = 6.2831855f / n;
  float t = t0;
  for (int i = 0; static_cast<float>(i) < n && w.room(3); ++i) {
    w.put(x + k * r * std::cos(t), y + r * std::sin(t), c);
    t += d;
    w.put(x + k * r * std::cos(t), y + r * std::sin(t), c);
    w.put(x, y, c);
  }
  return w.n;
}

// i and t both advance by two steps for each dash, leaving every other arc empty: n = 8 gives 4
// dashes. An odd n makes the last dash end where the first begins, so an even n is needed for
// regular gaps.
int dashed_circle(out v, float x, float y, float r, std::uint32_t c, float n, float t0, float k) {
  writer w{v};
  const float d = 6.2831855f / n;
  float t = t0;
  for (int i = 0; static_cast<float>(i) < n && w.room(2); i += 2) {
    w.put(x + k * r * std::cos(t), y + r * std::sin(t), c);
    w.put(x + k * r * std::cos(t + d), y + r * std::sin(t + d), c);
    t += 2 * d;
  }
  return w.n;
}

// The shaft is centred on (x, y), with the tip half of size ahead and the tail half behind. Three
// separate segments all start at the tip: two barbs and the shaft.
int arrow(out v, float x, float y, float size, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  const float h = size / 2, q = size / 4;
  float tx, ty;
  heading_point(x, y, h, aspect, a, tx, ty);
  // The tail is heading_point with the distance negated, written out.
  const float ex = x + h * std::sin(a), ey = y - aspect * h * std::cos(a);
  float b1x, b1y, b2x, b2y;
  // 2.88 radians is about 165 degrees, so the barbs point backwards, about 15 degrees off the
  // shaft on either side.
  heading_point(tx, ty, q, aspect, a - 2.88f, b1x, b1y);
  heading_point(tx, ty, q, aspect, a + 2.88f, b2x, b2y);
  w.put(tx, ty, c);
  w.put(b1x, b1y, c);
  w.put(tx, ty, c);
  w.put(b2x, b2y, c);
  w.put(tx, ty, c);
  w.put(ex, ey, c);
  return w.n;
}

int cross(out v, float x, float y, float hw, float hh, std::uint32_t c) {
  writer w{v};
  if (!w.room(4)) return 0;
  w.put(x - hw, y, c);
  w.put(x + hw, y, c);
  w.put(x, y - hh, c);
  w.put(x, y + hh, c);
  return w.n;
}

// One segment along each axis, with the same half length h on all three and no aspect correction.
int cross_3d(out v, float x, float y, float z, float h, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  w.put(x - h, y, c, z);
  w.put(x + h, y, c, z);
  w.put(x, y - h, c, z);
  w.put(x, y + h, c, z);
  w.put(x, y, c, z - h);
  w.put(x, y, c, z + h);
  return w.n;
}

// dx and dy are measured from the corner (x1, y1), not from the centre: a box from 0 to 10 needs 5
// and 5 to cross in the middle. They are not clamped, so a larger offset puts a line outside the
// box.
int cross_lines(out v, float x1, float y1, float x2, float y2, float dx, float dy, std::uint32_t c) {
  writer w{v};
  if (!w.room(4)) return 0;
  w.put(x1, y1 + dy, c);
  w.put(x2, y1 + dy, c);
  w.put(x1 + dx, y1, c);
  w.put(x1 + dx, y2, c);
  return w.n;
}

// Upper and lower points alternate at a quarter, half and three quarters of the width, the order
// of a triangle strip. In a box from 0 to 8 the pairs are (2,6) (2,4), then (4,2) (4,0), then
// (6,6) (6,4): a short band down to the middle and one back up.
int check_mark(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  const float dx = 0.25f * (x2 - x1), dy = 0.25f * (y2 - y1), cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  w.put(x1 + dx, cy + dy, c);
  w.put(x1 + dx, cy, c);
  w.put(cx, y1 + dy, c);
  w.put(cx, y1, c);
  w.put(x2 - dx, cy + dy, c);
  w.put(x2 - dx, cy, c);
  return w.n;
}

// The apex lies on the y1 edge, so the triangle points down only where y1 is the lower side. inset
// trims a quarter of the width from each side and 35% of the height from each end.
int triangle_down(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  writer w{v};
  if (!w.room(3)) return 0;
  const float dx = inset ? 0.25f * (x2 - x1) : 0, dy = inset ? 0.35f * (y2 - y1) : 0;
  w.put(x1 + dx, y2 - dy, c);
  w.put((x1 + x2) / 2, y1 + dy, c);
  w.put(x2 - dx, y2 - dy, c);
  return w.n;
}

int compass_tape(out v, float x, float y, std::uint32_t c, float size, float heading, tape_label* labels,
                 int& label_count) {
  writer w{v};
  // Cleared before any early return, so the caller never reads a stale count.
  label_count = 0;
  const float h = size / 2, k = 0.016f * h, left = x - 0.2f * h, right = x + 0.2f * h, top = y - 0.2f * h;
  // The tape shows 25 degrees, 0.4 * h wide at k per degree; s is the heading in degrees at its
  // left edge.
  float s = heading * 57.29578f - 12.5f;
  // Bounded for headings far outside one turn.
  if (!std::isfinite(s)) return 0;
  // fmod keeps the sign, so a negative remainder still needs one turn added below.
  s = std::fmod(s, 360.0f);
  while (s < 0) s += 360;
  while (s > 360) s -= 360;
  // The multiple of ten at or below the left edge; o is how far its tick lies left of that edge.
  // Heading 0 gives s = 347.5, label 340 and o = 7.5 degrees, so 340 is skipped and 350, 0 and 10
  // are drawn.
  int label = 10 * static_cast<int>(s / 10);
  const float o = (s - static_cast<float>(label)) * k;
  // With h at zero the loops below would step by nothing and never end. The negated test also
  // turns away NaN.
  if (!(h > 0)) return 0;
  for (float p = left - o; p <= right; p += 0.16f * h) {
    // The label still advances when a tick is skipped, which keeps ticks and values in step.
    // Labels are stored only together with their tick.
    if (p >= left && w.room(2)) {
      w.put(p, top + 0.1f * h, c);
      w.put(p, top + 0.15f * h, c);
      if (label_count < tape_label_capacity) labels[label_count++] = {p, label};
    }
    label += 10;
    if (label >= 360) label -= 360;
  }
  // Short ticks fall every 5 degrees; those at the tens start at the same height as the longer
  // ticks and are covered by them.
  for (float p = left - o + 0.08f * h; p <= right; p += 0.08f * h) {
    if (p >= left && w.room(2)) {
      w.put(p, top + 0.1f * h, c);
      w.put(p, top + 0.13f * h, c);
    }
  }
  if (w.room(2)) {
    w.put(x, top, c);
    w.put(x, top + 0.18f * h, c);
  }
  return w.n;
}

// Two triangles sharing the diagonal from (x1, y1) to (x2, y2). c1 sits on the y1 edge and c2 on
// the y2 edge, so differing colours blend along y.
int rect_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2) {
  writer w{v};
  if (!w.room(6)) return 0;
  w.put(x1, y1, c1);
  w.put(x2, y1, c1);
  w.put(x2, y2, c2);
  w.put(x2, y2, c2);
  w.put(x1, y2, c2);
  w.put(x1, y1, c1);
  return w.n;
}

// Four separate edges: the y1 and x2 sides take one shade, the y2 and x1 sides the other. sunken
// only swaps the two.
int bevel(out v, float x1, float y1, float x2, float y2, bool sunken, std::uint32_t a, std::uint32_t b) {
  writer w{v};
  if (!w.room(8)) return 0;
  const std::uint32_t first = sunken ? b : a, second = sunken ? a : b;
  w.put(x1, y1, first);
  w.put(x2, y1, first);
  w.put(x2, y1, first);
  w.put(x2, y2, first);
  w.put(x2, y2, second);
  w.put(x1, y2, second);
  w.put(x1, y2, second);
  w.put(x1, y1, second);
  return w.n;
}

int tab_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2) {
  writer w{v};
  if (!w.room(6)) return 0;
  // The slant depends on the height alone. A tab 20 high is drawn in by 6 at each end, so it must
  // be wider than 12 or its sides cross.
  const float d = 0.3f * (y2 - y1);
  w.put(x1 + d, y1, c1);
  w.put(x2 - d, y1, c1);
  w.put(x2, y2, c2);
  w.put(x2, y2, c2);
  w.put(x1, y2, c2);
  w.put(x1 + d, y1, c1);
  return w.n;
}

// A single strip: it runs the whole y2 edge, overshooting both corners by d, then doubles back to
// x1 and goes up, across and down the tab's sides.
int tab_outline(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  const float d = 0.3f * (y2 - y1);
  w.put(x2 + d, y2, c);
  w.put(x1 - d, y2, c);
  w.put(x1, y2, c);
  w.put(x1 + d, y1, c);
  w.put(x2 - d, y1, c);
  w.put(x2, y2, c);
  return w.n;
}

int x_mark(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(12)) return 0;
  // Fixed offsets in the caller's units, so the strokes keep their thickness whatever the size of
  // the box. Each diagonal becomes a thin quad of two triangles.
  const float dx = 0.00234375f, dy = 0.0031245f;
  w.put(x1 - dx, y1 + dy, c);
  w.put(x2 - dx, y2 + dy, c);
  w.put(x1 + dx, y1 - dy, c);
  w.put(x1 + dx, y1 - dy, c);
  w.put(x2 - dx, y2 + dy, c);
  w.put(x2 + dx, y2 - dy, c);
  w.put(x1 + dx, y2 + dy, c);
  w.put(x2 + dx, y1 + dy, c);
  w.put(x2 - dx, y1 - dy, c);
  w.put(x2 - dx, y1 - dy, c);
  w.put(x1 - dx, y2 - dy, c);
  w.put(x1 + dx, y2 + dy, c);
  return w.n;
}

// As in the other triangles, inset takes 35% along the pointing direction and 25% across it: a box
// from 0 to 100 leaves x from 35 to 65 and y from 25 to 75.
int triangle_left(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  writer w{v};
  if (!w.room(3)) return 0;
  const float dx = inset ? 0.35f * (x2 - x1) : 0, dy = inset ? 0.25f * (y2 - y1) : 0;
  w.put(x2 - dx, y2 - dy, c);
  w.put(x2 - dx, y1 + dy, c);
  w.put(x1 + dx, (y1 + y2) / 2, c);
  return w.n;
}

int triangle_right(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  writer w{v};
  if (!w.room(3)) return 0;
  const float dx = inset ? 0.35f * (x2 - x1) : 0, dy = inset ? 0.25f * (y2 - y1) : 0;
  w.put(x1 + dx, y2 - dy, c);
  w.put(x2 - dx, (y1 + y2) / 2, c);
  w.put(x1 + dx, y1 + dy, c);
  return w.n;
}

int triangle_up(out v, float x1, float y1, float x2, float y2, std::uint32_t c, bool inset) {
  writer w{v};
  if (!w.room(3)) return 0;
  const float dx = inset ? 0.25f * (x2 - x1) : 0, dy = inset ? 0.35f * (y2 - y1) : 0;
  w.put(x1 + dx, y1 + dy, c);
  w.put((x1 + x2) / 2, y2 - dy, c);
  w.put(x2 - dx, y1 + dy, c);
  return w.n;
}

int line(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(2)) return 0;
  w.put(x1, y1, c);
  w.put(x2, y2, c);
  return w.n;
}

// Cells are counted, not lines, so there is one line more each way: 10 by 10 takes 44 vertices.
// The horizontal lines go first, and a short list loses vertical ones before them.
int grid(out v, float x1, float y1, float x2, float y2, int columns, int rows, std::uint32_t c) {
  writer w{v};
  const float sy = (y2 - y1) / static_cast<float>(rows), sx = (x2 - x1) / static_cast<float>(columns);
  float y = y1;
  for (int j = 0; j <= rows && w.room(2); ++j) {
    w.put(x1, y, c);
    w.put(x2, y, c);
    y += sy;
  }
  float x = x1;
  for (int k = 0; k <= columns && w.room(2); ++k) {
    w.put(x, y1, c);
    w.put(x, y2, c);
    x += sx;
  }
  return w.n;
}

int thick_lines(out v, const color_vertex* p, int pairs, float half_width) {
  writer w{v};
  for (int i = 0; i < pairs && w.room(6); ++i) {
    const color_vertex& a = p[2 * i];
    const color_vertex& b = p[2 * i + 1];
    float nx = a.y - b.y, ny = b.x - a.x;
    float len = std::sqrt(nx * nx + ny * ny);
    // Coinciding ends would divide by zero; with this floor they give a quad of no area.
    if (len < 0.0001f) len = 0.0001f;
    const float ox = nx * half_width / len, oy = ny * half_width / len;
    w.put(a.x + ox, a.y + oy, a.color, a.z);
    w.put(b.x + ox, b.y + oy, b.color, b.z);
    w.put(b.x - ox, b.y - oy, b.color, b.z);
    w.put(a.x + ox, a.y + oy, a.color, a.z);
    w.put(b.x - ox, b.y - oy, b.color, b.z);
    w.put(a.x - ox, a.y - oy, a.color, a.z);
  }
  return w.n;
}

int box_3d(out v, const float* a, const float* b, std::uint32_t c) {
  writer w{v};
  if (!w.room(20)) return 0;
  const float ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
  // One line strip through four faces: z = az, z = bz, x = ax, x = bx. The joins between the faces
  // also run along box edges, so reordering the rows would bring in stray diagonals.
  const float path[20][3] = {{ax, ay, az}, {bx, ay, az}, {bx, by, az}, {ax, by, az}, {ax, ay, az},
                             {ax, ay, bz}, {bx, ay, bz}, {bx, by, bz}, {ax, by, bz}, {ax, ay, bz},
                             {ax, ay, az}, {ax, ay, bz}, {ax, by, bz}, {ax, by, az}, {ax, ay, az},
                             {bx, ay, az}, {bx, ay, bz}, {bx, by, bz}, {bx, by, az}, {bx, ay, az}};
  for (const auto& p : path) w.put(p[0], p[1], c, p[2]);
  return w.n;
}

int chevron(out v, float x, float y, float r, float k, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  float tx, ty, lx, ly, rx, ry;
  heading_point(x, y, r, aspect * k, a, tx, ty);
  // 2.5 radians is about 143 degrees, which puts the two tails behind the centre; the centre
  // itself is the notch.
  heading_point(x, y, r, aspect * k, a - 2.5f, lx, ly);
  heading_point(x, y, r, aspect * k, a + 2.5f, rx, ry);
  w.put(tx, ty, c);
  w.put(lx, ly, c);
  w.put(x, y, c);
  w.put(x, y, c);
  w.put(rx, ry, c);
  w.put(tx, ty, c);
  return w.n;
}

// The same six vertices serve both uses: as a strip they trace the closed outline, with a
// zero-length step at the doubled centre, and as a list they are two triangles. A change to the
// order in chevron affects both.
int chevron_fill(out v, float x, float y, float r, float k, float a, std::uint32_t c) {
  return chevron(v, x, y, r, k, a, c);
}

namespace {

// The apex p[0] lies d from (x, y) along a and must be found first, because both far corners are
// measured from it. h is half the opening angle.
void wedge_points(float x, float y, float length, float a, float h, float d, float (&p)[3][2]) {
  heading_point(x, y, d, aspect, a, p[0][0], p[0][1]);
  heading_point(p[0][0], p[0][1], length, aspect, a - h, p[1][0], p[1][1]);
  heading_point(p[0][0], p[0][1], length, aspect, a + h, p[2][0], p[2][1]);
}

}  // namespace

int wedge(out v, float x, float y, float length, float a, std::uint32_t c, float h, float d) {
  writer w{v};
  if (!w.room(4)) return 0;
  float p[3][2];
  wedge_points(x, y, length, a, h, d, p);
  w.put(p[0][0], p[0][1], c);
  w.put(p[1][0], p[1][1], c);
  w.put(p[2][0], p[2][1], c);
  w.put(p[0][0], p[0][1], c);
  return w.n;
}

int wedge_fill(out v, float x, float y, float length, float a, std::uint32_t c, float h, float d) {
  writer w{v};
  if (!w.room(3)) return 0;
  float p[3][2];
  wedge_points(x, y, length, a, h, d, p);
  for (const auto& q : p) w.put(q[0], q[1], c);
  return w.n;
}

int pointer_fill(out v, float x, float y, float r, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(3)) return 0;
  // All three corners lie at distance r; the rear two are about 137 degrees from the nose, closer
  // to each other than to it, so the triangle visibly points along a.
  for (float b : {a, a - 2.4f, a + 2.4f}) {
    float px, py;
    heading_point(x, y, r, aspect, b, px, py);
    w.put(px, py, c);
  }
  return w.n;
}

// The corners of rotated_rect, split into two triangles along one diagonal.
int rotated_rect_fill(out v, float x, float y, float hx, float hy, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  const float ux = hx * std::cos(a), uy = aspect * hx * std::sin(a);
  const float vx = -hy * std::sin(a), vy = aspect * hy * std::cos(a);
  w.put(x - ux - vx, y - uy - vy, c);
  w.put(x + ux - vx, y + uy - vy, c);
  w.put(x + ux + vx, y + uy + vy, c);
  w.put(x - ux - vx, y - uy - vy, c);
  w.put(x + ux + vx, y + uy + vy, c);
  w.put(x - ux + vx, y - uy + vy, c);
  return w.n;
}

namespace {

// Half outlines from one end to the other, x as a share of the half width and y as a share of l,
// so a hull is 2 * l long. Both must stay ordered by falling y for the strips built from them.
constexpr float plan_outline[5][2] = {{0, 1}, {0.75f, 0.5f}, {1, 0}, {1, -0.5f}, {0.75f, -1}};
constexpr float profile_outline[5][2] = {{0, 1}, {0.75f, 0.75f}, {1, 0.5f}, {1, -0.75f}, {0.75f, -1}};

// Scales, turns, then narrows x by 0.75; doing that last keeps the hull's proportions at any
// angle. There is no room check here: the callers reserve all ten vertices.
void hull_point(writer& w, float x, float y, float w_, float l, float a, float px, float py, std::uint32_t c) {
  const float lx = px * w_, ly = py * l;
  w.put(x + 0.75f * (lx * std::cos(a) - ly * std::sin(a)), y + lx * std::sin(a) + ly * std::cos(a), c);
}

}  // namespace

// Pairs each outline point with the one on the axis beside it, so the strip covers only one side
// of the axis.
int hull_profile(out v, float x, float y, float hw, float l, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(10)) return 0;
  for (const auto& p : profile_outline) {
    hull_point(w, x, y, hw, l, a, p[0], p[1], c);
    hull_point(w, x, y, hw, l, a, 0, p[1], c);
  }
  return w.n;
}

// Pairs each point with its mirror image. The first pair coincides at the pointed end.
int hull_plan(out v, float x, float y, float hw, float l, float a, std::uint32_t c) {
  writer w{v};
  if (!w.room(10)) return 0;
  for (const auto& p : plan_outline) {
    hull_point(w, x, y, hw, l, a, p[0], p[1], c);
    hull_point(w, x, y, hw, l, a, -p[0], p[1], c);
  }
  return w.n;
}

int ring(out v, float x, float y, float r1, float r2, std::uint32_t c1, std::uint32_t c2, float n, float t0) {
  writer w{v};
  const float s = 6.2831855f / n;
  float t = t0;
  // Runs to n inclusive, because the last pair must repeat the first angle to close the strip: n =
  // 16 takes 34 vertices. A NaN would pass the negated test, and n >= 0 stops it.
  for (int i = 0; !(static_cast<float>(i) > n) && n >= 0 && w.room(2); ++i) {
    w.put(x + 0.75f * r1 * std::cos(t), y + r1 * std::sin(t), c1);
    w.put(x + 0.75f * r2 * std::cos(t), y + r2 * std::sin(t), c2);
    t += s;
  }
  return w.n;
}

int tick_circle(out v, float x, float y, float r, std::uint32_t c) {
  writer w{v};
  // One tick every 15 degrees, from r in to 0.8 * r.
  for (float t = 0; t < 6.2831855f && w.room(2); t += 0.2617994f) {
    w.put(x + r * std::cos(t), y + aspect * r * std::sin(t), c);
    w.put(x + 0.8f * r * std::cos(t), y + aspect * 0.8f * r * std::sin(t), c);
  }
  // The ticks already written still count, so a short list loses only the centre cross.
  if (!w.room(4)) return w.n;
  w.put(x - 0.4f * r, y, c);
  w.put(x + 0.4f * r, y, c);
  w.put(x, y - aspect * 0.4f * r, c);
  w.put(x, y + aspect * 0.4f * r, c);
  return w.n;
}

// Radii here are in y units, with x narrowed by 0.75, whereas tick_circle takes its radius in x
// units and stretches y.
int ticks_8(out v, float x, float y, float r1, float r2, std::uint32_t c) {
  writer w{v};
  if (!w.room(16)) return 0;
  float t = 0;
  for (int k = 0; k < 8; ++k) {
    w.put(x + 0.75f * r1 * std::cos(t), y + r1 * std::sin(t), c);
    w.put(x + 0.75f * r2 * std::cos(t), y + r2 * std::sin(t), c);
    t += 0.7853982f;
  }
  return w.n;
}

int trapezoid(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(5)) return 0;
  // The y2 edge keeps the middle half of the width: x from 0 to 8 gives 2 and 6.
  const float xa = 0.75f * x1 + 0.25f * x2, xb = 0.25f * x1 + 0.75f * x2;
  w.put(x1, y1, c);
  w.put(x2, y1, c);
  w.put(xb, y2, c);
  w.put(xa, y2, c);
  w.put(x1, y1, c);
  return w.n;
}

int trapezoid_fill(out v, float x1, float y1, float x2, float y2, std::uint32_t c) {
  writer w{v};
  if (!w.room(6)) return 0;
  const float xa = 0.75f * x1 + 0.25f * x2, xb = 0.25f * x1 + 0.75f * x2;
  w.put(x1, y1, c);
  w.put(x2, y1, c);
  w.put(xb, y2, c);
  w.put(xb, y2, c);
  w.put(xa, y2, c);
  w.put(x1, y1, c);
  return w.n;
}

}  // namespace overlay_shapes
