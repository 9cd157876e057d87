// The people a vehicle shows: crew figures (key-framed models of the folder's pilot<n>.cfg files,
// posed by moving their animation time within key ranges bound to the controls), the skinned
// pilot figure with its named animation sets, and the look-up of those sets on the para glider's
// wing. The posing itself is crew_animation.cpp; the ejected pilot is ejector.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class frame;
class CSkinnedMesh;
class SHierarchy;
struct figure_animation;
class vehicle;

// Where a named set sits in a figure_animation's table.
namespace pilot_set {
enum : int { stop = 0, run = 1, prone = 2, pull = 3, left = 4, stand = 5, push = 6, right = 7 };
}  // namespace pilot_set
namespace wing_set {
enum : int { pull = 3, left = 4, close = 8 };
}  // namespace wing_set
namespace ejector_set {
enum : int { stand = 0, left = 1, stop = 2 };
}  // namespace ejector_set

// The (index, period) pairs of the wanted names, in the model's set order; the pairs of names the
// model lacks keep what they had. False without a model or an animation controller.
struct wanted_set {
  const char* name;
  int pair;
};
bool find_animation_sets(CSkinnedMesh* model, const wanted_set* wanted, int count, float (*pairs)[2]);

class crew_figure {
 public:
  // Key ranges in the order of their spans and sums.
  enum range : int { loop, steer, throt, sailb, sails, reefb, reefs, range_count };
  static constexpr std::size_t name_size = 40;

  crew_figure() = default;
  ~crew_figure();
  crew_figure(const crew_figure&) = delete;
  crew_figure& operator=(const crew_figure&) = delete;

  // Reads one crew file; false (the figure unchanged) when it does not open.
  bool read_cfg(const std::string& path);
  // The file's tokens: the model name, then number and key pairs. A model name that is not one
  // plain path component of at most 39 characters is refused (logged; `name` stays empty).
  void parse_cfg(std::string_view text, const char* source);
  // The model under `parent` at the figure's place, heading and scale; false (nothing kept) when
  // it does not load.
  bool load_model(const std::string& path, frame* parent);
  // One frame of the figure's animation (crew_animation.cpp).
  void animate(std::int32_t now, float frame_time);

  float key0(int r) const { return keys[r][0]; }
  float key1(int r) const { return keys[r][1]; }

  SHierarchy* model = nullptr;  // owned
  float scale = 1;
  char name[name_size] = {};
  float x_pos = 0, y_pos = 0, z_pos = 0;
  float alfa = 0;
  float fps = 25;
  float fps_rpm = 0;
  float keys[range_count][2] = {};  // key0, key1 of loop, steer, throt, sailb, sails, reefb, reefs
  float span[range_count] = {};
  float sum[range_count] = {};
  // The bound vehicle values (null until the figure is bound).
  const float* steer_value = nullptr;
  const float* throt_value = nullptr;
  const float* sailb_value = nullptr;
  const float* sails_value = nullptr;
  const float* reefb_value = nullptr;
  const float* reefs_value = nullptr;
  float steer_last = 0, throt_last = 0;
  float anim_pos = 0;
  float sailb_last = 0, sails_last = 0, reefb_last = 0, reefs_last = 0;
  std::int32_t last_change = 0;
  std::int32_t delay = 0;  // ms
  bool auto_loop = true;
  bool auto_hide = true;
  float scale_steer = 1;
  float scale_throt = 0.01f;
  float scale_sailb = 1;
  float scale_sails = 1;
  std::int32_t vehicle_type = 0;

 private:
  void move_to(float t);
};
