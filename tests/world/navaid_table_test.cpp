/*
 * Tests how a scenery's navaids.txt becomes the world's table of stations: which lines count, how
 * numbers are bounded, what ends the reading and what a missing file leaves behind. The fixture
 * writes the file into a temporary tree and replaces the terrain and map queries with simple
 * formulas, so altitudes can be worked out by hand. load_navaids then fills the table, and
 * stations() copies the entries in use for comparison. Complaints of the reader are looked up in
 * the app's log text, which is saved before each test and restored after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// A plain copy of a table entry with the name as a string, so that the defaulted comparison
// compares the text.
struct station {
  int kind;
  std::string name;
  float east, north, altitude, heading, frequency, range;
  bool operator==(const station&) const = default;
};

void PrintTo(const station& s, std::ostream* os) {
  *os << "{" << s.kind << " " << s.name << " " << s.east << " " << s.north << " alt " << s.altitude << " hdg "
      << s.heading << " freq " << s.frequency << " range " << s.range << "}";
}

// A world of its own over a scenery "isle" whose ground falls from 50 m at x = 0 to the sea bed
// further east; the floating origin stands 10 m up.
class NavaidTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    w->scenery_name = "isle";
    w->origin_y = 10;
    // One degree is 1000 m in this world, on both axes.
    w->geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * 1000;
      *z = north * 1000;
    };
    // Heights are relative to the origin, hence the last 10: at x = 125 the ground is 37.5 m and
    // the query gives 27.5.
    w->terrain_query = [](float x, float) { return 50 - x / 10 - 10; };
  }
  void TearDown() override { g_app.log_text = saved_log_; }

  void navaids_file(const std::string& text) const { tree.file("scenery/isle/navaids.txt", text); }

  std::vector<station> stations() const {
    std::vector<station> out;
    // Only the first navaid_count entries are in use.
    for (int i = 0; i < w->navaid_count; ++i) {
      const navaid& n = w->navaids[i];
      out.push_back({n.kind, n.name, n.east, n.north, n.altitude, n.heading, n.frequency, n.range});
    }
    return out;
  }

  temp_tree tree;
  std::unique_ptr<scene_proxie> w = std::make_unique<scene_proxie>();

 private:
  std::string saved_log_;
};

// A line is read only if it begins with a letter, so the blank, the digit, the @ and the slashes
// all drop theirs. The type is matched by case: adf and NDB are kept, but as kind 0. Text after
// the range is ignored.
TEST_F(NavaidTable, ReadsStationsAndSkipsLinesByTheirFirstCharacter) {
  navaids_file(
      "// Rovance - NavAids File \r\n"
      "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \r\n"
      "\r\n"
      " VOR BLANK 1 1 1 1 1\r\n"
      "7 DIGIT 1 1 1 1 1\r\n"
      "@ AT 1 1 1 1 1\r\n"
      "ADF\tKST\t382.00\t0.125\t0.2\t0\t100000\tand the rest of the line\r\n"
      "VOR\tKES\t114.30\t0.375\t0.4\t0\t50000\r\n"
      "ILS\tIKB\t109.90\t0.5\t0.6\t349.00\t20000\r\n"
      "adf\tLOW\t200\t1\t1\t0\t1000\r\n"
      "NDB\tOTHER\t300\t2\t2\t0\t1000\r\n");
  ASSERT_TRUE(w->load_navaids());
  // Altitude: the ground at x = east x 1000 (world frame) plus the origin's 10 m.
  EXPECT_EQ(stations(), (std::vector<station>{{1, "KST", 0.125f, 0.2f, 37.5f, 0, 382, 100000},
                                              {2, "KES", 0.375f, 0.4f, 12.5f, 0, 114.3f, 50000},
                                              {3, "IKB", 0.5f, 0.6f, 0, 349, 109.9f, 20000},
                                              {0, "LOW", 1, 1, -50, 0, 200, 1000},
                                              {0, "OTHER", 2, 2, -150, 0, 300, 1000}}));
}

// All five numbers of FAR are out of range: -1e9 becomes 0, 500 becomes 360, -95 becomes -90, 1e30
// becomes 360 and -5 becomes 0. They share one log line that names the first, and the next station
// is read as usual.
TEST_F(NavaidTable, NumbersNoStationCanHaveAreHeldToTheirRangesWithOneLine) {
  navaids_file("VOR FAR -1e9 500 -95 1e30 -5\r\nADF NEAR 382 0.125 0.2 0 100000\r\n");
  ASSERT_TRUE(w->load_navaids());
  ASSERT_EQ(w->navaid_count, 2);
  const navaid& far = w->navaids[0];
  EXPECT_EQ(far.frequency, 0);
  EXPECT_EQ(far.east, 360);
  EXPECT_EQ(far.north, -90);
  EXPECT_EQ(far.heading, 360);
  EXPECT_EQ(far.range, 0);
  EXPECT_EQ(w->navaids[1].frequency, 382);
  EXPECT_NE(g_app.log_text.find("navaids.txt: 5 numbers outside their ranges were held to them (the first: the "
                                "frequency -1e+09)"),
            std::string::npos)
      << g_app.log_text;
}

// The island's file as it was shipped, which its navigation database now writes.
TEST_F(NavaidTable, TheIslandsStationsLoad) {
  // Opened as binary so that the line ends reach the reader as they are in the file.
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/scenery/kestrel_navaids.txt", std::ios::binary);
  ASSERT_TRUE(in);
  navaids_file(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(w->load_navaids());
  ASSERT_EQ(w->navaid_count, 3);
  const char* names[] = {"KST", "KES", "IKB"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->navaids[i].kind, i + 1);
    EXPECT_STREQ(w->navaids[i].name, names[i]);
  }
  EXPECT_FLOAT_EQ(w->navaids[2].heading, 349);
}

// The cut applies to the name alone; the fields after it are still read, or the station would not
// count.
TEST_F(NavaidTable, LongNamesAreCutTo23Characters) {
  navaids_file("VOR " + std::string(30, 'N') + " 110 0 0 0 1000\n");
  ASSERT_TRUE(w->load_navaids());
  ASSERT_EQ(w->navaid_count, 1);
  EXPECT_EQ(std::string(w->navaids[0].name), std::string(23, 'N'));
}

// Reading stops at the bad line, keeps the stations before it and still returns true. THREE is
// valid but never reached. The comment has 2 + 254 = 256 characters, one too many.
TEST_F(NavaidTable, UnreadableStationsAndLongCommentsEndTheReading) {
  struct row {
    const char* name;
    std::string text;
    const char* logged;
  } rows[] = {
      {"bad number", "ADF ONE 300 0 0 0 1000\nADF TWO 300 east 0 0 1000\nADF THREE 300 0 0 0 1000\n",
       "station 2 cannot be read"},
      {"too few fields", "ADF ONE 300 0 0 0 1000\nADF TWO 300 0 0\n", "station 2 cannot be read"},
      {"long comment", "ADF ONE 300 0 0 0 1000\n//" + std::string(254, '-') + "\nADF TWO 300 0 0 0 1000\n",
       "longer than 255 characters"},
  };
  for (const row& r : rows) {
    // Cleared for each row, so that a message from an earlier one cannot satisfy the search.
    g_app.log_text.clear();
    navaids_file(r.text);
    EXPECT_TRUE(w->load_navaids()) << r.name;
    ASSERT_EQ(w->navaid_count, 1) << r.name;
    EXPECT_STREQ(w->navaids[0].name, "ONE") << r.name;
    EXPECT_NE(g_app.log_text.find(r.logged), std::string::npos) << r.name;
  }
  // A comment of 255 characters is still skipped.
  navaids_file("//" + std::string(253, '-') + "\r\nADF ONE 300 0 0 0 1000\nADF TWO 300 0 0 0 1000\n");
  EXPECT_TRUE(w->load_navaids());
  EXPECT_EQ(w->navaid_count, 2);
}

// A failed load must not leave the stations of the last scenery behind: the count and the first
// name are both cleared.
TEST_F(NavaidTable, AMissingFileEmptiesTheTable) {
  navaids_file("ADF ONE 300 0 0 0 1000\n");
  ASSERT_TRUE(w->load_navaids());
  w->scenery_name = "reef";
  EXPECT_FALSE(w->load_navaids());
  EXPECT_EQ(w->navaid_count, 0);
  EXPECT_EQ(w->navaids[0].name[0], '\0');
}

TEST_F(NavaidTable, TheTableHoldsAtMost1024Stations) {
  std::string text;
  // Stations S0 to S1024 are one more than fit; the last is dropped, and the load still succeeds.
  for (int i = 0; i < 1025; ++i) text += "VOR S" + std::to_string(i) + " 110 0 0 0 1000\n";
  navaids_file(text);
  ASSERT_TRUE(w->load_navaids());
  EXPECT_EQ(w->navaid_count, 1024);
  EXPECT_STREQ(w->navaids[1023].name, "S1023");
}

}  // namespace
