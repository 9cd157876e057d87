// The visual's geometry, textures, bounds, draping, ray test and release.
#include "scene_graph/visual.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/graph_world.h"

// Builds, measures and releases the vertex data behind a visual, and tests rays against it. A new
// list goes into a managed buffer, from which compute_box takes the bounds; draping rewrites the
// heights in that buffer and the ray test reads its triangles back. Replacing, draping or
// releasing the list sets indexed_stale, which tells the draw code to call build_indexed_copy
// before it next uses the merged copy. During a pick, the world's pick_distance and hit_normal
// carry the best hit from node to node.
visual::visual() {
  type = type_visual;
  name = "visual";
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
}

// The qualified call says what virtual dispatch does in a destructor anyway: a derived class's
// override no longer runs from here.
visual::~visual() { visual::release_children(); }

gfx::result create_visual(frame* parent, visual*& out) {
  out = new (std::nothrow) visual;
  if (!out) return gfx::fail;
  if (parent) parent->attach(out);
  out->owned = true;
  return gfx::ok;
}

// The vertex and primitive counts keep their old values, so code that reads the geometry must test
// vertex_buffer, not the counts alone.
void visual::release_children() {
  frame::release_children();
  vertex_buffer.reset();
  indexed_vertices.reset();
  indexed_triangles.reset();
  indexed_stale = true;
  g_app.release_texture(texture);
  g_app.release_texture(night_texture);
  points.clear();
  point_count = 0;
  user_data = nullptr;
  draw_callback = nullptr;
}

bool visual::create_vertex_buffer(int kind, int count, const vertex* vertices) {
  // The old geometry goes before the arguments are checked, so a failed call leaves the visual
  // empty instead of showing the earlier shape.
  vertex_buffer.reset();
  indexed_vertices.reset();
  indexed_triangles.reset();
  indexed_stale = true;
  vertex_count = 0;
  primitive_count = 0;
  if (count <= 0 || !vertices || !g_app.device) return false;
  // The product is taken in 64 bits because the device wants a 32-bit size: 134217727 vertices of
  // 32 bytes still fit, one more is refused.
  const auto bytes = static_cast<std::uint64_t>(count) * sizeof(vertex);
  if (bytes > 0xFFFFFFFFull) return false;
  gfx::vertex_buffer_ptr vb;
  if (!g_app.check_result(g_app.device->create_vertex_buffer(static_cast<std::uint32_t>(bytes), 0, vertex_fvf,
                                                             gfx::pool::managed, vb),
                          __FILE__, __LINE__))
    return false;
  void* bits = nullptr;
  if (!g_app.check_result(vb->lock(0, 0, bits), __FILE__, __LINE__)) return false;
  std::memcpy(bits, vertices, static_cast<std::size_t>(bytes));
  vb->unlock();
  vertex_buffer = std::move(vb);
  vertex_count = count;
  // compute_box reads the members, so the buffer and the count must be stored before this call.
  compute_box();
  primitive_type = kind;
  switch (kind) {
    case 4: primitive_count = count / 3; break;
    case 5: primitive_count = std::max(count - 2, 0); break;
    case 6: primitive_count = std::max(count - 1, 0); break;
    // Another kind keeps its vertices and bounds and the call still succeeds, but with no
    // primitives draw_buffer draws nothing.
    default: primitive_count = 0; break;
  }
  return true;
}

bool visual::set_point_list(int total, int step, int start, const vec3* vectors) {
  points.clear();
  point_count = 0;
  if (!vectors || step <= 0 || total < 0 || start < 0) return false;
  // The remainder is dropped: a total of 10 with step 3 keeps three points, at start, start + 3
  // and start + 6. The caller's array must reach the last of these.
  const int n = total / step;
  try {
    points.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)] = vectors[start + step * i];
  point_count = n;
  return true;
}

