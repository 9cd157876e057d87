// The situation file reader: the keys of both file forms, the older keys and blocks, comments and
// the end of the data, the scenery chosen from the camera, hostile files that overrun the
// record, and the summary the situation windows show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "content/content_files.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

// Feeds situation texts to the reader and checks which fields come out set, unset, scaled, wrapped
// or cut. A test first builds a small scene_proxie, because the reader resolves scenery against
// its lists; the text is then read into a new situation, and the fields are compared. Where a
// value is dropped or held to a range, several tests also search g_app.log_text. That log is
// global and keeps growing, so tests that depend on what one read reported clear it first. Scenery
// numbers count from 1 in the order the areas are given, and 0 means no scenery.
struct area {
  const char* name;
  float left, lower, right, upper;
};

// A vehicle the world knows by name, with the type number that summary_text turns into a word:
// here 11 gives "Boat", 5 gives "Plane", and 14 and 0 both give "Undefined".
struct indexed_vehicle {
  const char* name;
  int type;
};

// Fills the parallel arrays in list order, so areas[i] lands in slot i and is reported as
// scenery_index i + 1. Tests that expect a certain number depend on that order.
std::unique_ptr<scene_proxie> world_with(const std::vector<area>& areas,
                                         const std::vector<indexed_vehicle>& vehicles = {}) {
  auto w = std::make_unique<scene_proxie>();
  for (const area& a : areas) {
    const int i = w->scenery_count++;
    // snprintf bounds the copy by the slot's own size and always terminates it, so an overlong
    // name is cut rather than running into the next slot.
    std::snprintf(w->scenery_names[i], sizeof w->scenery_names[i], "%s", a.name);
    w->scenery_left[i] = a.left;
    w->scenery_lower[i] = a.lower;
    w->scenery_right[i] = a.right;
    w->scenery_upper[i] = a.upper;
  }
  for (const indexed_vehicle& v : vehicles) {
    const int i = w->vehicle_index_count++;
    std::snprintf(w->vehicle_index_name[i], sizeof w->vehicle_index_name[i], "%s", v.name);
    w->vehicle_index_type[i] = v.type;
  }
  return w;
}

// Each call reads into its own situation, so a field that looks unset was really left alone by
// this text. The path is not opened here; it supplies display_name and the file name that starts a
// log line, "Test.txt:" by default.
std::unique_ptr<situation> read_text(const std::string& text, const scene_proxie& world,
                                     const std::string& path = "situations\\Test.txt") {
  auto s = std::make_unique<situation>();
  s->read_text(path, text, world);
  return s;
}

// Finds text anywhere in the log, including lines left by earlier reads. A caller that must tie a
// line to one read has to clear g_app.log_text before it.
bool logged(const char* text) { return g_app.log_text.find(text) != std::string::npos; }

// One text and the checks to run on its result. The text is a std::string because some rows build
// theirs from repeated characters.
struct read_case {
  const char* name;
  std::string text;
  std::function<void(const situation&)> check;
};

}  // namespace

