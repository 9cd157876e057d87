// A coarse hand-drawn outline of the continents and the climate zones that colour them, for the
// generated world map.
#pragma once
#include <cstdint>
#include <vector>

namespace tool {

// Land mask of an equirectangular picture (longitude -180 at the left edge, latitude 90 at the
// top): 1 for land, 0 for water.
std::vector<std::uint8_t> world_land_mask(int width, int height);

struct climate {
  double dry = 0;       // deserts and steppes
  double mountain = 0;  // high ranges
  double ice = 0;       // ice caps
};
climate world_climate(double lon, double lat);

}  // namespace tool
