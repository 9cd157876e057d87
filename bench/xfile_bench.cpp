// Loading a large text .x model: a 100 000-triangle grid with normals, texture coordinates and
// two materials, as an exporter writes it.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// 40 000 frames each with a GUID and as many references to them by GUID alone: the references
// are resolved through an index, so the time grows with the file, not with its square.
const std::string& guid_file() {
  static const std::string text = [] {
    constexpr int count = 40000;
    std::string s = "xof 0303txt 0032\n";
    char line[96];
    for (int i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "Frame F%d { <%08X-0000-0000-0000-%012X> }\n", i, i, i);
      s += line;
    }
    s += "Frame User {\n";
    for (int i = count - 1; i >= 0; --i) {
      std::snprintf(line, sizeof line, " { <%08X-0000-0000-0000-%012X> }\n", i, i);
      s += line;
    }
    return s + "}\n";
  }();
  return text;
}

void guid_references(benchmark::State& state) {
  const std::string& s = guid_file();
  std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  for (auto _ : state) {
    gfx::x_document doc;
    std::string error;
    if (!gfx::read_x(bytes, doc, error) || !doc.unresolved_references().empty()) state.SkipWithError("unresolved");
    benchmark::DoNotOptimize(doc.objects.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(guid_references)->Unit(benchmark::kMillisecond);

}  // namespace
