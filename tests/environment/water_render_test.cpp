// The water drawn on the GL back end: the flat plane over the sea cells of a small island grid,
// the grid-mode sea's shading moving with the waves, and the light shafts under the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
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

constexpr std::uint32_t clear_colour = 0xFFFF00FF;

float brightness(std::uint32_t c) { return static_cast<float>(red_of(c) + green_of(c) + blue_of(c)) / 3; }

class WaterRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.device = std::move(device_);
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.water_level, w.origin_x,   w.origin_y,       w.origin_z,         w.waves_on,
              w.reflections_on, w.camera_above_water, w.camera_world, w.fog_sea, w.sun_light,
              w.sky_light,   w.light_color[1], g_app.paused, {w.sea_color[0], w.sea_color[1], w.sea_color[2]}};
    w.water_level = w.origin_x = w.origin_y = w.origin_z = 0;
    w.sky_light = nullptr;
    w.camera_world = &camera_world_;
    g_app.paused = false;
    std::unique_ptr<gfx::effect> fx;
    std::string errors;
    ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/water.effect"), fx, &errors), gfx::ok)
        << errors;
    w.water_effect.effect = std::move(fx);
    w.water_effect.get_handles();
    g_app.set_default_render_states(true);
    land_ = std::make_unique<terrain>();
    // A mid-grey bump picture leaves the normals as they are.
    g_app.create_solid_texture(land_->water_texture, 4, 4, false, 0xFF808080);
    g_app.create_solid_texture(land_->spray_texture, 4, 4, false, 0xFFFFFFFF);
  }
  void TearDown() override {
    if (g_app.device) {
      land_.reset();
      scene_proxie& w = g_scene_proxie;
      w.water_effect = ::water_effect{};
      w.global_textures[texture_slot::sun].reset();
      const saved& s = saved_;
      w.water_level = s.water_level;
      w.origin_x = s.origin_x;
      w.origin_y = s.origin_y;
      w.origin_z = s.origin_z;
      w.waves_on = s.waves_on;
      w.reflections_on = s.reflections_on;
      w.camera_above_water = s.camera_above_water;
      w.camera_world = s.camera_world;
      w.fog_sea = s.fog_sea;
      w.sun_light = s.sun_light;
      w.sky_light = s.sky_light;
      w.light_color[1] = s.green;
      g_app.paused = s.paused;
      for (int c = 0; c < 3; ++c) w.sea_color[c] = s.sea_color[c];
      device_ = std::move(g_app.device);
    }
    gl_device_test::TearDown();
  }

  void view(const mat4& v, const mat4& projection) {
    inverse(v, camera_world_);
    g_app.device->set_transform(gfx::ts::view, v);
    g_app.device->set_transform(gfx::ts::projection, projection);
  }
  void clear(std::uint32_t colour) {
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, colour, 1.0f, 0);
  }
  // A 64 x 64 grid of 10 m cells: its western `land_columns` land at 50 m, the rest sea at -50 m.
  void cell_grid(int land_columns) {
    terrain& t = *land_;
    set_test_grid(t, 64, 10, [land_columns](int, int c) { return c < land_columns ? 50 : -50; });
    t.build_tile_grid();
    t.update_level_of_detail();
  }
  std::vector<std::uint32_t> frame() {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px;
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px.at(static_cast<std::size_t>(y) * width + x);
  }

  std::unique_ptr<terrain> land_;
  mat4 camera_world_ = mat4::identity();

 private:
  struct saved {
    float water_level, origin_x, origin_y, origin_z;
    bool waves_on, reflections_on, camera_above_water;
    mat4* camera_world;
    float fog_sea;
    gfx::light sun_light;
    gfx::light* sky_light;
    float green;
    bool paused;
    std::array<int, 3> sea_color;
  } saved_{};
};

