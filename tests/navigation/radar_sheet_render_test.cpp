// The radar's picture over a real terrain on the GL back end: the water sheet that the scene gives
// the picture leaves the same picture as the terrain's tiles pressed flat onto the water, texel
// for texel: an island with a shelving shore, deep water round it, a roof under the water (hidden
// by either) and one above it (white on both).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "scene_graph/frame.h"
#include "support/gl_fixture.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace radar_sheet_test {

constexpr int grid = 64;    // cells a side
constexpr float cell = 10;  // metres

// A level square (x1, z1)-(x2, z2) at height y, in the colour of the pass's fog.
void draw_roof(float x1, float z1, float x2, float z2, float y) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::world, mat4::identity());
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_texture(0, nullptr);
  gfx::material opaque;
  opaque.diffuse = opaque.ambient = {1, 1, 1, 1};
  d.set_material(opaque);
  d.set_fvf(gfx::fvf::xyz);
  const vec3 corners[4] = {{x1, y, z1}, {x2, y, z1}, {x1, y, z2}, {x2, y, z2}};
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, corners, sizeof(vec3));
}

struct roofs : frame {
  void render() override {
    draw_roof(40, 40, 90, 90, -2);     // under the water: hidden
    draw_roof(520, 520, 580, 580, 3);  // over the water: white
  }
};

class RadarSheetGl : public gl_app_test<64, 64> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped()) return;
    scene_proxie& w = g_scene_proxie;
    saved_scene_ = g_nav_scene;
    saved_table_ = w.vehicle_table;
    saved_white_ = w.global_textures[texture_slot::white];
    saved_levels_ = {w.water_level, w.outside_depth, w.origin_x, w.origin_y, w.origin_z};
    w.vehicle_table = nullptr;
    w.water_level = 0;
    w.outside_depth = -100;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.global_textures[texture_slot::white] = solid_texture(0xFFFFFFFF);
    w.create_render_targets();

    land_ = std::make_unique<terrain>();
    terrain& t = *land_;
    t.rows = t.cols = grid;
    t.cell_size = cell;
    t.elevations.reset(new std::int16_t[grid * grid]);
    t.texture_map.reset(new std::uint8_t[grid * grid]());
    // A round island 80 m high at its top, sloping down through the water to 60 m deep.
    for (int r = 0; r < grid; ++r)
      for (int c = 0; c < grid; ++c) {
        const float dx = static_cast<float>(c - 32), dz = static_cast<float>(r - 32);
        const float h = 80 - 6 * std::sqrt(dx * dx + dz * dz);
        t.elevations[r * grid + c] = static_cast<std::int16_t>(std::max(h, -60.0f));
      }
    for (auto& v : t.texture_volumes) v = volume(0xFF40C080);
    t.dense_volume = volume(0xFF40C080);
    t.build_tile_grid();
    t.update_level_of_detail();

    g_nav_scene = {};
    nav_radar_scene& r = g_nav_scene.radar;
    r.terrain = [this] { land_->draw_tiles_simple(true); };
    r.object_lists = [this] { return std::array<frame*, 4>{nullptr, nullptr, nullptr, &roofs_}; };
  }
  void TearDown() override {
    if (!IsSkipped()) {
      scene_proxie& w = g_scene_proxie;
      land_.reset();
      w.release_render_targets();
      w.global_textures[texture_slot::white] = saved_white_;
      w.vehicle_table = saved_table_;
      w.water_level = saved_levels_[0];
      w.outside_depth = saved_levels_[1];
      w.origin_x = saved_levels_[2];
      w.origin_y = saved_levels_[3];
      w.origin_z = saved_levels_[4];
      g_nav_scene = saved_scene_;
    }
    gl_app_test::TearDown();
  }

  static gfx::texture_ptr volume(std::uint32_t texel) {
    gfx::texture_ptr t;
    EXPECT_EQ(g_app.device->create_volume_texture(1, 1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t),
              gfx::ok);
    gfx::locked_box lb;
    if (t && t->lock_box(0, lb) == gfx::ok) {
      std::memcpy(lb.bits, &texel, 4);
      t->unlock_box(0);
    }
    return t;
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
  nav_scene saved_scene_;
  std::function<std::span<vehicle* const>()> saved_table_;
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