TEST(SituationFile, LinesAreReadByTheirKeys) {
  // With this single area, a scenery_index of 1 means the bay was found by its name or by a camera
  // inside 0..10, and 0 means that neither matched.
  auto world = world_with({{"bay", 0, 0, 10, 10}});
  const read_case cases[] = {
      {"a colour fraction becomes 0..255", "0.41\t[sea_g]\n", [](const situation& s) { EXPECT_EQ(s.sea_g, 104); }},
      {"a colour above 1 is ignored", "1.5\t[sea_g]\n104\t[sea_b]\n",
       [](const situation& s) {
         // -1 marks a colour that was never set. 104 looks like a finished 0..255 value, but this
         // key takes fractions only, so it is refused just like 1.5.
         EXPECT_EQ(s.sea_g, -1);
         EXPECT_EQ(s.sea_b, -1);
       }},
      {"colours written by the scene read back", "0.00\t[sea_r]\n0.50\t[sea_g]\n1.00\t[sea_b]\n",
       [](const situation& s) {
         // The fraction is multiplied by 255 and the rest cut off, not rounded: 0.50 gives 127.5
         // and so 127, and 0.41 in the first row gives 104.55 and so 104.
         EXPECT_EQ(s.sea_r, 0);
         EXPECT_EQ(s.sea_g, 127);
         EXPECT_EQ(s.sea_b, 255);
       }},
      {"precipitation is scaled by 1024", "0.25\t[rain]\n1.00\t[hail]\n0\t[snow]\n1\t[thunder]\n",
       [](const situation& s) {
         // 0.25 * 1024 = 256. Thunder is not scaled, so its 1 stays 1, and the snow's explicit 0
         // must stay distinct from the unset -1.
         EXPECT_EQ(s.rain_level, 256);
         EXPECT_EQ(s.hail_level, 1024);
         EXPECT_EQ(s.snow_level, 0);
         EXPECT_EQ(s.thunder_level, 1);
       }},
      {"a script position beyond any script's commands is ignored",
       "Sloop\t[vehicle_name]\nrace.txt\t[vehicle_script]\n1025\t[vehicle_script_pos]\n"
       "Ketch\t[vehicle_name]\nrace.txt\t[vehicle_script]\n-3\t[vehicle_script_pos]\n"
       "Yawl\t[vehicle_name]\nrace.txt\t[vehicle_script]\n1024\t[vehicle_script_pos]\n",
       [](const situation& s) {
         // 1025 and -3 leave the position at its starting 0, while 1024 itself is still accepted:
         // the upper bound is inclusive. The value is dropped here, not moved to the nearest
         // bound.
         EXPECT_EQ(s.vehicle_script_pos[0], 0);
         EXPECT_EQ(s.vehicle_script_pos[1], 0);
         EXPECT_EQ(s.vehicle_script_pos[2], 1024);
         EXPECT_TRUE(logged("a script position outside 0..1024 is ignored"));
       }},
      {"a name keeps a trailing blank, the tab goes", "Sloop \t[vehicle_name]\nKetch\t[vehicle_name]\n",
       [](const situation& s) {
         // Only the tab separates a value from its key. A blank before the tab is part of the
         // name, so trimming it would change which vehicle is meant.
         ASSERT_EQ(s.vehicle_count, 2);
         EXPECT_STREQ(s.vehicle_name[0], "Sloop ");
         EXPECT_STREQ(s.vehicle_name[1], "Ketch");
       }},
      {"\"//\" before or after a key makes a comment",
       "// 25.00\t[camera_alt]\n25.00\t[camera_alt] // note\n6.00\t[wind_speed]\n",
       [](const situation& s) {
         // A "//" after the key discards the whole line, value included, so neither camera line
         // counts. The wind line shows that reading carries on afterwards.
         EXPECT_FALSE(situation::is_set(s.camera_alt));
         EXPECT_EQ(s.wind_speed, 6);
       }},
      {"nothing after \"@\" is data", "2.00\t[wind_speed]\n@\n25.00\t[camera_alt]\nBoat\t[vehicle_name]\n",
       [](const situation& s) {
         EXPECT_EQ(s.wind_speed, 2);
         EXPECT_FALSE(situation::is_set(s.camera_alt));
         EXPECT_EQ(s.vehicle_count, 0);
       }},
      {"an \"@\" inside a line ends the data too", "me@home\n25.00\t[camera_alt]\n",
       [](const situation& s) { EXPECT_FALSE(situation::is_set(s.camera_alt)); }},
      {"the current comes from a direction", "45\t[current_from]\n1.5\t[current_speed]\n",
       [](const situation& s) {
         // The file says where the current comes from, the field where it goes: 45 + 180 = 225
         // degrees, which is 3.927 radians.
         EXPECT_NEAR(s.current_dir, 3.927f, 0.001f);
         EXPECT_EQ(s.current_speed, 1.5f);
       }},
      {"my_index counts from 1", "A\t[vehicle_name]\nB\t[vehicle_name]\n2\t[my_index]\n",
       [](const situation& s) {
         // The file's 2 becomes index 1, the second vehicle, and that vehicle's name is also found
         // in own_vehicle_name.
         EXPECT_EQ(s.own_index, 1);
         EXPECT_STREQ(s.own_vehicle_name, "B");
       }},
      {"values that cannot be read leave the field unset",
       "abc\t[camera_alt]\nnan\t[wind_speed]\ninf\t[fog_air]\n99999999999\t[thunder]\n",
       [](const situation& s) {
         // "nan" and "inf" are refused although standard float parsing accepts them, and
         // 99999999999 is too large for a 32-bit int. None of them may end up as a number in the
         // field.
         EXPECT_FALSE(situation::is_set(s.camera_alt));
         EXPECT_FALSE(situation::is_set(s.wind_speed));
         EXPECT_FALSE(situation::is_set(s.fog_air));
         EXPECT_EQ(s.thunder_level, -1);
       }},
      {"lines may end in CR LF", "\r\n// Quelmar Situation File\r\n\r\nbay\t[scenery_name]\r\n7.5\t[time_of_day]\r\n"
                                 "Dinghy\t[vehicle_name]\r\nrace.txt\t[vehicle_script]\r\n@\r\n",
       [](const situation& s) {
         // The CR stands after the key's bracket or after "@". It must not stop either from being
         // recognised, nor end up in a name.
         EXPECT_EQ(s.scenery_index, 1);
         EXPECT_EQ(s.time_of_day, 7.5f);
         EXPECT_STREQ(s.vehicle_name[0], "Dinghy");
         EXPECT_STREQ(s.vehicle_script[0], "race.txt");
       }},
      {"comments and \"@\" alone: an empty situation", "\n// Quelmar Situation File\n\n@\nA note\n",
       [](const situation& s) {
         // These are the values of a field no line has touched: counts and scenery 0, own_index
         // and colours -1, and the float fields whatever is_set reports as unset.
         EXPECT_EQ(s.vehicle_count, 0);
         EXPECT_EQ(s.own_index, -1);
         EXPECT_EQ(s.scenery_index, 0);
         EXPECT_EQ(s.sea_r, -1);
         EXPECT_FALSE(situation::is_set(s.wind_speed) || situation::is_set(s.wave_height));
       }},
      {"the older one-line keys",
       "[protected]\n4.5\t3.0\t[wind]\n10 20 30 80.5\t[sea]\n2 0.5 0.25\t[waves]\n1 2 3\t[tide]\n"
       "100 200 300 1\t[precipitation]\n",
       [](const situation& s) {
         // [protected] stands alone with no value. The other keys take several values from one
         // line, split by tabs or blanks. Unlike the newer keys, these take colours as 0..255 and
         // precipitation already on the 1024 scale, so 10 stays 10 and 100 stays 100.
         EXPECT_TRUE(s.is_protected);
         EXPECT_EQ(s.wind_speed, 4.5f);
         EXPECT_EQ(s.wind_beta, 3);
         EXPECT_EQ(s.sea_r, 10);
         EXPECT_EQ(s.sea_g, 20);
         EXPECT_EQ(s.sea_b, 30);
         EXPECT_EQ(s.fog_sea, 80.5f);
         EXPECT_EQ(s.wave_height, 2);
         EXPECT_EQ(s.k_bump, 0.5f);
         EXPECT_EQ(s.k_swell, 0.25f);
         EXPECT_EQ(s.tide_alt, 1);
         EXPECT_EQ(s.tide_amp, 2);
         EXPECT_EQ(s.water_level, 3);
         EXPECT_EQ(s.rain_level, 100);
         EXPECT_EQ(s.hail_level, 200);
         EXPECT_EQ(s.snow_level, 300);
         EXPECT_EQ(s.thunder_level, 1);
       }},
      {"the older blocks",
       "2\t[num_animals]\n\ngull\nseal pup\n"
       "2\t[num_vehicles]\nOld Sloop\nskipped 5.0\t[east]\nskipped\n5.5\t[east]\n6.5\t[north]\n12\t[alt]\n"
       "1.25\t[beta]\n3\t[next_waypoint]\n\nOld Tug\nx\ny\n7.25\t[east]\n\n"
       "1\t[private_waypoints]\n2\t[count]\n1.5\t[east]\n2.5\t[north]\n30\t[alt]\n\n3.5 [east]\n4.5 [north]\n"
       "40 [alt]\n2\t[my_index]\n",
       [](const situation& s) {
         // After a vehicle's name two lines are skipped whatever they hold, so the 5.0 with an
         // [east] key is lost and the 5.5 counts. A blank line ends the vehicle.
         // [private_waypoints] counts vehicles from 0, so its 1 means Old Tug, while [my_index]
         // counts from 1 and names the same vehicle with 2. Each waypoint is three values: east,
         // north, altitude.
         ASSERT_EQ(s.animal_count, 2);
         EXPECT_STREQ(s.animal_name[0], "gull");
         EXPECT_STREQ(s.animal_name[1], "seal pup");
         ASSERT_EQ(s.vehicle_count, 2);
         EXPECT_STREQ(s.vehicle_name[0], "Old Sloop");
         EXPECT_EQ(s.vehicle_east[0], 5.5f);
         EXPECT_EQ(s.vehicle_north[0], 6.5f);
         EXPECT_EQ(s.vehicle_alt[0], 12);
         EXPECT_EQ(s.vehicle_beta[0], 1.25f);
         EXPECT_EQ(s.vehicle_next_waypoint[0], 3);
         EXPECT_STREQ(s.vehicle_name[1], "Old Tug");
         EXPECT_EQ(s.vehicle_east[1], 7.25f);
         ASSERT_EQ(s.waypoint_count[1], 2);
         EXPECT_EQ(s.vehicle_waypoint[1][0].x, 1.5f);
         EXPECT_EQ(s.vehicle_waypoint[1][0].z, 30);
         EXPECT_EQ(s.vehicle_waypoint[1][1].y, 4.5f);
         EXPECT_EQ(s.own_index, 1);
       }},
      {"waypoints for a vehicle not read yet are skipped", "A\t[vehicle_name]\n1\t[private_waypoints]\n1\n2\n3\n4\n",
       [](const situation& s) { EXPECT_EQ(s.waypoint_count[0], 0); }},
      {"the smallest box around the camera gives the scenery", "5\t[camera_east]\n5\t[camera_north]\n",
       [](const situation& s) { EXPECT_EQ(s.scenery_index, 1); }},
      {"an unknown scenery name falls back to the camera",
       "Nowhere\t[scenery_name]\n5\t[camera_east]\n5\t[camera_north]\n",
       [](const situation& s) { EXPECT_EQ(s.scenery_index, 1); }},
      {"a line of 119 characters is read, one of 120 is skipped",
       std::string(111, ' ') + "1\t[rain]\n" + std::string(112, ' ') + "1\t[hail]\n1\t[thunder]\n",
       [](const situation& s) {
         // "1", the tab and "[rain]" make 8 characters: 111 + 8 = 119 is read, and 112 + 8 = 120
         // is skipped. The thunder line shows that the skipped line is passed over whole and the
         // next one starts cleanly.
         EXPECT_EQ(s.rain_level, 1024);
         EXPECT_EQ(s.hail_level, -1);
         EXPECT_EQ(s.thunder_level, 1);
       }},
  };
  // The world is only read, so all rows can share it. SCOPED_TRACE puts the row's name into a
  // failure raised inside its lambda.
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = read_text(c.text, *world);
    c.check(*s);
  }
}

