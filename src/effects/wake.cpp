/*
 * Lays rows of vertices on the water behind a moving hull and draws the quads between them: one
 * band for a stern wake, two separate arms for a bow wake. Each update ages the rows and, while
 * emitting, rewrites row 0 at the emit point; once row_spacing has been travelled the rows are
 * copied one place back. Row i owns rows[i] and its 2 or 4 consecutive vertices, which must move
 * together. setup picks the kind and builds the matching buffers, so it has to precede update and
 * render.
 */
#include "effects/wake.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "world/scene_proxie.h"

namespace {

// Both kinds have room for 27 rows: 54 / 2 and 108 / 4 vertices, 162 / 6 and 324 / 12 indices.
// setup fills max_rows rows, so raising max_rows beyond 27 means raising these too.
constexpr int stern_slots = 54, bow_slots = 108;        // vertex buffer records
constexpr int stern_indices = 162, bow_indices = 324;  // index buffer slots

// Locks the whole vertex buffer; null (logged) when it cannot.
sprite_vertex* lock_vertices(const gfx::vertex_buffer_ptr& vb, const char* file, int line) {
  void* bits = nullptr;
  if (!vb || !g_app.check_result(vb->lock(0, 0, bits), file, line)) return nullptr;
  return static_cast<sprite_vertex*>(bits);
}

void place(sprite_vertex& v, float x, float y, float z) { v.x = x, v.y = y, v.z = z; }

// Whether the sea takes its wakes from the shore-and-wake picture: that picture is drawn, and the
// sea shows it as foam, exactly while the waves are on.
bool takes_picture() { return g_scene_proxie.waves_on; }

}  // namespace

wake::wake() {
  type = type_wake;
  set_name("wake");
}

wake::~wake() { wake::release_children(); }

const sprite_vertex* wake::vertex_data() const {
  return vertex_buffer ? reinterpret_cast<const sprite_vertex*>(vertex_buffer->data()) : nullptr;
}

bool wake::setup(bool stern_kind) {
  wake::release_children();
  stern = stern_kind;
  gfx::device* d = g_app.device.get();
  if (!d) return false;
  const int slots = stern ? stern_slots : bow_slots, indices = stern ? stern_indices : bow_indices;
  gfx::vertex_buffer_ptr vb;
  if (!g_app.check_result(d->create_vertex_buffer(static_cast<std::uint32_t>(slots * sizeof(sprite_vertex)), 0,
                                                  sprite_vertex::format, gfx::pool::managed, vb),
                          __FILE__, __LINE__))
    return false;
  gfx::index_buffer_ptr ib;
  if (d->create_index_buffer(static_cast<std::uint32_t>(indices * 2), 0, gfx::format::index16, gfx::pool::managed,
                             ib) < 0 ||
      !ib)
    return false;
  // The members are set only once both buffers exist. After a failure they stay empty, which
  // update and render test for.
  vertex_buffer = std::move(vb);
  index_buffer = std::move(ib);

  const int per_row = row_vertices();
  vertex_count = max_rows * per_row;
  if (sprite_vertex* v = lock_vertices(vertex_buffer, __FILE__, __LINE__)) {
    // Stern rows: (0, 0) and (1, 0); bow rows: (1, 0), (0, 0), (0, 0), (1, 0).
    for (int k = 0; k < vertex_count; ++k) {
      const int e = k % per_row;
      const float u = stern ? static_cast<float>(e) : (e == 0 || e == 3 ? 1.0f : 0.0f);
      v[k] = sprite_vertex{0, 0, 0, 0xFFFFFFFF, u, 0};
    }
    vertex_buffer->unlock();
  }
  void* bits = nullptr;
  if (index_buffer->lock(0, 0, bits) >= 0 && bits) {
    auto* out = static_cast<std::uint16_t*>(bits);
    int n = 0;
    for (int i = 0; i < max_rows - 1; ++i) {
      // a and b are the first vertices of a row and of the next one. For a bow wake's first pair
      // they are 0 and 4, giving 0 1 5, 5 4 0 for one arm and 2 3 6, 3 7 6 for the other. Nothing
      // joins edges 1 and 2, so the water between the arms stays open.
      const auto a = static_cast<std::uint16_t>(per_row * i), b = static_cast<std::uint16_t>(per_row * i + per_row);
      for (std::uint16_t x : {a, std::uint16_t(a + 1), std::uint16_t(b + 1), std::uint16_t(b + 1), b, a}) out[n++] = x;
      if (!stern)  // the other arm, between edges 2 and 3
        for (std::uint16_t x : {std::uint16_t(a + 2), std::uint16_t(a + 3), std::uint16_t(b + 2), std::uint16_t(a + 3),
                                std::uint16_t(b + 3), std::uint16_t(b + 2)})
          out[n++] = x;
    }
    index_buffer->unlock();
  }
  g_app.load_texture(stern ? "graphics\\wakes.jpg" : "graphics\\wakeb.jpg", texture, 2, true);
  return true;
}

