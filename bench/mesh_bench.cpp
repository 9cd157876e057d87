// Loading a 100 000-triangle text .x model into a mesh node: reading, the drawing layout,
// normals, tangents and the optimisation, against the plain file read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "platform/files.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"
#include "scene_graph/mesh.h"

namespace {

namespace fs = std::filesystem;

// The model file in a folder of its own, which becomes the working folder.
class model_folder {
 public:
  model_folder() {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() / "quelmar_mesh_bench";
    fs::create_directories(root_);
    const std::string text = bench::grid_x_file(false);
    std::ofstream(root_ / "grid.x", std::ios::binary) << text;
    bytes_ = static_cast<std::int64_t>(text.size());
    fs::current_path(root_);
    platform::forget_listings();
  }
  ~model_folder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(root_, ec);
    platform::forget_listings();
  }
  std::int64_t bytes() const { return bytes_; }

 private:
  fs::path previous_, root_;
  std::int64_t bytes_ = 0;
};

void read_file_only(benchmark::State& state) {
  model_folder folder;
  for (auto _ : state) {
    gfx::mesh_data data;
    std::string error;
    if (!gfx::load_mesh_file("grid.x", data, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(data.face_count());
  }
  state.SetBytesProcessed(state.iterations() * folder.bytes());
}
BENCHMARK(read_file_only)->Unit(benchmark::kMillisecond);

void load_mesh_node(benchmark::State& state) {
  model_folder folder;
  for (auto _ : state) {
    mesh m;
    if (!m.load("grid.x")) state.SkipWithError("the grid did not load");
    benchmark::DoNotOptimize(m.material_count);
  }
  state.SetBytesProcessed(state.iterations() * folder.bytes());
  state.counters["triangles"] = 100000;
}
BENCHMARK(load_mesh_node)->Unit(benchmark::kMillisecond);

}  // namespace
