// The terrain's shaded pass on the GL back end: an island on a small elevation grid, seen from
// straight above, is lit land where the grid rises above the water and nothing where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "support/gl_fixture.h"
#include "support/terrain_grid.h"
#include "world/scene_proxie.h"

namespace {

constexpr int grid = 64;       // cells a side, one pixel each
constexpr float cell = 10;     // metres
constexpr int island_lo = 16;  // rows and columns 16 to 47 stand 50 m high, the rest 50 m deep
constexpr int island_hi = 47;
constexpr std::uint32_t clear_colour = 0xFF336699;
constexpr std::uint32_t land_texel = 0xFF40C080;

// Where the cascades' maps lie: as the world left them, over the whole grid, or far off it.
enum class maps { untouched, over_grid, off_grid };

struct shaded_case {
  const char* name;
  bool shadows;
  maps placed = maps::untouched;
  float shadow = 0;  // the value every map holds: 0 shadows nothing, 1 shadows fully
};
void PrintTo(const shaded_case& c, std::ostream* os) { *os << c.name; }

class TerrainRender : public gl_device_test, public ::testing::WithParamInterface<shaded_case> {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.device = std::move(device_);
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.water_level, w.outside_depth, w.origin_x, w.origin_y, w.origin_z, w.fog_air, w.fog_max,
              w.fog_alt, w.dense_alt, w.shadows_on, w.below_shadow_altitude, w.sky_light, w.camera_world};
    w.water_level = 0;
    w.outside_depth = -100;
    w.origin_x = w.origin_y = w.origin_z = 0;
    // Fog out of the way, the dense detail too.
    w.fog_air = w.fog_max = 1e9f;
    w.fog_alt = -1e6f;
    w.dense_alt = 1;

    std::string errors;
    gfx::device& d = *g_app.device;
    ASSERT_EQ(gfx::effect::create(d, platform::resource_text("shaders/terrain.effect"), w.terrain_effect.effect,
                                  &errors),
              gfx::ok)
        << errors;
    w.terrain_effect.get_handles();

    // Straight down from 1000 m onto the grid: pixel (i, j) looks at cell column i, row 64 - j.
    const mat4 view = mat4::look_at_lh({320, 1000, 320}, {320, 0, 320}, {0, 0, 1});
    inverse(view, camera_);
    w.camera_world = &camera_;
    d.set_transform(gfx::ts::view, view);
    d.set_transform(gfx::ts::projection, mat4::ortho_lh(grid * cell, grid * cell, 1, 2000));
    sun_.type = gfx::light_type::directional;
    sun_.direction = {0, -1, 0};
    sun_.diffuse = {0.5f, 0.5f, 0.5f, 1};
    sun_.ambient = {0.25f, 0.25f, 0.25f, 1};
    w.sky_light = &sun_;

