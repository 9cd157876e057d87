// The sonar's and the echo sounder's pictures drawn by the GL device: the sonar picture of a
// flat bottom coloured from the depth ramp by its depth and its normal, empty where the bottom
// lies deeper than the range or above the own position; the forward page's fan over the pixels
// the fan's geometry covers; and the echo sounder's history with the bottom at its row.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_sonar.h"
#include "platform/resources.h"
#include "scene_graph/model_common.h"
#include "support/gl_fixture.h"
#include "support/sonar_fixture.h"
#include "support/window_clicks.h"
#include "support/world_pixels.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 640, H = 480;

// A square of ground 1000 m across at its node's height, drawn through the world's sonar
// programs with one normal at every corner.
class sonar_floor : public frame {
 public:
  explicit sonar_floor(const vec3& normal) : normal_(normalize(normal)) {}
  void render_sonar() override {
    if (!g_app.device) return;
    gfx::device& d = *g_app.device;
    struct corner {
      float x, y, z, nx, ny, nz, u, v;
    };
    const float e = 500;
    const corner a{-e, 0, -e, normal_.x, normal_.y, normal_.z, 0, 0}, b{e, 0, -e, normal_.x, normal_.y, normal_.z, 1, 0},
                 c{e, 0, e, normal_.x, normal_.y, normal_.z, 1, 1}, f{-e, 0, e, normal_.x, normal_.y, normal_.z, 0, 1};
    const corner quad[6] = {a, f, c, a, c, b};
    begin_sonar(d, world);
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    d.set_fvf(gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1);
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(corner));
    end_sonar(d);
  }

 private:
  vec3 normal_;
};

class SonarRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world_.install();
    scene_proxie& w = g_scene_proxie;
    gfx::device& d = *g_app.device;
    saved_rts_ = w.instrument_rts;
    saved_target_ = target();
    saved_shaders_ = {w.sonar_vertex_shader, w.sonar_pixel_shader, w.sonar_window_pixel_shader,
                      w.sonar_window_plain_pixel_shader};
    for (int slot : textures_used) saved_textures_.push_back(global(slot));
    ASSERT_EQ(d.create_vertex_shader(platform::resource_text("shaders/sonar.vert"), w.sonar_vertex_shader), gfx::ok);
    ASSERT_EQ(d.create_pixel_shader(platform::resource_text("shaders/sonar.frag"), w.sonar_pixel_shader), gfx::ok);
    ASSERT_EQ(d.create_pixel_shader(platform::resource_text("shaders/sonar_window.frag"), w.sonar_window_pixel_shader),
              gfx::ok);
    ASSERT_EQ(d.create_pixel_shader(platform::resource_text("shaders/sonar_window_plain.frag"),
                                    w.sonar_window_plain_pixel_shader),
              gfx::ok);
    w.instrument_rts.reset();
    target().reset();
    ASSERT_TRUE(g_app.create_render_to_surface(w.instrument_rts, 1024, 1024, gfx::format::a8r8g8b8));
    ASSERT_TRUE(g_app.create_render_target_texture(target(), 1024, 1024, gfx::format::a8r8g8b8));
    // The depth ramp as the world makes it, a white bump picture and a black speckle.
    std::vector<std::uint32_t> ramp(1024);
    for (std::uint32_t i = 0; i < 1024; ++i)
      ramp[i] = 0xFF000000u | (255 - i / 4) << 16 | (i / 2 < 256 ? 255 - i / 2 : 0) << 8;
    global(texture_slot::colour_ramp) = row_texture(ramp);
    global(texture_slot::bumps) = row_texture({0xFFFFFFFF});
    global(texture_slot::clutter_sea) = row_texture({0xFF000000});
    set_overlay_test_states(d, W, H);
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
  }
  void TearDown() override {
    if (!g_app.device) return;
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    scene_proxie& w = g_scene_proxie;
    w.instrument_rts = saved_rts_;
    target() = saved_target_;
    w.sonar_vertex_shader = saved_shaders_[0];
    w.sonar_pixel_shader = saved_shaders_[1];
    w.sonar_window_pixel_shader = saved_shaders_[2];
    w.sonar_window_plain_pixel_shader = saved_shaders_[3];
    for (std::size_t i = 0; i < saved_textures_.size(); ++i) global(textures_used[i]) = saved_textures_[i];
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    world_.remove();
    gl_app_test::TearDown();
  }

  static gfx::texture_ptr& target() {
    return g_scene_proxie.render_targets[static_cast<std::size_t>(instrument_target::sonar_picture + 1)].texture;
  }
  static gfx::texture_ptr& global(int slot) {
    return g_scene_proxie.global_textures[static_cast<std::size_t>(slot)];
  }
  static gfx::texture_ptr row_texture(const std::vector<std::uint32_t>& row) {
    return make_row_texture(*g_app.device, row);
  }
  // The ground's node at a height, with its normal.
  void lay_floor(float height, const vec3& normal) {
    world_.anchors_ = std::make_unique<frame>();
    auto* f = new sonar_floor(normal);
    f->owned = true;
    world_.anchors_->attach(f);
    f->set_position(0, height, 0);
  }
  // The sonar target read back, top row first.
  static std::vector<std::uint32_t> picture() {
    gfx::surface_ptr s;
    EXPECT_EQ(target()->surface_level(0, s), gfx::ok);
    std::vector<std::uint32_t> px;
    EXPECT_EQ(g_app.device->read_surface(s, px), gfx::ok);
    return px;
  }
  // The window drawn alone on black, read back top row first.
  static std::vector<std::uint32_t> draw(gui_window* w) {
    gfx::device& d = *g_app.device;
    set_overlay_test_states(d, W, H);
    return draw_window_alone(w);
  }
  static void pixel_of(const gui_window* w, float x, float y, int& px, int& py) { window_pixel(w, x, y, px, py, W, H); }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px[static_cast<std::size_t>(y * W + x)];
  }

  static constexpr int textures_used[3] = {texture_slot::colour_ramp, texture_slot::bumps, texture_slot::clutter_sea};
  sonar_world world_;

 private:
  gfx::render_to_surface_ptr saved_rts_;
  gfx::texture_ptr saved_target_;
  std::vector<gfx::shader_ptr> saved_shaders_;
  std::vector<gfx::texture_ptr> saved_textures_;
  std::int32_t saved_style_ = 0;
};

