// The scenery objects drawn by the GL device: a light decal glowing in its colour at night and
// shown as a picture under the ambient light by day; a sector light whose colour follows the
// bearing it is seen from and that shows nothing by day; an approach slope indicator's bars seen
// on, above and below its slope; a vegetation field fading out at its edge; a string of lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/scenery_world.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "support/world_pixels.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 64, H = 64;
constexpr std::uint32_t background = 0xFF303030;

::testing::AssertionResult rgb_near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  return colour_near(actual | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

class SceneryRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world_ = std::make_unique<scenery_world>();
    gfx::device& d = *g_app.device;
    // Lighting on and no light: a colour is the material's ambient part under the ambient state.
    set_world_draw_states(d, true);
    projection_ = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 1000.0f);
    d.set_transform(gfx::ts::projection, projection_);
    look({0, 0, 0}, 0);
    white_ = make_white_texture(d);
    ASSERT_NE(white_, nullptr);
    saved_ambient_ = g_app.ambient_color;
    g_app.ambient_color = 0xFF808080;
    saved_log_ = g_app.log_text;
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_app.ambient_color = saved_ambient_;
    white_.reset();
    world_.reset();
    // The lights' pictures were cached for this suite's device, which goes with the suite; what
    // their loads logged is this test's alone.
    g_app.clear_texture_cache();
    g_app.log_text = saved_log_;
    gl_app_test::TearDown();
  }
  void look(const vec3& eye, float heading) {
    world_->place_camera(eye, heading);
    g_app.device->set_transform(gfx::ts::view, world_->view());
  }
  void clear() { g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, background, 1, 0); }
  std::uint32_t pixel_at(const vec3& p) { return pixel_at_point(*g_app.device, p, world_->view() * projection_); }

  std::unique_ptr<scenery_world> world_;
  gfx::texture_ptr white_;
  mat4 projection_ = mat4::identity();
  std::uint32_t saved_ambient_ = 0;
  std::string saved_log_;
};

TEST_F(SceneryRender, ALightDecalGlowsInItsColourAtNightAndIsAPictureByDay) {
  decal d;
  d.light_decal = true, d.sway = false;
  d.width = d.height = 2;
  d.rebuild_quad();
  d.set_color(255, 0, 0, 255);
  d.texture = white_;
  d.set_position(0, 0, 20);

  // At night the glow is added: 20 m away it is 2 m wide, centred on the light, 1 m nearer.
  g_scene_proxie.night = true;
  clear();
  d.render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, 19}), 0xFFFF3030, 3));
  EXPECT_TRUE(rgb_near(pixel_at({0, 1.6f, 19}), background, 0));  // above the glow

  // A blinking light in its dark state adds nothing.
  d.blinking = true, d.blink_on = false;
  clear();
  d.render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, 19}), background, 0));

  // By day the same light is an upright picture on its base, lit by the ambient light.
  g_scene_proxie.night = false;
  clear();
  d.render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 1, 20}), 0xFF800000, 3));
  EXPECT_TRUE(rgb_near(pixel_at({0, -0.6f, 20}), background, 0));  // below its base
}

TEST_F(SceneryRender, ASectorLightIsRedFromOneSideGreenFromTheOtherAndDarkByDay) {
  temp_tree tree;
  // Red from bearing 0 to pi, green from pi round to 0; always lit.
  tree.file("common/sector.def", "1 10 1 2 0 255 0 0 3.1415927 0 255 0 0");
  frame root;
  blinker* b = nullptr;
  ASSERT_TRUE(create_blinker(&root, b));
  ASSERT_TRUE(b->load("common\\sector.def", 1, 1, 1));
  ASSERT_NE(b->light, nullptr);
  b->light->texture = white_;
  g_scene_proxie.night = true;

  struct view {
    float bearing;
    std::uint32_t colour;
  };
  for (const view& v : {view{1, 0xFFFF3030}, view{4, 0xFF30FF30}}) {
    // 20 m from the light at this bearing, looking at it.
    look({20 * std::sin(v.bearing), 0, 20 * std::cos(v.bearing)}, v.bearing + pi);
    clear();
    root.render();
    EXPECT_TRUE(rgb_near(pixel_at({0, 0, 0}), v.colour, 3)) << "bearing " << v.bearing;
  }
  g_scene_proxie.night = false;
  clear();
  root.render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 0, 0}), background, 0));
}