// Numbers that are numbers and still no weather, place or time: each is held to its range as
// the file is read, with one line naming the file, before anything reaches the world.
TEST(SituationFile, AbsurdNumbersAreHeldToTheirRangesWithOneLineEach) {
  auto world = world_with({{"bay", 0, 0, 10, 10}});
  // value picks the one field the row is about, with integer fields cast to float so that a single
  // comparison serves every row.
  struct range_case {
    const char* name;
    std::string text;
    std::function<float(const situation&)> value;
    float held;
    const char* line;  // empty: moved without a line (a heading wrapped into one turn)
  };
  // Most values are clamped to the nearer bound, but the time of day wraps: 500 - 20 * 24 = 20.
  // Precipitation is checked after scaling, so 50 is reported as 50 * 1024 = 51200. The fog's and
  // the camera's altitudes share their wording in the log but have different ranges.
  const range_case cases[] = {
      {"NegativeVisibility", "-1.00\t[fog_air]\n", [](const situation& s) { return s.fog_air; }, 1,
       "Test.txt: the visibility -1 is outside 1 to 150000; 1 is taken"},
      {"WaveOfAHundredKilometres", "99999.00\t[wave_height]\n", [](const situation& s) { return s.wave_height; }, 30,
       "the wave height 99999 is outside 0 to 30; 30 is taken"},
      {"WindFasterThanAnyStorm", "800000\t[wind_speed]\n", [](const situation& s) { return s.wind_speed; }, 100,
       "the wind speed 800000 is outside 0 to 100"},
      {"BumpBelowNothing", "-7\t[k_bump]\n", [](const situation& s) { return s.k_bump; }, 0,
       "the water bump -7 is outside 0 to 1"},
      {"FogAboveTheSky", "800000\t[fog_alt]\n", [](const situation& s) { return s.fog_alt; }, 30000,
       "the altitude 800000 is outside -1000 to 30000"},
      {"TimeOfDayOfManyDays", "500\t[time_of_day]\n", [](const situation& s) { return s.time_of_day; }, 20,
       "the time of day 500 is outside 0 to 24; 20 is taken"},
      {"ThunderOfNinetyNine", "99\t[thunder]\n", [](const situation& s) { return static_cast<float>(s.thunder_level); },
       1, "the thunder 99 is outside 0 to 1; 1 is taken"},
      {"RainPastItsScale", "50\t[rain]\n", [](const situation& s) { return static_cast<float>(s.rain_level); }, 1024,
       "the precipitation 51200 is outside 0 to 1024"},
      {"CameraPastThePole", "-1000\t[camera_north]\n", [](const situation& s) { return s.camera_north; }, -90,
       "the latitude -1000 is outside -90 to 90"},
      {"CameraInSpace", "800000\t[camera_alt]\n", [](const situation& s) { return s.camera_alt; }, 100000,
       "the altitude 800000 is outside -12000 to 100000"},
      // The vehicles' lists are said in one line for the file.
      {"VehicleOffTheGlobe", "Sloop\t[vehicle_name]\n700\t[vehicle_east]\n",
       [](const situation& s) { return s.vehicle_east[0]; }, 360,
       "Test.txt: a number outside its range was held to it (the longitude 700)"},
      {"WaypointPastThePole", "Sloop\t[vehicle_name]\n1\t95\t0\t[vehicle_waypoint]\n",
       [](const situation& s) { return s.vehicle_waypoint[0][0].y; }, 90, "(the latitude 95)"},
      {"WindFromManyTurns", "2\t[wind_speed]\n100000\t[wind_beta]\n",
       [](const situation& s) { return s.wind_beta; }, std::fmod(100000.0f, 6.2831855f), ""},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line from an earlier row could satisfy this row's search or spoil the check
    // for an empty log.
    g_app.log_text.clear();
    auto s = read_text(c.text, *world);
    // The tolerance allows for float rounding, which matters for the heading, wrapped down from
    // many thousands of turns.
    EXPECT_NEAR(c.value(*s), c.held, 1e-3f);
    if (*c.line) {
      EXPECT_TRUE(logged(c.line)) << g_app.log_text;
    } else {
      // The whole log must be empty, so the reader may not report anything else about such a text
      // either.
      EXPECT_EQ(g_app.log_text, "");
    }
  }
  // Values in their ranges pass without a line.
  g_app.log_text.clear();
  // Ordinary values together with thunder at its upper bound of 1, which must pass as in range.
  auto s = read_text("0.5\t[k_bump]\n2\t[wave_height]\n8000\t[fog_air]\n12.5\t[time_of_day]\n1\t[thunder]\n", *world);
  EXPECT_EQ(s->wave_height, 2);
  EXPECT_EQ(s->time_of_day, 12.5f);
  EXPECT_EQ(g_app.log_text, "");
}

