// The radar's picture and sweep on the GL back end. A small scene of the test's own (the sea's
// flat sheet, a sea floor below it, a block of land above it and one object) comes out of the
// picture pass as black water, grey land and a white object at the texels worked out from the
// half extent, the sea floor hidden; the device's states are as before. With black clutter and
// GAIN at 1 a white picture paints green 255 inside the sweep's wedge and nothing outside it;
// afterwards the painted texel's alpha falls at every step until the sweep comes round again,
// also off the centre beyond half the image, and "O" wipes the image for good.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/state_block.h"
#include "scene_graph/frame.h"
#include "support/gl_fixture.h"
#include "support/radar_gl.h"
#include "support/world_pixels.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

constexpr float half_extent = 1000;  // metres from the picture's centre to its edge
constexpr float pi = 3.14159265f;

// An object of the scene's lists: a square roof.
struct roof : frame {
  void render() override { draw_level_square(-400, -200, -300, -100, 30); }
};

class RadarPictureGl : public gl_app_test<64, 64> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world_.set_aside();
    ASSERT_NO_FATAL_FAILURE(world_.load_sweep());
    nav_radar_scene& r = g_nav_scene.radar;
    r.flat_terrain = [] { draw_level_square(-3000, -3000, 3000, 3000, 0); };
    r.terrain = [] {
      draw_level_square(-3000, -3000, 3000, 3000, -10);  // the sea floor, under the sheet
      draw_level_square(200, 300, 400, 500, 20);         // land
    };
    r.object_lists = [this] { return std::array<frame*, 4>{nullptr, nullptr, nullptr, &object_}; };
  }
  void TearDown() override {
    world_.restore();
    gl_app_test::TearDown();
  }

  static const gfx::texture_ptr& target(int slot) {
    return g_scene_proxie.render_targets[static_cast<std::size_t>(slot)].texture;
  }
  static std::uint32_t texel(const gfx::texture_ptr& t, float x, float y) { return target_texel(t, x, y); }
  // The texel of the picture over a world point.
  static std::uint32_t picture_at(float x, float z) {
    return texel(target(instrument_target::radar_picture), x / half_extent, z / half_extent);
  }
  // The radar's picture filled with one colour.
  static void fill_picture(std::uint32_t argb) {
    gfx::surface_ptr s;
    ASSERT_EQ(target(instrument_target::radar_picture)->surface_level(0, s), gfx::ok);
    ASSERT_EQ(g_scene_proxie.instrument_rts->begin_scene(s), gfx::ok);
    g_app.device->clear(gfx::clear_target, argb, 1.0f, 0);
    g_scene_proxie.instrument_rts->end_scene(gfx::filter::none);
  }

  roof object_;  // the list "objects", drawn as one

 private:
  radar_gl_world world_;
};

