// The drawing table's polygon, as an instrument plug-in calls it: the inside is the pixel centres
// the corners enclose by the alternate rule, whatever the shape (a self-crossing star, a notched
// outline), the outline is drawn over it, and corners far outside or beyond the table's count
// draw what falls on the picture and no more.
#include "panels/plugin_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace plugin_canvas_test {

constexpr int size = 48;
constexpr std::uint32_t black = 0xFF000000, blue = 0xFF0000FF, red = 0xFFFF0000;
constexpr std::uint32_t blue_bgr = 0x00FF0000, red_bgr = 0x000000FF;  // the table's 0x00BBGGRR

std::uint32_t at(const platform::canvas& c, int x, int y) { return c.pixels()[y * c.width() + x]; }

// Whether a point lies inside the corners (x, y pairs) by the alternate rule, and its distance to
// the nearest edge.
bool inside(const std::vector<std::int32_t>& xy, double x, double y, double& nearest) {
  bool in = false;
  nearest = 1e9;
  const std::size_t n = xy.size() / 2;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double x0 = xy[2 * j], y0 = xy[2 * j + 1], x1 = xy[2 * i], y1 = xy[2 * i + 1];
    if ((y0 > y) != (y1 > y) && x < x0 + (y - y0) * (x1 - x0) / (y1 - y0)) in = !in;
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)));
  }
  return in;
}

struct shape {
  const char* name;
  std::vector<std::int32_t> xy;
};
void PrintTo(const shape& s, std::ostream* os) { *os << s.name; }

class PluginCanvasPolygon : public ::testing::TestWithParam<shape> {};

// Every pixel whose centre is clear of the edges by half a pixel is filled exactly when the test's
// own alternate-rule check puts it inside: a star's middle stays empty, a notch stays out.
TEST_P(PluginCanvasPolygon, FillsThePixelCentresInsideByTheAlternateRule) {
  const shape& s = GetParam();
  platform::canvas target(size, size);
  plugin_canvas canvas(target);
  const quelmar_canvas& table = *canvas.table();
  table.fill(table.context, 0);
  table.polygon(table.context, s.xy.data(), static_cast<std::int32_t>(s.xy.size() / 2), 0, 0, blue_bgr);
  int filled = 0;
  std::string wrong;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double nearest = 0;
      const bool in = inside(s.xy, x + 0.5, y + 0.5, nearest);
      if (nearest < 0.5) continue;
      const std::uint32_t c = at(target, x, y);
      if (c != (in ? blue : black)) wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      filled += in ? 1 : 0;
    }
  EXPECT_EQ(wrong, "");
  EXPECT_GT(filled, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PluginCanvasPolygon,
    ::testing::Values(shape{"Star", {24, 2, 37, 44, 3, 17, 45, 17, 11, 44}},
                      shape{"Notched", {4, 4, 44, 4, 44, 44, 30, 44, 24, 14, 18, 44, 4, 44}},
                      shape{"Slanted", {5, 10, 40, 3, 43, 30, 9, 41}}),
    [](const ::testing::TestParamInfo<shape>& i) { return std::string(i.param.name); });

// The outline goes over the fill, along the edges from the last corner round; a shape crossing far
// outside the picture, or given more corners than the table takes, fills what lies on it.
TEST(PluginCanvas, APolygonsOutlineLiesOverItsFillAndFarCornersAreCut) {
  platform::canvas target(size, size);
  plugin_canvas canvas(target);
  const quelmar_canvas& table = *canvas.table();
  table.fill(table.context, 0);
  const std::int32_t square[] = {10, 10, 30, 10, 30, 30, 10, 30};
  table.polygon(table.context, square, 4, red_bgr, 1, blue_bgr);
  EXPECT_EQ(at(target, 20, 20), blue);
  EXPECT_EQ(at(target, 20, 10), red) << "top edge";
  EXPECT_EQ(at(target, 10, 20), red) << "left edge, from the last corner";
  EXPECT_EQ(at(target, 35, 20), black);

  // A hollow polygon leaves the inside alone.
  table.fill(table.context, 0);
  table.polygon(table.context, square, 4, red_bgr, 1, QUELMAR_HOLLOW);
  EXPECT_EQ(at(target, 20, 20), black);
  EXPECT_EQ(at(target, 20, 10), red);

  // A triangle reaching a million pixels away covers the picture's left half.
  table.fill(table.context, 0);
  const std::int32_t far[] = {24, -1000000, 24, 1000000, -1000000, 24};
  table.polygon(table.context, far, 3, 0, 0, blue_bgr);
  EXPECT_EQ(at(target, 12, 24), blue);
  EXPECT_EQ(at(target, 36, 24), black);

  // Past the table's count the corners are not read: the first QUELMAR_MAX_POLYGON make the shape.
  table.fill(table.context, 0);
  std::vector<std::int32_t> many;
  for (int i = 0; i < QUELMAR_MAX_POLYGON; ++i) {
    const double a = 2 * 3.14159265358979 * i / QUELMAR_MAX_POLYGON;
    many.push_back(static_cast<std::int32_t>(std::lround(24 + 10 * std::cos(a))));
    many.push_back(static_cast<std::int32_t>(std::lround(24 + 10 * std::sin(a))));
  }
  many.resize(many.size() + 2000, 47);  // corners beyond the count, at the far corner
  table.polygon(table.context, many.data(), static_cast<std::int32_t>(many.size() / 2), 0, 0, blue_bgr);
  EXPECT_EQ(at(target, 24, 24), blue);
  EXPECT_EQ(at(target, 40, 40), black) << "the corners beyond the count are left out";
}

}  // namespace plugin_canvas_test
