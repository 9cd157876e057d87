// A script-driven child of a scenery model: moves, turns and places its parent, keeps it on the
// water or the ground, sets the rate and position of its key-framed animation and plays a
// positioned sound. The script lies beside the model (same name, ".txt"); one line runs a frame.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene_graph/frame.h"

class sound_buffer;
class sound_3d;

class robot : public frame {
 public:
  static constexpr std::size_t line_capacity = 120;  // characters of a line, its line feed included
  static constexpr std::size_t max_script_bytes = 1u << 20;  // larger script files are refused

  robot();
  ~robot() override;

  void release_children() override;
  void frame_move() override;
  void apply_sound_volume() override;
  void stop_sounds() override;

  // Reads the script beside the model named by `name`, when there is one.
  void load_script();
  // The whole file into `text`; false when it cannot be read.
  bool read_file(const std::string& file_name);
  // Line offsets from the line feeds; the start position from the parent.
  void split_lines();
  // The set_sound command: true when the sound was loaded and placed in 3D.
  bool load_sound(const std::string& file_name);

  std::int32_t line_count = 0;
  std::int32_t line = 0;  // next line to run
  std::vector<std::int32_t> line_offsets;
  std::string text;
  bool idle = true;
  float fps = 10;
  float speed = 10;  // metres per second
  float elapsed = 0;
  float duration = 0;
  vec3 start{0, 0, 0};  // world position (origin included) of the driven node at load
  vec3 step{0, 0, 0};   // velocity of the move in the node's axes
  float turn_rate = 0;  // radians per second
  std::int32_t ground_mode = 0;  // 0 on_air, 1 on_water, 2 on_ground, 3 on_road
  std::int32_t state = 0;        // 0 reading, 1 moving, 2 waiting
  std::string sound_name;
  sound_buffer* sound = nullptr;
  ::sound_3d* sound_3d = nullptr;  // the sound's 3D controls

 private:
  void run_line(std::string_view line_text, int number);
};
