/*
 * Opens GL devices on fresh windows and lends them to tests, with helpers that make one-texel
 * textures and compare pixels. A suite keeps its device in a static pointer: gl_screen_test moves
 * it into g_app.device for the length of a test and takes it back in TearDown, while
 * gl_device_test uses it in place. Opening a device shuts down the earlier windows, so a device
 * still held has to be reset before the next one is opened.
 */
#include "support/gl_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window.h"

std::unique_ptr<gfx::device> gl_device_test::device_;

std::unique_ptr<gfx::device> open_gl_test_device(int width, int height, int samples) {
  platform::shutdown_windows();
  if (!platform::init_windows(platform::window_backend::sdl)) return nullptr;
  platform::register_window_class("gfx_test", platform::default_window_proc, 0);
  // The window is at least 200 x 200 whatever the back buffer: a 64 x 64 device gets a 200 x 200
  // window, while p keeps 64 x 64.
  platform::wnd w = platform::create_window("gfx_test", "gfx", platform::style_overlapped_window, 0, 0,
                                            std::max(width, 200), std::max(height, 200));
  auto adapter = gfx::create_adapter(gfx::backend::gl);
  if (!w || !adapter) return nullptr;
  gfx::present_params p;
  p.back_buffer_width = width;
  p.back_buffer_height = height;
  p.depth_format = gfx::format::d24s8;
  p.multisample = samples;
  p.device_window = w;
  std::unique_ptr<gfx::device> device;
  if (adapter->create_device(p, 0, device) != gfx::ok) return nullptr;
  return device;
}

void close_gl_test_windows() { platform::shutdown_windows(); }

// GTEST_SKIP and FAIL return from this function only, so a SetUp has to return right after the
// call.
void no_gl_device() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  FAIL() << "no GL device could be opened on the display " << display;
}

void set_overlay_test_states(gfx::device& d, int width, int height) {
  d.reset_states();
  g_app.set_default_render_states(true);
  // With world and projection left as identity, this scale alone takes overlay units to clip
  // space: at 1280 x 720, x = 1 becomes 0.5, which is 320 of the 640 pixels right of the centre.
  d.set_transform(gfx::ts::view, mat4::scaling(640.0f / static_cast<float>(width), 480.0f / static_cast<float>(height), 1));
  d.set_transform(gfx::ts::world, mat4::identity());
  d.set_transform(gfx::ts::projection, mat4::identity());
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
}

gfx::texture_ptr solid_texture(std::uint32_t argb) {
  gfx::texture_ptr t;
  EXPECT_EQ(g_app.device->create_texture(1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  gfx::locked_rect lr;
  // EXPECT_EQ does not end the function, so a failed creation also gets here; the caller then
  // receives a null texture.
  if (t && t->lock_rect(0, lr) == gfx::ok) {
    std::memcpy(lr.bits, &argb, 4);
    t->unlock_rect(0);
  }
  return t;
}

gfx::texture_ptr solid_volume_texture(std::uint32_t argb) {
  gfx::texture_ptr t;
  EXPECT_EQ(g_app.device->create_volume_texture(1, 1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  gfx::locked_box lb;
  if (t && t->lock_box(0, lb) == gfx::ok) {
    std::memcpy(lb.bits, &argb, 4);
    t->unlock_box(0);
  }
  return t;
}

void PrintTo(const screen_size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

std::string screen_size_name(const ::testing::TestParamInfo<screen_size>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

void gl_screen_test::TearDownTestSuite() {
  device_.reset();
  close_gl_test_windows();
}

void gl_screen_test::SetUp() {
  W = GetParam().width, H = GetParam().height;
  // A failed opening leaves device_ null, so the next test tries again even when the size is the
  // same.
  if (!device_ || device_size_.width != W || device_size_.height != H) {
    device_.reset();  // before its window goes with the others
    device_ = open_gl_test_device(W, H);
    device_size_ = GetParam();
  }
  if (!device_) return no_gl_device();
  g_app.device = std::move(device_);
}

void gl_screen_test::TearDown() {
  if (g_app.device) device_ = std::move(g_app.device);
}

void gl_device_test::SetUpTestSuite() { device_ = open_gl_test_device(width, height); }

void gl_device_test::TearDownTestSuite() {
  device_.reset();
  platform::shutdown_windows();
}

void gl_device_test::SetUp() {
  if (!device_) return no_gl_device();
  device_->reset_states();
  ASSERT_EQ(device_->begin_scene(), gfx::ok);
}

void gl_device_test::TearDown() {
  if (device_ && device_->in_scene()) device_->end_scene();
}

std::vector<std::uint32_t> gl_device_test::pixels() {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  EXPECT_EQ(device_->read_back_buffer(px, w, h), gfx::ok);
  return px;
}

std::uint32_t gl_device_test::pixel(int x, int y) {
  auto px = pixels();
  // Rows follow each other from the top: pixel (3, 2) is at 2 * 64 + 3 = 131. at() throws if the
  // read back left too few pixels.
  return px.at(static_cast<std::size_t>(y) * width + x);
}

::testing::AssertionResult colour_near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  // The first channel out of range, from alpha down to blue, decides. With tolerance 2, a red of
  // 0x12 against 0x10 passes and 0x13 fails.
  for (int shift : {24, 16, 8, 0}) {
    int a = static_cast<int>((actual >> shift) & 255), e = static_cast<int>((expected >> shift) & 255);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "%08X, expected %08X (+-%d)", actual, expected, tolerance);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}
