// Opens the real window on the X display and checks what the device draws.
#include <gtest/gtest.h>

#include "program/program.h"
#include "support/app_fixture.h"
#include "scene/scene.h"

using namespace platform;

namespace {

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shutdown_windows();
    ASSERT_TRUE(init_windows(window_backend::sdl)) << "no X display";
    g_app.backend = gfx::backend::gl;
    register_window_class("Quelmar", main_wnd_proc, program_icon_id);
    g_app.main_window = create_window("Quelmar", "Quelmar", style_overlapped_window, 0, 0, 328, 271);
    ASSERT_NE(g_app.main_window, nullptr);
  }
  void TearDown() override {
    g_app.release_device();
    shutdown_windows();
    g_app.main_window = nullptr;
    g_app.clear_color = 0xFFFFFFFF;
  }
};

TEST_F(RealWindow, EachFrameClearsTheBackBufferToTheClearColour) {
  ASSERT_TRUE(g_app.create_device());
  show_window(g_app.main_window, show_command::show);
  int w = 0, h = 0;
  client_size(g_app.main_window, w, h);
  for (std::uint32_t colour : {0xFF336699u, 0xFFC08040u}) {
    g_app.clear_color = colour;
    g_scene.render();
    std::vector<std::uint32_t> px;
    int bw = 0, bh = 0;
    ASSERT_EQ(g_app.device->read_back_buffer(px, bw, bh), gfx::ok);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(bw) * bh);
    std::size_t wrong = 0;
    for (auto p : px) wrong += (p != colour);
    EXPECT_EQ(wrong, 0u) << std::hex << px[0];
  }
}

TEST_F(RealWindow, DeviceReportsWhatTheDisplayOffers) {
  ASSERT_TRUE(g_app.create_device());
  EXPECT_GE(g_app.max_texture_size, 2048);
  EXPECT_GT(g_app.max_clip_planes, 0);
  EXPECT_TRUE(g_app.can_shaders);
  EXPECT_NE(g_app.log_text.find("Adapter is "), std::string::npos);
}

}  // namespace
