// The situation record written to a file: the lines byte for byte, the "@" text, the colour
// fractions, a write read back by the reader, and a write that fails leaving the old file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/d3d_app.h"
#include "support/file_size_limit.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {


// The world's scenery index with one scenery, "kestrel_island", put back afterwards.
class scenery_index_guard {
 public:
  // Reads the count in the initialiser list, before the body sets it to 1. Slot 0 is the one name
  // changed here, so it is the one name saved; later slots keep their text but lie beyond the
  // count of 1.
  scenery_index_guard() : count_(g_scene_proxie.scenery_count) {
    std::snprintf(name_, sizeof name_, "%s", g_scene_proxie.scenery_names[0]);
    g_scene_proxie.scenery_count = 1;
    std::snprintf(g_scene_proxie.scenery_names[0], scene_proxie::index_name_size, "%s", "kestrel_island");
  }
  // Puts back slot 0 whatever the test has since written there. The missing-scenery test relies on
  // this, because it renames the slot to "Lost Isle" halfway through.
  ~scenery_index_guard() {
    g_scene_proxie.scenery_count = count_;
    std::snprintf(g_scene_proxie.scenery_names[0], scene_proxie::index_name_size, "%s", name_);
  }

 private:
  int count_;
  // Has the size of an index name, so the saved copy is not cut short on its way in or out.
  char name_[scene_proxie::index_name_size];
};

// A record with every scene value set, two vehicles (the first the own one, with a route, the
// light flags and a script; the second with a replay).
std::unique_ptr<situation> full_record() {
  auto r = std::make_unique<situation>();
  // Counts from 1: the value 1 means scenery_names[0], and 0 stands for the global scenery. Tests
  // that need the name "kestrel_island" must hold a scenery_index_guard while they write or read
  // this record.
  r->scenery_index = 1;
  // Differs on purpose from vehicle_east[0], which is 1.25. A written camera_east of 1.250000
  // therefore proves that the own vehicle's position was used and not this value.
  r->camera_east = 1.5f;
  r->camera_north = 2.25f;
  r->camera_alt = 25;
  r->camera_beta = 6.18f;
  r->camera_alfa = -0.05f;
  r->chase_view = true;
  r->chase_dist = 12.5f;
  r->time_of_day = 9.5f;
  r->time_offset = 400;
  r->daylight_saving = 1;
  r->fog_alt = 1000;
  r->cloud_base = 1200;
  r->low_clouds = 0.3f;
  r->fog_air = 15000;
  r->wind_speed = 6;
  r->wind_beta = 4;
  // Colour components run from 0 to 255 and go to the file as fractions of 255 with two decimals,
  // so 0, 128 and 255 give 0.00, 0.50 and 1.00.
  r->sea_r = 0;
  r->sea_g = 128;
  r->sea_b = 255;
  r->wave_height = 1;
  r->k_bump = 1;
  r->k_swell = 0.5f;
  r->tide_alt = 0;
  r->tide_amp = 0.5f;
  // Precipitation levels are written as fractions of 1024, so 256 becomes 0.25 and 1024 becomes
  // 1.00. The thunder level is different and goes out as a plain whole number.
  r->rain_level = 256;
  r->hail_level = 0;
  r->snow_level = 1024;
  r->thunder_level = 1;
  r->vehicle_count = 2;
  // Index into the vehicle arrays, counting from 0, unlike scenery_index. It decides which vehicle
  // block gets the vehicle_own line and whose position replaces the camera's.
  r->own_index = 0;
  std::snprintf(r->vehicle_name[0], situation::name_size, "%s", "Kestrel 22");
  r->vehicle_east[0] = 1.25f;
  r->vehicle_north[0] = -2.5f;
  r->vehicle_alt[0] = 3;
  r->vehicle_beta[0] = 1.57f;
  // Must agree with the number of waypoints filled in below, since the expected text has one
  // vehicle_waypoint line for each of the two.
  r->waypoint_count[0] = 2;
  r->vehicle_waypoint[0][0] = {1.3f, -2.4f, 0};
  r->vehicle_waypoint[0][1] = {1.35f, -2.3f, 5};
  r->vehicle_next_waypoint[0] = 2;
  r->vehicle_light_flags[0] = 9;
  std::snprintf(r->vehicle_script[0], situation::name_size, "%s", "patrol.txt");
  r->vehicle_script_pos[0] = 3;
  std::snprintf(r->vehicle_name[1], situation::name_size, "%s", "Dinghy");
  // The second vehicle gets a name and a replay but no route, flags or script, so its block in the
  // expected text shows which lines are left out when their values are empty or zero.
  std::snprintf(r->vehicle_replay[1], situation::name_size, "%s", "dinghy run");
  r->vehicle_replay_pos[1] = 40;
  return r;
}