    land_ = std::make_unique<terrain>();
    terrain& t = *land_;
    set_test_grid(t, grid, cell, [](int r, int c) {
      return r >= island_lo && r <= island_hi && c >= island_lo && c <= island_hi ? 50 : -50;
    });
    set_solid_land(t, land_texel);
    t.bump_volume = solid_volume_texture(0xFF8080FF);  // flat: the bumps leave the normal as it is
    t.dense_bump_volume = solid_volume_texture(0xFF8080FF);
    t.build_tile_grid();
    t.update_level_of_detail();
    for (int i = 0; i < 3; ++i) w.render_targets[18 + i].texture = shadow_map(GetParam().shadow);
    std::copy(std::begin(w.shadow_view), std::end(w.shadow_view), saved_views_);
    std::copy(std::begin(w.shadow_view_projection), std::end(w.shadow_view_projection), saved_projections_);
    if (GetParam().placed != maps::untouched) {
      // Looking straight down: map x from world x, map y from world z, about the grid's centre
      // (2 km wide) or 5 km off it (100 m wide).
      const bool over = GetParam().placed == maps::over_grid;
      const float centre = over ? 320 : 5000, s = 2 / (over ? 2000.0f : 100.0f);
      for (int i = 0; i < 3; ++i) {
        mat4 m = mat4::identity();
        m.m[0][0] = s;
        m.m[1][1] = 0;
        m.m[1][2] = 0.001f;
        m.m[2][1] = s;
        m.m[2][2] = 0;
        m.m[3][0] = m.m[3][1] = -centre * s;
        w.shadow_view[i] = mat4::identity();
        w.shadow_view_projection[i] = m;
      }
    }
    d.clear(gfx::clear_target | gfx::clear_zbuffer, clear_colour, 1.0f, 0);
  }
  void TearDown() override {
    if (g_app.device) {
      scene_proxie& w = g_scene_proxie;
      land_.reset();
      w.terrain_effect = ::terrain_effect{};
      for (int i = 0; i < 3; ++i) w.render_targets[18 + i].reset();
      std::copy(std::begin(saved_views_), std::end(saved_views_), w.shadow_view);
      std::copy(std::begin(saved_projections_), std::end(saved_projections_), w.shadow_view_projection);
      const saved_world& s = saved_;
      w.water_level = s.water_level;
      w.outside_depth = s.outside_depth;
      w.origin_x = s.origin_x;
      w.origin_y = s.origin_y;
      w.origin_z = s.origin_z;
      w.fog_air = s.fog_air;
      w.fog_max = s.fog_max;
      w.fog_alt = s.fog_alt;
      w.dense_alt = s.dense_alt;
      w.shadows_on = s.shadows_on;
      w.below_shadow_altitude = s.below_shadow_altitude;
      w.sky_light = s.sky_light;
      w.camera_world = s.camera_world;
      device_ = std::move(g_app.device);
    }
    gl_device_test::TearDown();
  }

  // A shadow map holding one value everywhere.
  gfx::texture_ptr shadow_map(float value) {
    gfx::texture_ptr t;
    EXPECT_EQ(g_app.device->create_texture(1, 1, 1, 0, gfx::format::r32f, gfx::pool::managed, t), gfx::ok);
    gfx::locked_rect lr;
    if (t && t->lock_rect(0, lr) == gfx::ok) {
      std::memcpy(lr.bits, &value, 4);
      t->unlock_rect(0);
    }
    return t;
  }
  std::uint32_t at(int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px.at(static_cast<std::size_t>(y * w + x));
  }

  std::unique_ptr<terrain> land_;
  mat4 camera_ = mat4::identity();
  gfx::light sun_{};

 private:
  struct saved_world {
    float water_level, outside_depth, origin_x, origin_y, origin_z, fog_air, fog_max, fog_alt, dense_alt;
    bool shadows_on, below_shadow_altitude;
    gfx::light* sky_light;
    mat4* camera_world;
  } saved_{};
  mat4 saved_views_[4], saved_projections_[4];
};

TEST_P(TerrainRender, AnIslandIsLitLandAboveTheWaterAndClearColourBelowIt) {
  scene_proxie& w = g_scene_proxie;
  w.shadows_on = w.below_shadow_altitude = GetParam().shadows;
  // The land draws a pixel at a time and gives the multisampling back for what follows.
  g_app.device->set_render_state(gfx::rs::multisample_antialias, 1);
  land_->render_shaded();
  EXPECT_EQ(g_app.device->render_state(gfx::rs::multisample_antialias), 1u);

  // Flat land facing the sun: the texel times (diffuse + ambient) = 0.75; in the shadow of a map
  // that holds it, times the ambient alone (0.25). Land off every map is in the sun whatever the
  // maps hold.
  const bool shadowed = GetParam().placed == maps::over_grid && GetParam().shadow > 0;
  const std::uint32_t lit = shadowed ? 0xFF000000u | (0x40 / 4) << 16 | (0xC0 / 4) << 8 | (0x80 / 4)
                                     : 0xFF000000u | (0x40 * 3 / 4) << 16 | (0xC0 * 3 / 4) << 8 | (0x80 * 3 / 4);
  // Pixel (i, j) shows cell column i, row 64 - j: the island spans pixels 17 to 48 down.
  for (auto [x, y] : {std::pair{32, 32}, {20, 22}, {44, 44}, {44, 22}, {20, 44}})
    EXPECT_TRUE(colour_near(at(x, y), lit, 3)) << x << "," << y;
  for (auto [x, y] : {std::pair{4, 4}, {32, 6}, {58, 32}, {8, 58}, {60, 60}, {12, 32}})
    EXPECT_TRUE(colour_near(at(x, y), clear_colour, 0)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Techniques, TerrainRender,
                         ::testing::Values(shaded_case{"SimpleScene", false}, shaded_case{"ShadedScene", true},
                                           shaded_case{"ShadowedUnderTheMaps", true, maps::over_grid, 1},
                                           shaded_case{"SunlitOffTheMaps", true, maps::off_grid, 1}),
                         [](const ::testing::TestParamInfo<shaded_case>& info) { return std::string(info.param.name); });

}  // namespace
