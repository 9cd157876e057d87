// Opens the real window on the X display and checks what the device draws.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "app/input_manager.h"
#include "app/sound_manager.h"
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
    // The scene's frame, not the menu's black one: a window an earlier test opened from the menu
    // bar leaves the program in the menu.
    saved_in_menu_ = g_app.in_menu;
    g_app.in_menu = false;
  }
  void TearDown() override {
    g_app.in_menu = saved_in_menu_;
    g_app.release_device();
    shutdown_windows();
    g_app.main_window = nullptr;
    g_app.clear_color = 0xFFFFFFFF;
  }

 private:
  bool saved_in_menu_ = false;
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

// The pixel the main window shows at its centre (its back buffer, which the software renderer
// copies into the window at the swap and keeps), as 0xAARRGGBB.
std::uint32_t shown_centre() {
  int w = 0, h = 0;
  client_size(g_app.main_window, w, h);
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (!context || SDL_GL_MakeCurrent(sdl_window(g_app.main_window), context) != 0) return 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  std::uint8_t p[4] = {};
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
}

// A frame the loop queues is shown before anything draws over it: at the next frame, at a clear
// of the back buffer for an extra window, at another present or a reset.
struct queued_case {
  const char* name;
  void (*next)(gfx::device& d);
};
void PrintTo(const queued_case& c, std::ostream* os) { *os << c.name; }

class QueuedFrame : public RealWindow, public ::testing::WithParamInterface<queued_case> {};

TEST_P(QueuedFrame, IsShownBeforeTheNextDrawsOverIt) {
  ASSERT_TRUE(g_app.create_device());
  show_window(g_app.main_window, show_command::show);
  gfx::device& d = *g_app.device;
  ASSERT_EQ(d.clear(gfx::clear_target, 0xFF00FF00, 1.0f, 0), gfx::ok);
  ASSERT_EQ(d.present(nullptr), gfx::ok);
  ASSERT_EQ(shown_centre(), 0xFF00FF00u);
  ASSERT_EQ(d.clear(gfx::clear_target, 0xFFFF0000, 1.0f, 0), gfx::ok);
  ASSERT_EQ(d.queue_present(), gfx::ok);
  GetParam().next(d);
  EXPECT_EQ(shown_centre(), 0xFFFF0000u);
}

const queued_case queued_cases[] = {
    {"NextFrame",
     [](gfx::device& d) {
       d.begin_scene();
       d.clear(gfx::clear_target, 0xFF0000FF, 1.0f, 0);
       d.end_scene();
     }},
    {"ClearForAnExtraWindow", [](gfx::device& d) { d.clear(gfx::clear_target, 0xFF0000FF, 1.0f, 0); }},
    {"Reset", [](gfx::device& d) { d.reset(d.params()); }},
    {"QueuedAgain", [](gfx::device& d) { d.queue_present(); }},
};

INSTANTIATE_TEST_SUITE_P(RealWindow, QueuedFrame, ::testing::ValuesIn(queued_cases),
                         [](const ::testing::TestParamInfo<queued_case>& i) { return std::string(i.param.name); });

// The loop's frame: queued by the render, on screen once the next frame starts.
TEST_F(RealWindow, TheRenderedFrameIsOnScreenWhenTheNextStarts) {
  ASSERT_TRUE(g_app.create_device());
  show_window(g_app.main_window, show_command::show);
  const int saved_status = g_scene_proxie.status_mode;
  g_scene_proxie.status_mode = 0;
  g_app.clear_color = 0xFF336699u;
  g_scene.render();
  g_app.device->begin_scene();
  g_app.device->end_scene();
  g_scene_proxie.status_mode = saved_status;
  EXPECT_EQ(shown_centre(), g_app.clear_color);
}

// What the window shows after a present: the frame the right way up, and with antialiasing its
// samples resolved exactly as the device's own resolved copy (read_back_buffer) has them.
class PresentedFrame : public RealWindow, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RealWindow::SetUp();
    saved_ = g_app.use_anti_aliasing;
    g_app.use_anti_aliasing = GetParam();
  }
  void TearDown() override {
    g_app.use_anti_aliasing = saved_;
    RealWindow::TearDown();
  }
  bool saved_ = true;
};

