// Loading a large text .x model: a 100 000-triangle grid with normals, texture coordinates and
// two materials, as an exporter writes it.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "bench_support.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"

namespace {

const std::string& grid_file() {
  static const std::string text = bench::grid_x_file(true, "grid.dds");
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
