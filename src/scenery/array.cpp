/*
 * Keeps a field of many small upright pictures or models, such as plants, under one scene node.
 * Instance positions are relative to the node, in tables that share one index, while sort_order
 * lists those indices in drawing order. load scatters the instances, and rescatter refits them
 * when the count or field radius has changed. Each frame, frame_move checks visibility, lets a
 * field tied to a terrain texture follow the camera, advances the sway and sorts by depth, in that
 * order, so that the sort sees the places already moved.
 */
#include "scenery/array.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie.h"

namespace {

float draw_unit() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

vec3 camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
}

vec3 absolute_camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return camera_position() + vec3{w.origin_x, w.origin_y, w.origin_z};
}

}  // namespace

array::array() {
  type = type_array;
  set_name("array");
  material.diffuse = material.ambient = {1, 1, 1, 1};
}

// The call is qualified because virtual dispatch in a destructor does not reach derived classes
// anyway.
array::~array() { array::release_children(); }

void array::set_count(float value) {
  // The range is tested before the cast, since converting an out-of-range float to an integer is
  // undefined; a NaN fails both comparisons and is rejected too. A fraction is cut off: 12.9 gives
  // 12.
  if (value >= 0 && value <= static_cast<float>(max_count)) {
    count = static_cast<std::int32_t>(value);
    return;
  }
  g_app.log_message("Array %.120s: a count of %g is out of range; it has no instances", name.c_str(),
                    static_cast<double>(value));
  count = 0;
}

// Returns the capacity there is afterwards, so a result below n means refusal. Tables that are
// large enough are left untouched. Growing wipes all of them and also sets count to n, so a caller
// saves whatever it needs beforehand, as rescatter does with positions.
std::int32_t array::allocate_instances(std::int32_t n) {
  if (n < 0 || n > max_count) return capacity;
  if (capacity >= n) return capacity;
  const auto k = static_cast<std::size_t>(n);
  sort_order.assign(k, {});
  for (std::size_t i = 0; i < k; ++i) sort_order[i].index = static_cast<std::int32_t>(i);
  sway_a.assign(k, 0);
  instance_scale.assign(k, 0);
  sway_b.assign(k, 0);
  positions.assign(k, {0, 0, 0});
  sorted_positions.assign(k, {0, 0, 0});
  count = capacity = n;
  return capacity;
}

void array::new_phase(std::size_t i) {
  const float phase = 2 * pi * draw_unit();
  sway_a[i] = 0.5f * std::sin(phase);
  instance_scale[i] = 1 + 0.25f * (1 - 2 * draw_unit());
  sway_b[i] = 0.5f * std::cos(phase);
}

void array::load_model_or_texture(const std::string& path) {
  set_name(path.c_str());
  if (names_model(path)) {
    alpha_ref = 8;
    model_scale = load_picture_model(path, width, height, model);
    return;
  }
  has_night_texture = load_day_night_textures(path, texture, night_texture);
}

void array::release_model_or_texture() {
  release_picture(model, texture, night_texture);
  has_night_texture = false;
}

bool array::load(const std::string& path) {
  if (names_model(path)) load_model_or_texture(path);
  sway_rate = sway_rate_for(height);
  quad = upright_quad(width, height);
  const std::int32_t wanted = count;
  if (wanted > 0 && allocate_instances(wanted) < wanted) count = 0;
  count = std::min(wanted, capacity);

  // Scatter; an instance on ground under the water is drawn again (when it is to be dropped).
  const scene_proxie& w = g_scene_proxie;
  const float water = w.water_level - w.origin_y;
  const vec3 at = get_position();
  for (std::int32_t i = 0; i < count;) {
    const float x = field_radius * (1 - 2 * draw_unit());
    const float z = field_radius * (1 - 2 * draw_unit());
    float g = 0;
    w.terrain_height_lowered(at.x + x, at.z + z, g, height);
    const auto k = static_cast<std::size_t>(i);
    // A drowned draw lowers count and leaves i where it is, so the tables stay packed and the loop
    // ends even over open water. With 10 wanted and 3 draws under water, instances 0 to 6 remain.
    if (water > g && drop_under_water && !on_terrain_texture) {
      --count;
      continue;
    }
    positions[k] = {x, g - at.y, z};
    new_phase(k);
    sort_order[k] = {i, 0};
    ++i;
  }
  scatter_radius = field_radius;
  if (!model) load_model_or_texture(path);
  update_bounds();
  return true;
}

bool array::change_model(const std::string& path) {
  release_model_or_texture();
  load_model_or_texture(path);
  update_bounds();
  return true;
}

float array::ground_on_texture(float x, float z) const {
  float h = 0;
  g_scene_proxie.height_on_textures(x, z, terrain_texture, h, height);
  return h;
}

