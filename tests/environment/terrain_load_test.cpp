// The scenery load sequence: its messages, the texture map written when missing, a scenery
// without elevations, and a second load of the same scenery.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "environment/terrain_fixture.h"

namespace {

// Writes a small scenery called bay into a test folder tree, loads it through load_scenery and
// checks what the load leaves behind. The fixture hooks the global scene's paint_loading callback
// to collect the progress texts in order, so a test can tell which steps ran and which were
// skipped. The elevation header can be left out to reach the path without a grid.
std::string header(int rows, int cols) {
  return "file_title = Bay\ndata_format = int16\nmap_projection = Lat/Lon\nleft_map_x = 10\nlower_map_y = 0\n"
         "right_map_x = 10.01\nupper_map_y = 0.01\nnumber_of_rows = " +
         std::to_string(rows) + "\nnumber_of_columns = " + std::to_string(cols) +
         "\nelev_m_unit = meters\nelev_m_minimum = -20\nelev_m_maximum = 100\nelev_m_missing_flag = -9999\n";
}

class TerrainLoad : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    g_scene_proxie.paint_loading = [this](const char* text) { messages.emplace_back(text); };
    t().build_tile_grid();
  }
  void TearDown() override {
    // The callback holds this fixture's address and the scene is global, so it must go before the
    // fixture does.
    g_scene_proxie.paint_loading = nullptr;
    g_scene_proxie.scenery_loaded = false;
    terrain_test::TearDown();
  }
  void scenery(bool with_header) {
    const int rows = 8, cols = 8;
    if (with_header) tree->file("scenery/bay/elev.hdr", header(rows, cols));
    std::string bin;
    for (int k = 0; k < rows * cols; ++k) {
      // Rows and columns 3 to 5 stand at 60 m, the rest at -10 m. Cell (4, 4) and its diagonal
      // neighbour (5, 5) are both 60, above the 20 m split, which is why index 4 * 8 + 4 later
      // expects texture 1.
      const std::int16_t h = (k / cols > 2 && k / cols < 6 && k % cols > 2 && k % cols < 6) ? 60 : -10;
      bin.push_back(static_cast<char>(h & 0xff));
      bin.push_back(static_cast<char>((h >> 8) & 0xff));
    }
    tree->file("scenery/bay/elev.bin", bin);
    // Land above 20 m gets texture 1, the rest texture 0.
    tree->file("scenery/bay/scenery.txt", "2 64\n-1000 20 0 1000 1 sea.bmp\n20 1000 0 1000 1 hill.bmp\n0\n");
  }
  std::vector<std::string> messages;
};

TEST_F(TerrainLoad, MessagesInOrderAndTheMapWrittenWhenMissing) {
  scenery(true);
  ASSERT_TRUE(t().load_scenery("bay"));
  const std::vector<std::string> expected = {"Loading Land Elevations", "Creating Texture Mapping",
                                             "Creating Topographic Map", "Loading Land Textures",
                                             "Loading Dense Textures"};
  EXPECT_EQ(messages, expected);
  EXPECT_TRUE(g_scene_proxie.scenery_loaded);
  EXPECT_EQ(g_scene_proxie.scenery_name, "bay");
  EXPECT_EQ(t().rows, 8);
  ASSERT_TRUE(tree->exists("scenery/bay/txt.bmp"));
  EXPECT_EQ(t().texture_map[4 * 8 + 4], 1);
  EXPECT_EQ(t().texture_map[0], 0);
  for (const auto& v : t().texture_volumes) EXPECT_TRUE(v);
  EXPECT_TRUE(t().dense_volume);

  // The second load finds the map and the pictures and rebuilds the rest.
  messages.clear();
  // clear_data lowers scenery_loaded, so the last check below passes only if the second load
  // raises it again.
  t().clear_data();
  t().texture_map.reset();
  ASSERT_TRUE(t().load_scenery("bay"));
  const std::vector<std::string> again = {"Loading Land Elevations", "Loading Land Textures",
                                          "Loading Dense Textures"};
  EXPECT_EQ(messages, again);
  EXPECT_EQ(t().texture_map[4 * 8 + 4], 1);
  EXPECT_TRUE(g_scene_proxie.scenery_loaded);
}

TEST_F(TerrainLoad, WithoutAHeaderEveryStepStillRuns) {
  scenery(false);
  ASSERT_TRUE(t().load_scenery("bay"));
  EXPECT_EQ(t().rows, 0);
  EXPECT_EQ(t().cols, 0);
  EXPECT_EQ(messages.front(), "Loading Land Elevations");
  EXPECT_EQ(messages.back(), "Loading Dense Textures");
  EXPECT_TRUE(t().texture_volumes[0]);
  EXPECT_TRUE(g_scene_proxie.scenery_loaded);
  EXPECT_TRUE(logged("no map pictures"));
}

TEST_F(TerrainLoad, SlopeBoundsUseTheLoadedCellSize) {
  scenery(true);
  tree->file("scenery/bay/scenery.txt", "1 64\n-1000 1000 0 0.5 1 any.bmp\n0\n");
  t().cell_size = 30;
  ASSERT_TRUE(t().load_scenery("bay"));
  const float cell = t().cell_size;
  ASSERT_NE(cell, 30.0f);
  EXPECT_FLOAT_EQ(t().texture_rules[0][3], (0.5f * cell) * (0.5f * cell));
}

}  // namespace
