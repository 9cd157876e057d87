// The scenery switch: where the camera and the origin land, the object grid by altitude, the
// generated objects and their done.txt line, and the levelling of runways.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "effects/smoke.h"
#include "gui/draw_2d.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

int child_frames(const frame* list) {
  int n = 0;
  for (int i = 0; i < list->child_count; ++i)
    if (list->children[static_cast<std::size_t>(i)]) ++n;
  return n;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SceneryLoad : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_altitude_ = w.camera_altitude;
    saved_count_ = w.scenery_count;
    saved_objects_ = g_app.below_objects_alt;
    saved_high_ = g_app.below_high_alt;
    std::memcpy(saved_name_, w.scenery_names[0], sizeof saved_name_);
    saved_box_ = {w.scenery_left[0], w.scenery_right[0], w.scenery_lower[0], w.scenery_upper[0]};
    w.origin_x = w.origin_y = w.origin_z = 0;
    s().reset_frame_lists(true);
    s().main_camera.set_position(0, 0, 0);
    // Degrees are taken for grid metres, so tests can say where things are.
    s().geo_to_grid = [](float east, float north, float& x, float& z) {
      x = east;
      z = north;
    };
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.camera_altitude = saved_altitude_;
    w.scenery_count = saved_count_;
    std::memcpy(w.scenery_names[0], saved_name_, sizeof saved_name_);
    std::tie(w.scenery_left[0], w.scenery_right[0], w.scenery_lower[0], w.scenery_upper[0]) = saved_box_;
    // A scenery a test loaded and cleared leaves its box for the conversions.
    s().terrain.forget_last_grid();
    w.camera_east = w.camera_north = 0;
    w.origin_x = w.origin_y = w.origin_z = 0;
    g_app.below_objects_alt = saved_objects_;
    g_app.below_high_alt = saved_high_;
    s().main_camera.set_position(0, 0, 0);
    s().terrain.cell_size = 30;
    s().geo_to_grid = [this](float east, float north, float& x, float& z) {
      s().terrain.geo_to_grid(east, north, &x, &z);
    };
    scene_test::TearDown();
  }
  // The bundled island, loaded as scenery 1 with the camera off its pier; its index box is the
  // grid's box.
  void load_bundled_island() {
    namespace fs = std::filesystem;
    const fs::path bundled = fs::path(QUELMAR_RUNTIME_DIR) / "scenery" / "kestrel_island";
    ASSERT_TRUE(fs::exists(bundled / "objects.txt")) << bundled;
    tree.folder("scenery/kestrel_island");
    fs::copy(bundled, fs::path(tree.root()) / "scenery" / "kestrel_island", fs::copy_options::recursive);
    // The channel buoys' definitions and models, and the emitters' sounds.
    for (const char* file : {"common/buoy_port.def", "common/buoy_port_float.x", "common/buoy_starboard.def",
                             "common/buoy_starboard_float.x", "sounds/surf.wav", "sounds/birds.wav"}) {
      fs::create_directories((fs::path(tree.root()) / file).parent_path());
      fs::copy_file(fs::path(QUELMAR_RUNTIME_DIR) / file, fs::path(tree.root()) / file);
    }
    g_scene_proxie.scenery_count = 1;
    std::snprintf(g_scene_proxie.scenery_names[0], scene_proxie::index_name_size, "%s", "kestrel_island");
    // The island's own conversion, not the tests' degrees-as-metres.
    s().geo_to_grid = [this](float east, float north, float& x, float& z) {
      s().terrain.geo_to_grid(east, north, &x, &z);
    };
    g_scene_proxie.camera_altitude = 10;
    g_scene_proxie.camera_east = -40.0515f;  // off the pier
    g_scene_proxie.camera_north = 35.0500f;
    // The program links the world's effects group to its scene's, as here to this one.
    frame** const saved_effects = g_scene_proxie.effects_group;
    g_scene_proxie.effects_group = &s().effects;
    s().load_scenery_by_index(1);
    g_scene_proxie.effects_group = saved_effects;
    ASSERT_EQ(g_scene_proxie.scenery_name, "kestrel_island");
    const terrain& t = s().terrain;
    g_scene_proxie.scenery_left[0] = t.west;
    g_scene_proxie.scenery_right[0] = t.east;
    g_scene_proxie.scenery_lower[0] = t.south;
    g_scene_proxie.scenery_upper[0] = t.north;
  }
  // Scenery 1 of the index is the folder "isle".
  void index_isle() {
    tree.folder("scenery/isle");
    g_scene_proxie.scenery_count = 1;
    std::snprintf(g_scene_proxie.scenery_names[0], scene_proxie::index_name_size, "%s", "isle");
  }

 private:
  float saved_altitude_ = 0;
  int saved_count_ = 0;
  bool saved_objects_ = true, saved_high_ = true;
  char saved_name_[scene_proxie::index_name_size] = {};
  std::tuple<float, float, float, float> saved_box_;
};

