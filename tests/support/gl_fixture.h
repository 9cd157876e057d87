// A GL device on a hidden window for drawing tests, shared by the tests of a suite. Each test
// starts from the device's power-on states with the back buffer as target.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"

// A GL device drawing into a fresh hidden window of the given back-buffer size and samples; null
// without an X display. Windows made before are shut down first.
std::unique_ptr<gfx::device> open_gl_test_device(int width, int height, int samples = 0);
// Shuts the windows of the test devices down.
void close_gl_test_windows();
// What a fixture's set-up does without its device, then returning: the test is skipped where no
// display is set, and fails where one is (a device that could not be opened there is a fault, not
// a missing display). Set-ups built on it return on IsSkipped() or HasFatalFailure().
void no_gl_device();
// The device's power-on states, the program's default ones, and the GUI's overlay set-up for a
// back buffer of this size: units of 320 x 240 pixels around the centre, no culling, depth
// test, lighting or fog.
void set_overlay_test_states(gfx::device& d, int width, int height);
// A managed texture of one texel of g_app.device in the colour (ARGB).
gfx::texture_ptr solid_texture(std::uint32_t argb);
// The same as a volume texture of one texel (the terrain's textures).
gfx::texture_ptr solid_volume_texture(std::uint32_t argb);

class gl_device_test : public ::testing::Test {
 public:
  static constexpr int width = 64, height = 64;
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;
  void TearDown() override;
  // The back buffer, top row first.
  std::vector<std::uint32_t> pixels();
  std::uint32_t pixel(int x, int y);
  static gfx::device& device() { return *device_; }

  static std::unique_ptr<gfx::device> device_;
};

// A GL device of this size shared by the tests of a suite, in g_app while each test runs: the
// test is skipped without an X display (fails with one), and the device goes back to the suite
// afterwards.
template <int Width, int Height>
class gl_app_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { device_ = open_gl_test_device(Width, Height); }
  static void TearDownTestSuite() {
    device_.reset();
    close_gl_test_windows();
  }
  void SetUp() override {
    if (!device_) return no_gl_device();
    g_app.device = std::move(device_);
  }
  void TearDown() override {
    if (g_app.device) device_ = std::move(g_app.device);
  }
  static inline std::unique_ptr<gfx::device> device_;
};

// A screen of this many pixels, as a test's parameter ("1280x720" in the test's name).
struct screen_size {
  int width, height;
};
void PrintTo(const screen_size& s, std::ostream* os);
std::string screen_size_name(const ::testing::TestParamInfo<screen_size>& info);

// A GL device of the parameter's size in g_app while each test runs, shared by the tests of a
// suite and opened again when a test asks for another size; skipped without an X display (fails
// with one).
class gl_screen_test : public ::testing::TestWithParam<screen_size> {
 protected:
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  int W = 0, H = 0;

 private:
  static inline std::unique_ptr<gfx::device> device_;
  static inline screen_size device_size_{};
};

// Channels of 0xAARRGGBB.
inline int red_of(std::uint32_t c) { return static_cast<int>((c >> 16) & 255); }
inline int green_of(std::uint32_t c) { return static_cast<int>((c >> 8) & 255); }
inline int blue_of(std::uint32_t c) { return static_cast<int>(c & 255); }
inline int alpha_of(std::uint32_t c) { return static_cast<int>(c >> 24); }

// True when every channel is within `tolerance` of the expected colour's.
::testing::AssertionResult colour_near(std::uint32_t actual, std::uint32_t expected, int tolerance);
