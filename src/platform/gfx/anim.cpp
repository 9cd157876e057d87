#include "platform/gfx/anim.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/xfile.h"

namespace gfx {

std::uint32_t animation_key_table::last_time() const {
  std::uint32_t t = 0;
  for (const auto& k : rotations) t = std::max(t, k.time);
  for (const auto& k : vectors) t = std::max(t, k.time);
  for (const auto& k : matrices) t = std::max(t, k.time);
  return t;
}

bool read_animation_key(const x_object& key, animation_key_table& out, std::string& error) {
  auto type = key.values("keyType"), count = key.values("nKeys"), keys = key.values("keys");
  if (type.size() != 1 || count.size() != 1) {
    error = "AnimationKey not laid out as the standard template";
    return false;
  }
  animation_key_table t;
  std::size_t need;
  switch (static_cast<std::uint32_t>(type[0])) {
    case 0: t.type = animation_key_type::rotation, need = 4; break;
    case 1: t.type = animation_key_type::scale, need = 3; break;
    case 2: t.type = animation_key_type::position, need = 3; break;
    case 4: t.type = animation_key_type::matrix, need = 16; break;
    default:
      error = "unknown animation key type " + std::to_string(static_cast<std::uint64_t>(type[0]));
      return false;
  }
  std::size_t p = 0;
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count[0]); ++i) {
    if (p + 2 > keys.size()) {
      error = "AnimationKey ends early";
      return false;
    }
    std::uint32_t time = static_cast<std::uint32_t>(keys[p]);
    double n = keys[p + 1];
    if (n < static_cast<double>(need) || n > static_cast<double>(keys.size() - p - 2)) {
      error = "animation key " + std::to_string(i) + " has " + std::to_string(static_cast<std::uint64_t>(n)) +
              " values where its type needs " + std::to_string(need);
      return false;
    }
    const double* v = keys.data() + p + 2;
    switch (t.type) {
      case animation_key_type::rotation:
        t.rotations.push_back({time, quat{float(v[1]), float(v[2]), float(v[3]), float(v[0])}});
        break;
      case animation_key_type::matrix: {
        matrix_key k;
        k.time = time;
        for (int j = 0; j < 16; ++j) k.matrix.m[j / 4][j % 4] = float(v[j]);
        t.matrices.push_back(k);
        break;
      }
      default: t.vectors.push_back({time, vec3{float(v[0]), float(v[1]), float(v[2])}}); break;
    }
    p += 2 + static_cast<std::size_t>(n);
  }
  out = std::move(t);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sets

double animation_set::period_ticks() const {
  std::uint32_t t = 0;
  for (const auto& a : animations) {
    if (!a.rotations.empty()) t = std::max(t, a.rotations.back().time);
    if (!a.scales.empty()) t = std::max(t, a.scales.back().time);
    if (!a.positions.empty()) t = std::max(t, a.positions.back().time);
    if (!a.matrices.empty()) t = std::max(t, a.matrices.back().time);
  }
  return t;
}

const animation* animation_set::find(std::string_view target) const {
  for (const auto& a : animations)
    if (a.target == target) return &a;
  return nullptr;
}

namespace {

// The keys around time t (sorted keys): indices and the fraction between them.
template <class Key>
void bracket(const std::vector<Key>& keys, double t, std::size_t& k1, std::size_t& k2, float& f) {
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double x, const Key& k) { return x < k.time; });
  std::size_t i = static_cast<std::size_t>(it - keys.begin());
  f = 0;
  if (i == 0) {
    k1 = k2 = 0;
  } else if (i == keys.size()) {
    k1 = k2 = keys.size() - 1;
  } else {
    k1 = i - 1;
    k2 = i;
    double span = double(keys[k2].time) - double(keys[k1].time);
    f = span > 0 ? static_cast<float>((t - keys[k1].time) / span) : 0.0f;
  }
}

// Rotations of the file turn the other way round from the row-vector convention.
quat file_rotation(const quat& q) { return normalize(conjugate(q)); }

template <class Key>
void sort_keys(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

}  // namespace

void animation_set::sample(const animation& a, double seconds, vec3& scale, quat& rotation, vec3& translation) const {
  double period = period_ticks();
  double t = seconds * ticks_per_second;
  if (period > 0) {
    t = std::fmod(t, period);
    if (t < 0) t += period;
  } else {
    t = 0;
  }
  if (!std::isfinite(t)) t = 0;
  std::size_t k1, k2;
  float f;
  if (!a.matrices.empty()) {
    bracket(a.matrices, t, k1, k2, f);
    vec3 s1, s2, t1, t2;
    quat r1, r2;
    bool ok1 = decompose(a.matrices[k1].matrix, s1, r1, t1), ok2 = decompose(a.matrices[k2].matrix, s2, r2, t2);
    if (ok1 && ok2) {
      scale = lerp(s1, s2, f);
      rotation = slerp(r1, r2, f);
      translation = lerp(t1, t2, f);
    } else {
      const mat4& m = a.matrices[f > 0.5f ? k2 : k1].matrix;
      translation = m.position();
    }
    return;
  }
  if (!a.scales.empty()) {
    bracket(a.scales, t, k1, k2, f);
    scale = lerp(a.scales[k1].value, a.scales[k2].value, f);
  }
  if (!a.rotations.empty()) {
    bracket(a.rotations, t, k1, k2, f);
    rotation = slerp(file_rotation(a.rotations[k1].rotation), file_rotation(a.rotations[k2].rotation), f);
  }
  if (!a.positions.empty()) {
    bracket(a.positions, t, k1, k2, f);
    translation = lerp(a.positions[k1].value, a.positions[k2].value, f);
  }
}

