// The radar's screen on the GL back end: the sweep's image, the bearing scale and the tint drawn
// in one pass through the screen's pixel program look as the three passes drawn one over the
// other (the program left out), with the marks over them tinted alike. The image holds a few
// fading wedges and the scale is turned, so that a look-up in the wrong place, a wrong blend of
// the three or an untinted mark shows. The pass kept in the cache's target looks as the pass drawn
// in the window, and is drawn again exactly when what it shows changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/state_block.h"
#include "platform/resources.h"
#include "support/gl_fixture.h"
#include "support/radar_gl.h"
#include "support/window_clicks.h"
#include "world/instrument_targets.h"
#include "world/radar_screen_program.h"
#include "world/scene_proxie.h"

namespace radar_screen_render_test {

constexpr int W = 640, H = 480;

class RadarScreenGl : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene_proxie& w = g_scene_proxie;
    saved_radar_ = g_naval_radar_child;
    set_overlay_test_states(*g_app.device, W, H);
    root.fit_to_viewport();
    world_.set_aside();
    ASSERT_NO_FATAL_FAILURE(world_.load_sweep());
    saved_scale_ = w.global_textures[texture_slot::radar_screen];
    w.global_textures[texture_slot::radar_screen] = test_scale(64);
    std::string errors;
    ASSERT_EQ(g_app.device->create_pixel_shader(platform::resource_text("shaders/radar_screen.frag"),
                                                g_radar_screen_shader, &errors),
              gfx::ok)
        << errors;
  }
  void TearDown() override {
    if (g_app.device) {  // the set-up got its device
      scene_proxie& w = g_scene_proxie;
      root.shut_down();
      world_.restore();
      g_radar_screen_shader.reset();
      w.global_textures[texture_slot::radar_screen] = saved_scale_;
      g_naval_radar_child = saved_radar_;
      for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
      g_app.clear_texture_cache();
    }
    gl_app_test::TearDown();
  }

  // A scale of the test's own, n texels a side: white but for a clear rim (as the real scale's)
  // and one clear quarter, so that a turned or mirrored look-up shows.
  static gfx::texture_ptr test_scale(int n) {
    gfx::texture_ptr t;
    EXPECT_EQ(g_app.device->create_texture(n, n, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
    gfx::locked_rect lr;
    if (t && t->lock_rect(0, lr) == gfx::ok) {
      for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.bits) + y * lr.pitch);
        for (int x = 0; x < n; ++x) {
          const bool rim = x < 2 || y < 2 || x >= n - 2 || y >= n - 2;
          row[x] = rim || (x < n / 2 && y < n / 2) ? 0x00FFFFFFu : 0xFFFFFFFFu;
        }
      }
      t->unlock_rect(0);
    }
    return t;
  }

  // The radar's picture all white: every wedge echoes.
  static void white_picture() {
    gfx::surface_ptr s;
    const gfx::texture_ptr& t = g_scene_proxie.render_targets[instrument_target::radar_picture + 1].texture;
    ASSERT_EQ(t->surface_level(0, s), gfx::ok);
    ASSERT_EQ(g_scene_proxie.instrument_rts->begin_scene(s), gfx::ok);
    g_app.device->clear(gfx::clear_target, 0xFFFFFFFF, 1.0f, 0);
    g_scene_proxie.instrument_rts->end_scene(gfx::filter::none);
  }

  // The radar opened as a child of the root and laid out, its picture all white; null (with a
  // failure) when it did not open.
  naval_radar* open_radar_on_white(gui_window*& w) {
    root.open_child(radar_window_proc, 0);
    w = root.find_child_by_callback(radar_window_proc);
    if (!w) {
      ADD_FAILURE() << "the radar window did not open";
      return nullptr;
    }
    lay_out_window(w);
    white_picture();
    return &radar_of(w);
  }

  // The same with fading wedges swept from the north-east, a step each (eight: a quarter turn).
  naval_radar* open_radar_with_wedges(gui_window*& w, int steps) {
    naval_radar* r = open_radar_on_white(w);
    if (!r) return nullptr;
    r->clear_request = true;
    r->sweep_angle = 1.2f;
    for (int i = 0; i < steps; ++i) r->sweep_step(0, 0);
    return r;
  }

  // The screen's pass kept in the cache's target and laid over the PPI looks as the pass drawn
  // in the window: within a level of rounding everywhere (the target holds the pass
  // premultiplied in eight bits), also with the own point off the centre, without the tint and
  // with the window moved by part of a pixel or drawn smaller (in a corner of the larger target
  // made before).
  void expect_cached_screen_as_drawn_in_the_window() {
    gui_window* w = nullptr;
    naval_radar* opened = open_radar_with_wedges(w, 8);
    ASSERT_NE(opened, nullptr);
    naval_radar& r = *opened;
    r.rings_on = r.ebl_on = true;
    const float x = w->local[3][0], y = w->local[3][1], sx = w->local[0][0], sy = w->local[1][1];
    const struct {
      const char* name;
      float east;  // off the centre, of the range
      std::uint32_t tint;
      float moved;  // the window, in pixels across and down
      float turn;   // of the scale
      float scale;  // of the window
    } cases[] = {{"centred", 0, 0x3F3F7FFF, 0, 0.7f, 1},
                 {"off the centre", 0.4f, 0x3F3F7FFF, 0, 0.7f, 1},
                 {"no tint", 0, 0x003F7FFF, 0, 0, 1},
                 {"moved by part of a pixel", 0.2f, 0x3F3F7FFF, 37.3f, 1.9f, 1},
                 {"smaller", 0.2f, 0x3F3F7FFF, -21.6f, 1.1f, 0.8f}};
    for (const auto& c : cases) {
      r.offset_east = c.east * naval_radar::metres_per_nm * r.range_nm;
      r.tint_color = c.tint;
      r.scale_rotation = c.turn;
      w->set_position(x + c.moved / 320, y - c.moved / 240);
      w->set_scale(c.scale * sx, c.scale * sy);
      r.cache_screen = false;
      const std::vector<std::uint32_t> direct = draw_window_alone(w);
      r.cache_screen = true;
      const std::uint32_t draws = r.screen_cache.draws;
      draw_window_alone(w);
      const std::vector<std::uint32_t> cached = draw_window_alone(w);
      EXPECT_EQ(r.screen_cache.draws, draws + 1) << c.name << ": drawn into the cache once, then taken from it";
      ASSERT_EQ(cached.size(), direct.size());
      double sum = 0;
      int most = 0, echo = 0;
      for (std::size_t i = 0; i < cached.size(); ++i) {
        for (int shift : {16, 8, 0}) {
          const int d =
              std::abs(static_cast<int>(cached[i] >> shift & 255u) - static_cast<int>(direct[i] >> shift & 255u));
          sum += d;
          most = std::max(most, d);
        }
        echo += green_of(direct[i]) > red_of(direct[i]) + 60;
      }
      const double mean = sum / (3.0 * static_cast<double>(cached.size()));
      EXPECT_GT(echo, 2000) << c.name << ": the wedges show";
      EXPECT_LE(most, 1) << c.name;
      EXPECT_LT(mean, 0.001) << c.name;
    }
  }

  gui root;

 private:
  naval_radar saved_radar_;
  radar_gl_world world_;
  gfx::texture_ptr saved_scale_;
};