// A 64 x 64 grid of 10 m cells: the western half land at 50 m, the eastern half sea at -50 m;
// beyond the grid the default depth. Seen straight down over x and z from 0 to 640 m, 10 m a
// pixel, +x to the right and +z up.
TEST_F(WaterRender, FlatPlaneCoversTheSeaCellsAndOnlyThem) {
  terrain& t = *land_;
  cell_grid(32);

  scene_proxie& w = g_scene_proxie;
  w.waves_on = false;
  w.reflections_on = false;
  w.camera_above_water = true;
  view(mat4::look_at_lh({320, 500, 320}, {320, 0, 320}, {0, 0, 1}), mat4::ortho_lh(640, 640, 1, 1000));
  clear(clear_colour);
  t.render_water_surface();
  const std::vector<std::uint32_t> px = frame();

  // Pixel column p covers x around 10 p + 5, row q covers z around 635 - 10 q.
  int land = 0, sea = 0;
  for (int q = 5; q < 59; ++q) {
    for (int p = 0; p < width; ++p) {
      const std::uint32_t c = at(px, p, q);
      if (p >= 4 && p <= 26) {
        EXPECT_EQ(c, clear_colour) << "land at " << p << "," << q;
        ++land;
      } else if (p >= 34 && p <= 62) {
        EXPECT_FALSE(colour_near(c, clear_colour, 40)) << "sea at " << p << "," << q;
        ++sea;
      }
    }
  }
  EXPECT_GT(land, 0);
  EXPECT_GT(sea, 0);
  // Beyond the grid's northern edge (the top row, z over 630) lies the default depth: water
  // over the land's columns too.
  EXPECT_FALSE(colour_near(at(px, 10, 0), clear_colour, 40));
}

// The picture seen through the surface is read at each pixel's own place in it, in a viewport
// at the target's corner and in one inside it: a picture of four coloured quarters (red, green
// over blue, white) under a calm sea seen straight down. As the device has always read it, a
// pixel samples the picture at its top-left corner: a pixel next to the middle on the left or
// above reads one colour, the middle pixel a blend of its two neighbours.
TEST_F(WaterRender, RefractionIsReadAtEachPixelsOwnPlaceInTheViewport) {
  terrain& t = *land_;
  cell_grid(0);
  t.bump = 0;  // no ripples: the picture is read unshifted
  t.use_refmap = false;
  t.use_refrac = true;

  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  gfx::texture_ptr& target = w.render_targets[6].texture;
  const gfx::texture_ptr saved_target = target;
  const std::array<float, 3> saved_fog{w.fog_color[0], w.fog_color[1], w.fog_color[2]};
  const ::viewport saved_viewport = d.get_viewport();
  ASSERT_EQ(d.create_texture(width, height, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, target), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(target->lock_rect(0, lr), gfx::ok);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) +
                                                 static_cast<std::ptrdiff_t>(y) * lr.pitch);
    for (int x = 0; x < width; ++x)
      row[x] = y < height / 2 ? (x < width / 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < width / 2 ? 0xFF0000FF : 0xFFFFFFFF);
  }
  target->unlock_rect(0);
  w.waves_on = false;
  w.reflections_on = true;
  w.camera_above_water = true;
  w.fog_color[0] = w.fog_color[1] = w.fog_color[2] = 0;
  w.sun_light.direction = normalize(vec3{1, -0.2f, 0});  // low and aside: no glint straight down
  view(mat4::look_at_lh({320, 500, 320}, {320, 0, 320}, {0, 0, 1}), mat4::ortho_lh(640, 640, 1, 1000));

  enum class seen { red, green, blue, white, red_green, red_blue, other };
  auto kind = [](std::uint32_t c) {
    const int r = red_of(c), g = green_of(c), b = blue_of(c);
    const bool R = r > 90, G = g > 90, B = b > 90, r0 = r < 40, g0 = g < 40, b0 = b < 40;
    if (R && G && B) return seen::white;
    if (R && g0 && b0) return seen::red;
    if (G && r0 && b0) return seen::green;
    if (B && r0 && g0) return seen::blue;
    if (r > 50 && g > 50 && b0) return seen::red_green;
    if (r > 50 && b > 50 && g0) return seen::red_blue;
    return seen::other;
  };
  struct sample {
    int x, y;
    seen expected;
  };
  struct view_case {
    ::viewport vp;
    std::vector<sample> samples;
  };
  // In a viewport (x, y, w, h), pixel x0 + w / 2 reads the picture at its middle column.
  const view_case cases[] = {
      {{0, 0, 64, 64, 0, 1},
       {{5, 5, seen::red}, {58, 5, seen::green}, {5, 58, seen::blue}, {58, 58, seen::white},
        {31, 10, seen::red}, {32, 10, seen::red_green}, {33, 10, seen::green},
        {10, 31, seen::red}, {10, 32, seen::red_blue}, {10, 33, seen::blue}}},
      {{8, 16, 32, 32, 0, 1},
       {{12, 20, seen::red}, {36, 20, seen::green}, {12, 44, seen::blue}, {36, 44, seen::white},
        {23, 24, seen::red}, {24, 24, seen::red_green}, {25, 24, seen::green},
        {12, 31, seen::red}, {12, 32, seen::red_blue}, {12, 33, seen::blue}}},
  };
  for (const view_case& c : cases) {
    ASSERT_EQ(d.set_viewport(c.vp), gfx::ok);
    clear(clear_colour);
    t.render_water_surface();
    const std::vector<std::uint32_t> px = frame();
    for (const sample& s : c.samples)
      EXPECT_EQ(kind(at(px, s.x, s.y)), s.expected)
          << "viewport at " << c.vp.x << "," << c.vp.y << ": pixel " << s.x << "," << s.y << " is " << std::hex
          << at(px, s.x, s.y);
  }
  d.set_viewport(saved_viewport);
  target = saved_target;
  for (int k = 0; k < 3; ++k) w.fog_color[k] = saved_fog[static_cast<std::size_t>(k)];
}

