// The property lines of each type group and the "// user preferences" block of vehicle.cfg as
// the rewrite makes it: golden texts for Save and Restore over the files a user may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "support/fuzz_seeds.h"
#include "support/vehicle_frames.h"
#include "vehicle/files/vehicle_preferences.h"
#include "vehicle/record/vehicle.h"

namespace vehicle_preferences_tests {

// Checks the property lines a vehicle type shows, the block made from them, and the text that puts
// the block into a vehicle.cfg or takes it out. The path runs from a record through
// preference_lines or preference_block_lines to user_preferences_text, and in the later tests back
// through parse_vehicle_cfg into a second record. Expected texts are spelled out in full where the
// bytes matter, so a change of format, spacing or line ends shows here first.
std::vector<std::string> keys_of(const vehicle& v) {
  std::vector<std::string> out;
  // Cuts at the first space, so "[mass] = 1234.57" gives "[mass]"; a spacing line has no space and
  // stays an empty key.
  for (const std::string& line : preference_lines(v)) out.push_back(line.substr(0, line.find(' ')));
  return out;
}
bool has(const std::vector<std::string>& keys, const char* key) {
  for (const std::string& k : keys)
    if (k == key) return true;
  return false;
}

TEST(VehiclePreferenceLines, EachGroupShowsItsKeysAndItsConditionalOnesOnlyWhenFitted) {
  struct case_t {
    std::int32_t type;
    // The switches follow the type in this order, so {airplane, 1, 1, 0, 0} has an engine and
    // flaps but no brakes or sails.
    int engine, flaps, brakes, sails;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {vehicle_type::airplane, 1, 1, 0, 0, {"[wing_sur]", "[al_flaps]", "[fuel_time]", "[num_props]"}, {"[al_spoilers]", "[crew_mass]"}},
      {vehicle_type::glider, 0, 0, 1, 0, {"[wing_dihedral]", "[cd_spoilers]", "[has_engine]"}, {"[al_flaps]", "[fuel_time]", "[rpm_max]"}},
      {vehicle_type::helicopter, 1, 0, 0, 0, {"[rotor_radius]", "[num_blades]", "[max_thrust]", "[body_cd]"}, {"[wing_sur]"}},
      {vehicle_type::balloon, 0, 0, 0, 0, {"[is_hot_air]", "[volume]", "[fuel_time]"}, {"[rpm_max]", "[temp]"}},
      {vehicle_type::land, 1, 0, 0, 0, {"[body_alt]", "[body_cgy]", "[motor_hp]"}, {"[prop_diam]", "[min_g]"}},
      {vehicle_type::boat, 1, 0, 0, 1, {"[crew_mass]", "[sur_spin]", "[prop_walk]", "[hydro_alt]"}, {"[wing_sur]"}},
      {vehicle_type::sub, 0, 0, 0, 0, {"[boat_alt]", "[splash_scale]"}, {"[sur_sailb]", "[fuel_time]"}},
  };
  // The rows differ in their switches as well as their type: the airplane with flaps and no brakes
  // shows [al_flaps] and hides [al_spoilers], while the glider with brakes and no flaps hides
  // [al_flaps] and shows [cd_spoilers].
  for (const case_t& c : cases) {
    vehicle v;
    v.type = c.type;
    v.has_engine = c.engine;
    v.has_flaps = c.flaps;
    v.has_brakes = c.brakes;
    v.has_sails = c.sails;
    const std::vector<std::string> keys = keys_of(v);
    EXPECT_EQ(keys.front(), "[mass]") << c.type;
    for (const char* k : c.shown) EXPECT_TRUE(has(keys, k)) << c.type << " " << k;
    for (const char* k : c.hidden) EXPECT_FALSE(has(keys, k)) << c.type << " " << k;
  }
  vehicle none;
  // A type that has no property group gives no lines at all, not even [mass].
  none.type = 13;
  EXPECT_TRUE(preference_lines(none).empty());
}

TEST(VehiclePreferenceLines, ValuesAreFormattedByKind) {
  vehicle v;
  v.type = vehicle_type::land;
  v.mass = 1234.567f;
  v.body_cd = 0.4567f;
  v.has_deck = 3;
  const std::vector<std::string> lines = preference_lines(v);
  // Mass is rounded to two decimals, 1234.567 to 1234.57, while the drag value below keeps three,
  // 0.4567 to 0.457, and has_deck is printed whole.
  EXPECT_EQ(lines[0], "[mass] = 1234.57");
  // Found by its index, so this also fixes the order of the first lines of a land vehicle.
  EXPECT_EQ(lines[2], "[body_cd] = 0.457");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[has_deck] = 3"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end());  // the groups are spaced
}

// The model value is (gear + centre) / scale, with boat_cgy added to the centre's y. Main gear: x
// (3 + 0) / 2 = 1.50, y (-0.5 + 1.5) / 2 = 0.50, z (1 - 2) / 2 = -0.50. Nose gear: y (0.5 + 1.5) /
// 2 = 1.00, z (6 - 2) / 2 = 2.00.
TEST(VehiclePreferenceBlock, GearGoesBackToModelUnitsAboutTheBoxCentre) {
  vehicle v;
  v.type = vehicle_type::airplane;
  give_frames(v);
  v.model->box_min = {-1, -2, -6};
  v.model->box_max = {1, 4, 2};  // centre y 1, z -2
  v.boat_cgy = 0.5f;             // cy = 1.5
  v.scale_factor = 2;
  v.main_gear_x = 3;
  v.main_gear_y = -0.5f;
  v.main_gear_z = 1;
  v.nose_gear_y = 0.5f;
  v.nose_gear_z = 6;
  const std::string block = preference_block_lines(v);
  for (const char* line : {"1.50\t\t[main_gear_x]\n", "0.50\t\t[main_gear_y]\n", "-0.50\t\t[main_gear_z]\n",
                           "1.00\t\t[nose_gear_y]\n", "2.00\t\t[nose_gear_z]\n"})
    EXPECT_NE(block.find(line), std::string::npos) << line << block;
  // With a scale of zero nothing is divided: x is (3 + 0) = 3.00 rather than an infinity.
  v.scale_factor = 0;  // unscaled models hold the gear as it is
  EXPECT_NE(preference_block_lines(v).find("3.00\t\t[main_gear_x]\n"), std::string::npos);
  v.unload();
}

TEST(VehiclePreferenceBlock, FlagsAreWholeNumbers) {
  vehicle v;
  v.type = vehicle_type::boat;
  v.has_catamaran = 1;
  const std::string block = preference_block_lines(v);
  // The line end before and the tabs after the 1 make it the whole value, so neither 1.00 nor 11
  // would match.
  EXPECT_NE(block.find("\n1\t\t[has_catamaran]\n"), std::string::npos) << block;
  EXPECT_EQ(block.find("[temp]"), std::string::npos);
}

TEST(UserPreferencesText, SaveAndRestoreGoldenTexts) {
  // More than 300 characters on one line, so a line buffer of a common small size would cut it or
  // split it.
  const std::string long_line = std::string(300, 'x') + " [pilot_name]";
  struct case_t {
    const char* what;
    std::string cfg;
    // True is Save, which puts the block at the end; false is Restore, which leaves the text
    // without one.
    bool with_block;
    std::string expected;
  } cases[] = {
      {"save adds the block", "boat [type]\n500 [mass]\n", true,
       "boat [type]\n500 [mass]\n// user preferences\n\n9.00\t\t[mass]\n"},
      {"save replaces the block", "boat [type]\n// user preferences\n\n1.00\t\t[mass]\n", true,
       "boat [type]\n// user preferences\n\n9.00\t\t[mass]\n"},
      {"the header with blanks round it", "boat [type]\n  // user preferences \t\n7 [mass]\n", true,
       "boat [type]\n// user preferences\n\n9.00\t\t[mass]\n"},
      {"restore without a block keeps the bytes", "boat [type]\n\n500 [mass]\n", false, "boat [type]\n\n500 [mass]\n"},
      {"restore removes the block", "boat [type]\n// user preferences\n\n1.00\t\t[mass]\n", false, "boat [type]\n"},
      {"a comment naming the words stays with what follows",
       "boat [type]\n// my user preferences are below\n500 [mass]\n", false,
       "boat [type]\n// my user preferences are below\n500 [mass]\n"},
      {"a long line stays whole", long_line + "\n500 [mass]\n", false, long_line + "\n500 [mass]\n"},
      {"CR LF lines", "boat [type]\r\n500 [mass]\r\n", true, "boat [type]\n500 [mass]\n// user preferences\n\n9.00\t\t[mass]\n"},
      {"no final line end", "boat [type]\n500 [mass]", false, "boat [type]\n500 [mass]\n"},
      {"an empty block (types without lines)", "x [type]\n", true, "x [type]\n// user preferences\n\n"},
  };
  // The rows fix the cutting rule: a line that is the header once its blanks are trimmed ends the
  // kept text, and what follows goes, like the 7 [mass] of the third row. A comment that merely
  // contains the words is no header. CR LF becomes LF, and a last line without an end gets one.
  for (const case_t& c : cases) {
    // The row's label also picks its block, compared as text and not as a pointer. Reword it in
    // one place alone and that row is given the mass line and fails.
    const std::string block = c.what == std::string("an empty block (types without lines)") ? "" : "9.00\t\t[mass]\n";
    EXPECT_EQ(user_preferences_text(c.cfg, c.with_block, block), c.expected) << c.what;
  }
}

TEST(UserPreferencesText, SavingTwiceLeavesOneBlock) {
  vehicle v;
  v.type = vehicle_type::boat;
  const std::string cfg = "boat [type]\n500 [mass]\n";
  const std::string once = user_preferences_text(cfg, true, preference_block_lines(v));
  const std::string twice = user_preferences_text(once, true, preference_block_lines(v));
  // The second save has to cut the first block away before adding its own, or the file would grow
  // with each save.
  EXPECT_EQ(once, twice);
  // Restore can give back the exact text because it already has LF line ends and a final one.
  EXPECT_EQ(user_preferences_text(twice, false, ""), cfg);
  vehicle none;
  none.type = 13;
  // Without property lines the block is still written as its header and a blank line.
  EXPECT_EQ(user_preferences_text(cfg, true, preference_block_lines(none)), cfg + "// user preferences\n\n");
}

TEST(UserPreferencesText, TheBlockReadsBackToTheSameValues) {
  vehicle v;
  v.type = vehicle_type::boat;
  v.has_engine = 1;
  v.mass = 812.25f;
  v.crew_mass = 90;
  v.boat_alt = 0.75f;
  v.prop_walk = 0.125f;
  // The file's own 100 [mass] stays above the block, so reading 812.25 back shows that the later
  // line wins.
  const std::string text = user_preferences_text("boat [type]\n100 [mass]\n", true, preference_block_lines(v));
  vehicle back;
  back.parse_vehicle_cfg(text);
  EXPECT_FLOAT_EQ(back.mass, 812.25f);
  EXPECT_FLOAT_EQ(back.crew_mass, 90);
  EXPECT_FLOAT_EQ(back.boat_alt, 0.75f);
  // 0.125 survives only if the block writes at least three decimals for this key; two would bring
  // back 0.13 or 0.12.
  EXPECT_FLOAT_EQ(back.prop_walk, 0.125f);
}

// Every bundled vehicle: its own values saved as a block read back the same (the gear aside,
// which the loader places about the model), and Restore gives the file's bytes back.
std::vector<std::string> without_gear(std::vector<std::string> lines) {
  // rfind with position 0 asks whether the line begins with the text; the open prefix catches the
  // x, y and z keys together.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("[main_gear", 0) == 0 || l.rfind("[nose_gear", 0) == 0; });
  return lines;
}

TEST(UserPreferencesText, TheBundledVehiclesSaveAndRestore) {
  const std::vector<fuzz_seed> seeds = fuzz_seeds("vehicle_cfg_preferences");
  // Guards against a short or missing seed set, with which the loop would prove little.
  ASSERT_GE(seeds.size(), 10u);
  for (const fuzz_seed& seed : seeds) {
    const std::string cfg(seed.bytes.begin(), seed.bytes.end());
    vehicle v;
    v.parse_vehicle_cfg(cfg);
    // Done after parsing on both records, so the lines compared below have passed through the same
    // steps.
    v.apply_scale_factor();
    const std::string block = preference_block_lines(v);
    const std::string saved = user_preferences_text(cfg, true, block);
    EXPECT_EQ(user_preferences_text(saved, false, ""), cfg) << seed.name;
    vehicle back;
    back.parse_vehicle_cfg(saved);
    back.apply_scale_factor();
    // Compares the formatted lines and not the floats, so digits lost to rounding in the block do
    // not count as a difference.
    EXPECT_EQ(without_gear(preference_lines(back)), without_gear(preference_lines(v))) << seed.name;
    // A line added later must land above the header with a blank line after it; below the header
    // it would be cut away by the next Restore.
    const std::string with_panel = insert_before_preferences(saved, "x\t[panel_name]\n");
    EXPECT_NE(with_panel.find("\nx\t[panel_name]\n\n// user preferences\n"), std::string::npos) << seed.name;
    // The tail as long as the block must still be the block, so the insertion has moved it without
    // altering it.
    EXPECT_EQ(with_panel.substr(with_panel.size() - block.size()), block) << seed.name;
  }
}

}  // namespace vehicle_preferences_tests