TEST_F(SonarRender, ThePictureColoursTheBottomByItsDepthAndItsNormal) {
  naval_sonar& s = g_naval_sonar_child;
  s.instance = 1;
  const float own_y = 5;
  const struct {
    const char* what;
    int view;
    float below;  // the bottom under the own position
    vec3 normal;
    float gain;
    std::uint32_t expected;  // 0: the ramp's middle colour times the light sum and the gain
  } cases[] = {
      {"half the depth range down, facing up", sonar_synthetic_2d, 20, {0, 1, 0}, 1, 0},
      {"tilted east: the light sums every axis", sonar_synthetic_2d, 20, {0.6f, 0.8f, 0}, 1, 0},
      {"half the gain", sonar_synthetic_2d, 20, {0, 1, 0}, 0.5f, 0},
      {"the forward view's picture", sonar_forward, 20, {0, 1, 0}, 1, 0},
      {"deeper than the range", sonar_synthetic_2d, 50, {0, 1, 0}, 1, 0xFF808080},
      {"above the own position", sonar_synthetic_2d, -3, {0, 1, 0}, 1, 0xFF808080},
      {"above the own position, forward", sonar_forward, -3, {0, 1, 0}, 1, 0xFF000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lay_floor(own_y - c.below, c.normal);
    s.gain = c.gain;
    s.render_picture(30, own_y, -20, 100, 40, 0.3f, c.view);
    const std::vector<std::uint32_t> px = picture();
    ASSERT_EQ(px.size(), 1024u * 1024u);
    std::uint32_t expected = c.expected;
    if (expected == 0) {
      const vec3 n = normalize(c.normal);
      const float light = n.x + n.y + n.z;
      const float red = std::min(255.0f, 127.5f * light * c.gain);
      expected = 0xFF000000u | static_cast<std::uint32_t>(std::lround(red)) << 16;
    }
    for (auto [x, y] : {std::pair{512, 512}, {100, 900}, {900, 120}})
      EXPECT_TRUE(colour_near(px[static_cast<std::size_t>(y * 1024 + x)] | 0xFF000000u, expected, 3))
          << x << ", " << y << ": " << std::hex << px[static_cast<std::size_t>(y * 1024 + x)];
  }
  // What the pass changed is put back.
  const gfx::device& d = *g_app.device;
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(d.get_texture(1), nullptr);
  EXPECT_EQ(d.get_texture(2), nullptr);
  EXPECT_EQ(d.get_pixel_shader(), nullptr);
  EXPECT_TRUE(g_scene_proxie.sonar_view == mat4::identity());
}

TEST_F(SonarRender, TheForwardPagesFanCoversThePixelsOfItsGeometry) {
  lay_floor(-15, {0, 1, 0});
  g_gui.open_child(sonar_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  ASSERT_EQ(s.mode, sonar_forward);
  s.depth_m = 40;
  g_scene_proxie.now_ms += 1000;
  w->send(gui_event::tick);
  std::vector<std::uint32_t> px = draw(w);
  const float cx = 0.5f * (s.picture_left + s.column_right), cy = s.picture_bottom + 0.05f * s.size;
  const float r = 0.5f * (s.column_right - s.picture_left);
  auto fan_point = [&](float angle, float f, int& x, int& y) {
    pixel_of(w, cx + f * r * std::cos(angle), cy + f * r / 0.75f * std::sin(angle), x, y);
  };
  // The floor 15 m under the camera with 40 m of depth range: the ramp's colour at 0.375.
  const std::uint32_t floor_colour = 0xFF000000u | (255 - 96) << 16 | (255 - 192) << 8;
  auto is_picture = [&](std::uint32_t c) { return static_cast<bool>(colour_near(c, floor_colour, 6)); };
  // Inside: between the outlines, away from the labels.
  const std::pair<float, float> inside[] = {{1.5708f, 0.5f}, {1.5708f, 0.9f}, {1.0f, 0.7f}, {2.1f, 0.7f}, {1.4f, 0.3f},
                                            {0.45f, 0.5f},   {2.7f, 0.5f}};
  for (auto [angle, f] : inside) {
    int x = 0, y = 0;
    fan_point(angle, f, x, y);
    EXPECT_TRUE(is_picture(at(px, x, y))) << angle << " " << f << ": " << std::hex << at(px, x, y);
  }
  // Outside: beyond the arc, and below the fan's edges on either side.
  const std::pair<float, float> outside[] = {{1.3f, 1.1f}, {0.1f, 0.6f}, {3.05f, 0.6f}, {1.9f, 1.12f}};
  for (auto [angle, f] : outside) {
    int x = 0, y = 0;
    fan_point(angle, f, x, y);
    EXPECT_FALSE(is_picture(at(px, x, y))) << angle << " " << f << ": " << std::hex << at(px, x, y);
  }
}

TEST_F(SonarRender, TheHistoryShowsTheBottomAtItsRow) {
  world_.set_bottom(-20);  // scale 1 / 25: the bottom's first row is 102 of 128
  g_gui.open_child(echo_sounder_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 130; ++i) {
    g_scene_proxie.now_ms += 51;
    w->send(gui_event::tick);
  }
  // The history's display: the picture rect left of the buttons (the other is the background).
  const gui_rect* display = nullptr;
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->kind == kind_picture && r->x2 < 0.4f) display = r;
  ASSERT_NE(display, nullptr);
  const std::vector<std::uint32_t> px = draw(w);
  const float x = display->x1 + 0.3f * (display->x2 - display->x1);
  const float edge = display->y2 - (102.0f / 128) * (display->y2 - display->y1);
  int ex = 0, ey = 0;
  pixel_of(w, x, edge, ex, ey);
  // From the top down, the first bright pixel of the column.
  int first = -1;
  int top = 0, bottom = 0, unused = 0;
  pixel_of(w, x, display->y2, unused, top);
  pixel_of(w, x, display->y1, unused, bottom);
  for (int y = top + 40; y < bottom; ++y)
    if (red_of(at(px, ex, y)) > 200 && green_of(at(px, ex, y)) > 150) {
      first = y;
      break;
    }
  EXPECT_NEAR(first, ey, 2) << "within a texel (" << (bottom - top) / 128.0f << " pixels)";
  EXPECT_LT(red_of(at(px, ex, ey - 4)), 40) << "dark water above";
}

}  // namespace
