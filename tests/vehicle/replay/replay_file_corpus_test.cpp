// The seeds of the replay file fuzz target, replayed through its entry point under the
// sanitizers, with an empty input.
#include <gtest/gtest.h>

#include "../../../fuzz/replay_file_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"

namespace {

TEST(ReplayFileCorpus, EverySeedPlaysThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("replay_file");
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    replay_file_fuzz::exercise(seed.bytes);
  }
  replay_file_fuzz::exercise({});
  g_app.log_text.clear();
}

}  // namespace
