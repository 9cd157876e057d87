// The scenery's map pictures, the origin alignment and the clearing of a scenery.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "environment/terrain_fixture.h"
#include "platform/gfx/image.h"

namespace {

// Checks the picture side of a scenery in two ways: topo_bitmap is called directly and its bytes
// are read back, while generate_maps runs on files in a test folder tree. The fixture's island
// helper writes raw elevations and sets the matching grid fields by hand, since no header is
// loaded here. A finished run leaves a marker line in done.txt that stops the next one, so a
// failed run must not write it. The last tests cover the origin offset and clear_data.
std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

std::string data_bytes(const std::vector<std::int16_t>& values) {
  std::string out;
  for (std::int16_t v : values) {
    // Going through unsigned keeps sign bits out of the shift: -20 becomes 0xFFEC and is written
    // as EC, FF.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

unsigned char pixel(const std::string& bmp, int row, int x, int cols) {
  // Bitmap rows are padded to a multiple of four bytes, so 1001 columns take 1004. The pixels
  // start at 1078: 54 bytes of headers plus 256 palette entries of 4 bytes.
  const std::size_t stride = (static_cast<std::size_t>(cols) + 3) & ~std::size_t{3};
  return static_cast<unsigned char>(bmp[1078 + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x)]);
}

TEST(TopoBitmap, PaletteEntries) {
  struct entry {
    int n, red, green, blue;
  };
  const std::vector<std::int16_t> flat(4, 0);
  const std::string bmp = terrain::topo_bitmap(flat.data(), 2, 2, 10, 100);
  // Both ends of three palette runs: 0 to 15, 16 to 223 and 224 to 255. An entry is stored blue
  // first, then green and red.
  for (const entry& e : {entry{0, 127, 225, 0}, entry{15, 255, 192, 0}, entry{16, 121, 216, 0},
                         entry{223, 122, 92, 0}, entry{224, 0, 165, 255}, entry{255, 165, 225, 255}}) {
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(e.n);
    EXPECT_EQ(static_cast<unsigned char>(bmp[at]), e.blue) << e.n;
    EXPECT_EQ(static_cast<unsigned char>(bmp[at + 1]), e.green) << e.n;
    EXPECT_EQ(static_cast<unsigned char>(bmp[at + 2]), e.red) << e.n;
  }
}

TEST(TopoBitmap, PixelsOfWaterAndFlatLand) {
  struct cell {
    const char* name;
    std::int16_t height;
    float max_elevation;
    int pixel;
  };
  // Water starts at 224 and goes up two per metre of depth, held at 255: -3 gives 230, while -40
  // would give 304. Height 0 counts as water. The flat land here runs from 160 to 175, and a
  // height above the maximum stays at 175.
  for (const cell& c : {cell{"sea_level", 0, 100, 224}, cell{"deep", -40, 100, 255}, cell{"shallow", -3, 100, 230},
                        cell{"one_metre", 1, 100, 160}, cell{"one_metre_low_max", 1, 16, 160},
                        cell{"top", 100, 100, 175}, cell{"above_max", 300, 100, 175}}) {
    const std::vector<std::int16_t> flat(9, c.height);
    const std::string bmp = terrain::topo_bitmap(flat.data(), 3, 3, 30, c.max_elevation);
    EXPECT_EQ(pixel(bmp, 0, 0, 3), c.pixel) << c.name;
  }
}

TEST(TopoBitmap, LayoutRepeatsTheLastColumnAndRow) {
  const int rows = 3, cols = 1001;
  std::vector<std::int16_t> h(static_cast<std::size_t>(rows * cols), 0);
  // The two rows use different periods so that a repeat shows. In row 0, column 999 is -7 (pixel
  // 238) and column 1000 is -8, which would be 240 if it were drawn from its own height.
  for (int c = 0; c < cols; ++c) h[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(-(c % 16));
  for (int c = 0; c < cols; ++c) h[static_cast<std::size_t>(cols + c)] = static_cast<std::int16_t>(-(c % 7));
  const std::string bmp = terrain::topo_bitmap(h.data(), rows, cols, 30, 100);
  ASSERT_EQ(bmp.size(), 1078u + 3u * 1004u);
  EXPECT_EQ(u32(bmp, 2), 1078u + 3u * 1004u);
  EXPECT_EQ(u32(bmp, 18), 1001u);
  EXPECT_EQ(u32(bmp, 22), 3u);
  EXPECT_EQ(u32(bmp, 34), 3u * 1004u);
  for (int r = 0; r < rows; ++r)
    for (int x = 999; x < 1004; ++x) EXPECT_EQ(pixel(bmp, r, x, cols), pixel(bmp, r, 999, cols)) << r << "," << x;
  // The last row repeats the row before it (both from grid rows 1 and 2).
  for (int x = 0; x < 1004; ++x) EXPECT_EQ(pixel(bmp, 2, x, cols), pixel(bmp, 1, x, cols)) << x;
  EXPECT_EQ(pixel(bmp, 0, 5, cols), 224 + 10);
  EXPECT_EQ(pixel(bmp, 1, 5, cols), 224 + 10);  // grid row 1: height -5
}

class TerrainMaps : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    g_scene_proxie.scenery_name = "bay";
    tree->folder("scenery/bay");
  }
  void island(int rows, int cols, std::size_t short_by = 0) {
    std::vector<std::int16_t> h(static_cast<std::size_t>(rows * cols), -20);
    for (int r = rows / 3; r < 2 * rows / 3; ++r)
      for (int c = cols / 3; c < 2 * cols / 3; ++c) h[static_cast<std::size_t>(r * cols + c)] = 50;
    std::string bytes = data_bytes(h);
    // short_by counts bytes, so 2 takes away the last height and leaves the file one value short
    // of the grid.
    bytes.resize(bytes.size() - short_by);
    tree->file("scenery/bay/elev.bin", bytes);
    t().rows = rows;
    t().cols = cols;
    t().cell_size = 30;
    t().max_elevation = 100;
  }
  static bool image_size(const std::string& bytes, int& w, int& h) {
    std::vector<std::uint32_t> argb;
    gfx::image_info info;
    std::string error;
    if (!gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, argb, info, error))
      return false;
    w = info.width;
    h = info.height;
    return true;
  }
};

