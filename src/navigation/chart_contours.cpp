// The chart's contours: a 64 x 64 grid of elevations sampled over the view, five levels chosen
// from its depth or height range, and the contour lines traced through its cells by the CONREC
// method (P. Bourke, 1987): each cell is split into four triangles about its centre and each
// level is followed across them. Drawn with their labels by the chart's contour layer.
#include <algorithm>
#include <cstdio>

#include "gui/draw_2d.h"
#include "navigation/nav_format.h"
#include "navigation/nav_math.h"
#include "navigation/naval_map.h"
#include "platform/gfx/device.h"
#include "app/d3d_app.h"
#include "world/scene_proxie.h"

namespace {

// The four levels below the water of a depth chart by how deep its deepest point lies below the
// water (the fifth is the water itself), and the five of a height chart by how high its top is.
struct level_row {
  float beyond;
  float levels[5];
};
constexpr level_row depth_levels[] = {
    {-1000, {-1000, -500, -200, -100, 0}}, {-500, {-500, -200, -100, -50, 0}}, {-200, {-200, -100, -50, -20, 0}},
    {-100, {-100, -50, -20, -10, 0}},      {-50, {-50, -20, -10, -5, 0}},
};
constexpr float shallow_levels[5] = {-20, -10, -5, -2, 0};
constexpr level_row height_levels[] = {
    {5000, {0, 500, 1000, 2000, 5000}}, {2000, {0, 200, 500, 1000, 2000}}, {1000, {0, 100, 200, 500, 1000}},
    {500, {0, 50, 100, 200, 500}},      {200, {0, 20, 50, 100, 200}},
};
constexpr float low_levels[5] = {0, 10, 20, 50, 100};

// CONREC's case of a triangle by the sides of its three vertices (below, on, above the level):
// 0 no line; 1, 2, 3 the side m1-m2, m2-m3, m3-m1; 4, 5, 6 a vertex (m1, m2, m3) to the crossing
// of the opposite side; 7, 8, 9 between the crossings of two sides (m1-m2 and m2-m3, m2-m3 and
// m3-m1, m3-m1 and m1-m2).
constexpr int cases[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};
constexpr int corner_i[4] = {0, 1, 1, 0}, corner_j[4] = {0, 0, 1, 1};

int side_of(float h) { return h > 0 ? 2 : h < 0 ? 0 : 1; }

}  // namespace

void naval_map::build_contours(float x0, float y0, float x1, float y1, float west, float south, float east,
                               float north, bool depth) {
  contour_color = depth ? depth_contour_color : height_contour_color;
  contour_vertex_count = 0;
  std::fill(std::begin(grid_x), std::end(grid_x), 0.0f);
  std::fill(std::begin(grid_y), std::end(grid_y), 0.0f);
  std::fill(std::begin(levels), std::end(levels), 0.0f);
  for (auto& column : grid_values) std::fill(std::begin(column), std::end(column), 0.0f);

  elevation_grid g;
  if (!g_nav_scene.elevations_now(g)) g.outside = g_scene_proxie.outside_depth;
  float low = 0, high = 0;
  ::elevation_range(g, west, south, east, north, low, high);

  const int n = std::clamp(grid_size, 2, grid_capacity);
  const float steps = static_cast<float>(n - 1);
  for (int i = 0; i < n; ++i) {
    grid_x[i] = x0 + (x1 - x0) * static_cast<float>(i) / steps;
    grid_y[i] = y0 + (y1 - y0) * static_cast<float>(i) / steps;
  }

  const float w = g_scene_proxie.water_level;
  const float* chosen = depth ? shallow_levels : low_levels;
  if (depth) {
    for (const level_row& r : depth_levels)
      if (low - w < r.beyond) {
        chosen = r.levels;
        break;
      }
  } else {
    for (const level_row& r : height_levels)
      if (high - w > r.beyond) {
        chosen = r.levels;
        break;
      }
  }
  level_count = 5;
  for (int k = 0; k < level_count; ++k) levels[k] = chosen[k] + w;  // absolute heights

  for (int i = 0; i < n; ++i) std::fill(grid_values[i], grid_values[i] + n, low);
  for (int r = 0; r < n; ++r) {
    const float north_r = south + static_cast<float>(r) * (north - south) / steps;
    for (int i = 0; i < n; ++i) {
      const float east_i = west + static_cast<float>(i) * (east - west) / steps;
      grid_values[i][r] = ::sample_elevation(g, north_r, east_i);
    }
  }
  contour_cells();
}