TEST_F(RadarScreenGl, TheScreenInOnePassLooksAsItsThreePasses) {
  gui_window* w = nullptr;
  naval_radar* opened = open_radar_with_wedges(w, 8);
  ASSERT_NE(opened, nullptr);
  naval_radar& r = *opened;
  ASSERT_EQ(&r, &g_naval_radar_child);
  // The scale turned by 40 degrees.
  r.scale_rotation = 0.7f;
  r.rings_on = r.ebl_on = true;

  const std::vector<std::uint32_t> one = draw_window_alone(w);
  const gfx::shader_ptr program = g_radar_screen_shader;
  g_radar_screen_shader.reset();
  const std::vector<std::uint32_t> three = draw_window_alone(w);
  g_radar_screen_shader = program;
  ASSERT_EQ(one.size(), three.size());

  // The same picture: on average within a level, and only the odd pixel (where a mark now lies
  // over the scale rather than under it) further off than rounding.
  double sum = 0;
  int far = 0, echo = 0;
  for (std::size_t i = 0; i < one.size(); ++i) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
      const int d = std::abs(static_cast<int>(one[i] >> shift & 255u) - static_cast<int>(three[i] >> shift & 255u));
      sum += d;
      most = std::max(most, d);
    }
    far += most > 6;
    echo += green_of(three[i]) > red_of(three[i]) + 60;
  }
  EXPECT_GT(echo, 2000) << "the wedges show";
  EXPECT_LT(sum / (3.0 * static_cast<double>(one.size())), 0.25);
  EXPECT_LT(far, 200);
}