void wake::update() {
  // Leaving the view discards the wake. With the distance at 0, the first movement after coming
  // back makes it negative and starts a row at once.
  if (!in_view) {
    next_row_distance = 0;
    row_count = 0;
    return;
  }
  if (!vertex_buffer) return;  // setup failed
  row_count = std::clamp(row_count, 0, max_rows);
  const float L = row_spacing;
  if (!(L > 0) || !std::isfinite(L)) {
    // The laws divide by the spacing and its root.
    if (!spacing_refused_)
      g_app.log_message("Wake %s has a row spacing of %g m; it stays empty", name.c_str(), static_cast<double>(L));
    // Keeps the message to one per wake instead of one per frame.
    spacing_refused_ = true;
    row_count = 0;
    return;
  }
  scene_proxie& w = g_scene_proxie;
  const float dt = w.sim_seconds;
  const float y_w = w.water_level - w.origin_y;

  const vec3 velocity{get_velocity_x(), get_velocity_y(), get_velocity_z()};
  const float s = length(velocity);
  emit_point = get_position() + emit_offset * get_forward();
  // The drift counts in full at rest and less as the hull gets faster: a drift of 2 m/s gives 2 at
  // standstill, but 4.5 at a hull speed of 4 m/s.
  speed = s + length(drift) / std::max(1.0f, s);
  heading = get_heading();
  const vec3 right{std::cos(heading), 0, -std::sin(heading)};

  // From here to the unlock at the end there must be no return, or the buffer would stay locked.
  sprite_vertex* v = lock_vertices(vertex_buffer, __FILE__, __LINE__);
  if (!v) return;

  // Wider spacing makes a wake last longer. With L = 4 and dt = 0.02, k is 0.01: a stern row keeps
  // 0.95 of its spread per step, a bow row 0.98, and both keep 0.99 of their opacity.
  const float k = dt / std::sqrt(L);
  lift = std::min(1.0f, 0.01f * L) * clamp_unit(w.camera_height_above_water);
  next_row_distance -= dt * speed;
  const float scale = takes_picture() ? 255.0f : 255.0f * w.light_color[1];
  // A long frame would turn the decay factors negative and fold the rows inside out.
  const float spread_keep = std::max(0.0f, 1 - (stern ? 5 : 2) * k), opacity_keep = std::max(0.0f, 1 - k);
  const vec3 current{w.current_x, 0, w.current_z};

  const int rows_live = row_count;
  float drift_share = 1;  // 0.8 per row behind the hull
  for (int i = 0; i < rows_live; ++i) {
    wake_row& r = rows[static_cast<std::size_t>(i)];
    // Opacity may start above 1, which holds the row at full strength until it has decayed below
    // 1.
    const int alpha = std::clamp(static_cast<int>(scale * std::min(1.0f, r.opacity)), 0, 255);
    const std::uint32_t colour = static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu;
    // The spread vector points to the hull's left, while the first edge of a row lies on the
    // right. Subtracting it there and adding it on the other side moves both edges outwards.
    const float dx = dt * r.spread_x, dz = dt * r.spread_z;
    if (stern) {
      const float mx = dt * current.x + dt * drift_share * drift.x, mz = dt * current.z + dt * drift_share * drift.z;
      sprite_vertex& a = v[2 * i];
      sprite_vertex& b = v[2 * i + 1];
      place(a, a.x + mx - dx, y_w + lift, a.z + mz - dz);
      place(b, b.x + mx + dx, y_w + lift, b.z + mz + dz);
      a.color = b.color = colour;
      drift_share *= 0.8f;
    } else {
      const float mx = dt * (current.x + drift.x), mz = dt * (current.z + drift.z);
      sprite_vertex* q = v + 4 * i;
      place(q[0], q[0].x + mx - dx, y_w, q[0].z + mz - dz);
      // The inner edges take only inner_factor of the outward movement. Both edges of an arm start
      // at the same point, so this difference is what gives the arm its width.
      place(q[1], q[1].x + mx - inner_factor * dx, y_w + lift, q[1].z + mz - inner_factor * dz);
      place(q[2], q[2].x + mx + inner_factor * dx, y_w + lift, q[2].z + mz + inner_factor * dz);
      place(q[3], q[3].x + mx + dx, y_w, q[3].z + mz + dz);
      q[0].color = q[1].color = q[2].color = q[3].color = colour;
    }
    r.spread_x *= spread_keep;
    r.spread_z *= spread_keep;
    r.opacity *= opacity_keep;
  }

  // With no live rows the index would be -1, so vertex 0 stands in for the tail.
  const int last = row_vertices() * rows_live - 1;
  const sprite_vertex& t = v[std::max(last, 0)];
  tail_point = {t.x, t.y, t.z};
  texture_distance += dt * speed / L;
  if (texture_distance >= max_rows) {  // kept below 25
    // The same whole number comes off the running distance and every vertex, so differences in v
    // between rows do not change.
    texture_distance -= max_rows;
    for (int i = 0; i < vertex_count; ++i) v[i].v -= max_rows;
  }

  // Without emission the rows above still spread, drift and fade, but row 0 is no longer placed at
  // the hull and the row count stays as it is.
  if (emitting) {
    const vec3 p{emit_point.x, y_w, emit_point.z};
    wake_row& head = rows[0];
    if (stern) {
      const float s2 = strength * speed;
      // With s2 = 8 each edge leaves sideways at 2 m/s.
      head.spread_x = -0.25f * s2 * right.x, head.spread_z = -0.25f * s2 * right.z;
      head.opacity = std::log(1 + s2);
      const vec3 a = p + half_width * right, b = p - half_width * right;
      place(v[0], a.x, y_w + lift, a.z), v[0].u = 0, v[0].v = texture_distance;
      place(v[1], b.x, y_w + lift, b.z), v[1].u = 1, v[1].v = texture_distance;
    } else {
      head.spread_x = -0.63f * speed * right.x, head.spread_z = -0.63f * speed * right.z;
      // At 10 m/s this is about 2.4; with a spacing of 4 m it takes some 1.75 s to fall to 1,
      // where the fading becomes visible.
      head.opacity = std::log(1 + speed);
      const vec3 a = p + half_width * right, b = p - half_width * right;
      // The outer edges lag a quarter in v, which slants the picture across each arm.
      place(v[0], a.x, y_w, a.z), v[0].u = 1, v[0].v = texture_distance - 0.25f;
      place(v[1], a.x, y_w, a.z), v[1].u = 0, v[1].v = texture_distance;
      place(v[2], b.x, y_w, b.z), v[2].u = 0, v[2].v = texture_distance;
      place(v[3], b.x, y_w, b.z), v[3].u = 1, v[3].v = texture_distance - 0.25f;
    }

    if (next_row_distance < 0) {
      if (row_count < 1) {
        row_count = 1;  // a wake with no rows starts with one (there is no last row to read)
      } else {
        // The tail's opacity sets the length: below 0.01 a row goes, above 0.02 one is added, and
        // between them the count holds, so it does not flicker around a single threshold.
        const float tail_opacity = rows[static_cast<std::size_t>(row_count - 1)].opacity;
        if (tail_opacity < 0.01f)
          row_count = std::max(1, row_count - 1);
        else if (tail_opacity > 0.02f)
          row_count = std::min(max_rows, row_count + 1);
      }
      radius = static_cast<float>(row_count) * L;
      const int n = row_vertices();
      // Goes from the tail to the head so that no row is overwritten before it is copied. A row
      // just added is filled here from the one before it. Row 0 keeps its values and is placed
      // afresh by the next emitting update.
      for (int i = row_count - 1; i >= 1; --i) {
        for (int e = 0; e < n; ++e) v[n * i + e] = v[n * (i - 1) + e];
        rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i - 1)];
      }
      // Set to L rather than increased by it, so one update adds at most one row however far the
      // hull moved.
      next_row_distance = L;
    }
  }
  vertex_buffer->unlock();
}

