/*
 * Fills a terrain's arrays directly, row by row (cell r, c at r * n + c), and gives its land
 * volumes one colour.
 */
#include "support/terrain_grid.h"

#include "environment/terrain.h"
#include "support/gl_fixture.h"

void set_test_grid(terrain& t, int n, float cell, const std::function<int(int row, int col)>& height) {
  t.rows = t.cols = n;
  t.cell_size = cell;
  // Left uninitialised because the loop below writes each cell; texture_map gets its zeros from
  // the ().
  t.elevations.reset(new std::int16_t[static_cast<std::size_t>(n) * n]);
  t.texture_map.reset(new std::uint8_t[static_cast<std::size_t>(n) * n]());
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) t.elevations[r * n + c] = static_cast<std::int16_t>(height(r, c));
}

void set_solid_land(terrain& t, std::uint32_t argb) {
  for (auto& v : t.texture_volumes) v = solid_volume_texture(argb);
  t.dense_volume = solid_volume_texture(argb);
}
