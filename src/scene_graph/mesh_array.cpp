// The mesh array's instances: scattering, bounds, sway, depth order and ray test.
#include "scene_graph/mesh_array.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"
#include "scene_graph/shared_meshes.h"

namespace {

// Dividing by 32767 lets the top draw of rand15 give exactly 1, so both ends of the range can
// occur. The sway angle in load divides by 32768 instead, to stay under a full turn.
float unit_random() { return static_cast<float>(rand15()) / 32767.0f; }
// Stretches 0 .. 1 to -1 .. 1: a draw of 0.25 becomes -0.5.
float signed_random() { return 2.0f * unit_random() - 1.0f; }

}  // namespace

mesh_array::mesh_array() {
  type = type_mesh_array;
  name = "mesh_array";
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
}

// Once this destructor ends, a virtual call from the base destructor no longer reaches this
// override, so the shared model has to be given back here.
mesh_array::~mesh_array() { mesh_array::release_children(); }

gfx::result new_mesh_array(mesh_array*& out) {
  out = new (std::nothrow) mesh_array;
  if (!out) return gfx::fail;
  out->owned = true;
  return gfx::ok;
}

gfx::result create_mesh_array(frame* parent, mesh_array*& out) {
  const gfx::result r = new_mesh_array(out);
  if (r == gfx::ok && parent) parent->attach(out);
  return r;
}

// The strict comparison is what std::sort needs: two equal depths must compare false both ways.
bool compare_instance_depth(const mesh_array::order_entry& a, const mesh_array::order_entry& b) {
  return a.depth > b.depth;
}

void mesh_array::release_children() {
  frame::release_children();
  release_shared_mesh(model);
  order.clear();
  sway_position.clear();
  scale.clear();
  sway_velocity.clear();
  positions.clear();
  allocated = 0;
}

// Without a model nothing is scattered, and render and hit_ray skip the node on the null pointer.
// The old model is given back first, so the node can be loaded again with another file.
bool mesh_array::load(const char* file_name) {
  release_shared_mesh(model);
  load_shared_mesh(model, file_name);
  if (!model) return true;
  set_name(model->name.c_str());
  if (!model->has_impostor()) model->create_impostor();

  // The floor of 1 mm keeps a flat model from dividing by zero. A model 2 m wide in an array of
  // width 10 gets an x scale of 5.
  const vec3 s = maximize(model->box_max - model->box_min, vec3{0.001f, 0.001f, 0.001f});
  scaling = mat4::scaling(width / s.x, height / s.y, width / s.z);
  // Smaller plants sway faster: a height of 10 gives 1, 2.5 gives 2, and 0.4 or less gives the cap
  // of 5. Anything taller than 10 stays at 1.
  sway_rate = height > 0.0f ? std::clamp(std::sqrt(10.0f / height), 1.0f, 5.0f) : 1.0f;

  // The quad stands on its base line, centred in x, so an instance's position is its foot. Each
  // run of three vertices is one triangle, which hit_ray relies on.
  const float w = width / 2, h = height;
  quad[0] = {{-w, h, 0}, 0xFFFFFFFFu, 0, 0};
  quad[1] = {{w, h, 0}, 0xFFFFFFFFu, 1, 0};
  quad[2] = {{-w, 0, 0}, 0xFFFFFFFFu, 0, 1};
  quad[3] = {{w, 0, 0}, 0xFFFFFFFFu, 1, 1};
  quad[4] = {{-w, 0, 0}, 0xFFFFFFFFu, 0, 1};
  quad[5] = {{w, h, 0}, 0xFFFFFFFFu, 1, 0};

  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  try {
    order.assign(n, order_entry{});
    sway_position.assign(n, 0.0f);
    scale.assign(n, 0.0f);
    sway_velocity.assign(n, 0.0f);
    positions.assign(n, vec3{0, 0, 0});
  } catch (const std::bad_alloc&) {
    g_app.log_message("Too many instances of %.120s: %d", name.c_str(), count);
    release_children();
    // The arrays are empty now, so the count must be zero too; every loop over the instances is
    // bounded by it.
    count = 0;
    return true;
  }
  allocated = static_cast<std::int32_t>(n);
  // Zero makes the next sort work out the drawn share and refill the order before it uses them.
  next_sort_time = 0;

  const graph_world& world_context = *g_graph_world;
  const float sea = world_context.water_level - world_context.origin_y;
  // A rejected place lowers the count instead of raising i, so the loop ends after at most the
  // requested number of tries, even when all the ground is under water. With 100 requested and 30
  // rejected, slots 0 to 69 are filled and count is 70; the arrays keep their 100 entries.
  for (int i = 0; i < count;) {
    const float x = spread * signed_random(), z = spread * signed_random();
    float ground = 0;
    world_context.terrain_height_lowered(get_x() + x, get_z() + z, ground, height);
    if (skip_under_water && sea > ground) {
      --count;  // this slot is filled again
      continue;
    }
    const auto k = static_cast<std::size_t>(i);
    positions[k] = {x, ground - get_y(), z};
    order[k] = {i, 0.0f};
    const float a = 2.0f * pi * static_cast<float>(rand15()) / 32768.0f;  // [0, 2 pi)
    // Sine and cosine of one angle start each instance at its own phase of the same swing, with an
    // amplitude of 0.5.
    sway_position[k] = 0.5f * std::sin(a);
    sway_velocity[k] = 0.5f * std::cos(a);
    scale[k] = 1.0f + 0.25f * signed_random();
    ++i;
  }
  compute_bounds();
  return true;
}

