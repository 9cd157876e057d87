// Loading a 100 000-triangle text .x model into a mesh node: reading, the drawing layout,
// normals, tangents and the optimisation, against the plain file read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/gfx/mesh_data.h"
#include "scene_graph/mesh.h"

namespace {

namespace fs = std::filesystem;

// A grid with texture coordinates and two materials, without normals (the node computes them).
std::string grid_file() {
  constexpr int cols = 250, rows = 200;  // 2 x 250 x 200 = 100 000 triangles
  std::string s = "xof 0303txt 0032\nMesh Grid {\n";
  char line[160];
  auto add = [&](const char* fmt, auto... v) {
    std::snprintf(line, sizeof line, fmt, v...);
    s += line;
  };
  const int verts = (cols + 1) * (rows + 1);
  add(" %d;\n", verts);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      add(" %f;%f;%f;%s\n", c * 0.5, 0.01 * ((c * 7 + r * 13) % 17), r * 0.5, r == rows && c == cols ? ";" : ",");
  add(" %d;\n", 2 * cols * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
      add(" 3;%d,%d,%d;,\n 3;%d,%d,%d;%s\n", a, d, e, a, e, b, r == rows - 1 && c == cols - 1 ? ";" : ",");
    }
  s += " MeshTextureCoords {\n";
  add("  %d;\n", verts);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      add("  %f;%f;%s\n", c / double(cols), r / double(rows), r == rows && c == cols ? ";" : ",");
  s += " }\n MeshMaterialList {\n  2;\n";
  add("  %d;\n", 2 * cols * rows);
  for (int f = 0; f < 2 * cols * rows; ++f) add("  %d%s\n", (f / 1000) % 2, f == 2 * cols * rows - 1 ? ";" : ",");
  s += "  Material { 0.5;0.5;0.5;1.0;; 10.0; 1;1;1;; 0;0;0;; }\n";
  s += "  Material { 1.0;0.0;0.0;1.0;; 10.0; 1;1;1;; 0;0;0;; }\n }\n}\n";
  return s;
}

// The model file in a folder of its own, which becomes the working folder.
class model_folder {
 public:
  model_folder() {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() / "quelmar_mesh_bench";
    fs::create_directories(root_);
    const std::string text = grid_file();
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

BENCHMARK_MAIN();