// An array of light sprites at these positions relative to its node at the origin.
std::unique_ptr<array> light_row(std::initializer_list<vec3> at, const gfx::texture_ptr& texture) {
  auto a = std::make_unique<array>();
  a->count = static_cast<int>(at.size());
  a->width = a->height = 2;
  a->light_array = true, a->sway = false, a->full_count = true;
  a->load("graphics\\light.dds");
  int i = 0;
  for (const vec3& p : at) a->positions[static_cast<std::size_t>(i++)] = p;
  a->update_bounds();
  a->texture = texture;
  return a;
}

TEST_F(SceneryRender, AnApproachSlopeIndicatorShowsWhiteOverRedOnItsSlope) {
  auto a = light_row({{0, 0, 0}}, white_);
  a->vasi = true;
  g_scene_proxie.night = true;
  struct view {
    const char* where;
    float degrees;
    std::uint32_t lower, upper;
  };
  const std::uint32_t white = 0xFFFFFFFF, red = 0xFFFF3030;
  for (const view& v : {view{"on the slope", 3.5f, white, red}, view{"1 degree above", 4.5f, white, white},
                        view{"1 degree below", 2.5f, red, red}}) {
    const float e = v.degrees * pi / 180;
    look({0, 20 * std::sin(e), -20 * std::cos(e)}, 0);
    clear();
    a->render();
    EXPECT_TRUE(rgb_near(pixel_at({0, 1, 0}), v.lower, 3)) << v.where;
    EXPECT_TRUE(rgb_near(pixel_at({0, 3, 0}), v.upper, 3)) << v.where;
  }
}

TEST_F(SceneryRender, AVegetationFieldFadesOutAtItsEdge) {
  g_scene_proxie.array_complexity = 1;
  auto a = std::make_unique<array>();
  a->count = 2;
  a->width = a->height = 2;
  a->field_radius = 20;
  a->sway = false;
  a->on_terrain_texture = true;
  a->load("grass.png");
  a->positions[0] = {0, -1, 5};  // near the camera: almost opaque
  a->positions[1] = {6, -1, 19.1f};  // 20 m away, at the edge: transparent
  a->texture = white_;
  clear();
  a->render();
  const float near_alpha = 1 - (25 + 1) / 400.0f;  // distance from the camera to the foot, squared
  const auto grey = static_cast<int>(0x80 * near_alpha + 0x30 * (1 - near_alpha));
  const std::uint32_t expected = 0xFF000000u | static_cast<std::uint32_t>(grey * 0x010101);
  EXPECT_TRUE(rgb_near(pixel_at({0, -0.5f, 5}), expected, 4));
  EXPECT_TRUE(rgb_near(pixel_at({6, 0, 19.1f}), background, 0));
}

TEST_F(SceneryRender, AStringOfLightsGlowsAtItsPointsAtNight) {
  auto a = light_row({{-4, 0, 20}, {0, 0, 20}, {4, 0, 20}}, white_);
  a->set_color(0, 255, 0, 255);
  g_scene_proxie.night = true;
  clear();
  a->render();
  for (float x : {-4.0f, 0.0f, 4.0f}) EXPECT_TRUE(rgb_near(pixel_at({x, 0, 20}), 0xFF30FF30, 3)) << x;
  EXPECT_TRUE(rgb_near(pixel_at({2, 0, 20}), background, 0));  // between two lights
  EXPECT_TRUE(rgb_near(pixel_at({0, 3, 20}), background, 0));
  // By day the lights are small pictures under the ambient light, not glows.
  g_scene_proxie.night = false;
  clear();
  a->render();
  EXPECT_TRUE(rgb_near(pixel_at({0, 1, 20}), 0xFF008000, 3));
}

