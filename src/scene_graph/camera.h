// The viewers: the world's one main camera (free, attached, chasing or looking at a target, with
// the floating origin in whole cells) and a vehicle's own point-of-view camera. The active one
// publishes its matrices and angles through the world context.
#pragma once
#include <cstdint>

#include "platform/window.h"
#include "scene_graph/frame.h"

class camera : public frame {
 public:
  camera();
  ~camera() override;

  void make_active();
  // Once per frame with the mouse's look angles (joystick hat and head tracking added).
  void update_placement(float look_pitch_input, float look_heading_input);
  // Normal view, or the view mirrored in the water plane for the reflection pass.
  void set_view_projection(bool normal_view);
  // The view transform that set_view_projection gives the device.
  mat4 view_matrix(bool normal_view);
  // Keyboard camera moves (actions 6 to 13).
  void apply_key_action(int action);
  void on_mouse_wheel(platform::wnd window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  void set_wide_fov(bool wide);

  // Chases `node` from `distance` behind it; the chase follows the node's heading and pitch from
  // the start, where it would swing round to them from the last chase's. The look offsets
  // (look_heading, look_pitch) are the caller's: 0 looks along the node.
  void start_chase(frame* node, float distance);

  bool is_attached() const { return parent != nullptr; }
  bool is_chasing() const { return !parent && target && !look_at_target; }
  bool is_looking_at() const { return !parent && target && look_at_target; }
  // Metres per simulated second of one key action or wheel unit.
  float move_speed() const;

  ::viewport viewport{};
  mat4 projection = mat4::identity();
  mat4 projection_near = mat4::identity();
  mat4 projection_far = mat4::identity();
  mat4 rotation = mat4::identity();
  mat4 pitch_matrix = mat4::identity();
  mat4 heading_matrix = mat4::identity();
  mat4 orientation = mat4::identity();
  bool zoom_to_target = true;
  bool look_at_target = false;
  bool upright = false;
  float cell_size = 1000;
  float look_pitch = 0, look_heading = 0;
  float pitch = 0, heading = 0, roll = 0;
  float rate_x = 0, rate_y = 0, rate_z = 0;
  float rate_target_z = 0;
  float near_plane = 1;
  float aspect = 1;
  float fov = 1;
  float fov_value = 1;
  float min_height = 1.5f;
  float min_chase_distance = 5;
  float chase_distance = 10;
  float follow_pitch = 0, follow_heading = 0;
  frame* target = nullptr;
  float ground_height = 0;
  float water_height = 0;

 private:
  void shift_origin_by_cells();
  void update_view_values();
};

class pov_camera : public frame {
 public:
  pov_camera();
  ~pov_camera() override;

  void make_active();
  void update_placement(float look_pitch_input, float look_heading_input);
  void set_view_projection();

  ::viewport viewport{};
  mat4 projection = mat4::identity();
  mat4 projection_near = mat4::identity();
  mat4 projection_far = mat4::identity();
  mat4 rotation = mat4::identity();
  mat4 pitch_matrix = mat4::identity();
  mat4 heading_matrix = mat4::identity();
  mat4 orientation = mat4::identity();
  bool upright = true;
  float look_pitch = 0, look_heading = 0;
  float pitch = 0, heading = 0, roll = 0;
  float near_plane = 1;
  float aspect = 1;
  float fov = 1;
  float fov_value = 1;
  float distance = 10;
  float follow_pitch = 0, follow_heading = 0;
  frame* target = nullptr;
};
