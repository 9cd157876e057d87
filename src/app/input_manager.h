// Keyboard, joystick and head-tracker input: the keyboard action list with its bindings and key
// names, the help texts built from them, the joysticks with their axis functions and button
// actions, and the scheme files that save all assignments.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/joystick.h"
#include "platform/window.h"

class mouse;

// Line and number reading over a whole text file, mixed the way the scheme and settings files
// mix them: block rows are read as whitespace-separated numbers, everything else by lines.
class text_cursor {
 public:
  explicit text_cursor(std::string text) : text_(std::move(text)) {}
  bool at_end() const { return pos_ >= text_.size(); }
  // The rest of the current line without its line end; at most 255 characters are kept.
  bool read_line(std::string& line);
  // The line last read was longer than 255 characters (what was kept is only its start).
  bool last_line_cut() const { return cut_; }
  // Skips blanks and line ends and scans one number; false (nothing taken) when none follows.
  bool read_number(double& value);

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool cut_ = false;
};

// Where actions go. The scene, the camera and the vehicles fill these in; an empty target takes
// nothing.
struct input_targets {
  mouse* view_mouse = nullptr;                       // the scene's mouse: view steps
  std::function<void(int)> camera_key_action;        // the scene camera's key moves
  std::function<void(int)> scene_key_command;        // the scene's keyboard commands
  std::function<void(int)> vehicle_key_action;       // the current vehicle's keys, when there is one
  std::function<void(int)> vehicle_joystick_action;  // the current vehicle's button actions, when there is one
  std::function<void(int)> world_joystick_action;    // windows, panels, camera and zoom of a button action
};

class input_manager {
 public:
  static constexpr int section_count = 5;
  static constexpr int max_joysticks = 8;
  static constexpr int key_codes = 1024;  // virtual key + 256 with Shift + 512 with Control
  static constexpr int max_actions = 256;
  static constexpr int max_axis_functions = 64;
  static constexpr int max_button_actions = 64;
  static constexpr int frame_axis_functions = 32;
  static constexpr int name_size = 40;
  static constexpr int key_name_size = 16;
  static constexpr int max_scheme_lines = 1024;

  // Axis indexes of assignment codes (X, Y, Z, X rot, Y rot, Z rot, slider 1, slider 2) and
  // the slots of the smoothed and gain tables (X, Y, Z, slider 1, slider 2, X rot, Y rot, Z rot).
  static constexpr int table_slot_of_axis[8] = {0, 1, 2, 5, 6, 7, 3, 4};

  input_manager();
  ~input_manager();
  input_manager(const input_manager&) = delete;
  input_manager& operator=(const input_manager&) = delete;

  // ---- keyboard tables
  void init_joystick_names();
  void init_keyboard_actions();
  void reverse_key_table();
  void bind_key(int action, int key_code);
  std::string format_binding(int index) const;
  std::string format_help() const;
  void format_section_help(int first, int end, std::string& out) const;

  // ---- dispatch
  void on_key_down(platform::wnd w, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  bool run_joystick_action(int code, std::int32_t elapsed_ms);

  // ---- joysticks
  std::int32_t init_directinput(bool keep_assignments);
  void acquire_joysticks(bool acquire);
  void poll_joysticks(float* view_pitch, float* view_heading, bool camera_attached);
  std::int32_t read_joystick_state(platform::joystick_state& state, int joystick);
  void gather_axis_controls();
  bool get_joystick_name(int joystick, std::string& name) const;
  void release_devices();
  // Scheme files by program path ("defaults.cfg", "<name>.cfg"). False, and nothing changed,
  // when the file cannot be read.
  bool read_scheme(const std::string& path);
  bool write_scheme(const std::string& path) const;
  // The four blocks of a scheme or settings line: applies the block whose key the line holds,
  // reading its rows from the cursor. Joystick blocks apply only while `joystick_blocks` is
  // true, which a [joysticks_num] block decides. A block counts at most max_scheme_lines rows;
  // rows past that and values out of range are dropped with one log line a block.
  void read_input_blocks(const std::string& line, int count, text_cursor& in, bool& joystick_blocks);
  std::string scheme_text() const;

  // ---- head tracking
  int start_trackir();
  int stop_trackir();
  void read_trackir(float* view_heading, float* view_pitch);

  // ---- state, in the documented order
  std::int32_t section_start[section_count] = {};
  std::int32_t enum_joystick = 0;
  std::int32_t joystick_count = 0;
  std::int32_t axis_function_count = 0;
  std::int32_t button_action_count = 0;
  bool direct_input = false;  // the joystick system is started
  std::uint16_t found_axes[max_joysticks] = {};  // bit 7: the device has a hat
  std::uint16_t usable_axes[max_joysticks] = {};  // bit 7: slider 2; bit 8: the hat turns the view
  // The usable mask a device's found axes give: its hat moves from bit 7 to bit 8, where the poll
  // reads it (copied as it is, a hat would smooth a second slider the device lacks).
  static std::uint16_t usable_from_found(std::uint16_t found) {
    return static_cast<std::uint16_t>((found & 0x7F) | ((found & 0x80) ? 0x100 : 0));
  }
  std::uint16_t axis_assign[max_axis_functions] = {};
  std::uint16_t button_assign[max_button_actions] = {};
  platform::joystick_caps device_caps[max_joysticks] = {};
  std::unique_ptr<platform::joystick_device> devices[max_joysticks];
  platform::joystick_state states[max_joysticks] = {};
  char button_action_names[max_button_actions][name_size] = {};
  char axis_function_names[max_axis_functions][name_size] = {};
  std::uint32_t button_repeat_ms[max_button_actions] = {};
  float smoothed[max_joysticks][8] = {};
  float gain[max_joysticks][8] = {};
  bool joystick_live = false;
  bool acquired = false;
  // Set while a question waits for its answer: the devices are read, but their buttons run no
  // action, the hat turns no view and the axes drive no control.
  bool held = false;
  float dead_zone = 0;  // "[dead_zone]"
  bool axis_active[frame_axis_functions] = {};
  float axis_value[frame_axis_functions] = {};
  bool head_tracking_active = false;
  bool head_tracking_enabled = true;
  std::string head_tracker_version;  // at most 119 characters
  std::int32_t action_count = 0;
  std::int32_t key_to_action[key_codes] = {};
  char action_names[max_actions][name_size] = {};
  char key_names[256][key_name_size] = {};
  std::int32_t action_to_key[max_actions] = {};
  std::int32_t last_button_time = 0;

  input_targets targets;
  platform::joystick_backend joystick_backend = platform::joystick_backend::sdl;

 private:
  void build_key_names();
  void clear_joystick_devices();
};

extern input_manager g_input_manager;