TEST(SituationFile, TheVehiclesListsOffTheGlobeAreSaidInOneLine) {
  // Every vehicle with every waypoint past the pole: thousands of numbers, one line.
  auto world = world_with({{"bay", 0, 0, 10, 10}});
  // One bad longitude for each vehicle and one bad latitude for each waypoint; the waypoint's 1
  // and 0 are in range and add nothing to the count.
  std::string text;
  for (int v = 0; v < situation::max_vehicles; ++v) {
    text += "Sloop\t[vehicle_name]\n-700\t[vehicle_east]\n";
    for (int i = 0; i < situation::max_waypoints; ++i) text += "1\t95\t0\t[vehicle_waypoint]\n";
  }
  g_app.log_text.clear();
  auto s = read_text(text, *world);
  ASSERT_EQ(s->vehicle_count, situation::max_vehicles);
  // Checking the very last vehicle and waypoint proves that numbers are still held after the first
  // one has been noted for the log.
  EXPECT_EQ(s->vehicle_east[situation::max_vehicles - 1], -360);
  EXPECT_EQ(s->vehicle_waypoint[situation::max_vehicles - 1][situation::max_waypoints - 1].y, 90);
  // With 24 vehicles and 64 waypoints each, this comes to 24 * (1 + 64) = 1560 numbers. The first
  // one met is the first vehicle's longitude, which is why the line quotes -700 and not 95.
  const std::string line = "Test.txt: " + std::to_string(situation::max_vehicles * (1 + situation::max_waypoints)) +
                           " numbers outside their ranges were held to them (the first: the longitude -700)";
  EXPECT_TRUE(logged(line.c_str())) << g_app.log_text.substr(0, 2000);
  // Counting line ends catches extra lines that the search above would let through. The substr
  // only keeps a failure message short.
  EXPECT_EQ(std::count(g_app.log_text.begin(), g_app.log_text.end(), '\n'), 1) << g_app.log_text.substr(0, 2000);
}

