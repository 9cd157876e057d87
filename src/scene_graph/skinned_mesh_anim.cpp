// CSkinnedMesh: track and time control, the per-frame animation, drawing with vertex blending
// and the sphere ray test.
#include <algorithm>

#include "scene_graph/model_common.h"
#include "scene_graph/render_device.h"
#include "scene_graph/skinned_mesh.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

// ---------------------------------------------------------------------------------------------
// Tracks and time

void CSkinnedMesh::select_animation_set(int index) {
  if (!anim_controller) return;
  gfx::animation_controller& c = *anim_controller;
  // A negative index keeps the set track 0 already has, but the lines below still make that track
  // the only one playing. A call with -1 therefore ends a blend without changing the animation.
  if (index >= 0) c.set_track_set(0, static_cast<std::size_t>(index));
  c.set_track_enabled(0, true);
  c.set_track_weight(0, 1);
  c.set_track_speed(0, 1);
  c.set_track_enabled(1, false);
  c.set_track_weight(1, 0);
  c.set_track_speed(1, 1);
}

// Both tracks run at speed 1 and the weights go to the controller as given, so the caller picks a
// pair that adds up as it wants. A negative index leaves that track's set alone.
void CSkinnedMesh::blend_animation_sets(int index_a, int index_b, float weight_a, float weight_b) {
  if (!anim_controller) return;
  gfx::animation_controller& c = *anim_controller;
  if (index_a >= 0) c.set_track_set(0, static_cast<std::size_t>(index_a));
  if (index_b >= 0) c.set_track_set(1, static_cast<std::size_t>(index_b));
  for (int t = 0; t < 2; ++t) {
    c.set_track_enabled(t, true);
    c.set_track_speed(t, 1);
  }
  c.set_track_weight(0, weight_a);
  c.set_track_weight(1, weight_b);
}

void CSkinnedMesh::set_track_weight(int track, float weight) {
  if (anim_controller) anim_controller->set_track_weight(track, weight);
}

void CSkinnedMesh::set_time(float seconds) { set_track_times(seconds, seconds); }

void CSkinnedMesh::set_track_times(float seconds0, float seconds1) {
  if (!anim_controller) return;
  anim_controller->set_track_position(0, seconds0);
  anim_controller->set_track_position(1, seconds1);
  // The zero step moves no time on; it has the controller work out the pose at the positions just
  // set, which update_frame_matrices then carries down from the node's world matrix.
  anim_controller->advance_time(0);
  update_frame_matrices(frame_root, &world);
}

void CSkinnedMesh::set_frame(float ticks) {
  // At 30 ticks per second, tick 45 becomes 1.5 seconds on both tracks. The test on the rate also
  // prevents a division by zero; the pose then stays as it was.
  if (anim_controller && ticks_per_second > 0) set_time(ticks / ticks_per_second);
}

void CSkinnedMesh::advance_time(float seconds) {
  if (!anim_controller) return;
  anim_controller->advance_time(seconds);
  update_frame_matrices(frame_root, &world);
}

void CSkinnedMesh::frame_move() {
  frame::frame_move();
  if (!anim_controller || !animated) return;
  const graph_world& w = *g_graph_world;
  // The step is in ticks, as anim_position is: a speed of 30 over a frame of 0.02 seconds adds
  // 0.6.
  const float step = anim_speed * w.frame_seconds.load();
  // With a trigger distance, the run is told each frame whether the camera is nearer than it.
  // Otherwise the loop advances only while the low byte of design_tool is zero; when it is not,
  // the position is held and set_frame poses the same tick again.
  if (trigger_distance != 0)
    anim_position = run_triggered_animation(anim_position, step, anim_length_ticks, trigger_distance > camera_distance);
  else if ((w.design_tool & 0xFF) == 0)
    anim_position = run_looped_animation(anim_position, step, anim_length_ticks);
  set_frame(anim_position);
}