TEST_P(PresentedFrame, TheWindowShowsTheResolvedFrameTheRightWayUp) {
  ASSERT_TRUE(g_app.create_device());
  show_window(g_app.main_window, show_command::show);
  gfx::device& d = *g_app.device;
  if (GetParam() && !g_app.can_antialias) GTEST_SKIP() << "no 4x antialiasing";
  EXPECT_EQ(d.params().multisample, GetParam() ? 4 : 0);
  int w = 0, h = 0;
  client_size(g_app.main_window, w, h);
  // Blue, a red band along the top, and a green triangle whose slanted edge the samples soften.
  struct vertex {
    float x, y, z, rhw;
    std::uint32_t colour;
  };
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const vertex triangle[3] = {
      {0.1f * fw, 0.3f * fh, 0.5f, 1, 0xFF00FF00}, {0.9f * fw, 0.45f * fh, 0.5f, 1, 0xFF00FF00},
      {0.2f * fw, 0.9f * fh, 0.5f, 1, 0xFF00FF00}};
  ASSERT_EQ(d.begin_scene(), gfx::ok);
  d.reset_states();
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::multisample_antialias, 1);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::diffuse);
  ASSERT_EQ(d.clear(gfx::clear_target, 0xFF0000FF, 1.0f, 0), gfx::ok);
  ASSERT_EQ(d.set_viewport({0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h / 5), 0, 1}), gfx::ok);
  ASSERT_EQ(d.clear(gfx::clear_target, 0xFFFF0000, 1.0f, 0), gfx::ok);
  ASSERT_EQ(d.set_viewport({0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0, 1}), gfx::ok);
  ASSERT_EQ(d.set_fvf(gfx::fvf::xyzrhw | gfx::fvf::diffuse), gfx::ok);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_list, 1, triangle, sizeof(vertex)), gfx::ok);
  ASSERT_EQ(d.end_scene(), gfx::ok);
  std::vector<std::uint32_t> frame;
  int bw = 0, bh = 0;
  ASSERT_EQ(d.read_back_buffer(frame, bw, bh), gfx::ok);
  ASSERT_EQ(bw, w);
  ASSERT_EQ(bh, h);
  ASSERT_EQ(d.present(nullptr), gfx::ok);

  // The window's back buffer, bottom row first: the software renderer copies it into the window
  // at the swap and keeps it, so it is the picture the window shows.
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(SDL_GL_MakeCurrent(sdl_window(g_app.main_window), context), 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::size_t wrong = 0, softened = 0;
  std::uint32_t first_wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
      const std::uint32_t shown = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
      const std::uint32_t drawn = frame[static_cast<std::size_t>(y) * w + x] | 0xFF000000u;
      if (shown != drawn && !wrong++) first_wrong = static_cast<std::uint32_t>(y * w + x);
      softened += drawn != 0xFF0000FF && drawn != 0xFFFF0000 && drawn != 0xFF00FF00;
    }
  EXPECT_EQ(wrong, 0u) << "first at pixel " << first_wrong;
  // The frame itself is what was drawn: red on top, blue at the bottom, and soft edges only
  // with antialiasing.
  EXPECT_EQ(frame[static_cast<std::size_t>(w) + w / 2] | 0xFF000000u, 0xFFFF0000u);
  EXPECT_EQ(frame[static_cast<std::size_t>(h - 2) * w + w - 2] | 0xFF000000u, 0xFF0000FFu);
  EXPECT_EQ(softened > 0, GetParam());
}

INSTANTIATE_TEST_SUITE_P(RealWindow, PresentedFrame, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Antialiased" : "Plain"; });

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

// Keys pressed and released within one frame: a modifier counts for the key pressed while it was
// down, even when everything is let go again before the loop handles the first message.
struct quick_key_case {
  const char* name;
  SDL_Scancode modifier;
  bool released_before_the_key;  // the modifier goes up before J goes down
  bool toggles_joystick, toggles_sound;
};
void PrintTo(const quick_key_case& c, std::ostream* os) { *os << c.name; }

class QuickKeys : public RealWindow, public ::testing::WithParamInterface<quick_key_case> {
 protected:
  void SetUp() override {
    RealWindow::SetUp();
    saved_ = {g_app.use_joystick, g_sound_manager.sound_on};
    saved_status_ = g_scene_proxie.status_text;
    g_input_manager.init_keyboard_actions();
    reset_input_state();
  }
  void TearDown() override {
    std::tie(g_app.use_joystick, g_sound_manager.sound_on) = saved_;
    g_scene_proxie.status_text = saved_status_;
    reset_input_state();
    RealWindow::TearDown();
  }
  void push_key(bool down, SDL_Scancode sc) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(sdl_window(g_app.main_window));
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

 private:
  std::tuple<bool, bool> saved_;
  std::string saved_status_;
};

TEST_P(QuickKeys, AModifierCountsForTheKeyPressedWhileItWasDown) {
  const quick_key_case& c = GetParam();
  const bool joystick = g_app.use_joystick, sound = g_sound_manager.sound_on;
  push_key(true, c.modifier);
  if (c.released_before_the_key) push_key(false, c.modifier);
  push_key(true, SDL_SCANCODE_J);
  push_key(false, SDL_SCANCODE_J);
  if (!c.released_before_the_key) push_key(false, c.modifier);
  // One turn of the program's loop: every waiting message, then one frame.
  loop_hooks hooks;
  hooks.frame_move = [] {};
  hooks.render = [] {};
  hooks.apply_pending_device_reset = [] { return true; };
  hooks.sleep = [](int) { post_quit_message(0); };
  run_message_loop(hooks);
  EXPECT_EQ(g_app.use_joystick != joystick, c.toggles_joystick);
  EXPECT_EQ(g_sound_manager.sound_on != sound, c.toggles_sound);
  // Everything was let go within the frame.
  EXPECT_FALSE(key_is_down(vk::control));
  EXPECT_FALSE(key_is_down(vk::shift));
}

INSTANTIATE_TEST_SUITE_P(RealWindow, QuickKeys,
                         ::testing::Values(quick_key_case{"ControlJ", SDL_SCANCODE_LCTRL, false, true, false},
                                           quick_key_case{"ShiftJ", SDL_SCANCODE_RSHIFT, false, false, true},
                                           quick_key_case{"ControlLetGoBeforeJ", SDL_SCANCODE_LCTRL, true, false,
                                                          false}),
                         [](const ::testing::TestParamInfo<quick_key_case>& i) { return std::string(i.param.name); });

}  // namespace
