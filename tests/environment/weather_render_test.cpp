// The weather drawn on the GL back end: rain streaks over a cleared view, the overcast sheet
// seen from below, and a day-side pixel of the globe against its formula worked out here.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/earth.h"
#include "environment/rain.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"
#include "support/sky_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

class WeatherRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    g_app.device = std::move(device_);
    guard_ = std::make_unique<sky_world_guard>();
    tree_ = std::make_unique<temp_tree>();
    scene_proxie& w = g_scene_proxie;
    saved_visibility_ = g_app.visibility;
    w.camera_projection = &projection_;
    w.camera_projection_near = &projection_near_;
    w.camera_world = &camera_world_;
    w.camera_view = &camera_view_;
    w.sky_light = &sun_;
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    if (g_app.device) {
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
    }
    g_app.visibility = saved_visibility_;
    guard_.reset();
    tree_.reset();
    gl_device_test::TearDown();
  }

  void look(const vec3& eye, const vec3& forward, const vec3& up, float far_plane) {
    camera_view_ = mat4::look_at_lh(eye, eye + forward, up);
    inverse(camera_view_, camera_world_);
    projection_ = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, far_plane);
    projection_near_ = mat4::perspective_fov_lh(1.0f, 1.0f, 0.1f, 1000.0f);
    g_app.device->set_transform(gfx::ts::view, camera_view_);
    g_app.device->set_transform(gfx::ts::projection, projection_);
  }
  std::vector<std::uint32_t> screen() {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    return px;
  }
  std::uint32_t at(int x, int y) { return screen().at(static_cast<std::size_t>(y) * width + x); }
  void write_white(const std::string& path) {
    const std::vector<std::uint32_t> white(64, 0xFFFFFFFF);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, white.data(), 8, 8, bmp));
    tree_->file(path, std::string(bmp.begin(), bmp.end()));
  }

  mat4 projection_ = mat4::identity(), projection_near_ = mat4::identity();
  mat4 camera_world_ = mat4::identity(), camera_view_ = mat4::identity();
  gfx::light sun_{};

  std::unique_ptr<temp_tree> tree_;

 private:
  std::unique_ptr<sky_world_guard> guard_;
  float saved_visibility_ = 0;
};

