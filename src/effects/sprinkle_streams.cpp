// The weapon streams: flame blobs, water drops and the water-cannon jet, and their splash drops.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/sprinkle.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

constexpr float gravity = 9.81f;
constexpr float drag = 0.1f;  // the drops' and the jet's linear drag, per second

float unit() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }
float signed_unit() { return 1.0f - 2.0f * unit(); }

// Kind 5's drops: positions and radii in the node's arrays.
struct drop_points {
  sprinkle& s;
  vec3 at(int i) const { return s.position[static_cast<std::size_t>(i)]; }
  void put(int i, const vec3& p) { s.position[static_cast<std::size_t>(i)] = p; }
  // Copies from the top down, so no entry is overwritten before it has been read. Index n itself
  // is written, so the arrays need n + 1 slots, and slot 0 keeps its old value until the caller
  // fills it.
  void shift(int n) {
    for (int i = n; i >= 1; --i) {
      const auto k = static_cast<std::size_t>(i);
      s.position[k] = s.position[k - 1], s.velocity[k] = s.velocity[k - 1], s.radius[k] = s.radius[k - 1];
    }
  }
};

// Kind 6's jet: positions in the locked point buffer.
struct jet_points {
  sprinkle& s;
  color_vertex* v;
  vec3 at(int i) const { return {v[i].x, v[i].y, v[i].z}; }
  void put(int i, const vec3& p) { v[i].x = p.x, v[i].y = p.y, v[i].z = p.z; }
  // The whole vertex moves, not just its position, while the velocity at the same index lives in
  // the node's array. The jet has no radii to carry along.
  void shift(int n) {
    for (int i = n; i >= 1; --i) {
      v[i] = v[i - 1];
      s.velocity[static_cast<std::size_t>(i)] = s.velocity[static_cast<std::size_t>(i - 1)];
    }
  }
};

}  // namespace

// Slot 0 holds the newest blob and slot count - 1 the oldest. Moving comes before emission, so a
// new blob first moves on the next call. Out of view everything stands still.
void sprinkle::update_flame() {
  if (!in_view) return;
  scene_proxie& w = g_scene_proxie;
  const float F = w.frame_seconds.load(std::memory_order_relaxed), S = w.sim_seconds;
  count = std::clamp(count, 0, flame_capacity);
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // A blob with a nonzero state stays where it is, and its velocity.y serves as a counter that
    // gains 24 per second, or 0.4 in a frame of 1/60 s.
    if (state[k] != 0) {
      velocity[k].y += 24 * F;  // the impact animation's clock, in frames
    } else {
      velocity[k].y -= gravity * F;
      position2[k] += S * velocity[k];
    }
  }
  if (!(w.now_ms > next_emit_ms && emitting)) return;
  // At capacity the count stays and the shift below drops the oldest blob.
  if (count < flame_capacity) ++count;
  for (int i = count - 1; i >= 1; --i) {
    const auto k = static_cast<std::size_t>(i);
    position2[k] = position2[k - 1], velocity[k] = velocity[k - 1], state[k] = state[k - 1];
  }
  position2[0] = get_position();
  velocity[0] = speed * get_forward();
  state[0] = 0;
  // Timed from now rather than from the passed deadline, so a long frame gives one blob and no
  // burst afterwards.
  next_emit_ms = w.now_ms + interval_ms;
  emitted = true;
}

// Emits, moves and tests the main stream, then moves the splash drops; the stream type hides where
// positions are kept. With move_primary false p is never touched, so its pointer may be null.
template <class stream>
void sprinkle::step_stream(stream& p, bool move_primary) {
  scene_proxie& w = g_scene_proxie;
  const float F = w.frame_seconds.load(std::memory_order_relaxed), S = w.sim_seconds;
  const bool drops = kind == sprinkle_kind::water_drop;

  if (move_primary) {
    if (w.now_ms > next_emit_ms && emitting) {
      if (count < stream_capacity) ++count;
      p.shift(count);
      const float r0 = (drops ? 0.2f : 0.25f) * size;
      const float s1 = signed_unit(), s2 = signed_unit(), s3 = signed_unit();
      p.put(0, get_position() + r0 * vec3{s3, s2, s1});
      velocity[0] = speed * get_forward();
      if (drops) radius[0] = r0;
      next_emit_ms = w.now_ms + interval_ms;
      emitted = true;
    }

    // Velocity changes before position, and a point emitted just above already moves in this call.
    // For S = 0.02, k is 0.998.
    const float k = 1 - drag * S;
    for (int i = 0; i < count; ++i) {
      const auto n = static_cast<std::size_t>(i);
      velocity[n] = k * velocity[n];
      velocity[n].y -= gravity * S;
      p.put(i, p.at(i) + S * velocity[n]);
      if (drops) radius[n] += size * S;
    }

    if (count > 0) {
      // Only the oldest point is tested, so a call yields at most one hit.
      const int L = count - 1;  // the leading drop
      const vec3 lead = p.at(L);
      float ground = 0;
      w.terrain_height(lead.x, lead.z, ground);
      const float surface = std::max(ground, w.water_level - w.origin_y);
      if (surface > lead.y) {
        hit = true;
        hit_point = {lead.x, surface, lead.z};
        if (drops) last_drop_radius = radius[static_cast<std::size_t>(L)];
        count = std::max(count - 1, 0);
        drop_count = std::clamp(drop_count, 0, stream_capacity);
        // This leaves the oldest splash drop at index drop_count for the test below, so position2
        // and velocity2 need stream_capacity + 1 slots.
        for (int j = drop_count; j >= 1; --j) {
          const auto n = static_cast<std::size_t>(j);
          position2[n] = position2[n - 1], velocity2[n] = velocity2[n - 1];
        }
        position2[0] = {lead.x, surface + size, lead.z};
        const float s1 = signed_unit(), r2 = unit(), s3 = signed_unit();
        velocity2[0] = 5 * vec3{s3, 2 * r2, s1};
        // The oldest drop is kept only while it is above the surface. With no earlier drops the
        // index is 0, the new drop itself, so a positive size makes the count 1.
        if (position2[static_cast<std::size_t>(drop_count)].y > surface)
          drop_count = std::min(drop_count + 1, stream_capacity);
      }
    }
  }

  drop_count = std::clamp(drop_count, 0, stream_capacity);
  if (drop_count <= 0) return;
  const float k2 = 1 - F;
  for (int j = 0; j < drop_count; ++j) {
    const auto n = static_cast<std::size_t>(j);
    velocity2[n] = k2 * velocity2[n];
    velocity2[n].y -= gravity * F;
    position2[n] += S * velocity2[n];
  }
  // The height of the latest hit decides for all splash drops, and at most the oldest one leaves
  // per call.
  if (hit_point.y > position2[static_cast<std::size_t>(drop_count - 1)].y) --drop_count;
}

void sprinkle::update_water_drop() {
  hit = false;
  count = std::clamp(count, 0, stream_capacity);
  drop_points p{*this};
  step_stream(p, true);
}

void sprinkle::update_water_cannon() {
  hit = false;
  count = std::clamp(count, 0, stream_capacity);
  void* bits = nullptr;
  const bool locked =
      vertex_buffer && g_app.check_result(vertex_buffer->lock(0, 0, bits), "sprinkle", __LINE__) && bits;
  // Without the jet's points only the splash drops move this frame.
  jet_points p{*this, static_cast<color_vertex*>(bits)};
  step_stream(p, locked);
  // step_stream can return early, so the unlock sits here, where every path through it arrives.
  if (locked) vertex_buffer->unlock();
}
