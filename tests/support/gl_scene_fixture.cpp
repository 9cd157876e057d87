/*
 * Shares one device and one scene among the tests of a suite. open_suite creates both, SetUp moves
 * the device into g_app with its states reset, and TearDown moves it back, so device_ is empty
 * while a test runs. At the end of the suite the scene is deleted before the world is relinked,
 * and the device goes before its windows.
 */
#include "support/gl_scene_fixture.h"

#include "app/d3d_app.h"
#include "platform/window.h"
#include "support/gl_fixture.h"
#include "support/scene_fixture.h"

std::unique_ptr<gfx::device> gl_scene_test::device_;
scene* gl_scene_test::scene_ = nullptr;

void gl_scene_test::open_suite(int width, int height) {
  device_ = open_gl_test_device(width, height);
  scene_ = std::make_unique<scene>().release();
}

void gl_scene_test::TearDownTestSuite() {
  delete scene_;
  scene_ = nullptr;
  relink_program_scene();
  device_.reset();
  platform::shutdown_windows();
}

void gl_scene_test::SetUp() {
  if (!device_) return no_gl_device();
  g_app.device = std::move(device_);
  g_app.device->reset_states();
}

void gl_scene_test::TearDown() {
  // A SetUp that found no device moved none into g_app, so there is nothing to give back.
  if (!g_app.device) return;
  if (g_app.device->in_scene()) g_app.device->end_scene();
  device_ = std::move(g_app.device);
}

std::vector<std::uint32_t> gl_scene_test::draw_cockpit_panel(int width, int height) {
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(true);
  EXPECT_EQ(d.begin_scene(), gfx::ok);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
  s().render_cockpit_panel();
  d.end_scene();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  return px;
}
