// The radar's update and sweep on the record back end: the picture and the sweep run only for a
// window that was drawn, on the world clock's intervals; the design mode holds the picture; the
// lookup follows the vessel between pictures; the clutter and the wedge as the sweep draws them;
// the sweep angle within its turn; the own data and the orientation of each mode; and a picture
// that leaves the device and the world as it found them on every path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "platform/gfx/state_block.h"
#include "scene_graph/camera.h"
#include "support/radar_fixture.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

constexpr float nm = 1852;
constexpr float two_pi = 6.2831853f;

class RadarPicture : public radar_test {
 protected:
  void SetUp() override {
    radar_test::SetUp();
    saved_fog_ = g_app.fog_color;
    saved_cull_ = {g_app.cull_mode, g_app.mirror_cull_mode};
    g_scene_proxie.create_render_targets();
    g_nav_scene.radar.flat_terrain = [this] { ++pictures; };
  }
  void TearDown() override {
    g_scene_proxie.release_render_targets();
    // The later mesh draws put back the cull mode of g_app.
    g_app.fog_color = saved_fog_;
    g_app.cull_mode = saved_cull_[0];
    g_app.mirror_cull_mode = saved_cull_[1];
    radar_test::TearDown();
  }
  // One frame of the window: drawn (or not), then its update at the clock moved on by `ms`.
  void frame(naval_radar& r, std::int32_t ms, bool drawn = true) {
    g_scene_proxie.now_ms += ms;
    r.drawn = drawn;
    r.update();
  }
  int pictures = 0;

 private:
  std::uint32_t saved_fog_ = 0;
  std::array<int, 2> saved_cull_{};
};

TEST_F(RadarPicture, APictureAndASweepComeOnlyAfterTheDisplayWasDrawn) {
  const struct {
    bool drawn, designing;
    int pictures, sweeps;
  } cases[] = {{false, false, 0, 0}, {true, false, 1, 1}, {true, true, 0, 1}};
  for (const auto& c : cases) {
    naval_radar r;
    g_app.design_mode = c.designing;
    pictures = 0;
    frame(r, 10, c.drawn);
    EXPECT_EQ(pictures, c.pictures) << c.drawn << c.designing;
    EXPECT_EQ(r.display_half, c.sweeps % 2) << c.drawn << c.designing;
    EXPECT_FALSE(r.drawn) << "the flag waits for the next draw";
  }
}

TEST_F(RadarPicture, ThePictureComesEachSecondAndTheSweepTwentyTimesASecond) {
  naval_radar r;
  int sweeps = 0;
  float angle = r.sweep_angle;
  auto step = [&](std::int32_t ms) {
    frame(r, ms);
    sweeps += r.sweep_angle != angle;
    angle = r.sweep_angle;
  };
  step(10);
  ASSERT_EQ(pictures, 1);
  ASSERT_EQ(sweeps, 1);
  // Due once the world clock is past the interval, not on it.
  for (int i = 0; i < 19; ++i) {
    step(50);
    step(1);
  }
  EXPECT_EQ(sweeps, 1 + 19);
  EXPECT_EQ(pictures, 1);
  step(1000 - 19 * 51);
  EXPECT_EQ(pictures, 1);
  step(1);
  EXPECT_EQ(pictures, 2);
  // A clock set back far does not hold the radar until it comes round again.
  g_scene_proxie.now_ms -= 100000;
  step(0);
  EXPECT_EQ(pictures, 3);
}

// The clock is 31 bits and wraps to 0 after 2^31 - 1 ms: across the wrap the picture and the
// sweep keep their pace, as they do anywhere else on the clock.
TEST_F(RadarPicture, ThePictureAndTheSweepKeepTheirPaceAcrossTheClocksWrap) {
  auto run = [this](std::int32_t start) {
    naval_radar r;
    pictures = 0;
    int sweeps = 0;
    float angle = r.sweep_angle;
    g_scene_proxie.now_ms = start;
    for (int t = 0; t <= 3000; t += 10) {
      r.drawn = true;
      r.update();
      sweeps += r.sweep_angle != angle;
      angle = r.sweep_angle;
      g_scene_proxie.now_ms = platform::tick_after(g_scene_proxie.now_ms, 10);
    }
    return std::pair{pictures, sweeps};
  };
  const auto anywhere = run(100000);
  EXPECT_EQ(anywhere.first, 3);
  EXPECT_EQ(run(0x7FFFFFFF - 1500), anywhere);
}

