// The bundled island's map picture: made from its elevation files, with water colour at sea and
// land colour on the hill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "environment/terrain_fixture.h"
#include "platform/gfx/image.h"

namespace {

class IslandMaps : public terrain_test {};

// The raw samples in bin serve twice: they are the input given to the fixture's tree, and later
// the reference that says where the sea and the hill lie. The picture is read back from the same
// folder once the import and the map step have succeeded.
TEST_F(IslandMaps, WaterAtSeaAndLandOnTheHill) {
  const std::string folder = "scenery/kestrel_island/";
  std::vector<std::uint8_t> bin;
  ASSERT_TRUE(content_test::read_bytes(folder + "kestrel_island.bin", bin));
  tree->file(folder + "kestrel_island.hdr", content_test::read_text(folder + "kestrel_island.hdr"));
  tree->file(folder + "kestrel_island.bin", std::string(bin.begin(), bin.end()));
  g_scene_proxie.scenery_name = "kestrel_island";
  ASSERT_TRUE(t().import_elevations(true));
  const int rows = t().rows, cols = t().cols;
  // Two bytes a sample. The lambdas below index bin and the picture from rows and cols, so a
  // mismatch has to stop the test here.
  ASSERT_EQ(bin.size(), static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * 2);
  ASSERT_TRUE(t().generate_maps());

  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  const std::string jpg = tree->read(folder + "map.jpg");
  ASSERT_TRUE(gfx::decode_image({reinterpret_cast<const std::uint8_t*>(jpg.data()), jpg.size()}, argb, info, error));
  // The lambda colour uses 2048 as both scale and row stride, so another size must end the test
  // before any pixel is looked up.
  ASSERT_EQ(info.width, 2048);
  ASSERT_EQ(info.height, 2048);
  // Low byte first, and the cast restores the sign: bytes FB FF make 0xFFFB, which is -5.
  auto height = [&](std::size_t k) { return static_cast<std::int16_t>(bin[2 * k] | bin[2 * k + 1] << 8); };
  // The picture's top row is the grid's northern one.
  auto colour = [&](std::size_t k) {
    const int r = static_cast<int>(k / static_cast<std::size_t>(cols)), c = static_cast<int>(k % static_cast<std::size_t>(cols));
    // The added 0.5 aims at the middle of the grid cell. With 1024 columns, column 0 gives x = 0.5
    // * 2048 / 1024 = 1; with 1024 rows, row 0 gives y = 1023.5 * 2 = 2047, the bottom line.
    const int x = static_cast<int>((c + 0.5) * 2048 / cols), y = static_cast<int>((rows - 1 - r + 0.5) * 2048 / rows);
    return argb[static_cast<std::size_t>(y) * 2048 + static_cast<std::size_t>(x)];
  };
  std::size_t hill = 0;
  for (std::size_t k = 0; k < bin.size() / 2; ++k)
    if (height(k) > height(hill)) hill = k;
  const std::size_t sea = static_cast<std::size_t>(cols) * 2 + 2;  // the south-west corner, off shore
  ASSERT_LT(height(sea), -5);
  auto red = [](std::uint32_t v) { return static_cast<int>((v >> 16) & 0xff); };
  auto blue = [](std::uint32_t v) { return static_cast<int>(v & 0xff); };
  EXPECT_GT(blue(colour(sea)), 200);
  // The margin over red matters as well as the level: white or light grey would pass the blue >
  // 200 check alone.
  EXPECT_GT(blue(colour(sea)), red(colour(sea)) + 50);
  EXPECT_LT(blue(colour(hill)), 90);
  EXPECT_GT(red(colour(hill)), blue(colour(hill)) + 50);
  EXPECT_NE(tree->read(folder + "done.txt").find("maps generated sucessfully."), std::string::npos);
}

}  // namespace
