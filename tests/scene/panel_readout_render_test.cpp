// The digital readouts and instrument windows of a panel drawn by its readout visual: a dgcomp
// readout on the scene's panel shows its text on its face, following the bound heading, and
// nothing of it reaches the water's passes; windows are placed on the panel at their scale and
// the cockpit HUD stays away while the main screen shows the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/instrument_windows.h"
#include "panels/panel.h"
#include "scene/scene.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/gl_scene_fixture.h"
#include "support/temp_tree.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_panel.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 320, H = 240;
// The readout's face in the instrument frame (metres), and its text box, which lies within it.
constexpr float face_x = 0.3f, face_y = 0.12f;

class PanelReadoutRender : public gl_scene_test {
 protected:
  static void SetUpTestSuite() { open_suite(W, H); }
  void SetUp() override {
    gl_scene_test::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before anything uses the device.
    if (IsSkipped() || HasFatalFailure()) return;
    saved_show_panel_ = g_app.show_panel;
    saved_hud_ = g_app.hud_open;
    saved_scale_x_ = g_draw_2d.screen_scale_x;
    saved_scale_y_ = g_draw_2d.screen_scale_y;
    g_app.show_panel = true;
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    g_draw_2d.create_fonts();
    tree_.file("compass_panel.cfg",
               "heading [panel_name] 1 [panel_scale] 0 [panel_x] 0 [panel_y] 1 [panel_z] 0 [panel_alfa] 0 "
               "[panel_beta] 0 [panel_gama]\n");
    // The files lead to one another by folder name: compass_panel.cfg names "heading", and this
    // file lists "dgcomp", whose folder under instruments holds the readout.
    tree_.file("panels/heading/panel.cfg", "1 [scale] 1 [instruments]\ndgcomp [name] 0 [xpos] 0 [ypos] 0 [zpos]\n");
    // The board starts at z = 0.02, clear of the dial, which ends at 0.005. Its grey of 0.3 is
    // about 77 of 255 before lighting, well under the 150 that counts as text.
    tree_.file("panels/heading/panel.x", box_x({.low = {-0.6f, -0.45f, 0.02f},
                                                .high = {0.6f, 0.45f, 0.03f},
                                                .normals = true,
                                                .diffuse = {0.3f, 0.3f, 0.3f}}));
    // White bold text, large, in the middle of a dark face.
    tree_.file("instruments/dgcomp/instrument.cfg",
               "0 [x] 0 [y] 0 [spare] 3 [size] 255 [red] 255 [green] 255 [blue] 255 [alpha] 1 [bold]\n");
    tree_.file("instruments/dgcomp/dial.x", box_x({.low = {-face_x, -face_y, 0},
                                                   .high = {face_x, face_y, 0.005f},
                                                   .normals = true,
                                                   .diffuse = {0.02f, 0.02f, 0.02f}}));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there may be no device and nothing was saved
    // from g_app.
    if (g_app.device) {
      // A failed ASSERT can leave a test in the middle of a scene.
      if (g_app.device->in_scene()) g_app.device->end_scene();
      // The vehicle was a local of the test body and no longer exists.
      s().current_vehicle = nullptr;
      s().release_cockpit_panel();
      s().last_panel_file.clear();
      for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
      g_app.show_panel = saved_show_panel_;
      g_app.hud_open = saved_hud_;
      // The water test ends with a pass still switched on, so the passes are reset here.
      g_app.reflection_pass = g_app.refraction_pass = false;
      g_app.render_pass = draw_pass::ordinary;
    }
    g_draw_2d.screen_scale_x = saved_scale_x_;
    g_draw_2d.screen_scale_y = saved_scale_y_;
    gl_scene_test::TearDown();
  }

  static std::vector<std::uint32_t> draw_panel() { return draw_cockpit_panel(W, H); }

  // The pixels brighter than the board in every channel: the readout's text.
  static std::vector<int> text_pixels(const std::vector<std::uint32_t>& px) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(px.size()); ++i) {
      const std::uint32_t c = px[static_cast<std::size_t>(i)];
      // The index is y * W + x, and the caller gets x and y back with % and /. All three channels
      // must exceed 150, so a bright pixel of a single colour is not taken for text.
      if (red_of(c) > 150 && green_of(c) > 150 && blue_of(c) > 150) out.push_back(i);
    }
    return out;
  }

  bool saved_show_panel_ = false, saved_hud_ = false;
  float saved_scale_x_ = 1, saved_scale_y_ = 1;
  temp_tree tree_;
};