TEST_F(WeatherRender, RainStreaksAreGreyOverTheClearedView) {
  scene_proxie& w = g_scene_proxie;
  look({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1000);
  w.light_color[0] = 0.9f, w.light_color[1] = 0.6f, w.light_color[2] = 0.3f;  // grey 153
  w.frame_seconds = 0.02f;
  rain r;
  r.half_size = 3;
  r.particle_size = 0.2f;
  r.fall_speed = 10;
  ASSERT_TRUE(r.create(""));
  r.set_intensity(1);
  r.frame_move();
  r.render();
  int lit = 0;
  for (std::uint32_t c : screen()) {
    if (red_of(c) == 0) continue;
    ++lit;
    EXPECT_TRUE(colour_near(c, 0xFF999999u, 2));
  }
  EXPECT_GT(lit, 10);
  // Nothing at intensity 0.
  g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  r.set_intensity(0);
  r.render();
  for (std::uint32_t c : screen()) EXPECT_EQ(c & 0xFFFFFFu, 0u);
}

TEST_F(WeatherRender, OvercastSheetSeenFromBelow) {
  scene_proxie& w = g_scene_proxie;
  write_white("graphics/clouds8.dds");
  look({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 150000);
  w.cloud_base = 1000;
  w.fog_color[0] = w.fog_color[1] = w.fog_color[2] = 0.3f;
  cloud_layer l;
  ASSERT_TRUE(l.build());
  l.set_overcast(1.0f);
  ASSERT_EQ(l.overcast_level, 8);
  ASSERT_NE(l.overcast_texture, nullptr);
  l.frame_move();
  l.render();
  // Lit by its emissive fog colour alone: 0.3 x 255 / 192 of white.
  const int expected = static_cast<int>(std::lround(0.3f * 255.0f / 192.0f * 255.0f));
  const std::uint32_t c = at(width / 2, height / 2);
  EXPECT_NEAR(red_of(c), expected, 4);
  EXPECT_NEAR(blue_of(c), expected, 4);
}

// The puff field looked at from under the cloud base, the puffs turned to the camera and grey
// (lit by the fog colour) so that every blend shows in the colour. Picture n is a heap of
// `colour(n)` in the middle of a clear square, wider than high like the quad.
class PuffRender : public WeatherRender {
 protected:
  void TearDown() override {
    if (saved_orientation_) g_scene_proxie.camera_orientation = *saved_orientation_;
    WeatherRender::TearDown();
  }
  void make_field(clouds& k, std::uint32_t (*colour)(int n)) {
    for (int n = 0; n < 8; ++n) {
      std::vector<std::uint32_t> heap(64 * 32);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
          const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 16 - 1;
          const double a = std::clamp(1.5 * (1 - std::hypot(1.4 * dx, 2.2 * (dy + 0.15))), 0.0, 1.0);
          heap[static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)] =
              static_cast<std::uint32_t>(std::lround(255 * a)) << 24 | (colour(n) & 0xFFFFFFu);
        }
      std::vector<std::uint8_t> dds;
      ASSERT_TRUE(gfx::encode_image(gfx::image_file::dds, heap.data(), 64, 32, dds));
      tree_->file("graphics/cloud" + std::to_string(n) + ".dds", std::string(dds.begin(), dds.end()));
    }
    look({0, 0, 0}, {0.3f, 1, 0.2f}, {0, 0, 1}, 150000);
    orientation_ = camera_world_;
    orientation_.m[3][0] = orientation_.m[3][1] = orientation_.m[3][2] = 0;
    scene_proxie& w = g_scene_proxie;
    saved_orientation_ = std::exchange(w.camera_orientation, &orientation_);
    w.cloud_base = 1000;
    w.camera_altitude = 0;
    w.fog_color[0] = 0.3f, w.fog_color[1] = 0.25f, w.fog_color[2] = 0.2f;
    k.init();
    k.set_cover(1);
    k.frame_move();
    ASSERT_FALSE(k.puff_alpha[0].empty()) << "the pictures are read";
    g_app.set_default_render_states(true);  // blending by the source's alpha, as the program draws
  }
  // The colours the window shows (the back buffer's alpha is not shown).
  std::vector<std::uint32_t> draw(clouds& k, GLuint64* fragments = nullptr) {
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    GLuint query = 0;
    const bool counted = fragments && epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (counted) {
      glGenQueries(1, &query);
      glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
    }
    k.render();
    if (fragments) *fragments = 0;
    if (counted) {
      glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
      glGetQueryObjectui64v(query, GL_QUERY_RESULT, fragments);
      glDeleteQueries(1, &query);
    }
    std::vector<std::uint32_t> px = screen();
    for (std::uint32_t& c : px) c |= 0xFF000000u;
    return px;
  }
  // Pixels of `a` that differ from `b` by more than a level, and pixels `b` lights.
  static std::pair<int, int> differing_and_lit(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int differing = 0, lit = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      lit += red_of(b[i]) > 0 || (b[i] & 0xFFFF) != 0;
      differing += !colour_near(a[i], b[i], 1);
    }
    return {differing, lit};
  }

  mat4 orientation_ = mat4::identity();
  std::optional<mat4*> saved_orientation_;
};

// A puff is drawn as the outline of what its picture shows: the same pixels as its whole quad,
// with fewer of them shaded.
TEST_F(PuffRender, PuffOutlinesDrawWhatTheWholeQuadsDraw) {
  clouds k;
  make_field(k, [](int) { return 0xFFFFFFu; });
  GLuint64 outlined = 0, whole = 0;
  // The puffs draw a pixel at a time and give the multisampling back for what follows.
  g_app.device->set_render_state(gfx::rs::multisample_antialias, 1);
  const std::vector<std::uint32_t> a = draw(k, &outlined);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::multisample_antialias), 1u);
  for (auto& levels : k.puff_alpha) levels.clear();  // pictures not read: whole quads
  const std::vector<std::uint32_t> b = draw(k, &whole);
  ASSERT_EQ(a.size(), b.size());
  const auto [differing, lit] = differing_and_lit(a, b);
  EXPECT_GT(lit, static_cast<int>(a.size()) / 4) << "puffs in view";
  EXPECT_EQ(differing, 0);
  if (whole > 0) {
    EXPECT_LT(static_cast<double>(outlined), 0.8 * static_cast<double>(whole));
  }
}