// ---------------------------------------------------------------- camera and origin

struct placement_case {
  const char* name;
  float x, z;            // the camera's grid position in the new scenery
  float height, origin;  // camera height and origin height before the switch
  vec3 local, offset;
};
void PrintTo(const placement_case& c, std::ostream* os) { *os << c.name; }

class SceneryLoadPlacement : public SceneryLoad, public ::testing::WithParamInterface<placement_case> {};

TEST_P(SceneryLoadPlacement, TheCameraKeepsItsPositionInsideItsOriginCell) {
  const placement_case& c = GetParam();
  g_scene_proxie.camera_east = c.x;
  g_scene_proxie.camera_north = c.z;
  g_scene_proxie.origin_y = c.origin;
  s().main_camera.set_position(0, c.height, 0);
  s().load_scenery_by_index(0);
  const vec3 p = s().main_camera.get_position();
  EXPECT_FLOAT_EQ(p.x, c.local.x);
  EXPECT_FLOAT_EQ(p.y, c.local.y);
  EXPECT_FLOAT_EQ(p.z, c.local.z);
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_x, c.offset.x);
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_y, c.offset.y);
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_z, c.offset.z);
  // The terrain's grid lines up with the new origin.
  EXPECT_FLOAT_EQ(s().terrain.origin_offset.y, -std::fmod(c.offset.y, s().terrain.tile_size));
}

INSTANTIATE_TEST_SUITE_P(
    SceneryLoad, SceneryLoadPlacement,
    ::testing::Values(placement_case{"TwoCellsAnd500_5Metres", 0, 0, 500.5f, 2000, {0, 500.5f, 0}, {0, 2000, 0}},
                      placement_case{"RemaindersKeepTheSign", -2500, 12345.5f, 10, 0, {-500, 10, 345.5f},
                                     {-2000, 0, 12000}}),
    [](const auto& info) { return std::string(info.param.name); });

struct altitude_case {
  const char* name;
  float altitude;
  bool below_objects, below_high;
  int cells;
};
void PrintTo(const altitude_case& c, std::ostream* os) { *os << c.name; }

class SceneryLoadAltitude : public SceneryLoad, public ::testing::WithParamInterface<altitude_case> {};

TEST_P(SceneryLoadAltitude, TheObjectGridExistsOnlyBelowTheObjectsAltitude) {
  const altitude_case& c = GetParam();
  g_scene_proxie.camera_altitude = c.altitude;
  s().load_scenery_by_index(0);
  EXPECT_EQ(g_app.below_objects_alt, c.below_objects);
  EXPECT_EQ(g_app.below_high_alt, c.below_high);
  for (frame* list : {s().anchors, s().transps, s().roads, s().runways}) EXPECT_EQ(child_frames(list), c.cells);
  for (frame* f : s().instance_frames) ASSERT_EQ(f, nullptr);
  EXPECT_FALSE(g_draw_2d.loading_active || g_draw_2d.loading_gdi_active);
}

