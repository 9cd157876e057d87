// The scenery import end to end, in a program folder of its own: what the folder holds after the
// user agreed, the tile word by word and cell by cell, the object list as the scene reads it, the
// terrain reading the tile, the index entry; Cancel; a list converted before; and hostile folders,
// each refused with the folder as it was or converted whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/sound_manager.h"
#include "design/import_scenery.h"
#include "design/staged_files.h"
#include "environment/terrain.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/file_size_limit.h"
#include "support/older_folders.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// The older harbour: 30 m samples, 2 m a grey level, its north edge at 36 degrees.
constexpr float spacing = 30, step = 2, west = -41, north = 36;

std::uint8_t elevation_byte(int x, int y) {
  const int dx = x - 512, dy = y - 512;
  return dx * dx + dy * dy < 200 * 200 ? static_cast<std::uint8_t>(1 + (x + 2 * y) % 200) : 0;
}
std::uint8_t depth_byte(int x, int y) { return static_cast<std::uint8_t>((7 * x + 3 * y) % 50); }

void write_harbour(const temp_tree& tree) {
  const std::string d = "scenery/old/";
  tree.file(d + "scenery.cfg", scenery_cfg(spacing, step, west, -north));
  tree.file(d + "map.bmp", source_bitmap(elevation_byte));
  tree.file(d + "depth.bmp", source_bitmap(depth_byte));
  tree.file(d + "objects.txt",
            "// old objects\r\n\r\n"
            "Hut -40.9 35.9 0 0.5 1 1 1\r\n"
            "Light3 -40.91 35.9 8 2 255 230 180\r\n"
            "RoadStrobe -40.92 35.9 0 0.4 20 300 1\r\n"
            "Road7 -40.93 35.9 200 0.3 8 0 1\r\n"
            "Group4 -40.94 35.9 0 1.2 1 1 1\r\n"
            "harbour.txt -40.95 35.9 0 0 1 1 1\r\n");
  tree.file(d + "harbour.txt", "Float_buoy 0.001 0 0 0 3 3 3\r\njetty.txt 0.002 0 0 0 1 1 1\r\n");
  tree.file(d + "jetty.txt", "Hut 0.001 0.001 0 0 1 1 1\r\n");
  tree.file(d + "radio.txt", "-40.96 35.9 0 0 0 0 50 0\r\nBELL.WAV\r\n-40.97 35.9 0 0 0 0 50 0\r\nhorn.mp3\r\n");
  tree.file(d + "ports.txt", "-40.9   35.9   Old Harbour\r\n");
  tree.file(d + "obj.bmp", bitmap8(1024, 1024, [](int x, int y) { return x == 101 && y == 600 ? 1 : 0; }));
  tree.file(d + "p001.def", "1\r\nPalm 0.5 0.5 0 0 1 1 1\r\n");
  tree.file(d + "models/hut.x", "the hut of the models folder");
  tree.file(d + "hut.x", "the hut already in the folder");
  tree.file(d + "models/group4.x", "sheds");
  tree.file(d + "models/float_buoy.x", "buoy");
  tree.file(d + "graphics/road7.bmp", "road");
  tree.file(d + "tile_objects.txt", "kept");
  tree.file(d + "locations.txt", "older locations");
  tree.file(d + "scenery.txt", "older textures");
  tree.file(d + "dtm.bmp", "kept");
  for (const char* f : {"txt.bmp", "nav.bmp", "simple.bmp", "texture.bmp", "topo.bmp"}) tree.file(d + f, "old");
}

// The tile the test works out for itself from the bytes it wrote, in single precision.
struct expected_tile {
  float deg_north, deg_east, south, east;
  int rows;
  std::vector<std::int16_t> cells;
};