TEST_F(RadarPictureGl, ThePictureShowsBlackWaterGreyLandAndAWhiteObjectAndLeavesTheDeviceAsItWas) {
  gfx::device& d = *g_app.device;
  const gfx::state_block before(d);
  naval_radar r;
  r.render_picture(0, 0, half_extent);
  const std::vector<std::string> changed = gfx::state_block(d).differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();

  const struct {
    const char* what;
    float x, z;
    std::uint32_t colour;
  } cases[] = {
      {"water", -600, 600, 0xFF000000},  {"water over the sea floor", 700, -700, 0xFF000000},
      {"land", 300, 400, 0xFF808080},    {"the object", -350, -150, 0xFFFFFFFF},
      {"land's west edge outside", 180, 400, 0xFF000000},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(colour_near(picture_at(c.x, c.z) | 0xFF000000u, c.colour, 3)) << c.what;
}

TEST_F(RadarPictureGl, TheSweepPaintsItsWedgeGreenAndTheAfterglowFadesUntilItComesRound) {
  fill_picture(0xFFFFFFFF);
  naval_radar r;
  r.clear_request = true;
  // The first wedge centred south-east, the way the afterglow drifts from.
  const float middle = -pi / 4;
  r.sweep_angle = middle + 1.5f * r.sweep_step_angle;
  gfx::device& d = *g_app.device;
  const gfx::state_block before(d);
  r.sweep_step(0, 0);
  const std::vector<std::string> changed = gfx::state_block(d).differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();

  const float x = 0.25f * std::cos(middle), y = 0.25f * std::sin(middle);
  std::uint32_t c = texel(r.display_texture(), x, y);
  EXPECT_TRUE(colour_near(c, 0xFF00FF00, 2)) << std::hex << c;
  EXPECT_EQ(texel(r.display_texture(), -x, -y), 0u) << "opposite the wedge nothing";
  EXPECT_EQ(texel(r.display_texture(), 0.25f, 0), 0u);
  EXPECT_EQ(texel(r.display_texture(), 0.6f * std::cos(middle), 0.6f * std::sin(middle)), 0u) << "beyond the range";

  // The other 29 steps of the turn: the echo stays green, fainter each time.
  int alpha = alpha_of(c);
  for (int step = 1; step < 30; ++step) {
    r.sweep_step(0, 0);
    c = texel(r.display_texture(), x, y);
    EXPECT_LT(alpha_of(c), alpha) << step;
    EXPECT_GE(green_of(c), 250) << step;
    EXPECT_EQ(red_of(c) + blue_of(c), 0) << step;
    alpha = alpha_of(c);
  }
  EXPECT_LT(alpha, 255 * 0.8f);
  // The sweep comes round and paints it anew.
  r.sweep_step(0, 0);
  EXPECT_TRUE(colour_near(texel(r.display_texture(), x, y), 0xFF00FF00, 2));
  // "O": the next step wipes the image before painting its own wedge.
  r.clear_request = true;
  r.sweep_step(0, 0);
  EXPECT_EQ(texel(r.display_texture(), x, y), 0u);
  EXPECT_FALSE(r.clear_request);
}

// Off the centre the wedge reaches beyond half the image: what it paints out there fades at
// every step as well. The wedge looks a little south of east, so that the echo lies beyond half
// the image along x and not only along its diagonal.
constexpr float far_out_middle = -pi / 12;

TEST_F(RadarPictureGl, AnOffCentreEchoBeyondHalfTheImageFadesToo) {
  fill_picture(0xFFFFFFFF);
  naval_radar r;
  r.offset_east = 0.5f * naval_radar::metres_per_nm * r.range_nm;  // the wedge out to 0.75
  r.clear_request = true;
  const float middle = far_out_middle;
  r.sweep_angle = middle + 1.5f * r.sweep_step_angle;
  r.sweep_step(0, 0);
  const float x = 0.68f * std::cos(middle), y = 0.68f * std::sin(middle);
  std::uint32_t c = texel(r.display_texture(), x, y);
  EXPECT_TRUE(colour_near(c, 0xFF00FF00, 2)) << std::hex << c;
  int alpha = alpha_of(c);
  for (int step = 1; step < 10; ++step) {
    r.sweep_step(0, 0);
    c = texel(r.display_texture(), x, y);
    EXPECT_LT(alpha_of(c), alpha) << step;
    EXPECT_GE(green_of(c), 250) << step;
    alpha = alpha_of(c);
  }
}

// An echo painted far out, wiped by "O": while the sweep reaches less far and when it reaches
// out there again, neither image shows it before the wedge paints there anew.
TEST_F(RadarPictureGl, AWipedEchoBeyondTheReachNeverComesBack) {
  fill_picture(0xFFFFFFFF);
  naval_radar r;
  const float off_centre = 0.5f * naval_radar::metres_per_nm * r.range_nm;
  r.offset_east = off_centre;
  r.clear_request = true;
  const float middle = far_out_middle;
  r.sweep_angle = middle + 1.5f * r.sweep_step_angle;
  r.sweep_step(0, 0);
  r.sweep_step(0, 0);  // the echo in both images
  const float x = 0.68f * std::cos(middle), y = 0.68f * std::sin(middle);
  ASSERT_GT(alpha_of(texel(r.display_texture(), x, y)), 128);

  r.offset_east = 0;
  r.clear_request = true;
  for (int step = 0; step < 12; ++step) {
    if (step == 6) r.offset_east = off_centre;  // out to 0.75 again
    r.sweep_step(0, 0);
    EXPECT_EQ(texel(r.display_texture(), x, y), 0u) << step;
    EXPECT_EQ(texel(r.display_texture(), x - 0.01f, y + 0.01f), 0u) << step << ", where it drifts";
  }
}

TEST_F(RadarPictureGl, GainScalesTheEchoAndAGreyPictureStaysGreen) {
  fill_picture(0xFF808080);
  const struct {
    float gain;
    int green;
  } cases[] = {{1, 128}, {1.5f, 192}, {2, 255}};
  for (const auto& c : cases) {
    naval_radar r;
    r.gain = c.gain;
    r.clear_request = true;
    const float middle = -pi / 4;
    r.sweep_angle = middle + 1.5f * r.sweep_step_angle;
    r.sweep_step(0, 0);
    const std::uint32_t t = texel(r.display_texture(), 0.25f * std::cos(middle), 0.25f * std::sin(middle));
    EXPECT_NEAR(green_of(t), c.green, 3) << c.gain;
    EXPECT_EQ(red_of(t) + blue_of(t), 0) << c.gain;
  }
}

}  // namespace
