// The seed corpora of the readers' fuzz targets, replayed through the same entry points under
// the sanitizers: the terrain's files, the settings file, the placement files, the scenery's
// lists, the object file, the situation file and the weather service's answer. The hostile
// seeds (absurd numbers, sizes beyond any grid) must be refused or held to their ranges, each
// with its log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/scenery_files_exercise.h"
#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "environment/sky.h"
#include "scene_graph/shared_meshes.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

namespace fs = std::filesystem;

// One corpus file: its name selects the extra checks a test makes for it, its bytes go to the
// reader unchanged.
struct seed {
  std::string name;
  std::string bytes;
  // The pointer is good only while the seed lives and its bytes are not changed.
  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
};

// Loads every regular file of one target's corpus folder, whole, and returns them in the order of
// their names; subfolders are passed over.
std::vector<seed> seeds_of(const char* target) {
  const fs::path folder = fs::path(QUELMAR_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / target;
  std::vector<seed> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    // Binary mode keeps line ends and control characters as they are in the file, since a text
    // stream may translate them on some platforms.
    std::ifstream in(e.path(), std::ios::binary);
    out.push_back({e.path().filename().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  // A directory iterator gives its entries in no set order; sorting makes the runs and their
  // traces the same everywhere.
  std::sort(out.begin(), out.end(), [](const seed& a, const seed& b) { return a.name < b.name; });
  // The tests do their checks in loops over the seeds, so an empty folder would otherwise let them
  // pass without reading anything.
  EXPECT_FALSE(out.empty()) << folder;
  return out;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A scene of its own with the scenery "fz" in its working folder, as the fuzz targets have it.
class ReaderCorpus : public scene_test {
 protected:
  // The base comes first because s() and the tree are used right after it, and each global is
  // saved before it is changed.
  void SetUp() override {
    scene_test::SetUp();
    saved_scenery_ = g_scene_proxie.scenery_name;
    saved_depth_ = g_scene_proxie.outside_depth;
    // The scene under test keeps the shared meshes, as the program's scene does: what the
    // readers load goes with its table, neither into the program's nor found there.
    saved_meshes_ = g_shared_meshes;
    g_shared_meshes = &s();
    g_scene_proxie.scenery_name = "fz";
    tree.folder("scenery/fz");
    tree.folder("common");
  }
  // The reverse of SetUp, except that the mesh table pointer goes back last: while the base tears
  // down, g_shared_meshes still points at this scene's table.
  void TearDown() override {
    g_scene_proxie.scenery_name = saved_scenery_;
    // A header read sets the depth outside the grid; the next suite finds the world's own.
    g_scene_proxie.outside_depth = saved_depth_;
    scene_test::TearDown();
    g_shared_meshes = saved_meshes_;
  }

 private:
  std::string saved_scenery_;
  float saved_depth_ = 0;
  shared_mesh_table* saved_meshes_ = nullptr;
};

// The start of a seed's name decides which log line it must cause. Seeds of other names have no
// expectation beyond being read without a fault.
TEST_F(ReaderCorpus, TerrainFilesRefuseWhatNoGridCanBe) {
  for (const seed& s : seeds_of("terrain_files")) {
    SCOPED_TRACE(s.name);
    // Cleared for each seed, so that a line logged for an earlier one cannot satisfy this one's
    // checks.
    g_app.log_text.clear();
    // The loop's variable hides the fixture's s(), hence the explicit this.
    scenery_fuzz::exercise_terrain_files(this->s().terrain, s.data(), s.bytes.size());
    if (starts_with(s.name, "header_")) {
      EXPECT_TRUE(logged("no elevations")) << g_app.log_text;
    }
    if (starts_with(s.name, "texture_map_")) {
      EXPECT_TRUE(logged("txt.bmp is refused")) << g_app.log_text;
    }
    if (s.name == "scenery_table_absurd_numbers") {
      EXPECT_TRUE(logged("the texture width -512 is refused")) << g_app.log_text;
      EXPECT_TRUE(logged("scenery.txt: 7 numbers outside their ranges were held to them")) << g_app.log_text;
      // The refused -512 must not end up as the terrain's limit, which has to stay above zero.
      EXPECT_GT(this->s().terrain.max_texture_width, 0);
    }
  }
}

// The settings go into state that outlives the loop, so the current ones are taken as text first
// and applied again at the end.
TEST_F(ReaderCorpus, SettingsHoldEveryNumberToItsRange) {
  const std::string defaults = s().settings_text();
  const int saved[3] = {g_app.window_mode, g_app.window_width, g_app.window_height};
  const int display[2] = {g_app.display_width, g_app.display_height};
  // A fixed display of 1280 x 1000 makes the window limits below the same on every machine.
  g_app.display_width = 1280;
  g_app.display_height = 1000;
  for (const seed& sd : seeds_of("settings_file")) {
    SCOPED_TRACE(sd.name);
    g_app.log_text.clear();
    scenery_fuzz::exercise_settings(s(), sd.data(), sd.bytes.size());
    EXPECT_LE(g_app.window_width, 1280);
    EXPECT_GE(g_app.window_height, d3d_app::min_window_height);
    EXPECT_LE(g_scene_proxie.buffet_scale_x, 150);
    EXPECT_LE(s().num_anchors, scene::max_anchors_per_side);
    if (sd.name == "absurd_numbers") {
      // A number out of range takes the nearer end: 1e+30 lies above -10000 to 0, so it becomes 0.
      EXPECT_TRUE(logged("qmr.ini: the [volume_wind] 1e+30 is outside -10000 to 0; 0 is taken")) << g_app.log_text;
      EXPECT_TRUE(logged("The window size 30000 x -5 does not fit the display")) << g_app.log_text;
    }
  }
  // The text is applied before the window's fields are put back, so whatever it does to them is
  // overwritten by the saved values.
  s().apply_settings_text(defaults, true);
  g_app.window_mode = saved[0];
  g_app.window_width = saved[1];
  g_app.window_height = saved[2];
  g_app.display_width = display[0];
  g_app.display_height = display[1];
}

TEST_F(ReaderCorpus, PlacementFilesReadWithinTheirBudget) {
  for (const seed& sd : seeds_of("placement_file")) {
    SCOPED_TRACE(sd.name);
    // The same bytes are written under three names, though only objects.txt is read directly
    // below.
    ASSERT_TRUE(scenery_fuzz::write({"objects.txt", "g.txt", "abs_g.txt"}, sd.data(), sd.bytes.size()));
    // Starting from zero makes the capacity check speak for this seed alone.
    s().model_count = s().instance_count = 0;
    EXPECT_TRUE(s().read_placement_file("objects.txt", false));
    EXPECT_LE(s().instance_count, scene::instance_capacity);
  }
  s().model_count = s().instance_count = 0;
}

TEST_F(ReaderCorpus, ListsAndObjectFilesKeepTheirPlacesOnTheGlobeAndTheGrid) {
  // East may run to 360 either way, so both -180 to 180 and 0 to 360 pass. A NaN fails, as each
  // comparison with it is false.
  const auto on_globe = [](float east, float north) { return east >= -360 && east <= 360 && north >= -90 && north <= 90; };
  for (const seed& sd : seeds_of("scenery_lists")) {
    SCOPED_TRACE(sd.name);
    // Each seed is written under all five names, so every list reader also meets text meant for
    // the others.
    ASSERT_TRUE(scenery_fuzz::write({"navaids.txt", "locations.txt", "titles.txt", "runways.txt", "beacons.txt"},
                                    sd.data(), sd.bytes.size()));
    s().read_locations_and_titles();
    const scenery_map_lists& map = scenery_fuzz::read_map_lists();
    for (int i = 0; i < map.title_count; ++i)
      EXPECT_TRUE(on_globe(map.title_positions[i].east, map.title_positions[i].north)) << i;
    for (int i = 0; i < map.location_count; ++i)
      EXPECT_TRUE(on_globe(map.locations[i].east, map.locations[i].north)) << i;
    for (int i = 0; i < map.runway_count; ++i)
      EXPECT_TRUE(on_globe(map.runways[i].east, map.runways[i].north) && map.runways[i].length <= 100000) << i;
    for (int i = 0; i < map.beacon_count; ++i)
      EXPECT_TRUE(on_globe(map.beacons[i].east, map.beacons[i].north)) << i;
    // These are the scene's own lists, filled by read_locations_and_titles and apart from the
    // map's; each entry holds east at 0 and north at 1.
    for (int i = 0; i < s().location_count; ++i) {
      const auto& l = s().locations[static_cast<std::size_t>(i)];
      EXPECT_TRUE(on_globe(l[0], l[1])) << i;
    }
    for (int i = 0; i < s().title_count; ++i) {
      const auto& p = s().title_positions[static_cast<std::size_t>(i)];
      EXPECT_TRUE(on_globe(p[0], p[1])) << i;
    }
    // A new one for each seed, so no navaid of an earlier seed is counted; its scenery name is set
    // before the load.
    auto world = std::make_unique<scene_proxie>();
    world->scenery_name = "fz";
    world->load_navaids();
    for (int i = 0; i < world->navaid_count; ++i)
      EXPECT_TRUE(on_globe(world->navaids[i].east, world->navaids[i].north)) << i;
  }
  for (const seed& sd : seeds_of("object_file")) {
    SCOPED_TRACE(sd.name);
    ASSERT_TRUE(scenery_fuzz::write({"tile_objects.txt"}, sd.data(), sd.bytes.size()));
    s().model_count = s().instance_count = 0;
    ASSERT_TRUE(s().read_object_file("tile_objects.txt"));
    for (int i = 0; i < s().instance_count; ++i) {
      const instance_record& r = s().instances[static_cast<std::size_t>(i)];
      // The bound also catches infinities and NaN, for which the comparison is false.
      EXPECT_TRUE(std::fabs(r.east) <= 1e7f && std::fabs(r.north) <= 1e7f) << i;
    }
  }
  s().model_count = s().instance_count = 0;
}

TEST_F(ReaderCorpus, SituationsHoldEveryNumberToItsRange) {
  for (const seed& sd : seeds_of("situation_file")) {
    SCOPED_TRACE(sd.name);
    g_app.log_text.clear();
    situation record;
    record.read_text("situations\\fz.txt", sd.bytes, g_scene_proxie);
    // A value the seed does not give stays unset and passes; one that is set must lie within the
    // range, both ends included.
    const auto within = [](float v, float lo, float hi) { return !situation::is_set(v) || (v >= lo && v <= hi); };
    EXPECT_TRUE(within(record.camera_east, -360, 360));
    EXPECT_TRUE(within(record.camera_north, -90, 90));
    EXPECT_TRUE(within(record.time_of_day, 0, 24));
    EXPECT_TRUE(within(record.fog_air, 1, 150000));
    EXPECT_TRUE(within(record.wave_height, 0, 30));
    // The upper end is a full turn in radians, 2 pi as a float.
    EXPECT_TRUE(within(record.wind_beta, 0, 6.2831855f));
    EXPECT_LE(record.thunder_level, 1);
    for (int v = 0; v < record.vehicle_count; ++v) {
      EXPECT_TRUE(within(record.vehicle_north[v], -90, 90));
      EXPECT_TRUE(within(record.vehicle_alt[v], -12000, 100000));
    }
    if (sd.name == "absurd_numbers.txt") {
      EXPECT_FLOAT_EQ(record.fog_air, 1);
      // The hour wraps where the other numbers are clamped: 500 - 20 x 24 = 20, while clamping to
      // 0 to 24 would have given 24.
      EXPECT_FLOAT_EQ(record.time_of_day, 20);  // 500 hours: the same hour of another day
      EXPECT_EQ(record.thunder_level, 1);
      EXPECT_TRUE(logged("situations\\fz.txt: the wave height 99999 is outside 0 to 30; 30 is taken"))
          << g_app.log_text;
    }
  }
}

TEST_F(ReaderCorpus, WeatherAnswersReachTheWorldWithinTheirRanges) {
  scene_proxie& w = g_scene_proxie;
  // The restoring lines at the end use these by index, so the order here and there must agree.
  const float saved[] = {w.wind_speed, w.wind_beta, w.fog_air, w.fog_alt, w.cloud_base, w.time_of_day, w.buffet_scale_x};
  const bool buffet = g_app.use_buffet;
  const auto saved_clock = w.utc_clock;
  // A fixed clock, half an hour before midnight, keeps the result from depending on when the test
  // runs.
  w.utc_clock = [] { return platform::civil_time{2026, 6, 21, 23, 30, 0}; };
  sky the_sky;
  for (const seed& sd : seeds_of("web_weather")) {
    SCOPED_TRACE(sd.name);
    the_sky.apply_web_weather(sd.bytes, 45.5f, -3.25f);
    EXPECT_LE(w.wind_speed.load(), 100);
    EXPECT_GE(w.fog_air, 1);
    EXPECT_LE(w.buffet_scale_x, 150);
    EXPECT_TRUE(std::isfinite(w.wind_x) && std::isfinite(w.wind_z));
    w.clear_messages();
  }
  w.utc_clock = saved_clock;
  // Speed and beta go back together through set_wind; the other values are plain assignments.
  w.set_wind(saved[0], saved[1]);
  w.fog_air = saved[2];
  w.fog_alt = saved[3];
  w.cloud_base = saved[4];
  w.time_of_day = saved[5];
  w.buffet_scale_x = saved[6];
  g_app.use_buffet = buffet;
}

}  // namespace

namespace {

// The effect and scenery-object kinds: every seed keeps finite positions; the bad ones build
// nothing and say so, the others build their node.
TEST_F(ReaderCorpus, SceneryObjectsOfEffectKindsBuildOrRefuse) {
  for (const seed& input : seeds_of("scenery_object")) {
    SCOPED_TRACE(input.name);
    g_app.log_text.clear();
    EXPECT_TRUE(scenery_fuzz::exercise_scenery_object(s(), input.data(), input.bytes.size()));
    // The name works both ways: a bad seed must log the refusal, and any other must not.
    if (starts_with(input.name, "bad_")) {
      EXPECT_TRUE(logged("is not shown")) << g_app.log_text;
    } else {
      EXPECT_FALSE(logged("is not shown")) << g_app.log_text;
    }
    // The next input starts from an empty table (the fuzz target's reset empties the program's).
    s().delete_models();
    // Both counts are cleared along with the models, so no instance is left that refers to a
    // deleted one.
    s().instance_count = s().file_instance_count = 0;
  }
}

}  // namespace