void wake::frame_move() {
  update();
  frame::frame_move();
}

void wake::render() {
  scene_proxie& w = g_scene_proxie;
  // With the sea taking its wakes from the shore-and-wake picture, they draw only into it.
  if (w.vehicle_pass == 1 || takes_picture() != g_app.offscreen_pass) return;
  frame::render();
  // A single row has no partner to form a quad with.
  if (!in_view || row_count < 2 || !vertex_buffer || !index_buffer) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  const int rows_drawn = std::min(row_count, max_rows);
  d->set_transform(gfx::ts::world, mat4::identity());
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_material(w.white_material);
  d->set_texture(0, texture);
  d->set_indices(index_buffer);
  d->set_fvf(sprite_vertex::format);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(sprite_vertex));
  const auto n = static_cast<std::uint32_t>(row_vertices() * rows_drawn);
  // Each pair of neighbouring rows gives 2 triangles at the stern or 4 at the bow, so 3 rows make
  // 4 or 8. The index buffer runs from the head, so a shorter wake uses just its beginning.
  const auto primitives = static_cast<std::uint32_t>(stern ? 2 * rows_drawn - 2 : 4 * rows_drawn - 4);
  d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, n, 0, primitives);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::zwrite_enable, 1);
}

void wake::shift_origin() {
  sprite_vertex* v = lock_vertices(vertex_buffer, __FILE__, __LINE__);
  if (!v) return;
  const vec3 s = g_scene_proxie.origin_shift;
  // Rows past the live ones need no shift, because update fills them from a live row before they
  // are drawn.
  const int n = row_vertices() * std::clamp(row_count, 0, max_rows);
  for (int i = 0; i < n; ++i) place(v[i], v[i].x - s.x, v[i].y - s.y, v[i].z - s.z);
  vertex_buffer->unlock();
}

void wake::release_children() {
  frame::release_children();
  vertex_buffer.reset();
  index_buffer.reset();
  if (texture) g_app.release_texture(texture);
}

bool create_wake_unattached(wake*& out) { return create_owned_node(nullptr, out); }

bool create_wake(frame* parent, wake*& out) { return create_owned_node(parent, out); }