expected_tile work_out_tile() {
  expected_tile t;
  t.deg_north = spacing / 111120.0f;
  const float middle = std::cos((-north + 512.0f * t.deg_north) / 57.29578f);
  t.deg_east = t.deg_north / middle;
  t.rows = static_cast<int>(middle * 4.0f * 1024.0f);
  t.south = north - 1024.0f * t.deg_north;
  t.east = west + 1024.0f * t.deg_east;
  // Each bitmap row is read from its second pixel: source position 1023 is the next row's first
  // pixel (0 in these bitmaps).
  std::vector<float> h(1025 * 1025, 0.0f);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      const std::uint8_t e = x < 1023 ? elevation_byte(x, y) : 0, d = x < 1023 ? depth_byte(x, y) : 0;
      float v = e ? step * static_cast<float>(e) : -100.0f;
      if (v < 0) v = -step * static_cast<float>(d);
      h[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)] = v;
    }
  t.cells.resize(static_cast<std::size_t>(t.rows) * 4096);
  for (int r = 0; r < t.rows; ++r)
    for (int k = 0; k < 4096; ++k) {
      const float fy = static_cast<float>(r) * (1024.0f / static_cast<float>(t.rows)), fx = static_cast<float>(k) * 0.25f;
      const int iy = static_cast<int>(fy), ix = static_cast<int>(fx);
      const float wy = fy - static_cast<float>(iy), wx = fx - static_cast<float>(ix);
      const std::size_t i = static_cast<std::size_t>(iy) * 1024 + static_cast<std::size_t>(ix);
      const float H = wy <= wx ? h[i] + (h[i + 1] - h[i]) * wx + (h[i + 1025] - h[i + 1]) * wy
                               : h[i] + (h[i + 1025] - h[i + 1024]) * wx + (h[i + 1024] - h[i]) * wy;
      t.cells[static_cast<std::size_t>(r) * 4096 + static_cast<std::size_t>(k)] = static_cast<std::int16_t>(H);
    }
  return t;
}

std::string general(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

class SceneryImport : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_name_ = g_scene_proxie.scenery_name;
    saved_depth_ = g_scene_proxie.outside_depth;
    // The world's default depth while the start-up indexes the sceneries.
    g_scene_proxie.outside_depth = -100;
  }
  void TearDown() override {
    g_scene_proxie.scenery_name = saved_name_;
    g_scene_proxie.outside_depth = saved_depth_;
    s().model_count = 0;
    s().instance_count = 0;
    s().file_instance_count = 0;
    scene_test::TearDown();
  }

 private:
  std::string saved_name_;
  float saved_depth_ = 0;
};

