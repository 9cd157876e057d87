// The seed corpora of the scenery designer's fuzz targets, replayed through the same entry points
// under the sanitizers: every seed keeps the targets' rules, and each hostile seed is refused or
// held with its log line.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../fuzz/designer_files_exercise.h"
#include "support/fuzz_seeds.h"
#include "support/record_app.h"
#include "support/temp_tree.h"

namespace designer_corpus_test {

class DesignerCorpus : public record_app_test {
 protected:
  void replay(const char* target, void (*exercise)(const std::uint8_t*, std::size_t),
              const std::map<std::string, std::string>& hostile_logs) {
    temp_tree tree;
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

TEST_F(DesignerCorpus, HeaderSeeds) {
  replay("designer_header", designer_fuzz::exercise_header,
         {{"hostile_rows_0", "rows and"},
          {"hostile_columns_1e9", "rows and"},
          {"hostile_nan_bounds", "invalid box"},
          {"hostile_upper_case", "not int16"},
          {"hostile_short", "where 27 are needed"}});
}

TEST_F(DesignerCorpus, BitmapSeeds) {
  replay("designer_bitmaps", designer_fuzz::exercise_bitmaps,
         {{"hostile_wide_2_rows", "what fits is imported"},
          {"hostile_top_down", "top-down"},
          {"hostile_params_zero", "is used"},
          {"hostile_one_byte", "holds no two whole numbers"}});
}

}  // namespace designer_corpus_test
