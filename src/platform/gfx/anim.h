// Key-framed animation: the key tables of AnimationKey objects, animation sets built from
// AnimationSet/Animation objects, and an animation controller with tracks that samples the sets,
// blends them and writes the poses into named frame matrices.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace gfx {

class x_object;
class x_document;

// Key types as AnimationKey numbers them.
enum class animation_key_type : std::uint32_t { rotation = 0, scale = 1, position = 2, matrix = 4 };

// Times as the file holds them (32-bit; callers that want the signed reading cast them).
struct rotation_key {
  std::uint32_t time = 0;
  quat rotation;  // the file's (w, x, y, z) put into x, y, z, w; not conjugated
};
struct vector_key {
  std::uint32_t time = 0;
  vec3 value;
};
struct matrix_key {
  std::uint32_t time = 0;
  mat4 matrix;
};

// One AnimationKey object: the keys of its type, in file order.
struct animation_key_table {
  animation_key_type type = animation_key_type::rotation;
  std::vector<rotation_key> rotations;  // type rotation
  std::vector<vector_key> vectors;      // type scale or position
  std::vector<matrix_key> matrices;     // type matrix
  std::size_t size() const { return rotations.size() + vectors.size() + matrices.size(); }
  std::uint32_t last_time() const;  // greatest key time, 0 for an empty table
};

// Reads an AnimationKey. A type other than 0, 1, 2 and 4, or a key with fewer values than its
// type needs, is an error.
bool read_animation_key(const x_object& key, animation_key_table& out, std::string& error);

// The keys that move one frame.
struct animation {
  std::string name;
  std::string target;  // frame name
  std::vector<rotation_key> rotations;
  std::vector<vector_key> scales, positions;
  std::vector<matrix_key> matrices;
  bool empty() const { return rotations.empty() && scales.empty() && positions.empty() && matrices.empty(); }
};

class animation_set {
 public:
  std::string name;
  double ticks_per_second = 4800;
  std::vector<animation> animations;  // keys sorted by time

  // The greatest key time, and the same in seconds: one loop of the set.
  double period_ticks() const;
  double period() const { return ticks_per_second > 0 ? period_ticks() / ticks_per_second : 0; }
  const animation* find(std::string_view target) const;

  // Pose of one animation at a time in seconds, looped over the period: keys interpolated
  // linearly (slerp for rotations, which come conjugated into the row-vector convention), the
  // first or last key outside them. Components without keys keep the values passed in. Matrix
  // keys are decomposed and interpolated the same way.
  void sample(const animation& a, double seconds, vec3& scale, quat& rotation, vec3& translation) const;
};

// Builds a set from an AnimationSet object. Animations without a frame reference or without keys
// are dropped; a bad key table is an error.
bool read_animation_set(const x_object& set, double ticks_per_second, animation_set& out, std::string& error);
// The file's AnimTicksPerSecond, 4800 when it has none.
double ticks_per_second(const x_document& doc);

class animation_controller {
 public:
  struct track {
    int set = -1;  // none
    bool enabled = false;
    float weight = 1;
    float speed = 1;
    double position = 0;  // seconds
  };

  explicit animation_controller(int track_count = 2);
  // The index points into the sets: moved along with them, never copied.
  animation_controller(const animation_controller&) = delete;
  animation_controller& operator=(const animation_controller&) = delete;
  animation_controller(animation_controller&&) = default;
  animation_controller& operator=(animation_controller&&) = default;

  std::size_t add_set(animation_set s);
  std::size_t set_count() const { return sets_.size(); }
  const animation_set& set(std::size_t i) const { return sets_[i]; }
  int find_set(std::string_view name) const;

  // A frame matrix the controller writes. Its value now is the rest pose whose scale, rotation
  // and translation stand in for what a set does not animate.
  void register_output(const std::string& frame_name, mat4* matrix);
  std::size_t output_count() const { return outputs_.size(); }

  int track_count() const { return static_cast<int>(tracks_.size()); }
  const track& track_state(int t) const { return tracks_[static_cast<std::size_t>(t)]; }
  // False (nothing changed) for a track or set that does not exist.
  bool set_track_set(int t, std::size_t set_index);
  void set_track_enabled(int t, bool on);
  void set_track_weight(int t, float weight);
  void set_track_speed(int t, float speed);
  void set_track_position(int t, double seconds);

  double time() const { return time_; }
  // Moves every enabled track by seconds x its speed (either may be negative), then writes the
  // poses: per frame, the weighted average of the enabled tracks whose set animates it (frames
  // no track animates keep their matrix).
  void advance_time(double seconds);

 private:
  struct output {
    std::string name;
    mat4* matrix;
    vec3 scale, translation;
    quat rotation;
  };
  void apply();
  std::vector<animation_set> sets_;
  // Per set, its animations by target frame name (the first of each name): every output finds
  // its animation without a walk through the set.
  std::vector<std::unordered_map<std::string_view, const animation*>> by_target_;
  std::vector<output> outputs_;
  std::vector<track> tracks_;
  double time_ = 0;
};

}  // namespace gfx
