#include "island.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tool_support.h"

namespace tool {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double metres_per_degree = 111120.0;

// How far inside the coast a point lies: 0 on the coast, about 1 at the island's middle,
// negative at sea. `bay` tells how deep inside the bay's basin and mouth the point is (0..1).
double landness(double x, double z, double& bay) {
  const double turn = 20.0 * pi / 180.0;
  double u = x * std::cos(turn) + z * std::sin(turn), v = -x * std::sin(turn) + z * std::cos(turn);
  double r = std::sqrt((u / 3700.0) * (u / 3700.0) + (v / 2800.0) * (v / 2800.0));
  double l = 1.0 - r + 0.11 * fbm(x / 1400.0 + 7.3, z / 1400.0 + 2.1, 6, 0, 5001);
  // The bay: a round basin on the south-east side and the channel that opens it to the sea.
  double bx = x - 1000, bz = z + 1850;
  double basin = 1.0 - std::sqrt(bx * bx + bz * bz) / 850.0;
  double cx = x - 1300, cz = z + 2650;
  double mouth = 1.0 - std::sqrt(cx * cx * 0.8 + cz * cz * 0.35) / 720.0;
  bay = std::max(smoothstep(-0.2, 0.35, basin), smoothstep(-0.2, 0.4, mouth));
  return l;
}
}  // namespace

double island_height(double x, double z) {
  double bay = 0;
  double open = landness(x, z, bay);
  double l = open - 0.6 * bay;
  if (l <= 0) {
    // Sea floor: deepening to 220 m offshore; the bay keeps a sheltered floor of 6 to 16 m.
    double offshore = 3.0 + 420.0 * std::pow(std::max(0.0, -open), 1.15);
    double in_bay = 4.0 + 12.0 * smoothstep(0.0, 0.25, -l);
    double d = open > 0 ? in_bay : std::min(std::max(offshore, in_bay * bay), 220.0);
    return -d + 1.5 * fbm(x / 300.0, z / 300.0, 2, 0, 5002);
  }
  double h = 0.5 + 200.0 * std::min(l, 0.03);  // beaches rise gently to about 6.5 m
  if (l > 0.03) h += 150.0 * std::pow(l - 0.03, 1.6) + 20.0 * fbm(x / 500.0, z / 500.0, 4, 0, 5003) * smoothstep(0.03, 0.15, l);
  // The hill, roughened with ridges, west of the middle.
  double hx = x + 700, hz = z - 450;
  double d = std::sqrt(hx * hx + hz * hz);
  double hill = 500.0 * std::exp(-std::pow(d / 1000.0, 1.7));
  hill *= 0.8 + 0.4 * ridged(x / 700.0, z / 700.0, 4, 0, 5004);
  h += hill * smoothstep(0.0, 0.15, l);
  // Cliffs along the north-west shore.
  double north = smoothstep(200.0, 1400.0, z) * smoothstep(600.0, -1800.0, x);
  h += 70.0 * north * smoothstep(0.005, 0.035, l);
  // The airstrip, levelled as the program levels it, blending into the slopes over 150 m.
  const double along = z < airstrip::z ? airstrip::z - z - airstrip::half_length - airstrip::overrun
                                         : z - airstrip::z - airstrip::half_length;
  const double across = std::fabs(x - airstrip::x) - airstrip::half_width;
  const double outside = std::max({along, across, 0.0});
  return h + (airstrip::height - h) * (1.0 - smoothstep(0.0, 150.0, outside));
}

std::vector<std::int16_t> island_grid() {
  using B = island_box;
  const double cell = (B::north - B::south) * metres_per_degree / B::rows;
  std::vector<std::int16_t> grid(std::size_t(B::rows) * B::cols);
  for (int i = 0; i < B::rows; ++i) {
    double lat = B::south + i * (B::north - B::south) / B::rows;
    double k = std::cos(lat * pi / 180.0);
    double z = (i - B::rows / 2.0) * cell;
    for (int j = 0; j < B::cols; ++j) {
      double x = (j - B::cols / 2.0) * cell * k;
      double h = std::round(island_height(x, z));
      grid[std::size_t(i) * B::cols + std::size_t(j)] = std::int16_t(std::clamp(h, -9000.0, 9000.0));
    }
  }
  return grid;
}

std::string island_header(const std::vector<std::int16_t>& grid) {
  using B = island_box;
  int lo = 0, hi = 0;
  if (!grid.empty()) {
    lo = *std::min_element(grid.begin(), grid.end());
    hi = *std::max_element(grid.begin(), grid.end());
  }
  // Word positions matter to the reader: every value is the third word of its line, and the
  // title is one word. "has_depth" says that the grid carries its own sea floor.
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "file_title = kestrel_island_has_depth\n"
                "data_format = int16\n"
                "map_projection = Lat/Lon\n"
                "left_map_x = %.6f\n"
                "lower_map_y = %.6f\n"
                "right_map_x = %.6f\n"
                "upper_map_y = %.6f\n"
                "number_of_rows = %d\n"
                "number_of_columns = %d\n"
                "elev_m_unit = meters\n"
                "elev_m_minimum = %d\n"
                "elev_m_maximum = %d\n"
                "elev_m_missing_flag = -32768\n",
                B::west, B::south, B::east, B::north, B::rows, B::cols, lo, hi);
  return buf;
}

}  // namespace tool