// The screen's parts without the image's or the scale's look-up are drawn where those look-ups
// are clear: the picture is the one the whole program draws everywhere, also where the image's
// older wedges drifted up and to the left beyond the swept disc, with a scale clear within a
// ring (as the real one), off the centre and with the tint clear.
TEST_F(RadarScreenGl, ThePartsWithoutALookUpDrawTheSameScreen) {
  gfx::shader_ptr parts[3];
  for (auto [file, slot] : {std::pair{"shaders/radar_screen_image.frag", 0}, {"shaders/radar_screen_scale.frag", 1},
                            {"shaders/radar_screen_tint.frag", 2}})
    ASSERT_EQ(g_app.device->create_pixel_shader(platform::resource_text(file), parts[slot]), gfx::ok) << file;
  gfx::shader_ptr* holders[3] = {&g_radar_screen_image_shader, &g_radar_screen_scale_shader,
                                 &g_radar_screen_tint_shader};
  const gfx::shader_ptr saved[3] = {*holders[0], *holders[1], *holders[2]};
  // A ring of 64 texels: clear within 20 texels of the centre and beyond 30.
  gfx::texture_ptr ring;
  ASSERT_EQ(g_app.device->create_texture(64, 64, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, ring), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(ring->lock_rect(0, lr), gfx::ok);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
      reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.bits) + y * lr.pitch)[x] =
          d >= 20 && d <= 30 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }
  ring->unlock_rect(0);
  g_scene_proxie.global_textures[texture_slot::radar_screen] = ring;

  gui_window* w = nullptr;
  naval_radar* opened = open_radar_on_white(w);
  ASSERT_NE(opened, nullptr);
  naval_radar& r = *opened;
  const struct {
    const char* name;
    float east;  // off the centre, of the range
    std::uint32_t tint;
  } cases[] = {{"centred", 0, 0x3F3F7FFF}, {"off the centre", 0.4f, 0x3F3F7FFF}, {"no tint", 0, 0x003F7FFF}};
  for (const auto& c : cases) {
    r.offset_east = c.east * naval_radar::metres_per_nm * r.range_nm;
    r.tint_color = c.tint;
    r.clear_request = true;
    // Two turns and a half: the afterglow carries the wedges up and to the left.
    for (int i = 0; i < 75; ++i) r.sweep_step(0, 0);
    r.scale_rotation = 0.7f;
    for (int k = 0; k < 3; ++k) *holders[k] = parts[k];
    const std::vector<std::uint32_t> split = draw_window_alone(w);
    for (int k = 0; k < 3; ++k) holders[k]->reset();
    const std::vector<std::uint32_t> whole = draw_window_alone(w);
    ASSERT_EQ(split.size(), whole.size());
    int differ = 0, echo = 0;
    for (std::size_t i = 0; i < split.size(); ++i) {
      differ += split[i] != whole[i];
      echo += green_of(whole[i]) > red_of(whole[i]) + 60;
    }
    EXPECT_EQ(differ, 0) << c.name;
    EXPECT_GT(echo, 2000) << c.name << ": the wedges show";
  }
  for (int k = 0; k < 3; ++k) *holders[k] = saved[k];
}


TEST_F(RadarScreenGl, TheCachedScreenLooksAsTheScreenDrawnInTheWindow) {
  expect_cached_screen_as_drawn_in_the_window();
}

// The same on a window of four samples a pixel, as the program's: the pixels the PPI's edges
// cover in part take the cached pass in the samples they cover, as they took the pass.
class RadarScreenMultisampledGl : public RadarScreenGl {
 public:
  static void SetUpTestSuite() { device_ = open_gl_test_device(W, H, 4); }

 protected:
  void SetUp() override {
    RadarScreenGl::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (g_app.device->params().multisample != 4) GTEST_SKIP() << "no multisampled window";
    g_app.device->set_render_state(gfx::rs::multisample_antialias, 1);
  }
};

TEST_F(RadarScreenMultisampledGl, TheCachedScreenLooksAsTheScreenDrawnInTheWindow) {
  expect_cached_screen_as_drawn_in_the_window();
}