TEST(SituationFile, TheScenesFormReadsWhole) {
  auto world = world_with({{"bay", 0, 0, 10, 10}});
  const std::string text =
      "\n// Quelmar Situation File\n\nbay\t[scenery_name]\n-1.500000\t[camera_east]\n2.250000\t[camera_north]\n"
      "25.00\t[camera_alt]\n0.10\t0.20\t0.30\t[camera_pos]\n1\t[camera_upright]\n12.500000\t[chase_dist]\n"
      "6.18\t[camera_beta]\n-0.05\t[camera_alfa]\n\n9.50\t[time_of_day]\n400.00\t[time_offset]\n1\t[daylight_saving]\n"
      "900.00\t[fog_alt]\n1200.00\t[cloud_base]\n0.30\t[low_clouds]\n15000.00\t[fog_air]\n4.00\t[wind_beta]\n"
      "6.00\t[wind_speed]\n45.00\t[fog_sea]\n1.50\t[wave_height]\n0.75\t[k_bump]\n0.50\t[k_swell]\n0.10\t[tide_alt]\n"
      "0.50\t[tide_amp]\ngull\t[animal]\n"
      "Sloop\t[vehicle_name]\n-1.400000\t[vehicle_east]\n2.200000\t[vehicle_north]\n0.50\t[vehicle_alt]\n"
      "1.57\t[vehicle_beta]\n3.00\t[vehicle_speed]\n0.60\t[vehicle_rpm]\n80.00\t[vehicle_fuel]\n0.20\t[vehicle_reefb]\n"
      "0.30\t[vehicle_reefs]\n4.00\t[vehicle_apspeed]\n1.00\t[vehicle_apheading]\n1\t[vehicle_own]\n"
      "-1.410000\t2.210000\t5.000000\t[vehicle_waypoint]\n-1.420000\t2.220000\t6.000000\t[vehicle_waypoint]\n"
      "2\t[vehicle_next_waypoint]\n3\t[vehicle_is_broken]\n5\t[vehicle_dock_flags]\n"
      "13\t1.00\t-2.00\t3.00\t[vehicle_docks_pos]\n7\t[vehicle_auto_flags]\n3\t[vehicle_other_flags]\n"
      "9\t[vehicle_light_flags]\nrace.txt\t[vehicle_script]\n4\t[vehicle_script_pos]\n\n"
      "Tug\t[vehicle_name]\nlap.rpl\t[vehicle_replay]\n11\t[vehicle_replay_pos]\n\n"
      "1\t[tow_index]\n0\t[index_tow]\n\n@\nSaved in the bay scenery\n\n";
  auto s = read_text(text, *world, "situations\\# Last Position.txt");
  // The camera at -1.5, 2.25 lies outside the bay's box, so the 1 can only come from
  // [scenery_name].
  EXPECT_EQ(s->scenery_index, 1);
  // The folder and the ".txt" are dropped; the leading "# " stays part of the name.
  EXPECT_STREQ(s->display_name, "# Last Position");
  EXPECT_EQ(s->camera_east, -1.5f);
  EXPECT_EQ(s->camera_pos.y, 0.2f);
  EXPECT_EQ(s->camera_upright, 1);
  // No key in the text is called chase_view; the flag comes out true for a text that gives
  // [chase_dist].
  EXPECT_TRUE(s->chase_view);
  EXPECT_EQ(s->chase_dist, 12.5f);
  EXPECT_EQ(s->daylight_saving, 1);
  EXPECT_EQ(s->fog_sea, 45);
  EXPECT_EQ(s->k_bump, 0.75f);
  // map_point has no key of its own here: x repeats the camera's east and z its heading,
  // [camera_beta].
  EXPECT_EQ(s->map_point.x, -1.5f);
  EXPECT_EQ(s->map_point.z, 6.18f);
  ASSERT_EQ(s->animal_count, 1);
  EXPECT_STREQ(s->animal_name[0], "gull");
  ASSERT_EQ(s->vehicle_count, 2);
  // [vehicle_own] marks the vehicle whose keys are being read, the first here, and
  // own_vehicle_name follows it.
  EXPECT_EQ(s->own_index, 0);
  EXPECT_STREQ(s->own_vehicle_name, "Sloop");
  EXPECT_EQ(s->vehicle_north[0], 2.2f);
  EXPECT_EQ(s->vehicle_beta[0], 1.57f);
  EXPECT_EQ(s->vehicle_speed[0], 3);
  EXPECT_EQ(s->vehicle_rpm[0], 0.6f);
  EXPECT_EQ(s->vehicle_fuel[0], 80);
  EXPECT_EQ(s->vehicle_reefb[0], 0.2f);
  EXPECT_EQ(s->vehicle_reefs[0], 0.3f);
  EXPECT_EQ(s->vehicle_apspeed[0], 4);
  EXPECT_EQ(s->vehicle_apheading[0], 1);
  ASSERT_EQ(s->waypoint_count[0], 2);
  EXPECT_EQ(s->vehicle_waypoint[0][1].x, -1.42f);
  EXPECT_EQ(s->vehicle_waypoint[0][1].z, 6);
  EXPECT_EQ(s->vehicle_next_waypoint[0], 2);
  EXPECT_EQ(s->vehicle_is_broken[0], 3);
  EXPECT_EQ(s->vehicle_dock_flags[0], 5);
  // The first of the four numbers is the slot, the other three the position. 13 is the last slot
  // that exists.
  EXPECT_EQ(s->vehicle_docks_pos[0][13].y, -2);
  EXPECT_EQ(s->vehicle_auto_flags[0], 7);
  EXPECT_EQ(s->vehicle_other_flags[0], 3);
  EXPECT_EQ(s->vehicle_light_flags[0], 9);
  EXPECT_STREQ(s->vehicle_script[0], "race.txt");
  EXPECT_EQ(s->vehicle_script_pos[0], 4);
  EXPECT_STREQ(s->vehicle_replay[1], "lap.rpl");
  EXPECT_EQ(s->vehicle_replay_pos[1], 11);
  // Vehicle keys belong to the latest [vehicle_name], so the sloop's 9 must not carry over to the
  // tug.
  EXPECT_EQ(s->vehicle_light_flags[1], 0);
  // The two keys fill one pair between them, and the next pair stays at 0.
  EXPECT_EQ(s->tows[0].tow_index, 1);
  EXPECT_EQ(s->tows[0].index_tow, 0);
  EXPECT_EQ(s->tows[1].tow_index, 0);
}

