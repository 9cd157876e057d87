// The scenery designer's vertex window on a GL device: a forced fill of the 400 x 400 window
// with its upload (goal 8 ms), one step of a size-8 brush with its upload (1 ms), a store-back
// at four cells per vertex (5 ms); and one smoothing pass over a 4096 x 4096 grid (150 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "bench_support.h"
#include "design/designer_state.h"

namespace {

constexpr float down = -1.5707964f;

// A grid of hills and sea, `side` cells square, held in a new record.
std::unique_ptr<designer_state> hilly(int side) {
  auto d = std::make_unique<designer_state>();
  d->rows = d->columns = side;
  d->lower_map_y = 0;
  d->upper_map_y = static_cast<float>(side) * 30 / 111120;
  d->elevations.reset(new std::int16_t[static_cast<std::size_t>(side) * static_cast<std::size_t>(side)]);
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      d->elevations[static_cast<std::size_t>(r) * side + c] =
          static_cast<std::int16_t>(300 * std::sin(r * 0.01) * std::cos(c * 0.013) - 50);
  designer_update_height_range(*d);
  designer_build_palettes(*d);
  return d;
}

// A window with its buffers on the device, over the middle of a 2048-cell grid.
std::unique_ptr<designer_state> window_on(bench::gl_device& gl) {
  g_app.device = std::move(gl.dev);
  auto grid = hilly(2048);
  auto d = std::make_unique<designer_state>();
  designer_create_window_buffers(*d);
  d->rows = grid->rows;
  d->columns = grid->columns;
  d->lower_map_y = grid->lower_map_y;
  d->upper_map_y = grid->upper_map_y;
  d->elevations = std::move(grid->elevations);
  designer_update_height_range(*d);
  designer_build_palettes(*d);
  return d;
}

void BM_ForcedFillWithUpload(benchmark::State& state) {
  bench::gl_device gl(state, 64);
  if (!gl) return;
  auto d = window_on(gl);
  for (auto _ : state) {
    designer_fill_window(*d, 1024, 1024, 1, -0.5f, 0.3f, true);
    designer_upload_window(*d);
  }
  d.reset();
  gl.dev = std::move(g_app.device);
}
BENCHMARK(BM_ForcedFillWithUpload)->Unit(benchmark::kMillisecond);

void BM_BrushStepWithUpload(benchmark::State& state) {
  bench::gl_device gl(state, 64);
  if (!gl) return;
  auto d = window_on(gl);
  designer_fill_window(*d, 1024, 1024, 1, down, 0, true);
  designer_place_camera(*d, down, 0, 10);
  designer_upload_window(*d);
  for (auto _ : state) {
    designer_brush_elevation(*d, 32, 32, 4, 8, 0);
    designer_upload_window(*d);
  }
  d.reset();
  gl.dev = std::move(g_app.device);
}
BENCHMARK(BM_BrushStepWithUpload)->Unit(benchmark::kMicrosecond);

void BM_StoreBackAtStepFour(benchmark::State& state) {
  bench::gl_device gl(state, 64);
  if (!gl) return;
  auto d = window_on(gl);
  designer_fill_window(*d, 1024, 1024, 4, down, 0, true);
  int k = 0;
  for (auto _ : state) {
    // A stroke's worth of changed vertices, different each time.
    for (int i = 0; i < 64; ++i)
      d->vertices[static_cast<std::size_t>((100 + (k + i) % 200) * d->vertex_columns + 150 + i)].y += d->vertical_scale;
    designer_store_window_heights(*d);
    ++k;
  }
  d.reset();
  gl.dev = std::move(g_app.device);
}
BENCHMARK(BM_StoreBackAtStepFour)->Unit(benchmark::kMillisecond);

void BM_SmoothLand4096(benchmark::State& state) {
  auto d = hilly(4096);
  for (auto _ : state) designer_smooth_land(*d);
}
BENCHMARK(BM_SmoothLand4096)->Unit(benchmark::kMillisecond);

}  // namespace
