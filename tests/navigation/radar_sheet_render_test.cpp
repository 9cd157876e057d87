// The radar's picture over a real terrain on the GL back end: the water sheet that the scene gives
// the picture leaves the same picture as the terrain's tiles pressed flat onto the water, texel
// for texel: an island with a shelving shore, deep water round it, a roof under the water (hidden
// by either) and one above it (white on both).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "scene_graph/frame.h"
#include "support/gl_fixture.h"
#include "support/radar_gl.h"
#include "support/terrain_grid.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace radar_sheet_test {

constexpr int grid = 64;    // cells a side
constexpr float cell = 10;  // metres

struct roofs : frame {
  void render() override {
    draw_level_square(40, 40, 90, 90, -2);     // under the water: hidden
    draw_level_square(520, 520, 580, 580, 3);  // over the water: white
  }
};

class RadarSheetGl : public gl_app_test<64, 64> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene_proxie& w = g_scene_proxie;
    saved_white_ = w.global_textures[texture_slot::white];
    saved_levels_ = {w.water_level, w.outside_depth, w.origin_x, w.origin_y, w.origin_z};
    w.water_level = 0;
    w.outside_depth = -100;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.global_textures[texture_slot::white] = solid_texture(0xFFFFFFFF);
    world_.set_aside();

    land_ = std::make_unique<terrain>();
    terrain& t = *land_;
    // A round island 80 m high at its top, sloping down through the water to 60 m deep.
    set_test_grid(t, grid, cell, [](int r, int c) {
      const float dx = static_cast<float>(c - 32), dz = static_cast<float>(r - 32);
      return static_cast<int>(std::max(80 - 6 * std::sqrt(dx * dx + dz * dz), -60.0f));
    });
    set_solid_land(t, 0xFF40C080);
    t.build_tile_grid();
    t.update_level_of_detail();

    nav_radar_scene& r = g_nav_scene.radar;
    r.terrain = [this] { land_->draw_tiles_simple(true); };
    r.object_lists = [this] { return std::array<frame*, 4>{nullptr, nullptr, nullptr, &roofs_}; };
  }
  void TearDown() override {
    if (g_app.device) {  // the set-up got its device
      scene_proxie& w = g_scene_proxie;
      land_.reset();
      world_.restore();
      w.global_textures[texture_slot::white] = saved_white_;
      w.water_level = saved_levels_[0];
      w.outside_depth = saved_levels_[1];
      w.origin_x = saved_levels_[2];
      w.origin_y = saved_levels_[3];
      w.origin_z = saved_levels_[4];
    }
    gl_app_test::TearDown();
  }

  // The picture rendered over the grid with `flat` as the water under everything.
  std::vector<std::uint32_t> picture(const std::function<void()>& flat) {
    g_nav_scene.radar.flat_terrain = flat;
    naval_radar r;
    r.render_picture(320, 320, 400);
    const gfx::texture_ptr& t = g_scene_proxie.render_targets[instrument_target::radar_picture].texture;
    gfx::locked_rect lr;
    std::vector<std::uint32_t> texels;
    if (!t || t->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only) != gfx::ok) return texels;
    for (int row = 0; row < 1024; ++row) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) + row * lr.pitch);
      texels.insert(texels.end(), line, line + 1024);
    }
    t->unlock_rect(0);
    return texels;
  }

  std::unique_ptr<terrain> land_;
  roofs roofs_;

 private:
  radar_gl_world world_;
  gfx::texture_ptr saved_white_;
  std::array<float, 5> saved_levels_{};
};

TEST_F(RadarSheetGl, TheWaterSheetLeavesThePictureOfTheFlattenedTiles) {
  const std::vector<std::uint32_t> tiles = picture([this] { land_->draw_radar_tiles(); });
  const std::vector<std::uint32_t> sheet = picture([this] { land_->draw_radar_sheet(); });
  ASSERT_EQ(tiles.size(), 1024u * 1024u);
  ASSERT_EQ(sheet.size(), tiles.size());
  // The picture holds all three: water, land and the roof above the water.
  int grey = 0, white = 0, black = 0;
  for (std::uint32_t c : tiles) {
    grey += (c & 0xFFFFFF) == 0x808080;
    white += (c & 0xFFFFFF) == 0xFFFFFF;
    black += (c & 0xFFFFFF) == 0;
  }
  EXPECT_GT(grey, 10000);
  EXPECT_GT(white, 1000);
  EXPECT_GT(black, 100000);
  int differing = 0, first = -1;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i] != sheet[i]) {
      ++differing;
      if (first < 0) first = static_cast<int>(i);
    }
  EXPECT_EQ(differing, 0) << "first at column " << first % 1024 << ", row " << first / 1024 << ": " << std::hex
                          << tiles[static_cast<std::size_t>(std::max(first, 0))] << " against "
                          << sheet[static_cast<std::size_t>(std::max(first, 0))];
}

}  // namespace radar_sheet_test