void array::rescatter() {
  if (count <= 0) return;
  const vec3 at = get_position();
  auto place_new = [&](std::int32_t i) {
    const auto j = static_cast<std::size_t>(i);
    vec3& p = positions[j];
    p.x = field_radius * (1 - 2 * draw_unit());
    p.z = field_radius * (1 - 2 * draw_unit());
    p.y = ground_on_texture(at.x + p.x, at.z + p.z) - at.y;
    new_phase(j);
    sort_order[j] = {i, 0};
  };
  const std::int32_t old_capacity = capacity;
  if (capacity < count) {
    // Grown in view or not: every later step walks `count` instances through these tables.
    const std::vector<vec3> kept = positions;
    const std::int32_t wanted = count;
    allocate_instances(wanted);
    std::copy(kept.begin(), kept.end(), positions.begin());
    count = std::min(wanted, capacity);
    for (std::int32_t i = old_capacity; i < count; ++i) place_new(i);
    for (std::int32_t i = 0; i < std::min(old_capacity, count); ++i) sort_order[static_cast<std::size_t>(i)] = {i, 0};
  }
  // Out of view the old instances keep their places, and scatter_radius keeps its old value, so a
  // later call in view can still scale them.
  if (!in_view) {
    update_bounds();
    return;
  }
  // Scaling keeps the pattern of the field: going from radius 100 to 150 gives 1.5, and an
  // instance at x = 40 moves to 60. The floor of 1 avoids dividing by zero.
  const float k = field_radius / std::max(1.0f, scatter_radius);
  for (std::int32_t i = 0; i < count; ++i) {
    if (i >= old_capacity) {
      place_new(i);
      continue;
    }
    const auto j = static_cast<std::size_t>(i);
    vec3& p = positions[j];
    p.x *= k;
    p.z *= k;
    p.y = ground_on_texture(at.x + p.x, at.z + p.z) - at.y;
    new_phase(j);
    sort_order[j] = {i, 0};
  }
  scatter_radius = field_radius;
  update_bounds();
}

void array::rebuild_quad() {
  sway_rate = sway_rate_for(height);
  quad = upright_quad(width, height);
  update_bounds();
}

void array::update_bounds() {
  vec3 lo{1e6f, 1e6f, 1e6f}, hi{-1e6f, -1e6f, -1e6f};
  for (std::int32_t i = 0; i < count; ++i) {
    lo = minimize(lo, positions[static_cast<std::size_t>(i)]);
    hi = maximize(hi, positions[static_cast<std::size_t>(i)]);
  }
  hi.y += height;
  local_box_min = box_min = lo;
  local_box_max = box_max = hi;
  // This is the whole diagonal, not half of it, so it reaches every corner from any point inside
  // the box. A box measuring 30 by 40 with no height gets 50.
  local_radius = radius = length(hi - lo);
}

// Moves the node to the mean and takes the mean off each instance, so nothing shifts in the world:
// instances at x = 10 and 30 become -10 and 10 while the node moves by 20.
void array::centre_instances() {
  if (count <= 0) return;
  vec3 mean{0, 0, 0};
  for (std::int32_t i = 0; i < count; ++i) mean += positions[static_cast<std::size_t>(i)];
  mean /= static_cast<float>(count);
  move_by(mean.x, mean.y, mean.z);
  for (std::int32_t i = 0; i < count; ++i) positions[static_cast<std::size_t>(i)] -= mean;
  update_bounds();
}

std::int32_t array::resample_heights() {
  if (!on_terrain_texture) return count;
  texture_near = g_scene_proxie.texture_near_camera(terrain_texture, field_radius);
  check_position = absolute_camera_position();
  const vec3 at = get_position();
  for (std::int32_t i = 0; i < count; ++i) {
    vec3& p = positions[static_cast<std::size_t>(i)];
    p.y = ground_on_texture(at.x + p.x, at.z + p.z) - at.y;
  }
  return count;
}

bool array::refresh_visibility() {
  const scene_proxie& w = g_scene_proxie;
  if (on_terrain_texture) {
    const vec3 camera = absolute_camera_position();
    // The texture search is repeated only after the camera has travelled refresh_distance.
    // Absolute positions are compared so that a shift of the floating origin does not count as
    // travel.
    if (distance(camera, check_position) > refresh_distance) {
      texture_near = w.texture_near_camera(terrain_texture, 2 * field_radius);
      check_position = camera;
    }
    enabled = texture_near && g_app.use_plants && w.camera_height_above_surface < 20 * height;
    return enabled;
  }
  if (light_array) return true;
  enabled = g_app.use_arrays;
  return enabled;
}

