// The earth globe: the cap's size, scale and grid, the ring, the lazy pictures and the rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "environment/earth.h"
#include "support/weather_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Earth = weather_test;

struct cap_case {
  const char* name;
  float altitude, north;
  float horizon_km;
  // The grid has twice this many cells each way and two triangles a cell: 23 rings give 46 x 46 x
  // 2 = 4232.
  int rings;
  float scale;
  int triangles;  // -1: not checked
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const cap_case& c, std::ostream* os) { *os << c.name; }

class EarthCap : public weather_test, public ::testing::WithParamInterface<cap_case> {};

TEST_P(EarthCap, SizeScaleAndGrid) {
  const cap_case& c = GetParam();
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = c.altitude;
  w.camera_north = c.north;
  w.camera_east = 10;
  // 457,200 m. The expected scales work out as half of this over the horizon distance: 457.2 /
  // 440.8 / 2 is about 0.52, and 457.2 / 1133 / 2 about 0.20.
  w.far_distance = 30.0f * 15240.0f;
  e.build_cap();
  // The relative part matters for VeryHigh alone: at 1e11 m neighbouring floats are 8192 m apart,
  // so 0.2 km cannot be held, and the tolerance grows to about 100 km.
  EXPECT_NEAR(e.horizon_distance / 1000.0f, c.horizon_km, std::max(0.2f, 1e-6f * c.horizon_km));
  EXPECT_EQ(e.rings, c.rings);
  EXPECT_NEAR(e.scale, c.scale, 0.005f);
  EXPECT_FLOAT_EQ(e.scaled_radius, e.scale * e.radius);
  // 4608 is 48 x 48 x 2, the triangles of a grid with 24 rings.
  EXPECT_LE(e.cap_triangles, 4608);
  if (c.rings == 6) {
    EXPECT_NEAR(e.cap_angle, 1.5707963f, 1e-3f);  // nearly a half sphere
  }
  if (c.triangles >= 0) {
    EXPECT_EQ(e.cap_triangles, c.triangles);
  }
  // Every vertex lies on the shrunken sphere.
  const auto* v = reinterpret_cast<const globe_vertex*>(e.cap_buffer->data());
  // 97 is not a multiple of 3, so the samples move through all three corners of the triangles
  // instead of testing the same one each time.
  for (int i = 0; i < 3 * e.cap_triangles; i += 97)
    EXPECT_NEAR(std::sqrt(v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z), e.scaled_radius,
                e.scaled_radius * 1e-5f);
}

