// The anchor grid over a full generated-object table: the whole rebuild round the camera, and the
// column of cells re-placed after the camera moved one cell east (or back west).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

constexpr int instance_total = 1048576;
constexpr std::uint32_t area = 400000;  // metres each way: a few thousand instances fall in the grid

std::unique_ptr<scene> filled_scene() {
  auto s = std::make_unique<scene>();
  g_scene_proxie.clock_source = [] { return std::int32_t{0}; };
  g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
  s->reset_frame_lists(true);
  s->main_camera.set_position(0, 0, 0);
  s->model_names[0] = "[Light] lamp";
  s->model_params[0] = {0, 50, 255, 255, 200, 1};
  s->model_count = 1;
  std::uint32_t seed = 7;
  for (int m = 0; m < instance_total; ++m) {
    instance_record& r = s->instances[static_cast<std::size_t>(m)];
    seed = seed * 1664525u + 1013904223u;
    r.east = static_cast<float>(seed % area) - area / 2.0f;
    seed = seed * 1664525u + 1013904223u;
    r.north = static_cast<float>(seed % area) - area / 2.0f;
    s->instance_types[static_cast<std::size_t>(m)] = 0;
  }
  s->instance_count = s->file_instance_count = instance_total;
  return s;
}

void BM_rebuild_object_grid(benchmark::State& state) {
  auto s = filled_scene();
  for (auto _ : state) s->update_object_instances(true);
  state.counters["cells"] = s->num_anchors * s->num_anchors;
  s->clear(true);
}
BENCHMARK(BM_rebuild_object_grid)->Unit(benchmark::kMillisecond);

void BM_replace_grid_column(benchmark::State& state) {
  auto s = filled_scene();
  s->update_object_instances(true);
  float x = 0;
  for (auto _ : state) {
    // One cell east each time wraps exactly one column; near the end of the objects the grid
    // starts again in the west, untimed.
    x += s->size_anchor;
    if (x > area / 2.0f - 20000) {
      state.PauseTiming();
      x = -(area / 2.0f - 20000);
      s->main_camera.set_position(x, 0, 0);
      s->update_object_instances(true);
      x += s->size_anchor;
      state.ResumeTiming();
    }
    s->main_camera.set_position(x, 0, 0);
    s->update_object_instances(false);
  }
  state.counters["cells"] = s->num_anchors;
  s->clear(true);
}
BENCHMARK(BM_replace_grid_column)->Unit(benchmark::kMillisecond);

}  // namespace