// The cache is drawn again exactly when what the pass shows changes (a new image shown, the
// range, the tint, the scale, the place of the PPI on the screen, its programs), and never for
// the marks drawn over it; once drawn, the next frame takes it as it is.
TEST_F(RadarScreenGl, TheCachedScreenIsDrawnAgainExactlyWhenWhatItShowsChanges) {
  gui_window* w = nullptr;
  naval_radar* opened = open_radar_on_white(w);
  ASSERT_NE(opened, nullptr);
  naval_radar& r = *opened;
  r.clear_request = true;
  for (int i = 0; i < 4; ++i) r.sweep_step(0, 0);
  scene_proxie& world = g_scene_proxie;
  const struct {
    const char* name;
    std::function<void()> change;
    bool drawn_again;
  } cases[] = {
      {"nothing", [] {}, false},
      {"rings, EBL, VRM and a target", [&] { r.rings_on = r.ebl_on = r.vrm_on = true, r.target = 1; }, false},
      {"the marks turned head up", [&] { r.mode = radar_head_up, r.rotation = 0.8f; }, false},
      {"a sweep step, in its own frame (the older image still shown)",
       [&] { r.sweep_step(0, 0), r.swept_this_frame = true; }, false},
      {"the frame after the step (its image shown)", [&] { r.swept_this_frame = false; }, true},
      {"cleared by O at a step, in its own frame (the older image wiped)",
       [&] { r.clear_request = true, r.sweep_step(0, 0), r.swept_this_frame = true; }, true},
      {"the range, centred (the image changes at the next step)", [&] { r.range_nm = 1.5f; }, false},
      {"the own point off the centre", [&] { r.offset_north = 200; }, true},
      {"the range, off the centre", [&] { r.range_nm = 3; }, true},
      {"the COLOR knob's tint", [&] { r.tint_color = 0x203F7FFF; }, true},
      {"the scale turned course up", [&] { r.scale_rotation = 0.3f; }, true},
      {"the window moved", [&] { w->set_position(w->local[3][0] + 0.05f, w->local[3][1]); }, true},
      {"another bearing scale", [&] { world.global_textures[texture_slot::radar_screen] = test_scale(32); }, true},
      {"the screen's program made again",
       [&] {
         ASSERT_EQ(g_app.device->create_pixel_shader(platform::resource_text("shaders/radar_screen.frag"),
                                                     g_radar_screen_shader),
                   gfx::ok);
       },
       true},
      {"a frame drawn without the cache", [&] { r.cache_screen = false, draw_window_alone(w), r.cache_screen = true; },
       true},
  };
  draw_window_alone(w);
  for (const auto& c : cases) {
    const std::uint32_t before = r.screen_cache.draws;
    c.change();
    draw_window_alone(w);
    EXPECT_EQ(r.screen_cache.draws, before + (c.drawn_again ? 1u : 0u)) << c.name;
    draw_window_alone(w);
    EXPECT_EQ(r.screen_cache.draws, before + (c.drawn_again ? 1u : 0u)) << c.name << ", the frame after";
  }
}

// The running radar draws the pass of each new image into the cache at its update, where the
// window's picture holds nothing a switch of target would have to finish; the window's draw then
// only lays the cache over the PPI, and shows what a pass drawn at the draw would show.
TEST_F(RadarScreenGl, TheUpdateDrawsEachNewImagesScreenForTheDrawToTake) {
  gui_window* w = nullptr;
  naval_radar* opened = open_radar_with_wedges(w, 4);
  ASSERT_NE(opened, nullptr);
  naval_radar& r = *opened;
  r.tint_color = 0x3F3F7FFF;
  r.mode = radar_head_up;  // the scale stays, the marks turn with the heading
  draw_window_alone(w);
  scene_proxie& world = g_scene_proxie;
  r.next_sweep_ms = world.now_ms;
  r.next_picture_ms = world.now_ms + 1'000'000;  // the white picture stays
  int refreshed = 0;
  for (int frame = 0; frame < 12; ++frame) {
    world.now_ms += 20;  // a sweep step every third frame or so
    const std::uint32_t before = r.screen_cache.draws;
    // The update comes where the scene's states are on, not the windows'.
    gfx::device& d = *g_app.device;
    for (auto [state, value] : {std::pair{gfx::rs::cull_mode, gfx::cull::ccw}, {gfx::rs::zenable, 1u},
                                {gfx::rs::lighting, 1u}, {gfx::rs::fog_enable, 1u}})
      d.set_render_state(state, value);
    const gfx::state_block scene_states(d);
    r.update();
    EXPECT_TRUE(scene_states.differences(gfx::state_block(d)).empty()) << "frame " << frame << ": the states left";
    set_overlay_test_states(d, W, H);
    const std::uint32_t updated = r.screen_cache.draws;
    refreshed += updated != before;
    const std::vector<std::uint32_t> taken = draw_window_alone(w);
    EXPECT_EQ(r.screen_cache.draws, updated) << "frame " << frame << ": the draw found its pass in the cache";
    if (updated == before) continue;
    // The same frame with the pass drawn at the draw instead.
    r.screen_cache.valid = false;
    const std::vector<std::uint32_t> drawn_here = draw_window_alone(w);
    EXPECT_EQ(r.screen_cache.draws, updated + 1);
    EXPECT_TRUE(taken == drawn_here) << "frame " << frame << ": the pass drawn at the update shows as drawn at the draw";
  }
  EXPECT_GE(refreshed, 4) << "each new image drawn into the cache at an update";
}

}  // namespace radar_screen_render_test