// Beyond two radii the whole field jumps to the camera and every height is sampled again. Between
// one and two, the node moves but the instances are shifted back by d, so they stay put in the
// world. Nearer than that the node stays, and d remains the camera's offset for the wrapping
// below.
void array::follow_camera() {
  const vec3 at = get_position();
  vec3 d = camera_position() - at;
  if (length(d) > 2 * field_radius) {
    move_by(d.x, d.y, d.z);
    const vec3 moved = get_position();
    for (std::int32_t i = 0; i < count; ++i) {
      vec3& p = positions[static_cast<std::size_t>(i)];
      p.y = ground_on_texture(moved.x + p.x, moved.z + p.z) - moved.y;
    }
    d = {0, 0, 0};
  } else if (length(d) > field_radius) {
    for (std::int32_t i = 0; i < count; ++i) positions[static_cast<std::size_t>(i)] -= d;
    move_by(d.x, d.y, d.z);
    d = {0, 0, 0};
  }
  const vec3 now = get_position();
  auto reseat_here = [&](vec3& p) { p.y = ground_on_texture(now.x + p.x, now.z + p.z) - now.y; };
  for (std::int32_t i = 0; i < count; ++i) {
    vec3& p = positions[static_cast<std::size_t>(i)];
    bool moved = false;
    // Instances leaving one side of the square around the camera re-enter on the other. With
    // radius 100 and d.x = 30, an instance at -80 is below -70 and goes to 120. Only wrapped ones
    // need a new ground height.
    if (p.x < d.x - field_radius) p.x += 2 * field_radius, moved = true;
    if (p.x > d.x + field_radius) p.x -= 2 * field_radius, moved = true;
    if (p.z < d.z - field_radius) p.z += 2 * field_radius, moved = true;
    if (p.z > d.z + field_radius) p.z -= 2 * field_radius, moved = true;
    if (moved) reseat_here(p);
  }
}

void array::depth_sort() {
  const scene_proxie& w = g_scene_proxie;
  camera_distance = distance(get_position(), camera_position());
  // Never sorted: at once; else after the pause, longer with the distance.
  if (sorted_until != 0 && !(camera_distance < static_cast<float>(w.now_ms - sorted_until))) return;
  if (drawn_count == 0) {
    // The number drawn is chosen only while drawn_count is 0 and is kept by later sorts. The order
    // is reset with it, so each index occurs once.
    drawn_count = full_count || light_array ? count : thinned_count();
    for (std::int32_t i = 0; i < count; ++i) sort_order[static_cast<std::size_t>(i)] = {i, 0};
  }
  drawn_count = std::clamp(drawn_count, 0, count);
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const auto n = static_cast<std::size_t>(drawn_count);
  for (std::size_t i = 0; i < n; ++i) {
    const vec3 p = instance_position(sort_order[i].index);
    sort_order[i].depth = transform_z(p.x, p.y, p.z, view);
  }
  // Farthest first; equal depths by index, so that the order is a strict one.
  std::sort(sort_order.begin(), sort_order.begin() + static_cast<std::ptrdiff_t>(n),
            [](const sort_record& a, const sort_record& b) {
              return a.depth != b.depth ? a.depth > b.depth : a.index < b.index;
            });
  sorted_until = w.now_ms + sort_pause_ms;
  for (std::size_t i = 0; i < n; ++i) sorted_positions[i] = positions[static_cast<std::size_t>(sort_order[i].index)];
  if (model) model->update_impostor();
}

std::int32_t array::thinned_count() const {
  const float share = std::clamp(g_scene_proxie.array_complexity, 0.0f, 1.0f);
  return std::clamp(static_cast<std::int32_t>(static_cast<float>(count) * share), 0, count);
}

vec3 array::instance_position(std::int32_t i) const {
  return get_position() + positions[static_cast<std::size_t>(std::clamp(i, 0, std::max(count, 1) - 1))];
}

vec2 array::instance_lean(const vec3& p, bool scale_underwater) const {
  return lean_pair(p.y + height, 0.05f * sway_rate, scale_underwater);
}

void array::frame_move() {
  if (!refresh_visibility()) return;
  if (on_terrain_texture) follow_camera();
  const scene_proxie& w = g_scene_proxie;
  if (count > 0 && in_view) {
    if (!g_app.paused) {
      const float dt = w.frame_seconds.load(std::memory_order_relaxed);
      if (sway) {
        const float k = dt * sway_rate;
        const auto n = static_cast<std::size_t>(std::clamp(drawn_count, 0, count));
        for (std::size_t e = 0; e < n; ++e) {
          const auto j = static_cast<std::size_t>(sort_order[e].index);
          // The second line must use the sway_b just updated; with the old value the swing would
          // grow every step. For k = 0.1 and the pair a = 0.5, b = 0, b becomes -0.05 and a
          // becomes 0.495.
          sway_b[j] -= k * sway_a[j];
          sway_a[j] += k * sway_b[j];
        }
      } else if (strobe) {
        // count is above 0 here, so the divisor is not zero. With 100 instances, position 95 and
        // dt 0.5 give 105, which wraps to 5.
        strobe_position = std::fmod(strobe_position + 20 * dt, static_cast<float>(count));
      }
    }
    // The impostor has to exist before depth_sort, which updates it.
    if (model && !model->has_impostor()) model->create_impostor();
    depth_sort();
  }
  frame::frame_move();
}

void array::set_color(float red, float green, float blue, float alpha) {
  material.diffuse = material.ambient = {red / 255, green / 255, blue / 255, alpha / 255};
}

void array::release_children() {
  frame::release_children();
  release_model_or_texture();
  sort_order.clear();
  sway_a.clear();
  instance_scale.clear();
  sway_b.clear();
  positions.clear();
  sorted_positions.clear();
  // capacity must drop to 0 together with the tables, or allocate_instances would take the emptied
  // ones for large enough.
  count = capacity = drawn_count = 0;
}

bool create_array(frame* parent, array*& out) { return create_owned_node(parent, out); }
