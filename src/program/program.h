// The program's frame: the entry function, the main loop and the window procedures.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/window.h"

// What one loop turn may call; the program binds these to the scene, tests to fakes.
struct loop_hooks {
  std::function<void()> frame_move;
  std::function<void()> render;
  std::function<bool()> apply_pending_device_reset;
  std::function<void(int)> sleep;
};

// One message or one frame per turn, messages first; a minimised or closing window sleeps
// 100 ms instead of running a frame. Returns the quit message's code.
int run_message_loop(loop_hooks& hooks);
loop_hooks scene_loop_hooks();

// The entry: window, scene start-up, extra windows, loop, shut-down. Returns the exit code: the
// quit message's code (0) after a run, start_up_failure_code when the start-up cannot go on,
// unwritten_files_code after a run that could not write its settings, position or log.
int run_program();
constexpr int start_up_failure_code = 1;
constexpr int unwritten_files_code = 2;

std::intptr_t main_wnd_proc(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t external_camera_wnd_proc(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t external_map_wnd_proc(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t external_radar_wnd_proc(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
std::intptr_t attitude_indicator_wnd_proc(platform::wnd w, std::uint32_t id, std::uintptr_t wparam,
                                          std::intptr_t lparam);

constexpr int program_icon_id = 401;
