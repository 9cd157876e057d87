// The geometry of the overlay shapes: the documented examples, the bounds of the vertex list,
// and the GDI paths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gui/draw_2d.h"
#include "gui/overlay_shapes.h"
#include "platform/canvas.h"

namespace {

using namespace overlay_shapes;
// Checks the vertices that the overlay_shapes functions write, the limit they keep when asked for
// more than fits, and the pixel mapping and GDI drawing of draw_2d. A shape fills the caller's
// span from its start, and the counts tested are numbers of vertices, so a test calls the shape
// first and then reads the list. Many tests refill one list call after call, which means that its
// contents belong to the latest call only. OverlayBounds runs six shapes through one shared check
// with oversized counts.
constexpr float pi_f = 3.14159265f;
constexpr std::uint32_t white = 0xFFFFFFFF;

struct list {
  color_vertex v[capacity];
  // The span carries the array's full length, which is how a shape learns where to stop.
  std::span<color_vertex> all() { return v; }
};

// The shape call is passed as n, so it has filled the array behind v before this body reads it. A
// wrong count returns before any vertex is compared.
void expect_points(const color_vertex* v, int n, std::initializer_list<std::pair<float, float>> points) {
  ASSERT_EQ(n, static_cast<int>(points.size()));
  int i = 0;
  for (auto [x, y] : points) {
    EXPECT_NEAR(v[i].x, x, 1e-4) << "vertex " << i;
    EXPECT_NEAR(v[i].y, y, 1e-4) << "vertex " << i;
    ++i;
  }
}

TEST(OverlayShapes, RoundCircleOfTwelveSegments) {
  list l;
  // Twelve segments of two vertices make 24. The 0.75 narrows x to 0.075 units, or 24 pixels at
  // 320 a unit, equal to 0.1 units at 240 a unit in y.
  const int n = circle(l.all(), 0, 0, 0.1f, white, 12, 0, 0.75f);
  ASSERT_EQ(n, 24);
  for (int i = 0; i < n; ++i) {
    // On a 640 x 480 viewport one unit is 320 pixels across and 240 up.
    EXPECT_NEAR(std::hypot(l.v[i].x * 320, l.v[i].y * 240), 24.0, 1e-3) << i;
  }
  // Each segment starts where the one before ended.
  for (int i = 2; i < n; i += 2) {
    EXPECT_FLOAT_EQ(l.v[i].x, l.v[i - 1].x);
    EXPECT_FLOAT_EQ(l.v[i].y, l.v[i - 1].y);
  }
  // The last point is computed at a full turn rather than at angle 0, so rounding may separate the
  // two slightly.
  EXPECT_NEAR(l.v[n - 1].x, l.v[0].x, 1e-5);
  EXPECT_NEAR(l.v[n - 1].y, l.v[0].y, 1e-5);
}

TEST(OverlayShapes, FractionalSegmentCountsRoundUp) {
  list l;
  const int n = circle(l.all(), 0, 0, 0.1f, white, 12.5f, 0, 1);
  ASSERT_EQ(n, 26);
  // The thirteenth segment passes the start point.
  const float end = std::atan2(l.v[n - 1].y, l.v[n - 1].x);
  // A step is 360 / 12.5 = 28.8 degrees, so thirteen steps end at 374.4. atan2 reports that as
  // 14.4, hence the full turn taken off.
  EXPECT_NEAR(end, 13 * 2 * pi_f / 12.5f - 2 * pi_f, 1e-4);
  EXPECT_EQ(circle_fill(l.all(), 0, 0, 0.1f, white, 12.5f, 0, 1), 39);
  EXPECT_EQ(dashed_circle(l.all(), 0, 0, 0.1f, white, 36, 0, 1), 36);
}

TEST(OverlayShapes, DashesAreOneSegmentLongWithGaps) {
  list l;
  const int n = dashed_circle(l.all(), 0, 0, 1, white, 36, 0, 1);
  ASSERT_EQ(n, 36);
  for (int i = 0; i < n; i += 2) {
    const float a0 = std::atan2(l.v[i].y, l.v[i].x), a1 = std::atan2(l.v[i + 1].y, l.v[i + 1].x);
    float span = a1 - a0;
    // atan2 jumps from 180 to -180 degrees. The dash from 180 to 190 ends at -170, a difference of
    // -350, and a full turn added brings back 10.
    if (span < 0) span += 2 * pi_f;
    EXPECT_NEAR(span, 2 * pi_f / 36, 1e-4) << i;
    // Dash i / 2 starts at step i, because every second step is a gap: i = 4 starts at 40 degrees.
    // The small negative threshold keeps a rounded zero from being moved to a full turn.
    EXPECT_NEAR(a0 < -1e-4f ? a0 + 2 * pi_f : a0, i / 2 * 2 * (2 * pi_f / 36), 1e-3) << i;
  }
}

TEST(OverlayShapes, FilledCircleIsAFanAroundTheCentre) {
  list l;
  const int n = circle_fill(l.all(), 0.2f, -0.1f, 0.1f, white, 12, 0, 0.75f);
  ASSERT_EQ(n, 36);
  // The centre is the third vertex of each triangle, so the check starts at 2 and goes by threes.
  for (int i = 2; i < n; i += 3) {
    EXPECT_FLOAT_EQ(l.v[i].x, 0.2f);
    EXPECT_FLOAT_EQ(l.v[i].y, -0.1f);
  }
}

TEST(OverlayShapes, NoSegmentsNoVertices) {
  list l;
  // NaN compares false with every number, so a test for n <= 0 alone would not catch it.
  for (float n : {0.0f, -3.0f, std::nanf("")}) {
    EXPECT_EQ(circle(l.all(), 0, 0, 1, white, n, 0, 1), 0) << n;
    EXPECT_EQ(circle_fill(l.all(), 0, 0, 1, white, n, 0, 1), 0) << n;
    EXPECT_EQ(dashed_circle(l.all(), 0, 0, 1, white, n, 0, 1), 0) << n;
  }
  EXPECT_EQ(ring(l.all(), 0, 0, 1, 2, white, white, 0, 0), 2);  // one pair: no triangle
  EXPECT_EQ(ring(l.all(), 0, 0, 1, 2, white, white, -2, 0), 0);
  // A grid draws one line more than its number of cells in each direction, so -1 gives no lines at
  // all.
  EXPECT_EQ(grid(l.all(), 0, 0, 1, 1, -1, -1, white), 0);
}

TEST(OverlayShapes, ControlShapesMatchTheirBoxes) {
  list l;
  expect_points(l.v, check_mark(l.all(), 0, 0, 1, 1, white),
                {{0.25f, 0.75f}, {0.25f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0}, {0.75f, 0.75f}, {0.75f, 0.5f}});
  // The last argument selects the triangle set in from the box; with false it touches the box's
  // edges.
  expect_points(l.v, triangle_down(l.all(), 0, 0, 1, 1, white, true), {{0.25f, 0.65f}, {0.5f, 0.35f}, {0.75f, 0.65f}});
  expect_points(l.v, triangle_down(l.all(), 0, 0, 1, 1, white, false), {{0, 1}, {0.5f, 0}, {1, 1}});
  expect_points(l.v, triangle_left(l.all(), 0, 0, 1, 1, white, false), {{1, 1}, {1, 0}, {0, 0.5f}});
  expect_points(l.v, triangle_right(l.all(), 0, 0, 1, 1, white, true), {{0.35f, 0.75f}, {0.65f, 0.5f}, {0.35f, 0.25f}});
  expect_points(l.v, triangle_up(l.all(), 0, 0, 1, 1, white, true), {{0.25f, 0.35f}, {0.5f, 0.65f}, {0.75f, 0.35f}});
  expect_points(l.v, cross_lines(l.all(), 0, 0, 1, 1, 0.2f, 0.3f, white), {{0, 0.3f}, {1, 0.3f}, {0.2f, 0}, {0.2f, 1}});
  expect_points(l.v, tab_outline(l.all(), 0, 0, 1, 0.1f, white),
                {{1.03f, 0.1f}, {-0.03f, 0.1f}, {0, 0.1f}, {0.03f, 0}, {0.97f, 0}, {1, 0.1f}});
  // The first corner is repeated to close the outline.
  expect_points(l.v, trapezoid(l.all(), 0, 0, 1, 1, white), {{0, 0}, {1, 0}, {0.75f, 1}, {0.25f, 1}, {0, 0}});
}

TEST(OverlayShapes, AnglesPointUpAtZeroAndTurnAnticlockwise) {
  list l;
  // Arrow: (tip, barb), (tip, barb), (tip, tail).
  arrow(l.all(), 0, 0, 0.2f, 0, white);
  EXPECT_NEAR(l.v[0].x, 0, 1e-6);
  // The length 0.2 is in horizontal units. Half of it, 0.1, times 320 / 240 gives 0.1333 upward,
  // which is 32 pixels.
  EXPECT_NEAR(l.v[0].y, 0.1333333f, 1e-5);
  EXPECT_NEAR(l.v[5].y, -0.1333333f, 1e-5);
  EXPECT_LT(l.v[1].y, l.v[0].y);
  arrow(l.all(), 0, 0, 0.2f, pi_f / 2, white);
  // A quarter turn anticlockwise points the tip left, where the same 32 pixels are 0.1 units.
  EXPECT_NEAR(l.v[0].x, -0.1f, 1e-6);
  EXPECT_NEAR(l.v[0].y, 0, 1e-6);

  EXPECT_EQ(pointer_fill(l.all(), 0.1f, 0.2f, 0.3f, 0, white), 3);
  EXPECT_NEAR(l.v[0].x, 0.1f, 1e-6);
  // The size 0.3 across corresponds to 0.4 upward, 96 pixels either way.
  EXPECT_NEAR(l.v[0].y, 0.2f + 0.4f, 1e-5);

  EXPECT_EQ(wedge(l.all(), 0.3f, 0.4f, 0.1f, 1.0f, white, 2.88f, 0), 4);
  EXPECT_FLOAT_EQ(l.v[0].x, 0.3f);
  EXPECT_FLOAT_EQ(l.v[0].y, 0.4f);
  EXPECT_FLOAT_EQ(l.v[3].x, 0.3f);

  EXPECT_EQ(chevron(l.all(), 0, 0, 0.05f, 1, 0, white), 6);
  EXPECT_FLOAT_EQ(l.v[2].x, l.v[3].x);  // the zero-length step at the notch
  EXPECT_FLOAT_EQ(l.v[2].y, l.v[3].y);
}

TEST(OverlayShapes, HullSymbols) {
  list l;
  ASSERT_EQ(hull_plan(l.all(), 0.1f, 0.2f, 0.2f, 0.5f, 0, white), 10);
  EXPECT_NEAR(l.v[0].x, 0.1f, 1e-6);  // bow
  EXPECT_NEAR(l.v[0].y, 0.7f, 1e-6);
  // Vertices 4 and 5 face each other across the hull: 0.2 to each side, narrowed by 0.75, makes
  // 0.3.
  EXPECT_NEAR(l.v[4].x - l.v[5].x, 0.75f * 2 * 0.2f, 1e-6);  // full beam amidships
  ASSERT_EQ(hull_profile(l.all(), 0.1f, 0.2f, 0.2f, 0.5f, 0, white), 10);
  for (int i = 0; i < 10; ++i) EXPECT_GE(l.v[i].x, 0.1f - 1e-6f) << i;
  // The odd vertices lie on the axis and the others on or to the right of it, so the profile is
  // one-sided where the plan is symmetric.
  for (int i = 1; i < 10; i += 2) EXPECT_NEAR(l.v[i].x, 0.1f, 1e-6) << i;
}

TEST(OverlayShapes, RingsAndTickCircles) {
  list l;
  // Each step has a pair of vertices and one more pair closes the ring: 37 pairs for 36 steps.
  ASSERT_EQ(ring(l.all(), 0, 0, 1, 1.3f, 0x80000000, 0x00FF00FF, 36, 0), 74);
  EXPECT_NEAR(l.v[72].x, l.v[0].x, 1e-5);  // closed
  EXPECT_NEAR(l.v[72].y, l.v[0].y, 1e-5);
  EXPECT_EQ(l.v[0].color, 0x80000000u);
  EXPECT_EQ(l.v[1].color, 0x00FF00FFu);
  // Unlike circle, ring does not round a fraction up: the last pair stands at 36 / 36.5 of a turn,
  // about 355 degrees.
  EXPECT_EQ(ring(l.all(), 0, 0, 1, 1.3f, white, white, 36.5f, 0), 74);  // open after the last whole step
  EXPECT_EQ(tick_circle(l.all(), 0, 0, 0.07f, white), 54);
  EXPECT_EQ(ticks_8(l.all(), 0, 0, 0.05f, 0.05f, white), 16);
  // Both ends share x, so the ticks are upright strokes rather than radial ones.
  for (int i = 0; i < 16; i += 2) EXPECT_FLOAT_EQ(l.v[i].x, l.v[i + 1].x);
  // Five cells need six lines each way, 12 lines or 24 vertices; with 0 cells one line remains in
  // that direction, giving 7 lines.
  EXPECT_EQ(grid(l.all(), -0.5f, -0.5f, 0.5f, 0.5f, 5, 5, white), 24);
  EXPECT_EQ(grid(l.all(), -0.5f, -0.5f, 0.5f, 0.5f, 5, 0, white), 14);
}

TEST(OverlayShapes, BevelAndThickLineColours) {
  list l;
  bevel(l.all(), 0, 0, 1, 1, true, 0xFF000000, 0xFFFFFFFF);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l.v[i].color, 0xFFFFFFFFu) << "lower and right";
  for (int i = 4; i < 8; ++i) EXPECT_EQ(l.v[i].color, 0xFF000000u) << "upper and left";
  // Both ends coincide, so the line has no direction to take a normal from. It must still yield
  // its six vertices and keep the colours of its ends.
  const color_vertex same[2] = {{0.5f, 0.5f, 0, 0xFFFF0000}, {0.5f, 0.5f, 0, 0xFF0000FF}};
  ASSERT_EQ(thick_lines(l.all(), same, 1, 0.002f), 6);
  EXPECT_EQ(l.v[0].color, 0xFFFF0000u);
  EXPECT_EQ(l.v[1].color, 0xFF0000FFu);
  const color_vertex vertical[2] = {{0, 0, 0, white}, {0, 1, 0, white}};
  thick_lines(l.all(), vertical, 1, 0.002f);
  // The width argument is the offset to each side, so the full thickness is twice 0.002.
  EXPECT_NEAR(l.v[0].x - l.v[2].x, -0.004f, 1e-6);
}

