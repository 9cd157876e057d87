// parts.cfg: separately modelled moving parts placed on the vehicle's model. Boats and submarines
// place helm wheels, rudders, elevators, propellers, radars and sails; land vehicles place the
// steering wheel and up to eight road wheels. The file is a stream of value and key tokens taken
// two at a time; line ends carry no meaning. Each part found becomes a mesh under the model (or
// its rudder, or its steering pivot) in one slot of the part table, with its rest matrix.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/mesh.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace vf = vehicle_files;

constexpr std::size_t token_limit = 119;
constexpr int max_wheels = 8;

struct placement {
  vec3 position{0, 0, 0};
  vec3 forward{0, 0, 1};
  vec3 up{0, 1, 0};
};

// The boat form's placements.
struct boat_parts {
  placement helm, helm2;  // the second helm takes the first one's direction and up vector
  placement props[4];
  vec3 rudders[4] = {};
  vec3 elevators[4] = {};
  vec3 radars[2] = {};
  placement sails[6];  // sailb, sailb2, sailb3, sails, sails2, sails3
  vec3 spin{0, 0, 0};
};

struct key_target {
  std::string key;
  float* value;
};

void add_vector(std::vector<key_target>& keys, const std::string& prefix, const char* suffix, vec3& v) {
  keys.push_back({"[" + prefix + "_" + suffix + "x]", &v.x});
  keys.push_back({"[" + prefix + "_" + suffix + "y]", &v.y});
  keys.push_back({"[" + prefix + "_" + suffix + "z]", &v.z});
}
void add_placement(std::vector<key_target>& keys, const std::string& prefix, placement& p) {
  add_vector(keys, prefix, "", p.position);
  add_vector(keys, prefix, "d", p.forward);
  add_vector(keys, prefix, "u", p.up);
}

constexpr const char* sail_prefixes[6] = {"sailb", "sailb2", "sailb3", "sails", "sails2", "sails3"};

