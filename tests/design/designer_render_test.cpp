// The designer's two views drawn on a GL device: a plateau in the sea seen straight down shows the
// lit land-ramp colour where it projects and the water ramp around it; the texture view shows
// each cell's texture where it projects, and a stroke of the set brush changes it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "design/designer_state.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace designer_render_test {

constexpr int W = 320, H = 240, side = 40;
constexpr float down = -1.5707964f;

class DesignerRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    set_overlay_test_states(*g_app.device, W, H);
    saved_sun_ = g_scene_proxie.sun_light;
    saved_tick_ = designer_tick_ms;
    designer_tick_ms = [] { return 0; };
    gfx::light& sun = g_scene_proxie.sun_light;
    sun.type = gfx::light_type::directional;
    sun.diffuse = {0.7f, 0.7f, 0.7f, 1};
    sun.ambient = {0.3f, 0.3f, 0.3f, 1};
    // The view is drawn with the window's transform as the world: the light shines along the
    // line of sight, onto ground seen straight down.
    sun.direction = {0, 0, 1};
    d = std::make_unique<designer_state>();
    ASSERT_TRUE(designer_create_window_buffers(*d));
    d->rows = d->columns = side;
    d->lower_map_y = 0;
    d->upper_map_y = 0.01f;
    d->elevations.reset(new std::int16_t[side * side]);
    // The sea 20 m deep with a plateau of 100 m, cells 12 to 28 both ways.
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        d->elevations[r * side + c] = static_cast<std::int16_t>(r >= 12 && r <= 28 && c >= 12 && c <= 28 ? 100 : -20);
    designer_update_height_range(*d);
    designer_build_palettes(*d);
  }
  void TearDown() override {
    d.reset();
    if (g_app.device) {
      g_scene_proxie.sun_light = saved_sun_;
      designer_tick_ms = saved_tick_;
    }
    gl_app_test::TearDown();
  }
  std::vector<std::uint32_t> draw(bool textures) {
    gfx::device& dev = *g_app.device;
    EXPECT_EQ(dev.begin_scene(), gfx::ok);
    dev.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    if (textures)
      designer_render_textures(*d, down, 0, 10);
    else
      designer_render_elevations(*d, down, 0, 10);
    dev.end_scene();
    std::vector<std::uint32_t> px;
    int bw = 0, bh = 0;
    EXPECT_EQ(dev.read_back_buffer(px, bw, bh), gfx::ok);
    return px;
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y * W + x)];
  }
  static std::uint32_t rgb(std::uint32_t argb) { return argb | 0xFF000000u; }

  std::unique_ptr<designer_state> d;
  gfx::light saved_sun_;
  std::function<std::int32_t()> saved_tick_;
};

TEST_F(DesignerRender, APlateauShowsTheLitLandColourAndTheSeaAroundIt) {
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      if (r < 18 || r > 24 || c < 18 || c > 24) d->elevations[r * side + c] = -20;
  designer_fill_window(*d, 20.5f, 20.5f, 1, down, 0, true);
  const auto px = draw(false);
  // 100 m of 255: land ramp entry 101; 20 m deep of 255: water ramp entry 20, both lit fully
  // from straight above.
  EXPECT_TRUE(colour_near(at(px, W / 2, H / 2), rgb(d->land_ramp[101]), 12));
  EXPECT_TRUE(colour_near(at(px, 10, 10), rgb(d->water_ramp[20]), 12));
  EXPECT_TRUE(colour_near(at(px, W - 10, H - 10), rgb(d->water_ramp[20]), 12));
}

TEST_F(DesignerRender, TheTextureViewShowsEachCellsTextureAndTheSetBrushChangesIt) {
  temp_tree tree;
  d->num_textures = 2;
  std::strcpy(d->texture_name[0], "red.jpg");
  std::strcpy(d->texture_name[1], "blue.jpg");
  // Plain pictures of one colour each (BMP data under the names the table gives).
  auto plain = [](std::uint32_t argb) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> pixels(64, argb);
    gfx::encode_image(gfx::image_file::bmp, pixels.data(), 8, 8, bytes);
    return std::string(bytes.begin(), bytes.end());
  };
  tree.file("graphics/red.jpg", plain(0xFFFF0000));
  tree.file("graphics/blue.jpg", plain(0xFF0000FF));
  d->texture_map.reset(new std::uint8_t[side * side]());
  for (int r = 0; r < side; ++r)
    for (int c = 20; c < side; ++c) d->texture_map[r * side + c] = 1;  // the eastern half blue
  ASSERT_TRUE(designer_load_volume_texture(*d));
  const std::string source = g_scene_proxie.shader_source("shaders/texture_editor.effect");
  std::string errors;
  ASSERT_EQ(gfx::effect::create(*g_app.device, source, d->texture_effect, &errors), gfx::ok) << errors;
  designer_fill_window(*d, 20.5f, 20.5f, 1, down, 0, true);
  auto px = draw(true);
  auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); };
  // The plateau is lit; west of its middle red, east blue.
  const std::uint32_t west = at(px, W / 2 - 60, H / 2), east = at(px, W / 2 + 60, H / 2);
  EXPECT_GT(channel(west, 16), channel(west, 0) + 60);
  EXPECT_GT(channel(east, 0), channel(east, 16) + 60);
  // A set stroke of texture 0 over the middle, painted and stored, drawn again.
  designer_place_camera(*d, down, 0, 10);
  designer_brush_texture(*d, W / 2 + 60, H / 2, 3, 2, 0);
  designer_store_window_textures(*d);
  px = draw(true);
  const std::uint32_t painted = at(px, W / 2 + 60, H / 2);
  EXPECT_GT(channel(painted, 16), channel(painted, 0) + 60);
}

}  // namespace designer_render_test
