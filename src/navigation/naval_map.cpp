// The chart plotter's object: the sampling of the loaded elevation grid and the display modes.
#include "navigation/naval_map.h"

#include <algorithm>
#include <cmath>

#include "gui/gui.h"
#include "world/scene_proxie.h"

namespace {

constexpr double radians_per_degree = 0.017453292519943295;
constexpr int range_samples = 64;  // per axis, about

// A grid the formulas can divide by: two rows and columns at least, and bounds apart.
bool usable(const elevation_grid& g) {
  return g.values && g.rows >= 2 && g.cols >= 2 && g.right > g.left && g.upper > g.lower;
}

float value_at(const elevation_grid& g, int row, int col) {
  return g.values[static_cast<std::ptrdiff_t>(row) * g.cols + col];
}

}  // namespace

float sample_elevation(const elevation_grid& g, float north, float east) {
  if (!usable(g)) return g.outside;
  const double rows = g.rows, cols = g.cols, half = g.cols / 2;
  const double row = rows * (north - g.lower) / (g.upper - g.lower);
  // The columns are even in metres: the longitude span narrows by the cosine about the middle.
  const double col = (cols * (east - g.left) / (g.right - g.left) - half) * std::cos(north * radians_per_degree) + half;
  // On the first or last row or column, or off the grid (or not a number): the outside value.
  if (!(row >= 1 && row < rows - 1 && col >= 1 && col < cols - 1)) return g.outside;
  const int i = static_cast<int>(row), j = static_cast<int>(col);
  const float fr = static_cast<float>(row - i), fc = static_cast<float>(col - j);
  const float g00 = value_at(g, i, j), g01 = value_at(g, i, j + 1), g10 = value_at(g, i + 1, j),
              g11 = value_at(g, i + 1, j + 1);
  // Two triangles split along the cell's diagonal, not a bilinear blend.
  if (fr > fc) return g00 + (g11 - g10) * fc + (g10 - g00) * fr;
  return g00 + (g01 - g00) * fc + (g11 - g01) * fr;
}

void elevation_range(const elevation_grid& g, float west, float south, float east, float north, float& low,
                     float& high) {
  low = naval_map::empty_min;
  high = naval_map::empty_max;
  if (!usable(g) || !std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east) || !std::isfinite(north))
    return;
  // Held to the grid first: a box of any size then converts to rows and columns of the grid.
  west = std::clamp(west, g.left, g.right);
  east = std::clamp(east, g.left, g.right);
  south = std::clamp(south, g.lower, g.upper);
  north = std::clamp(north, g.lower, g.upper);
  const int rows = g.rows, cols = g.cols, half = cols / 2;
  const float height = g.upper - g.lower, width = g.right - g.left;
  const int r0 = static_cast<int>(static_cast<float>(rows) * (south - g.lower) / height);
  const int r1 = static_cast<int>(static_cast<float>(rows) * (north - g.lower) / height);
  const int c0 = static_cast<int>(static_cast<float>(cols) * (west - g.left) / width);
  const int c1 = static_cast<int>(static_cast<float>(cols) * (east - g.left) / width);
  const int k0 = static_cast<int>(static_cast<float>(c0 - half) * std::cos(south * static_cast<float>(radians_per_degree)) +
                                  static_cast<float>(half));
  const int k1 = static_cast<int>(static_cast<float>(c1 - half) * std::cos(north * static_cast<float>(radians_per_degree)) +
                                  static_cast<float>(half));
  const int column_step = std::max((k1 - k0) / range_samples, 1), row_step = std::max((r1 - r0) / range_samples, 1);
  for (int r = r0; r < r1; r += row_step) {
    if (r <= 0 || r >= rows) continue;
    for (int k = k0; k < k1; k += column_step) {
      if (k <= 0 || k >= cols) continue;
      const float v = value_at(g, r, k);
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
}

float naval_map::sample_elevation(float north, float east) const {
  elevation_grid g;
  // Without a grid the world is the sea bed at its outside depth.
  if (!g_nav_scene.elevations_now(g)) g = {nullptr, 0, 0, 0, 0, 0, 0, g_scene_proxie.outside_depth};
  return ::sample_elevation(g, north, east);
}

void naval_map::elevation_range(float west, float south, float east, float north, float& low, float& high) const {
  elevation_grid g;
  g_nav_scene.elevations_now(g);
  ::elevation_range(g, west, south, east, north, low, high);
}

gui_rect* naval_map::rect(int slot) const {
  if (!window || slot < 0 || slot >= chart_slot_count) return nullptr;
  return static_cast<gui_rect*>(window->slots[static_cast<std::size_t>(slot)]);
}

window_point naval_map::pad_cursor() const {
  const gui_rect* pad = rect(slot_chart_pad);
  return pad ? window_point{pad->offset_x, pad->offset_y} : window_point{pad_half.w, pad_half.h};
}

geo_point naval_map::cursor_point() const {
  const window_point c = pad_cursor();
  return pad_to_geo(c.x, c.y);
}

void naval_map::set_pad_cursor(window_point p) const {
  if (gui_rect* pad = rect(slot_chart_pad)) {
    pad->offset_x = p.x;
    pad->offset_y = p.y;
  }
}

void naval_map::set_mode(chart_mode m) {
  mode_3d = m == chart_mode::marine_3d;
  depth_chart = m == chart_mode::marine || m == chart_mode::with_objects || m == chart_mode::marine_3d;
  objects_only_picture = m == chart_mode::marine || m == chart_mode::topographic || m == chart_mode::with_objects;
  show_objects = m == chart_mode::with_objects;
  show_picture = show_contours = true;
}

chart_mode naval_map::mode() const {
  if (mode_3d) return chart_mode::marine_3d;
  if (show_objects) return chart_mode::with_objects;
  if (!objects_only_picture) return chart_mode::photographic;
  return depth_chart ? chart_mode::marine : chart_mode::topographic;
}