// The expected file for full_record, compared byte for byte, so line order, tabs and CRLF endings
// all count. Positions, chase distance and waypoints have six decimals, while the other fractions
// have two. No line names chase_view, although the round-trip test expects it back as true. The
// "@" line ends the data, and the sentence after it is the default text used when no notes are
// passed.
const char* const full_text =
    "\r\n// Quelmar Situation File\r\n\r\n"
    "kestrel_island\t[scenery_name]\r\n"
    "1.250000\t[camera_east]\r\n"
    "-2.500000\t[camera_north]\r\n"
    "12.500000\t[chase_dist]\r\n"
    "25.00\t[camera_alt]\r\n"
    "6.18\t[camera_beta]\r\n"
    "-0.05\t[camera_alfa]\r\n"
    "\r\n"
    "9.50\t[time_of_day]\r\n"
    "400.00\t[time_offset]\r\n"
    "1\t[daylight_saving]\r\n"
    "1000.00\t[fog_alt]\r\n"
    "1200.00\t[cloud_base]\r\n"
    "0.30\t[low_clouds]\r\n"
    "15000.00\t[fog_air]\r\n"
    "6.00\t[wind_speed]\r\n"
    "4.00\t[wind_beta]\r\n"
    "0.00\t[sea_r]\r\n"
    "0.50\t[sea_g]\r\n"
    "1.00\t[sea_b]\r\n"
    "1.00\t[wave_height]\r\n"
    "1.00\t[k_bump]\r\n"
    "0.50\t[k_swell]\r\n"
    "0.00\t[tide_alt]\r\n"
    "0.50\t[tide_amp]\r\n"
    "0.25\t[rain]\r\n"
    "0.00\t[hail]\r\n"
    "1.00\t[snow]\r\n"
    "1\t[thunder]\r\n"
    "\r\n"
    "Kestrel 22\t[vehicle_name]\r\n"
    "1.250000\t[vehicle_east]\r\n"
    "-2.500000\t[vehicle_north]\r\n"
    "3.00\t[vehicle_alt]\r\n"
    "1.57\t[vehicle_beta]\r\n"
    "1\t[vehicle_own]\r\n"
    "1.300000\t-2.400000\t0.000000\t[vehicle_waypoint]\r\n"
    "1.350000\t-2.300000\t5.000000\t[vehicle_waypoint]\r\n"
    "2\t[vehicle_next_waypoint]\r\n"
    "9\t[vehicle_light_flags]\r\n"
    "patrol.txt\t[vehicle_script]\r\n"
    "3\t[vehicle_script_pos]\r\n"
    "\r\n"
    "Dinghy\t[vehicle_name]\r\n"
    "0.000000\t[vehicle_east]\r\n"
    "0.000000\t[vehicle_north]\r\n"
    "0.00\t[vehicle_alt]\r\n"
    "0.00\t[vehicle_beta]\r\n"
    "dinghy run\t[vehicle_replay]\r\n"
    "40\t[vehicle_replay_pos]\r\n"
    "\r\n"
    "@\r\n"
    "Saved in the kestrel_island scenery\r\n"
    "\r\n";


