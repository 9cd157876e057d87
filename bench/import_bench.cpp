// The scenery import's elevation conversion: a 1024 x 1024 source at 35 degrees of latitude
// resampled into the 4096 x 3355 cells of the tile, then the tile written (beside its place,
// then renamed in).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "design/import_scenery.h"
#include "design/staged_files.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace {

// An 8-bit bitmap of a hill, rows at the stride of its width.
std::string hill_bitmap() {
  constexpr int side = scenery_import::source_side;
  // Pixels start at byte 1078: a 14-byte file header, a 40-byte info header and 256 palette
  // entries of 4 bytes. The palette stays zero.
  std::string out(1078 + side * side, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // Lowest byte first, as bitmap headers need: 1078 is stored as 0x36, 0x04, 0, 0.
    for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(10, 1078);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  out[28] = 8;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The distance is the sum of both offsets, so the hill is a diamond: 255 at its centre, 6 at
      // d = 499, and 0 from 500 on.
      const int d = std::abs(x - 512) + std::abs(y - 512);
      out[1078 + static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)] =
          static_cast<char>(d < 500 ? 255 - d / 2 : 0);
    }
  return out;
}

class import_folder {
 public:
  import_folder() {
    char folder[] = "/tmp/quelmar_import_bench_XXXXXX";
    // mkdtemp writes the final name into the array, so root_ must be copied after it. The relative
    // paths below depend on the chdir.
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
    root_ = folder;
    // 30 m samples whose middle row lies at 35 degrees north.
    const float deg_north = 30.0f / 111120.0f;
    // 512 rows of 30 m are about 0.138 degrees, so the edge is written as -35.138 to put the
    // middle row at -35.
    const std::string cfg = "1024 rows 1024 columns 30 spacing 2 step -40 west " +
                            std::to_string(-35.0f - 512 * deg_north) + " north\n";
    if (!platform::make_directory("scenery") || !platform::make_directory("scenery\\bench") ||
        !platform::write_whole_file("scenery\\bench\\scenery.cfg", cfg) ||
        !platform::write_whole_file("scenery\\bench\\map.bmp", hill_bitmap()))
      std::abort();
  }
  ~import_folder() { std::system(("rm -rf " + root_).c_str()); }

 private:
  std::string root_;
};

void BM_ConvertElevations(benchmark::State& state) {
  import_folder folder;
  for (auto _ : state) {
    scenery_import job(g_scene_proxie, "bench");
    // The row count doubles as a check of the latitude: 4096 * cos(35 degrees) is about 3355.2.
    if (!job.import_scenery_elevations(true) || job.rows != 3355) {
      state.SkipWithError("no tile");
      return;
    }
    benchmark::DoNotOptimize(job.grid.data());
  }
}
BENCHMARK(BM_ConvertElevations)->Unit(benchmark::kMillisecond);

void BM_ConvertAndWriteTile(benchmark::State& state) {
  import_folder folder;
  for (auto _ : state) {
    scenery_import job(g_scene_proxie, "bench");
    staged_files out("bench");
    // The chain stops at the first failure, so commit() runs only once the conversion and both
    // stagings have succeeded.
    if (!job.import_scenery_elevations(true) || !out.stage("scenery\\bench\\map.bin", job.tile_bytes()) ||
        !out.stage("scenery\\bench\\map.hdr", job.header_text) || !out.commit()) {
      state.SkipWithError("the tile was not written");
      return;
    }
  }
}
BENCHMARK(BM_ConvertAndWriteTile)->Unit(benchmark::kMillisecond);

}  // namespace
