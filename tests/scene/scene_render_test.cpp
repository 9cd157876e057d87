// The scene's frame on the GL back end: a lit, fogged box in the "objects" list drawn through the
// normal ground-view branch against the colour worked out from the light and fog formulas, and
// the camera overlay's compass strip with north under the index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/gfx/image.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene/scene_overlay.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/gl_scene_fixture.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

// ARGB of three 0..1 channels, rounded as the GL back end stores them.
std::uint32_t argb(float r, float g, float b) {
  auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

class SceneRender : public gl_scene_test {
 protected:
  static void SetUpTestSuite() { open_suite(W, H); }
  void SetUp() override {
    gl_scene_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    scene_proxie& w = g_scene_proxie;
    saved_.light_fog.save();
    saved_.camera_above_water = w.camera_above_water;
    saved_.cloud_base = w.cloud_base;
    saved_.below_high = g_app.below_high_alt;
    saved_.below_objects = g_app.below_objects_alt;
    saved_.in_menu = g_app.in_menu;
    saved_.night = g_app.night_vision;
    saved_.dense = g_app.use_dense;
    saved_.gui_open = g_gui.open;
    g_gui.open = false;
    g_app.in_menu = g_app.night_vision = false;
    g_app.below_high_alt = g_app.below_objects_alt = true;
    g_app.use_dense = false;
    w.origin_x = w.origin_y = w.origin_z = 0;
    s().reset_frame_lists(true);
    s().main_camera.make_active();
  }
  void TearDown() override {
    if (g_app.device) {
      if (g_app.device->in_scene()) g_app.device->end_scene();
      if (s().sky.light) delete_frame(s().sky.light);
      s().clear(true);
      scene_proxie& w = g_scene_proxie;
      saved_.light_fog.restore();
      w.camera_above_water = saved_.camera_above_water;
      w.cloud_base = saved_.cloud_base;
      w.global_textures[texture_slot::free_camera_overlay].reset();
      w.global_textures[texture_slot::free_camera_overlay_2].reset();
      g_app.below_high_alt = saved_.below_high;
      g_app.below_objects_alt = saved_.below_objects;
      g_app.in_menu = saved_.in_menu;
      g_app.night_vision = saved_.night;
      g_app.use_dense = saved_.dense;
      g_gui.open = saved_.gui_open;
    }
    gl_scene_test::TearDown();
  }

  std::vector<std::uint32_t> pixels() {
    if (g_app.device->in_scene()) g_app.device->end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    return px;
  }

  // What a test changes of the world context and g_app, copied out before and written back after.
  struct saved {
    light_fog_values light_fog;
    float cloud_base = 0;
    bool camera_above_water = false, below_high = false, below_objects = false, in_menu = false, night = false,
         dense = false, gui_open = false;
  } saved_;
  temp_tree tree_;
};

// ---------------------------------------------------------------- the normal frame

// The camera stands 10 m up looking north; a 40 m box stands 100 m ahead, its near face 80 m
// away, lit from behind the camera and above. The face's colour is the material times the sun's
// diffuse share (N.L = 0.8) plus its ambient, then mixed with the fog colour by exp(-2.3 d / v).
TEST_F(SceneRender, LitBoxInTheObjectsListFadesIntoTheFogColour) {
  scene_proxie& w = g_scene_proxie;
  w.fog_max = 150000;
  w.fog_alt = 1000;
  w.camera_altitude = 10;
  w.camera_above_water = true;
  w.cloud_base = 0;  // camera above the cloud base: no clouds, rain or lightning to draw
  const float sun_colour[3] = {1.0f, 0.8f, 0.6f}, ambient[3] = {0.4f, 0.4f, 0.4f}, fog[3] = {0.25f, 0.5f, 0.75f};
  const int sky[3] = {100, 150, 200};
  for (int i = 0; i < 3; ++i) {
    w.light_color[i] = sun_colour[i];
    w.ambient_color[i] = ambient[i];
    w.fog_color[i] = fog[i];
    w.sky_color[i] = sky[i];
  }
  ASSERT_EQ(new_light(s().sky.light), gfx::ok);
  light& sun = *s().sky.light;
  sun.device_light.type = gfx::light_type::directional;
  const vec3 to_light_dir = normalize(vec3{0, -0.6f, 0.8f});
  sun.device_light.direction = to_light_dir;
  sun.set_forced(true);
  w.sky_light = &sun.device_light;

  const float material[3] = {0.9f, 0.7f, 0.5f};
  // A cube of 40 m round the origin with its own normals, no specular and no emission.
  tree_.file("box.x", box_x({.low = {-20, -20, -20},
                             .high = {20, 20, 20},
                             .normals = true,
                             .diffuse = {material[0], material[1], material[2]},
                             .power = 1}));
  mesh* box = new mesh;
  box->owned = true;
  ASSERT_TRUE(box->load("box.x"));
  s().objects->attach(box);
  box->set_position(0, 10, 100);
  box->update_world();

  s().main_camera.set_position(0, 10, 0);
  s().main_camera.update_world();

  struct fog_case {
    const char* name;
    float fog_air;  // visibility in the low fog layer, metres
  };
  const fog_case cases[] = {{"thick fog", 80}, {"thin fog", 160}, {"nearly clear", 8000}};
  for (const fog_case& c : cases) {
    SCOPED_TRACE(c.name);
    w.fog_air = c.fog_air;
    s().render();
    const std::vector<std::uint32_t> px = pixels();
    // Near face at 80 m; the fog is the low layer's (box and camera below its top).
    const float f = std::exp(-80.0f * 2.3f / c.fog_air);
    const float n_dot_l = 0.8f;
    float expected[3];
    for (int i = 0; i < 3; ++i) {
      const float lit = material[i] * (sun.diffuse_factor * sun_colour[i] * n_dot_l + sun.ambient_factor * ambient[i]);
      const float fog_channel = std::round(fog[i] * 255.0f) / 255.0f;
      expected[i] = f * std::min(lit, 1.0f) + (1 - f) * fog_channel;
    }
    const std::uint32_t centre = px[static_cast<std::size_t>(H / 2) * W + W / 2];
    EXPECT_TRUE(colour_near(centre, argb(expected[0], expected[1], expected[2]), 4));
    // Beside the box: the clear colour, the sky's background colour.
    const std::uint32_t clear = 0xFF000000u | std::uint32_t(sky[0]) << 16 | std::uint32_t(sky[1]) << 8 | std::uint32_t(sky[2]);
    EXPECT_TRUE(colour_near(px[static_cast<std::size_t>(H / 2) * W + 8], clear, 2));
  }
}

// ---------------------------------------------------------------- the compass strip

// The free camera at heading 0 through the overlay the program draws: the letter centred under
// the index is N. Its two stems (the letter's outer columns, outside the 1.5%-wide index bar) are
// lit on all seven rows; the strip's rows just above and below the letter are not.
TEST_F(SceneRender, CompassStripShowsNorthUnderTheIndexAtHeadingZero) {
  scene_proxie& w = g_scene_proxie;
  {
    // The picture as the program loads it into its global slot.
    gfx::texture_load_options opt;
    opt.fmt = gfx::format::a8r8g8b8;
    opt.mip_levels = 1;
    ASSERT_EQ(gfx::create_texture_from_memory(*g_app.device, platform::find_resource("picture/534"), opt,
                                              w.global_textures[texture_slot::free_camera_overlay]),
              gfx::ok);
  }
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(true);
  for (gfx::ts t : {gfx::ts::view, gfx::ts::world, gfx::ts::projection}) d.set_transform(t, mat4::identity());
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_material(w.white_material);
  draw_2d overlay;
  overlay.create_fonts();
  s().main_camera.set_position(0, 10, 0);
  s().main_camera.update_world();
  ASSERT_EQ(d.begin_scene(), gfx::ok);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  draw_scene_camera_info(s(), w, overlay);
  const std::vector<std::uint32_t> px = pixels();
  overlay.release();

  // The strip spans x -0.5..0.5 (pixels 160..480) over u = 0.3..0.7, and y 0.8..0.95 (pixel rows
  // 48 up to 12) over v = 0.99..0.01 of the 1024 x 64 picture.
  auto screen_x = [](float texel_x) { return 160.0f + (texel_x / 1024.0f - 0.3f) / 0.4f * 320.0f; };
  auto screen_y = [](float texel_y) { return 12.0f + (texel_y / 64.0f - 0.01f) / 0.98f * 36.0f; };
  auto lit = [&](float tx, float ty) {
    const int x = static_cast<int>(std::floor(screen_x(tx))), y = static_cast<int>(std::floor(screen_y(ty)));
    return green_of(px[static_cast<std::size_t>(y) * W + x]) > 100;
  };
  // Letter cells are 3 texels; the letter's left edge is 7.5 texels left of u = 0.5, top row 8.
  const float left = std::round(512.0f - 7.5f), top = 8;
  std::string stems, margins;
  for (int row = 0; row < 7; ++row) {
    const float ty = top + 3.0f * static_cast<float>(row) + 1.5f;
    stems += lit(left + 1.5f, ty) ? '#' : '.';
    stems += lit(left + 12 + 1.5f, ty) ? '#' : '.';
  }
  EXPECT_EQ(stems, std::string(14, '#'));
  for (float ty : {top - 2.5f, top + 21 + 2.5f}) {
    margins += lit(left + 1.5f, ty) ? '#' : '.';
    margins += lit(left + 12 + 1.5f, ty) ? '#' : '.';
  }
  EXPECT_EQ(margins, "....");
  // The index bar is drawn over the letter's middle.
  EXPECT_GT(green_of(px[static_cast<std::size_t>(30) * W + 320]), 100);
}

}  // namespace
