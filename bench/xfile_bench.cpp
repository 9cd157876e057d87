// Loading a large text .x model: a 100 000-triangle grid with normals, texture coordinates and
// two materials, as an exporter writes it. From memory in a warm loop, and from a file on disk in
// a fresh process each time (beside a general-purpose importer, when one is installed, loading
// the same file the same way).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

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

// The grid written once to a file of the temporary folder, removed at exit.
struct temporary_file {
  std::filesystem::path path;
  explicit temporary_file(const std::string& text)
      : path(std::filesystem::temp_directory_path() /
             ("quelmar_xfile_bench_" + std::to_string(::getpid()) + ".x")) {
    std::ofstream(path, std::ios::binary) << text;
  }
  ~temporary_file() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};
std::string grid_path() {
  static const temporary_file file(grid_file());
  return file.path.string();
}

// Runs the program with its arguments and waits for it; its output goes nowhere. True when it
// exited with 0.
bool run_program(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh process loads the file into a mesh: start, file read, parse, mesh, exit.
void load_mesh_from_disk(benchmark::State& state) {
  const std::string path = grid_path();
  for (auto _ : state)
    if (!run_program(QUELMAR_X_LOAD_ONCE, {path})) state.SkipWithError("the loader failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(grid_file().size()));
}
BENCHMARK(load_mesh_from_disk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file through a general-purpose importer's command-line tool (raw import, no
// post-processing, minimal output), for comparison; skipped when it is not installed.
void importer_from_disk(benchmark::State& state) {
  const std::string path = grid_path();
  if (!run_program("assimp", {"version"})) {
    state.SkipWithError("no general-purpose importer (assimp) installed");
    return;
  }
  for (auto _ : state)
    if (!run_program("assimp", {"info", path, "-r", "-s"})) state.SkipWithError("the importer failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(grid_file().size()));
}
BENCHMARK(importer_from_disk)->Unit(benchmark::kMillisecond)->UseRealTime();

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
