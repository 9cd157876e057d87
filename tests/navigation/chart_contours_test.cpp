// The chart's contours: the five levels by the depth or the height the view holds, contour lines
// that an independent check finds on the cells' edges and diagonals at their levels, no line
// where a level only touches a cell's highest corner, and a full list that the chart still draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "navigation/naval_map.h"
#include "support/chart_fixture.h"
#include "world/scene_proxie.h"

namespace {

class ChartContours : public chart_test {
 protected:
  // A 20 x 20 grid over a small box near 35 north, every value v.
  void flat_grid(float v) {
    set_grid(20, 20, -40.1f, -40.0f, 35.0f, 35.1f, std::vector<std::int16_t>(400, static_cast<std::int16_t>(v)));
  }
  void build(naval_map& m, bool depth) {
    m.build_contours(-0.78f, -0.78f, 0.4f, 0.78f, grid.left, grid.lower, grid.right, grid.upper, depth);
  }
};

TEST_F(ChartContours, LevelsFollowTheDeepestOrHighestPointAboveTheWater) {
  const float w = 2;  // the tide is in: every level is above the datum by as much
  g_scene_proxie.water_level = w;
  const struct {
    const char* what;
    bool depth;
    float value;  // of the whole grid, relative to the water
    std::array<float, 5> levels;
  } cases[] = {
      {"deep ocean", true, -1500, {-1000, -500, -200, -100, 0}},
      {"exactly 1000 down", true, -1000, {-500, -200, -100, -50, 0}},
      {"600 down", true, -600, {-500, -200, -100, -50, 0}},
      {"300 down", true, -300, {-200, -100, -50, -20, 0}},
      {"150 down", true, -150, {-100, -50, -20, -10, 0}},
      {"60 down", true, -60, {-50, -20, -10, -5, 0}},
      {"shallows", true, -30, {-20, -10, -5, -2, 0}},
      {"mountains", false, 6000, {0, 500, 1000, 2000, 5000}},
      {"exactly 5000 up", false, 5000, {0, 200, 500, 1000, 2000}},
      {"1500 up", false, 1500, {0, 100, 200, 500, 1000}},
      {"600 up", false, 600, {0, 50, 100, 200, 500}},
      {"300 up", false, 300, {0, 20, 50, 100, 200}},
      {"low land", false, 50, {0, 10, 20, 50, 100}},
  };
  auto m = make_chart({-40.05f, 35.05f}, 3000);
  for (const auto& c : cases) {
    flat_grid(c.value + w);
    build(*m, c.depth);
    EXPECT_EQ(m->level_count, 5) << c.what;
    EXPECT_EQ(m->contour_color, c.depth ? 0xFF008080u : 0xFFFFFFC0u) << c.what;
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(m->levels[k], c.levels[static_cast<std::size_t>(k)] + w) << c.what << " " << k;
  }
  // A view off the grid has an empty range: the shallows' levels, and the low land's.
  flat_grid(-3000);
  m->build_contours(-0.78f, -0.78f, 0.4f, 0.78f, 10, 10, 11, 11, true);
  EXPECT_FLOAT_EQ(m->levels[0], -20 + w);
  m->build_contours(-0.78f, -0.78f, 0.4f, 0.78f, 10, 10, 11, 11, false);
  EXPECT_FLOAT_EQ(m->levels[4], 100 + w);
}

// Where a contour end lies in its cell: on an edge or on a line from a corner to the centre, at a
// place whose interpolated value is one of the levels.
bool on_level_in_cell(const naval_map& m, int i, int j, float x, float y) {
  const float eps = 1e-4f;
  const float x0 = m.grid_x[i], x1 = m.grid_x[i + 1], y0 = m.grid_y[j], y1 = m.grid_y[j + 1];
  const float v00 = m.grid_values[i][j], v10 = m.grid_values[i + 1][j], v01 = m.grid_values[i][j + 1],
              v11 = m.grid_values[i + 1][j + 1];
  std::vector<float> values;
  auto along = [](float a, float b, float t) { return a + (b - a) * t; };
  if (std::fabs(x - x0) < eps) values.push_back(along(v00, v01, (y - y0) / (y1 - y0)));
  if (std::fabs(x - x1) < eps) values.push_back(along(v10, v11, (y - y0) / (y1 - y0)));
  if (std::fabs(y - y0) < eps) values.push_back(along(v00, v10, (x - x0) / (x1 - x0)));
  if (std::fabs(y - y1) < eps) values.push_back(along(v01, v11, (x - x0) / (x1 - x0)));
  const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1), centre = 0.25f * (v00 + v10 + v01 + v11);
  const struct {
    float x, y, v;
  } corners[] = {{x0, y0, v00}, {x1, y0, v10}, {x1, y1, v11}, {x0, y1, v01}};
  for (const auto& c : corners) {
    // On the segment from the corner to the centre?
    const float dx = cx - c.x, dy = cy - c.y;
    const float t = ((x - c.x) * dx + (y - c.y) * dy) / (dx * dx + dy * dy);
    if (t < -eps || t > 1 + eps) continue;
    if (std::hypot(c.x + t * dx - x, c.y + t * dy - y) < eps) values.push_back(along(c.v, centre, t));
  }
  // The grid's steepest step is 90 m a cell: a ten-thousandth of a unit off the line is 0.5 m.
  for (float v : values)
    for (int k = 0; k < m.level_count; ++k)
      if (std::fabs(v - m.levels[k]) < 0.5f) return true;
  return false;
}