TEST_F(PanelReadoutRender, ACompassReadoutShowsOnItsFaceFollowsTheHeadingAndStaysOutOfTheWater) {
  vehicle v;
  s().current_vehicle = &v;
  ASSERT_TRUE(s().load_vehicle_panel("compass_panel.cfg"));
  ASSERT_NE(s().panel_model, nullptr);
  const viewport& vp = s().main_camera.viewport;
  // Falls back to the camera's own aspect when the viewport has no height, which avoids a division
  // by zero.
  const float aspect =
      vp.height > 0 ? static_cast<float>(vp.width) / static_cast<float>(vp.height) : s().main_camera.aspect;
  // The face in pixels, through the panel's orthographic view one unit high.
  const int left = static_cast<int>(std::floor((-face_x / aspect + 0.5f) * W));
  // At an aspect of 4:3 the half width is 0.3 / 1.333 = 0.225 of the screen, so the face covers
  // about columns 88 to 232 and rows 91 to 149. Rounding outwards keeps pixels on the edge inside.
  const int right = static_cast<int>(std::ceil((face_x / aspect + 0.5f) * W));
  const int top = static_cast<int>(std::floor((0.5f - face_y) * H));
  const int bottom = static_cast<int>(std::ceil((0.5f + face_y) * H));

  // -0.5 rad is -28.6 degrees, which wraps to 331.4.
  v.heading = -0.5f;  // "331.4 ~"
  const std::vector<int> first = text_pixels(draw_panel());
  // A low bar that only proves some text was drawn. Without it the loop below would pass on an
  // empty picture.
  ASSERT_GT(first.size(), 20u) << "the text shows";
  for (int i : first) {
    const int x = i % W, y = i / W;
    EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom) << "pixel " << x << ", " << y << " off the face";
  }

  v.heading = 1.0f;  // "57.3 ~"
  const std::vector<int> second = text_pixels(draw_panel());
  ASSERT_GT(second.size(), 20u);
  // The lists hold pixel positions, so they differ as soon as other digits are drawn.
  EXPECT_NE(first, second) << "the text follows the heading";

  // Each round sets all three switches, so just one pass is active at a time. The heading stays at
  // 1.0, which has just drawn visible text, so an empty result comes from the pass.
  for (const char* pass : {"reflection", "refraction", "caustics"}) {
    SCOPED_TRACE(pass);
    g_app.reflection_pass = std::string_view(pass) == "reflection";
    g_app.refraction_pass = std::string_view(pass) == "refraction";
    g_app.render_pass = std::string_view(pass) == "caustics" ? draw_pass::caustics : draw_pass::ordinary;
    EXPECT_TRUE(text_pixels(draw_panel()).empty());
  }
}

// A window instrument's callback that only notes that it was drawn.
std::vector<gui_window*> g_drawn;
// A plain function cannot capture, so it records into the global g_drawn, which the tests clear
// before each draw. It asks for custom drawing when the window opens, and then notes each
// custom_draw event.
void noting_window_proc(gui_window* w, int event) {
  if (event == gui_event::open) w->custom_draw = true;
  if (event == gui_event::custom_draw) g_drawn.push_back(w);
}

