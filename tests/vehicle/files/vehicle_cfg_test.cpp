// vehicle.cfg: the key table with its fields and formats, the word searches of [type] and
// [engine_type], the type defaults in file order, the scale factor, the lines the reader skips,
// and hostile files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/d3d_app.h"
#include "support/vehicle_fixture.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/record/vehicle.h"

namespace {

using V = vehicle;

// Two routes into the reader are tested here. parsed() hands text straight to parse_vehicle_cfg on
// a record of its own, while tests that need a file on disk go through the fixture's v and
// read_vehicle_cfg, which also scales and clamps.
class VehicleCfg : public vehicle_files_test {
 protected:
  // A fresh record with the text read as vehicle.cfg lines (no scaling, no clamps).
  std::unique_ptr<vehicle> parsed(const std::string& text) {
    // A new record per call keeps a value set by one case from hiding a failure in the next.
    auto r = std::make_unique<vehicle>();
    // The name has to be set because the reader quotes it in its log lines, as the unknown-key
    // test expects.
    std::snprintf(r->name, sizeof r->name, "%s", "tug");
    r->parse_vehicle_cfg(text);
    return r;
  }
};

// The table drives the test: each row becomes a one-line file, and the row's own member pointer
// says where the value must arrive. A key added to the table is thus covered at once, but the
// count at the end has to be raised with it.
TEST_F(VehicleCfg, The146KeysEachFillTheirFieldWithTheirFormat) {
  std::set<std::string> seen;
  for (const vehicle_key& k : vehicle_keys()) {
    SCOPED_TRACE(k.key);
    // insert() reports false in its second member when the key is already in the set, so a key
    // listed twice fails here.
    EXPECT_TRUE(seen.insert(k.key).second) << "twice";
    std::unique_ptr<vehicle> r;
    switch (k.format) {
      case vehicle_key::real:
        // 7.25 has an exact float form and matches none of the float defaults checked further
        // down. It also has to lie within the range of each real key, since a refused value would
        // be logged.
        r = parsed("7.25\t" + std::string(k.key) + "\n");
        EXPECT_FLOAT_EQ((*r).*(k.real_field), 7.25f);
        break;
      case vehicle_key::integer:
        // A space parts value and key here and a tab in the other formats, so both separators are
        // exercised.
        r = parsed("3 " + std::string(k.key) + "\n");
        EXPECT_EQ((*r).*(k.int_field), 3);
        break;
      case vehicle_key::word:
        r = parsed("ferry_pilot\t" + std::string(k.key) + "\n");
        EXPECT_STREQ((*r).*(k.word_field), "ferry_pilot");
        break;
      case vehicle_key::type_words:
      case vehicle_key::engine_words:
        // These two formats search a word list instead of filling one field through a pointer, so
        // the row can only be checked by its key; the word tests below cover the values.
        EXPECT_TRUE(k.key == std::string("[type]") || k.key == std::string("[engine_type]"));
        break;
    }
  }
  EXPECT_EQ(seen.size(), 146u);
  // An empty log shows that no key was reported as unknown and no test value as out of range.
  EXPECT_EQ(g_app.log_text, "");
}

// Several keys write to a field of another name, such as [body_alt] to boat_alt and [parachute_x]
// to hook_x. The spelling [wave_resitance] is what the reader matches, so it has to stay as it is
// in table and files.
TEST_F(VehicleCfg, KeysThatShareAFieldAndKeysWithOtherFieldNames) {
  const struct {
    const char* line;
    float V::*field;
    float value;
  } cases[] = {
      {"2 [body_alt]", &V::boat_alt, 2},     {"-0.4 [body_cgy]", &V::boat_cgy, -0.4f},
      {"1 [parachute_x]", &V::hook_x, 1},    {"2 [parachute_y]", &V::hook_y, 2},
      {"3 [parachute_z]", &V::hook_z, 3},    {"0.9 [wave_resitance]", &V::wave_resitance, 0.9f},
  };
  // The temporary record lives until the end of the full expression, so the field can be read
  // through it without a named variable.
  for (const auto& c : cases) EXPECT_FLOAT_EQ((*parsed(c.line)).*c.field, c.value) << c.line;
  EXPECT_EQ(parsed("1 [axis_allied]")->side, 1);
}

// These are the values a vehicle keeps when its file has no line for a key, so changing one
// changes how existing files load. The vario limits start at plus and minus 1e6 until a type line
// or a key narrows them.
TEST_F(VehicleCfg, ANewRecordHoldsTheFileDefaults) {
  const vehicle r;
  const struct {
    float V::*field;
    float value;
  } floats[] = {
      {&V::mass, 120},          {&V::crew_mass, 75},       {&V::water_mass, 0},       {&V::scale_factor, 0},
      {&V::auto_pilot_gain, 1}, {&V::wing_sur, 10},        {&V::wing_span, 10},       {&V::wing_dihedral, 0.1f},
      {&V::wing_height, 1.5f},  {&V::wing_al0, 0.1f},      {&V::wing_alm, 0.25f},     {&V::wing_cla, 5},
      {&V::wing_cd0, 0.1f},     {&V::wing_cdi, 0.1f},      {&V::cd_flaps, 0.2f},      {&V::al_flaps, 0.1f},
      {&V::cd_spoilers, 0.2f},  {&V::al_spoilers, 0},      {&V::cd_gear, 0.05f},      {&V::body_area, 1},
      {&V::body_cd, 0.5f},      {&V::cockpit_size, 10},    {&V::thruster_power, 1},   {&V::splash_threshold, 1.75f},
      {&V::splash_scale, 2.5f}, {&V::wave_scale, 0.75f},   {&V::boat_length, 15},     {&V::boat_alt, 1},
      {&V::boat_cgy, 1},        {&V::wave_resitance, 1},   {&V::upwind_angle, 1},     {&V::sur_sailb, 10},
      {&V::clmax_sails, 1.5f},  {&V::almax_sailb, 1.5f},   {&V::smoke_scale, 1},      {&V::main_gear_x, 1},
      {&V::main_gear_y, -1.2f}, {&V::main_gear_z, -0.5f},  {&V::nose_gear_y, -1.2f},  {&V::nose_gear_z, 1.5f},
      {&V::gear_min_kf, 0.01f}, {&V::gear_max_kf, 0.75f},  {&V::vario_climb, 1e6f},   {&V::vario_sink, -1e6f},
      {&V::max_tilt, 1},        {&V::sink_max, -5},        {&V::max_temp, 100},       {&V::max_g, 6},
      {&V::min_g, -3},          {&V::fuel_time, 3600},     {&V::rpm_max, 6500},       {&V::rpm_min, 500},
      {&V::motor_hp, 10},       {&V::prop_diam, 0.6f},     {&V::max_thrust, 5000},    {&V::max_altitude, 20000},
      {&V::panel_scale, 1},     {&V::rotor_radius, 3},     {&V::rotor_chord, 0.2f},   {&V::rotor_height, 1},
      {&V::rotor_tilt, 0.35f},  {&V::rotor_mass, 10},      {&V::spool_rpm, 250},      {&V::rotor_cla, 5.5f},
      {&V::rotor_cd0, 0.02f},   {&V::rotor_cdi, 0.02f},    {&V::rotor_al0, 0.05f},    {&V::rotor_alm, 0.15f},
      {&V::deck_alt, 1},        {&V::input_rate, 1},       {&V::output_rate, 0.1f},   {&V::volume, 100},
      {&V::doors_angle, 1},     {&V::doors_move, 1},       {&V::sweeps_angle, 1},     {&V::thrust_angle, 1},
      {&V::steer_angle, 0.5f},  {&V::folds_angle, 1.5f},   {&V::revs_angle, 1},       {&V::prop_pitch, 1},
      {&V::mixture, 1},         {&V::main_sail, 1},        {&V::jib_sail, 1},         {&V::ballast, 1},
      {&V::speed, 10},          {&V::ref_speed, 10},       {&V::hull_depth, 1},       {&V::sway_gain, 1},
      {&V::wave_factor, 1},
  };
  for (const auto& f : floats) EXPECT_FLOAT_EQ(r.*f.field, f.value);
  // 11 is the number the word boat gives, so a file without a [type] line describes a boat.
  EXPECT_EQ(r.type, 11);
  EXPECT_EQ(r.num_props, 1);
  EXPECT_EQ(r.num_blades, 2);
  EXPECT_EQ(r.engine_type, 0);
  EXPECT_EQ(r.has_engine, 0);
  EXPECT_EQ(r.ap_flags, 7);
  EXPECT_EQ(r.dock_points, 3840);
  EXPECT_EQ(r.gear_down, 1);
  EXPECT_EQ(r.auto_sail, 1);
  EXPECT_EQ(r.pilot_anim.state, 1);
  EXPECT_EQ(r.wing_anim.state, 1);
  EXPECT_STREQ(r.eject_name, "eject_pilot");
  EXPECT_STREQ(r.pilot_name, "");
  for (std::uint8_t on : r.light_on) EXPECT_EQ(on, 1);
  EXPECT_EQ(r.mass_frame, nullptr);
  // The histories exist at full size from the start.
  ASSERT_NE(r.track, nullptr);
  // The null checks are ASSERTs because the lines after them read through the pointer.
  ASSERT_NE(r.replay, nullptr);
  // The last entry is read, not the first, so that the check reaches the far end of the history.
  EXPECT_EQ(r.replay[vehicle::history_size - 1].time, 0);
  EXPECT_FLOAT_EQ(r.long_track[vehicle::history_size - 1].x, 0);
}

// Words are found inside longer ones, so the search order decides. hang_glider contains glider and
// must give 0, not 3; autogyro contains auto, which by itself selects the automobile defaults, and
// must give 7. A new word has to be placed with such overlaps in mind.
TEST_F(VehicleCfg, TypeWordsAreSearchedInOrderAndTheFirstFoundCounts) {
  const struct {
    const char* word;
    int type;
  } cases[] = {
      {"hang_glider", 0}, {"para_glider", 1}, {"ultra_light", 2},   {"glider", 3},      {"airplane", 4},
      {"trike", 5},       {"paraplane", 6},   {"autogyro", 7},      {"helicopter", 8},  {"hot_air_balloon", 9},
      {"automobile", 10}, {"boat", 11},       {"submarine", 12},    {"balloon_boat", 11}, {"seaplane", 11},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(std::string(c.word) + "\t[type]")->type, c.type) << c.word;
  // A word of none of the list keeps an earlier line's type.
  EXPECT_EQ(parsed("glider [type]\nschooner [type]\n")->type, 3);
  // A key with no word before it leaves the default type.
  EXPECT_EQ(parsed("[type]")->type, 11);
}

// Unlike the type search, this one does not stop at a hit. jetab contains jet (2) and then jetab
// (3), and the later match wins; waterjet passes 2 in the same way and ends at 8.
TEST_F(VehicleCfg, EngineWordsAreAllSearchedAndTheLastFoundCounts) {
  const struct {
    const char* word;
    int engine;
  } cases[] = {{"prop", 0}, {"vpitch", 1}, {"jet", 2},    {"jetab", 3},    {"rocket", 4},
               {"car", 5},  {"boat", 6},   {"amphib", 7}, {"waterjet", 8}, {"turbine", 4}};
  for (const auto& c : cases) {
    // The first line sets 4, so that prop has to bring the value back to 0, and turbine, which
    // holds none of the words, shows that the earlier 4 is kept.
    auto r = parsed("rocket [engine_type]\n" + std::string(c.word) + " [engine_type]\n");
    EXPECT_EQ(r->engine_type, c.engine) << c.word;
  }
}

TEST_F(VehicleCfg, TypeDefaultsApplyWhereTheTypeLineStands) {
  // A type line writes its defaults at once over what came before: the 2 becomes 1. With the lines
  // swapped, as in the next check, the 2 is written last and stays.
  EXPECT_FLOAT_EQ(parsed("2 [vario_climb]\nglider [type]\n")->vario_climb, 1);
  EXPECT_FLOAT_EQ(parsed("glider [type]\n2 [vario_climb]\n")->vario_climb, 2);
  const struct {
    const char* type;
    float V::*field;
    float value;
  } floats[] = {
      {"hang_glider", &V::vario_sink, -3}, {"auto", &V::boat_cgy, -0.5f}, {"auto", &V::sink_max, -25},
      {"boat", &V::max_g, 12},             {"boat", &V::min_g, -12},      {"boat", &V::wing_al0, 0},
      {"boat", &V::wing_alm, 0.3f},        {"sub", &V::sink_max, -25},    {"airplane", &V::max_g, 6},
  };
  // Shortened words such as auto and sub are enough to select a type and its defaults.
  for (const auto& f : floats) EXPECT_FLOAT_EQ((*parsed(std::string(f.type) + " [type]")).*f.field, f.value) << f.type;
  const struct {
    const char* lines;
    int has_engine, engine_type;
  } engines[] = {
      {"airplane [type]", 1, 0},          {"jet [engine_type]\nballoon [type]", 0, 0},
      {"jet [engine_type]\nhelicopter [type]", 1, 2}, {"auto [type]", 1, 5},
      {"submarine [type]", 1, 6},         {"1 [has_engine]\nglider [type]", 1, 0},
  };
  // A balloon clears the jet set before it, a helicopter keeps it (2), and auto and submarine put
  // in their own engines, 5 and 6. A glider leaves an earlier [has_engine] alone.
  for (const auto& e : engines) {
    auto r = parsed(e.lines);
    EXPECT_EQ(r->has_engine, e.has_engine) << e.lines;
    EXPECT_EQ(r->engine_type, e.engine_type) << e.lines;
  }
}

TEST_F(VehicleCfg, LinesThatSetNothing) {
  const char* lines[] = {
      "[mass] 120",            // the key first: nothing converts
      "120 [mass] // heavier",  // a comment anywhere drops the line
      "// 120 [mass]",
      "120 mass",               // no brackets
      "120 ]mass[",
      "heavy [mass]",
      "ferry pilot",
  };
  for (const char* line : lines) {
    auto r = parsed(line);
    EXPECT_FLOAT_EQ(r->mass, 120) << line;
  }
  // Leading spaces are skipped, and text after the closing bracket is ignored as long as it holds
  // no comment mark.
  EXPECT_FLOAT_EQ(parsed("  250 [mass] and more after the key")->mass, 250);
  vehicle r;
  // The line parser returns 1 when a line set something and 0 when it did not, be it for a missing
  // value or an unknown key.
  EXPECT_EQ(r.parse_vehicle_cfg_line("[mass] 120"), 0);
  EXPECT_EQ(r.parse_vehicle_cfg_line("125 [mass]"), 1);
  EXPECT_EQ(r.parse_vehicle_cfg_line("submarine [type]"), 1);
  EXPECT_EQ(r.parse_vehicle_cfg_line("5 [wingspan]"), 0);
}

TEST_F(VehicleCfg, AnUnknownKeyIsLoggedWithTheFolderName) {
  parsed("12 [wingspan]\n");
  // The whole log is compared, so the message must appear once and with exactly this spelling.
  EXPECT_EQ(g_app.log_text, "Paramter not recognized [wingspan] on tug\n");
}

TEST_F(VehicleCfg, OneHundredEmptyLinesEndTheFile) {
  EXPECT_FLOAT_EQ(parsed(std::string(99, '\n') + "300 [mass]\n")->mass, 300);
  // The limit is on a run of empty lines: 99 pass and the 100th ends the reading, so the mass
  // keeps its default. In the next check 120 empty lines pass, because the comment line between
  // the two sixties restarts the count.
  EXPECT_FLOAT_EQ(parsed(std::string(100, '\n') + "300 [mass]\n")->mass, 120);
  // Comment lines count as lines that are not empty.
  EXPECT_FLOAT_EQ(parsed(std::string(60, '\n') + "//\n" + std::string(60, '\n') + "300 [mass]\n")->mass, 300);
  // The carriage return of a Windows line end does not disturb the key.
  EXPECT_FLOAT_EQ(parsed("300 [mass]\r\n")->mass, 300);
}

TEST_F(VehicleCfg, TheScaleFactorScalesPlacementsButNotCableOrHook) {
  // With a factor of 0.5, 4 [pilot_y] becomes 2 and 2 [panel_scale] becomes 1, while the 8s of
  // cable, hook and wing stay 8. Scaling works on the fields, not on the lines read, which is why
  // a default is scaled as well.
  file("vehicle.cfg",
       "0.5 [scale_factor]\n2 [camera_x]\n4 [pilot_y]\n-2 [main_gear_y]\n3 [nose_gear_z]\n6 [panel_z]\n"
       "2 [panel_scale]\n8 [cable_x]\n8 [hook_x]\n8 [wing_x]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  EXPECT_FLOAT_EQ(v->camera_x, 1);
  EXPECT_FLOAT_EQ(v->pilot_y, 2);
  EXPECT_FLOAT_EQ(v->main_gear_y, -1);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.5f);
  EXPECT_FLOAT_EQ(v->panel_z, 3);
  EXPECT_FLOAT_EQ(v->panel_scale, 1);
  EXPECT_FLOAT_EQ(v->main_gear_x, 0.5f);  // the default is scaled too
  EXPECT_FLOAT_EQ(v->cable_x, 8);
  EXPECT_FLOAT_EQ(v->hook_x, 8);
  EXPECT_FLOAT_EQ(v->wing_x, 8);
}

TEST_F(VehicleCfg, AFileOfCommentsLoadsAClampedBoat) {
  file("vehicle.cfg", "// a boat\n\n// nothing else\n");
  // A file without a single key line still counts as read; the defaults then go through the
  // clamps.
  ASSERT_TRUE(v->read_vehicle_cfg());
  EXPECT_EQ(v->type, 11);
  EXPECT_FLOAT_EQ(v->water_mass, 30);
  EXPECT_FLOAT_EQ(v->throttle, 0.5f);
  EXPECT_FLOAT_EQ(v->body_area, 3);  // 0.2 x 15 x 1
  // The area was raised from 1 to 3 and the coefficient divided by 3, so their product stays at
  // 0.5.
  EXPECT_FLOAT_EQ(v->body_cd, 0.5f / 3);
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(VehicleCfg, AMissingOrRefusedFolderReadsNothing) {
  EXPECT_FALSE(v->read_vehicle_cfg());
  EXPECT_TRUE(logged("vehicles\\tug\\vehicle.cfg is missing")) << g_app.log_text;
  std::snprintf(v->name, sizeof v->name, "%s", "..");
  tree().file("vehicles/vehicle.cfg", "1 [mass]\n");
  EXPECT_FALSE(v->read_vehicle_cfg());
  // Both failures return false, so the log text is what tells a refused name from a missing file.
  EXPECT_TRUE(logged("not a plain folder name")) << g_app.log_text;
}

// ---- hostile files

TEST_F(VehicleCfg, HostileLinesAreLoggedAndTheRestIsRead) {
  // Each line stands between two good ones. 1e30 fits a float and fails the range check, whereas
  // 1e60 is too large for a float and fails as a number. The binary case passes its length, 11,
  // because the string would otherwise end at its zero byte.
  const struct {
    const char* what;
    std::string line;
    const char* log;
  } cases[] = {
      {"a long line", std::string(300, '7') + " [mass]", "longer than 255 characters"},
      {"not a number", "nan [mass]", "[mass] has no usable number"},
      {"endless", "inf [mass]", "[mass] has no usable number"},
      {"absurd", "1e30 [mass]", "[mass] 1e+30 lies outside 0..1e+08"},
      {"beyond a float", "1e60 [mass]", "[mass] has no usable number"},
      {"negative", "-5 [mass]", "[mass] -5 lies outside"},
      {"too many propellers", "1000 [num_props]", "[num_props] 1000 lies outside 0..64"},
      {"a path as a name", "..\\..\\etc [pilot_name]", "not a plain file name"},
      {"a long name", std::string(40, 'p') + " [panel_name]", "longer than 39 characters"},
      {"binary bytes", std::string("\x01\xff\x00\x7f [mass]", 11), "[mass] has no usable number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied so that a message from the previous case cannot satisfy this one.
    g_app.log_text.clear();
    auto r = parsed("200 [mass]\n" + c.line + "\n5 [num_props]\n");
    // The mass must stay at 200, not fall back to the default 120: a refused line leaves the field
    // untouched, and the line after it is still read.
    EXPECT_FLOAT_EQ(r->mass, 200);
    EXPECT_EQ(r->num_props, 5);
    EXPECT_STREQ(r->pilot_name, "");
    EXPECT_STREQ(r->panel_name, "");
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

TEST_F(VehicleCfg, AFileLargerThanAMebibyteIsRefused) {
  // Eleven bytes of text and 1048576 line ends put the file just over the limit. The mass line
  // comes first, yet the mass stays 120, so the size is checked before parsing starts.
  file("vehicle.cfg", "300 [mass]\n" + std::string(1 << 20, '\n'));
  EXPECT_FALSE(v->read_vehicle_cfg());
  EXPECT_FLOAT_EQ(v->mass, 120);
  EXPECT_TRUE(logged("more than a vehicle file holds")) << g_app.log_text;
}

}  // namespace
