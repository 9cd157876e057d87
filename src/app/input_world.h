// What the input services (mouse, joysticks, file time stamps) read of the world context, and
// where the mouse publishes its state for the world. The world context derives from this and the
// program points g_input_world at it before anything runs; until then a blank one answers.
#pragma once
#include <atomic>
#include <cstdint>

// The millisecond tick since the program started, in 31 bits (the program's time stamps).
std::int32_t tick_count();

struct input_world {
  // ---- clock (set once per frame by the world's clock update)
  std::int32_t now_ms = 0;                  // this frame's time stamp
  std::atomic<float> frame_seconds{0.01f};  // smoothed real seconds per frame

  // ---- into the active camera, all set together when a camera becomes active
  float* camera_fov = nullptr;
  float* camera_look_pitch = nullptr;
  float* camera_look_heading = nullptr;

  // ---- into the scene's mouse
  std::uint32_t* mouse_buttons = nullptr;
  float* mouse_view_pitch = nullptr;
  float* mouse_view_heading = nullptr;
  bool* mouse_double_click = nullptr;
};

extern input_world* g_input_world;
