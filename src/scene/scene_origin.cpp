#include <cmath>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

void scene::shift_origin(float dx, float dy, float dz) {
  // An attached camera rides with its parent, which moves with its group.
  if (!main_camera.parent) main_camera.move_by(dx, dy, dz);
  terrain.accumulate_origin_shift(dx, dy, dz);
  terrain.sea::shift_origin(dx, dz);
  sky.shift_origin(dx, dy, dz);

  auto move = [&](frame* group) {
    if (group) group->move_children_by(dx, dy, dz);
  };
  move(effects);
  move(objects);
  move(managed);
  if (g_app.below_objects_alt) {
    move(anchors);
    move(transps);
    move(roads);
    move(runways);
    update_object_instances(false);
  } else if (!g_app.below_high_alt) {
    if (origin_steps.build_globe_cap) origin_steps.build_globe_cap();
  }

  for (frame* group : {effects, objects, managed, anchors, transps, roads, runways})
    if (group) group->shift_origin();
  // The object height maps hold world heights: a deck must stay where its object now is.
  g_scene_proxie.shift_height_maps(dy);

  if (origin_steps.sync_vehicles) origin_steps.sync_vehicles();
  if ((g_scene_proxie.below_shadow_altitude || current_vehicle) && origin_steps.shadow_cascades)
    origin_steps.shadow_cascades(dx, dy, dz);
}

void scene::carry_staying(float dx, float dy, float dz) {
  if (!(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz)) || (dx == 0 && dy == 0 && dz == 0)) return;
  scene_proxie& w = g_scene_proxie;
  terrain.sea::shift_origin(dx, dz);
  sky.shift_origin(dx, dy, dz);
  if (managed) {
    managed->move_children_by(dx, dy, dz);
    // The world-space points the nodes keep (trails, wakes) go the same way.
    w.origin_shift = {-dx, -dy, -dz};
    managed->shift_origin();
  }
  if (origin_steps.sync_vehicles) origin_steps.sync_vehicles();
  if ((w.below_shadow_altitude || current_vehicle) && origin_steps.shadow_cascades)
    origin_steps.shadow_cascades(dx, dy, dz);
  // The jump is no motion: displacements of this frame do not count.
  w.origin_unchanged = false;
}

bool scene::ray_hit_vehicles(const vec3& d, const vec3& o, float& distance) {
  scene_proxie& w = g_scene_proxie;
  w.hit_element = nullptr;
  if (!std::isfinite(d.x + d.y + d.z + o.x + o.y + o.z)) return false;
  const int stepping = w.stepping_vehicle;
  const vehicle* self = stepping >= 0 && stepping < vehicle_count ? vehicles[static_cast<std::size_t>(stepping)] : nullptr;
  for (int i = 0; i < vehicle_count && i < max_vehicles; ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || i == stepping || !v->body_frame) continue;
    // Standing on the deck is the deck search's business, not a collision with the hull.
    if (v->has_deck && self && self->mass_frame && self->mass_frame->get_y() > v->body_frame->get_y() + v->deck_alt)
      continue;
    frame* hit = nullptr;
    float value = 0;
    // The hull test gives minus the distance along the ray.
    if (!v->body_frame->hit_ray_hull(d, o, hit, value) || !(-value < 50)) continue;
    distance = -value;
    w.hit_velocity = v->velocity;
    w.hit_element = v->root_element;
    return true;
  }
  return false;
}

void scene::blast_vehicles(float x, float y, float z, float strength) {
  if (!(strength > 50)) return;
  const vec3 at{x, y, z};
  for (int i = 0; i < vehicle_count && i < max_vehicles; ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || !v->mass_frame) continue;
    if (length(v->mass_frame->get_position() - at) < strength && g_vehicle_operations.crash)
      g_vehicle_operations.crash(*v, 2.5f);
  }
}
