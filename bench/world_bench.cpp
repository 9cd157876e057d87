// The world context's queries the physics calls many times a frame: the terrain height through
// the context, the wind with gusts, the object height-map sample and a full height-map ray march.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "world/scene_proxie.h"

namespace {

// Cells per side of the benchmark terrain. At a cell size of 30 it spans 1024 * 30 = 30720 units,
// the same span the query points are drawn from.
constexpr int grid = 1024;

// Scattered points over a span, in a fixed order.
std::vector<float> scattered(std::size_t n, std::uint32_t seed, std::uint32_t span) {
  std::vector<float> v(n);
  for (float& x : v) {
    // Unsigned arithmetic wraps at 32 bits, so a given seed repeats the same points on each run.
    // Seed 1 becomes 1015568748, which modulo 30720 gives 26988 as the first point. The span must
    // not be zero.
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed % span);
  }
  return v;
}

void BM_TerrainHeight(benchmark::State& state) {
  auto t = std::make_unique<terrain>();
  t->rows = t->cols = grid;
  t->cell_size = 30;
  t->elevations.reset(new std::int16_t[grid * grid]);
  // Heights run from -100 to 296. A row is not a multiple of 397 long, so the pattern shifts
  // between rows: row 1 starts at 1024 % 397 - 100 = 130.
  for (int k = 0; k < grid * grid; ++k) t->elevations[k] = static_cast<std::int16_t>(k % 397 - 100);
  scene_proxie& w = g_scene_proxie;
  // The hook holds a reference to the local terrain, so it must be cleared before this function
  // returns.
  w.terrain_query = [&t](float x, float z) {
    float h;
    t->height_at(x, z, &h);
    return h;
  };
  const auto xs = scattered(4096, 1, grid * 30), zs = scattered(4096, 2, grid * 30);
  std::size_t k = 0;
  for (auto _ : state) {
    float h;
    w.terrain_height(xs[k], zs[k], h);
    benchmark::DoNotOptimize(h);
    // The mask wraps 4095 back to 0; it works because the point count is a power of two.
    k = (k + 1) & 4095;
  }
  w.terrain_query = nullptr;
}
BENCHMARK(BM_TerrainHeight);

void BM_WindAtBuffets(benchmark::State& state) {
  scene_proxie& w = g_scene_proxie;
  g_app.use_buffet = true;
  w.set_wind(8, 1);
  const auto xs = scattered(4096, 3, 100000), zs = scattered(4096, 4, 100000);
  std::size_t k = 0;
  vec3 v;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.wind_at(v, xs[k], 20, zs[k]));
    k = (k + 1) & 4095;
  }
  g_app.use_buffet = false;
}
BENCHMARK(BM_WindAtBuffets);

struct height_maps {
  std::vector<float> cells[2];
  height_maps() {
    scene_proxie& w = g_scene_proxie;
    for (int m = 0; m < 2; ++m) {
      cells[m].assign(scene_proxie::height_map_size * scene_proxie::height_map_size, 0.0f);
      // The context only borrows this storage, so the vectors must not be resized while it is set.
      w.height_map_buffers[m] = cells[m].data();
      w.height_map_cells[m] = 1;
      w.height_map_centre[m][0] = w.height_map_centre[m][1] = 0;
    }
    // A quay in one corner; the rest is empty.
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) cells[0][r * scene_proxie::height_map_size + c] = 5003;
    w.dense_altitude_active = true;
  }
  // The destructor body runs before the vectors are freed, so the context drops its pointers
  // first.
  ~height_maps() { g_scene_proxie.height_map_buffers[0] = g_scene_proxie.height_map_buffers[1] = nullptr; }
};

void BM_SampleHeightMap(benchmark::State& state) {
  height_maps maps;
  const auto xs = scattered(4096, 5, 500), zs = scattered(4096, 6, 500);
  std::size_t k = 0;
  for (auto _ : state) {
    float h = 0;
    // Subtracting 250 moves the points to -250..249, on both sides of the map centre at 0.
    benchmark::DoNotOptimize(g_scene_proxie.sample_height_map(xs[k] - 250, zs[k] - 250, &h, nullptr));
    k = (k + 1) & 4095;
  }
}
BENCHMARK(BM_SampleHeightMap);

// Over empty cells: all 256 steps are marched.
void BM_RayHitHeightMapsFullMarch(benchmark::State& state) {
  height_maps maps;
  float distance;
  std::uint8_t flag = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_scene_proxie.ray_hit_height_maps({0.6f, 0, -0.8f}, {0, 2, 0}, distance, flag));
  }
}
BENCHMARK(BM_RayHitHeightMapsFullMarch);

}  // namespace