INSTANTIATE_TEST_SUITE_P(SceneryLoad, SceneryLoadAltitude,
                         ::testing::Values(altitude_case{"Low", 100, true, true, 100},
                                           altitude_case{"AboveObjects", 5000, false, true, 0},
                                           altitude_case{"AboveHighAltitude", 20000, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the files

constexpr const char* one_light =
    "[object_index]\r\n[Light]lamp 0 50 255 255 200\r\n[object_list]\r\n2150 3450 0\r\n";

TEST_F(SceneryLoad, TheObjectsOfTheSceneryStandAroundTheCamera) {
  index_isle();
  tree.file("scenery/isle/tile_objects.txt", one_light);
  tree.file("scenery/isle/done.txt", std::string(scene::tile_objects_done) + "\r\n");
  g_scene_proxie.camera_altitude = 10;
  g_scene_proxie.camera_east = 2100.25f;
  g_scene_proxie.camera_north = 3400;
  s().load_scenery_by_index(1);

  EXPECT_EQ(g_scene_proxie.scenery_name, "isle");
  EXPECT_EQ(s().instance_count, 1);
  frame* lamp = s().instance_frames[0];
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->parent->name, "anchor");
  // The lamp stands 50 m east and north of the camera.
  EXPECT_FLOAT_EQ(lamp->get_x() - s().main_camera.get_x(), 49.75f);
  EXPECT_FLOAT_EQ(lamp->get_z() - s().main_camera.get_z(), 50);
  EXPECT_TRUE(logged("Failed to load isle\\objects.txt"));
  EXPECT_TRUE(logged("No navaids for isle"));
  EXPECT_FALSE(g_draw_2d.loading_active || g_draw_2d.loading_gdi_active);
}

// The bundled island, copied: a camera in the bay finds the lighthouse, the pier and the three
// houses under its anchor cells, the houses drawing one shared model, and the airstrip.
TEST_F(SceneryLoad, TheBundledIslandStandsAroundACameraInTheBay) {
  load_bundled_island();
  ASSERT_EQ(g_scene_proxie.scenery_name, "kestrel_island");

  std::vector<std::string> placed;
  std::vector<frame*> houses;
  int fires = 0, smokes = 0;
  std::map<std::string, int> scenery_objects;  // by the name of what was built
  for (int i = 0; i < s().instance_count; ++i) {
    frame* f = s().instance_frames[static_cast<std::size_t>(i)];
    const int type = s().instance_types[static_cast<std::size_t>(i)];
    if (!f || type < 0) continue;
    const std::string& name = s().model_names[static_cast<std::size_t>(type)];
    if (f->type == frame::type_decal || f->type == frame::type_array || f->type == frame::type_blinker ||
        f->type == frame::type_sound)
      ++scenery_objects[name.substr(name.find_last_of('\\') + 1)];
    // The beach fire and the chimney's smoke burn under the transparent objects.
    if (f->type == frame::type_smoke) (static_cast<smoke*>(f)->is_fire ? fires : smokes) += 1;
    if (name.find(".x") == std::string::npos) continue;
    // The buoys ride on floaters.
    if (name.find("float") != std::string::npos) { EXPECT_EQ(f->type, frame::type_floater) << name; }
    EXPECT_EQ(f->parent->name, "anchor") << name;
    placed.push_back(name.substr(name.find_last_of("\\") + 1));
    if (placed.back() == "house.x") houses.push_back(f);
  }
  // The airstrip: a draped strip under the runway cells, in the runway table for the scripts
  // (its heading and 100 x its first size).
  int strips = 0;
  for (int i = 0; i < s().instance_count; ++i) {
    const int type = s().instance_types[static_cast<std::size_t>(i)];
    if (type < 0 || s().model_names[static_cast<std::size_t>(type)].find("runway") == std::string::npos) continue;
    const auto* strip = dynamic_cast<const visual*>(s().instance_frames[static_cast<std::size_t>(i)]);
    ASSERT_NE(strip, nullptr) << s().model_names[static_cast<std::size_t>(type)];
    EXPECT_EQ(strip->parent->name, "runway");
    ++strips;
  }
  EXPECT_EQ(strips, 1);
  EXPECT_EQ(g_app.log_text.find("Cannot build the strip"), std::string::npos) << g_app.log_text;
  ASSERT_EQ(s().runway_count, 1);
  EXPECT_NEAR(s().runways_table[0][2], 1.5707964f, 1e-5f);
  EXPECT_EQ(s().runways_table[0][3], 1000);

  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, (std::vector<std::string>{"float_buoy.x", "float_buoy.x", "house.x", "house.x", "house.x",
                                              "lighthouse.x", "pier.x"}));
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(smokes, 1);
  // Round the pier: its lamp posts with their glows, the head's red lights, the shore's green
  // path, the village lights, the channel buoys' blinkers, the surf and the birds.
  for (const auto& [name, count] : std::vector<std::pair<std::string, int>>{{"lamp_decal.dds", 2},
                                                                           {"[DecalWhite]", 2},
                                                                           {"[DecalRed]", 1},
                                                                           {"[Blink]", 1},
                                                                           {"[PathGreen]", 1},
                                                                           {"[LightArray]", 1},
                                                                           {"buoy_port.def", 1},
                                                                           {"buoy_starboard.def", 1},
                                                                           {"birds.wav", 1}})
    EXPECT_EQ(scenery_objects[name], count) << name;
  EXPECT_GE(scenery_objects["surf.wav"], 1);
  ASSERT_EQ(houses.size(), 3u);
  ASSERT_GT(houses[0]->child_count, 0);
  frame* shared = houses[0]->children[0];
  ASSERT_NE(shared, nullptr);
  for (frame* h : houses) EXPECT_EQ(h->children[0], shared);
  const auto* model = dynamic_cast<const mesh*>(shared);
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model->model, nullptr) << "house.x was not read";

  // The island's vegetation: fields of palms and shrubs on the grass, in the effects group.
  const struct {
    int count;
    float height;
  } fields[] = {{300, 10}, {600, 2}};
  for (int i = 0; i < 2; ++i) {
    const array* a = s().terrain.arrays[i];
    ASSERT_NE(a, nullptr) << i;
    EXPECT_EQ(a->parent, s().effects);
    EXPECT_TRUE(a->on_terrain_texture);
    EXPECT_EQ(a->terrain_texture, 0x2u);
    EXPECT_EQ(a->count, fields[i].count);
    EXPECT_FLOAT_EQ(a->height, fields[i].height);
  }
  s().clear(false);
  EXPECT_EQ(s().terrain.arrays[0], nullptr);
}

