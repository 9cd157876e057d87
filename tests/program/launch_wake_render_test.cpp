// The launch's wake on the bundled wavy sea, in the running program on the GL device: under way
// at full ahead, the vehicle's wakes reach the shore-and-wake picture (white behind the hull,
// nothing abeam), and seen from above the sea is lighter astern than abeam. No boat left a wake
// on a sea with waves: its wake nodes never reached that picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

constexpr int shore_wake_target = 12;

float luminance(std::uint32_t c) {
  return (0.3f * static_cast<float>(c >> 16 & 255) + 0.59f * static_cast<float>(c >> 8 & 255) +
          0.11f * static_cast<float>(c & 255)) / 255;
}

class LaunchWake : public plain_program {
 protected:
  // Of the squares of side 2 r + 1 around the points, in a picture of w x h: the mean of `value`
  // over their texels, and how many points fell in the picture.
  template <class Value>
  static float mean_over(const std::vector<std::uint32_t>& px, int w, int h, const std::vector<vec3>& points, int r,
                         Value value, int& placed) {
    double sum = 0;
    int count = 0;
    placed = 0;
    for (const vec3& p : points) {
      int x = 0, y = 0;
      if (!picture_pixel_of(p, w, h, x, y)) continue;
      ++placed;
      for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i, ++count)
          sum += value(px[static_cast<std::size_t>(j * w + i)]);
    }
    return count ? static_cast<float>(sum / count) : 0.0f;
  }

};

TEST_F(LaunchWake, UnderWayTheLaunchLeavesAWakeOnTheWavySea) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_STREQ(launch->name, "launch");
  ASSERT_NE(launch->wake_frame, nullptr) << "the wakes' node reaches the picture";
  // Full ahead with Shift+Up, 15 s to get under way; the free camera stays behind (F2 twice).
  shift_key(true);
  for (int i = 0; i < 10; ++i) key(vk::up);
  shift_key(false);
  key(vk::f1 + 1);
  key(vk::f1 + 1);
  step(15 * 20);
  ASSERT_TRUE(g_scene_proxie.waves_on) << "the bundled sea has waves";
  ASSERT_GT(launch->speed, 2) << "under way";

  // 60 m above the water 15 m astern of the boat, looking down along its heading.
  const frame& hull = *launch->mass_frame;
  const vec3 ahead = normalize(vec3{hull.get_forward().x, 0, hull.get_forward().z});
  const vec3 side{ahead.z, 0, -ahead.x};
  const float water = g_scene_proxie.water_level - g_scene_proxie.origin_y;
  const vec3 centre{hull.get_x(), water, hull.get_z()};
  const vec3 eye = centre - 15 * ahead + vec3{0, 60, 0};
  camera& c = g_scene.main_camera;
  c.set_position(eye.x, eye.y, eye.z);
  c.look_pitch = g_scene.mouse.view_pitch = -1.2f;
  c.look_heading = g_scene.mouse.view_heading = -std::atan2(ahead.x, ahead.z);
  const std::vector<std::uint32_t> view = draw();

  // The points on the water astern (3 to 12 m behind the stern, on its track) and abeam (12 m to
  // either side of the hull's middle).
  const float stern = 0.5f * launch->size;
  std::vector<vec3> astern, abeam;
  for (float d = 3; d <= 12; d += 3) astern.push_back(centre - (stern + d) * ahead);
  for (float s : {-1.0f, 1.0f})
    for (float d = -3; d <= 3; d += 3) abeam.push_back(centre + s * 12 * side + d * ahead);

  // The shore-and-wake picture: white behind the hull, nothing abeam.
  gfx::surface_ptr surface;
  std::vector<std::uint32_t> picture;
  const gfx::texture_ptr& target = g_scene_proxie.render_targets[shore_wake_target].texture;
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(target->surface_level(0, surface), gfx::ok);
  ASSERT_EQ(g_app.device->read_surface(surface, picture), gfx::ok);
  const int n = target->width();
  ASSERT_EQ(picture.size(), static_cast<std::size_t>(n) * static_cast<std::size_t>(n));

  auto white = [](std::uint32_t t) { return luminance(t) > 0.5f ? 1.0f : 0.0f; };
  int placed = 0;
  const float white_astern = mean_over(picture, n, n, astern, 6, white, placed);
  EXPECT_EQ(placed, static_cast<int>(astern.size()));
  const float white_abeam = mean_over(picture, n, n, abeam, 6, white, placed);
  EXPECT_EQ(placed, static_cast<int>(abeam.size()));
  EXPECT_GT(white_astern, 0.1f) << "white behind the hull";
  EXPECT_EQ(white_abeam, 0.0f);

  // Seen from above, the sea astern is lighter than abeam.
  const float light_astern = mean_over(view, W, H, astern, 3, luminance, placed);
  EXPECT_EQ(placed, static_cast<int>(astern.size()));
  const float light_abeam = mean_over(view, W, H, abeam, 3, luminance, placed);
  EXPECT_EQ(placed, static_cast<int>(abeam.size()));
  EXPECT_GT(light_astern, light_abeam + 0.015f) << light_astern << " astern, " << light_abeam << " abeam";
}

// The shore picture is drawn from each tile's shore band alone: the triangles lying wholly below
// the water less the wave height add nothing to it and hide nothing in it. Seen from the start
// aboard, with the island's shore in view, it equals the picture from the whole water lists.
TEST_F(LaunchWake, TheShoreBandsDrawTheShorePictureOfTheWholeWaterLists) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  draw();
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.render_shore_wake_texture);
  auto picture = [&] {
    w.render_shore_wake_texture();
    gfx::surface_ptr surface;
    std::vector<std::uint32_t> px;
    const gfx::texture_ptr& target = w.render_targets[shore_wake_target].texture;
    EXPECT_EQ(target->surface_level(0, surface), gfx::ok);
    EXPECT_EQ(g_app.device->read_surface(surface, px), gfx::ok);
    return px;
  };
  terrain& land = g_scene.terrain;
  ASSERT_LE(land.wave_height, 5) << "the bundled sea's waves stay within the band";
  const std::vector<std::uint32_t> banded = picture();
  int deep_left_out = 0;
  for (int k = 0; k < land.near_tiles_per_side * land.near_tiles_per_side; ++k) {
    terrain_tile& tile = land.near_tiles[k];
    deep_left_out += tile.shore_index_count < tile.water_index_count && tile.top_height >= w.water_level - land.wave_height;
    tile.shore_floor = 1e30f;  // no band: the whole list
  }
  const std::vector<std::uint32_t> whole = picture();
  for (int k = 0; k < land.near_tiles_per_side * land.near_tiles_per_side; ++k)
    land.near_tiles[k].build_index_lists();
  EXPECT_GT(deep_left_out, 0) << "shore tiles reach into deep water";
  ASSERT_EQ(banded.size(), whole.size());
  EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](std::uint32_t c) { return (c & 0xFFFFFF) != 0; }), 100)
      << "the shore shows";
  std::size_t differ = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) differ += banded[i] != whole[i];
  EXPECT_EQ(differ, 0u);
}

}  // namespace