// Every puff of the pass in one draw from the stacked pictures shows what a draw a puff, each
// with its own picture, shows: each puff its own picture (each a colour of its own here), in the
// same far-to-near order, outlined or whole.
TEST_F(PuffRender, OneDrawOfAllPuffsShowsWhatADrawAPuffShows) {
  clouds k;
  make_field(k, [](int n) {
    const std::uint32_t tints[8] = {0xFFFFFF, 0xFF4040, 0x40FF40, 0x4040FF, 0xFFFF40, 0x40FFFF, 0xFF40FF, 0x808080};
    return tints[n];
  });
  ASSERT_NE(k.puff_atlas, nullptr) << "eight pictures of one size are stacked";
  EXPECT_EQ(k.puff_atlas->height(), 8 * k.puff_textures[0]->height());
  for (bool outlined : {true, false}) {
    SCOPED_TRACE(outlined ? "outlined" : "whole quads");
    if (!outlined)
      for (auto& levels : k.puff_alpha) levels.clear();
    const std::vector<std::uint32_t> batched = draw(k);
    const int drawn = k.puffs_drawn;
    gfx::texture_ptr atlas = std::exchange(k.puff_atlas, nullptr);
    const std::vector<std::uint32_t> single = draw(k);
    EXPECT_EQ(k.puffs_drawn, drawn);
    k.puff_atlas = atlas;
    ASSERT_EQ(batched.size(), single.size());
    const auto [differing, lit] = differing_and_lit(batched, single);
    EXPECT_GT(drawn, 20);
    EXPECT_GT(lit, static_cast<int>(single.size()) / 4) << "puffs in view";
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(WeatherRender, DaySideGlobePixelFollowsTheFormula) {
  scene_proxie& w = g_scene_proxie;
  earth e;
  e.create_buffers();
  ASSERT_NE(e.globe_vertex_shader, nullptr);
  ASSERT_NE(e.globe_pixel_shader, nullptr);
  ASSERT_NE(e.ring_vertex_shader, nullptr);
  // Land everywhere (mask 0), dark nights, no clouds, flat ground, ripples at one half.
  const std::uint32_t day = 0xFF66A033;
  const std::uint32_t fills[earth::texture_count] = {0xFF000000, 0xFF000000, 0xFF000000, day,
                                                     0xFF808080, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
  for (int i = 0; i < earth::texture_count; ++i) ASSERT_TRUE(g_app.create_solid_texture(e.textures[i], 4, 4, true, fills[i]));
  e.textures_loaded = true;

  w.camera_altitude = 15240;
  w.camera_east = 0, w.camera_north = 0;
  w.far_distance = 30.0f * 15240.0f;
  look({0, 0, 0}, {0, -1, 0}, {0, 0, 1}, 600000);
  const float s = std::sqrt(0.5f);
  sun_.direction = {s, -s, 0};  // in view space (s, 0, s)
  e.build_cap();
  e.render_globe();

  // At the disc's centre the normal faces the eye: T1 = (0, 0, -1), T2 = (0, 0, 1).
  const float lit = s + 0.2f;
  const float haze = std::exp(-1.5f);
  const float ripple = 128.0f / 255.0f + 0.5f;
  const float surface[3] = {0x66 / 255.0f * ripple, 0xA0 / 255.0f * ripple, 0x33 / 255.0f * ripple};
  const float tint[3] = {0.25f, 0.5f, 0.75f};
  int expected[3];
  for (int c = 0; c < 3; ++c) {
    const float v = lit * (haze * tint[c] + (1 - haze) * surface[c]);
    expected[c] = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  }
  const std::uint32_t c = at(width / 2, height / 2);
  EXPECT_NEAR(red_of(c), expected[0], 3);
  EXPECT_NEAR(green_of(c), expected[1], 3);
  EXPECT_NEAR(blue_of(c), expected[2], 3);
}

}  // namespace