// The import's files go into place together: when one cannot be renamed into place, the ones
// renamed before it are put back as they were (or taken away where there was none), so no
// objects.txt is left beside a map.bin of another import.
TEST_F(SceneryImport, AFileThatCannotBePutInPlacePutsTheOthersBack) {
  namespace fs = std::filesystem;
  tree.file("scenery/old/objects.txt", "old objects\n");
  tree.file("scenery/old/map.hdr", "old header\n");
  platform::forget_listings();
  staged_files out("Scenery import [old]");
  ASSERT_TRUE(out.stage("scenery\\old\\objects.txt", "new objects\n"));
  ASSERT_TRUE(out.stage("scenery\\old\\titles.txt", "new titles\n"));
  ASSERT_TRUE(out.stage("scenery\\old\\map.bin", "new grid"));
  ASSERT_TRUE(out.stage("scenery\\old\\map.hdr", "new header\n"));
  // The grid's temporary goes before its rename.
  for (const auto& e : fs::directory_iterator(tree.root() + "/scenery/old"))
    if (e.path().filename().string().rfind("map.bin", 0) == 0) fs::remove(e.path());
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(tree.read("scenery/old/objects.txt"), "old objects\n");
  EXPECT_EQ(tree.read("scenery/old/map.hdr"), "old header\n");
  EXPECT_FALSE(tree.exists("scenery/old/titles.txt"));
  EXPECT_FALSE(tree.exists("scenery/old/map.bin"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tree.root() + "/scenery/old")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "no temporaries or kept copies stay behind";
  EXPECT_NE(g_app.log_text.find("map.bin could not be put in place"), std::string::npos);
}

// A file renamed into place whose folder then cannot be synced (no descriptor is left to open the
// folder with) is in place but not lasting: it goes back with the files before it.
TEST_F(SceneryImport, AFileInPlaceWhoseFolderCannotBeSyncedGoesBackWithTheOthers) {
  namespace fs = std::filesystem;
  tree.file("scenery/old/objects.txt", "old objects\n");
  platform::forget_listings();
  staged_files out("Scenery import [old]");
  ASSERT_TRUE(out.stage("scenery\\old\\objects.txt", "new objects\n"));
  ASSERT_TRUE(out.stage("scenery\\old\\map.bin", "new grid"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  const bool committed = out.commit();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(committed);
  EXPECT_EQ(tree.read("scenery/old/objects.txt"), "old objects\n");
  EXPECT_FALSE(tree.exists("scenery/old/map.bin"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tree.root() + "/scenery/old")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"objects.txt"}) << "no temporaries or kept copies stay behind";
  EXPECT_NE(g_app.log_text.find("objects.txt could not be made lasting"), std::string::npos) << g_app.log_text;
}

TEST_F(SceneryImport, OkConvertsTheFolderWhole) {
  write_harbour(tree);
  import_guard answer(true);
  const int indexed = g_scene_proxie.scenery_count;
  ASSERT_TRUE(import_scenery(g_scene_proxie, "old", true)) << g_app.log_text;

  EXPECT_EQ(platform::questions_asked(),
            (std::vector<std::string>{"Scenery Import Required: Ok to import the [old] scenery"}));
  // The older files the new ones replace are kept aside in "older", as they were.
  EXPECT_EQ(listing(tree, "scenery/old"),
            (std::vector<std::string>{"dtm.bmp",           "fixed_group4.x",     "float_buoy.x",      "hut.x",
                                      "map.bin",           "map.hdr",            "models/",           "models/hut.x",
                                      "objects.txt",       "older/",             "older/depth.bmp",   "older/harbour.txt",
                                      "older/jetty.txt",   "older/locations.txt", "older/map.bmp",    "older/nav.bmp",
                                      "older/obj.bmp",     "older/objects.txt",  "older/ports.txt",   "older/radio.txt",
                                      "older/scenery.cfg", "older/scenery.txt",  "older/simple.bmp",  "older/texture.bmp",
                                      "older/topo.bmp",    "older/txt.bmp",      "p001.def",          "road7.bmp",
                                      "tile_objects.txt",  "titles.txt"}));
  EXPECT_EQ(tree.read("scenery/old/older/locations.txt"), "older locations");
  EXPECT_NE(tree.read("scenery/old/older/objects.txt").find("Light3 -40.91 35.9"), std::string::npos);
  // Nothing was damaged: nothing more is asked or said.
  EXPECT_EQ(platform::questions_asked().size(), 1u);
  // The hut whose name was taken stays in its folder; the one in place is not replaced.
  EXPECT_EQ(tree.read("scenery/old/hut.x"), "the hut already in the folder");
  EXPECT_EQ(tree.read("scenery/old/models/hut.x"), "the hut of the models folder");
  EXPECT_TRUE(logged("Kept scenery\\old\\models\\hut.x")) << g_app.log_text;
  EXPECT_EQ(tree.read("scenery/old/titles.txt"), "-40.9   35.9   Old Harbour\r\n");

  const expected_tile t = work_out_tile();
  EXPECT_EQ(tree.read("scenery/old/map.hdr"),
            "file_title             = has_depth\r\n"
            "data_format            = int16\r\n"
            "map_projection         = Lat/Lon\r\n"
            "left_map_x             = -41\r\n"
            "lower_map_y            = " + general(t.south) + "\r\n"
            "right_map_x            = " + general(t.east) + "\r\n"
            "upper_map_y            = 36\r\n"
            "number_of_rows         = " + std::to_string(t.rows) + "\r\n"
            "number_of_columns      = 4096\r\n"
            "elev_m_unit            = meters\r\n"
            "elev_m_minimum         = -510\r\n"
            "elev_m_maximum         = 510\r\n"
            "elev_m_missing_flag    = -9999\r\n");
  const std::string bin = tree.read("scenery/old/map.bin");
  ASSERT_EQ(bin.size(), t.cells.size() * 2);
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bin[2 * i]) |
                                             static_cast<std::uint8_t>(bin[2 * i + 1]) << 8);
    if (v != t.cells[i] && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "first at row " << first / 4096 << ", column " << first % 4096;

  // Indexed with the bounds of its header.
  ASSERT_EQ(g_scene_proxie.scenery_count, indexed + 1);
  EXPECT_STREQ(g_scene_proxie.scenery_names[indexed], "old");
  EXPECT_EQ(g_scene_proxie.scenery_left[indexed], west);
  EXPECT_EQ(g_scene_proxie.scenery_lower[indexed], t.south);
  EXPECT_EQ(g_scene_proxie.scenery_right[indexed], t.east);
  EXPECT_EQ(g_scene_proxie.scenery_upper[indexed], north);

  // The scene reads the new list into its objects, placed above the water.
  g_scene_proxie.scenery_name = "old";
  ASSERT_TRUE(s().read_placement_file("objects.txt", false)) << g_app.log_text;
  EXPECT_TRUE(s().imported_scenery);
  std::vector<std::string> types;
  float light_value = 0;
  for (int i = 0; i < s().instance_count; ++i) {
    const std::string& name = s().model_names[static_cast<std::size_t>(s().instance_types[static_cast<std::size_t>(i)])];
    types.push_back(name.substr(name.find_last_of('\\') + 1));
    if (types.back() == "[Light]") light_value = s().model_params[static_cast<std::size_t>(s().instance_types[static_cast<std::size_t>(i)])][1];
  }
  EXPECT_EQ(types, (std::vector<std::string>{"hut.x", "[Light]", "[PathStrobe]", "road7.bmp", "fixed_group4.x",
                                             "float_buoy.x", "hut.x", "bell.wav", "palm.x"}));
  EXPECT_EQ(light_value, 1000);

  // The terrain reads the tile.
  terrain& ground = s().terrain;
  ASSERT_TRUE(ground.import_elevations(true)) << g_app.log_text;
  EXPECT_EQ(ground.rows, t.rows);
  EXPECT_EQ(ground.cols, 4096);
  EXPECT_TRUE(ground.has_depth);
  EXPECT_FLOAT_EQ(ground.west, west);
  EXPECT_FLOAT_EQ(ground.north, north);
  EXPECT_NEAR(ground.south, t.south, 1e-4);
}

TEST_F(SceneryImport, CancelChangesNothing) {
  write_harbour(tree);
  const auto before = snapshot(tree, "scenery/old");
  import_guard answer(false);
  const int indexed = g_scene_proxie.scenery_count;
  EXPECT_FALSE(import_scenery(g_scene_proxie, "old", true));
  EXPECT_EQ(snapshot(tree, "scenery/old"), before);
  EXPECT_EQ(g_scene_proxie.scenery_count, indexed);
  EXPECT_TRUE(logged("Ok to import the [old] scenery: Cancel")) << g_app.log_text;
}

// A folder with its tile whose list went through an import already keeps its objects where they
// are; its older files still go aside.
TEST_F(SceneryImport, AListConvertedBeforeIsNotConvertedAgain) {
  const std::string list = "\r\n// Imported Scenery - objects are placed above water\r\n\r\n"
                           "[Light]\t-40.900000\t35.900000\t8.000000\t1000.000000\t1.000000\t0.900000\t0.700000\r\n";
  tree.file("scenery/old/map.hdr", "data_format = int16");
  tree.file("scenery/old/map.bin", "");
  tree.file("scenery/old/scenery.cfg", scenery_cfg(spacing, step, west, -north));
  tree.file("scenery/old/objects.txt", list);
  tree.file("scenery/old/obj.bmp", bitmap8(1024, 1024, [](int, int) { return 1; }));
  tree.file("scenery/old/p001.def", "1\r\nPalm 0.5 0.5 0 0 1 1 1\r\n");
  import_guard answer(true);
  ASSERT_TRUE(import_scenery(g_scene_proxie, "old", false)) << g_app.log_text;
  EXPECT_EQ(tree.read("scenery/old/objects.txt"), list);
  EXPECT_TRUE(logged("objects.txt was converted before and stays as it is")) << g_app.log_text;
  EXPECT_EQ(listing(tree, "scenery/old"), (std::vector<std::string>{"map.bin", "map.hdr", "objects.txt", "older/",
                                                                      "older/obj.bmp", "older/scenery.cfg", "p001.def"}));
}

// An older scenery with a damaged file, its elevation bitmap cut in half: the import converts
// what it can, and the user is told what was damaged and where the older files are kept, whole,
// to import it again once the file is mended (the folder named as the user finds it, with "/").
// They used to be deleted, the damage said only in the log.
TEST_F(SceneryImport, ADamagedFileIsToldAndTheOlderFilesAreKeptToImportAgain) {
  write_harbour(tree);
  const std::string map = tree.read("scenery/old/map.bmp");
  tree.file("scenery/old/map.bmp", map.substr(0, map.size() / 2));
  const auto before = snapshot(tree, "scenery/old");
  import_guard answer(true);
  ASSERT_TRUE(import_scenery(g_scene_proxie, "old", true)) << g_app.log_text;
  const std::vector<std::string>& asked = platform::questions_asked();
  ASSERT_EQ(asked.size(), 2u);
  const std::string& told = asked[1];
  EXPECT_EQ(told.rfind("Scenery Import Damaged: The [old] scenery was imported, but some of its files were damaged:\n", 0),
            0u)
      << told;
  EXPECT_NE(told.find("\n- map.bmp is shorter than its rows: from row 51"), std::string::npos) << told;
  EXPECT_NE(told.find("of 1024 on they stay empty\n"), std::string::npos) << told;
  EXPECT_NE(told.find("kept in scenery/old/older: move them back"), std::string::npos) << told;
  // Every older file the import replaced or would have deleted is kept there as it was.
  for (const auto& [file, bytes] : before) {
    const bool stays = file.find('/') != std::string::npos || file == "dtm.bmp" || file == "p001.def" ||
                       file == "tile_objects.txt" || file == "hut.x";
    if (!stays) EXPECT_EQ(tree.read("scenery/old/older/" + file), bytes) << file;
  }

  // Mended and put back, it imports again; the first import's older files stay where they are.
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tree.root()) / "scenery" / "old";
  for (const auto& e : fs::directory_iterator(folder / "older"))
    fs::copy_file(e.path(), folder / e.path().filename(), fs::copy_options::overwrite_existing);
  tree.file("scenery/old/map.bmp", map);
  fs::remove(folder / "map.hdr");
  fs::remove(folder / "map.bin");
  platform::forget_listings();
  ASSERT_TRUE(import_scenery(g_scene_proxie, "old", true)) << g_app.log_text;
  EXPECT_EQ(platform::questions_asked().size(), 3u) << "nothing damaged the second time";
  EXPECT_EQ(tree.read("scenery/old/older_2/map.bmp"), map);
  EXPECT_EQ(tree.read("scenery/old/older/map.bmp"), map.substr(0, map.size() / 2));
  EXPECT_EQ(tree.read("scenery/old/map.hdr").find("file_title             = has_depth"), 0u);
}

