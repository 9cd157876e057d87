// The scenery import's configuration and elevation tile: the rows by latitude, the heights and
// depths of the bitmaps, the resampling's two triangles, the header's values, and the
// configurations that describe no place, each refused with the folder left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "design/import_scenery.h"
#include "support/older_folders.h"
#include "world/scene_proxie.h"

namespace {

class ImportElevations : public import_test {
 protected:
  // A cfg-form folder "old" with 30 m samples whose middle row lies at `latitude`.
  void cfg_at(float latitude, float step = 2) const {
    tree.file("scenery/old/scenery.cfg", scenery_cfg(30, step, -41, north_neg_for(latitude, 30)));
  }
  static std::int16_t cell(const scenery_import& job, int row, int column) {
    return job.grid[static_cast<std::size_t>(row) * scenery_import::columns + static_cast<std::size_t>(column)];
  }
};

TEST_F(ImportElevations, RowsFollowTheMiddleLatitudeInSinglePrecision) {
  struct row_case {
    float latitude;
    int rows;
  };
  // At 60 degrees the single-precision cosine is just below one half: one row fewer than 2048.
  for (const row_case& c : {row_case{0, 4096}, row_case{45, 2896}, row_case{-45, 2896}, row_case{60, 2047}}) {
    SCOPED_TRACE(c.latitude);
    cfg_at(c.latitude);
    scenery_import job(g_scene_proxie, "old");
    ASSERT_TRUE(job.import_scenery_elevations(true)) << g_app.log_text;
    EXPECT_EQ(job.rows, c.rows);
    EXPECT_EQ(job.grid.size(), static_cast<std::size_t>(c.rows) * 4096);
  }
}

TEST_F(ImportElevations, TheIniFormDividesTheSpacingByItsDivisor) {
  tree.file("scenery/old/scenery.ini", scenery_ini(400, 4, 3, -41, -35));
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_scenery_elevations(false));
  EXPECT_TRUE(job.settings.ini_form);
  EXPECT_EQ(job.settings.divisor, 4);
  EXPECT_FLOAT_EQ(job.settings.sample_spacing, 100);
  EXPECT_FLOAT_EQ(job.settings.height_step, 3);
  EXPECT_FLOAT_EQ(job.settings.deg_north, 100.0f / 111120.0f);
  // Without convert only the settings are read.
  EXPECT_TRUE(job.grid.empty());
  EXPECT_TRUE(job.header_text.empty());
}

// Heights by the elevation byte, depths by the depth byte where the land is below 0; at the
// equator output row 4r and column 4c sit exactly on source cell (c, r).
TEST_F(ImportElevations, HeightsAndDepthsOfStepTwo) {
  struct source_case {
    int x, y;
    std::uint8_t elevation, depth;
    int height_with_depths, height_without;
  };
  const source_case cases[] = {
      {10, 20, 200, 0, 400, 400},   // land
      {30, 40, 0, 30, -60, -100},   // water with a depth byte; the world's default depth without
      {50, 60, 0, 0, 0, -100},      // water whose depth byte is 0
  };
  auto elevation = [&](int x, int y) {
    for (const source_case& c : cases)
      if (c.x == x && c.y == y) return c.elevation;
    return std::uint8_t{1};
  };
  auto depth = [&](int x, int y) {
    for (const source_case& c : cases)
      if (c.x == x && c.y == y) return c.depth;
    return std::uint8_t{0};
  };
  cfg_at(0);
  tree.file("scenery/old/map.bmp", source_bitmap(elevation));
  for (bool with_depths : {true, false}) {
    SCOPED_TRACE(with_depths ? "depth.bmp" : "no depth.bmp");
    if (with_depths)
      tree.file("scenery/old/depth.bmp", source_bitmap(depth));
    else
      std::remove((tree.root() + "/scenery/old/depth.bmp").c_str());
    scenery_import job(g_scene_proxie, "old");
    ASSERT_TRUE(job.import_scenery_elevations(true));
    for (const source_case& c : cases)
      EXPECT_EQ(cell(job, 4 * c.y, 4 * c.x), with_depths ? c.height_with_depths : c.height_without)
          << c.x << ", " << c.y;
    EXPECT_NE(job.header_text.find(with_depths ? "file_title             = has_depth\r\n"
                                               : "file_title             = old\r\n"),
              std::string::npos)
        << job.header_text;
    EXPECT_NE(job.header_text.find("elev_m_minimum         = -510\r\nelev_m_maximum         = 510\r\n"),
              std::string::npos)
        << job.header_text;
  }
}

