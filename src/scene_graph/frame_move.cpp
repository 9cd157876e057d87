// The node's per-frame behaviours, pending removals, origin shift and sound slots.
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "scene_graph/graph_world.h"

namespace {

// Spreads a 15-bit random number evenly over -1 to 1: a draw of 0 gives 1 and 32767 gives -1.
float jitter() { return 1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f; }

void set_row(mat4& m, int row, const vec3& v) {
  m.m[row][0] = v.x;
  m.m[row][1] = v.y;
  m.m[row][2] = v.z;
}

// Gives 0 where terrain_height leaves h unwritten.
float terrain_at(float x, float z) {
  float h = 0;
  g_graph_world->terrain_height(x, z, h);
  return h;
}

}  // namespace

void frame::frame_move() {
  graph_world& w = *g_graph_world;
  // Must come before the enabled test, or a node switched off by day could not come back at night.
  if (mode_visibility) enabled = w.night || w.design_tool != 0;
  // A node shared by several parents is moved by none of them.
  if (link_count > 1) return;
  if (!enabled) {
    // The children of a disabled node aren't moved, so their visibility is brought up to date
    // through this call instead.
    refresh_visibility();
    return;
  }
  const float dt = w.sim_seconds;

  if (spinning && length_sq(spin_axis) > 0.0f) {
    local = mat4::rotation_axis(spin_axis, spin_rate * dt) * local;
    update_world();
  }

  if (moving) {
    // Multiplying from the left applies the step in the node's own axes, so velocity follows its
    // heading.
    local = mat4::translation(velocity * dt) * local;
    const float x = local.m[3][0], z = local.m[3][2];
    if (follow_terrain) {
      local.m[3][1] = terrain_at(x, z);
    } else if (align_to_slope) {
      const float h1 = terrain_at(x - 2.5f, z), h2 = terrain_at(x + 2.5f, z);
      const float h3 = terrain_at(x, z - 2.5f), h4 = terrain_at(x, z + 2.5f);
      // The samples lie 5 apart. Ground rising by 1 towards +x gives (-1, 5, 0) before
      // normalizing, which leans away from the slope.
      const vec3 up = normalize(vec3{h1 - h2, 5.0f, h3 - h4});
      local.m[3][1] = (h1 + h2 + h3 + h4) / 4.0f;
      const vec3 f = local.forward();
      const vec3 right = cross(up, f);
      // The old forward axis supplies the heading, and the second cross product turns it square to
      // the new up axis.
      const vec3 forward = cross(right, up);
      set_row(local, 0, right);
      set_row(local, 1, up);
      set_row(local, 2, forward);
    }
    update_world();
  }

  if (wobble) {
    const float g = wobble_gain;
    // Smooths the noise: a gain of 0.1 keeps 90% of the old value and mixes in 10% of the new.
    for (float& s : wobble_state) s = (1.0f - g) * s + g * jitter();
    const float yaw = std::atan2(w.wind_x + wobble_state[0], w.wind_z + wobble_state[2]);
    // At rest in the noise, wind speed 0 gives a quarter turn and speed 20 about 0.1 radians, so
    // stronger wind flattens the pitch.
    const float pitch = -std::atan2(wobble_state[1] - 2.0f, static_cast<float>(w.wind_speed));
    set_orientation(yaw, pitch, 0.0f);
  }

  if (heading_drift) {
    const float g = wobble_gain;
    wobble_state[0] = (1.0f - g) * wobble_state[0] + g * jitter();
    wobble_state[2] = (1.0f - g) * wobble_state[2] + g * jitter();
    const float yaw = std::atan2(w.wind_x + wobble_state[0], w.wind_z + wobble_state[2]);
    set_orientation(yaw, 0.0f, 0.0f);
  }

  if (float_on_water) {
    float h = 0;
    w.water_height(get_x(), get_z(), h);
    // Puts the middle of the box on the water: a box from -1 to 5 places the node 2 below the
    // surface.
    local.m[3][1] = h - 0.5f * (box_min.y + box_max.y);
    update_world();
  }

  update_displacement();

  // Removals compact the list, so the index only advances past children that stay.
  for (int i = 0; i < child_count;) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) {
      ++i;
      continue;
    }
    if (c->remove_pending) {
      detach_child(c);
      // A node that other lists still hold goes on living there.
      if (c->link_count < 1 && !c->parent) {
        // Checked after detach_child, because the link count and parent must already reflect the
        // removal. Nodes not marked as owned are emptied but not deleted.
        c->release_children();
        if (c->owned) delete c;
      }
      continue;
    }
    c->frame_move();
    ++i;
  }
}

void frame::shift_origin() {
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->shift_origin();
}

void frame::apply_sound_volume() {
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->apply_sound_volume();
}

void frame::stop_sounds() {
  for (int i = 0; i < child_count; ++i)
    if (frame* c = children[static_cast<std::size_t>(i)]) c->stop_sounds();
}