// Whether a contour end lies in a cell it touches on an edge or on a line from a corner to the
// centre, at a place whose interpolated value is one of the levels.
bool on_level(const naval_map& m, float x, float y) {
  const float eps = 1e-4f;
  for (int i = 0; i + 1 < m.grid_size; ++i) {
    if (x < m.grid_x[i] - eps || x > m.grid_x[i + 1] + eps) continue;
    for (int j = 0; j + 1 < m.grid_size; ++j) {
      if (y < m.grid_y[j] - eps || y > m.grid_y[j + 1] + eps) continue;
      if (on_level_in_cell(m, i, j, x, y)) return true;
    }
  }
  return false;
}

TEST_F(ChartContours, EverySegmentEndLiesOnACellEdgeOrDiagonalAtItsLevel) {
  // A hill rising to 180 m and a hole going 70 m down, on a 40 x 40 grid.
  std::vector<std::int16_t> v(1600);
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 40; ++c) {
      const float hill = 180 * std::exp(-((r - 25) * (r - 25) + (c - 12) * (c - 12)) / 40.0f);
      const float hole = -70 * std::exp(-((r - 10) * (r - 10) + (c - 28) * (c - 28)) / 30.0f);
      v[static_cast<std::size_t>(r * 40 + c)] = static_cast<std::int16_t>(std::lround(hill + hole));
    }
  set_grid(40, 40, -40.1f, -40.0f, 35.0f, 35.1f, v);
  auto m = make_chart({-40.05f, 35.05f}, 3000);
  for (bool depth : {true, false}) {
    build(*m, depth);
    ASSERT_GT(m->contour_vertex_count, 40) << depth;
    ASSERT_EQ(m->contour_vertex_count % 2, 0);
    int off = 0;
    for (int p = 0; p < m->contour_vertex_count; ++p) {
      const color_vertex& e = m->contour_lines[p];
      EXPECT_EQ(e.color, m->contour_color);
      if (!on_level(*m, e.x, e.y) && ++off <= 5) ADD_FAILURE() << "end " << p << " at " << e.x << ", " << e.y;
    }
    EXPECT_EQ(off, 0) << (depth ? "depth chart" : "height chart");
  }
}

TEST_F(ChartContours, ALevelAtACellsHighestCornerDrawsNoLine) {
  auto m = make_chart({0, 0}, 1);
  m->grid_size = 2;
  m->grid_x[0] = m->grid_y[0] = 0;
  m->grid_x[1] = m->grid_y[1] = 1;
  m->grid_values[0][0] = m->grid_values[1][0] = m->grid_values[0][1] = 0;
  m->grid_values[1][1] = 10;
  const struct {
    float level;
    bool line;
  } cases[] = {{10, false}, {12, false}, {5, true}, {9.9f, true}};
  for (const auto& c : cases) {
    m->level_count = 1;
    m->levels[0] = c.level;
    m->contour_vertex_count = 0;
    m->contour_cells();
    EXPECT_EQ(m->contour_vertex_count > 0, c.line) << c.level;
  }
}

TEST_F(ChartContours, AFullListStopsAtItsLimitAndTheChartStillDraws) {
  auto m = make_chart({0, 0}, 1);
  // Every cell a checkerboard square crossing all five levels: far more lines than the list holds.
  for (int i = 0; i < 64; ++i) {
    m->grid_x[i] = m->grid_y[i] = -0.78f + 1.56f * static_cast<float>(i) / 63;
    for (int r = 0; r < 64; ++r) m->grid_values[i][r] = (i + r) % 2 ? 100.0f : -100.0f;
  }
  for (int k = 0; k < 5; ++k) m->levels[k] = -50.0f + 25.0f * static_cast<float>(k);
  m->contour_color = 0xFF008080;
  m->contour_cells();
  EXPECT_EQ(m->contour_vertex_count, naval_map::contour_limit);
  // Every pair is a whole segment of the list's colour, none beyond the limit written.
  EXPECT_EQ(m->contour_lines[naval_map::contour_limit].color, 0u);

  overlay_record drawn;
  m->grid_in_view = m->show_contours = true;
  m->draw_contours(g_draw_2d);
  std::size_t listed = 0;
  for (const drawn_shape& s : drawn.shapes)
    if (s.type == gfx::primitive::line_list) listed = std::max(listed, s.vertices.size());
  EXPECT_EQ(listed, static_cast<std::size_t>(naval_map::contour_limit));
  EXPECT_FALSE(drawn.texts.empty()) << "the labels are drawn over them";
}

}  // namespace
