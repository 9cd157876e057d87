/*
 * Checks how the text of a blink definition becomes light phases, coloured bearing sectors and an
 * optional model. The parser reads words strictly in order: phase count and rows, sector count and
 * rows, model flag, then name and vectors, so one miscounted row shifts everything after it. The
 * first tests parse strings and look at the filled definition and the log. The file-based ones go
 * through temporary files and a colour cache that lasts between calls, so it has to be emptied
 * around each test.
 */
#include "scenery/blink_def.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/blink_def_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"
#include "support/temp_tree.h"

namespace {

// One full turn in radians, the unit of the bearings in a definition.
constexpr float two_pi = 6.2831853f;

// Log lines are part of what is checked, so each test starts with an empty log and the earlier
// text is put back afterwards.
class BlinkDefinition : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
  }
  void TearDown() override { g_app.log_text = saved_log_; }

  // Starts from a fresh definition on each call, so a value the text does not supply shows its
  // default. Whether the text was read to its end goes to complete_. The log is not cleared here,
  // so lines from several calls in one test add up.
  blink_definition parse(const std::string& text, vec3 scale = {1, 1, 1}) {
    blink_definition d;
    complete_ = parse_blink_definition(text, scale, d, "test.def");
    return d;
  }
  bool logged(const char* text) const { return g_app.log_text.find(text) != std::string::npos; }

  bool complete_ = false;

 private:
  std::string saved_log_;
};

TEST_F(BlinkDefinition, AShortLightIsLitHalfASecondAndDarkASecondWhiteWithoutAModel) {
  const blink_definition d = parse("2 0.5 1 1.5 0 0 0");
  EXPECT_TRUE(complete_);
  EXPECT_EQ(d.phase_count, 2);
  EXPECT_FLOAT_EQ(d.phase_end[0], 0.5f);
  EXPECT_FLOAT_EQ(d.phase_end[1], 1.5f);
  EXPECT_EQ(d.phase_state[0], 1);
  EXPECT_EQ(d.phase_state[1], 0);
  EXPECT_EQ(d.sector_count, 0);
  // Without sectors the lookup gives -1, so the result must be checked before it is used as an
  // index.
  EXPECT_EQ(d.sector_at(1.0f), -1);
  EXPECT_FALSE(d.has_model);
  EXPECT_TRUE(g_app.log_text.empty()) << g_app.log_text;
}

TEST_F(BlinkDefinition, TheLastSectorContinuesPastNorthToTheFirst) {
  const blink_definition d = parse("1 1 1  3  0.5 255 0 0  2.0 0 255 0  4.0 0 0 255  0");
  // Three sectors are stored as five rows: the file's own in rows 1 to 3, with a wrap row before
  // and one after.
  ASSERT_EQ(d.sector_count, 5);
  struct bearing_case {
    float bearing;
    float red, green, blue;
  };
  // A sector runs from its own bearing to the next one. Blue starts at 4.0 and so covers 5.0 and a
  // full turn, and also 0.0 and 0.2, which lie before red starts at 0.5.
  for (const bearing_case& c : std::vector<bearing_case>{{0.2f, 0, 0, 255},
                                                          {0.0f, 0, 0, 255},
                                                          {1.0f, 255, 0, 0},
                                                          {3.0f, 0, 255, 0},
                                                          {5.0f, 0, 0, 255},
                                                          {two_pi, 0, 0, 255}}) {
    const int row = d.sector_at(c.bearing);
    ASSERT_GE(row, 0) << c.bearing;
    EXPECT_EQ(d.sector_red[row], c.red) << c.bearing;
    EXPECT_EQ(d.sector_green[row], c.green) << c.bearing;
    EXPECT_EQ(d.sector_blue[row], c.blue) << c.bearing;
  }
}

TEST_F(BlinkDefinition, CountsAreLimitedAndTheRowsAfterThemReadOn) {
  struct count_case {
    std::string phase_count;
    int phases_in_use;  // then how many rows the file gives
    int rows_read;
  };
  // A count of 40 is cut to 31. The text gives just 31 rows, so a parser still expecting 40 would
  // swallow the closing zeros and report an early end. Counts of 0 and -5 read no rows, yet leave
  // one phase in use.
  for (const count_case& c : std::vector<count_case>{{"40", 31, 31}, {"1e9", 31, 31}, {"0", 1, 0}, {"-5", 1, 0}}) {
    // Every row ends at 2 s and is lit; then no sectors and no model.
    std::string text = c.phase_count;
    for (int i = 0; i < c.rows_read; ++i) text += " 2 1";
    text += " 0 0";
    const blink_definition d = parse(text);
    EXPECT_TRUE(complete_) << c.phase_count;
    EXPECT_EQ(d.phase_count, c.phases_in_use) << c.phase_count;
    // A light without phases is steady: one lit phase.
    EXPECT_EQ(d.phase_state[0], 1) << c.phase_count;
    EXPECT_EQ(d.sector_count, 0) << c.phase_count;
  }
}