// Brightness spread along the rows below `top`, averaged: a calm sea seen straight ahead is
// nearly even along a row, waves are not.
double row_spread(const std::vector<std::uint32_t>& px, int top) {
  double total = 0;
  for (int y = top; y < gl_device_test::height; ++y) {
    double sum = 0, sum2 = 0;
    for (int x = 0; x < gl_device_test::width; ++x) {
      const double b = brightness(px[static_cast<std::size_t>(y) * gl_device_test::width + x]);
      sum += b;
      sum2 += b * b;
    }
    const double mean = sum / gl_device_test::width;
    total += std::sqrt(std::max(sum2 / gl_device_test::width - mean * mean, 0.0));
  }
  return total / (gl_device_test::height - top);
}

namespace water_render_cases {
// The waves of a 10 m/s wind at `time`, filled into the sea's patch.
void make_waves(terrain& t, float time) {
  wave_inputs in;
  in.wave_time = time;
  in.cell_size = t.sea::cell_size;
  in.swelling = t.swelling;
  in.wind_speed = 10;
  in.wind_beta = 0.4f;
  in.frame_seconds = 0.02f;
  t.waves.synthesize(in);
  t.fill_wave_patch();
}

// A bright sea with waves, seen from above the water without its reflection, under a low sun
// shining towards `sun_direction`, glinting on the waves.
void bright_wave_sea(const vec3& sun_direction) {
  scene_proxie& w = g_scene_proxie;
  w.waves_on = true;
  w.reflections_on = false;
  w.camera_above_water = true;
  w.sea_color[0] = 80, w.sea_color[1] = 160, w.sea_color[2] = 240;
  w.sun_light.direction = normalize(sun_direction);
  w.sun_light.diffuse = {1, 1, 1, 1};
}
}  // namespace water_render_cases

TEST_F(WaterRender, GridSeaWithWavesShadesVaryingAndMovesBetweenFrames) {
  terrain& t = *land_;
  // Four rings of patches around the centre tile: the bump fades out 5.3 tiles away.
  t.mesh_distance = 4000;
  ASSERT_TRUE(t.create());
  t.worker.stop();
  ASSERT_EQ(t.ring_count, 4);
  water_render_cases::bright_wave_sea({0, -0.25f, -1});
  // From 15 m up looking down across the water ahead.
  view(mat4::look_at_lh({0, 15, 0}, {0, 0, 60}, {0, 1, 0}), mat4::perspective_fov_lh(1.0f, 1.0f, 0.5f, 3000));
  auto render_at = [&](float time) {
    water_render_cases::make_waves(t, time);
    clear(clear_colour);
    t.render_water_surface();
    return frame();
  };
  // The wave mesh draws without multisampling and gives the state back for what follows.
  g_app.device->set_render_state(gfx::rs::multisample_antialias, 1);
  const std::vector<std::uint32_t> first = render_at(5);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::multisample_antialias), 1u);
  const std::vector<std::uint32_t> second = render_at(6.5f);
  // The lower half looks at the water only.
  for (const auto* px : {&first, &second}) {
    for (int y = 40; y < height; ++y)
      for (int x = 0; x < width; x += 7) EXPECT_FALSE(colour_near(at(*px, x, y), clear_colour, 40)) << x << "," << y;
    EXPECT_GT(row_spread(*px, 40), 1.5) << "the waves shade the surface unevenly";
  }
  double change = 0;
  for (int y = 40; y < height; ++y)
    for (int x = 0; x < width; ++x) change += std::fabs(brightness(at(first, x, y)) - brightness(at(second, x, y)));
  EXPECT_GT(change / ((height - 40) * width), 0.4) << "the shading moves with the waves";
}