// The positions are feet, so the height is added to the top only. The radius is the full diagonal:
// feet spanning 200 x 200 m on level ground with a height of 10 give about 283.
void mesh_array::compute_bounds() {
  if (count <= 0) {
    box_min = box_max = vec3{0, 0, 0};
    local_radius = radius = 0;
    return;
  }
  vec3 lo{1000000, 1000000, 1000000}, hi{-1000000, -1000000, -1000000};
  for (int i = 0; i < count; ++i) {
    lo = minimize(lo, positions[static_cast<std::size_t>(i)]);
    hi = maximize(hi, positions[static_cast<std::size_t>(i)]);
  }
  hi.y += height;
  box_min = lo;
  box_max = hi;
  local_radius = radius = length(hi - lo);
}

void mesh_array::update_drawn() {
  const float share = g_graph_world->array_complexity;
  const float n = static_cast<float>(count) * share;
  // The product is cut to a whole number, so 3 instances at a share of 0.5 draw 1, and a share
  // above 1 stops at count.
  drawn = n > 0.0f ? std::min(count, static_cast<std::int32_t>(n)) : 0;
}

void mesh_array::frame_move() {
  if (count > 0 && in_view) {
    if (!g_app.paused && sway) {
      const float k = g_graph_world->frame_seconds * sway_rate;
      for (int i = 0; i < drawn && i < count; ++i) {
        const auto j = static_cast<std::size_t>(i);
        // The velocity is updated first and the position then uses the new value. This order keeps
        // the swing bounded over many small steps; using the old velocity would make it grow.
        sway_velocity[j] -= k * sway_position[j];
        sway_position[j] += k * sway_velocity[j];
      }
    }
    if (model && !model->has_impostor()) model->create_impostor();
    update_instances();
  }
  frame::frame_move();
}

void mesh_array::update_instances() {
  const mat4* cw = g_graph_world->camera_world;
  camera_distance = distance(get_position(), cw ? cw->position() : vec3{0, 0, 0});
  // Far arrays re-sort less often: the distance in metres against the milliseconds passed.
  const float since = static_cast<float>(g_graph_world->now_ms) - static_cast<float>(next_sort_time);
  // With the 200 ms added by sort_instances, an array 500 m away is sorted again once more than
  // 700 ms have passed since its last sort.
  if (!(camera_distance < since)) return;
  sort_instances();
}