TEST_F(BlinkDefinition, ThirtyFiveSectorsGiveThirtyAndEveryLookupStaysInTheTable) {
  std::string text = "1 1 1 35";
  for (int i = 0; i < 35; ++i) text += " " + std::to_string(i * 0.2f) + " 10 20 30";
  const blink_definition d = parse(text);
  // 30 sectors are kept and two wrap rows added. The last one kept, number 29 from zero, sits in
  // row 30, and row 31 repeats it one turn later.
  EXPECT_EQ(d.sector_count, 32);
  EXPECT_FLOAT_EQ(d.sector_bearing[30], 29 * 0.2f);
  EXPECT_FLOAT_EQ(d.sector_bearing[31], 29 * 0.2f + two_pi);
  // Row 31 only closes the range of row 30, so a lookup must stop below it even at a full turn.
  for (float b = 0; b <= two_pi; b += 0.01f) {
    const int row = d.sector_at(b);
    ASSERT_GE(row, 0) << b;
    ASSERT_LT(row, 31) << b;
  }
}

TEST_F(BlinkDefinition, BearingsWrapOnceAndFarOnesAreHeld) {
  const blink_definition d = parse("1 1 1  3  -1 1 1 1  7 2 2 2  1e30 3 3 3  0");
  // One turn is added to a negative bearing and taken from one above a turn: -1 becomes about
  // 5.283 and 7 about 0.717.
  EXPECT_FLOAT_EQ(d.sector_bearing[1], two_pi - 1);
  EXPECT_NEAR(d.sector_bearing[2], 7 - two_pi, 1e-5f);
  // Held to 4 pi, then wrapped once.
  EXPECT_NEAR(d.sector_bearing[3], two_pi, 1e-5f);
  EXPECT_TRUE(logged("sector bearing")) << g_app.log_text;
}

TEST_F(BlinkDefinition, WordsThatAreNoNumbersKeepTheDefaults) {
  // A phase end of NaN, a colour of "red" and a phase count of "inf".
  blink_definition d = parse("2 nan 1 3 0  1 0.5 red 40 1e30  0");
  EXPECT_TRUE(complete_);
  // The default end of the first phase stays, while the words after the bad one still land in
  // their own places.
  EXPECT_FLOAT_EQ(d.phase_end[0], 1);
  EXPECT_FLOAT_EQ(d.phase_end[1], 3);
  EXPECT_EQ(d.sector_red[1], 0);
  EXPECT_EQ(d.sector_green[1], 40);
  // 1e30 is a valid number, so it is held to 255 and not counted among the two bad words.
  EXPECT_EQ(d.sector_blue[1], 255);
  EXPECT_TRUE(logged("2 words are not numbers")) << g_app.log_text;

  d = parse("inf 0 0");
  EXPECT_EQ(d.phase_count, 2);
  // The second phase of the default rhythm ends at 4 s.
  EXPECT_FLOAT_EQ(d.phase_end[1], 4);
  EXPECT_EQ(d.sector_count, 0);
}

TEST_F(BlinkDefinition, AModelIsLowerCasedAndItsVectorsScaledAndHeld) {
  // Each axis has its own factor: the position 1 2 3 becomes 2 6 12. The light size is limited
  // before it is scaled, so a width of 1e30 becomes 1000 and then 2000.
  const blink_definition d =
      parse("1 1 1 0 1 Float_Buoy  1 2 3  1 1 1  0 5 0  1e30 -4 9", vec3{2, 3, 4});
  EXPECT_TRUE(complete_);
  ASSERT_TRUE(d.has_model);
  EXPECT_EQ(d.model_name, "float_buoy");
  EXPECT_FLOAT_EQ(d.model_position.x, 2);
  EXPECT_FLOAT_EQ(d.model_position.y, 6);
  EXPECT_FLOAT_EQ(d.model_position.z, 12);
  EXPECT_FLOAT_EQ(d.model_scale.y, 3);
  EXPECT_FLOAT_EQ(d.light_position.y, 15);
  // Width held to 1000 m, height to 0; the third value is unused.
  EXPECT_FLOAT_EQ(d.light_size.x, 2000);
  EXPECT_FLOAT_EQ(d.light_size.y, 0);
  EXPECT_FLOAT_EQ(d.light_size.z, 0);
  EXPECT_TRUE(logged("light size")) << g_app.log_text;
}