TEST(SituationFile, SceneryByNameOrBySmallestBoxAroundTheCamera) {
  // Numbered from 1 in this order: Harbour is 2, harbour 6 and the second Harbour 7. The two names
  // that differ only in case, and the two that are equal, show that matching is exact and that the
  // last equal name wins.
  auto world = world_with({{"Region", 0, 0, 10, 10},
                           {"Harbour", 2, 2, 3, 3},
                           {"TwinA", 30, 30, 31, 31},
                           {"TwinB", 30.5f, 30, 31.5f, 31},
                           {"Globe", -180, -90, 180, 90},
                           {"harbour", 50, 50, 51, 51},
                           {"Harbour", 60, 60, 61, 61}});
  // At 2.5, 2.5 both Region (area 100) and Harbour (area 1) match, and the smaller is taken. The
  // twins both have area 1, so the earlier one, 3, stays. At east 2 the camera is on Harbour's
  // edge, which does not count as inside, leaving Region. At 100, 5 only Globe surrounds the
  // camera, and its width rules it out.
  struct row {
    const char* name;
    std::string text;
    int expected;
  } rows[] = {
      {"the smaller of two boxes", "2.5\t[camera_east]\n2.5\t[camera_north]\n", 2},
      {"equal boxes: the first in the list", "30.7\t[camera_east]\n30.5\t[camera_north]\n", 3},
      {"on a box's edge: not inside", "2\t[camera_east]\n2.5\t[camera_north]\n", 1},
      {"a box 360 degrees wide never counts", "100\t[camera_east]\n5\t[camera_north]\n", 0},
      {"no camera: no scenery", "", 0},
      {"a name matches exactly, the last of equal names", "Harbour\t[scenery_name]\n", 7},
      {"a name wins over the camera", "harbour\t[scenery_name]\n2.5\t[camera_east]\n2.5\t[camera_north]\n", 6},
  };
  for (const row& r : rows) EXPECT_EQ(read_text(r.text, *world)->scenery_index, r.expected) << r.name;
}