void visual::build_indexed_copy() {
  // Cleared before any attempt, so a list that cannot be merged, or is not worth merging, is not
  // tried again on every draw.
  indexed_stale = false;
  indexed_vertices.reset();
  indexed_triangles.reset();
  indexed_vertex_count = 0;
  // Short lists gain nothing worth a second buffer.
  constexpr int least_vertices = 96;
  if (primitive_type != 4 || vertex_count < least_vertices || !vertex_buffer || !g_app.device) return;
  void* bits = nullptr;
  if (vertex_buffer->lock(0, 0, bits, gfx::lock_flag::read_only) != gfx::ok) return;
  const auto* list = static_cast<const vertex*>(bits);
  const auto n = static_cast<std::size_t>(primitive_count) * 3;
  // Only bit-identical vertices are merged, so every triangle keeps exactly its corners.
  using key = std::array<std::uint32_t, sizeof(vertex) / 4>;
  struct key_hash {
    std::size_t operator()(const key& k) const {
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint32_t w : k) h = (h ^ w) * 1099511628211ull;
      return static_cast<std::size_t>(h);
    }
  };
  std::vector<vertex> distinct;
  std::vector<std::uint32_t> indices;
  try {
    std::unordered_map<key, std::uint32_t, key_hash> seen;
    seen.reserve(n);
    indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      key k;
      std::memcpy(k.data(), &list[i], sizeof(vertex));
      // The index offered is the size before the push, which is the slot a new vertex takes.
      // Corners A B C C B D give the vertices A B C D and the indices 0 1 2 2 1 3.
      const auto [at, added] = seen.try_emplace(k, static_cast<std::uint32_t>(distinct.size()));
      if (added) distinct.push_back(list[i]);
      indices[i] = at->second;
    }
  } catch (const std::bad_alloc&) {
    // The empty vector marks the failure; control still passes through the unlock below before
    // returning.
    distinct.clear();  // the list is drawn as it is
  }
  vertex_buffer->unlock();
  if (distinct.empty()) return;
  // Of 96 corners, 72 distinct ones are accepted and 73 are not.
  if (distinct.size() * 4 > n * 3) return;

  gfx::device& dev = *g_app.device;
  // With 65535 distinct vertices the highest index is 65534, which fits 16 bits; a larger set
  // takes 32-bit indices.
  const bool wide = distinct.size() > 0xFFFF;
  const std::size_t index_size = wide ? 4 : 2;
  gfx::vertex_buffer_ptr vb;
  gfx::index_buffer_ptr ib;
  void* out = nullptr;
  if (dev.create_vertex_buffer(static_cast<std::uint32_t>(distinct.size() * sizeof(vertex)), 0, vertex_fvf,
                               gfx::pool::managed, vb) != gfx::ok ||
      vb->lock(0, 0, out) != gfx::ok)
    return;
  std::memcpy(out, distinct.data(), distinct.size() * sizeof(vertex));
  vb->unlock();
  if (dev.create_index_buffer(static_cast<std::uint32_t>(n * index_size), 0,
                              wide ? gfx::format::index32 : gfx::format::index16, gfx::pool::managed, ib) != gfx::ok ||
      ib->lock(0, 0, out) != gfx::ok)
    return;
  if (wide) {
    std::memcpy(out, indices.data(), n * 4);
  } else {
    auto* narrow = static_cast<std::uint16_t*>(out);
    for (std::size_t i = 0; i < n; ++i) narrow[i] = static_cast<std::uint16_t>(indices[i]);
  }
  ib->unlock();
  // Both members are set only once both buffers are filled, so draw_buffer finds a whole pair or
  // none.
  indexed_vertices = std::move(vb);
  indexed_triangles = std::move(ib);
  indexed_vertex_count = static_cast<std::uint32_t>(distinct.size());
}

void visual::set_texture(const char* file_name, int kind) {
  // A repeated name returns here even if the kind differs.
  if (!file_name || name == file_name) return;
  g_app.release_texture(texture);
  g_app.release_texture(night_texture);
  set_name(file_name);
  g_app.load_texture(file_name, texture, kind, true);
  std::string night_name = file_name;
  has_night_texture = g_file_util.find_n_variant(night_name);
  if (has_night_texture) g_app.load_texture(night_name, night_texture, kind, true);
}

void visual::set_color(float r, float g, float b, float a) {
  // Starting from a fresh material returns the fields not set below to their defaults.
  material = gfx::material{};
  material.diffuse = {r, g, b, a};
  material.ambient = {r, g, b, a};
}

