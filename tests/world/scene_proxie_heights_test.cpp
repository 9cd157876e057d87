/*
 * Compares the answers of the global g_scene_proxie about heights, visibility, wind, lift, waves,
 * dense detail and geographic position with numbers worked out by hand. Most cases run on the
 * WorldQueries fixture, which saves links and values, empties the world and puts them back,
 * because the object outlives each case. A case sets fog, wind or origin, or hangs a lambda on a
 * query link, and then asks. Points and returned heights are relative to origin_y, while the water
 * level, fog top and cloud base are absolute.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "scene_graph/camera.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// The empty world with still water at 0; the world's links and values the cases change are put
// back afterwards.
class WorldQueries : public scene_graph_test {
 protected:
  void SetUp() override {
    scene_graph_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // The braces fill saved_world in the order of its members, and TearDown reads app and values
    // by index, so values[6] must stay wind_beta. A new entry needs the array size, this list and
    // TearDown changed together.
    saved_ = {w.terrain_query, w.water_query, w.height_normal_query, w.shift_scene,
              {g_app.refraction_pass, g_app.above_water_light, g_app.use_buffet},
              {w.fog_air, w.fog_sea, w.fog_max, w.fog_alt, w.water_level, w.outside_depth, w.wind_beta, w.buffet_drift_x,
               w.buffet_drift_z, w.cloud_base, w.wave_cell_size}};
    w.terrain_query = nullptr;  // the empty world
    w.water_query = nullptr;
    w.height_normal_query = nullptr;
    w.water_level = 0;
    w.outside_depth = -100;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    const saved_world& s = saved_;
    w.terrain_query = s.terrain_query;
    w.water_query = s.water_query;
    w.height_normal_query = s.height_normal_query;
    w.shift_scene = s.shift_scene;
    g_app.refraction_pass = s.app[0];
    g_app.above_water_light = s.app[1];
    g_app.use_buffet = s.app[2];
    w.fog_air = s.values[0];
    w.fog_sea = s.values[1];
    w.fog_max = s.values[2];
    w.fog_alt = s.values[3];
    w.water_level = s.values[4];
    w.outside_depth = s.values[5];
    // The direction goes back through set_wind rather than by assignment because wind_x and wind_z
    // are derived from it and would otherwise keep the case's direction.
    w.set_wind(w.wind_speed, s.values[6]);
    w.buffet_drift_x = s.values[7];
    w.buffet_drift_z = s.values[8];
    w.cloud_base = s.values[9];
    w.wave_cell_size = s.values[10];
    scene_graph_test::TearDown();
  }

 private:
  // The links are saved as whole functions because cases replace them with lambdas that capture
  // their locals by reference. Those locals are gone once the case ends, so TearDown has to put
  // the old links back before anything calls them again.
  struct saved_world {
    std::function<float(float, float)> terrain_query, water_query;
    std::function<void(float, float, float*, vec3*)> height_normal_query;
    std::function<void(float, float, float)> shift_scene;
    std::array<bool, 3> app;
    std::array<float, 11> values;
  };
  saved_world saved_;
};

// With the origin raised to 30, the bottom at -100 is reported as -130 and the water at 0 as -30.
// The output starts at 1, so a query that wrote nothing would fail. Without objects or decks the
// last two queries return false and leave ground at its 7.
TEST_F(WorldQueries, EmptyWorldIsSeaOverTheOutsideDepth) {
  scene_proxie& w = g_scene_proxie;
  w.origin_y = 30;
  float h = 1;
  w.terrain_height(5, 5, h);
  EXPECT_FLOAT_EQ(h, w.outside_depth - 30);
  w.water_height(5, 5, h);
  EXPECT_FLOAT_EQ(h, w.water_level - 30);
  float ground = 7;
  EXPECT_FALSE(w.object_height_at(0, 0, ground, nullptr));
  EXPECT_FALSE(w.find_deck_under(0, 0, ground, 0));
  EXPECT_FLOAT_EQ(ground, 7);
}

// The answer across the surface is the water visibility times d / k, where d is the height
// difference and k the part of it under water. From 10 to -10 that is 50 * 20 / 10 = 100.
TEST_F(WorldQueries, VisibilityThroughAirAndWater) {
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 10000;
  w.fog_sea = 50;
  g_app.refraction_pass = true;
  place_view({0, 10, 0});
  EXPECT_FLOAT_EQ(w.visibility_at_height(5), 10000);
  EXPECT_FLOAT_EQ(w.visibility_at_height(-10), 100);  // half the sight line under water
  // Here d is 10000 and k is 9990, so 50 * 10000 / 9990 = 50.05: a nearly all-water line comes
  // close to the plain 50.
  EXPECT_NEAR(w.visibility_at_height(-9990), 50.05f, 1e-3);
  place_view({0, -10, 0});
  EXPECT_FLOAT_EQ(w.visibility_at_height(-20), 50);
}

using WindAndVisibility = WorldQueries;

// Expected values follow the denser medium's visibility times d / k, with k at least 1 and the
// clear-air value as the upper limit at the fog top. From 300 to 50, d is 250 and k is 50, which
// would give 50000, so the limit of 40000 holds. From 101 to 0 it is 10000 * 101 / 100 = 10100.
struct visibility_case {
  const char* name;
  bool refraction_pass, view_above_water;
  float camera_y, point_y;
  float expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the raw bytes of the struct. It has to stay in the namespace of the type.
void PrintTo(const visibility_case& c, std::ostream* os) { *os << c.name; }

class WindAndVisibilityBoundary : public WorldQueries, public ::testing::WithParamInterface<visibility_case> {};

// Water at 0 (air 10000, water 50); fog top at 100 (clear 40000, air 10000).
TEST_P(WindAndVisibilityBoundary, ViewDistanceAcrossTheBoundary) {
  const visibility_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 10000;
  w.fog_sea = 50;
  w.fog_max = 40000;
  w.fog_alt = 100;
  g_app.refraction_pass = c.refraction_pass;
  g_app.above_water_light = c.view_above_water;
  place_view({0, c.camera_y, 0});
  EXPECT_NEAR(w.visibility_at_height(c.point_y), c.expected, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    World, WindAndVisibilityBoundary,
    ::testing::Values(visibility_case{"BothUnderWater", false, false, -5, -20, 50},
                      // d 12, k 10: the water share of 12 m is 10 m.
                      visibility_case{"RefractionCrossing", true, true, 2, -10, 60},
                      visibility_case{"BothBelowTheFogTop", false, true, 20, 50, 10000},
                      visibility_case{"BothAboveTheFogTop", false, true, 200, 300, 40000},
                      visibility_case{"CrossingTheFogTop", false, true, 300, 50, 40000},
                      visibility_case{"CrossingTheFogTopNearly", false, true, 101, 0, 10000 * 101.0f / 100},
                      // d 0.5 and k at least 1.
                      visibility_case{"CameraOnTheFogTop", false, true, 100, 99.5f, 5000},
                      visibility_case{"CameraOnTheWater", true, true, 0, -0.5f, 25},
                      visibility_case{"PointNotANumber", false, true, 20, std::nanf(""), 40000}),
    [](const auto& info) { return std::string(info.param.name); });

// The height of 100 becomes -50 relative to the origin, so a point at -10 is still in clear air.
// At -60, d is 60 and k is 10, giving 10000 * 60 / 10 = 60000. The clear value is raised to
// 1000000 so that its limit does not cut this result.
TEST_F(WindAndVisibility, FogBoundaryFollowsTheOrigin) {
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 10000;
  w.fog_max = 1000000;
  w.fog_alt = 100;
  w.origin_y = 150;  // the fog top is 50 m below the rendered origin
  g_app.refraction_pass = false;
  g_app.above_water_light = true;
  place_view({0, 0, 0});
  EXPECT_FLOAT_EQ(w.visibility_at_height(-10), 1000000);
  EXPECT_FLOAT_EQ(w.visibility_at_height(-60), 60000);  // 10 m of the 60 m in the fog
}

struct set_wind_case {
  const char* name;
  float beta, kept;
};
void PrintTo(const set_wind_case& c, std::ostream* os) { *os << c.name; }

// This suite uses no WorldQueries fixture, so nothing is saved or restored around it.
class WindAndVisibilitySetWind : public ::testing::TestWithParam<set_wind_case> {};

// The stored direction lies from 0 up to but not including a full turn, whatever the number of
// turns given: -20 needs four added and becomes about 5.13. The components are speed times sine
// for x and cosine for z, so 0 blows towards +z and pi / 2 towards +x.
TEST_P(WindAndVisibilitySetWind, WrapsIntoOneTurn) {
  const set_wind_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.set_wind(4, c.beta);
  EXPECT_NEAR(w.wind_beta.load(), c.kept, 1e-5f);
  EXPECT_NEAR(w.wind_x, 4 * std::sin(c.kept), 1e-4f);
  EXPECT_NEAR(w.wind_z, 4 * std::cos(c.kept), 1e-4f);
  // Leaves a definite wind of 5 towards +z behind, since no TearDown does it here.
  w.set_wind(5, 0);
}

INSTANTIATE_TEST_SUITE_P(World, WindAndVisibilitySetWind,
                         ::testing::Values(set_wind_case{"MinusOne", -1, 2 * pi - 1}, set_wind_case{"Seven", 7, 7 - 2 * pi},
                                           set_wind_case{"ThirteenLosesTwoTurns", 13, 13 - 4 * pi},
                                           set_wind_case{"FourTurnsBack", -20, -20 + 8 * pi},
                                           set_wind_case{"AFullTurnIsNone", 2 * pi, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A slope facing west and rising to the east (normal (-0.6, 0.8, 0)), wind blowing east at 10.
struct lift_case {
  const char* name;
  float ground, origin_y, point_y;
  float share;  // of the plain lift of 6 m/s
};
void PrintTo(const lift_case& c, std::ostream* os) { *os << c.name; }

class WindAndVisibilityLift : public WorldQueries, public ::testing::WithParamInterface<lift_case> {};

// The plain lift is the wind against the slope: 10 * 0.6 = 6. Over ground at 200 a point at an
// absolute 400 gets half of it, and a point not above the ground gets all of it. Moving the origin
// to 300 turns that 400 into a point_y of 100 and must not change the share.
TEST_P(WindAndVisibilityLift, LiftFadesOverHighGround) {
  const lift_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.origin_y = c.origin_y;
  const float ground = c.ground;
  w.height_normal_query = [&](float, float, float* h, vec3* n) {
    *h = ground - w.origin_y;
    *n = {-0.6f, 0.8f, 0};
  };
  w.set_wind(10, pi / 2);
  float lift = 0;
  w.slope_wind_at(0, c.point_y, 0, lift);
  EXPECT_NEAR(lift, 6 * c.share, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(World, WindAndVisibilityLift,
                         ::testing::Values(lift_case{"LowGroundPlain", 10, 0, 500, 1},
                                           lift_case{"HighGroundHalfAtTwiceItsHeight", 200, 0, 400, 0.5f},
                                           lift_case{"HighGroundHalfWithTheOriginMoved", 200, 300, 100, 0.5f},
                                           lift_case{"OnHighGroundFull", 200, 0, 150, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero wind speed leaves the gust alone in the result. The grid is offset by the drift, so x = 12
// is its zero line: 0.25 and 100.25 cells from there agree, and so do 3 cells to either side.
TEST_F(WindAndVisibility, GustsRepeatEvery100CellsAndAreMirrored) {
  scene_proxie& w = g_scene_proxie;
  g_app.use_buffet = true;
  w.set_wind(0, 0);
  w.buffet_drift_x = 12;
  w.buffet_drift_z = -7;
  const float cell = w.buffet_cell_size;
  vec3 a, b;
  const float z = 1.3f * cell;
  w.wind_at(a, 12 + 0.25f * cell, 0, z);
  w.wind_at(b, 12 + 100.25f * cell, 0, z);
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
  w.wind_at(a, 12 + 3 * cell, 0, z);
  w.wind_at(b, 12 - 3 * cell, 0, z);
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.z, b.z);
  // On a grid point the gust is the table's vector, scaled.
  w.wind_at(a, 12 + 3 * cell, 0, -7 + 4 * cell);
  // Taking off the drift leaves exactly 3 and 4 cells, so no neighbouring grid point is blended
  // in. The horizontal components share buffet_scale_x, while the vertical one has buffet_scale_y.
  const vec3 g = w.buffet_vectors[3][4];
  EXPECT_NEAR(a.x, w.buffet_scale_x * g.x, 1e-5f);
  EXPECT_NEAR(a.y, w.buffet_scale_y * g.y, 1e-5f);
  EXPECT_NEAR(a.z, w.buffet_scale_x * g.z, 1e-5f);
}

// Where gusts are ruled out the steady wind must remain, here 8 towards +x, rather than zero or a
// NaN.
TEST_F(WindAndVisibility, NoGustsHighAboveTheCloudBaseNorForABrokenPoint) {
  scene_proxie& w = g_scene_proxie;
  g_app.use_buffet = true;
  w.set_wind(8, pi / 2);
  w.cloud_base = 1000;
  w.origin_y = 500;
  vec3 v;
  w.wind_at(v, 3.3f, 1500.5f, 7.1f);  // absolute 2000.5 m
  EXPECT_NEAR(v.x, 8, 1e-4f);
  EXPECT_FLOAT_EQ(v.y, 0);
  EXPECT_NEAR(v.z, 0, 1e-4f);
  const float nan = std::nanf("");
  // The first and last points are at an absolute 500 m, below the cloud base, so it is the
  // non-finite coordinate and not the height that stops the gust.
  const vec3 broken[] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, INFINITY}};
  for (const vec3& p : broken) {
    w.wind_at(v, p.x, p.y, p.z);
    EXPECT_NEAR(v.x, 8, 1e-4f);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_NEAR(v.z, 0, 1e-4f);
  }
  w.origin_y = 0;
}

// The surge is limited to depths between 0 and one cell of 4 m, both ends giving 0. The two
// non-zero checks are both 1 m under the surface, so crest and trough give the same size with
// opposite signs.
TEST_F(WindAndVisibility, WaveSurgeOnlyJustUnderTheSurface) {
  scene_proxie& w = g_scene_proxie;
  // The fixture does not save waves_on, so the case keeps it and puts it back at the end.
  const bool waves = w.waves_on;
  w.waves_on = true;
  w.wave_cell_size = 4;
  float surface = 1;  // a crest 1 m above the still water at 0
  w.water_query = [&](float, float) { return surface; };
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, 2, 0), 0);    // above
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, 1, 0), 0);    // at the surface
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, -3, 0), 0);   // a cell deep
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, 0, 0), -std::sqrt(3.0f));
  surface = -1;  // a trough
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, -2, 0), std::sqrt(3.0f));
  w.waves_on = false;
  EXPECT_FLOAT_EQ(w.wave_surge_at(0, -2, 0), 0);
  w.waves_on = waves;
}

// The limit is set to 100. A camera at 150 still gets dense detail when the vehicle's ground and
// water are 20 and 0, but water at 120 rules it out although the ground stays at 20.
struct dense_case {
  const char* name;
  float clearance;
  bool vehicle;
  float ground, water;
  bool expected;
};
void PrintTo(const dense_case& c, std::ostream* os) { *os << c.name; }

class WindAndVisibilityDense : public WorldQueries, public ::testing::WithParamInterface<dense_case> {};

TEST_P(WindAndVisibilityDense, DenseDetailNearTheSurface) {
  const dense_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  // These three are outside the fixture's saved values, hence the local copies. The checks in
  // between must not return early, or the changed link would stay in the global object.
  const float clearance = w.camera_height_above_surface, dense = w.dense_alt;
  const auto program_link = w.current_vehicle_surface;
  w.dense_alt = 100;
  w.camera_height_above_surface = c.clearance;
  w.current_vehicle_surface = nullptr;
  if (c.vehicle)
    w.current_vehicle_surface = [&](float& ground, float& water) {
      ground = c.ground;
      water = c.water;
      return true;
    };
  EXPECT_EQ(w.within_dense_altitude(), c.expected);
  w.current_vehicle_surface = program_link;
  w.camera_height_above_surface = clearance;
  w.dense_alt = dense;
}

INSTANTIATE_TEST_SUITE_P(World, WindAndVisibilityDense,
                         ::testing::Values(dense_case{"LowCamera", 50, false, 0, 0, true},
                                           dense_case{"HighFreeCamera", 150, false, 0, 0, false},
                                           dense_case{"HighCameraVehicleOverLowGround", 150, true, 20, 0, true},
                                           dense_case{"HighCameraVehicleOverHighWater", 150, true, 20, 120, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The degrees come from the absolute position: with origin_x at 111120, a local x of 0 is already
// 1 degree east.
struct geo_case {
  const char* name;
  float origin_x, origin_z, x, z, east, north;
};
void PrintTo(const geo_case& c, std::ostream* os) { *os << c.name; }

class WindAndVisibilityGeo : public WorldQueries, public ::testing::WithParamInterface<geo_case> {};

// Without an elevation grid a degree is 111120 m.
TEST_P(WindAndVisibilityGeo, GeographicPairsWithoutAGrid) {
  const geo_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.origin_x = c.origin_x;
  w.origin_z = c.origin_z;
  float east, north, x, z;
  w.world_to_geo(east, north, c.x, c.z);
  EXPECT_NEAR(east, c.east, 1e-4f);
  EXPECT_NEAR(north, c.north, 1e-4f);
  w.geo_to_world(c.east, c.north, x, z);
  EXPECT_NEAR(x, c.x, 0.05f);
  EXPECT_NEAR(z, c.z, 0.05f);
  // Unlike world_to_geo, this takes absolute coordinates, so the origin is added before the call.
  w.grid_to_geo(east, north, c.x + c.origin_x, c.z + c.origin_z);
  EXPECT_NEAR(east, c.east, 1e-4f);
  w.origin_x = w.origin_z = 0;
}

INSTANTIATE_TEST_SUITE_P(World, WindAndVisibilityGeo,
                         ::testing::Values(geo_case{"AtTheOrigin", 0, 0, 111120, -55560, 1, -0.5f},
                                           geo_case{"OriginMoved", 111120, 0, 0, 11112, 1, 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The normal starts as zero, so the upward one must have been written by the query and not left
// over.
TEST_F(WindAndVisibility, FlatNormalAndNoTexturesUntilTheTerrainAnswers) {
  scene_proxie& w = g_scene_proxie;
  vec3 n{0, 0, 0};
  w.terrain_normal(3, 4, n);
  EXPECT_TRUE(near3(n, {0, 1, 0}));
  EXPECT_FALSE(w.texture_near_camera(~0u, 1000));
  float h = 0;
  w.height_on_textures(1, 2, 1, h, 5);
  EXPECT_FLOAT_EQ(h, w.outside_depth - w.origin_y);
}

// Objects keep their absolute place when the origin moves, so their local coordinates change by
// the opposite amount: +1000 for the origin is -1000 for the scene.
TEST_F(WorldQueries, MovingTheOriginShiftsTheSceneTheOtherWay) {
  scene_proxie& w = g_scene_proxie;
  vec3 moved{0, 0, 0};
  w.shift_scene = [&](float dx, float dy, float dz) { moved = {dx, dy, dz}; };
  w.move_origin(1000, 0, -2000);
  EXPECT_FLOAT_EQ(w.origin_x, 1000);
  EXPECT_FLOAT_EQ(w.origin_z, -2000);
  EXPECT_TRUE(near3(moved, {-1000, 0, 2000}));
}

// Outputs start at 1 to show that a missing camera or a null frame writes zeros. The position is
// in the camera's own axes: turned by pi, it has the bell 20 m behind it, at z = -20.
TEST_F(WorldQueries, MotionRelativeToTheMainCamera) {
  scene_proxie& w = g_scene_proxie;
  frame bell;
  bell.set_position(0, 0, 20);
  vec3 p{1, 1, 1}, v{1, 1, 1};
  frame* program_camera = w.main_camera;  // the program's scene has one
  w.main_camera = nullptr;
  w.camera_relative_motion(&bell, p, v);  // no camera
  EXPECT_TRUE(near3(p, {0, 0, 0}));
  {
    camera cam;
    w.main_camera = &cam;
    cam.set_orientation(pi, 0, 0);  // facing south
    w.camera_relative_motion(&bell, p, v);
    EXPECT_TRUE(near3(p, {0, 0, -20}));
    w.camera_relative_motion(nullptr, p, v);
    EXPECT_TRUE(near3(v, {0, 0, 0}));
  }
  // The test camera lived only in the block above, so the link must leave it before anything reads
  // main_camera again.
  w.main_camera = program_camera;
}

}  // namespace
