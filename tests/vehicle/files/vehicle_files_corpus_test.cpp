// The seeds of the vehicle file fuzz targets, replayed through their entry point under the
// sanitizers, with an empty input each.
#include <gtest/gtest.h>

#include "../../../fuzz/vehicle_files_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"

namespace {

using vehicle_files_fuzz::target;

// Maps seed-set names to fuzz targets and feeds a set's seeds, then an empty input, to the entry
// point the fuzzer uses. Nothing is compared here: a bad read shows as a crash, a sanitizer report
// or a failure inside the entry point.
TEST(VehicleFilesCorpus, EverySeedReadsThroughTheFuzzEntryPoint) {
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
    const auto seeds = fuzz_seeds(t.name);
    // Without this, a misnamed or empty seed set would pass without reading a seed.
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
      SCOPED_TRACE(seed.name);
      vehicle_files_fuzz::exercise(t.t, seed.bytes);
    }
    vehicle_files_fuzz::exercise(t.t, {});
  }
  // The log belongs to the whole program, so lines the seeds caused are dropped before another
  // test looks at it.
  g_app.log_text.clear();
}

}  // namespace