// The scene's beep before each of the two steps, its mark when the import is done; a refused
// configuration stops after the first beep, and Cancel plays nothing.
TEST_F(SceneryImport, BeepsBeforeEachStepAndMarksTheEnd) {
  struct slots_back {
    sound_buffer** saved = g_scene_proxie.scene_sounds;
    ~slots_back() { g_scene_proxie.scene_sounds = saved; }
  } put_back;
  g_scene_proxie.scene_sounds = s().sounds.data();
  ASSERT_TRUE(g_sound_manager.init());
  write_scene_sounds();
  ASSERT_TRUE(s().load_sounds());
  std::size_t seen[2] = {};
  auto plays = [&](int slot) {
    const auto* log = s().sounds[static_cast<std::size_t>(slot)]->buffer->command_log();
    std::size_t& from = seen[slot - 7];
    const std::vector<std::string> out(log->begin() + static_cast<long>(from), log->end());
    from = log->size();
    return out;
  };
  plays(7);
  plays(8);
  const std::vector<std::string> once = {"play once"}, twice = {"play once", "play once"};
  tree.file("scenery/kept/map.hdr", "data_format = int16");
  tree.file("scenery/kept/map.bin", "");
  tree.file("scenery/kept/scenery.cfg", scenery_cfg(spacing, step, west, -north));
  tree.file("scenery/bad/scenery.cfg", scenery_cfg(spacing, 0, west, -north));
  {
    import_guard answer(false);
    EXPECT_FALSE(import_scenery(g_scene_proxie, "kept", false));
    EXPECT_TRUE(plays(7).empty());
    EXPECT_TRUE(plays(8).empty());
  }
  import_guard answer(true);
  EXPECT_FALSE(import_scenery(g_scene_proxie, "bad", true));
  EXPECT_EQ(plays(7), once);
  EXPECT_TRUE(plays(8).empty());
  EXPECT_TRUE(import_scenery(g_scene_proxie, "kept", false)) << g_app.log_text;
  EXPECT_EQ(plays(7), twice);
  EXPECT_EQ(plays(8), once);
}