TEST(OverlayShapes, CompassTapeLabelsAtTheirHeadings) {
  // Zero and a full turn must give the same tape, with the labels running across north from 350 to
  // 10.
  for (float heading : {0.0f, 2 * pi_f}) {
    list l;
    tape_label labels[tape_label_capacity];
    int count = 0;
    const float x = 0.5f, size = 1, h = size / 2, left = x - 0.2f * h;
    const int n = compass_tape(l.all(), x, 0, white, size, heading, labels, count);
    ASSERT_EQ(count, 3) << heading;
    EXPECT_EQ(labels[0].value, 350);
    // Ten degrees take 0.16 h, here 0.08 units, and the tape reaches 0.2 h to either side. The
    // next labels, 340 and 20, would lie 0.32 h out, so only three appear.
    EXPECT_NEAR(labels[0].x, left + 0.04f * h, 1e-4);
    EXPECT_EQ(labels[1].value, 0);
    EXPECT_NEAR(labels[1].x, x, 1e-4);
    EXPECT_EQ(labels[2].value, 10);
    EXPECT_NEAR(labels[2].x, x + 0.16f * h, 1e-4);
    EXPECT_LE(n, 20);
    EXPECT_NEAR(l.v[n - 2].x, x, 1e-6);  // the centre mark comes last
  }
}