// Covers the whole output in one comparison, then the fields that write changes in the record
// itself. A deliberate change of the format has to be made in full_text as well.
TEST(SituationFile, TheRecordIsWrittenLineForLineWithTheOwnVehicleAsTheCameraPosition) {
  temp_tree tree;
  tree.folder("situations");
  scenery_index_guard index;
  auto r = full_record();
  // The null notes ask for the default closing sentence. The path uses a backslash as the program
  // does, while the test tree is read back with a forward slash.
  ASSERT_TRUE(r->write("situations\\Harbour Run.txt", nullptr));
  EXPECT_EQ(tree.read("situations/Harbour Run.txt"), full_text);
  EXPECT_STREQ(r->path, "situations\\Harbour Run.txt");
  // The display name is the file name without its folder and extension; write sets it along with
  // the path.
  EXPECT_STREQ(r->display_name, "Harbour Run");
  // The camera follows the own vehicle in the record too.
  EXPECT_FLOAT_EQ(r->camera_east, 1.25f);
  EXPECT_FLOAT_EQ(r->camera_north, -2.5f);
}

// One row of the parameterised test below: a scenery index and the notes passed to write, with the
// exact text expected after the "@" line.
struct ending_case {
  // Also becomes the suffix of the generated test name, where GoogleTest accepts letters and
  // digits but no spaces, and it must differ from row to row.
  const char* name;
  int scenery_index;
  // Null and empty are different inputs: null gives the default sentence about the scenery, while
  // an empty string gives just a line end.
  const char* notes;
  const char* ending;
};
// GoogleTest finds this overload through the argument's type and prints the row's name in
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }

class SituationFileEnding : public ::testing::TestWithParam<ending_case> {};

