// The thrust profile file: rows read as written, damaged rows kept as they were with a log line,
// and the fuzz target's seeds replayed through its entry point under the sanitizers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../fuzz/profile_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"
#include "support/temp_tree.h"
#include "vehicle/physics/element.h"

namespace {

// Both numbers are written with two decimals, so row(4, 1) gives "-0.60, 1.00", and rows 0 to 20
// step the throttle from -1 to 1. A factor with more than two decimals would be rounded here and
// miss the 1e-6 comparison below.
std::string row(int i, float factor) {
  char line[40];
  std::snprintf(line, sizeof line, "%4.2f, %4.2f", -1 + 0.1 * i, static_cast<double>(factor));
  return line;
}

class ThrustProfile : public ::testing::Test {
 protected:
  // The log starts empty: the lines an earlier test left are none of this one's.
  void SetUp() override { g_app.log_text.clear(); }
  // The log belongs to the global g_app, so it outlives the fixture and is emptied again for the
  // tests that follow.
  void TearDown() override { g_app.log_text.clear(); }
  // A root whose rows all hold `before`, then the file read onto it.
  std::unique_ptr<element> read(const std::string& text, float before = 7) {
    tree_.file("vehicles/tug/profile.csv", text);
    auto e = std::make_unique<element>();
    // The filler must differ from every factor the tests write; a 7 found after loading then
    // proves that the row was left alone.
    for (int i = 0; i < element::profile_rows; ++i) e->profile_thrust[i] = before;
    loaded_ = e->load_profile("vehicles\\tug\\profile.csv");
    return e;
  }
  temp_tree tree_;
  bool loaded_ = false;
};

// Carriage returns must not count as damage. Row 0 reads -1 and 0.5, row 20 reads 1 and 1.5, and
// the header line takes no row.
TEST_F(ThrustProfile, TheChartWindowsFileReadsWhole) {
  std::string text = "Throttle, Efficiency\r\n";
  for (int i = 0; i < 21; ++i) text += row(i, 0.5f + 0.05f * static_cast<float>(i)) + "\r\n";
  const auto e = read(text);
  EXPECT_TRUE(loaded_);
  EXPECT_TRUE(e->has_profile);
  for (int i = 0; i < 21; ++i) {
    EXPECT_NEAR(e->profile_speed[i], -1 + 0.1f * static_cast<float>(i), 1e-6) << i;
    EXPECT_NEAR(e->profile_thrust[i], 0.5f + 0.05f * static_cast<float>(i), 1e-6) << i;
  }
  EXPECT_EQ(g_app.log_text, "");
}

// The numbers take 8 characters, so 111 spaces make a line of 119, which is still read, and 112
// make 120, which is refused.
TEST_F(ThrustProfile, DamagedRowsKeepTheirValuesAndSaySo) {
  const struct {
    const char* what;
    std::string line;
    bool read;
  } cases[] = {
      {"119 characters", std::string(111, ' ') + "0.5, 0.9", true},
      {"120 characters", std::string(112, ' ') + "0.5, 0.9", false},
      {"a long line", std::string(5000, ' ') + "0.5, 0.9", false},
      {"not a number", "nan, 0.9", false},
      {"endless", "0.5, inf", false},
      {"absurd", "0.5, 1e30", false},
      {"out of range", "0.5, -11", false},
      {"one number", "0.5", false},
      {"words", "half, most", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    std::string text = "Throttle, Efficiency\n";
    // Only index 4 is damaged. The log counts rows from 1, hence "row 5" in the check below.
    for (int i = 0; i < 21; ++i) text += (i == 4 ? c.line : row(i, 1)) + "\n";
    const auto e = read(text);
    EXPECT_TRUE(e->has_profile);
    EXPECT_FLOAT_EQ(e->profile_thrust[4], c.read ? 0.9f : 7);
    EXPECT_FLOAT_EQ(e->profile_thrust[5], 1);  // a long line is one row, not two
    // Compares two truths: the message must be there when the row was refused and absent when it
    // was read.
    EXPECT_EQ(g_app.log_text.find("profile.csv: row 5 ") != std::string::npos, !c.read) << g_app.log_text;
  }
}

TEST_F(ThrustProfile, AShortFileKeepsTheRowsItLacks) {
  std::string text = "Throttle, Efficiency\n";
  // Nine rows fill indices 0 to 8, so 21 - 9 = 12 are reported missing.
  for (int i = 0; i < 9; ++i) text += row(i, 2) + "\n";
  const auto e = read(text);
  EXPECT_TRUE(e->has_profile);
  EXPECT_FLOAT_EQ(e->profile_thrust[8], 2);
  EXPECT_FLOAT_EQ(e->profile_thrust[9], 7);
  EXPECT_FLOAT_EQ(e->profile_thrust[20], 7);
  EXPECT_NE(g_app.log_text.find("12 of 21 rows missing"), std::string::npos) << g_app.log_text;
}

TEST_F(ThrustProfile, AMissingFileIsNoProfile) {
  element e;
  // Set beforehand, so that the check shows a failed load clearing the flag and not merely leaving
  // it false.
  e.has_profile = true;
  EXPECT_FALSE(e.load_profile("vehicles\\none\\profile.csv"));
  EXPECT_FALSE(e.has_profile);
  EXPECT_FALSE(e.load_profile(nullptr));
}

// ---------------------------------------------------------------------------------------------

TEST(ProfileCorpus, EverySeedReadsThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("profile_csv");
  // Without this an empty seed folder would let the loop pass having tested nothing.
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    profile_fuzz::exercise(seed.bytes);
  }
  // The empty input is run as well, whether or not a seed covers it.
  profile_fuzz::exercise({});
  g_app.log_text.clear();
}

}  // namespace