TEST_F(BlinkDefinition, AnOverlongModelNameIsRefusedAndTheLightKept) {
  // The refused name still counts as one word read. Otherwise the numbers behind it would shift
  // and the light would not get its height of 3 and size of 5.
  const blink_definition d = parse("1 1 1 0 1 " + std::string(300, 'a') + " 0 0 0 1 1 1 0 3 0 4 5 0");
  EXPECT_TRUE(d.has_model);
  EXPECT_TRUE(d.model_name.empty());
  EXPECT_FLOAT_EQ(d.light_position.y, 3);
  EXPECT_FLOAT_EQ(d.light_size.y, 5);
  EXPECT_TRUE(logged("a model name of 300 characters is refused")) << g_app.log_text;
}

TEST_F(BlinkDefinition, AnEarlyEndKeepsWhatWasRead) {
  blink_definition d = parse("3 0.5 1 1");
  EXPECT_FALSE(complete_);
  EXPECT_EQ(d.phase_count, 3);
  EXPECT_FLOAT_EQ(d.phase_end[0], 0.5f);
  // The text stops after the second row's end time. That 1 is kept though its state is missing;
  // the default would be 4.
  EXPECT_FLOAT_EQ(d.phase_end[1], 1);

  // The second sector breaks off after its red value, so it is dropped whole.
  d = parse("1 1 1 2 0.5 255 0 0 2.0 0");
  EXPECT_FALSE(complete_);
  // The one whole row and its wrap rows.
  EXPECT_EQ(d.sector_count, 3);
  EXPECT_EQ(d.sector_red[d.sector_at(3.0f)], 255);

  d = parse("");
  EXPECT_FALSE(complete_);
  EXPECT_EQ(d.phase_count, 2);
}

TEST_F(BlinkDefinition, TheMapColourIsTheFirstColouredSector) {
  struct colour_case {
    const char* text;
    std::uint32_t colour;
  };
  // The top byte is 7F throughout and black sectors are passed over. In the fourth case there are
  // no phases, so one sector follows: 300 is held to FF, 12.7 is cut to 0C and -4 becomes 00. A
  // colour word that is no number counts as 0.
  for (const colour_case& c : std::vector<colour_case>{
           {"2 0.5 1 1.5 0 0 0", 0x7F000000},
           {"1 1 1 2 0.5 0 0 0 2 255 0 0 0", 0x7FFF0000},
           {"1 1 1 2 0.5 0 0 0 2 0 0 0 0", 0x7F000000},
           {"0 1 1 300 12.7 -4", 0x7FFF0C00},
           {"40 1 1", 0x7F000000},
           {"1 1 1 1 0.5 0 nan 9", 0x7F000009},
           {"", 0x7F000000},
       })
    EXPECT_EQ(blink_map_color(c.text), c.colour) << c.text;
}

TEST_F(BlinkDefinition, TheModelNameIsReadAsWritten) {
  EXPECT_EQ(blink_model_name("1 1 1 1 0.5 1 2 3 1 Lamp_Post 0 0 0"), "Lamp_Post");
  // The model flag is 0, so the word after it is not taken as a name.
  EXPECT_EQ(blink_model_name("2 0.5 1 1.5 0 0 0 Lamp"), "");
  EXPECT_EQ(blink_model_name("1 1 1 0 1"), "");
  EXPECT_EQ(blink_model_name("1 1 1 0 1 " + std::string(300, 'a')), "");
}

class BlinkDefinitionFiles : public BlinkDefinition {
 protected:
  void SetUp() override {
    BlinkDefinition::SetUp();
    // The colour cache outlasts a test. Without this, a name used by an earlier test would be
    // answered from it and its file never read.
    clear_blinker_colors();
  }
  void TearDown() override {
    clear_blinker_colors();
    BlinkDefinition::TearDown();
  }
  temp_tree tree;
};

TEST_F(BlinkDefinitionFiles, AMissingFileIsYellowAndCached) {
  std::uint32_t colour = 0;
  // The first call fails but still sets the colour. The second succeeds because the yellow was
  // cached, which also keeps the log to one line.
  EXPECT_FALSE(read_blinker_color("common\\none.def", colour));
  EXPECT_EQ(colour, blink_unknown_color);
  colour = 0;
  EXPECT_TRUE(read_blinker_color("common\\none.def", colour));
  EXPECT_EQ(colour, blink_unknown_color);
  const std::string line = "Blink definition common\\none.def cannot be read; its map mark is yellow";
  ASSERT_TRUE(logged(line.c_str())) << g_app.log_text;
  EXPECT_EQ(g_app.log_text.find(line), g_app.log_text.rfind(line)) << "said once";

  blink_definition d;
  // 7 is a marker: a failed load must leave the caller's definition as it was.
  d.phase_count = 7;
  EXPECT_FALSE(load_blink_definition("common\\none.def", {1, 1, 1}, d));
  EXPECT_EQ(d.phase_count, 7);
}