void CSkinnedMesh::update_world() {
  frame::update_world();
  // The combined matrices contain the world matrix, so they must be rebuilt after a move even when
  // the pose is unchanged.
  if (anim_controller) update_frame_matrices(frame_root, &world);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CSkinnedMesh::render() {
  frame::render();
  gfx::device* d = g_app.device.get();
  // The negated comparison also rejects a distance equal to the minimum, or one that is not a
  // number.
  if (!d || !anim_controller || !in_view || !(camera_distance > min_draw_distance) ||
      g_graph_world->subset_filter == subsets::transparent)
    return;
  d->set_render_state(gfx::rs::normalize_normals, 1);
  d->set_render_state(gfx::rs::specular_enable, 1);
  draw_frame(frame_root);
  d->set_render_state(gfx::rs::normalize_normals, 0);
  d->set_render_state(gfx::rs::specular_enable, 0);
}

// Siblings are walked in the loop and children by recursion, so stack depth follows the depth of
// the tree. The casts are unchecked: each node must be a skin_frame and each mesh a
// skin_mesh_container.
void CSkinnedMesh::draw_frame(skin_frame* f) {
  for (; f; f = static_cast<skin_frame*>(f->sibling)) {
    for (gfx::hierarchy_mesh* m = f->meshes; m; m = m->next) draw_mesh_container(static_cast<skin_mesh_container*>(m), f);
    if (f->first_child) draw_frame(static_cast<skin_frame*>(f->first_child));
  }
}

void CSkinnedMesh::draw_combination(skin_mesh_container* c, std::uint32_t g, std::uint32_t last,
                                    std::int64_t& previous) {
  gfx::device& d = *g_app.device;
  const gfx::bone_combination& combo = c->bone_combinations[g];
  // Here k is the slot in the device's matrix palette and b the bone that fills it. The offset
  // comes first in the product, taking a vertex into the bone's space before the bone's current
  // matrix places it.
  for (std::uint32_t k = 0; k <= last && k < combo.bones.size(); ++k) {
    const std::uint32_t b = combo.bones[k];
    if (b == gfx::no_bone || b >= c->bone_matrix_pointers.size() || !c->bone_matrix_pointers[b]) continue;
    d.set_transform(gfx::world_matrix(static_cast<int>(k)), c->bone_offsets[b] * *c->bone_matrix_pointers[b]);
  }
  // The state counts stored weights, one fewer than the matrices, since the device derives the
  // last weight: slots 0 to 2 give 2.
  d.set_render_state(gfx::rs::vertex_blend, last);
  if (previous != combo.attribute_id) {
    // The subtraction relies on draw_mesh_container having turned away a container without
    // materials; zero would wrap round.
    const std::uint32_t a = std::min(combo.attribute_id, c->material_count - 1);
    d.set_material(c->materials[a]);
    d.set_texture(0, c->textures[a]);
    previous = combo.attribute_id;
  }
  c->mesh.draw_subset(d, g);
}

void CSkinnedMesh::draw_mesh_container(skin_mesh_container* c, skin_frame* f) {
  gfx::device* d = g_app.device.get();
  if (!d || !c || !f || c->material_count == 0) return;
  if (!c->skin) {
    render_device::set_world(f->combined_matrix);
    for (std::uint32_t i = 0; i < c->material_count; ++i) {
      d->set_material(c->materials[i]);
      d->set_texture(0, c->textures[i]);
      c->mesh.draw_subset(*d, i);
    }
    return;
  }
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(0, g_app.caps.max_vertex_blend_matrices));
  auto last_of = [](const gfx::bone_combination& combo) {
    const std::uint32_t used = gfx::used_slots(combo);
    return used > 0 ? used - 1 : 0u;
  };
  // The 64-bit -1 equals no 32-bit attribute id, so the first group drawn sets its material.
  std::int64_t previous = -1;
  for (std::uint32_t g = 0; g < c->bone_combinations.size(); ++g) {
    const std::uint32_t last = last_of(c->bone_combinations[g]);
    // With a limit of 2, a group using three slots has last = 2 and waits for the software loop,
    // whose test is the exact opposite.
    if (limit >= last + 1) draw_combination(c, g, last, previous);
  }
  if (c->software_split < c->attribute_group_count) {
    d->set_software_vertex_processing(true);
    previous = -1;
    for (std::uint32_t g = c->software_split; g < c->bone_combinations.size(); ++g) {
      const std::uint32_t last = last_of(c->bone_combinations[g]);
      if (last + 1 > limit) draw_combination(c, g, last, previous);
    }
    d->set_software_vertex_processing(false);
  }
  // Blending must end here, or later rigid draws would still be blended.
  d->set_render_state(gfx::rs::vertex_blend, gfx::vertex_blend_mode::disable);
}

// ---------------------------------------------------------------------------------------------
// Ray test

bool CSkinnedMesh::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  if (enabled && hit_testable) {
    const vec3 p = get_position();
    distance = length(p - origin);
    // The cross product's length is the ray's distance from the centre only for a direction of
    // unit length. A miss returns at once, without passing the ray to the base.
    if (length(cross(p - origin, direction)) > radius) return false;
    if (!g_graph_world->pick_nearest) {
      hit = this;
      return true;
    }
    // The world's pick_distance is shared by the nodes tested, so a farther mesh cannot replace a
    // nearer hit. The search then goes on in the base.
    if (distance > 0 && distance < g_graph_world->pick_distance) {
      g_graph_world->pick_distance = distance;
      hit = this;
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}
