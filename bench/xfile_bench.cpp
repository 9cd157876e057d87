// Loading a large text .x model: a 100 000-triangle grid with normals, texture coordinates and
// two materials, as an exporter writes it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/gfx/mesh_data.h"
#include "platform/gfx/xfile.h"

namespace {

const std::string& grid_file() {
  static const std::string text = [] {
    constexpr int cols = 250, rows = 200;  // quads: 2 x 250 x 200 = 100 000 triangles
    std::string s = "xof 0303txt 0032\n// generated grid\nMesh Grid {\n";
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
        bool last = r == rows - 1 && c == cols - 1;
        add(" 3;%d,%d,%d;,\n 3;%d,%d,%d;%s\n", a, d, e, a, e, b, last ? ";" : ",");
      }
    s += " MeshNormals {\n";
    add("  %d;\n", verts);
    for (int v = 0; v < verts; ++v) add("  0.000000;1.000000;0.000000;%s\n", v == verts - 1 ? ";" : ",");
    add("  %d;\n", 2 * cols * rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        int a = r * (cols + 1) + c, b = a + 1, d = a + cols + 1, e = d + 1;
        bool last = r == rows - 1 && c == cols - 1;
        add("  3;%d,%d,%d;,\n  3;%d,%d,%d;%s\n", a, d, e, a, e, b, last ? ";" : ",");
      }
    s += " }\n MeshTextureCoords {\n";
    add("  %d;\n", verts);
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= cols; ++c)
        add("  %f;%f;%s\n", c / double(cols), r / double(rows), r == rows && c == cols ? ";" : ",");
    s += " }\n MeshMaterialList {\n  2;\n";
    add("  %d;\n", 2 * cols * rows);
    for (int f = 0; f < 2 * cols * rows; ++f) add("  %d%s\n", (f / 1000) % 2, f == 2 * cols * rows - 1 ? ";" : ",");
    s += "  Material { 0.5;0.5;0.5;1.0;; 10.0; 1;1;1;; 0;0;0;; TextureFilename { \"grid.dds\"; } }\n";
    s += "  Material { 1.0;0.0;0.0;1.0;; 10.0; 1;1;1;; 0;0;0;; }\n }\n}\n";
    return s;
  }();
  return text;
}

std::span<const std::uint8_t> grid_bytes() {
  const std::string& s = grid_file();
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void read_tree(benchmark::State& state) {
  auto bytes = grid_bytes();
  for (auto _ : state) {
    gfx::x_document doc;
    std::string error;
    if (!gfx::read_x(bytes, doc, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(doc.objects.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(read_tree)->Unit(benchmark::kMillisecond);

void load_mesh(benchmark::State& state) {
  auto bytes = grid_bytes();
  for (auto _ : state) {
    gfx::x_document doc;
    gfx::mesh_data mesh;
    std::string error;
    if (!gfx::read_x(bytes, doc, error) || !gfx::load_mesh(doc, mesh, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh.face_count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  state.counters["triangles"] = 100000;
}
BENCHMARK(load_mesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