TEST_F(BlinkDefinitionFiles, ColoursAreCachedByNameUntilTheCacheIsFull) {
  tree.file("common/red.def", "1 1 1 1 0 255 0 0 0");
  std::uint32_t colour = 0;
  EXPECT_TRUE(read_blinker_color("common\\red.def", colour));
  EXPECT_EQ(colour, 0x7FFF0000u);
  // The file now says green, so red in the next answer shows that it came from the cache.
  tree.file("common/red.def", "1 1 1 1 0 0 255 0 0");
  EXPECT_TRUE(read_blinker_color("common\\red.def", colour));
  EXPECT_EQ(colour, 0x7FFF0000u);

  // A name longer than the cache holds is read each time.
  const std::string long_name = "common\\" + std::string(40, 'l') + ".def";
  tree.file("common/" + std::string(40, 'l') + ".def", "1 1 1 1 0 1 0 0 0");
  EXPECT_TRUE(read_blinker_color(long_name, colour));
  EXPECT_EQ(colour, 0x7F010000u);
  tree.file("common/" + std::string(40, 'l') + ".def", "1 1 1 1 0 2 0 0 0");
  EXPECT_TRUE(read_blinker_color(long_name, colour));
  EXPECT_EQ(colour, 0x7F020000u);

  // Fill the cache; a new name is then answered and not stored.
  for (int i = 1; i < 1024; ++i) read_blinker_color("common\\n" + std::to_string(i) + ".def", colour);
  // red.def and the 1023 names above make 1024 entries. Those files do not exist, but failed reads
  // take a place too.
  tree.file("common/late.def", "1 1 1 1 0 0 0 7 0");
  EXPECT_TRUE(read_blinker_color("common\\late.def", colour));
  EXPECT_EQ(colour, 0x7F000007u);
  tree.file("common/late.def", "1 1 1 1 0 0 0 8 0");
  EXPECT_TRUE(read_blinker_color("common\\late.def", colour));
  EXPECT_EQ(colour, 0x7F000008u);
  // A full cache still answers the names it already holds.
  EXPECT_TRUE(read_blinker_color("common\\red.def", colour));
  EXPECT_EQ(colour, 0x7FFF0000u);
}

TEST_F(BlinkDefinitionFiles, TheMeshNameIsResolvedAmongTheContentFolders) {
  tree.file("common/Buoy.x");
  tree.file("common/buoy.def", "2 0.5 1 1.5 0 1 0 255 0 0 1 Buoy 0 0 0 1 1 1 0 2 0 1 1 0");
  tree.file("common/plain.def", "2 0.5 1 1.5 0 0 0");
  tree.file("common/escape.def", "1 1 1 0 1 ..\\x 0 0 0 1 1 1 0 0 0 1 1 0");
  std::string out;
  EXPECT_TRUE(read_blinker_mesh_name("common\\buoy.def", out));
  // The extension is added and the folder found, with the capitals kept. The full load below gives
  // the bare name in lower case.
  EXPECT_EQ(out, "common\\Buoy.x");
  out.clear();
  EXPECT_FALSE(read_blinker_mesh_name("common\\plain.def", out));
  EXPECT_FALSE(read_blinker_mesh_name("common\\missing.def", out));
  EXPECT_TRUE(out.empty());
  // A name that leaves the program folder is refused by the resolver (logged) and stays a bare
  // name that no loader accepts.
  EXPECT_TRUE(read_blinker_mesh_name("common\\escape.def", out));
  EXPECT_EQ(out, "..\\x.x");

  blink_definition d;
  ASSERT_TRUE(load_blink_definition("common\\buoy.def", {1, 1, 1}, d));
  EXPECT_EQ(d.model_name, "buoy");
  EXPECT_EQ(d.sector_count, 3);
}

TEST_F(BlinkDefinition, EverySeedReadsThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("blink_def");
  // With no seeds the loop would pass without testing anything.
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    blink_def_fuzz::exercise(seed.bytes.data(), seed.bytes.size());
  }
  // Empty input arrives as a null pointer with length zero and must be accepted as well.
  blink_def_fuzz::exercise(nullptr, 0);
}

}  // namespace