std::vector<key_target> boat_keys(boat_parts& p) {
  std::vector<key_target> keys;
  add_placement(keys, "helm", p.helm);
  add_vector(keys, "helm2", "", p.helm2.position);
  for (int i = 0; i < 4; ++i) {
    const std::string n = i == 0 ? "" : std::to_string(i + 1);
    add_placement(keys, "prop" + n, p.props[i]);
    add_vector(keys, "rudder" + n, "", p.rudders[i]);
    add_vector(keys, "elev" + n, "", p.elevators[i]);
  }
  add_vector(keys, "radar", "", p.radars[0]);
  add_vector(keys, "radar2", "", p.radars[1]);
  for (int i = 0; i < 6; ++i) add_placement(keys, sail_prefixes[i], p.sails[i]);
  add_vector(keys, "spin", "", p.spin);
  return keys;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The value and key tokens of the file, two at a time. An overlong token spoils its pair only.
class pair_reader {
 public:
  pair_reader(std::string_view text, const char* source) : in_(text), source_(source) {}
  // False at the end of the text.
  bool next(std::string_view& value, std::string_view& key, bool& usable) {
    if (!in_.next(value)) return false;
    if (!in_.next(key)) key = {};
    usable = value.size() <= token_limit && key.size() <= token_limit;
    if (!usable)
      g_app.log_message("%.200s: a word longer than %zu characters; its pair is skipped", source_, token_limit);
    return true;
  }
  vf::tokens& tokens() { return in_; }

 private:
  vf::tokens in_;
  const char* source_;
};

// A placement key's value into its place; keys of no placement are ignored.
template <class Keys>
void set_placement(const Keys& keys, std::string_view value, std::string_view key, const char* source) {
  for (const key_target& k : keys)
    if (same_ignoring_case(key, k.key)) {
      float v = 0;
      if (vf::key_number(value, key, vf::ranges::position, source, v)) *k.value = v;
      return;
    }
}

int first_free(frame* const (&slots)[vehicle::part_slots], std::initializer_list<int> order) {
  for (int s : order)
    if (!slots[s]) return s;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Part models and propeller slots

int vehicle::free_prop_slot_at(float x) const {
  if (x < -0.25f) return first_free(part_frames, {24, 26, 25, 27});
  if (x > 0.25f) return first_free(part_frames, {25, 27, 24, 26});
  return first_free(part_frames, {25, 24, 27, 26});
}

int vehicle::free_prop_slot_on_side(bool left) const {
  return left ? first_free(part_frames, {24, 26, 25, 27}) : first_free(part_frames, {25, 27, 24, 26});
}

void vehicle::load_part_model(int slot, const char* file_name, const vec3& position, const vec3& forward,
                              const vec3& up, frame* parent) {
  if (slot < 0 || slot >= part_slots || part_frames[slot] || !parent) return;
  const auto path = folder_path(file_name);
  if (!path) return;
  std::string found = *path;
  if (!g_file_util.file_exists(found, ".xx")) return;
  g_scene_proxie.loading_message("Loading %s", found.c_str());
  mesh* m = nullptr;
  if (create_mesh(parent, m) != gfx::ok || !m) return;
  part_frames[slot] = m;
  m->load(found);
  m->check_transparency();
  m->set_position(position.x, position.y, position.z);
  m->set_direction(forward.x, forward.y, forward.z, up.x, up.y, up.z);
  part_rest[slot] = m->local;
}

// ---------------------------------------------------------------------------------------------
// Boats and submarines

void vehicle::read_parts_cfg() { read_folder_file("parts.cfg", &vehicle::parse_parts_cfg); }

void vehicle::parse_parts_cfg(std::string_view text, const char* source) {
  boat_parts p;
  const std::vector<key_target> keys = boat_keys(p);
  pair_reader in(text, source);
  std::string_view value, key;
  bool usable = false;
  while (in.next(value, key, usable)) {
    if (!usable) continue;
    if (same_ignoring_case(key, "[attach_props]")) {
      float v = 0;
      if (vf::key_number(value, key, vf::ranges::flag, source, v)) attach_props = static_cast<std::int32_t>(v);
      continue;
    }
    set_placement(keys, value, key, source);
  }

  const vec3 ahead{0, 0, 1}, upward{0, 1, 0};
  load_part_model(22, "wheel.x", p.helm.position, p.helm.forward, p.helm.up, model);
  load_part_model(23, "wheel2.x", p.helm2.position, p.helm.forward, p.helm.up, model);
  const char* rudder_files[4] = {"rudder.x", "rudder2.x", "rudder3.x", "rudder4.x"};
  const char* elevator_files[4] = {"elevator.x", "elevator2.x", "elevator3.x", "elevator4.x"};
  for (int i = 0; i < 4; ++i) load_part_model(4 + i, rudder_files[i], p.rudders[i], ahead, upward, model);
  for (int i = 0; i < 4; ++i) load_part_model(i, elevator_files[i], p.elevators[i], ahead, upward, model);

  const char* prop_files[4] = {"prop.x", "prop2.x", "prop3.x", "prop4.x"};
  for (int i = 0; i < 4; ++i) {
    const placement& prop = p.props[i];
    frame* parent = model;
    int slot = -1;
    if (attach_props) {
      // Propeller n turns with rudder n when that exists; its place is then the rudder's.
      if (part_frames[4 + i]) parent = part_frames[4 + i];
      slot = free_prop_slot_on_side(i == 0 || i == 2);
    } else {
      slot = free_prop_slot_at(prop.position.x);
    }
    if (slot < 0) continue;  // all four propeller slots are taken
    load_part_model(slot, prop_files[i], prop.position, prop.forward, prop.up, parent);
  }

  load_part_model(69, "radar.x", p.radars[0], ahead, upward, model);
  load_part_model(70, "radar2.x", p.radars[1], ahead, upward, model);

  // Each sail family's set, bellied left and right, and furled models share its placement, in the
  // order main sail 1, jib 1, main sail 2, jib 2, main sail 3, jib 3 ("sails2l.x" is jib 2 left).
  constexpr struct {
    int family;
    int first_slot;
  } sail_order[] = {{0, 101}, {3, 113}, {1, 102}, {4, 114}, {2, 103}, {5, 115}};
  for (const auto& s : sail_order) {
    const placement& sail = p.sails[s.family];
    const char* variants[4] = {"", "l", "r", "f"};
    for (int k = 0; k < 4; ++k) {
      const std::string file = std::string(sail_prefixes[s.family]) + variants[k] + ".x";
      load_part_model(s.first_slot + 3 * k, file.c_str(), sail.position, sail.forward, sail.up, model);
    }
  }
  load_part_model(125, "spin.x", p.spin, ahead, upward, model);
}

// ---------------------------------------------------------------------------------------------
// Land vehicles

void vehicle::read_steering_wheels() { read_folder_file("parts.cfg", &vehicle::parse_steering_wheels); }

void vehicle::parse_steering_wheels(std::string_view text, const char* source) {
  placement steering{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  struct wheel_record {
    vec3 position{0, 0, 0};
    std::int32_t steered = 0;
  } wheels[max_wheels];
  int wheel_count = 0;
  const key_target keys[] = {
      {"[x_st]", &steering.position.x}, {"[y_st]", &steering.position.y}, {"[z_st]", &steering.position.z},
      {"[dx_st]", &steering.forward.x}, {"[dy_st]", &steering.forward.y}, {"[dz_st]", &steering.forward.z},
      {"[ux_st]", &steering.up.x},      {"[uy_st]", &steering.up.y},      {"[uz_st]", &steering.up.z},
  };

  pair_reader in(text, source);
  std::string_view value, key;
  bool usable = false;
  bool reading = true;
  while (reading && in.next(value, key, usable)) {
    if (!usable) continue;
    if (same_ignoring_case(key, "[n_wheels]")) {
      float v = 0;
      if (!vf::key_number(value, key, vf::ranges::flag, source, v)) continue;
      if (v > max_wheels)
        g_app.log_message("%.200s: %g wheel records; the first %d are read", source, static_cast<double>(v), max_wheels);
      const int count = std::min(static_cast<int>(v), max_wheels);
      for (int i = 0; i < count && reading; ++i) {
        wheel_record& w = wheels[i];
        float* numbers[3] = {&w.position.x, &w.position.y, &w.position.z};
        for (int field = 0; field < 4 && reading; ++field) {
          std::string_view token, label;
          if (!in.tokens().next(token)) {
            reading = false;  // the file ends inside the record
            break;
          }
          in.tokens().next(label);
          float number = 0;
          if (!vf::leading_float(token, number) || !vf::ranges::position.holds(number)) {
            // The record's values so far stay; what follows is not read.
            g_app.log_message("%.200s: wheel record %d holds something that is no usable number; reading ends there",
                              source, i + 1);
            reading = false;
            break;
          }
          if (field < 3)
            *numbers[field] = number;
          else
            w.steered = static_cast<std::int32_t>(number);
        }
        wheel_count = i + 1;
      }
      continue;
    }
    set_placement(keys, value, key, source);
  }

  if (!model) return;
  auto found = [&](const std::string& file, std::string& name) {
    const auto path = folder_path(file.c_str());
    if (!path) return false;
    name = *path;
    return g_file_util.file_exists(name, ".xx");
  };
  std::string name;
  if (!part_frames[22] && found("stwheel.x", name)) {
    mesh* m = nullptr;
    if (create_mesh(model, m) == gfx::ok && m) {
      part_frames[22] = m;
      m->load(name);
      m->set_position(steering.position.x, steering.position.y, steering.position.z);
      m->set_direction(steering.forward.x, steering.forward.y, steering.forward.z, steering.up.x, steering.up.y,
                       steering.up.z);
      part_rest[22] = m->local;
    }
  }

  // Gear values from the wheel models are in model units; the vehicle.cfg values they replace
  // are already scaled.
  const float scale = scale_factor != 0 ? scale_factor : 1;
  int wheel_slot = 93, pivot_slot = 89;
  for (int i = 0; i < wheel_count && wheel_slot <= 100; ++i) {
    const wheel_record& w = wheels[i];
    if (part_frames[wheel_slot] || !found("wheel" + std::to_string(i + 1) + ".x", name)) continue;
    // A fifth steered wheel has no pivot left: it is placed as a fixed one.
    const bool steered = w.steered != 0 && pivot_slot <= 92;
    frame* parent = model;
    vec3 at = w.position;
    if (steered) {
      mesh* pivot = nullptr;
      if (create_mesh(model, pivot) != gfx::ok || !pivot) continue;
      part_frames[pivot_slot] = pivot;
      pivot->set_position(at.x, at.y, at.z);
      part_rest[pivot_slot] = pivot->local;
      parent = pivot;
      at = {0, 0, 0};
    }
    mesh* m = nullptr;
    if (create_mesh(parent, m) != gfx::ok || !m) continue;
    part_frames[wheel_slot] = m;
    m->load(name);
    m->set_position(at.x, at.y, at.z);
    m->set_direction(1, 0, 0, 0, 1, 0);
    part_rest[wheel_slot] = m->local;
    if (steered) {
      nose_gear_y = (w.position.y + m->local_box_min.y) * scale;
      nose_gear_z = w.position.z * scale;
      ++pivot_slot;
    } else {
      main_gear_x = (w.position.x + 0.5f * (m->local_box_min.x + m->local_box_max.x)) * scale;
      main_gear_y = (w.position.y + m->local_box_min.y) * scale;
      main_gear_z = w.position.z * scale;
    }
    ++wheel_slot;
  }
}
