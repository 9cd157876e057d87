/*
 * Turns window messages into button state, view angles and pan offsets, and publishes four of
 * those fields through g_input_world. A press or an idle move sets an anchor (pointer position
 * plus both angles), and later drag moves compute the angles or pan afresh from that anchor
 * instead of adding up steps. Angles wrap when the right button comes up and after each view key,
 * and the camera's copies wrap with them. The service hooks are called along the way, if they are
 * filled in.
 */
#include "app/mouse.h"

#include "platform/math.h"
#include "app/d3d_app.h"
#include "app/input_world.h"

namespace {

template <class T>
void unpublish(T*& slot, T* mine) {
  // The slot may already belong to a mouse constructed later; comparing first leaves that one
  // published.
  if (slot == mine) slot = nullptr;
}

// One angle, its drag-start copy and the camera's smoothed copy move by the same turn.
void wrap_three(float& angle, float& start, float* camera_copy) {
  // One turn suffices for angles up to 3 pi either way: 3.2 becomes about -3.083. Moving the start
  // copy too keeps a drag in progress from jumping.
  float turn = 0;
  if (angle > pi)
    turn = -2 * pi;
  else if (angle < -pi)
    turn = 2 * pi;
  if (turn == 0) return;
  angle += turn;
  start += turn;
  if (camera_copy) *camera_copy += turn;
}

}  // namespace

mouse::mouse() {
  g_input_world->mouse_buttons = &buttons;
  g_input_world->mouse_view_pitch = &view_pitch;
  g_input_world->mouse_view_heading = &view_heading;
  g_input_world->mouse_double_click = &double_click;
}

// The world context must not keep pointers into a mouse that is gone.
mouse::~mouse() {
  unpublish(g_input_world->mouse_buttons, &buttons);
  unpublish(g_input_world->mouse_view_pitch, &view_pitch);
  unpublish(g_input_world->mouse_view_heading, &view_heading);
  unpublish(g_input_world->mouse_double_click, &double_click);
}

void mouse::handle_message(platform::wnd, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (g_app.windowed) {
    x = static_cast<std::int32_t>(lparam & 0xFFFF);
    y = static_cast<std::int32_t>((lparam >> 16) & 0xFFFF);
  } else {
    platform::cursor_position(x, y);
  }
  // This is the frame's stamp, so two presses handled within one frame are 0 ms apart.
  std::int32_t now = g_input_world->now_ms;
  switch (message) {
    case platform::msg::mouse_move:
      buttons = static_cast<std::uint32_t>(wparam);
      hide_time = now + cursor_visible_ms;
      drag_dx = static_cast<float>(x - drag_x);
      drag_dy = static_cast<float>(y - drag_y);
      // The right button is tested first, so with both buttons down the drag turns the view and
      // does not pan.
      if (!held && (buttons & platform::mouse_flag_right)) {
        // Before a camera exists the drag turns at the rate of an unzoomed view.
        float fov = g_input_world->camera_fov ? *g_input_world->camera_fov : 1.0f;
        // Scaling by the field of view makes a zoomed view turn more slowly. At 1.0, dragging 100
        // pixels down adds 0.25 radians of pitch, and 100 to the right adds 0.5 of heading.
        view_pitch = start_pitch - turn_gain_y * fov * drag_dy;
        view_heading = start_heading - turn_gain_x * fov * drag_dx;
        on_move(x, y);
      } else if (!held && (buttons & platform::mouse_flag_left)) {
        pan_y = pan_gain_y * drag_dy;
        pan_x = pan_gain_x * drag_dx;
        on_move(x, y);
      } else {
        // With no drag, or while held, the anchor follows the pointer, so the next drag starts
        // from zero without a jump.
        if (held) drag_dx = drag_dy = 0;
        on_move(x, y);
        drag_x = x;
        drag_y = y;
        start_pitch = view_pitch;
        start_heading = view_heading;
      }
      break;
    case platform::msg::left_down:
    case platform::msg::right_down:
      // Either button counts, and the limit is strict: 299 ms apart is a double click, 300 is not.
      double_click = now - last_press_time < double_click_ms;
      last_press_time = now;
      drag_dx = drag_dy = 0;
      drag_x = x;
      drag_y = y;
      start_pitch = view_pitch;
      start_heading = view_heading;
      buttons = static_cast<std::uint32_t>(wparam);
      on_button_down(x, y);
      break;
    case platform::msg::left_up:
      buttons = 0;
      on_button_up();
      drag_x = x;
      drag_y = y;
      pan_y = pan_x = 0;
      break;
    case platform::msg::right_up:
      buttons = 0;
      on_button_up();
      wrap_angles();
      break;
    default:
      break;
  }
}

void mouse::step_view(int action) {
  switch (action) {
    case 1:
      view_pitch = view_heading = 0;
      start_pitch = start_heading = 0;
      break;
    case 2: view_pitch -= 0.1f; break;
    case 3: view_pitch += 0.1f; break;
    case 4: view_heading += 0.1f; break;
    case 5: view_heading -= 0.1f; break;
    default: break;
  }
  // The 0.1 radian steps can cross pi, so wrap after each one.
  wrap_angles();
}

void mouse::wrap_angles() {
  wrap_three(view_pitch, start_pitch, g_input_world->camera_look_pitch);
  wrap_three(view_heading, start_heading, g_input_world->camera_look_heading);
}

void mouse::reset_drag() {
  drag_x = x;
  drag_y = y;
  pan_y = pan_x = 0;
}

void mouse::on_button_down(int px, int py) {
  if (services.button_down) services.button_down(px, py);
}

void mouse::on_button_up() {
  if (services.button_up) services.button_up();
}

void mouse::on_move(int px, int py) {
  if (services.move) services.move(px, py);
}