// Flying out of every scenery drops it; the origin then goes under the camera in the same grid
// metres, and what stays (the vehicles' group) keeps its place on the globe and its altitude.
TEST_F(SceneryLoad, LeavingEverySceneryKeepsTheOriginAndTheVehiclesInPlace) {
  load_bundled_island();
  scene_proxie& w = g_scene_proxie;
  terrain& t = s().terrain;
  const auto geo = [&t](const vec3& p) {
    std::pair<float, float> g;
    t.world_to_geo(p.x, p.z, &g.first, &g.second);
    return g;
  };
  // A boat in the managed group, as the vehicles are, 400 m east and 300 m south of the camera.
  frame* boat = nullptr;
  ASSERT_TRUE(create_frame(s().managed, boat, "boat"));
  const vec3 start = s().main_camera.get_position();
  boat->set_position(start.x + 400, 1, start.z - 300);
  const auto boat_geo = geo(boat->get_position());
  const float boat_altitude = boat->get_y() + w.origin_y;
  const bool saved_scan = g_app.use_scenery_scan;
  g_app.use_scenery_scan = true;
  s().scan_started = false;
  s().scan_scenery();

  // The camera flies 30.3 km east and climbs to 2500 m; the origin follows it in whole cells.
  s().main_camera.move_by(30300, 2500 - start.y, 0);
  const vec3 cells{30000, 2000, 0};
  w.origin_x += cells.x;
  w.origin_y += cells.y;
  s().shift_origin(-cells.x, -cells.y, -cells.z);
  const vec3 seen = s().main_camera.get_position();
  const float altitude = seen.y + w.origin_y;
  t.world_to_geo(seen.x, seen.z, &w.camera_east, &w.camera_north);
  ASSERT_GT(w.camera_east, t.east);
  const vec3 origin{w.origin_x, w.origin_y, w.origin_z};
  s().scan_scenery();
  g_app.use_scenery_scan = saved_scan;
  ASSERT_FALSE(t.has_elevations()) << "the scenery was not dropped";

  // The origin moved across no further than the camera stood from it (its height goes to 0).
  EXPECT_LE(std::hypot(w.origin_x - origin.x, w.origin_z - origin.z), std::hypot(seen.x, seen.z) + 1)
      << w.origin_x << ", " << w.origin_z;
  // Camera and boat: the same place on the globe (3e-5 degree is about 3 m) and altitude.
  const vec3 camera_now = s().main_camera.get_position();
  const auto camera_geo = geo(camera_now);
  EXPECT_NEAR(camera_geo.first, w.camera_east, 3e-5f);
  EXPECT_NEAR(camera_geo.second, w.camera_north, 3e-5f);
  EXPECT_NEAR(camera_now.y + w.origin_y, altitude, 0.01f);
  const auto boat_now = geo(boat->get_position());
  EXPECT_NEAR(boat_now.first, boat_geo.first, 3e-5f);
  EXPECT_NEAR(boat_now.second, boat_geo.second, 3e-5f);
  EXPECT_NEAR(boat->get_y() + w.origin_y, boat_altitude, 0.01f);
  delete_frame(boat);
}

