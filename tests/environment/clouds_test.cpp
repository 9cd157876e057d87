// The clouds: the cover law, the puff field around the camera, the sheet and their drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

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

// ---- outlines of the puff pictures

// A level of w x h texels, all clear but those listed (x, y, alpha).
alpha_level level_of(int w, int h, std::initializer_list<std::array<int, 3>> texels) {
  alpha_level a{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
  for (const auto& t : texels) a.alpha[static_cast<std::size_t>(t[1]) * w + t[0]] = static_cast<std::uint8_t>(t[2]);
  return a;
}

// Inside the convex polygon (either turn), its edges included, to a hair.
bool inside(const std::vector<vec2>& poly, vec2 p) {
  bool left = true, right = true;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    left = left && c >= -1e-6f;
    right = right && c <= 1e-6f;
  }
  return poly.size() >= 3 && (left || right);
}

double area(const std::vector<vec2>& poly) {
  double sum = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(sum) / 2;
}

bool whole(const std::vector<vec2>& poly) { return std::fabs(area(poly) - 1.0) < 1e-6; }

// Every point where a bilinear read of the level (wrapping) gives a non-zero alpha, sampled
// densely, and every point within `margin` level-0 texels of one, lies inside.
void expect_holds_every_read(const std::vector<vec2>& poly, const alpha_level& a, double margin, int level0_width,
                             int level0_height) {
  constexpr int steps = 256;
  for (int j = 0; j <= steps; ++j)
    for (int i = 0; i <= steps; ++i) {
      const double u = static_cast<double>(i) / steps, v = static_cast<double>(j) / steps;
      const double x = u * a.width - 0.5, y = v * a.height - 0.5;
      const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
      bool shows = false;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const double wx = dx ? x - x0 : 1 - (x - x0), wy = dy ? y - y0 : 1 - (y - y0);
          const int tx = ((x0 + dx) % a.width + a.width) % a.width, ty = ((y0 + dy) % a.height + a.height) % a.height;
          shows = shows || (wx * wy > 0 && a.alpha[static_cast<std::size_t>(ty) * a.width + tx] != 0);
        }
      if (!shows) continue;
      const double mu = margin / level0_width, mv = margin / level0_height;
      for (double su : {-mu, 0.0, mu})
        for (double sv : {-mv, 0.0, mv}) {
          const vec2 p{static_cast<float>(std::clamp(u + su, 0.0, 1.0)),
                       static_cast<float>(std::clamp(v + sv, 0.0, 1.0))};
          ASSERT_TRUE(inside(poly, p)) << "a read at " << u << ", " << v << " shows alpha";
        }
    }
}

TEST_F(Clouds, PuffOutlineHoldsEveryReadThatShowsAndLittleElse) {
  // A 32 x 16 picture with a heap in the middle, and its 16 x 8 level below.
  alpha_level top = level_of(32, 16, {});
  for (int y = 5; y < 12; ++y)
    for (int x = 16 - (y - 3); x < 16 + (y - 3); ++x) top.alpha[static_cast<std::size_t>(y) * 32 + x] = 200;
  const alpha_level next = level_of(16, 8, {{6, 3, 90}, {9, 3, 90}, {7, 5, 120}, {8, 5, 120}});
  const std::vector<alpha_level> levels{top, next};
  for (double margin : {0.0, 0.5, 2.0}) {
    const std::vector<vec2> fine = puff_outline(levels, 0, margin);
    expect_holds_every_read(fine, top, margin, 32, 16);
    const std::vector<vec2> both = puff_outline(levels, 1, margin);
    expect_holds_every_read(both, top, margin, 32, 16);
    expect_holds_every_read(both, next, margin, 32, 16);
    EXPECT_LE(fine.size(), 16u) << "few sides: each is a triangle's set-up";
    EXPECT_LT(area(fine), 0.5) << "margin " << margin;
    EXPECT_LE(area(fine), area(both) + 1e-6);
  }
}

TEST_F(Clouds, PuffOutlineOfEdgeCases) {
  const alpha_level clear = level_of(8, 8, {});
  const alpha_level dot = level_of(4, 4, {{1, 1, 9}});
  EXPECT_TRUE(puff_outline({clear}, 0, 0).empty()) << "nothing shows";
  EXPECT_TRUE(puff_outline({clear, dot}, 0, 0).empty()) << "the coarse level is not read";
  EXPECT_FALSE(puff_outline({clear, dot}, 1, 0).empty());
  // A texel on the border is read from the other side too by a wrapping read.
  EXPECT_TRUE(whole(puff_outline({level_of(8, 8, {{0, 4, 1}})}, 0, 0)));
  EXPECT_TRUE(whole(puff_outline({level_of(8, 8, {{3, 7, 1}})}, 0, 0)));
  // A level shorter than its size says is taken for one that shows everywhere.
  alpha_level torn = level_of(8, 8, {{3, 3, 1}});
  torn.alpha.resize(10);
  EXPECT_TRUE(whole(puff_outline({torn}, 0, 0)));
  EXPECT_TRUE(whole(puff_outline({alpha_level{}}, 0, 0)));
  // A reach beyond the levels there are reads them all.
  const alpha_level one = level_of(8, 8, {{3, 3, 1}});
  EXPECT_NEAR(area(puff_outline({one}, 5, 0)), area(puff_outline({one}, 0, 0)), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Clouds, CloudDraw,
                         ::testing::Values(altitude_case{"Within", -3000, true, 1.0f},
                                           altitude_case{"HalfFaded", 2500, true, 0.5f},
                                           altitude_case{"OnlyTheSheet", 5001, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