TEST(SituationFile, AHostileFileLoadsWhatFitsTheRecord) {
  auto world = world_with({});
  // Three vehicle keys with no vehicle to belong to; they must not write into slot 0, which the
  // 60-letter name below takes afterwards.
  std::string text = "5.5\t[vehicle_east]\n1\t[vehicle_own]\n1\t2\t3\t[vehicle_waypoint]\n";
  text += std::string(200, 'x') + "\t[camera_alt]\n";
  text += std::string(60, 'N') + "\t[vehicle_name]\n";
  // 65 waypoints, numbered 0 to 64 in their first value. The last has no room, so slot 63 must
  // hold 63 and not 64.
  for (int w = 0; w < 65; ++w) text += std::to_string(w) + "\t1\t2\t[vehicle_waypoint]\n";
  // One slot above the range, one below it and one valid. Only the last may be stored.
  text += "14\t1\t1\t1\t[vehicle_docks_pos]\n-1\t1\t1\t1\t[vehicle_docks_pos]\n0\t4\t5\t6\t[vehicle_docks_pos]\n";
  text += std::string(60, 'S') + "\t[vehicle_script]\n";
  // A key without a name still opens a vehicle, so slot 1 is used and the names that follow start
  // at slot 2.
  text += "[vehicle_name]\n";
  // V2 to V23 fill slots 2 to 23. V24 is the 25th vehicle, and its [vehicle_east] must not fall
  // back onto slot 23.
  for (int v = 2; v < 25; ++v) text += "V" + std::to_string(v) + "\t[vehicle_name]\n9\t[vehicle_east]\n";
  text += "7\t[vehicle_light_flags]\n";  // belongs to the 25th vehicle, which has no room
  for (int a = 0; a < 25; ++a) text += std::string(a == 0 ? 60 : 3, 'a') + "\t[animal]\n";
  // 15 pairs for 14 places: pair t holds t and t + 1, so the last one kept is 13 and 14.
  for (int t = 0; t < 15; ++t)
    text += std::to_string(t) + "\t[tow_index]\n" + std::to_string(t + 1) + "\t[index_tow]\n";
  // 99 is beyond the vehicles read, so no own vehicle is set. The counts that follow are far
  // larger than the text left, so a reader must stop at the end of the text and must not size or
  // index anything by them.
  text += "99\t[my_index]\n1000000\t[num_vehicles]\n2000000000\t[num_animals]\n3\t[private_waypoints]\n2000000000\n";
  text += "2.5\t[wind_speed]\n";
  g_app.log_text.clear();
  auto s = read_text(text, *world);

  // ASSERT rather than EXPECT, because the checks below index slots up to 23.
  ASSERT_EQ(s->vehicle_count, 24);
  EXPECT_EQ(s->vehicle_east[0], 0) << "keys before any [vehicle_name] go nowhere";
  // 39 characters are kept of the 60, which leaves the terminator its place; the script and animal
  // names are cut at the same length.
  EXPECT_EQ(std::strlen(s->vehicle_name[0]), 39u);
  EXPECT_EQ(s->waypoint_count[0], 64);
  EXPECT_EQ(s->vehicle_waypoint[0][63].x, 63);
  EXPECT_EQ(s->vehicle_docks_pos[0][0].z, 6);
  EXPECT_EQ(std::strlen(s->vehicle_script[0]), 39u);
  EXPECT_STREQ(s->vehicle_name[1], "") << "[vehicle_name] alone";
  EXPECT_STREQ(s->vehicle_name[23], "V23");
  EXPECT_EQ(s->vehicle_east[23], 9);
  EXPECT_EQ(s->vehicle_light_flags[23], 0);
  // Neither the early [vehicle_own] nor the 99 of [my_index] may choose a vehicle.
  EXPECT_EQ(s->own_index, -1);
  ASSERT_EQ(s->animal_count, 24);
  EXPECT_EQ(std::strlen(s->animal_name[0]), 39u);
  EXPECT_EQ(s->tows[13].tow_index, 13);
  EXPECT_EQ(s->tows[13].index_tow, 14);
  EXPECT_FALSE(situation::is_set(s->camera_alt));
  // The blocks' counts ran into the end of the file; nothing after them was taken as data.
  EXPECT_FALSE(situation::is_set(s->wind_speed));
  // Each kind of loss has its own wording in the log, so a user can tell what was left out of the
  // situation.
  for (const char* line : {"vehicle keys before any [vehicle_name]", "more than 24 vehicles", "more than 64 waypoints",
                           "mooring point outside 0..13", "more than 14 tow pairs", "more than 24 animals",
                           "longer than 39 characters", "is 120 characters or longer"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST(SituationFile, AWaypointBlockLongerThanTheRecordKeepsSixtyFour) {
  auto world = world_with({});
  std::string text = "A\t[vehicle_name]\n0\t[private_waypoints]\n100\n";
  // 300 bare numbers, three to a waypoint, so waypoint k starts at 3 * k. The last one kept starts
  // at 63 * 3 = 189, which is within the longitude range and so arrives unchanged. The 36
  // waypoints without room must still be consumed, or their numbers would be taken for lines of
  // their own.
  for (int i = 0; i < 100 * 3; ++i) text += std::to_string(i) + "\n";
  text += "3.5\t[wind_speed]\n";
  auto s = read_text(text, *world);
  EXPECT_EQ(s->waypoint_count[0], 64);
  EXPECT_EQ(s->vehicle_waypoint[0][63].x, 189);
  EXPECT_EQ(s->wind_speed, 3.5f) << "reading goes on after the block";
}

TEST(SituationFile, ReadsAFileAndTellsAMissingOne) {
  temp_tree tree;
  // Written with a forward slash and opened below with a backslash: both spellings must reach the
  // same file.
  tree.file("situations/Harbour Test.txt", "\r\n// Quelmar Situation File\r\n\r\n4.00\t[wind_speed]\r\n@\r\n");
  auto world = world_with({});
  auto s = std::make_unique<situation>();
  ASSERT_TRUE(s->read("situations\\Harbour Test.txt", *world));
  EXPECT_EQ(s->wind_speed, 4);
  EXPECT_STREQ(s->path, "situations\\Harbour Test.txt");
  EXPECT_STREQ(s->display_name, "Harbour Test");

  g_app.log_text.clear();
  // The same object is used again on purpose. A failed read must still take the new path and must
  // clear the wind speed of 4 left by the first read.
  EXPECT_FALSE(s->read("situations\\Missing.txt", *world));
  EXPECT_STREQ(s->path, "situations\\Missing.txt");
  EXPECT_FALSE(situation::is_set(s->wind_speed));
  EXPECT_TRUE(logged("Missing.txt cannot be opened"));
  // A null path is answered with false, like a missing file.
  EXPECT_FALSE(s->read(nullptr, *world));
}

TEST(SituationFile, TheBundledSituationReads) {
  const std::string text = content_test::read_text("situations/Kestrel Bay.txt");
  // Stops here when the file was not found, instead of failing every check below for the same
  // reason.
  ASSERT_FALSE(text.empty());
  auto world = world_with({{"kestrel_island", -40.2f, 34.9f, -39.9f, 35.2f}});
  auto s = read_text(text, *world, "situations\\Kestrel Bay.txt");
  EXPECT_EQ(s->scenery_index, 1);
  EXPECT_STREQ(s->display_name, "Kestrel Bay");
  // The user starts aboard the launch, among the sample vehicles, with animals about.
  ASSERT_EQ(s->vehicle_count, 11);
  EXPECT_EQ(s->own_index, 0);
  EXPECT_STREQ(s->vehicle_name[0], "launch");
  // The submarine is moored on its four dock lines; the second launch tows the sloop.
  EXPECT_STREQ(s->vehicle_name[2], "submarine");
  // 15 is 1 + 2 + 4 + 8, one bit for each of the four lines.
  EXPECT_EQ(s->vehicle_dock_flags[2], 15);
  EXPECT_STREQ(s->vehicle_name[6], "launch");
  // tow_index is the vehicle that tows and index_tow the one being towed, both counted from 0.
  EXPECT_EQ(s->tows[0].tow_index, 6);
  EXPECT_EQ(s->tows[0].index_tow, 1);
  EXPECT_EQ(s->vehicle_other_flags[0] & 1, 1);  // engine running
  // The patrol ship lies in the bay; the jet circles the island on its automatic pilot, holding
  // its altitude, its script flying it round the sixteen marks of its route and round again (it
  // follows no waypoint, which would end at the last).
  EXPECT_STREQ(s->vehicle_name[7], "ship");
  EXPECT_STREQ(s->vehicle_name[8], "jet");
  EXPECT_EQ(s->vehicle_auto_flags[8], 11);
  EXPECT_EQ(s->waypoint_count[8], 16);
  EXPECT_EQ(s->vehicle_next_waypoint[8], 0);
  EXPECT_STREQ(s->vehicle_script[8], "island.txt");
  EXPECT_FLOAT_EQ(s->vehicle_apspeed[8], 600);
  EXPECT_EQ(s->vehicle_other_flags[8] & 1, 1);
  // A third launch patrols between two marks of the bay on its script; the trainer flies circuits
  // from the airstrip on its own.
  EXPECT_STREQ(s->vehicle_name[9], "launch");
  EXPECT_STREQ(s->vehicle_script[9], "patrol.txt");
  EXPECT_EQ(s->waypoint_count[9], 2);
  EXPECT_STREQ(s->vehicle_name[10], "trainer");
  EXPECT_STREQ(s->vehicle_script[10], "circuit.txt");
  EXPECT_EQ(s->vehicle_script_pos[10], 0);
  EXPECT_GE(s->animal_count, 1);
  EXPECT_EQ(s->sea_g, 104);
  // Only the presence of these values is checked, so the bundled file may change its weather or
  // camera position without breaking the test.
  EXPECT_TRUE(situation::is_set(s->camera_east) && situation::is_set(s->camera_north));
  EXPECT_TRUE(situation::is_set(s->wind_speed) && situation::is_set(s->time_of_day));
  EXPECT_TRUE(s->has_daylight_saving());
}

TEST(SituationFile, SummaryNamesTheSceneryAndEachVehicle) {
  // Ghost and Wreck are left out of this index on purpose, to reach the "[vehicle not found]"
  // wording.
  auto world = world_with({{"bay", 0, 0, 10, 10}},
                          {{"Sloop", 11}, {"Trainer", 5}, {"Mystery", 14}, {"Oddity", 0}});
  const std::string text =
      "bay\t[scenery_name]\nGhost\t[vehicle_name]\n1\t[vehicle_own]\nsloop\t[vehicle_name]\n"
      "Trainer\t[vehicle_name]\nMystery\t[vehicle_name]\nOddity\t[vehicle_name]\nWreck\t[vehicle_name]\n";
  auto s = read_text(text, *world, "situations\\Evening Sail.txt");
  // "sloop" finds "Sloop", so vehicle names match regardless of case, unlike scenery names, and
  // the summary prints the file's spelling. The blank after Ghost and Wreck is part of the
  // expected text.
  EXPECT_EQ(s->summary_text(*world),
            "Evening Sail\n\n"
            "You are in bay scenery.\n"
            "There are 6 vehicles:\n\n"
            "1) My [vehicle not found] is Ghost \n"
            "2) Boat - sloop\n"
            "3) Plane - Trainer\n"
            "4) Undefined - Mystery\n"
            "5) Undefined - Oddity\n"
            "6) [vehicle not found] is Wreck \n");

  // summary_text works from the fields as they stand when it is called, so changing them is enough
  // to reach other wordings. An own vehicle that is found gets " - My Boat" at the end of its
  // line, while one that is not found starts with "My".
  s->own_index = 1;
  s->scenery_index = 0;
  s->vehicle_count = 2;
  EXPECT_EQ(s->summary_text(*world),
            "Evening Sail\n\nYou are in global scenery.\nThere are 2 vehicles:\n\n"
            "1) [vehicle not found] is Ghost \n2) Boat - sloop - My Boat\n");
  // With no vehicles, the count line and the list are both left out, not printed as 0.
  s->vehicle_count = 0;
  EXPECT_EQ(s->summary_text(*world), "Evening Sail\n\nYou are in global scenery.\n");
}
