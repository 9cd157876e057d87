// The bundled scenery: an island with a coast, a bay on its south-east side and a hill, in a
// small latitude and longitude box. Heights are defined in true metres about the box centre and
// sampled on the box's regular degree grid, which the terrain stretches back by 1 / cos(latitude).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct island_box {
  static constexpr const char* name = "kestrel_island";
  static constexpr double south = 35.0, north = 35.125, west = -40.125, east = -40.0;
  static constexpr int rows = 463, cols = 463;  // 0.125 degree / 463 = 30 m cells
};

// The airstrip on the island's eastern shoulder, in true metres as island_height takes them: the
// runway point (its threshold), from which the paved strip runs south for `half_length` metres.
// The program levels the ground `half_length` both ways along it and 100 m to each side at the
// height under the runway point; the generated ground is levelled the same way, so that the strip
// and the terrain agree before and after. Past the paved end the generated ground stays level for
// `overrun` metres more, as an airfield's end safety area: a fast jet landing in a tailwind rolls
// about that far past a 1000 m strip.
struct airstrip {
  static constexpr double x = 2250, z = 400;
  static constexpr double half_length = 1000, half_width = 100, overrun = 300;
  static constexpr double height = 34;  // about the ground there
};

// Height in metres at a point in true metres east (x) and north (z) of the box centre.
double island_height(double x, double z);

// The elevation grid as stored: rows from south to north, each west to east.
std::vector<std::int16_t> island_grid();

// The elevation header text for the grid.
std::string island_header(const std::vector<std::int16_t>& grid);

}  // namespace tool
