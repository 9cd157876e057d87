#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/input_manager.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// The program's own links: window messages reach the program's scene, its mouse and its commands.
class InputWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    saved_services_ = g_scene.mouse.services;
    saved_wireframe_ = g_app.wireframe;
    g_input_manager.init_keyboard_actions();
  }
  void TearDown() override {
    g_scene.mouse.services = saved_services_;
    g_app.wireframe = saved_wireframe_;
    reset_input_state();
    null_window_test::TearDown();
  }

  mouse::service_hooks saved_services_;
  bool saved_wireframe_ = false;
};

TEST_F(InputWiring, ExtraWindowMessagesReachTheMouseWithTheirOriginFlag) {
  std::vector<std::string> seen;
  g_scene.mouse.services.button_down = [&](int x, int y) {
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y) + (g_app.from_map_window ? " map" : ""));
  };
  g_scene.mouse.services.button_up = [&] { seen.push_back(g_app.from_radar_window ? "up radar" : "up"); };
  external_map_wnd_proc(nullptr, msg::left_down, 1, (20 << 16) | 10);
  EXPECT_FALSE(g_app.from_map_window);
  external_radar_wnd_proc(nullptr, msg::left_up, 0, (20 << 16) | 10);
  EXPECT_FALSE(g_app.from_radar_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 10,20 map", "up radar"}));
}

TEST_F(InputWiring, AMainWindowKeyRunsTheProgramSceneCommand) {
  SDL_Event shift;
  std::memset(&shift, 0, sizeof shift);
  shift.type = SDL_KEYDOWN;
  shift.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  shift.key.keysym.sym = SDLK_LSHIFT;
  translate_event(shift);
  const bool before = g_app.wireframe;
  main_wnd_proc(nullptr, msg::key_down, 'W', 0);
  EXPECT_NE(g_app.wireframe, before);
}

}  // namespace
