/*
 * Runs a small text script that moves and turns the parent node, sets its animation and plays a
 * sound. load_script finds and reads the text, split_lines indexes it, and frame_move then hands
 * at most one line a frame to run_line. While idle is set the next line is taken; in state 1
 * (moving) or 2 (waiting) time adds up until duration has passed and idle returns. The script
 * position, timers and sound are members shared by these steps, so the text must be split before a
 * frame can run a line.
 */
#include "scene_graph/robot.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/file_io.h"
#include "scene_graph/shierarchy.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "scene_graph/graph_world.h"

namespace {

// In the order they are tried: the first that occurs anywhere in a line decides, so "play_loop"
// comes before "play".
enum class command {
  set_fps, set_speed, on_air, on_water, on_ground, on_road, set_sound, play_loop, play, stop, set_frame,
  set_position, go_to, move, wait, none
};
// A word's index is cast straight to command, so this list and the enum must keep the same order,
// with none left last.
constexpr std::string_view command_words[] = {"set_fps",   "set_speed", "on_air",       "on_water", "on_ground",
                                              "on_road",   "set_sound", "play_loop",    "play",     "stop",
                                              "set_frame", "set_position", "goto",      "move",     "wait"};

command find_command(std::string_view line) {
  // "set_sound play.wav" holds both "set_sound" and "play", and is read as set_sound because that
  // stands earlier in the list.
  for (std::size_t i = 0; i < std::size(command_words); ++i)
    if (line.find(command_words[i]) != std::string_view::npos) return static_cast<command>(i);
  return command::none;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    // Blanks at the end of the line leave j equal to i, so no empty word is added.
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A number at the start of a word, as the C library reads it; a word without one, or a value
// that is not finite, is no number.
bool read_float(const std::string& word, float& out) {
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(word.c_str(), &end);
  // Trailing characters are accepted, so "12abc" reads as 12. A value too large for a float comes
  // back infinite and is refused.
  if (end == word.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool read_int(const std::string& word, std::int32_t& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  // ERANGE catches what does not fit a long; the two comparisons are needed where long is wider
  // than 32 bits.
  if (end == word.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

robot::robot() = default;

robot::~robot() { robot::release_children(); }

void robot::release_children() {
  text.clear();
  line_offsets.clear();
  // With no lines left, frame_move cannot index the cleared offsets.
  line_count = 0;
  line = 0;
  sound_3d = nullptr;  // belongs to the sound
  if (sound) {
    sound->release();
    sound = nullptr;
  }
  frame::release_children();
}

void robot::stop_sounds() {
  frame::stop_sounds();
  if (g_sound_manager.ready) g_sound_manager.stop_sound(sound);
}

void robot::apply_sound_volume() {
  frame::apply_sound_volume();
  if (g_sound_manager.ready && sound) g_sound_manager.set_volume(sound, g_sound_manager.volume_sounds);
}

// ---------------------------------------------------------------------------------------------
// Script

void robot::load_script() {
  // The script has the node's name with the last extension replaced: "ship\boat.x" looks for
  // "ship\boat.txt". A name without a dot has no script, and a missing file is no error.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return;
  std::string script = name.substr(0, dot) + ".txt";
  if (!g_file_util.file_exists(script)) return;
  if (read_file(script)) split_lines();
}

bool robot::read_file(const std::string& file_name) {
  text.clear();
  auto native = g_file_util.resolve(file_name);
  if (!native) return false;
  // Scripts are a few lines of commands; anything larger is not one (and is not read into memory).
  std::error_code ec;
  const auto size = std::filesystem::file_size(*native, ec);
  if (!ec && size > max_script_bytes) {
    g_app.log_message("Script %.200s is too large (%llu bytes)", file_name.c_str(),
                      static_cast<unsigned long long>(size));
    return false;
  }
  // The size is tested again after reading, because the query above may have failed or the file
  // may have grown since. Every failure leaves text empty.
  if (!platform::read_file(*native, text) || text.size() > max_script_bytes) {
    if (!text.empty()) g_app.log_message("Script %.200s is too large", file_name.c_str());
    text.clear();
    return false;
  }
  return true;
}

void robot::split_lines() {
  // Holds the start of the first line and the position after each newline, so a line ends where
  // the next entry begins. "play\nstop\n" gives 0, 5 and 10, and a line count of 2. The last entry
  // is only an end mark; a line counts once a newline ends it.
  line_offsets.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') line_offsets.push_back(static_cast<std::int32_t>(i + 1));
  line_count = static_cast<std::int32_t>(line_offsets.size()) - 1;
  line = 0;
  const graph_world& w = *g_graph_world;
  const vec3 p = parent ? parent->get_position() : vec3{0, 0, 0};
  // Adding the world's origin makes the start independent of later origin shifts; set_position
  // subtracts the origin of its own moment. With a parent at x = 50 and an origin of 1000 the
  // start is 1050; once the origin is 1020, that place is at x = 30.
  start = p + vec3{w.origin_x, w.origin_y, w.origin_z};
}

bool robot::load_sound(const std::string& file_name) {
  // The same sound, whatever its letter case, is not loaded again, so a looping script can repeat
  // its set_sound line cheaply. False here does not mean that the sound is missing.
  if (sound_name.size() == file_name.size() &&
      std::equal(sound_name.begin(), sound_name.end(), file_name.begin(),
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                             std::tolower(static_cast<unsigned char>(b)); }))
    return false;
  // Stored before the file is looked for, so a name that failed is not tried again until another
  // one has been asked for.
  sound_name = file_name;
  const auto slash = name.rfind('\\');
  if (slash == std::string::npos) return false;
  // A sound in the model's own folder goes before one of the same name in the common "sounds"
  // folder.
  std::string path = name.substr(0, slash + 1) + file_name;
  if (!g_file_util.file_exists(path)) {
    path = "sounds\\" + file_name;
    if (!g_file_util.file_exists(path)) return false;
  }
  if (!g_sound_manager.ready) return false;
  // Cleared before the release, because this interface must not be used once its sound has gone.
  sound_3d = nullptr;
  if (sound) {
    sound->release();
    sound = nullptr;
  }
  if (!g_sound_manager.load_wave(path, sound)) return false;  // logged by the loader
  g_sound_manager.set_volume(sound, g_sound_manager.volume_sounds);
  // If this fails the sound stays loaded and can still be played; frame_move just gives it no
  // position.
  if (!g_app.check_result(sound->query_interface(sound_interface::buffer_3d, &sound_3d), __FILE__, __LINE__)) {
    sound_3d = nullptr;
    return false;
  }
  return g_app.check_result(sound_3d->set_min_distance(100, true), __FILE__, __LINE__);
}

void robot::run_line(std::string_view line_text, int number) {
  const command c = find_command(line_text);
  if (c == command::none) return;
  const std::vector<std::string> words = words_of(line_text);
  // The values after the command word; a missing or malformed one refuses the line.
  auto floats = [&](float* out, std::size_t n) {
    // Value i is word i + 1, so the command must be the first word of the line. On a refusal the
    // array may be partly filled, which is harmless because each caller returns at once.
    for (std::size_t i = 0; i < n; ++i)
      if (i + 1 >= words.size() || !read_float(words[i + 1], out[i])) return false;
    return true;
  };
  auto refuse = [&] {
    g_app.log_message("Script line %d of %s: missing or bad value", number, name.c_str());
  };
  // Commands act on the parent and not on this node. It may be null, so each use tests it or goes
  // through a dynamic_cast, which gives null for null.
  frame* node = parent;
  float v[4] = {0, 0, 0, 0};
  switch (c) {
    case command::set_fps:
      if (!floats(v, 1)) return refuse();
      fps = v[0];
      if (auto* h = dynamic_cast<SHierarchy*>(node)) {
        h->anim_speed = v[0];
        h->trigger_distance = 0;
      }
      break;
    case command::set_speed:
      if (!floats(v, 1)) return refuse();
      speed = v[0];
      break;
    case command::on_air: ground_mode = 0; break;
    case command::on_water: ground_mode = 1; break;
    case command::on_ground: ground_mode = 2; break;
    case command::on_road: ground_mode = 3; break;
    case command::set_sound:
      if (words.size() < 2) return refuse();
      load_sound(words[1]);
      break;
    case command::play_loop: g_sound_manager.play_looping(sound); break;
    case command::play: g_sound_manager.play_once(sound); break;
    case command::stop: g_sound_manager.stop_sound(sound); break;
    case command::set_frame:
      if (!floats(v, 1)) return refuse();
      if (auto* h = dynamic_cast<SHierarchy*>(node)) {
        h->anim_time = v[0];
        h->trigger_distance = 0;
      }
      break;
    case command::set_position: {
      if (!floats(v, 4)) return refuse();
      if (!node) break;
      const graph_world& w = *g_graph_world;
      node->set_position(start.x - w.origin_x + v[0], start.y - w.origin_y + v[1], start.z - w.origin_z + v[2]);
      node->set_orientation(v[3], 0, 0);
      break;
    }
    case command::go_to: {
      std::int32_t target = 0;
      if (words.size() < 2 || !read_int(words[1], target) || target < 0) return refuse();
      // Lines count from 0, so "goto 0" restarts the script. frame_move has already stepped to the
      // next line, and this overwrites that step. A target at or past the line count ends the
      // script, since frame_move then finds no line to run.
      line = target;
      break;
    }
    case command::move: {
      if (!floats(v, 4)) return refuse();
      const vec3 d{v[0], v[1], v[2]};
      const float len = length(d);
      // Nothing to cover: no time to turn in either (the rate would not be a number).
      if (!(len > 0)) break;
      idle = false;
      state = 1;
      // For a way of 20 at speed 5 the duration is 4 seconds, step is a quarter of the way per
      // second, and a turn of 2 becomes 0.5 per second. The lower bounds of 1 keep both divisors
      // away from zero.
      duration = len / std::max(speed, 1.0f);
      elapsed = 0;
      step = d * (speed / std::max(len, 1.0f));
      turn_rate = v[3] / duration;
      break;
    }
    case command::wait:
      if (!floats(v, 1)) return refuse();
      // Clearing idle holds back the next line; frame_move only counts time in state 2.
      idle = false;
      state = 2;
      duration = v[0];
      elapsed = 0;
      break;
    case command::none: break;
  }
}

void robot::frame_move() {
  frame::frame_move();
  graph_world& w = *g_graph_world;
  const float dt = w.frame_seconds.load();
  frame* node = parent;
  // The branches exclude each other, so a line that starts a move takes effect from the next
  // frame, and even a blank line uses up a frame.
  if (idle && line < line_count && line >= 0) {
    const int number = line;
    // Advanced before the line runs, so that a goto inside it has the last word.
    line += 1;
    const auto from = static_cast<std::size_t>(line_offsets[static_cast<std::size_t>(number)]);
    // The entry after this line's own exists because the line is below line_count, and split_lines
    // stores one more offset than there are lines.
    const auto to = static_cast<std::size_t>(line_offsets[static_cast<std::size_t>(number) + 1]);
    // The length includes the newline. An overlong line is logged and skipped, and the script goes
    // on with the next one.
    if (to - from > line_capacity - 1)
      g_app.log_message("Script line %d of %s is longer than %d characters", number, name.c_str(),
                        static_cast<int>(line_capacity - 1));
    else
      run_line(std::string_view(text).substr(from, to - from), number);
  } else if (state == 1) {
    elapsed += dt;
    if (node) {
      // step and turn_rate are per second, so scaling by the frame time keeps the motion
      // independent of the frame rate.
      node->move_local(step.x * dt, step.y * dt, step.z * dt);
      node->rotate_parent_axes(turn_rate * dt, 0, 0);
      const float x = node->get_local_x(), z = node->get_local_z();
      // Modes 1 and 2 replace the height reached by the move with that of the surface below. It is
      // written straight into the local matrix, so update_world must follow to bring the world
      // matrix into line.
      if (ground_mode == 1) {
        float h = 0;
        w.water_height(x, z, h);
        node->local.m[3][1] = h;
        node->update_world();
      } else if (ground_mode == 2) {
        float h = 0;
        w.terrain_height(x, z, h);
        // Starts from the terrain height left in h by the call above, so the order of the two
        // matters.
        w.object_height_at(x, z, h, nullptr);
        node->local.m[3][1] = h;
        node->update_world();
      }
    }
    if (elapsed > duration) {
      // The next script line runs in the following frame, since the idle branch has been passed
      // for this one.
      state = 0;
      idle = true;
    }
  } else if (state == 2) {
    elapsed += dt;
    if (elapsed > duration) {
      state = 0;
      idle = true;
    }
  }
  // Runs in every state, also once the script has ended, so a sound still playing follows the node
  // and the camera.
  if (sound_3d) {
    vec3 p, v;
    w.camera_relative_motion(this, p, v);
    sound_3d->set_position(p, true);
    sound_3d->set_velocity(v, true);
  }
}