bool read_animation_set(const x_object& set, double tps, animation_set& out, std::string& error) {
  animation_set s;
  s.name = set.name();
  s.ticks_per_second = tps > 0 ? tps : 4800;
  for (const auto& c : set.children()) {
    const x_object* o = c.object();
    if (!o || !o->is("Animation")) continue;
    animation a;
    a.name = o->name();
    bool has[5] = {false, false, false, false, false};
    for (const auto& k : o->children()) {
      if (k.is_reference) {
        if (a.target.empty()) a.target = !k.reference_name.empty() ? k.reference_name : (k.target ? k.target->name() : "");
        continue;
      }
      if (!k.owned->is("AnimationKey")) continue;
      animation_key_table table;
      if (!read_animation_key(*k.owned, table, error)) {
        error = "animation '" + a.name + "': " + error;
        return false;
      }
      auto type = static_cast<std::uint32_t>(table.type);
      if (has[type]) {
        error = "animation '" + a.name + "' has two key tables of type " + std::to_string(type);
        return false;
      }
      has[type] = true;
      switch (table.type) {
        case animation_key_type::rotation: a.rotations = std::move(table.rotations); break;
        case animation_key_type::scale: a.scales = std::move(table.vectors); break;
        case animation_key_type::position: a.positions = std::move(table.vectors); break;
        case animation_key_type::matrix: a.matrices = std::move(table.matrices); break;
      }
    }
    if (a.target.empty() || a.empty()) continue;
    sort_keys(a.rotations);
    sort_keys(a.scales);
    sort_keys(a.positions);
    sort_keys(a.matrices);
    s.animations.push_back(std::move(a));
  }
  out = std::move(s);
  return true;
}

double ticks_per_second(const x_document& doc) {
  for (const auto& o : doc.objects)
    if (o->is("AnimTicksPerSecond")) {
      auto v = o->values("AnimTicksPerSecond");
      if (v.size() == 1 && v[0] > 0) return v[0];
    }
  return 4800;
}

// ---------------------------------------------------------------------------------------------
// The controller

animation_controller::animation_controller(int track_count)
    : tracks_(static_cast<std::size_t>(std::max(1, track_count))) {}

std::size_t animation_controller::add_set(animation_set s) {
  sets_.push_back(std::move(s));
  // The animations keep their place when the list of sets grows: their names can be keys.
  auto& index = by_target_.emplace_back();
  for (const animation& a : sets_.back().animations) index.emplace(a.target, &a);
  return sets_.size() - 1;
}

int animation_controller::find_set(std::string_view name) const {
  for (std::size_t i = 0; i < sets_.size(); ++i)
    if (sets_[i].name == name) return static_cast<int>(i);
  return -1;
}

void animation_controller::register_output(const std::string& frame_name, mat4* matrix) {
  output o;
  o.name = frame_name;
  o.matrix = matrix;
  if (!decompose(*matrix, o.scale, o.rotation, o.translation)) {
    o.scale = {1, 1, 1};
    o.rotation = quat::identity();
    o.translation = matrix->position();
  }
  outputs_.push_back(std::move(o));
}

bool animation_controller::set_track_set(int t, std::size_t set_index) {
  if (t < 0 || t >= track_count() || set_index >= sets_.size()) return false;
  tracks_[static_cast<std::size_t>(t)].set = static_cast<int>(set_index);
  return true;
}

void animation_controller::set_track_enabled(int t, bool on) {
  if (t >= 0 && t < track_count()) tracks_[static_cast<std::size_t>(t)].enabled = on;
}
void animation_controller::set_track_weight(int t, float weight) {
  if (t >= 0 && t < track_count()) tracks_[static_cast<std::size_t>(t)].weight = weight;
}
void animation_controller::set_track_speed(int t, float speed) {
  if (t >= 0 && t < track_count()) tracks_[static_cast<std::size_t>(t)].speed = speed;
}
void animation_controller::set_track_position(int t, double seconds) {
  if (t >= 0 && t < track_count()) tracks_[static_cast<std::size_t>(t)].position = seconds;
}

void animation_controller::advance_time(double seconds) {
  time_ += seconds;
  for (auto& t : tracks_)
    if (t.enabled) t.position += seconds * t.speed;
  apply();
}

void animation_controller::apply() {
  for (auto& o : outputs_) {
    float total = 0;
    vec3 s_sum{0, 0, 0}, t_sum{0, 0, 0};
    quat r = quat::identity();
    for (const auto& tr : tracks_) {
      if (!tr.enabled || tr.set < 0 || !(tr.weight > 0)) continue;
      const animation_set& set = sets_[static_cast<std::size_t>(tr.set)];
      const auto& index = by_target_[static_cast<std::size_t>(tr.set)];
      const auto found = index.find(o.name);
      if (found == index.end()) continue;
      const animation* a = found->second;
      vec3 s = o.scale, t = o.translation;
      quat q = o.rotation;
      set.sample(*a, tr.position, s, q, t);
      s_sum += s * tr.weight;
      t_sum += t * tr.weight;
      r = total == 0 ? q : slerp(r, q, tr.weight / (total + tr.weight));
      total += tr.weight;
    }
    if (total == 0) continue;
    *o.matrix = mat4::scaling(s_sum / total) * mat4::rotation_quaternion(normalize(r)) * mat4::translation(t_sum / total);
  }
}

}  // namespace gfx
