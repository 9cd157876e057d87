// The anchor grid over a full generated-object table: the whole rebuild round the camera, and the
// column of cells re-placed after the camera moved one cell east (or back west); the frame update
// and the render of the ground view with full lists; the redraw of the object height maps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_support.h"
#include "scene_lattice.h"
#include "scene/scene.h"
#include "platform/gfx/device.h"
#include "app/d3d_app.h"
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

// One frame update with full lists, the clock advancing 20 ms a frame (so the effects are
// re-sorted every tenth frame).
void BM_frame_move_full_lists(benchmark::State& state) {
  bench::full_lists f;
  for (auto _ : state) {
    f.now += 20;
    f.s->frame_move();
  }
  state.counters["instances"] = f.built;
  state.counters["effects"] = f.s->effects->child_count;
}
BENCHMARK(BM_frame_move_full_lists)->Unit(benchmark::kMicrosecond);

// One render of the normal ground-view frame with full lists on the record device: the CPU side
// of culling the lists and setting the device states (the log is emptied between frames, untimed).
void BM_render_full_lists(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get());
  {
    bench::full_lists f;
    g_scene_proxie.camera_above_water = true;
    for (auto _ : state) {
      f.s->render();
      state.PauseTiming();
      if (log) log->clear_log();
      state.ResumeTiming();
    }
    int in_view = 0;
    for (frame* i : f.s->instance_frames)
      if (i && i->in_view) ++in_view;
    state.counters["instances"] = f.built;
    state.counters["in_view"] = in_view;
  }
  g_app.device.reset();
}
BENCHMARK(BM_render_full_lists)->Unit(benchmark::kMicrosecond);

// One redraw of both object height maps with their read-back, on the GL back end, with 10,000
// placed boxes (a shared mesh) in the anchor cells around the camera. Needs an X display.
void height_map_pass(benchmark::State& state) {
  bench::gl_device gl(state, 256);
  if (!gl) return;
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelmar_height_map_bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  {
    // A 4 m box, 12 m high.
    std::ofstream box("bench_box.x");
    box << bench::box_x_text;
  }
  std::unique_ptr<gfx::device> saved_device = std::move(g_app.device);
  g_app.device = std::move(gl.dev);
  scene_proxie& w = g_scene_proxie;
  w.load_effects();
  w.create_render_targets();
  {
    constexpr int placed = 10000;
    auto s = std::make_unique<scene>();
    w.clock_source = [] { return std::int32_t{0}; };
    w.origin_x = w.origin_y = w.origin_z = 0;
    s->reset_frame_lists(true);
    s->main_camera.set_position(0, 10, 0);
    g_app.below_high_alt = g_app.below_objects_alt = true;
    s->model_names[0] = "bench_box.x";
    s->model_params[0] = {0, 0, 1, 1, 1, 1};
    s->model_count = 1;
    // A 100 x 100 lattice over the middle of the grid, off every cell border.
    const float side = 0.9f * s->size_anchor * static_cast<float>(s->num_anchors);
    for (int m = 0; m < placed; ++m) {
      instance_record& r = s->instances[static_cast<std::size_t>(m)];
      r.east = (static_cast<float>(m % 100) + 0.5f) * side / 100 - side / 2;
      r.north = (static_cast<float>(m / 100) + 0.5f) * side / 100 - side / 2;
      r.values[2] = r.values[3] = 0;
      r.values[4] = r.values[5] = r.values[6] = 1;
      s->instance_types[static_cast<std::size_t>(m)] = 0;
    }
    s->instance_count = s->file_instance_count = placed;
    s->update_object_instances(true);
    int built = 0;
    for (frame* f : s->instance_frames)
      if (f) ++built;
    if (built != placed) state.SkipWithError("the anchor cells are not full");
    for (auto _ : state) {
      // Marks both grids as never drawn, so that each call redraws them.
      w.height_map_frame[0].w = w.height_map_frame[1].w = 0;
      s->update_height_maps();
    }
    state.counters["instances"] = built;
    // Cells of map 0 under a box: shows the boxes were drawn and read back.
    int covered = 0;
    if (const float* grid = w.height_map_buffers[0])
      for (int i = 0; i < scene_proxie::height_map_size * scene_proxie::height_map_size; ++i)
        if (grid[i] != 0) ++covered;
    state.counters["covered_cells"] = covered;
    s->clear(true);
    w.clock_source = tick_count;
  }
  w.release_render_targets();
  w.release_effects();
  w.release_shaders();
  g_app.clear_texture_cache();
  gl.dev = std::move(g_app.device);
  g_app.device = std::move(saved_device);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
BENCHMARK(height_map_pass)->Unit(benchmark::kMillisecond);

}  // namespace
