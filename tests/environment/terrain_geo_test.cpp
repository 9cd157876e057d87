// Conversion between grid or world metres and degrees, with a loaded grid's box and without one.
#include <gtest/gtest.h>

#include <cmath>

#include "environment/terrain_fixture.h"

namespace {

// A box of 10..12 east, 40..41 north over 100 rows and 150 columns.
class TerrainGeo : public terrain_test {
 protected:
  // The base set-up runs first, so the box written here is what the tests see. One degree of
  // latitude over 100 rows gives cells of 1111.2 m, and 150 such columns make the grid 166680 m
  // wide.
  void SetUp() override {
    terrain_test::SetUp();
    terrain& tr = t();
    tr.west = 10;
    tr.east = 12;
    tr.south = 40;
    tr.north = 41;
    tr.rows = 100;
    tr.cols = 150;
    tr.cell_size = 1 * 111120.0f / 100;
  }
};

// Both pairs must agree here, because the cosine scales only the distance from the middle, which
// is zero at 11 east. The z of each forward call feeds the inverse that follows it.
TEST_F(TerrainGeo, TheCentralMeridianIsTheMiddleColumnAtEveryLatitude) {
  const float middle = 0.5f * 150 * t().cell_size;
  for (float lat : {40.0f, 40.5f, 41.0f}) {
    float x = 0, z = 0, lon = 0, back = 0;
    t().geo_to_grid(11, lat, &x, &z);
    EXPECT_FLOAT_EQ(x, middle) << lat;
    t().geo_to_grid_linear(11, lat, &x, &z);
    EXPECT_FLOAT_EQ(x, middle) << lat;
    t().grid_to_geo(middle, z, &lon, &back);
    EXPECT_FLOAT_EQ(lon, 11) << lat;
    t().grid_to_geo_linear(middle, z, &lon, &back);
    EXPECT_FLOAT_EQ(lon, 11) << lat;
  }
}

TEST_F(TerrainGeo, TheSouthAndNorthEdgesAreTheBoxLatitudes) {
  float lon = 0, lat = 0;
  t().grid_to_geo(0, 0, &lon, &lat);
  EXPECT_FLOAT_EQ(lat, 40);
  t().grid_to_geo(0, 100 * t().cell_size, &lon, &lat);
  EXPECT_FLOAT_EQ(lat, 41);
  float x = 0, z = 0;
  t().geo_to_grid(11, 41, &x, &z);
  EXPECT_FLOAT_EQ(z, 100 * t().cell_size);
  t().geo_to_grid_linear(11, 40, &x, &z);
  EXPECT_FLOAT_EQ(z, 0);
}

TEST_F(TerrainGeo, LongitudeSpansNarrowWithTheCosineOnlyInTheCosinePair) {
  // The east edge of the box at 40.5 north lies cos(40.5) of a half grid east of the middle.
  float x = 0, z = 0;
  // Half the grid is 83340 m and cos(40.5) is about 0.7604, so x comes to about 83340 + 63372 =
  // 146712 m. The linear pair gives the full 166680 m instead.
  t().geo_to_grid(12, 40.5f, &x, &z);
  const float half = 0.5f * 150 * t().cell_size;
  EXPECT_NEAR(x, half + half * std::cos(40.5f / 57.29578f), 0.5f);
  t().geo_to_grid_linear(12, 40.5f, &x, &z);
  EXPECT_NEAR(x, 2 * half, 0.5f);
}

TEST_F(TerrainGeo, RoundTripsReturnTheInputWithinFloatRounding) {
  // Unequal origins of opposite sign expose a swapped axis or a wrong sign in the world
  // conversions.
  g_scene_proxie.origin_x = 5000;
  g_scene_proxie.origin_z = -3000;
  for (float lon : {10.1f, 11.0f, 11.9f}) {
    for (float lat : {40.05f, 40.5f, 40.95f}) {
      float x = 0, z = 0, lon2 = 0, lat2 = 0;
      t().geo_to_grid(lon, lat, &x, &z);
      t().grid_to_geo(x, z, &lon2, &lat2);
      // Floats near 40 are about 4e-6 apart, so this tolerance allows roughly five steps of
      // rounding.
      EXPECT_NEAR(lon2, lon, 2e-5f);
      EXPECT_NEAR(lat2, lat, 2e-5f);
      t().geo_to_grid_linear(lon, lat, &x, &z);
      t().grid_to_geo_linear(x, z, &lon2, &lat2);
      EXPECT_NEAR(lon2, lon, 2e-5f);
      EXPECT_NEAR(lat2, lat, 2e-5f);
      t().geo_to_world(lon, lat, &x, &z);
      t().world_to_geo(x, z, &lon2, &lat2);
      EXPECT_NEAR(lon2, lon, 2e-5f);
      EXPECT_NEAR(lat2, lat, 2e-5f);
      // World = grid less the origin.
      float gx = 0, gz = 0;
      t().geo_to_grid(lon, lat, &gx, &gz);
      t().geo_to_world(lon, lat, &x, &z);
      EXPECT_FLOAT_EQ(x, gx - 5000);
      EXPECT_FLOAT_EQ(z, gz + 3000);
    }
  }
}

// The plain fixture sets no box here. Both pairs then use one scale on both axes, without
// narrowing by latitude.
TEST_F(terrain_test, WithoutAGridADegreeIs111120Metres) {
  float lon = 0, lat = 0, x = 0, z = 0;
  t().world_to_geo(0, 0, &lon, &lat);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
  // The paired methods share a signature, so one loop holds both to the same results.
  for (auto to_geo : {&terrain::grid_to_geo, &terrain::grid_to_geo_linear}) {
    (t().*to_geo)(111120, -222240, &lon, &lat);
    EXPECT_FLOAT_EQ(lon, 1);
    EXPECT_FLOAT_EQ(lat, -2);
  }
  for (auto to_grid : {&terrain::geo_to_grid, &terrain::geo_to_grid_linear}) {
    (t().*to_grid)(1, -2, &x, &z);
    EXPECT_FLOAT_EQ(x, 111120);
    EXPECT_FLOAT_EQ(z, -222240);
  }
  // World (0, 0) is now grid (111120, 55560), hence 1 east and 0.5 north.
  g_scene_proxie.origin_x = 111120;
  g_scene_proxie.origin_z = 55560;
  t().world_to_geo(0, 0, &lon, &lat);
  EXPECT_FLOAT_EQ(lon, 1);
  EXPECT_FLOAT_EQ(lat, 0.5f);
  t().geo_to_world(1, 0.5f, &x, &z);
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_FLOAT_EQ(z, 0);
}

}  // namespace
