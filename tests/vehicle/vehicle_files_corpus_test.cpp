// The seeds of the vehicle file fuzz targets, replayed through their entry point under the
// sanitizers, with an empty input each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/vehicle_files_exercise.h"
#include "app/d3d_app.h"

namespace {

namespace fs = std::filesystem;
using vehicle_files_fuzz::target;

// The test asserts nothing about what is parsed: it fails on an empty corpus folder, an escaped
// exception or a sanitizer report raised while a seed is read.
TEST(VehicleFilesCorpus, EverySeedReadsThroughTheFuzzEntryPoint) {
  // Each name is also the name of the corpus folder, so a new target needs both its row here and a
  // folder of seeds.
  const struct {
    const char* name;
    target t;
  } targets[] = {
      {"vehicle_cfg", target::vehicle_cfg}, {"elements_cfg", target::elements_cfg},
      {"parts_cfg", target::parts_cfg},     {"components_cfg", target::components_cfg},
      {"flames_cfg", target::flames_cfg},   {"smokes_cfg", target::smokes_cfg},
      {"trails_cfg", target::trails_cfg},   {"effects_cfg", target::effects_cfg},
      {"stores_cfg", target::stores_cfg},   {"lights_cfg", target::lights_cfg},
      {"cables_cfg", target::cables_cfg},   {"box_cfg", target::box_cfg},
      {"views_cfg", target::views_cfg},
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    const fs::path folder = fs::path(QUELMAR_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / t.name;
    std::vector<fs::path> seeds;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) seeds.push_back(e.path());
    // A directory iterator gives its entries in no specified order; sorting makes runs replay the
    // seeds in the same order.
    std::sort(seeds.begin(), seeds.end());
    // Without this check an empty folder would pass with only the empty input tried.
    ASSERT_FALSE(seeds.empty()) << folder;
    for (const auto& seed : seeds) {
      SCOPED_TRACE(seed.filename().string());
      std::ifstream in(seed, std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      vehicle_files_fuzz::exercise(t.t, bytes);
    }
    vehicle_files_fuzz::exercise(t.t, {});
  }
  // The log is global, so text gathered here would otherwise remain for whatever test runs next in
  // the process.
  g_app.log_text.clear();
}

}  // namespace