// BelowTheDatum expects the same values as SpaceAltitude: the sign of the altitude must not change
// the cap.
INSTANTIATE_TEST_SUITE_P(
    Earth, EarthCap,
    ::testing::Values(cap_case{"SpaceAltitude", 15240, 0, 440.8f, 23, 0.52f, 46 * 46 * 2},
                      cap_case{"HundredKm", 100000, 0, 1133, 23, 0.20f, -1},
                      cap_case{"BelowTheDatum", -15240, 0, 440.8f, 23, 0.52f, 46 * 46 * 2},
                      cap_case{"VeryHigh", 1.0e11f, 0, 100006366.5f, 6, 0.0f, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Earth, PastThePoleEveryLongitudeAndNoClampedPairs) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = 100000;
  w.camera_north = 85;
  e.build_cap();
  const int n = e.rings;
  const double dlat = e.cap_angle / n;
  const double lat_c = 85 / 57.29578;
  // Rows past the pole are clamped; pairs of two clamped rows make nothing.
  int inside = 0;
  // Counts the rows up to the pole. They make one pair fewer among themselves, but the last of
  // them also pairs with the first clamped row, so the number of row pairs that give triangles
  // equals `inside`.
  for (int i = 0; i <= 2 * n; ++i) inside += lat_c - n * dlat + i * dlat <= 1.5707963267948966 ? 1 : 0;
  EXPECT_EQ(e.cap_triangles, inside * 2 * n * 2);
  // The columns go once around: dlon = pi / N.
  const auto* v = reinterpret_cast<const globe_vertex*>(e.cap_buffer->data());
  // The start values lie outside the range of u, so the first vertex replaces both.
  float lo = 10, hi = -10;
  for (int i = 0; i < 3 * e.cap_triangles; ++i) lo = std::min(lo, v[i].u), hi = std::max(hi, v[i].u);
  EXPECT_NEAR(hi - lo, 1.0f, 1e-4f);
}

TEST_F(Earth, OnTheEquatorTheLongitudeStepFollowsTheExtremeLatitude) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = 15240;
  w.camera_north = 0;
  w.camera_east = 0;
  e.build_cap();
  const int n = e.rings;
  const double dlat = e.cap_angle / n;
  // The outermost row has the smallest cosine, so dividing by it gives the widest step any row
  // needs. The second term holds the n columns on either side to a quarter turn.
  const double dlon = std::min(dlat / std::cos(n * dlat), 1.5707963267948966 / n);
  const auto* v = reinterpret_cast<const globe_vertex*>(e.cap_buffer->data());
  // First triangle: (0, 0), (1, 0), (0, 1): its u step is one longitude step.
  EXPECT_NEAR((v[2].u - v[0].u) * 2 * 3.14159265, dlon, 1e-6);
  // Longitude 0 is at u = 0.5 and a full turn is 1 in u, so the first column, n steps to the west,
  // lies n * dlon / (2 pi) below the middle.
  EXPECT_NEAR(v[0].u, 0.5 - n * dlon / (2 * 3.14159265), 1e-6);
}

TEST_F(Earth, RingHas864VerticesInThreeRings) {
  earth e;
  e.create_buffers();
  EXPECT_EQ(e.ring_vertex_count, 864);
  const auto* v = reinterpret_cast<const ring_vertex*>(e.ring_buffer->data());
  EXPECT_NEAR(v[0].x, 0.99f, 1e-6f);
  EXPECT_NEAR(v[0].y, -0.01f, 1e-6f);
  EXPECT_EQ(v[0].color, 0xFFACD3EAu);
  EXPECT_NEAR(v[1].x, 1.01f, 1e-6f);
  EXPECT_EQ(v[1].color, 0xA02A5499u);
  // The second half of the buffer starts at 432 and reaches out to 1.05. Alpha, the top byte,
  // falls from FF at 0.99 through A0 at 1.01 to 00 here, so the ring's outer edge is fully
  // transparent.
  EXPECT_EQ(v[432 + 1].color, 0x00000080u);
  EXPECT_NEAR(v[432 + 1].x, 1.05f, 1e-6f);
}

TEST_F(Earth, PicturesLoadOnceAlsoWhenMissingUntilReleased) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.now_ms = 5000;
  e.frame_move();
  EXPECT_TRUE(e.textures_loaded);
  EXPECT_EQ(w.loading_text, "Loading Earth Puffs");  // the last of the eight
  // The text serves as the probe: once cleared, it stays empty unless a later frame loads the
  // pictures again.
  w.loading_text.clear();
  e.frame_move();
  EXPECT_TRUE(w.loading_text.empty());
  e.release_textures();
  EXPECT_FALSE(e.textures_loaded);
  e.frame_move();
  EXPECT_EQ(w.loading_text, "Loading Earth Puffs");
}

TEST_F(Earth, CapIsRebuiltAfterASecond) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  // Marks the pictures as loaded so that frame_move goes on to the cap without loading them.
  e.textures_loaded = true;
  w.now_ms = 5000;
  e.frame_move();
  EXPECT_EQ(e.last_rebuild_ms, 5000);
  // Exactly 1000 ms after the last rebuild is still too early; the next one comes at 1001 ms.
  w.now_ms = 6000;
  e.frame_move();
  EXPECT_EQ(e.last_rebuild_ms, 5000);
  w.now_ms = 6001;
  e.frame_move();
  EXPECT_EQ(e.last_rebuild_ms, 6001);
}