TEST_F(SceneryLoad, AnIndexOutsideTheIndexLoadsNothing) {
  index_isle();
  s().load_scenery_by_index(7);
  EXPECT_TRUE(logged("Scenery 7 is not in the scenery index"));
  EXPECT_EQ(g_scene_proxie.scenery_name, "");
}

struct done_case {
  const char* name;
  bool marked;            // done.txt already holds the success line
  bool unreadable;        // tile_objects.txt can be neither read nor written
  int lines_after_two;    // success lines after two loads
};
void PrintTo(const done_case& c, std::ostream* os) { *os << c.name; }

class SceneryLoadDone : public SceneryLoad, public ::testing::WithParamInterface<done_case> {};

TEST_P(SceneryLoadDone, DoneTxtGainsTheLineOnlyAfterAReadAndOnlyOnce) {
  const done_case& c = GetParam();
  index_isle();
  tree.file("scenery/isle/done.txt", c.marked ? std::string(scene::tile_objects_done) + "\r\n" : "");
  if (c.unreadable)
    tree.folder("scenery/isle/tile_objects.txt");
  else
    tree.file("scenery/isle/tile_objects.txt", one_light);
  for (int i = 0; i < 2; ++i) s().load_scenery_files("isle");
  EXPECT_EQ(count_of(tree.read("scenery/isle/done.txt"), scene::tile_objects_done), c.lines_after_two);
  EXPECT_EQ(logged("Failed to load isle\\tile_objects.txt"), c.unreadable);
  // A marked file is read as it is, not generated again.
  if (c.marked) {
    EXPECT_EQ(s().model_names[0], "[Light]lamp");
  }
}

INSTANTIATE_TEST_SUITE_P(SceneryLoad, SceneryLoadDone,
                         ::testing::Values(done_case{"UnmarkedGainsOneLine", false, false, 1},
                                           done_case{"MarkedStaysAsItIs", true, false, 1},
                                           done_case{"FailedGenerationAddsNone", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneryLoad, TheStepsShowTheirTextsInOrder) {
  index_isle();
  tree.file("scenery/isle/tile_objects.txt", one_light);
  std::vector<std::string> texts;
  const std::vector<std::string> own = {"Loading Textures",           "Loading Objects",      "Reading Generated Objects",
                                        "Importing Generated Objects", "Reading User Objects", "Loading Map Texture"};
  g_scene_proxie.paint_loading = [&](const char* text) {
    if (std::find(own.begin(), own.end(), text) != own.end()) texts.emplace_back(text);
  };
  s().load_scenery_files("isle");
  g_scene_proxie.paint_loading = nullptr;
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading Textures", "Loading Objects", "Reading Generated Objects",
                                             "Importing Generated Objects", "Reading Generated Objects",
                                             "Reading User Objects", "Loading Objects", "Loading Map Texture"}));
}

TEST_F(SceneryLoad, AnEmptyNameLoadsNothing) {
  g_scene_proxie.scenery_name = "before";
  s().load_scenery_files("");
  EXPECT_EQ(g_scene_proxie.scenery_name, "before");
  EXPECT_FALSE(g_draw_2d.loading_active || g_draw_2d.loading_gdi_active);
  g_scene_proxie.scenery_name.clear();
}

