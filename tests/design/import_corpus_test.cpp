// The seed corpora of the import fuzz targets, replayed through the same entry points under the
// sanitizers: every seed keeps the targets' rules, and each hostile seed is refused or held with
// its log line.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../fuzz/older_import_exercise.h"
#include "support/fuzz_seeds.h"
#include "support/older_folders.h"

namespace {

class ImportCorpus : public import_test {
 protected:
  // Every seed of the target through its entry point; the hostile ones must log their line.
  void replay(const char* target, void (*exercise)(const std::uint8_t*, std::size_t),
              const std::map<std::string, std::string>& hostile_logs) {
    const std::vector<fuzz_seed> seeds = fuzz_seeds(target);
    ASSERT_FALSE(seeds.empty()) << target;
    for (const fuzz_seed& s : seeds) {
      SCOPED_TRACE(s.name);
      g_app.log_text.clear();
      exercise(s.bytes.data(), s.bytes.size());
      if (s.name.rfind("hostile_", 0) != 0) continue;
      const auto expected = hostile_logs.find(s.name);
      ASSERT_NE(expected, hostile_logs.end()) << "a hostile seed without its log line";
      EXPECT_TRUE(logged(expected->second)) << g_app.log_text;
    }
  }
};

TEST_F(ImportCorpus, OlderScenerySeeds) {
  replay("older_scenery", older_import_fuzz::exercise_older_scenery,
         {{"hostile_configuration_1e30", "off the globe"},
          {"hostile_configuration_pole", "too near a pole"},
          {"hostile_bitmap_60000", "shorter than its rows"},
          {"hostile_bitmap_top_down", "stored top-down"},
          {"hostile_names", "Refused the file name"},
          {"hostile_long_line", "longer than 255 characters"},
          {"hostile_binary", "does not hold its six values"}});
}

TEST_F(ImportCorpus, OlderVehicleSeeds) {
  replay("older_vehicle", older_import_fuzz::exercise_older_vehicle,
         {{"hostile_many_wheels", "a number outside its range was held"},
          {"hostile_long_words", "longer than 119 characters and are cut"},
          {"hostile_numbers", "numbers outside their ranges"},
          {"hostile_binary", "is no picture"}});
}

TEST_F(ImportCorpus, NavigationDatabaseSeeds) {
  replay("earth_nav", older_import_fuzz::exercise_earth_nav,
         {{"hostile_long_line", "longer than 2559 characters"}, {"hostile_off_globe", "lie off the globe"}});
}

}  // namespace