// The display never reads the image the sweep of its own frame drew (the renderer may still be
// drawing it): in that frame it shows the one before, from the next frame on the new one; a step
// taken outside the update shows at once.
TEST_F(RadarPicture, TheDisplayShowsTheSweepsImageFromTheFrameAfterIt) {
  naval_radar r;
  frame(r, 10);
  ASSERT_NE(r.display_texture(), nullptr);
  const struct {
    const char* name;
    std::int32_t ms;  // the clock's step before the update; -1: a step of the sweep of its own
    bool new_image, shows_new;
  } cases[] = {
      {"frame with a step", 51, true, false},
      {"the frame after", 1, false, true},
      {"another frame with a step", 51, true, false},
      {"a step of its own", -1, true, true},
      {"a frame without a step", 1, false, true},
  };
  for (const auto& c : cases) {
    const gfx::texture_ptr before = r.display_texture();
    if (c.ms < 0)
      r.sweep_step(0, 0);
    else
      frame(r, c.ms);
    EXPECT_EQ(r.display_texture() != before, c.new_image) << c.name;
    EXPECT_EQ(r.shown_texture(), c.shows_new ? r.display_texture() : before) << c.name;
    EXPECT_GE(r.image_reach(), 0.0f) << c.name << ": the shown image's reach is known";
  }
}