TEST_P(SituationFileEnding, TheTextAfterTheAtLine) {
  const ending_case& c = GetParam();
  temp_tree tree;
  tree.folder("situations");
  scenery_index_guard index;
  auto r = std::make_unique<situation>();
  r->scenery_index = c.scenery_index;
  ASSERT_TRUE(r->write("situations\\a.txt", c.notes));
  const std::string text = tree.read("situations/a.txt");
  // Searches for the "@" together with the line ends around it, so that an "@" inside another line
  // would not match. The pattern is 5 characters long, hence the at + 5 where the closing text
  // starts.
  const std::size_t at = text.find("\r\n@\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at + 5), c.ending);
  // The scenery line is expected for index 1 alone. Index 7 lies beyond the count of 1 that the
  // guard sets, so it is written like the global scenery, with no name line.
  EXPECT_EQ(text.find("[scenery_name]") != std::string::npos, c.scenery_index == 1);
}

// The line-feed row mixes both endings: the bare "\n" after "boats" gains a "\r", the "\r\n" after
// "dawn" is not doubled, and a line end is added after "end".
INSTANTIATE_TEST_SUITE_P(
    SituationFile, SituationFileEnding,
    ::testing::Values(ending_case{"GlobalScenery", 0, nullptr, "Saved in the global scenery\r\n\r\n"},
                      ending_case{"NamedScenery", 1, nullptr, "Saved in the kestrel_island scenery\r\n\r\n"},
                      ending_case{"SceneryNotInTheIndex", 7, nullptr, "Saved in the global scenery\r\n\r\n"},
                      ending_case{"NotesWithLineFeeds", 1, "Two boats\nat dawn\r\nend",
                                  "Two boats\r\nat dawn\r\nend\r\n"},
                      ending_case{"EmptyNotes", 0, "", "\r\n"}),
    [](const ::testing::TestParamInfo<ending_case>& info) { return std::string(info.param.name); });

// Two decimals lose part of a component. 128 / 255 is 0.502, written as 0.50; read back, 0.50 *
// 255 is 127.5, which is cut to 127. The end values 0 and 255 survive exactly.
TEST(SituationFile, ColourFractionsReadBackAsTruncatedComponents) {
  temp_tree tree;
  tree.folder("situations");
  auto r = std::make_unique<situation>();
  r->sea_r = 0;
  r->sea_g = 128;
  r->sea_b = 255;
  ASSERT_TRUE(r->write("situations\\c.txt", nullptr));
  const std::string text = tree.read("situations/c.txt");
  EXPECT_NE(text.find("0.00\t[sea_r]\r\n0.50\t[sea_g]\r\n1.00\t[sea_b]\r\n"), std::string::npos) << text;
  auto back = std::make_unique<situation>();
  ASSERT_TRUE(back->read("situations\\c.txt"));
  EXPECT_EQ(back->sea_r, 0);
  EXPECT_EQ(back->sea_g, 127);
  EXPECT_EQ(back->sea_b, 255);
}

// An unset value must not turn into 0 through a save, because 0 is a valid colour component and a
// valid rain level. Integers use -1 for unset; floats are asked through is_set.
TEST(SituationFile, UnsetColourAndPrecipitationStayUnsetThroughAWrite) {
  temp_tree tree;
  tree.folder("situations");
  auto r = std::make_unique<situation>();
  // Sets one component of three, which shows that they are handled separately. 104 / 255 is
  // written as 0.41, and 0.41 * 255 = 104.55 is cut back to 104, so this value happens to survive.
  r->sea_g = 104;
  ASSERT_TRUE(r->write("situations\\u.txt", nullptr));
  auto back = std::make_unique<situation>();
  ASSERT_TRUE(back->read("situations\\u.txt"));
  EXPECT_EQ(back->sea_r, -1);
  EXPECT_EQ(back->sea_g, 104);
  EXPECT_EQ(back->sea_b, -1);
  EXPECT_EQ(back->rain_level, -1);
  EXPECT_EQ(back->hail_level, -1);
  EXPECT_EQ(back->snow_level, -1);
  EXPECT_FALSE(situation::is_set(back->camera_east));
  EXPECT_FALSE(back->has_daylight_saving());
}

// Compares a record with what the reader makes of its file. The tolerance for each value follows
// from the decimals on its line, so changing a line's precision means changing the tolerance here
// too.
TEST(SituationFile, AWrittenRecordReadsBackWithTheDecimalsOfItsLines) {
  temp_tree tree;
  tree.folder("situations");
  scenery_index_guard index;
  auto r = full_record();
  // These four values are not set by full_record and so do not appear in full_text; this test is
  // where they are covered. They sit on the second vehicle, leaving zeros on the first to be
  // compared as well.
  r->vehicle_dock_flags[1] = 5;
  r->vehicle_auto_flags[1] = 3;
  r->vehicle_other_flags[1] = 1;
  r->vehicle_is_broken[1] = 2;
  ASSERT_TRUE(r->write("situations\\Round.txt", "notes"));
  auto b = std::make_unique<situation>();
  ASSERT_TRUE(b->read("situations\\Round.txt"));

  EXPECT_EQ(b->scenery_index, 1);
  EXPECT_TRUE(b->chase_view);
  EXPECT_FLOAT_EQ(b->chase_dist, 12.5f);
  // The expected numbers are the own vehicle's position, not the 1.5 and 2.25 that full_record
  // gave the camera.
  EXPECT_NEAR(b->camera_east, 1.25f, 1e-6);
  EXPECT_NEAR(b->camera_north, -2.5f, 1e-6);
  // Pairs of values whose lines carry two decimals. Rounding to two decimals moves a value by at
  // most 0.005, which is the tolerance in the loop below.
  const struct {
    float written, read;
  } two_decimals[] = {{r->camera_alt, b->camera_alt},   {r->camera_beta, b->camera_beta},
                      {r->camera_alfa, b->camera_alfa}, {r->time_of_day, b->time_of_day},
                      {r->time_offset, b->time_offset}, {r->fog_alt, b->fog_alt},
                      {r->cloud_base, b->cloud_base},   {r->low_clouds, b->low_clouds},
                      {r->fog_air, b->fog_air},         {r->wind_speed, b->wind_speed},
                      {r->wind_beta, b->wind_beta},     {r->wave_height, b->wave_height},
                      {r->k_bump, b->k_bump},           {r->k_swell, b->k_swell},
                      {r->tide_alt, b->tide_alt},       {r->tide_amp, b->tide_amp}};
  for (const auto& v : two_decimals) EXPECT_NEAR(v.read, v.written, 0.005f);
  EXPECT_EQ(b->daylight_saving, 1);
  // Comes back exactly, as 0.25 * 1024 is 256 with no remainder for rounding to lose.
  EXPECT_EQ(b->rain_level, 256);
  EXPECT_EQ(b->hail_level, 0);
  EXPECT_EQ(b->snow_level, 1024);
  EXPECT_EQ(b->thunder_level, 1);

  ASSERT_EQ(b->vehicle_count, 2);
  EXPECT_EQ(b->own_index, 0);
  // full_record does not set this field, so the name must have been filled in by the reader from
  // the block marked as the own vehicle.
  EXPECT_STREQ(b->own_vehicle_name, "Kestrel 22");
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(b->vehicle_name[i], r->vehicle_name[i]);
    EXPECT_NEAR(b->vehicle_east[i], r->vehicle_east[i], 1e-6);
    EXPECT_NEAR(b->vehicle_north[i], r->vehicle_north[i], 1e-6);
    EXPECT_NEAR(b->vehicle_alt[i], r->vehicle_alt[i], 0.005f);
    EXPECT_NEAR(b->vehicle_beta[i], r->vehicle_beta[i], 0.005f);
    EXPECT_EQ(b->waypoint_count[i], r->waypoint_count[i]);
    EXPECT_EQ(b->vehicle_next_waypoint[i], r->vehicle_next_waypoint[i]);
    EXPECT_EQ(b->vehicle_is_broken[i], r->vehicle_is_broken[i]);
    EXPECT_EQ(b->vehicle_dock_flags[i], r->vehicle_dock_flags[i]);
    EXPECT_EQ(b->vehicle_auto_flags[i], r->vehicle_auto_flags[i]);
    EXPECT_EQ(b->vehicle_other_flags[i], r->vehicle_other_flags[i]);
    EXPECT_EQ(b->vehicle_light_flags[i], r->vehicle_light_flags[i]);
    EXPECT_STREQ(b->vehicle_script[i], r->vehicle_script[i]);
    EXPECT_EQ(b->vehicle_script_pos[i], r->vehicle_script_pos[i]);
    EXPECT_STREQ(b->vehicle_replay[i], r->vehicle_replay[i]);
    EXPECT_EQ(b->vehicle_replay_pos[i], r->vehicle_replay_pos[i]);
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(b->vehicle_waypoint[0][k].x, r->vehicle_waypoint[0][k].x, 1e-6);
    EXPECT_NEAR(b->vehicle_waypoint[0][k].y, r->vehicle_waypoint[0][k].y, 1e-6);
    EXPECT_NEAR(b->vehicle_waypoint[0][k].z, r->vehicle_waypoint[0][k].z, 1e-6);
  }
}

