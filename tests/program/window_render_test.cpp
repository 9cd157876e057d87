// Opens the real window on the X display and checks what the device draws.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

#include "program/program.h"
#include "support/app_fixture.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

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
  // The fog set-up of each frame chooses the clear colour: the frame is cleared to what it chose
  // (with the status line set to show nothing over it).
  struct quiet_status_line {
    int saved = g_scene_proxie.status_mode;
    quiet_status_line() { g_scene_proxie.status_mode = 0; }
    ~quiet_status_line() { g_scene_proxie.status_mode = saved; }
  } quiet;
  for (int frame = 0; frame < 2; ++frame) {
    g_app.clear_color = 0xFF336699u;
    g_scene.render();
    std::uint32_t colour = g_app.clear_color;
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

// What the test itself asks of the context, by other routes than the device's.
struct context_answers {
  int max_texture_size = 0, max_3d_size = 0, clip_distances = 0, max_samples = 0;
  bool rg8_snorm = false, bgra8 = false, depth24_stencil8 = false;
};

context_answers ask_the_context() {
  context_answers a;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &a.max_texture_size);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &a.max_3d_size);
  glGetIntegerv(GL_MAX_CLIP_DISTANCES, &a.clip_distances);
  glGetIntegerv(GL_MAX_SAMPLES, &a.max_samples);
  // Textures really made and read back.
  auto makes = [](GLenum internal, GLenum fmt, GLenum type) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 8, 8, 0, fmt, type, nullptr);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    bool ok = glGetError() == GL_NO_ERROR && w == 8;
    glDeleteTextures(1, &t);
    return ok;
  };
  a.rg8_snorm = makes(GL_RG8_SNORM, GL_RG, GL_BYTE);
  a.bgra8 = makes(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 8, 8);
  GLint stencil_bits = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_STENCIL_SIZE, &stencil_bits);
  a.depth24_stencil8 = stencil_bits >= 8;
  glDeleteRenderbuffers(1, &rb);
  while (glGetError() != GL_NO_ERROR) {
  }
  return a;
}

TEST_F(RealWindow, DeviceReportsWhatTheDisplayOffers) {
  ASSERT_TRUE(g_app.create_device());
  const context_answers a = ask_the_context();
  EXPECT_EQ(g_app.max_texture_size, a.max_texture_size);
  EXPECT_EQ(g_app.can_volume_textures, a.max_3d_size > 0);
  EXPECT_EQ(g_app.max_clip_planes, std::min(a.clip_distances, 6));
  EXPECT_EQ(g_app.can_antialias, a.max_samples >= 4);
  EXPECT_EQ(g_app.can_v8u8, a.rg8_snorm);
  EXPECT_EQ(g_app.can_bump_maps, a.rg8_snorm);
  EXPECT_EQ(g_app.can_a8r8g8b8, a.bgra8);
  EXPECT_EQ(g_app.can_stencil, a.depth24_stencil8);
  EXPECT_TRUE(g_app.can_shaders);
  EXPECT_GT(g_app.texture_memory, 0);
  EXPECT_LE(g_app.texture_memory, g_app.video_memory);
  // The report in the log says what was measured.
  for (auto [flag, line] : {std::pair{g_app.can_v8u8, "V8U8"}, std::pair{g_app.can_stencil, "ShadowVolume"},
                            std::pair{g_app.can_volume_textures, "VolumeTex"}}) {
    std::string expected = std::string("Adapter ") + (flag ? "Can do " : "Cant do ") + line + "\n";
    EXPECT_NE(g_app.log_text.find(expected), std::string::npos) << expected;
  }
  // Formats the context has no form for are refused, not assumed.
  EXPECT_FALSE(g_app.d3d->depth_format_supported(gfx::format::d24x4s4, gfx::format::x8r8g8b8));
  EXPECT_TRUE(g_app.d3d->depth_format_supported(gfx::format::d16, gfx::format::x8r8g8b8));
  EXPECT_FALSE(g_app.d3d->multisample_supported(a.max_samples + 1, gfx::format::a8r8g8b8, true));
}

}  // namespace