TEST_F(Earth, WithoutACapBufferNothingElseIsMade) {
  g_app.device.reset();
  earth e;
  e.create_buffers();
  EXPECT_EQ(e.cap_buffer, nullptr);
  EXPECT_EQ(e.ring_buffer, nullptr);
  EXPECT_EQ(e.ring_vertex_count, 0);
  g_scene_proxie.camera_altitude = 15240;
  e.build_cap();  // the scale values still follow
  EXPECT_EQ(e.rings, 23);
}

}  // namespace

namespace {

// Row vector times matrix, with the translation in the fourth row. There is no division by w, so
// it suits affine matrices such as globe_matrix.
vec3 apply(const mat4& m, const vec3& p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Degrees to the globe's own axes: the north pole is +z, the equator at longitude 0 is +y and at
// 90 east +x.
vec3 on_globe(float radius, float north, float east) {
  const float lat = north / 57.29578f, lon = east / 57.29578f;
  return {radius * std::sin(lon) * std::cos(lat), radius * std::cos(lon) * std::cos(lat), radius * std::sin(lat)};
}

TEST_F(Earth, TheViewersPointLiesBelowTheCameraWithNorthAhead) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = 20000;
  w.camera_north = 40, w.camera_east = 30;
  w.far_distance = 30.0f * 15240.0f;
  place_camera({100, 50, -200}, {0, 0, 1});
  e.build_cap();
  clear_log();
  e.render_globe();
  const vec3 below = apply(e.globe_matrix, on_globe(e.scaled_radius, 40, 30));
  EXPECT_NEAR(below.x, 100, 1.0f);
  EXPECT_NEAR(below.z, -200, 1.0f);
  // The camera's height in the scene is 50 while its altitude is 20000 m, so the surface must lie
  // the shrunken altitude below 50.
  EXPECT_NEAR(below.y, 50 - e.scale * 20000, 1.0f);
  // A little north is ahead (+z), a little east is to the right (+x).
  const vec3 north = apply(e.globe_matrix, on_globe(e.scaled_radius, 40.1f, 30)) - below;
  const vec3 east = apply(e.globe_matrix, on_globe(e.scaled_radius, 40, 30.1f)) - below;
  EXPECT_GT(north.z, 0);
  EXPECT_NEAR(north.x, 0, 0.01f * north.z);
  EXPECT_GT(east.x, 0);
  EXPECT_NEAR(east.z, 0, 0.01f * east.x);
  // The space after the name keeps draw_primitive_from_memory calls out of the count.
  EXPECT_EQ(lines("draw_primitive ").size(), 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::normalize_normals), 0u);
  EXPECT_EQ(g_app.device->get_vertex_shader(), nullptr);
}

TEST_F(Earth, RingSitsOnTheHorizonAndRestoresTheStates) {
  earth e;
  e.create_buffers();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = 15240;
  w.far_distance = 30.0f * 15240.0f;
  e.build_cap();
  clear_log();
  e.render_atmosphere();
  // The ring's mesh has a radius of about 1, so this scale is the radius of the horizon circle:
  // the shrunken globe's radius times the sine of the cap angle.
  EXPECT_NEAR(e.ring_matrix.m[0][0], e.scaled_radius * std::sin(e.cap_angle), 1.0f);
  EXPECT_NEAR(e.ring_matrix.m[1][1], 0.01f * e.scaled_radius, 1.0f);
  // The horizon's plane lies radius * cos(cap_angle) from the globe's centre and the viewer
  // centre_distance from it. The scaled difference is how far the ring sits below the eye, hence
  // the minus.
  EXPECT_NEAR(e.ring_matrix.m[3][1], -e.scale * (e.centre_distance - e.radius * std::cos(e.cap_angle)), 1.0f);
  // A triangle list from vertex 0: the 864 vertices make 288 triangles.
  EXPECT_EQ(lines("draw_primitive ").front(), "draw_primitive 4 0 288");
  EXPECT_EQ(g_app.device->render_state(gfx::rs::zenable), 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
}

}  // namespace