// A situation naming a scenery that is not installed says so, and a save keeps the name (the
// scenery may come back); the camera still chooses an installed scenery to apply.
TEST(SituationFile, ASceneryTheIndexLacksIsLoggedAndKeptOnSave) {
  temp_tree tree;
  tree.folder("situations");
  scenery_index_guard index;
  // g_app is shared by the whole test program, so its log is kept aside, emptied for the searches
  // below and put back at the end.
  const std::string saved_log = g_app.log_text;
  g_app.log_text.clear();
  auto r = std::make_unique<situation>();
  r->read_text("situations\\Away.txt", "Lost Isle\t[scenery_name]\r\n1.5\t[camera_east]\r\n", g_scene_proxie);
  EXPECT_NE(g_app.log_text.find("Situation situations\\Away.txt: the scenery Lost Isle is not in the scenery index"),
            std::string::npos)
      << g_app.log_text;
  // The index falls back to 0, the value of the global scenery, while the unknown name is kept
  // separately in unindexed_scenery. That field is what the following write takes the name from.
  EXPECT_EQ(r->scenery_index, 0);
  ASSERT_TRUE(r->write("situations\\Away.txt", nullptr));
  const std::string text = tree.read("situations/Away.txt");
  EXPECT_NE(text.find("\r\nLost Isle\t[scenery_name]\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Saved in the Lost Isle scenery"), std::string::npos) << text;
  // Installed again, it is found by the name that was kept.
  std::snprintf(g_scene_proxie.scenery_names[0], scene_proxie::index_name_size, "%s", "Lost Isle");
  // Reads into the same record on purpose: the name kept from the first read has to be cleared
  // once the scenery is found, or the record would hold two answers.
  ASSERT_TRUE(r->read("situations\\Away.txt"));
  EXPECT_EQ(r->scenery_index, 1);
  EXPECT_EQ(r->unindexed_scenery[0], '\0');
  // A name found in the index is written from the index, as before.
  g_app.log_text.clear();
  r->read_text("situations\\Home.txt", "Lost Isle\t[scenery_name]\r\n", g_scene_proxie);
  EXPECT_EQ(g_app.log_text.find("not in the scenery index"), std::string::npos);
  g_app.log_text = saved_log;
}

