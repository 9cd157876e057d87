// The scene's record of the mouse: buttons, position, drag, and the two view angles that the
// right-button drag, the view keys, the joystick hat and the head tracker turn.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/window.h"

class mouse {
 public:
  mouse();
  virtual ~mouse();
  mouse(const mouse&) = delete;
  mouse& operator=(const mouse&) = delete;

  void handle_message(platform::wnd w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // Keyboard view actions 1 .. 5: centre, pan down, up, left, right.
  void step_view(int action);
  void wrap_angles();
  void reset_drag();

  // The world's handling of a press, release or move (GUI windows, panel, vehicle controls,
  // design tools), reached through `services` as those parts fill them in.
  void on_button_down(int x, int y);
  void on_button_up();
  void on_move(int x, int y);
  struct service_hooks {
    std::function<void(int, int)> button_down;
    std::function<void()> button_up;
    std::function<void(int, int)> move;
  } services;

  std::uint32_t buttons = 0;  // key-state flags of the last message: 1 left, 2 right
  std::int32_t hide_time = 0;
  std::int32_t last_press_time = 0;
  std::int32_t drag_x = 0, drag_y = 0;
  std::int32_t x = 0, y = 0;
  float drag_dx = 0, drag_dy = 0;
  float pan_y = 0, pan_x = 0;
  float view_pitch = 0;    // radians, up positive
  float view_heading = 0;  // radians, left positive
  float start_heading = 0, start_pitch = 0;
  float pan_gain_x = 0.002f;
  float pan_gain_y = -0.002f;
  float turn_gain_x = -0.005f;   // per pixel and radian of field of view
  float turn_gain_y = -0.0025f;  // per pixel and radian of field of view
  float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool double_click = false;
  // Set while a question waits for its answer: a drag turns, pans and steers nothing (the moves
  // and presses still reach the windows), and starts afresh from where the pointer is after it.
  bool held = false;

  static constexpr std::int32_t double_click_ms = 300;
  static constexpr std::int32_t cursor_visible_ms = 3000;
};