// ---------------------------------------------------------------- runways

// A 40 x 40 grid of 30 m land cells at 5 m.
class SceneryLoadRunways : public SceneryLoad {
 protected:
  void SetUp() override {
    SceneryLoad::SetUp();
    grid(30);
  }
  void grid(float cell) {
    ::terrain& t = s().terrain;
    t.rows = t.cols = 40;
    t.cell_size = cell;
    t.elevations = std::make_unique<std::int16_t[]>(1600);
    t.flatten_map = std::make_unique<std::uint8_t[]>(1600);
    for (int i = 0; i < 1600; ++i) t.elevations[static_cast<std::size_t>(i)] = 5;
  }
  std::int16_t& height(int row, int col) {
    return s().terrain.elevations[static_cast<std::size_t>(row * 40 + col)];
  }
  bool flattened(int row, int col) const {
    return s().terrain.flatten_map[static_cast<std::size_t>(row * 40 + col)] != 0;
  }
  void runway(float x, float z, float heading, float half_length) {
    s().runways_table[static_cast<std::size_t>(s().runway_count++)] = {x, z, heading, half_length};
  }
  int object(float x, float z) {
    const int m = s().instance_count++;
    s().instances[static_cast<std::size_t>(m)].east = x;
    s().instances[static_cast<std::size_t>(m)].north = z;
    s().instance_types[static_cast<std::size_t>(m)] = 3;
    return m;
  }
  int type(int m) const { return s().instance_types[static_cast<std::size_t>(m)]; }
};

TEST_F(SceneryLoadRunways, LandUnderARunwayTakesTheCentreHeightAndWaterKeepsItsDepth) {
  height(20, 20) = 12;
  height(20, 23) = 1;
  height(21, 18) = -3;
  height(20, 24) = 0;
  runway(600, 600, 0, 150);  // five cells each way along x, three and a third across
  s().flatten_runways();
  EXPECT_EQ(height(20, 23), 12);
  EXPECT_TRUE(flattened(20, 23));
  EXPECT_EQ(height(21, 18), -3);
  EXPECT_FALSE(flattened(21, 18));
  EXPECT_EQ(height(20, 24), 0);   // the shore too
  EXPECT_EQ(height(23, 25), 12);  // the far corner
  EXPECT_EQ(height(20, 27), 5);   // past the end
  EXPECT_EQ(height(25, 20), 5);   // past the side
  EXPECT_FALSE(flattened(25, 20));
}

TEST_F(SceneryLoadRunways, ARunwayTurnedAQuarterLiesAlongTheOtherAxis) {
  height(20, 20) = 12;
  runway(600, 600, static_cast<float>(M_PI / 2), 150);
  s().flatten_runways();
  EXPECT_EQ(height(16, 20), 12);
  EXPECT_EQ(height(24, 21), 12);
  EXPECT_EQ(height(20, 25), 5);
}

TEST_F(SceneryLoadRunways, GeneratedObjectsOnARunwayAreDeletedEvenNearAnEdge) {
  height(20, 2) = 12;
  runway(60, 600, 0, 150);  // the centre is two cells from the west edge: not levelled
  const int on = object(100, 650);
  const int beyond = object(60, 760);
  s().file_instance_count = s().instance_count;
  const int user = object(60, 600);  // a user object stays
  s().flatten_runways();
  EXPECT_EQ(type(on), -1);
  EXPECT_EQ(type(beyond), 3);
  EXPECT_EQ(type(user), 3);
  EXPECT_EQ(height(20, 4), 5);
  EXPECT_FALSE(flattened(20, 4));
}

TEST_F(SceneryLoadRunways, AWidthReachingPastTheEdgeLevelsOnlyCellsOfTheGrid) {
  grid(10);  // the 100 m half-width is ten cells, the half-length five
  height(6, 6) = 12;
  runway(60, 60, 0, 50);
  s().flatten_runways();
  EXPECT_EQ(height(0, 6), 12);
  EXPECT_EQ(height(16, 6), 12);
  EXPECT_EQ(height(17, 6), 5);
  EXPECT_EQ(height(6, 12), 5);
}

}  // namespace
