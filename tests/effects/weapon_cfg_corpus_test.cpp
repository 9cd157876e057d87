// The seeds of the weapon.cfg fuzz target, replayed through its entry point under the sanitizers,
// with an empty input as well.
#include <gtest/gtest.h>

#include "../../fuzz/weapon_cfg_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"

namespace {

TEST(WeaponCfgCorpus, EverySeedReadsThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("weapon_cfg");
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    weapon_cfg_fuzz::exercise(seed.bytes);
  }
  weapon_cfg_fuzz::exercise({});
  g_app.log_text.clear();
}

}  // namespace