TEST_F(TerrainMaps, MakesBothPicturesAndTheMarkerThenSkips) {
  island(12, 12);
  ASSERT_TRUE(t().generate_maps());
  int w = 0, h = 0;
  ASSERT_TRUE(image_size(tree->read("scenery/bay/map.jpg"), w, h));
  EXPECT_EQ(w, 2048);
  EXPECT_EQ(h, 2048);
  ASSERT_TRUE(image_size(tree->read("scenery/bay/topo.jpg"), w, h));
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  // The bitmap is a working file: a finished run removes it, while the failed run in
  // UnwritablePictureLeavesNoMarker leaves it behind.
  EXPECT_FALSE(tree->exists("scenery/bay/topo.bmp"));
  EXPECT_NE(tree->read("scenery/bay/done.txt").find("maps generated sucessfully."), std::string::npos);
  EXPECT_EQ(g_scene_proxie.loading_text, "Creating Topographic Map");
  g_scene_proxie.loading_text.clear();
  // False also means there was nothing left to do. The emptied loading_text shows that this run
  // announced no work.
  EXPECT_FALSE(t().generate_maps());
  EXPECT_EQ(g_scene_proxie.loading_text, "");
  // Without the marker line the pictures are made again.
  tree->file("scenery/bay/done.txt", "other\n");
  EXPECT_TRUE(t().generate_maps());
}

// 144 heights of 2 bytes make the 288 in the log line. Extra length is reported but does not stop
// the maps, unlike a file that is too short.
TEST_F(TerrainMaps, AnElevationFileLongerThanItsGridIsReadOnlyForTheGrid) {
  island(12, 12);
  tree->grow("scenery/bay/elev.bin", std::uintmax_t{256} << 20);  // a hole past the grid's values
  ASSERT_TRUE(t().generate_maps());
  EXPECT_TRUE(logged("elev.bin is longer than the 288 bytes a file of its kind can need")) << g_app.log_text;
}

TEST_F(TerrainMaps, RefusedInputsMakeNoMaps) {
  struct input {
    const char* name;
    int rows, cols;
    std::size_t short_by;
    const char* reason;
  };
  for (const input& in : {input{"one_row", 1, 8, 0, "fewer than two rows"}, input{"one_col", 8, 1, 0, "fewer than two"},
                          input{"short_bin", 8, 8, 2, "shorter than the grid"}}) {
    island(in.rows, in.cols, in.short_by);
    EXPECT_FALSE(t().generate_maps()) << in.name;
    EXPECT_TRUE(logged(in.reason)) << in.name;
    EXPECT_FALSE(tree->exists("scenery/bay/map.jpg")) << in.name;
    EXPECT_FALSE(tree->exists("scenery/bay/done.txt")) << in.name;
  }
}

TEST_F(TerrainMaps, UnwritablePictureLeavesNoMarker) {
  island(8, 8);
  tree->folder("scenery/bay/map.jpg/keep");  // the rename onto it fails
  EXPECT_FALSE(t().generate_maps());
  EXPECT_TRUE(logged("map.jpg cannot be made"));
  EXPECT_FALSE(tree->exists("scenery/bay/done.txt"));
  EXPECT_TRUE(tree->exists("scenery/bay/topo.bmp"));
}

TEST_F(TerrainMaps, OriginOffsetFollowsTheFloatingOrigin) {
  // The offset is the negated remainder of the origin by the tile size, and the remainder keeps
  // the origin's sign: 2000 = 2 * 960 + 80 gives -80, and -1000 = -960 - 40 gives 40.
  t().tile_size = 960;
  g_scene_proxie.origin_x = 2000;
  g_scene_proxie.origin_y = 0;
  g_scene_proxie.origin_z = -1000;
  t().origin_dirty = false;
  t().sync_origin_offset();
  EXPECT_TRUE(t().origin_dirty);
  EXPECT_FLOAT_EQ(t().origin_offset.x, -80);
  EXPECT_FLOAT_EQ(t().origin_offset.y, 0);
  EXPECT_FLOAT_EQ(t().origin_offset.z, 40);
}

TEST_F(TerrainMaps, ClearingEmptiesTheScenery) {
  // The fields checked below first hold values that clearing must change, so none of them passes
  // on its default.
  set_grid(4, 4, {});
  t().num_arrays = 3;
  t().origin_offset = {5, 6, 7};
  t().origin_dirty = false;
  g_scene_proxie.scenery_loaded = true;
  t().clear_data();
  EXPECT_FALSE(t().elevations);
  EXPECT_FALSE(t().texture_map);
  EXPECT_EQ(t().rows, 0);
  EXPECT_EQ(t().cols, 0);
  EXPECT_EQ(t().num_arrays, 0);
  EXPECT_EQ(g_scene_proxie.scenery_name, "");
  EXPECT_FALSE(g_scene_proxie.scenery_loaded);
  EXPECT_TRUE(t().origin_dirty);
  EXPECT_FLOAT_EQ(t().origin_offset.x, 0);
  EXPECT_FLOAT_EQ(t().origin_offset.z, 0);
}

}  // namespace