TEST_F(RadarPicture, TheLookupFollowsTheVesselUntilTheNextPicture) {
  vehicle& v = add_vehicle("launch", {0, 0, 0});
  make_current(&v);
  naval_radar r;
  frame(r, 10);
  ASSERT_EQ(pictures, 1);
  const float h = 1 * nm / 0.5f;
  // 10 m/s north and 10 m/s east for half a second: 0.5 x 10 / h picture units a second.
  for (int i = 1; i <= 10; ++i) {
    place(v, {0.5f * static_cast<float>(i), 0, 0.5f * static_cast<float>(i)}, 0);
    frame(r, 50);
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_NEAR(r.picture_shift().x, -0.5f * 10 / h * 0.5f, 1e-6f);
  EXPECT_NEAR(r.picture_shift().y, -0.5f * 10 / h * 0.5f, 1e-6f);
  // A shift of the floating origin is no movement.
  g_scene_proxie.origin_x += 1000;
  place(v, {5 - 1000, 0, 5}, 0);
  frame(r, 0);
  EXPECT_NEAR(r.picture_shift().x, -0.5f * 10 / h * 0.5f, 1e-6f);
  // The next picture, once the clock is past its second, is drawn where the vessel is.
  for (int i = 0; i < 11; ++i) frame(r, 50);
  EXPECT_EQ(pictures, 2);
  EXPECT_NEAR(r.picture_shift().x, 0, 1e-6f);
  EXPECT_NEAR(r.picture_shift().y, 0, 1e-6f);
}

TEST_F(RadarPicture, ClutterFollowsTheWeatherAboveItsFloor) {
  const struct {
    float gain, sea_knob_clutter, rain_knob_clutter, waves, precipitation;
    float sea, rain;
  } cases[] = {
      {1, 5, 5, 0, 0, 0.3f, 0.3f},                           // calm and dry: both at the floor
      {1, 5, 5, 0.1f, 0.1f, 0.3f, 0.3f},                     // below the floor
      {5, 5, 5, 2, 0, 5 * 2 * 0.2f * 1.0f, 0.3f},            // g = 1
      {3, 1, 5, 0, 3, 0.3f, 5 * 3 * 0.6f},                   // rain, hail and snow summed
      {1, 5, 5, NAN, INFINITY, 0.3f, 0.3f},                  // weather that is no number: none
  };
  for (const auto& c : cases) {
    naval_radar r;
    r.gain = c.gain;
    r.jitter = 0.01f / c.gain;
    r.sea_clutter = c.sea_knob_clutter;
    r.rain_clutter = c.rain_knob_clutter;
    g_nav_scene.radar.wave_height = [&c] { return c.waves; };
    g_nav_scene.radar.precipitation = [&c] { return c.precipitation; };
    const auto k = r.sweep_constants();
    EXPECT_FLOAT_EQ(k[0], c.gain);
    EXPECT_NEAR(k[1], c.sea, 1e-5f) << c.waves;
    EXPECT_NEAR(k[2], c.rain, 1e-5f) << c.precipitation;
    EXPECT_FLOAT_EQ(k[3], 0.01f / c.gain);
  }
}

TEST_F(RadarPicture, TheWedgeReachesFurtherAsTheOwnPointLeavesTheCentre) {
  const struct {
    float offset_nm;  // east, at range 1
    float radius;     // of the wedge in the image's clip space
  } cases[] = {{0, 0.5f}, {0.5f, 0.75f}, {1.5f, 1.25f}};  // the last reaches past the image's edge
  for (const auto& c : cases) {
    naval_radar r;
    r.offset_east = c.offset_nm * nm;
    r.sweep_angle = 1;
    const auto corners = r.wedge(0, 0);
    EXPECT_FLOAT_EQ(corners[0].x, 0);
    EXPECT_FLOAT_EQ(corners[0].u, 0.5f);
    EXPECT_NEAR(std::hypot(corners[1].x, corners[1].y), c.radius, 1e-5f);
    EXPECT_NEAR(std::atan2(corners[1].y, corners[1].x), 1, 1e-5f);
    EXPECT_NEAR(std::atan2(corners[2].y, corners[2].x), 1 - 0.2094f, 1e-5f);
    // North up, the image's rim looks at the same direction in the picture (v grows south).
    EXPECT_NEAR(corners[1].u, 0.5f * (1 + corners[1].x), 1e-5f);
    EXPECT_NEAR(corners[1].v, 0.5f * (1 - corners[1].y), 1e-5f);
  }
  // Head up, east ahead: the rim straight up looks east in the picture, and the shift moves
  // every corner.
  naval_radar r;
  r.rotation = 1.5707963f;
  r.sweep_angle = 1.5707963f + 0.1047f;
  const auto corners = r.wedge(0.1f, -0.2f);
  const float mid_u = 0.5f * (corners[1].u + corners[2].u), mid_v = 0.5f * (corners[1].v + corners[2].v);
  EXPECT_NEAR(mid_u, 0.5f + 0.5f * 0.5f * std::cos(0.1047f) - 0.1f, 1e-4f);
  EXPECT_NEAR(mid_v, 0.5f - 0.2f, 1e-4f);
  EXPECT_FLOAT_EQ(corners[0].u, 0.4f);
  EXPECT_FLOAT_EQ(corners[0].v, 0.3f);
}

TEST_F(RadarPicture, TheSweepAngleStaysWithinAStepOfItsTurn) {
  for (float start : {0.0f, -0.5f, two_pi + 0.1f, 3.0f}) {
    naval_radar r;
    r.sweep_angle = start;
    for (int i = 0; i < 100; ++i) {
      r.sweep_step(0, 0);
      EXPECT_GE(r.sweep_angle, -r.sweep_step_angle - 1e-5f) << start;
      EXPECT_LE(r.sweep_angle, two_pi) << start;
    }
  }
  // Clockwise on the display, a turn in thirty steps.
  naval_radar r;
  r.sweep_angle = 3;
  for (int i = 0; i < 30; ++i) r.sweep_step(0, 0);
  EXPECT_NEAR(r.sweep_angle, 3 - 30 * 0.2094f + two_pi, 1e-3f);
}

TEST_F(RadarPicture, EachModeTurnsThePictureAndTheScaleItsWay) {
  vehicle& v = add_vehicle("launch", {0, 0, 0}, 0.5f);
  make_current(&v);
  // A waypoint due east of the vessel is its course.
  scene_proxie& w = g_scene_proxie;
  w.route_count = 1;
  w.route_east[0] = 0.01f;
  w.route_north[0] = 0;
  v.wpt_index = 1;
  const struct {
    int mode;
    float rotation, scale_rotation;
  } cases[] = {{radar_north_up, 0, 0}, {radar_head_up, 0.5f, 0}, {radar_course_up, 1.5707963f, 1.5707963f},
               {radar_true_motion, 0, 0}};
  for (const auto& c : cases) {
    naval_radar r;
    r.mode = c.mode;
    frame(r, 10);
    EXPECT_NEAR(r.rotation, c.rotation, 1e-5f) << c.mode;
    EXPECT_NEAR(r.scale_rotation, c.scale_rotation, 1e-5f) << c.mode;
  }
  // A waypoint number beyond the world route is no course: the heading is.
  v.wpt_index = 7;
  naval_radar r;
  r.mode = radar_course_up;
  frame(r, 10);
  EXPECT_FLOAT_EQ(r.rotation, 0.5f);
}

TEST_F(RadarPicture, WithoutAVehicleTheCameraIsTheOwnPosition) {
  float camera_heading = 0.7f;
  g_scene_proxie.camera_heading = &camera_heading;
  cam().set_position(40, 2, -30);
  naval_radar r;
  r.own_speed = 3;
  frame(r, 10, false);
  EXPECT_FLOAT_EQ(r.own_x, 40);
  EXPECT_FLOAT_EQ(r.own_z, -30);
  EXPECT_FLOAT_EQ(r.own_heading, -0.7f);
  EXPECT_FLOAT_EQ(r.own_course, 0);
  EXPECT_FLOAT_EQ(r.own_speed, 3) << "the speed is kept";
}

TEST_F(RadarPicture, InTrueMotionTheOwnPointTravelsWithTheVessel) {
  vehicle& v = add_vehicle("launch", {0, 0, 0});
  make_current(&v);
  naval_radar r;
  r.mode = radar_true_motion;
  frame(r, 10);
  for (int i = 1; i <= 10; ++i) {
    place(v, {0, 0, 30.0f * static_cast<float>(i)}, 0);
    frame(r, 50);
  }
  EXPECT_NEAR(r.offset_north, 300, 1e-3f);
  EXPECT_EQ(r.offset_east, 0);
  // Past three quarters of the range it goes over to the other side.
  place(v, {0, 0, 300 + 1200}, 0);
  frame(r, 50);
  EXPECT_NEAR(r.offset_north, -1500, 1e-3f);
  // A jump of more than the range (a vessel put elsewhere) moves nothing.
  place(v, {5000, 0, 5000}, 0);
  frame(r, 50);
  EXPECT_NEAR(r.offset_north, -1500, 1e-3f);
  EXPECT_EQ(r.offset_east, 0);
}

TEST_F(RadarPicture, APictureLeavesTheDeviceAndTheWorldAsItFoundThemOnEveryPath) {
  mat4 near_projection = mat4::translation(1, 2, 3), far_projection = mat4::translation(4, 5, 6);
  scene_proxie& w = g_scene_proxie;
  mat4* const saved_near = w.camera_projection_near;
  mat4* const saved_far = w.camera_projection_far;
  w.camera_projection_near = &near_projection;
  w.camera_projection_far = &far_projection;
  gfx::device& d = *g_app.device;
  gfx::light lamp;
  lamp.type = gfx::light_type::point;
  lamp.diffuse = {0.2f, 0.3f, 0.4f, 1};
  d.set_light(0, lamp);
  d.set_render_state(gfx::rs::fog_color, 0xFF123456);
  g_app.fog_color = 0xFF123456;
  const std::uint32_t clear = g_app.clear_color, ambient = g_app.ambient_color;
  g_app.cull_mode = gfx::cull::cw;
  g_app.mirror_cull_mode = gfx::cull::ccw;
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    if (failing) {
      // A render-to-surface of another size refuses the picture's target.
      w.instrument_rts.reset();
      g_app.create_render_to_surface(w.instrument_rts, 512, 512, gfx::format::a8r8g8b8);
    }
    const gfx::state_block before(d);
    naval_radar r;
    r.render_picture(0, 0, 3704);
    const std::vector<std::string> changed = gfx::state_block(d).differences(before);
    EXPECT_TRUE(changed.empty()) << changed.front();
    EXPECT_EQ(g_app.fog_color, 0xFF123456u);
    EXPECT_EQ(g_app.clear_color, clear);
    EXPECT_EQ(g_app.ambient_color, ambient);
    EXPECT_EQ(g_app.cull_mode, static_cast<int>(gfx::cull::cw));
    EXPECT_EQ(g_app.mirror_cull_mode, static_cast<int>(gfx::cull::ccw));
    EXPECT_FALSE(g_app.offscreen_pass);
    EXPECT_FLOAT_EQ(near_projection.position().z, 3);
    EXPECT_FLOAT_EQ(far_projection.position().z, 6);
    EXPECT_EQ(pictures, 1) << "the failing picture draws nothing";
    EXPECT_EQ(logged("radar_picture.cpp line"), failing);
  }
  w.camera_projection_near = saved_near;
  w.camera_projection_far = saved_far;
}

}  // namespace