TEST_F(PanelReadoutRender, WindowsArePlacedOnThePanelAtTheirScaleAndTheHudIsNotShownTwice) {
  // The callback table is global: it is replaced before the windows are built and put back at the
  // end.
  const instrument_window_callbacks saved = g_instrument_window_callbacks;
  g_instrument_window_callbacks.of_type = [](int, bool) { return &noting_window_proc; };
  panel p;
  create_frame(nullptr, p.panel_frame, "panel");
  const int types[] = {201, 204};
  for (int t : types) {
    auto* in = new instrument;
    in->type = t;
    in->panel = &p;
    in->scale = 0.2f;
    in->x = 0.1f;
    in->y = -0.2f;
    in->z = 0.5f;
    create_frame(p.panel_frame, in->instrument_frame, "window");
    p.instruments[p.instrument_count++] = in;
  }
  // Builds the windows from the instruments listed so far, so it follows the loop. The count is
  // asserted because windows[0] is used below.
  p.rebuild_instrument_windows();
  ASSERT_EQ(p.window_count, 2);

  gfx::device& d = *g_app.device;
  // Starts from a known world matrix instead of one left by earlier drawing.
  d.set_transform(gfx::ts::world, mat4::identity());
  g_drawn.clear();
  g_app.hud_open = true;
  panel::draw_readouts(&p);
  // Compares pointers: exactly one draw, and of the first window. The second is held back while
  // hud_open is set.
  ASSERT_EQ(g_drawn, std::vector<gui_window*>{p.windows[0]}) << "the HUD is open in the main screen";
  const mat4& m = p.windows[0]->world;
  // The lengths of the matrix axes give the window's size: the instrument's scale of 0.2 across
  // and three quarters of it, 0.15, upwards.
  EXPECT_NEAR(length(m.right()), 0.2f, 1e-6f);
  EXPECT_NEAR(length(m.up()), 0.15f, 1e-6f);
  EXPECT_NEAR(m.position().x, 0.1f, 1e-6f);
  EXPECT_NEAR(m.position().y, -0.2f, 1e-6f);
  EXPECT_NEAR(m.position().z, 0.5f, 1e-6f);
  EXPECT_TRUE(p.windows[0]->open);
  // Drawing the windows must leave culling and depth writes as the rest of the scene expects them.
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(d.render_state(gfx::rs::zwrite_enable), 1u);

  g_drawn.clear();
  g_app.hud_open = false;
  panel::draw_readouts(&p);
  // With the HUD closed both windows are drawn, so the empty list in the next step is due to the
  // reflection pass alone.
  EXPECT_EQ(g_drawn.size(), 2u);

  g_drawn.clear();
  g_app.reflection_pass = true;
  panel::draw_readouts(&p);
  EXPECT_TRUE(g_drawn.empty()) << "nothing in the water";
  g_app.reflection_pass = false;

  p.unload();
  g_instrument_window_callbacks = saved;
}

TEST_F(PanelReadoutRender, AVehiclePanelsWindowOutOfSightIsClosedAndNotDrawn) {
  const instrument_window_callbacks saved = g_instrument_window_callbacks;
  g_instrument_window_callbacks.of_type = [](int, bool) { return &noting_window_proc; };
  scene_proxie& w = g_scene_proxie;
  // The proxy holds pointers to the view and the field of view. They are aimed at locals below, so
  // the old ones must be back before this test returns.
  mat4* saved_view = w.camera_view;
  float* saved_fov = w.camera_fov;
  frame* body = nullptr;
  create_frame(nullptr, body, "body");
  panel p;
  // Here the panel hangs on a body frame, unlike the parentless panel of the test above.
  create_frame(body, p.panel_frame, "panel");
  auto* in = new instrument;
  in->type = 202;
  in->panel = &p;
  in->z = 10;  // 10 m ahead of the body, which stands at the eye
  create_frame(p.panel_frame, in->instrument_frame, "gps");
  p.instruments[p.instrument_count++] = in;
  p.rebuild_instrument_windows();
  ASSERT_EQ(p.window_count, 1);
  g_app.device->set_transform(gfx::ts::world, mat4::identity());

  mat4 looking_north = mat4::identity();
  // Half a turn about the vertical axis puts the window behind the eye.
  mat4 looking_south = mat4::rotation_y(3.14159265f);
  float fov = 0.5f;
  w.camera_fov = &fov;
  struct view_case {
    const char* what;
    mat4* view;
    bool shown;
  };
  // The order matters: the first view opens the window, so the second shows that an open window is
  // closed again once it is out of sight.
  for (const view_case& c : {view_case{"ahead", &looking_north, true}, view_case{"behind", &looking_south, false}}) {
    SCOPED_TRACE(c.what);
    w.camera_view = c.view;
    g_drawn.clear();
    panel::draw_readouts(&p);
    EXPECT_EQ(g_drawn.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(p.windows[0]->open, c.shown) << "a closed window takes no input";
  }

  w.camera_view = saved_view;
  w.camera_fov = saved_fov;
  p.unload();
  // The panel's frame hung on the body, so the panel is unloaded first.
  delete_frame(body);
  g_instrument_window_callbacks = saved;
}

}  // namespace