struct bound_case {
  const char* name;
  std::function<int(out)> shape;
  // Vertices per primitive: 2 for a line or a ring pair, 3 for a triangle, 6 for a thick line.
  int multiple;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const bound_case& c, std::ostream* os) { *os << c.name; }

class OverlayBounds : public ::testing::TestWithParam<bound_case> {};

TEST_P(OverlayBounds, HugeCountsStayInsideTheList) {
  const color_vertex marker{-7, -7, -7, 0xDEADBEEF};
  // The 64 vertices past capacity keep the marker and are not part of the span, so a write beyond
  // the end shows as a changed colour.
  std::vector<color_vertex> storage(capacity + 64, marker);
  const int n = GetParam().shape(std::span<color_vertex>(storage.data(), capacity));
  // A shape stops when its next whole primitive no longer fits. The largest takes 6 vertices, so
  // at most 5 places stay empty.
  EXPECT_GT(n, capacity - 6);
  EXPECT_LE(n, capacity);
  EXPECT_EQ(n % GetParam().multiple, 0);
  for (std::size_t i = capacity; i < storage.size(); ++i) EXPECT_EQ(storage[i].color, 0xDEADBEEFu) << i;
}

// These are the 500 pairs that the thick_lines case reads, a request for 3000 vertices. Static
// storage lets its lambda use them without a capture.
const color_vertex many_pairs[1000] = {};

INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlayBounds,
    ::testing::Values(
        bound_case{"circle", [](out v) { return circle(v, 0, 0, 1, white, 1e6f, 0, 1); }, 2},
        bound_case{"circle_fill", [](out v) { return circle_fill(v, 0, 0, 1, white, 1000, 0, 1); }, 3},
        bound_case{"dashed_circle", [](out v) { return dashed_circle(v, 0, 0, 1, white, 1e5f, 0, 1); }, 2},
        bound_case{"ring", [](out v) { return ring(v, 0, 0, 1, 2, white, white, 600, 0); }, 2},
        bound_case{"grid", [](out v) { return grid(v, 0, 0, 1, 1, 1000, 1000, white); }, 2},
        bound_case{"thick_lines", [](out v) { return thick_lines(v, many_pairs, 500, 0.01f); }, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayPixels, MapsTruncateTowardZero) {
  // x maps to 320 + 320 x and y to 240 - 240 y. For x = -1.001 that is -0.32, which truncates to 0
  // where rounding down would give -1.
  const struct {
    int got, want;
  } cases[] = {
      {draw_2d::x_to_pixel(-1), 0},          {draw_2d::x_to_pixel(1), 640},
      {draw_2d::x_to_pixel(0), 320},         {draw_2d::y_to_pixel(1), 0},
      {draw_2d::y_to_pixel(-1), 480},        {draw_2d::x_to_pixel(-1.001f), 0},
      {draw_2d::length_to_pixels_y_down(0.1f), -24}, {draw_2d::length_to_pixels_y(0.1f), 24},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(OverlayPixels, GdiPathsThroughMappedPoints) {
  platform::canvas dc(640, 480);
  // On black, a white pixel can only come from the pen.
  dc.fill(platform::rgb(0, 0, 0));
  dc.select(std::make_shared<platform::pen>(platform::pen_style::solid, 1, platform::rgb(255, 255, 255)));
  dc.select(std::make_shared<platform::brush>(platform::rgb(0, 0, 255)));
  draw_2d::draw_arrow_gdi(0, 0, 0.1f, 0, dc);
  const platform::colorref lit = platform::rgb(255, 255, 255);
  // The canvas's pen may leave a path's very corner pixel out: a corner is lit within a pixel.
  auto lit_near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dc.get_pixel(x + dx, y + dy) == lit) return true;
    return false;
  };
  EXPECT_TRUE(lit_near(320, 240));
  EXPECT_TRUE(lit_near(328, 270));
  EXPECT_TRUE(lit_near(311, 270));
  EXPECT_FALSE(lit_near(330, 240));
  EXPECT_FALSE(lit_near(311, 274));
  EXPECT_EQ(dc.get_pixel(320, 255), platform::rgb(0, 0, 255));  // inside: the brush fills the triangle
  EXPECT_NE(dc.get_pixel(320, 225), lit);  // the arrow points up: nothing above its tip
  dc.fill(platform::rgb(0, 0, 0));
  draw_2d::draw_rect_gdi(-0.5f, -0.5f, 0.5f, 0.5f, dc);
  // The half-unit corners map to x 160 and 480 and to y 360 and 120. The last two points are the
  // middles of the lower and left edges.
  for (auto [x, y] : {std::pair{160, 360}, std::pair{480, 360}, std::pair{480, 120}, std::pair{160, 120},
                      std::pair{320, 360}, std::pair{160, 240}})
    EXPECT_TRUE(lit_near(x, y)) << x << "," << y;
  EXPECT_FALSE(lit_near(320, 240));
  // The search covers x 482 to 484, so the outline may not spread that far beyond its edge at 480.
  EXPECT_FALSE(lit_near(483, 240));
}

}  // namespace
