// The terrain's most called query, the height under a point, on a 1024 x 1024 grid, and the
// level-of-detail update of the whole tile grid (re-step, refill, stitch) on a record device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

namespace {

constexpr int grid = 1024;

void fill_grid(terrain& t) {
  t.rows = t.cols = grid;
  t.cell_size = 30;
  t.elevations.reset(new std::int16_t[grid * grid]);
  t.texture_map.reset(new std::uint8_t[grid * grid]);
  for (int r = 0; r < grid; ++r) {
    for (int c = 0; c < grid; ++c) {
      t.elevations[r * grid + c] = static_cast<std::int16_t>((r * 37 + c * 91) % 400 - 100);
      t.texture_map[r * grid + c] = static_cast<std::uint8_t>((r + c) % 16);
    }
  }
}

void BM_HeightAt(benchmark::State& state) {
  auto t = std::make_unique<terrain>();
  fill_grid(*t);
  // Points spread over the grid, visited in a fixed scattered order.
  std::vector<float> xs(4096), zs(4096);
  std::uint32_t seed = 12345;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    seed = seed * 1664525u + 1013904223u;
    xs[k] = static_cast<float>(seed % (grid * 30));
    seed = seed * 1664525u + 1013904223u;
    zs[k] = static_cast<float>(seed % (grid * 30));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    float h;
    t->height_at(xs[k], zs[k], &h);
    benchmark::DoNotOptimize(h);
    k = (k + 1) & (xs.size() - 1);
  }
}
BENCHMARK(BM_HeightAt);

void BM_UpdateLevelOfDetail(benchmark::State& state) {
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = p.back_buffer_height = 64;
  if (!adapter || adapter->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  auto t = std::make_unique<terrain>();
  fill_grid(*t);
  t->build_tile_grid();
  // The grid's middle under the near grid's centre.
  g_scene_proxie.origin_x = g_scene_proxie.origin_z = 512 * 30;
  for (auto _ : state) t->update_level_of_detail();
  t.reset();
  g_app.device.reset();
}
BENCHMARK(BM_UpdateLevelOfDetail)->Unit(benchmark::kMillisecond);

}  // namespace
