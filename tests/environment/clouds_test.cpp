// The clouds: the cover law, the puff field around the camera, the sheet and their drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <string>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "support/weather_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Clouds = weather_test;

struct cover_case {
  const char* name;
  float size, cover;
  int puffs, overcast;
};
void PrintTo(const cover_case& c, std::ostream* os) { *os << c.name; }

class CloudCover : public weather_test, public ::testing::WithParamInterface<cover_case> {};

TEST_P(CloudCover, PuffsAndSheetFollowTheCover) {
  const cover_case& c = GetParam();
  clouds k;
  k.init();
  k.build_puff_quad(c.size);
  k.set_cover(c.cover);
  EXPECT_EQ(k.puff_count, c.puffs);
  EXPECT_EQ(k.layer->overcast_level, c.overcast);
  EXPECT_FALSE(logged("clouds9.dds"));
}

INSTANTIATE_TEST_SUITE_P(
    Clouds, CloudCover,
    ::testing::Values(cover_case{"Full", 1000, 1, 2500, 8}, cover_case{"SmallPuffsClamped", 500, 1, 4096, 8},
                      cover_case{"None", 1000, 0, 0, 0}, cover_case{"BelowFirstSheet", 1000, 0.09f, 225, 0},
                      cover_case{"FirstSheet", 1000, 0.1f, 250, 1}, cover_case{"AboveOneClamped", 1000, 1.2f, 2500, 8},
                      cover_case{"ZeroSizeNoPuffs", 0, 1, 0, 8}, cover_case{"NegativeSizeNoPuffs", -10, 0.5f, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clouds, LoweringTheCoverKeepsTheHighestKeys) {
  clouds k;
  k.init();
  k.set_cover(0.5f);
  std::multiset<float> half;
  for (int i = 0; i < k.puff_count; ++i) half.insert(k.puffs[i].priority);
  k.frame_move();  // a distance sort in between
  k.set_cover(0.4f);
  ASSERT_EQ(k.puff_count, 1000);
  std::vector<float> all;
  for (const cloud_puff& p : k.puffs) all.push_back(p.priority);
  std::sort(all.rbegin(), all.rend());
  for (int i = 0; i < k.puff_count; ++i) {
    EXPECT_EQ(k.puffs[i].priority, all[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(half.count(k.puffs[i].priority));
  }
}

TEST_F(Clouds, AJumpOf30KmRecentresInOneFrame) {
  clouds k;
  k.init();
  k.set_cover(1);
  place_camera({30000, 0, 0}, {0, 0, 1});
  k.frame_move();
  EXPECT_FLOAT_EQ(k.field.m[3][0], 30000);
  for (int i = 0; i < k.puff_count; ++i) {
    EXPECT_LE(std::fabs(k.puffs[i].x), 25000.5f);
    EXPECT_LE(std::fabs(k.puffs[i].z), 25000.5f);
  }
}

TEST_F(Clouds, PuffsWrapOneStepPerAxisAndFrame) {
  clouds k;
  k.init();
  k.set_cover(1);
  k.puffs[0].x = 20000;
  place_camera({-10000, 0, 0}, {0, 0, 1});  // within the radius: no recentring
  k.frame_move();
  EXPECT_FLOAT_EQ(k.field.m[3][0], 0);
  // Every puff in use now lies within the square around the camera.
  for (int i = 0; i < k.puff_count; ++i) {
    EXPECT_LE(k.puffs[i].x, -10000 + 25000.5f);
    EXPECT_GE(k.puffs[i].x, -10000 - 25000.5f);
  }
}

TEST_F(Clouds, FarPuffsSinkWithTheEarthsCurve) {
  clouds k;
  k.init();
  k.set_cover(1);
  k.puffs[0].x = 20000, k.puffs[0].z = 0;
  g_scene_proxie.cloud_base = 0;
  k.build_puff_quad(0.0001f);
  place_camera({0, 0, 0}, {0, 0, 1});
  k.frame_move();
  int far = -1;
  for (int i = 0; i < k.puff_count; ++i)
    if (k.puffs[i].x == 20000 && k.puffs[i].z == 0) far = i;
  ASSERT_GE(far, 0);
  EXPECT_NEAR(k.puffs[far].distance, 20000, 1);
  EXPECT_NEAR(k.puffs[far].y, -31.4f, 0.6f);
}

TEST_F(Clouds, DistanceSortEvery200Ms) {
  clouds k;
  k.init();
  k.set_cover(1);
  scene_proxie& w = g_scene_proxie;
  w.now_ms = 1000;
  k.frame_move();
  EXPECT_EQ(k.next_sort_ms, 1200);
  for (int i = 1; i < k.puff_count; ++i) EXPECT_GE(k.puffs[i - 1].distance, k.puffs[i].distance);
  // Moved, but not yet time to sort again.
  place_camera({5000, 0, 0}, {0, 0, 1});
  w.now_ms = 1200;
  k.frame_move();
  bool sorted = true;
  for (int i = 1; i < k.puff_count; ++i) sorted &= k.puffs[i - 1].distance >= k.puffs[i].distance;
  EXPECT_FALSE(sorted);
  w.now_ms = 1201;
  k.frame_move();
  EXPECT_EQ(k.next_sort_ms, 1401);
  for (int i = 1; i < k.puff_count; ++i) EXPECT_GE(k.puffs[i - 1].distance, k.puffs[i].distance);
}

TEST_F(Clouds, DriftWithTheWindExceptInPause) {
  clouds k;
  k.init();
  k.set_cover(1);
  scene_proxie& w = g_scene_proxie;
  w.set_wind(10, 0);  // towards +z
  w.sim_seconds = 2;
  k.frame_move();
  EXPECT_NEAR(k.field.m[3][2], 20, 1e-3f);
  EXPECT_NEAR(k.layer->matrix.m[3][2], 20, 1e-3f);
  EXPECT_FLOAT_EQ(k.field.m[3][1], w.cloud_base + 500);
  EXPECT_FLOAT_EQ(k.layer->matrix.m[3][1], w.cloud_base);
  g_app.paused = true;
  k.frame_move();
  EXPECT_NEAR(k.field.m[3][2], 20, 1e-3f);
  EXPECT_NEAR(k.layer->matrix.m[3][2], 20, 1e-3f);
}

TEST_F(Clouds, SheetScrollsByAWholeCellAndKeepsItsPicture) {
  clouds k;
  k.init();
  cloud_layer& l = *k.layer;
  ASSERT_EQ(l.vertex_count, 2166);
  const auto* v = reinterpret_cast<const cloud_layer_vertex*>(l.vertex_buffer->data());
  const float u0 = v[0].u;
  EXPECT_FLOAT_EQ(v[0].x, -9 * 40000.0f);
  EXPECT_EQ(v[0].color >> 24, 0u);  // 255 - 3 x 162 is below 0
  l.matrix.m[3][0] = 40001;
  l.frame_move();
  EXPECT_FLOAT_EQ(l.matrix.m[3][0], 1);
  EXPECT_FLOAT_EQ(v[0].u, u0 - 1);
}

struct altitude_case {
  const char* name;
  float above;  // metres above cloud base + 2 x puff size
  bool puffs;
  float alpha;
};
void PrintTo(const altitude_case& c, std::ostream* os) { *os << c.name; }

class CloudDraw : public weather_test, public ::testing::WithParamInterface<altitude_case> {};

// The device looks from the origin along the camera's view `view` with a 16:9 perspective.
void look(const mat4& view) {
  g_app.device->set_transform(gfx::ts::view, view);
  g_app.device->set_transform(gfx::ts::projection, mat4::perspective_fov_lh(1.0f, 16.0f / 9.0f, 1, 200000));
}

TEST_P(CloudDraw, PuffsFadeOutAboveTheClouds) {
  const altitude_case& c = GetParam();
  clouds k;
  k.init();
  k.set_cover(1);
  k.frame_move();
  scene_proxie& w = g_scene_proxie;
  w.camera_altitude = w.cloud_base + 2 * k.puff_size + c.above;
  look(mat4::rotation_x(0.6f));  // looking up into the field
  clear_log();
  k.render();
  const auto puffs = lines("draw_primitive_from_memory 4 2 32");
  EXPECT_EQ(!puffs.empty(), c.puffs);
  if (c.puffs) {
    EXPECT_NEAR(g_app.device->get_material().diffuse.a, c.alpha, 1e-4f);
  }
  if (!c.puffs) return;  // above the puffs nothing but the sheet touches the device
  EXPECT_EQ(g_app.device->render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(g_app.device->render_state(gfx::rs::fog_density), std::bit_cast<std::uint32_t>(2.3f / g_app.visibility));
}

// A puff wholly outside the view is not drawn: ahead and behind share none, looking down at the
// sea shows none, and looking up shows puffs in every direction.
TEST_F(Clouds, PuffsOutsideTheViewAreLeftOut) {
  clouds k;
  k.init();
  k.set_cover(1);
  k.frame_move();
  g_scene_proxie.camera_altitude = 0;
  auto drawn = [&](const mat4& view) {
    look(view);
    clear_log();
    k.render();
    return lines("draw_primitive_from_memory 4 2 32").size();
  };
  int in_range = 0;
  for (int i = 0; i < k.puff_count; ++i) in_range += k.puffs[i].distance < 1.8f * k.radius;
  const std::size_t ahead = drawn(mat4::identity()), behind = drawn(mat4::rotation_y(3.14159265f));
  EXPECT_GT(ahead, 0u);
  EXPECT_GT(behind, 0u);
  EXPECT_LT(ahead + behind, static_cast<std::size_t>(in_range)) << "the sides are out of both views";
  EXPECT_EQ(drawn(mat4::rotation_x(-1.5f)), 0u) << "looking down";
  // Straight up with a wide view: every puff but the far ones near the horizon.
  g_app.device->set_transform(gfx::ts::view, mat4::rotation_x(1.5707963f));
  g_app.device->set_transform(gfx::ts::projection, mat4::perspective_fov_lh(3.0f, 1, 1, 200000));
  clear_log();
  k.render();
  EXPECT_GT(lines("draw_primitive_from_memory 4 2 32").size(), static_cast<std::size_t>(in_range) / 2);
}

INSTANTIATE_TEST_SUITE_P(Clouds, CloudDraw,
                         ::testing::Values(altitude_case{"Within", -3000, true, 1.0f},
                                           altitude_case{"HalfFaded", 2500, true, 0.5f},
                                           altitude_case{"OnlyTheSheet", 5001, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
