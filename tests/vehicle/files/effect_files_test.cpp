// The effect emitter and weapon station files: flames.cfg, smokes.cfg, trails.cfg (read, derived
// from wing-tip lights, written), effects.cfg and stores.cfg, with the factories recording what
// they were asked to make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/mesh.h"
#include "support/vehicle_fixture.h"
#include "vehicle/record/vehicle.h"

namespace {

// Puts small cfg texts into the test vehicle's folder, runs the matching reader on `v`, and
// compares three results: the counts and frames kept on the vehicle, the requests that the
// recording factories collected (`flames_made`, `smokes_made`, `trails_made`, `weapons_asked`),
// and the text in `g_app.log_text`. These records outlast a single read, so tests that read
// repeatedly take a `fresh_vehicle()` and clear the list or log they are about to inspect. Trails
// differ from the other effects: with no file present they can be derived from the lights and
// written to disk, so those tests also control which files exist.
class EffectFiles : public vehicle_files_test {};

// Builds one flame record as six value and label pairs in the order x, y, z, diameter,
// temperature, trail. y and z stay 0 and the diameter 0.5, so a test varies what it checks. The
// values are found by position: other tests label them [d], [t] and [f] and they are still read.
std::string flame_record(float x, float kelvin, int trail = 0) {
  return std::to_string(x) + " [x] 0 [y] 0 [z] 0.5 [diameter] " + std::to_string(kelvin) + " [temperature] " +
         std::to_string(trail) + " [trail]\n";
}

TEST_F(EffectFiles, FlamesAreMadeOnTheSmokeFrameWithTheirLevel) {
  // The level falls as the temperature rises, in line with 1449 / temperature: 1449 / 5796 = 0.25,
  // 1449 / 1449 = 1 and 1449 / 2898 = 0.5. The three flames are deliberately not in order of
  // level, so a mixed-up index shows.
  file("flames.cfg", "3 [flames_num]\n" + flame_record(-1, 5796, 1) + flame_record(0, 1449) + flame_record(1, 2898));
  ASSERT_TRUE(v->read_flames_cfg());
  ASSERT_EQ(v->flame_count, 3);
  ASSERT_EQ(flames_made.size(), 3u);
  EXPECT_FLOAT_EQ(flames_made[0].level, 0.25f);
  EXPECT_TRUE(flames_made[0].trail);
  EXPECT_FLOAT_EQ(flames_made[1].level, 1);
  EXPECT_FALSE(flames_made[1].trail);
  EXPECT_FLOAT_EQ(flames_made[2].level, 0.5f);
  EXPECT_FLOAT_EQ(flames_made[2].diameter, 0.5f);
  EXPECT_EQ(v->flames[0]->parent, v->smoke_frame);
  // Row 3 of a local matrix holds the translation, so m[3][0], [1] and [2] are x, y and z here and
  // in the tests below.
  EXPECT_FLOAT_EQ(v->flames[0]->local.m[3][0], -1);
  EXPECT_FALSE(v->read_trails_cfg());  // flames are not trails
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(EffectFiles, FlameCountsAreBoundedAndAColdFlameIsRefused) {
  // Each x equals the record's index, so slot 23 holding x = 23 proves that the first 24 of the 30
  // records were kept, in order.
  std::string thirty = "30 [flames_num]\n";
  for (int i = 0; i < 30; ++i) thirty += flame_record(static_cast<float>(i), 1000);
  file("flames.cfg", thirty);
  ASSERT_TRUE(v->read_flames_cfg());
  EXPECT_EQ(v->flame_count, 24);
  EXPECT_FLOAT_EQ(v->flames[23]->local.m[3][0], 23);
  EXPECT_TRUE(logged("flames.cfg: a count of 30; the first 24 are read")) << g_app.log_text;

  const struct {
    const char* what;
    std::string text;
    // The number of flames left on the vehicle, which can be lower than the count in the file. In
    // the 0 K row the first flame is refused and the second is still made, so 1 is expected.
    int made;
    const char* log;
  } cases[] = {
      {"0 K", "2 [n]\n" + flame_record(0, 0) + flame_record(1, 900), 1, "flame 1 has a temperature of 0 K"},
      {"below 0 K", "1 [n]\n" + flame_record(0, -50), 0, "temperature of -50 K"},
      {"a negative count", "-4 [n]\n" + flame_record(0, 900), 0, "a count of -4"},
      {"more flames promised than given", "3 [n]\n" + flame_record(0, 900), 1, "ends before"},
      {"no count", "lots [n]\n", 0, "flame count is no whole number"},
      {"not a number", "1 [n]\n0 [x] nan [y] 0 [z] 1 [d] 900 [t] 0 [f]\n", 0, "flame's y is no number"},
      {"absurd", "1 [n]\n0 [x] 0 [y] 0 [z] 1e30 [d] 900 [t] 0 [f]\n", 0, "flame's diameter lies outside"},
      {"a long label", "1 " + std::string(300, 'n') + "\n" + flame_record(0, 900), 1, "a label longer than 119"},
      {"empty", "", 0, "ends before the flame count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    g_app.log_text.clear();
    file("flames.cfg", c.text);
    // The result says that the file was found, not that it held a usable flame: even the empty
    // text and the unreadable count give true. The missing file after the loop is the case that
    // gives false.
    EXPECT_TRUE(v->read_flames_cfg());
    EXPECT_EQ(v->flame_count, c.made);
    // A refused flame must leave no gap. In the 0 K row the good second record has to sit in slot
    // 0, or code that walks up to `flame_count` would meet a null pointer.
    for (int i = 0; i < v->flame_count; ++i) EXPECT_NE(v->flames[i], nullptr);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
  fresh_vehicle();
  // The file is deleted directly on disk, so the platform layer's listings are dropped before the
  // next read; otherwise it could still count the file as present.
  std::filesystem::remove(tree().root() + "/vehicles/tug/flames.cfg");
  platform::forget_listings();
  EXPECT_FALSE(v->read_flames_cfg());  // no file
}

TEST_F(EffectFiles, SmokeFlagsColoursAndSizes) {
  // The type has to be set before reading, because it changes the defaults. An aircraft smoke
  // without [smoke_n] gets 128 particles and speed 0, while the surface vehicle in the next test
  // gets 32 and 2.5.
  v->type = vehicle_type::airplane;
  // [smoke_s] closes a smoke, so the four of them make four smokes without any [smokes_num]. The
  // other keys may come in any order and in either case, as [SMOKE_X] shows.
  file("smokes.cfg",
       "-300 [smoke_r] 10 [smoke_g] 10 [smoke_b] 1 [smoke_s]\n"
       "2 [is_plume] 1 [SMOKE_X] 2 [smoke_y] 3 [smoke_z] 400 [smoke_n] -2 [smoke_s]\n"
       "300 [smoke_b] 1 [is_idle] 7 [is_horn] 12 [smoke_n] 0.5 [smoke_s]\n"
       "1 [smoke_x] 0.25 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes_cfg());
  ASSERT_EQ(v->smoke_count, 4);
  ASSERT_EQ(smokes_made.size(), 4u);
  const smoke_request& horn = smokes_made[0];
  // This record has no [is_horn]; the flag comes with the negative red. -300 is then stored as
  // 255, its size cut to the byte range, and it does not set fire as the 300 of the third smoke
  // does.
  EXPECT_TRUE(horn.horn);
  EXPECT_FALSE(horn.fire);
  EXPECT_EQ(horn.red, 255);
  EXPECT_EQ(horn.green, 10);
  EXPECT_EQ(horn.particles, 128);
  const smoke_request& fire = smokes_made[1];
  // No colour of this smoke is above 255. Fire comes with the negative size, and the size itself
  // is kept as 2, without the sign.
  EXPECT_TRUE(fire.fire);
  EXPECT_TRUE(fire.idle);
  EXPECT_FLOAT_EQ(fire.size, 2);
  EXPECT_FLOAT_EQ(fire.growth, 4);  // aircraft: twice the size
  EXPECT_FLOAT_EQ(fire.speed, 0);
  // The 400 in the file is limited to 255.
  EXPECT_EQ(fire.particles, 255);
  EXPECT_FLOAT_EQ(v->smokes[1]->local.m[3][2], 3);
  const smoke_request& third = smokes_made[2];
  EXPECT_TRUE(third.fire);  // a colour above 255
  EXPECT_EQ(third.blue, 255);
  EXPECT_TRUE(third.idle);
  // 7 is as good as 1: a flag key is not limited to 0 and 1.
  EXPECT_TRUE(third.horn);
  EXPECT_EQ(third.particles, 12);
  // Each smoke starts from nothing.
  const smoke_request& plain = smokes_made[3];
  EXPECT_FALSE(plain.fire || plain.horn || plain.idle);
  // The default of 128 is back, not the 12 of the smoke before, and y below is 0 rather than the 2
  // given to the second smoke. Values left over from an earlier record would fail here.
  EXPECT_EQ(plain.particles, 128);
  EXPECT_FLOAT_EQ(v->smokes[3]->local.m[3][1], 0);
}

TEST_F(EffectFiles, SurfaceVehiclesJetsLimitsAndUnfinishedSmokes) {
  v->scale_factor = 2;
  file("smokes.cfg", "1 [smoke_x] 0.5 [smoke_s] 9 [smoke_x]\n");
  ASSERT_TRUE(v->read_smokes_cfg());
  ASSERT_EQ(smokes_made.size(), 1u);  // the unfinished second smoke is not made
  EXPECT_FLOAT_EQ(smokes_made[0].speed, 2.5f);
  // Growth equals the size of 0.5: it is neither doubled as for aircraft nor multiplied by the
  // scale factor of 2. The position is scaled, from 1 to 2.
  EXPECT_FLOAT_EQ(smokes_made[0].growth, 0.5f);
  EXPECT_EQ(smokes_made[0].particles, 32);
  EXPECT_FLOAT_EQ(v->smokes[0]->local.m[3][0], 2);  // scaled

  fresh_vehicle();
  // Emptied so that index 0 below is the first smoke of the new vehicle.
  smokes_made.clear();
  v->engine_type = 3;  // jetab: every smoke is fire
  file("smokes.cfg", "0 [smokes_num] 1 [smoke_s] 1 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes_cfg());
  ASSERT_EQ(v->smoke_count, 1);  // the first is always made
  EXPECT_TRUE(smokes_made[0].fire);

  fresh_vehicle();
  // Both the declared 99 and the 30 smokes given exceed the table, so the 24 comes from its size
  // and not from the text running out.
  std::string many = "99 [smokes_num]\n";
  for (int i = 0; i < 30; ++i) many += "1 [smoke_s]\n";
  file("smokes.cfg", many);
  ASSERT_TRUE(v->read_smokes_cfg());
  EXPECT_EQ(v->smoke_count, 24);
}

TEST_F(EffectFiles, HostileSmokeKeysAreLoggedAndTheSmokeIsStillMade) {
  // Three bad values stand before a good one. The red of 2 arriving intact shows that each bad
  // value was dropped together with its key, leaving the reader in step. 1e30 is a valid float but
  // too large to be accepted as a position.
  file("smokes.cfg", "nan [smoke_x] 1e30 [smoke_y] " + std::string(200, '1') + " [smoke_z] 2 [smoke_r] 1 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes_cfg());
  ASSERT_EQ(v->smoke_count, 1);
  EXPECT_EQ(smokes_made[0].red, 2);
  EXPECT_FLOAT_EQ(v->smokes[0]->local.m[3][0], 0);
  EXPECT_FLOAT_EQ(v->smokes[0]->local.m[3][1], 0);
  EXPECT_TRUE(logged("[smoke_x] is no usable number")) << g_app.log_text;
  EXPECT_TRUE(logged("[smoke_y] is no usable number")) << g_app.log_text;
  EXPECT_TRUE(logged("longer than 119 characters")) << g_app.log_text;
}

TEST_F(EffectFiles, TrailsAreReadAndWrittenBack) {
  // The text is laid out exactly as the writer does it, with tabs, one key per line and a blank
  // line between records, because the end of the test compares the whole file. It also requires
  // 0.3 and 0.35 to be written back as short decimals.
  file("trails.cfg", "2\t[trails_num]\n\n-5\t[trail_x]\n1\t[trail_y]\n0.5\t[trail_z]\n0.3\t[diameter]\n\n"
                     "5\t[trail_x]\n1\t[trail_y]\n0.5\t[trail_z]\n0.35\t[diameter]\n");
  ASSERT_TRUE(v->read_trails_cfg());
  ASSERT_EQ(v->trail_count, 2);
  EXPECT_FLOAT_EQ(trails_made[1].diameter, 0.35f);
  EXPECT_FLOAT_EQ(trails_made[0].colour.x, 0.75f);
  EXPECT_FLOAT_EQ(v->trails[0]->local.m[3][0], -5);
  const std::string before = folder_text("trails.cfg");
  ASSERT_TRUE(v->write_trails_cfg());
  EXPECT_EQ(folder_text("trails.cfg"), before);
}

TEST_F(EffectFiles, AircraftTakeTrailsFromTheirWingTipLightsOnce) {
  v->type = vehicle_type::airplane;
  v->light_count = 4;
  // One light on the middle line, one at each wing tip and one further in on the left. The
  // outermost light on each side wins, so -5 beats -2, and the middle light gives nothing.
  const vec3 places[4] = {{0, 1, 3}, {-5, 0.5f, 0}, {5, 0.5f, 0}, {-2, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    v->light_pos[i] = places[i];
    // The scales become 0.2, 0.3, 0.4 and 0.5. A trail's diameter is twice its light's scale, so
    // the tips at index 1 and 2 give 0.6 and 0.8.
    v->light_scale[i] = 0.2f + 0.1f * static_cast<float>(i);
  }
  // No trails.cfg exists yet. The reader returns true because it derived two trails from the
  // lights, and it writes them out as well.
  ASSERT_TRUE(v->read_trails_cfg());
  ASSERT_EQ(v->trail_count, 2);
  EXPECT_FLOAT_EQ(v->trails[0]->local.m[3][0], -5);
  EXPECT_FLOAT_EQ(trails_made[0].diameter, 0.6f);
  EXPECT_FLOAT_EQ(v->trails[1]->local.m[3][0], 5);
  EXPECT_FLOAT_EQ(trails_made[1].diameter, 0.8f);
  EXPECT_EQ(folder_text("trails.cfg"),
            "2\t[trails_num]\n\n-5\t[trail_x]\n0.5\t[trail_y]\n0\t[trail_z]\n0.6\t[diameter]\n\n"
            "5\t[trail_x]\n0.5\t[trail_y]\n0\t[trail_z]\n0.8\t[diameter]\n");
  // The next load reads the file.
  fresh_vehicle();
  trails_made.clear();
  // This vehicle is given no lights here, so its two trails have to come from the file the first
  // load wrote.
  v->type = vehicle_type::airplane;
  ASSERT_TRUE(v->read_trails_cfg());
  EXPECT_EQ(v->trail_count, 2);

  // Lights all on the middle line, a boat, or no lights: no trail.
  const struct {
    int type;
    float x;
    int lights;
  } none[] = {{vehicle_type::airplane, 0, 3}, {vehicle_type::boat, 5, 3}, {vehicle_type::airplane, 5, 0}};
  // The file written above must go first, or the cases below would read it and find trails.
  std::filesystem::remove(tree().root() + "/vehicles/tug/trails.cfg");
  platform::forget_listings();
  for (const auto& c : none) {
    fresh_vehicle();
    v->type = c.type;
    // The last case sets lights at -5 and 5 but a count of 0, so it checks that the count is
    // respected and not merely the positions.
    v->light_count = c.lights;
    v->light_pos[0] = {-c.x, 0, 0};
    v->light_pos[1] = {c.x, 0, 0};
    EXPECT_FALSE(v->read_trails_cfg());
    // Finding no trail must not leave an empty file behind, as a later load would read that
    // instead of looking at the lights again.
    EXPECT_FALSE(folder_has("trails.cfg"));
  }
}

TEST_F(EffectFiles, AnOversizedTrailsFileIsNeitherReadNorReplaced) {
  v->type = vehicle_type::airplane;
  v->light_count = 2;
  v->light_pos[0] = {-5, 0, 0};
  v->light_pos[1] = {5, 0, 0};
  // 6 characters of count line plus 1048586 spaces make 1048592, just over 1 << 20 = 1048576. The
  // lights above would give two trails if the file were taken for missing, and writing those would
  // destroy it.
  const std::string huge = "1 [n]\n" + std::string((1 << 20) + 10, ' ');
  file("trails.cfg", huge);
  EXPECT_FALSE(v->read_trails_cfg());
  EXPECT_EQ(v->trail_count, 0);
  EXPECT_EQ(folder_text("trails.cfg").size(), huge.size());
}

TEST_F(EffectFiles, EffectsGiveNamedPartsTheirExtraMaps) {
  mesh* hull = nullptr;
  mesh* hull2 = nullptr;
  mesh* deck = nullptr;
  ASSERT_EQ(create_mesh(v->model, hull), gfx::ok);
  ASSERT_EQ(create_mesh(v->model, hull2), gfx::ok);
  ASSERT_EQ(create_mesh(v->model, deck), gfx::ok);
  hull->set_name("hull");
  hull2->set_name("hull_2");
  deck->set_name("deck");
  write_picture("vehicles/tug/shine.bmp", 0xff808080);
  // "hull" also selects "hull_2", so one entry can cover several meshes. "roof" matches no mesh
  // and is passed over.
  file("effects.cfg", "2\nhull 0.5 -0.25 shine.bmp\nroof 0.3 0.3 shine.bmp\n");
  v->read_effects_cfg();
  EXPECT_TRUE(hull->extra_map_on);
  EXPECT_TRUE(hull2->extra_map_on);
  EXPECT_FALSE(deck->extra_map_on);
  EXPECT_FLOAT_EQ(hull->reflect_scale, 0.5f);

  const struct {
    const char* what;
    std::string text;
    const char* log;
  } cases[] = {
      {"a path", "1\ndeck 0.5 0.5 ..\\..\\secret.bmp\n", "not a plain file name"},
      {"a root", "1\ndeck 0.5 0.5 /etc/shine.bmp\n", "not a plain file name"},
      {"a long texture", "1\ndeck 0.5 0.5 " + std::string(130, 't') + "\n", "longer than 119 characters"},
      {"not a number", "1\ndeck nan 0.5 shine.bmp\n", "reflection is no number"},
      {"a huge count", "1000000\n", "a count of 1000000; the first 256 are read"},
      {"a count past the entries", "5\ndeck 0.5 0.5 shine.bmp\n", "ends before the part name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    // Switched off before each row, since an earlier row or read could have left it on.
    deck->extra_map_on = false;
    file("effects.cfg", c.text);
    v->read_effects_cfg();
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
  // This looks at the state left by the last row of the table, so that row has to stay last.
  EXPECT_TRUE(deck->extra_map_on);  // the entry before the missing ones was applied
}

TEST_F(EffectFiles, StationsOfTheUserSVehicleAreTheUserS) {
  // Set before the read, because each station takes the flag over while it is being made.
  v->user_controlled = 1;
  file("stores.cfg", "1 [stores_num]\ndeck_gun [weapon] 2 [x] 1 [y] 4 [z]\n");
  ASSERT_TRUE(v->read_stores_cfg());
  ASSERT_EQ(v->station_count, 1);
  EXPECT_TRUE(v->stations[0]->user_controlled);
}

TEST_F(EffectFiles, StationsHoldTheWeaponsThatLoadedInFileOrder) {
  v->scale_factor = 0.5f;
  // The weapon factory of the fixture refuses the names in this list, which puts a failure between
  // two good stations.
  failing_weapons = {"rusty"};
  file("stores.cfg", "3 [stores_num]\ndeck_gun [weapon] 2 [x] 1 [y] 4 [z]\nrusty [weapon] 0 [x] 0 [y] 0 [z]\n"
                     "Torpedo [weapon] -1 [x] 0 [y] 8 [z]\n");
  ASSERT_TRUE(v->read_stores_cfg());
  // The failed weapon was asked for as well, and the upper case T of Torpedo is kept.
  EXPECT_EQ(weapons_asked, (std::vector<std::string>{"deck_gun", "rusty", "Torpedo"}));
  ASSERT_EQ(v->station_count, 2);
  auto* first = dynamic_cast<recorded_weapon*>(v->stations[0]);
  // Torpedo is the third entry but the second station: the failed one leaves no gap. Code that
  // pairs stations with lines of the file by index would be wrong.
  auto* second = dynamic_cast<recorded_weapon*>(v->stations[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->name, "deck_gun");
  // The position is scaled on reading, x 2 x 0.5 = 1 and z 4 x 0.5 = 2, and the factor is handed
  // to the weapon too.
  EXPECT_FLOAT_EQ(first->position.x, 1);
  EXPECT_FLOAT_EQ(first->position.z, 2);
  EXPECT_FLOAT_EQ(first->scale, 0.5f);
  EXPECT_EQ(second->name, "Torpedo");
  EXPECT_EQ(v->stations[2], nullptr);

  const struct {
    const char* what;
    std::string text;
    // In the path row the first entry is refused and the reading goes on, so the second gun still
    // makes one station. The 80 letters of the long name are one more than the limit.
    int stations;
    const char* log;
  } cases[] = {
      {"a path", "2 [n]\n..\\..\\gun [w] 0 [x] 0 [y] 0 [z]\ngun [w] 0 [x] 0 [y] 0 [z]\n", 1, "not a plain file name"},
      {"a long name", "1 [n]\n" + std::string(80, 'g') + " [w] 0 [x] 0 [y] 0 [z]\n", 0, "longer than 79 characters"},
      {"a count past the table", "30 [n]\ngun [w] 0 [x] 0 [y] 0 [z]\n", 1, "ends before the weapon name"},
      {"not a number", "1 [n]\ngun [w] 0 [x] inf [y] 0 [z]\n", 0, "station's y is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    g_app.log_text.clear();
    file("stores.cfg", c.text);
    ASSERT_TRUE(v->read_stores_cfg());
    EXPECT_EQ(v->station_count, c.stations);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

TEST_F(EffectFiles, WithoutFactoriesNothingIsMadeOrCounted) {
  // Replaces the recording factories with empty ones. The readers must check for a missing factory
  // before calling it, and must not count what was not made.
  g_vehicle_effects = vehicle_effect_factories{};
  file("flames.cfg", "1 [n]\n" + flame_record(0, 900));
  file("smokes.cfg", "1 [smoke_s]\n");
  file("trails.cfg", "1 [n] 0 [x] 0 [y] 0 [z] 1 [d]\n");
  file("stores.cfg", "1 [n] gun [w] 0 [x] 0 [y] 0 [z]\n");
  EXPECT_TRUE(v->read_flames_cfg());
  EXPECT_TRUE(v->read_smokes_cfg());
  EXPECT_TRUE(v->read_trails_cfg());
  EXPECT_TRUE(v->read_stores_cfg());
  EXPECT_EQ(v->flame_count + v->smoke_count + v->trail_count + v->station_count, 0);
}

}  // namespace