void mesh_array::sort_instances() {
  if (next_sort_time == 0) {
    update_drawn();
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = {i, 0.0f};
  }
  const mat4* view = g_graph_world->camera_view;
  for (int k = 0; k < drawn; ++k) {
    order_entry& e = order[static_cast<std::size_t>(k)];
    const vec3 p = instance_position(e.index);
    e.depth = view ? transform_z(p.x, p.y, p.z, *view) : 0.0f;
  }
  // Only the first `drawn` entries are permuted, so while that number is unchanged they go on
  // holding the indices 0 .. drawn - 1, the same instances that sway and take ray hits.
  std::sort(order.begin(), order.begin() + drawn, compare_instance_depth);
  next_sort_time = g_graph_world->now_ms + 200;
  if (model) model->update_impostor();
}

bool mesh_array::is_sphere_visible(const vec3& centre, float r) const {
  const mat4* view = g_graph_world->camera_view;
  const float* fov = g_graph_world->camera_fov;
  if (!view || !fov) return true;
  const vec3 v = transform_coord(centre, *view);
  if (v.z < -r) return false;
  // A sphere across the camera's plane is seen.
  if (v.z <= 0.0f) return true;
  // Tests a cone around the view axis, with the fov value as the limit on sideways offset over
  // depth. A centre at (30, 0, 50) with radius 10 gives (30 - 10) / 50 = 0.4 and is seen when the
  // limit is above that.
  return (std::sqrt(v.x * v.x + v.y * v.y) - r) / v.z < *fov;
}

vec2 mesh_array::lean_of(const vec3& p, float factor, bool full_wave_drift) const {
  const graph_world& w = *g_graph_world;
  // The top decides, not the foot: with the sea at 0 and a height of 10, a foot at -12 leans with
  // the waves and one at -5 with the current.
  if (p.y + height < w.water_level - w.origin_y) {
    const vec2 drift{w.wave_drift_x, w.wave_drift_z};
    return full_wave_drift ? drift : drift * factor;
  }
  return vec2{w.current_x, w.current_z} * factor;
}

bool mesh_array::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& value) {
  if (enabled && hit_testable && model && count > 0) {
    // For a direction of unit length the cross product's length is the distance from the node to
    // the ray's line, which rejects the whole field before any triangle is tried.
    if (length(cross(get_position() - origin, direction)) > radius) return false;
    graph_world& w = *g_graph_world;
    const bool nearest = w.pick_nearest;
    // In nearest mode the distance carries over from other nodes, so only a closer hit replaces
    // it; otherwise this search starts afresh.
    if (!nearest) w.pick_distance = 1000000;
    const mat4 heading = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
    vec3 turned[6];
    for (int j = 0; j < 6; ++j) turned[j] = transform_normal(quad[j].position, heading);
    bool found = false;
    for (int i = 0; i < drawn && i < count; ++i) {
      const vec3 p = instance_position(i);
      for (int t = 0; t < 2; ++t) {
        const vec3 c0 = turned[3 * t] + p, c1 = turned[3 * t + 1] + p, c2 = turned[3 * t + 2] + p;
        float v = 0;
        if (!intersect_triangle(origin, direction, c0, c1, c2, v)) continue;
        value = v;
        // The intersection value is negative for points ahead of the origin, so the sign is turned
        // for the comparison and turned back in the result.
        const float d = -v;
        if (d > 0.0f && d < w.pick_distance) {
          w.pick_distance = d;
          w.hit_normal = normalize(cross(c1 - c0, c2 - c0));
          hit = this;
          found = true;
        }
      }
    }
    if (!nearest && found) {
      // value holds the last triangle struck, which need not be the closest, so it is set again
      // from the best distance.
      value = -w.pick_distance;
      return true;
    }
  }
  return frame::hit_ray(direction, origin, hit, value);
}
