// The bundled island's elevation pair, read the way the terrain reads it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_files.h"
#include "world/scene_proxie.h"

namespace content_test {

struct elevations {
  std::string title, format;
  double west = 0, south = 0, east = 0, north = 0;
  int rows = 0, cols = 0;
  double min_elevation = 0, max_elevation = 0;
  std::vector<std::int16_t> grid;

  // Height at a geographic point: the row from the south, the column from the west.
  int at(double lon, double lat) const {
    int r = int((lat - south) / (north - south) * rows), c = int((lon - west) / (east - west) * cols);
    r = std::clamp(r, 0, rows - 1);
    c = std::clamp(c, 0, cols - 1);
    return grid[std::size_t(r) * cols + c];
  }
  bool contains(double lon, double lat) const { return lon > west && lon < east && lat > south && lat < north; }
};

// Reads the header by word position, as the terrain does, and the grid as signed little-endian
// 16-bit values.
inline bool load_elevations(elevations& e) {
  std::vector<std::string> w = words_of(read_text("scenery/kestrel_island/kestrel_island.hdr"));
  if (w.size() < 39) return false;
  e.title = w[2];
  e.format = w[5];
  e.west = std::atof(w[11].c_str());
  e.south = std::atof(w[14].c_str());
  e.east = std::atof(w[17].c_str());
  e.north = std::atof(w[20].c_str());
  e.rows = std::atoi(w[23].c_str());
  e.cols = std::atoi(w[26].c_str());
  e.min_elevation = std::atof(w[32].c_str());
  e.max_elevation = std::atof(w[35].c_str());
  std::vector<std::uint8_t> bin;
  if (!read_bytes("scenery/kestrel_island/kestrel_island.bin", bin)) return false;
  if (bin.size() != std::size_t(e.rows) * std::size_t(e.cols) * 2) return false;
  e.grid.resize(bin.size() / 2);
  for (std::size_t i = 0; i < e.grid.size(); ++i) e.grid[i] = std::int16_t(bin[2 * i] | bin[2 * i + 1] << 8);
  return true;
}

// The world context's ground answered from the island's grid, read once (the airstrip's
// levelled plateau with it).
inline void use_island_ground() {
  static elevations island;
  if (island.grid.empty()) { ASSERT_TRUE(load_elevations(island)); }
  g_scene_proxie.terrain_query = [](float x, float z) {
    float east = 0, north = 0;
    g_scene_proxie.world_to_geo(east, north, x, z);
    return static_cast<float>(island.at(east, north)) - g_scene_proxie.origin_y;
  };
}

}  // namespace content_test