// Between source cells the tile takes one of the cell's two triangles, chosen by the fractions:
// the cell's corners differ so that each triangle gives its own height.
TEST_F(ImportElevations, ResamplingTakesTheTriangleOfTheFractions) {
  constexpr int cx = 100, cy = 200;
  const std::uint8_t corner[2][2] = {{10, 50}, {90, 20}};  // [row][column] from (cx, cy)
  cfg_at(45, 2);
  tree.file("scenery/old/map.bmp", source_bitmap([&](int x, int y) {
              const int dx = x - cx, dy = y - cy;
              return dx >= 0 && dx < 2 && dy >= 0 && dy < 2 ? corner[dy][dx] : std::uint8_t{1};
            }));
  tree.file("scenery/old/depth.bmp", source_bitmap([](int, int) { return std::uint8_t{0}; }));
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_scenery_elevations(true));
  ASSERT_EQ(job.rows, 2896);

  // The source heights around the cell, and the tile's cell the test works out for itself.
  auto h = [&](int x, int y) {
    const int dx = x - cx, dy = y - cy;
    return 2.0f * (dx >= 0 && dx < 2 && dy >= 0 && dy < 2 ? corner[dy][dx] : 1);
  };
  const float row_step = 1024.0f / 2896.0f;
  int below = 0, above = 0;
  for (int r = 0; r < job.rows; ++r) {
    const float fy = static_cast<float>(r) * row_step;
    if (static_cast<int>(fy) != cy) continue;
    const float wy = fy - static_cast<float>(cy);
    for (int k = 4 * cx; k < 4 * cx + 4; ++k) {
      const float wx = static_cast<float>(k) * 0.25f - static_cast<float>(cx);
      const float h00 = h(cx, cy), h10 = h(cx + 1, cy), h01 = h(cx, cy + 1), h11 = h(cx + 1, cy + 1);
      float expected;
      if (wy <= wx) {
        expected = h00 + (h10 - h00) * wx + (h11 - h10) * wy;
        ++below;
      } else {
        expected = h00 + (h11 - h01) * wx + (h01 - h00) * wy;
        ++above;
      }
      EXPECT_EQ(cell(job, r, k), static_cast<int>(expected)) << "row " << r << ", column " << k;
    }
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

// The right neighbour of the last source column is the next row's first cell; the row below the
// last source row is all 0.
TEST_F(ImportElevations, TheEdgesBorrowTheNextRowAndTheZeroTail) {
  cfg_at(0);
  tree.file("scenery/old/map.bmp", source_bitmap([](int x, int) { return x == 0 ? std::uint8_t{100} : std::uint8_t{0}; }));
  tree.file("scenery/old/depth.bmp", source_bitmap([](int, int) { return std::uint8_t{0}; }));
  scenery_import job(g_scene_proxie, "old");
  ASSERT_TRUE(job.import_scenery_elevations(true));
  // Column 4095 lies three quarters of the way from source column 1023 (0 m) to the next row's
  // first cell (200 m). Row 4092 lies on the last source row; row 4094 half way to the zero tail.
  EXPECT_EQ(cell(job, 8, 4095), 150);
  EXPECT_EQ(cell(job, 4092, 0), 200);
  EXPECT_EQ(cell(job, 4094, 0), 100);
  EXPECT_EQ(cell(job, 4095, 4095), 0);
  // The last row of a bitmap without padding lacks the byte past its end, as every such bitmap.
  EXPECT_FALSE(logged("shorter than its rows")) << g_app.log_text;
}

TEST_F(ImportElevations, ConfigurationsThatDescribeNoPlaceAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct bad_case {
    const char* what;
    std::string file, text, log;
  };
  const bad_case cases[] = {
      {"divisor 0", "scenery.ini", scenery_ini(400, 0, 2, -41, -35), "divisor 0"},
      {"divisor below 0", "scenery.ini", scenery_ini(400, -4, 2, -41, -35), "divisor -4"},
      {"spacing 0", "scenery.cfg", scenery_cfg(0, 2, -41, -35), "sample spacing 0"},
      {"spacing not a number", "scenery.cfg", scenery_cfg(nan, 2, -41, -35), "sample spacing nan"},
      {"spacing infinite", "scenery.cfg", scenery_cfg(inf, 2, -41, -35), "sample spacing inf"},
      {"spacing 1e30", "scenery.cfg", scenery_cfg(1e30f, 2, -41, -35), "off the globe"},
      {"step 0", "scenery.cfg", scenery_cfg(30, 0, -41, -35), "height step 0"},
      {"step infinite", "scenery.cfg", scenery_cfg(30, inf, -41, -35), "height step inf"},
      {"step beyond 16-bit heights", "scenery.cfg", scenery_cfg(30, 200, -41, -35), "height step 200"},
      {"west of the date line", "scenery.cfg", scenery_cfg(30, 2, -181, -35), "off the globe"},
      {"east past the date line", "scenery.cfg", scenery_cfg(30, 2, 179.9f, -35), "off the globe"},
      {"north of the pole", "scenery.cfg", scenery_cfg(30, 2, -41, -91), "off the globe"},
      {"south of the pole", "scenery.cfg", scenery_cfg(30, 2, -41, 89.9f), "off the globe"},
      {"no rows at the pole", "scenery.cfg", scenery_cfg(0.01f, 2, -41, -90), "too near a pole"},
      {"values missing", "scenery.cfg", "1024 rows 1024 columns 30 spacing", "does not hold its six values"},
      {"no configuration", "scenery.txt", "4 512", "neither scenery.cfg nor scenery.ini"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    std::filesystem::remove_all(tree.root() + "/scenery/old");
    tree.file("scenery/old/" + c.file, c.text);
    tree.file("scenery/old/map.bmp", bitmap8(4, 4, [](int, int) { return std::uint8_t{9}; }));
    const auto before = snapshot(tree, "scenery/old");
    const int indexed = g_scene_proxie.scenery_count;
    EXPECT_FALSE(import_scenery(g_scene_proxie, "old", true));
    EXPECT_TRUE(logged(c.log)) << g_app.log_text;
    EXPECT_TRUE(logged("nothing was changed")) << g_app.log_text;
    EXPECT_EQ(snapshot(tree, "scenery/old"), before);
    EXPECT_EQ(g_scene_proxie.scenery_count, indexed);
  }
}

}  // namespace