void naval_map::contour_cells() {
  const int n = std::clamp(grid_size, 2, grid_capacity);
  const int nc = std::clamp(level_count, 1, grid_capacity);
  const float* z = levels;
  float h[5], xh[5], yh[5];
  int sh[5];
  // The point where the side between vertices a and b crosses the level.
  auto cross = [&](int a, int b) {
    return window_point{(h[b] * xh[a] - h[a] * xh[b]) / (h[b] - h[a]), (h[b] * yh[a] - h[a] * yh[b]) / (h[b] - h[a])};
  };
  auto vertex = [&](int a) { return window_point{xh[a], yh[a]}; };
  for (int j = n - 2; j >= 0; --j)
    for (int i = 0; i <= n - 2; ++i) {
      const float d00 = grid_values[i][j], d10 = grid_values[i + 1][j], d11 = grid_values[i + 1][j + 1],
                  d01 = grid_values[i][j + 1];
      const float lowest = std::min(std::min(d00, d10), std::min(d11, d01));
      const float highest = std::max(std::max(d00, d10), std::max(d11, d01));
      if (!(highest >= z[0] && lowest < z[nc - 1])) continue;
      for (int k = 0; k < nc; ++k) {
        // A level at the cell's highest corner draws nothing here.
        if (!(z[k] >= lowest && z[k] < highest)) continue;
        for (int m = 1; m <= 4; ++m) {
          const int ci = i + corner_i[m - 1], cj = j + corner_j[m - 1];
          h[m] = grid_values[ci][cj] - z[k];
          xh[m] = grid_x[ci];
          yh[m] = grid_y[cj];
        }
        h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
        xh[0] = 0.5f * (grid_x[i] + grid_x[i + 1]);
        yh[0] = 0.5f * (grid_y[j] + grid_y[j + 1]);
        for (int m = 0; m <= 4; ++m) sh[m] = side_of(h[m]);
        // The four triangles: a side of the cell and the centre (vertex 0).
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          window_point a, b;
          switch (cases[sh[m1]][sh[m2]][sh[m3]]) {
            case 1: a = vertex(m1), b = vertex(m2); break;
            case 2: a = vertex(m2), b = vertex(m3); break;
            case 3: a = vertex(m3), b = vertex(m1); break;
            case 4: a = vertex(m1), b = cross(m2, m3); break;
            case 5: a = vertex(m2), b = cross(m3, m1); break;
            case 6: a = vertex(m3), b = cross(m1, m2); break;
            case 7: a = cross(m1, m2), b = cross(m2, m3); break;
            case 8: a = cross(m2, m3), b = cross(m3, m1); break;
            case 9: a = cross(m3, m1), b = cross(m1, m2); break;
            default: continue;
          }
          // The list is full: what lies beyond is dropped, and the chart draws what it has.
          if (contour_vertex_count >= contour_limit) continue;
          contour_lines[contour_vertex_count++] = {a.x, a.y, 0, contour_color};
          contour_lines[contour_vertex_count++] = {b.x, b.y, 0, contour_color};
        }
      }
    }
}

void naval_map::draw_contours(draw_2d& d) {
  if (!grid_in_view || !show_contours) return;
  gfx::device* dev = g_app.device.get();
  // The lines were traced for the centre of their build: while the chart has panned since, they
  // move with it, in the window's own axes.
  const mat4 saved = dev ? dev->transform(gfx::ts::world) : mat4::identity();
  if (dev)
    dev->set_transform(gfx::ts::world, mat4::translation(-(centre.east - contour_centre.east) * scale_x,
                                                         -(centre.north - contour_centre.north) * scale_y, 0) *
                                           saved);
  const int count = std::clamp(contour_vertex_count, 0, contour_capacity);
  d.draw_vertices(gfx::primitive::line_list, {contour_lines, static_cast<std::size_t>(count)});

  const int n = std::clamp(grid_size, 2, grid_capacity);
  const int step = std::max(grid_size / 8, 2);
  const float w = g_scene_proxie.water_level;
  d.begin_text(font_small);
  int offset = 0;
  for (int r = 0; r < n; r += step) {
    for (int i = offset; i < n; i += step) {
      const float v = grid_values[i][r];
      if (depth_chart ? w > v : v > w) {
        std::snprintf(text, sizeof text, "%d", nav::saturate_int(depth_chart ? w - v : v));
        d.draw_text_at(grid_x[i], grid_y[r], text, contour_color, 1, 1, font_small);
      }
    }
    offset = (step / 2 + offset) % step;
  }
  d.end_text(font_small);
  if (dev) dev->set_transform(gfx::ts::world, saved);
}