void visual::drape_on_terrain() {
  if (vertex_buffer && vertex_count > 0) {
    const float vertical = local.m[1][1];
    void* bits = nullptr;
    if (vertical == 0.0f || !std::isfinite(vertical)) {
      g_app.log_message("Cannot lay %.120s on the ground: it has no vertical scale", name.c_str());
    } else if (g_app.check_result(vertex_buffer->lock(0, 0, bits), __FILE__, __LINE__)) {
      auto* v = static_cast<vertex*>(bits);
      const float y0 = get_y();
      for (int i = 0; i < vertex_count; ++i) {
        const vec3 p = v[i].position;
        // Reset for each vertex, so one vertex's height cannot carry over to the next.
        float ground = 0;
        g_graph_world->terrain_height(local_to_world_x(p.x, p.y, p.z), local_to_world_z(p.x, p.y, p.z), ground);
        // Solves y0 + vertical * y = ground for the local height: ground 120, node at 100 and
        // scale 2 give 10. This is why a zero scale is refused above.
        v[i].position.y = (ground - y0) / vertical;
      }
      vertex_buffer->unlock();
      // The merged copy still has the old heights.
      indexed_stale = true;
    }
  }
  in_passes = false;
  compute_box();
}

void visual::make_laser_beam() {
  g_app.release_texture(texture);
  g_app.load_texture("graphics\\sun.dds", texture, 0, true);
  set_name("laser_beam");
  local_radius = radius = 10;
  is_beam = true;
}

frame* visual::compute_box() {
  // Starting at zero keeps the node's origin inside the box: vertices from x = 5 to 8 give 0 to 8.
  box_min = box_max = local_box_min = local_box_max = vec3{0, 0, 0};
  local_radius = radius = 0;
  void* bits = nullptr;
  if (vertex_buffer && vertex_count > 0 &&
      g_app.check_result(vertex_buffer->lock(0, 0, bits, gfx::lock_flag::read_only), __FILE__, __LINE__)) {
    const auto* v = static_cast<const vertex*>(bits);
    for (int i = 0; i < vertex_count; ++i) {
      local_radius = std::max(local_radius, ::length(v[i].position));
      local_box_min = minimize(local_box_min, v[i].position);
      local_box_max = maximize(local_box_max, v[i].position);
    }
    vertex_buffer->unlock();
  }
  // A beam's extent does not come from its vertices, so fixed bounds replace whatever was
  // measured.
  if (is_beam) {
    local_radius = radius = 10;
    box_min = local_box_min = vec3{-1, -1, -1};
    box_max = local_box_max = vec3{1, 1, 1};
    return this;
  }
  box_min = local_box_min;
  box_max = local_box_max;
  const float right = ::length(vec3{local.m[0][0], local.m[0][1], local.m[0][2]});
  const float forward = ::length(vec3{local.m[2][0], local.m[2][1], local.m[2][2]});
  // The larger horizontal scale is used: a local radius of 5 with scales 2 and 3 gives 15.
  radius = local_radius * std::max(right, forward);
  return this;
}

bool visual::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& value) {
  if (enabled && hit_testable && vertex_buffer && vertex_count > 0 && primitive_type == 4) {
    // The sphere test spares most rays the lock and the triangle loop; it needs a unit direction.
    // A miss also skips the base.
    if (::length(cross(get_position() - origin, direction)) > radius) return false;
    void* bits = nullptr;
    if (g_app.check_result(vertex_buffer->lock(0, 0, bits, gfx::lock_flag::read_only), __FILE__, __LINE__)) {
      const auto* v = static_cast<const vertex*>(bits);
      graph_world& w = *g_graph_world;
      for (int i = 0; i + 2 < vertex_count; i += 3) {
        vec3 c0, c1, c2;
        local_to_world(c0, v[i].position);
        local_to_world(c1, v[i + 1].position);
        local_to_world(c2, v[i + 2].position);
        if (!intersect_triangle(origin, direction, c0, c1, c2, value)) continue;
        if (w.pick_nearest) {
          // A hit ahead of the origin has a negative value here, so -12 means 12 along the ray.
          // Each accepted hit lowers pick_distance, and the loop goes on to look for a nearer one.
          const float t = -value;
          if (t > 0.0f && t < w.pick_distance) {
            w.pick_distance = t;
            w.hit_normal = normalize(cross(c1 - c0, c2 - c0));
            hit = this;
          }
        } else if (value < 0.0f) {
          // This return leaves the loop early, so it must unlock the buffer itself.
          vertex_buffer->unlock();
          w.hit_normal = normalize(cross(c1 - c0, c2 - c0));
          hit = this;
          return true;
        }
      }
      vertex_buffer->unlock();
    }
  }
  return frame::hit_ray(direction, origin, hit, value);
}
