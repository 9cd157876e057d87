// The seeds of the game message fuzz target, replayed through its entry point under the
// sanitizers, with an empty input; every seed is a message its decoder takes, and each is applied
// to the exercise's scene as the fuzz target applies it.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <variant>

#include "../../fuzz/game_message_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"
#include "support/scene_fixture.h"

namespace {

TEST(GameMessageCorpus, EverySeedDecodesThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("game_message");
  ASSERT_FALSE(seeds.empty());
  auto fixture = std::make_unique<game_message_fuzz::apply_fixture>();
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    ASSERT_GT(seed.bytes.size(), 1u);
    EXPECT_EQ(seed.bytes.size() - 1, net::message_size(10 + seed.bytes[0] % 14));
    game_message_fuzz::exercise(seed.bytes, *fixture);
  }
  game_message_fuzz::exercise({}, *fixture);
  fixture.reset();
  relink_program_scene();
  g_app.log_text.clear();
}

}  // namespace