// The far patches drawn together in one batch, each with its own bump fade carried by its
// vertices, look as they do drawn one by one with the fade as a uniform (without the batch
// buffers every patch is drawn alone).
TEST_F(WaterRender, FarPatchesDrawnTogetherLookAsDrawnOneByOne) {
  terrain& t = *land_;
  t.mesh_distance = 6000;
  ASSERT_TRUE(t.create());
  t.worker.stop();
  water_render_cases::bright_wave_sea({0.3f, -0.25f, -1});
  // Low over the water looking far across it: the far patches fill the upper half.
  view(mat4::look_at_lh({0, 8, 0}, {0, 0, 200}, {0, 1, 0}), mat4::perspective_fov_lh(1.0f, 1.0f, 0.5f, 6000));
  water_render_cases::make_waves(t, 5);
  auto render = [&] {
    clear(clear_colour);
    t.render_water_surface();
    return frame();
  };
  const std::vector<std::uint32_t> batched = render();
  const auto* v = reinterpret_cast<const sea_vertex*>(t.batch_vertices->data());
  ASSERT_TRUE(std::any_of(v, v + 16, [](const sea_vertex& x) { return x.v1 > 0 && x.v1 < 1; }))
      << "no patch was drawn in the batch";
  t.batch_vertices.reset();
  const std::vector<std::uint32_t> alone = render();
  double difference = 0;
  int apart = 0;
  for (std::size_t k = 0; k < alone.size(); ++k) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((batched[k] >> shift) & 0xFF), b = static_cast<int>((alone[k] >> shift) & 0xFF);
      difference += std::abs(a - b);
      apart += std::abs(a - b) > 8 ? 1 : 0;
    }
  }
  EXPECT_LT(difference / (3.0 * static_cast<double>(alone.size())), 0.005) << "mean difference of 255";
  // A few pixels along the seams of moved patches may round the other way.
  EXPECT_LT(apart, 12);
}

TEST_F(WaterRender, LightShaftsBrightenTheViewUnderWater) {
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  g_app.create_solid_texture(w.global_textures[texture_slot::sun], 8, 8, true, 0xFFFFFFFF);
  w.sun_light.direction = {0, -1, 0};
  w.fog_sea = 10;
  w.waves_on = true;
  g_app.paused = true;
  d.set_render_state(gfx::rs::ambient, 0xFFFFFFFF);
  // Under the water at 5 m, looking along +z through the shafts' box.
  view(mat4::look_at_lh({0, -5, 0}, {0, -5, 1}, {0, 1, 0}), mat4::perspective_fov_lh(1.2f, 1.0f, 0.1f, 500));
  clear(0xFF000030);
  const std::vector<std::uint32_t> before = frame();
  land_->render_light_shafts();
  const std::vector<std::uint32_t> after = frame();
  double gain = 0;
  float brightest = 0;
  for (std::size_t k = 0; k < after.size(); ++k) {
    const float b = brightness(after[k]) - brightness(before[k]);
    EXPECT_GE(b, -1.0f) << "additive: nothing gets darker";
    gain += b;
    brightest = std::max(brightest, b);
  }
  EXPECT_GT(gain / static_cast<double>(after.size()), 5.0);
  EXPECT_GT(brightest, 100.0f);
}

}  // namespace
