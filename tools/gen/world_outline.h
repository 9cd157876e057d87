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

// The land mask with ragged coasts, 1 for land, 0 for water; the picture's layout as above.
std::vector<float> world_ragged_land(int width, int height);
// The day colours of the world over that land, RGB bytes top row first.
std::vector<std::uint8_t> world_day_picture(int width, int height);

}  // namespace tool
