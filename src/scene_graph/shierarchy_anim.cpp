// SHierarchy: time setting and key interpolation, the per-frame animation, drawing in the render
// passes and the ray test against two crossed planes through the box.
#include <algorithm>
#include <cmath>

#include "scene_graph/model_common.h"
#include "scene_graph/render_device.h"
#include "scene_graph/shierarchy.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

// ---------------------------------------------------------------------------------------------
// Time and keys

namespace {

// The keys around a time: k1, k2 and the fraction between them. The time wraps at the last
// key's time; when no key lies later than it (also when the wrap gives no number), the first key.
template <class Key>
void bracket(const std::vector<Key>& keys, float time, std::size_t& k1, std::size_t& k2, float& f) {
  // The table must hold at least one key, and the search expects ascending times. With keys at 0,
  // 10 and 20, a time of 25 wraps to 5 and gives k1 = 0, k2 = 1 and f = 0.5. A time of exactly 20
  // wraps to 0, the first key again.
  const double last = static_cast<double>(key_time(keys.back().time));
  const float t = static_cast<float>(std::fmod(static_cast<double>(time), last));
  // The negated comparison lets the scan run to the end when t is not a number, as fmod gives for
  // a last time of 0. Written as "<= t" it would stop at once.
  std::size_t i = 0;
  while (i < keys.size() && !(key_time(keys[i].time) > t)) ++i;
  if (i == keys.size()) {
    k1 = k2 = 0;
  } else {
    // A time before the first key gives k1 = k2 = 0, which holds that key instead of
    // extrapolating.
    k2 = i;
    k1 = i > 0 ? i - 1 : 0;
  }
  const float t1 = key_time(keys[k1].time), t2 = key_time(keys[k2].time);
  // Equal times include the case k1 = k2, where the division would be 0 / 0.
  f = t1 == t2 ? 0.0f : (t - t1) / (t2 - t1);
}

// The file's rotations turn the other way round from the row-vector convention.
quat turned(const quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

}  // namespace

// Matrix keys win over the other three tables. Otherwise the target's matrix is rebuilt from
// identity as scale, then rotation, then translation, the order in which row vectors meet the
// factors. The result is relative to the parent, so the combined matrices are stale until the next
// world update.
void SHierarchy::interpolate_keys(sframe_node* node, float time) {
  if (!node || !node->target) return;
  std::size_t k1, k2;
  float f;
  if (!node->matrix_keys.empty()) {
    bracket(node->matrix_keys, time, k1, k2, f);
    // Matrices are not blended: the nearer key is taken whole, and a tie at f = 0.5 goes to the
    // earlier one.
    node->target->matrix = node->matrix_keys[f > 0.5f ? k2 : k1].matrix;
    return;
  }
  // With no keys the target keeps the matrix it has, rather than being reset by the identity
  // below.
  if (node->scale_keys.empty() && node->rotation_keys.empty() && node->position_keys.empty()) return;
  mat4 m = mat4::identity();
  if (!node->scale_keys.empty()) {
    bracket(node->scale_keys, time, k1, k2, f);
    m = m * mat4::scaling(lerp(node->scale_keys[k1].scale, node->scale_keys[k2].scale, f));
  }
  if (!node->rotation_keys.empty()) {
    bracket(node->rotation_keys, time, k1, k2, f);
    const quat q = slerp(turned(node->rotation_keys[k1].rotation), turned(node->rotation_keys[k2].rotation), f);
    m = m * mat4::rotation_quaternion(q);
  }
  if (!node->position_keys.empty()) {
    bracket(node->position_keys, time, k1, k2, f);
    m = m * mat4::translation(lerp(node->position_keys[k1].position, node->position_keys[k2].position, f));
  } else {
    // Since m starts from identity, a frame that only turns or scales would drop to its parent's
    // origin without the offset read from the file.
    m = m * mat4::translation(node->target->file_matrix.position());
  }
  node->target->matrix = m;
}

void SHierarchy::set_time(float time) {
  // applied_time moves only when a time is applied, so small steps add up: from 0 with a threshold
  // of 0.01, a time of 0.006 is skipped and 0.012 is applied.
  if (!(std::fabs(time - applied_time) > time_threshold)) return;
  for (sframe_link* l = links.get(); l; l = l->next.get())
    for (sframe_node* n = l->animated_nodes; n; n = n->next_animated) interpolate_keys(n, time);
  applied_time = time;
  // Needed after the last key: the loop wrote only the relative matrices, while draw_node reads
  // the combined ones.
  update_world();
}

void SHierarchy::frame_move() {
  graph_world& w = *g_graph_world;
  if (in_view) {
    if (animated) {
      // At the default speed of 30, a frame of 0.02 seconds advances the time by 0.6 key units.
      const float step = anim_speed * w.frame_seconds.load();
      if (trigger_distance != 0)
        anim_time = run_triggered_animation(anim_time, step, anim_length,
                                            trigger_distance > camera_distance || g_app.doors_open);
      else if ((w.design_tool & 0xFF) == 0)
        anim_time = run_looped_animation(anim_time, step, anim_length);
      // Runs even when neither branch stepped the time, so a value put into anim_time from outside
      // still reaches the frames.
      set_time(anim_time);
    }
    // The designer picks by the box: keep it on the moving meshes.
    if (w.design_tool != 0 && links) compute_bounds();
  }
  frame::frame_move();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void SHierarchy::render() {
  // Taken before the base call, which can change in_view. A model that has just come into view
  // gets fresh world matrices before it is drawn, since frame_move does not animate it while out
  // of view.
  const bool was_in_view = in_view;
  frame::render();
  if (in_view && !was_in_view) update_world();
  gfx::device* d = g_app.device.get();
  if (d && links && in_view && camera_distance > min_draw_distance) {
    // Scaling in a node's matrix would also scale its normals and so change the lighting.
    d->set_render_state(gfx::rs::normalize_normals, 1);
    if (unlit) d->set_render_state(gfx::rs::lighting, 0);
    for (sframe_link* l = links.get(); l; l = l->next.get()) draw_node(l->root);
    if (unlit) d->set_render_state(gfx::rs::lighting, 1);
    d->set_render_state(gfx::rs::normalize_normals, 0);
  }
  if (show_box && !g_app.offscreen_pass) {
    // The outline uses the position alone, so it stays aligned to the axes however the node is
    // turned.
    render_device::set_world(mat4::translation(get_position()));
    render_device::set_lighting(false);
    g_graph_world->draw_box_outline(box_min, box_max, get_y() + g_graph_world->origin_y, 0xFFFFFF00);
    render_device::set_lighting(true);
  }
}

// Siblings are walked by the parent's loop, so a call covers the node and its subtree but not the
// node's own siblings. A node without meshes still leads to its children.
void SHierarchy::draw_node(sframe_node* node) {
  if (!node) return;
  if (node->meshes) {
    render_device::set_world(node->combined);
    for (sframe_mesh* m = node->meshes.get(); m; m = m->next.get()) draw_mesh(m);
  }
  for (sframe_node* c = node->first_child; c; c = c->sibling) draw_node(c);
}

void SHierarchy::draw_mesh(sframe_mesh* container) {
  gfx::device* d = g_app.device.get();
  if (!d || !container) return;
  graph_world& w = *g_graph_world;
  const std::uint32_t count = std::min<std::uint32_t>(container->material_count,
                                                      static_cast<std::uint32_t>(container->materials.size()));
  for (std::uint32_t i = 0; i < count; ++i) {
    const gfx::material& m = container->materials[i];
    // Indexed by material, so textures must be as long as materials even where entries are none.
    const gfx::texture_ptr& tex = container->textures[i];
    const float alpha = m.diffuse.a;
    if (subset_filtered(alpha)) continue;

    if (g_app.render_pass == draw_pass::caustics) {
      d->set_material(m);
      d->set_texture(0, tex);
      container->mesh.draw_subset(*d, i);
      // The caustics of the water above, added over the subset.
      d->set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count2);
      // The wave texture is laid by camera-space position through bump_transform, so the subset's
      // own texture coordinates play no part in this second draw.
      d->set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::tci::camera_space_position);
      d->set_transform(gfx::texture_matrix(0), w.bump_transform);
      // The source is multiplied by itself and added: a wave texel of 0.5 brightens the pixel by
      // 0.25, and black adds nothing.
      d->set_render_state(gfx::rs::src_blend, gfx::blend::src_color);
      d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
      // Fog fades the added layer to black. With the real fog colour, distant pixels would receive
      // that colour a second time.
      d->set_render_state(gfx::rs::fog_color, 0);
      d->set_material(w.bright_material);
      // The clamp keeps the slot within the 32 wave textures: a wave_frame of 40 uses the last
      // one, and -1 the first.
      const int frame_slot = texture_slot::first_wave + std::clamp(w.wave_frame, 0, 31);
      d->set_texture(0, w.global_textures[static_cast<std::size_t>(frame_slot)]);
      container->mesh.draw_subset(*d, i);
      d->set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::disable);
      d->set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
      d->set_transform(gfx::texture_matrix(0), w.overlay_world);
      d->set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
      d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
      d->set_render_state(gfx::rs::fog_color, g_app.fog_color);
    } else if (!tex && alpha <= 0.9f && g_app.above_water_light) {
      // Untextured see-through material: glass reflecting the sky cube.
      begin_glass_stage(*d);
      // On the viewed vehicle an alpha of 0.4 takes the shared glass material, while 0.7 keeps its
      // own.
      d->set_material(g_app.drawing_viewed_vehicle && alpha <= 0.5f ? w.glass_material : m);
      container->mesh.draw_subset(*d, i);
      end_glass_stage(*d);
    } else {
      d->set_material(m);
      d->set_texture(0, tex);
      container->mesh.draw_subset(*d, i);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Ray test

bool SHierarchy::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  if (enabled && hit_testable) {
    const vec3 p = get_position();
    // The cross product's length is the distance from the node to the ray's line only for a
    // direction of unit length. A miss here returns at once, without asking the base class.
    if (length(cross(p - origin, direction)) > radius) return false;
    const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
    const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
    const float zc = 0.5f * (z0 + z1), xc = 0.5f * (x0 + x1);
    // Two crossed rectangles, each face wound both ways.
    const vec3 t[8][3] = {
        {{x0, y0, zc}, {x0, y1, zc}, {x1, y0, zc}}, {{x1, y0, zc}, {x0, y1, zc}, {x1, y1, zc}},
        {{xc, y0, z0}, {xc, y1, z0}, {xc, y0, z1}}, {{xc, y0, z1}, {xc, y1, z0}, {xc, y1, z1}},
        {{x0, y0, zc}, {x1, y0, zc}, {x0, y1, zc}}, {{x0, y1, zc}, {x1, y0, zc}, {x1, y1, zc}},
        {{xc, y0, z0}, {xc, y0, z1}, {xc, y1, z0}}, {{xc, y1, z0}, {xc, y0, z1}, {xc, y1, z1}},
    };
    const bool nearest = g_graph_world->pick_nearest;
    for (const auto& tri : t) {
      float value = 0;
      if (!intersect_triangle(origin, direction, tri[0] + p, tri[1] + p, tri[2] + p, value)) continue;
      distance = value;
      if (!(value < 0.0f)) continue;
      // The planes are tested unturned; the normal follows the node's rotation.
      const vec3 a = local_to_world_direction(tri[0]), b = local_to_world_direction(tri[1]),
                 c = local_to_world_direction(tri[2]);
      const vec3 normal = normalize(cross(b - a, c - a));
      // Without nearest picking the first triangle in table order that is hit ends the search,
      // even if a later one lies closer.
      if (!nearest) {
        g_graph_world->hit_normal = normal;
        hit = this;
        return true;
      }
      // Accepted hits have negative values, so -value is the distance. With pick_distance at 50, a
      // value of -30 is taken and lowers it to 30, after which -40 is ignored. The search then
      // goes on into the base class, whose result is returned.
      if (-value < g_graph_world->pick_distance) {
        g_graph_world->hit_normal = normal;
        g_graph_world->pick_distance = -value;
        hit = this;
      }
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}