// Each hostile folder gives a log line and either stays as it was or is converted whole.
TEST_F(SceneryImport, HostileFoldersAreRefusedOrConvertedWhole) {
  struct hostile_case {
    const char* what;
    std::function<void(const temp_tree&)> make;
    bool converted;
    const char* log;
  };
  std::string binary(4096, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
  binary[10] = 'A';  // a name first, then bytes of every kind
  const hostile_case cases[] = {
      {"divisor 0", [](const temp_tree& t) { t.file("scenery/old/scenery.ini", scenery_ini(400, 0, 2, -41, -36)); },
       false, "divisor 0"},
      {"spacing 1e30", [](const temp_tree& t) { t.file("scenery/old/scenery.cfg", scenery_cfg(1e30f, 2, -41, -36)); },
       false, "off the globe"},
      {"a 60000 x 60000 bitmap",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         std::string b = bitmap8(8, 8, [](int, int) { return 50; });
         b[18] = b[22] = static_cast<char>(0x60);
         b[19] = b[23] = static_cast<char>(0xEA);
         t.file("scenery/old/map.bmp", b);
       },
       true, "map.bmp is shorter than its rows"},
      {"a group naming itself",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/old/objects.txt", "loop.txt 0 0 0 0 1 1 1\r\n");
         t.file("scenery/old/loop.txt", "Hut 0 0 0 0 1 1 1\r\nloop.txt 0 0 0 0 1 1 1\r\n");
       },
       true, "includes itself"},
      {"13 levels of groups",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/old/objects.txt", "g0.txt 0 0 0 0 1 1 1\r\n");
         for (int i = 0; i < 13; ++i)
           t.file("scenery/old/g" + std::to_string(i) + ".txt", "g" + std::to_string(i + 1) + ".txt 0 0 0 0 1 1 1\r\n");
       },
       true, "groups deep"},
      {"names leading out of the folder",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/outside.txt", "Secret 0 0 0 0 1 1 1\r\n");
         t.file("scenery/old/objects.txt", "sub\\..\\..\\outside.txt 0 0 0 0 1 1 1\r\nx\\..\\..\\y 0 0 0 0 1 1 1\r\n"
                                           "..\\x 0 0 0 0 1 1 1\r\n");
         t.file("scenery/old/radio.txt", "0 0 0 0 0 0 1 0\r\n..\\..\\boom.wav\r\n");
       },
       true, "Refused the file name"},
      {"binary bytes",
       [binary](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/old/objects.txt", binary);
         t.file("scenery/old/radio.txt", binary);
         t.file("scenery/old/p001.def", binary);
       },
       true, "imported"},
      {"read-only files in the folder",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/old/ports.txt", "-40.9 35.9 Port\r\n");
         t.file("scenery/old/titles.txt", "older titles\r\n");
         ::chmod((t.root() + "/scenery/old/titles.txt").c_str(), 0444);
       },
       false, "titles.txt cannot be written"},
      {"a write failing midway",
       [](const temp_tree& t) {
         t.file("scenery/old/scenery.cfg", scenery_cfg(30, 2, -41, -36));
         t.file("scenery/old/objects.txt", "Hut -40.9 35.9 0 0 1 1 1\r\n");
         t.file("scenery/old/ports.txt", "-40.9 35.9 Port\r\n");
       },
       false, "map.bin cannot be written"},
  };
  import_guard answer(true);
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    std::filesystem::remove_all(tree.root() + "/scenery");
    c.make(tree);
    platform::forget_listings();
    const auto before = snapshot(tree, "scenery/old");
    bool converted = false;
    if (std::strcmp(c.what, "a write failing midway") == 0) {
      // The tile's grid is megabytes; the list and the titles are not.
      const file_size_limit limit(1 << 20);
      converted = import_scenery(g_scene_proxie, "old", true);
    } else {
      converted = import_scenery(g_scene_proxie, "old", true);
    }
    EXPECT_EQ(converted, c.converted) << g_app.log_text;
    EXPECT_TRUE(logged(c.log)) << g_app.log_text;
    if (converted) {
      EXPECT_TRUE(tree.exists("scenery/old/map.hdr"));
      EXPECT_TRUE(tree.exists("scenery/old/map.bin"));
      EXPECT_FALSE(tree.exists("scenery/old/scenery.cfg"));
      if (tree.exists("scenery/outside.txt")) {
        EXPECT_EQ(tree.read("scenery/outside.txt"), "Secret 0 0 0 0 1 1 1\r\n");
      }
    } else {
      EXPECT_EQ(snapshot(tree, "scenery/old"), before);
    }
    ::chmod((tree.root() + "/scenery/old/titles.txt").c_str(), 0644);
  }
}

}  // namespace