// "//" makes a line a comment and "@" ends the data: a name holding either would not read back,
// so the write is refused and the file on disk stays as it was.
TEST(SituationFile, ANameThatWouldNotReadBackRefusesTheWrite) {
  temp_tree tree;
  // The old content makes a refused write visible: anything but "old\r\n" afterwards means that
  // the file was touched.
  tree.file("situations/keep.txt", "old\r\n");
  scenery_index_guard index;
  const std::string saved_log = g_app.log_text;
  // Each row spoils one name of a valid record. The kept-scenery row leaves scenery_index at 1, so
  // the kept name is checked even when the index supplies a scenery.
  struct row {
    const char* name;
    std::function<void(situation&)> set;
    const char* refused;
  } rows[] = {
      {"vehicle with @", [](situation& r) { std::snprintf(r.vehicle_name[1], situation::name_size, "Sea@Boat"); },
       "Sea@Boat"},
      {"vehicle with //", [](situation& r) { std::snprintf(r.vehicle_name[0], situation::name_size, "boats//one"); },
       "boats//one"},
      {"script with //", [](situation& r) { std::snprintf(r.vehicle_script[0], situation::name_size, "a//b.txt"); },
       "a//b.txt"},
      {"replay with @", [](situation& r) { std::snprintf(r.vehicle_replay[1], situation::name_size, "@run"); }, "@run"},
      {"kept scenery with @", [](situation& r) { std::snprintf(r.unindexed_scenery, situation::name_size, "Isle@2"); },
       "Isle@2"},
  };
  for (const row& c : rows) {
    g_app.log_text.clear();
    // A fresh record for every row keeps the bad name of one row from causing the refusal in the
    // next.
    auto r = full_record();
    c.set(*r);
    EXPECT_FALSE(r->write("situations\\keep.txt", nullptr)) << c.name;
    EXPECT_EQ(tree.read("situations/keep.txt"), "old\r\n") << c.name;
    EXPECT_NE(g_app.log_text.find(std::string("Situation situations\\keep.txt is not written: the name \"") +
                                  c.refused + "\" holds \"@\" or \"//\""),
              std::string::npos)
        << c.name << ": " << g_app.log_text;
  }
  // A single slash is an ordinary character of a name.
  auto r = full_record();
  std::snprintf(r->vehicle_name[1], situation::name_size, "Sea/Boat");
  EXPECT_TRUE(r->write("situations\\keep.txt", nullptr));
  g_app.log_text = saved_log;
}

TEST(SituationFile, AWriteThatFailsLeavesTheOldFileWholeAndIsLogged) {
  temp_tree tree;
  tree.file("situations/keep.txt", "old\r\n");
  const std::string saved_log = g_app.log_text;
  g_app.log_text.clear();
  // The text of this record is far longer than 64 bytes, so the limit below is sure to be hit.
  auto r = full_record();
  // Files may not grow past 64 bytes while the record is written: a write in place would leave
  // a cut file.
  bool written = true;
  {
    // The inner block ends the limit before the checks run, so reading the file and reporting
    // results are not affected by it.
    const file_size_limit limit(64);
    written = r->write("situations\\keep.txt", nullptr);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(tree.read("situations/keep.txt"), "old\r\n");
  EXPECT_NE(g_app.log_text.find("Situation situations\\keep.txt could not be written"), std::string::npos)
      << g_app.log_text;
  // A name that leaves the program folder is refused the same way.
  EXPECT_FALSE(r->write("..\\outside.txt", nullptr));
  g_app.log_text = saved_log;
}

}  // namespace