// The bundled definitions, as the island's lights load them: close-ups of the lighthouse from the
// middle of each of its sectors, and of the south cardinal buoy through its cycle.
class BundledLightsRender : public SceneryRender {
 protected:
  // The lights go before the device they were drawn on.
  void TearDown() override {
    root_.reset();
    SceneryRender::TearDown();
  }
  // A blinker of the bundled definition `file` (its model left out: the close-up is of the light)
  // at the origin, its glow a plain white picture so that it adds its colour as it stands.
  blinker* load_bundled(const char* file) {
    namespace fs = std::filesystem;
    std::ifstream in(fs::path(QUELMAR_RUNTIME_DIR) / "common" / file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    tree_.file(std::string("common/") + file, text.str());
    blinker* b = nullptr;
    if (!create_blinker(root_.get(), b) || !b->load(std::string("common\\") + file, 1, 1, 1) || !b->light) {
      ADD_FAILURE() << file;
      return nullptr;
    }
    b->light->texture = white_;
    return b;
  }
  // The colour a glow of (r, g, b) adds to the background.
  static std::uint32_t over_background(float r, float g, float b) {
    auto add = [](std::uint32_t base, float c) { return std::min<std::uint32_t>(255, base + std::lround(c)); };
    return 0xFF000000u | add(0x30, r) << 16 | add(0x30, g) << 8 | add(0x30, b);
  }
  // From `distance` at `bearing` (from the light toward the eye), level with it, looking at it.
  std::uint32_t seen_from(blinker& b, float bearing, float distance) {
    root_->update_world();
    const vec3 at = b.light->get_position();
    look({at.x + distance * std::sin(bearing), at.y, at.z + distance * std::cos(bearing)}, bearing + pi);
    clear();
    root_->render();
    return pixel_at(at);
  }

  temp_tree tree_;
  std::unique_ptr<frame> root_ = std::make_unique<frame>();
};

TEST_F(BundledLightsRender, TheLighthouseShowsEachSectorsColourFromWithinIt) {
  blinker* b = load_bundled("lighthouse.def");
  ASSERT_NE(b, nullptr);
  const blink_definition& d = b->def;
  const int rows = d.sector_count - 2;  // the table's first and last rows wrap round
  ASSERT_GE(rows, 3);
  g_scene_proxie.night = true;
  b->phase = 0, b->phase_time = 0;
  ASSERT_TRUE(b->lit());
  // Rows 1..m are the file's, each from its bearing to the next row's (the last to 2 pi).
  int dark = 0, coloured = 0;
  for (int i = 1; i <= rows; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float end = std::min(d.sector_bearing[k + 1], 2 * pi);
    const float middle = 0.5f * (d.sector_bearing[k] + end);
    const std::uint32_t expected = over_background(d.sector_red[k], d.sector_green[k], d.sector_blue[k]);
    EXPECT_TRUE(rgb_near(seen_from(*b, middle, 60), expected, 3)) << "sector " << i << " at " << middle;
    (expected == background ? dark : coloured) += 1;
  }
  EXPECT_EQ(dark, 1) << "hidden over the land behind";
  EXPECT_GE(coloured, 3);
}

TEST_F(BundledLightsRender, TheSouthCardinalBuoyFlashesItsRhythmThroughItsCycle) {
  blinker* b = load_bundled("buoy_south.def");
  ASSERT_NE(b, nullptr);
  const blink_definition& d = b->def;
  const float cycle = d.phase_end[static_cast<std::size_t>(d.phase_count - 1)];
  ASSERT_GT(cycle, 10);
  // Lit at t seconds into the cycle by the phases: the first that ends after t.
  const auto lit_at = [&d](float t) {
    for (int i = 0; i < d.phase_count; ++i)
      if (t < d.phase_end[static_cast<std::size_t>(i)]) return d.phase_state[static_cast<std::size_t>(i)] > 0;
    return false;
  };
  const auto near_a_change = [&d](float t) {
    for (int i = 0; i < d.phase_count; ++i)
      if (std::fabs(t - d.phase_end[static_cast<std::size_t>(i)]) < 0.06f || t < 0.06f) return true;
    return false;
  };
  g_scene_proxie.night = true;
  const float saved_step = g_scene_proxie.frame_seconds;
  constexpr float step = 0.05f;
  g_scene_proxie.frame_seconds = step;
  b->phase = 0, b->phase_time = 0;
  const std::uint32_t white = over_background(255, 255, 255);
  std::string rhythm, expected;
  float t = 0;
  for (int frame = 0; frame < static_cast<int>(cycle / step) + 40; ++frame) {
    const bool on = seen_from(*b, 1, 30) == white;
    const float in_cycle = std::fmod(t, cycle);
    if (!near_a_change(in_cycle)) {
      rhythm += on ? '#' : '.';
      expected += lit_at(in_cycle) ? '#' : '.';
    }
    b->frame_move();
    t += step;
  }
  g_scene_proxie.frame_seconds = saved_step;
  EXPECT_EQ(rhythm, expected);
  // Six short flashes and a long one in the cycle.
  EXPECT_NE(expected.find('#'), std::string::npos);
  EXPECT_NE(expected.find('.'), std::string::npos);
}

}  // namespace
