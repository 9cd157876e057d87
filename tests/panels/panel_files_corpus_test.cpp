// The seeds of the panel file fuzz targets, replayed through their entry point under the
// sanitizers, with an empty input each: a panel.cfg reads back from what was written of it as
// it read first.
#include <gtest/gtest.h>

#include "../../fuzz/panel_files_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"

namespace {

using panel_files_fuzz::target;

TEST(PanelFilesCorpus, EverySeedReadsThroughTheFuzzEntryPoint) {
  const struct {
    const char* name;
    target t;
  } targets[] = {{"panel_cfg", target::panel_cfg}, {"instrument_cfg", target::instrument_cfg}};
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    const auto seeds = fuzz_seeds(t.name);
    ASSERT_FALSE(seeds.empty());
    for (const auto& seed : seeds) {
      SCOPED_TRACE(seed.name);
      EXPECT_EQ(panel_files_fuzz::exercise(t.t, seed.bytes), "");
    }
    EXPECT_EQ(panel_files_fuzz::exercise(t.t, {}), "");
  }
  g_app.log_text.clear();
}

}  // namespace
