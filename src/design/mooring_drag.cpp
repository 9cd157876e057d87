// Picking and dragging the mooring buoys of the moored vessel (any mesh of the effects group)
// while the docking panel keeps object_drag_until ahead of the world clock.
#include <cmath>

#include "design/design_drag.h"
#include "design/design_objects.h"
#include "scene/scene.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

void pick_object_at(scene& s, scene_proxie& w, int x, int y) {
  frame* group = s.effects;
  if (!group) return;
  w.pick_distance = 1000000;
  float nearest = 1000000;
  frame* hit = nullptr;
  group->hide_boxes();
  vec3 direction{0, 0, 1}, origin{0, 0, 0};
  w.pick_ray(direction, origin, x, y, true);
  group->hit_ray(normalize(direction), origin, hit, nearest);
  if (hit && hit->type == frame::type_mesh) hit->show_box = true;
}

void move_selected_objects(scene& s, scene_proxie& w, int x, int y, int px, int py) {
  frame* group = s.effects;
  if (!group) return;
  const float water = w.water_level - w.origin_y;
  for (int i = 0; i < group->child_count; ++i) {
    frame* b = group->children[static_cast<std::size_t>(i)];
    if (!b || b->type != frame::type_mesh || !b->show_box) continue;
    const drag_quantities q = ground_drag(w, b->camera_distance, static_cast<float>(x - px),
                                          static_cast<float>(y - py), w.design_tool == design_bits::move_y);
    const vec3 p = b->get_position();
    float h = p.y;
    w.terrain_height(p.x + q.wx, p.z + q.wz, h);
    // Onto the roads, runways and piers below the point.
    w.sample_height_map(p.x + q.wx, p.z + q.wz, &h, nullptr);
    // Over the water it floats; one sunk more than 5 m stays on the bottom.
    if (p.y >= water - 5 && h <= water) {
      h = water;
      b->float_on_water = true;
    } else {
      b->float_on_water = false;
    }
    b->move_by(q.wx, h - p.y, q.wz);
    vehicle* v = s.current_vehicle;
    if (!v) continue;
    for (int k = 0; k < vehicle::mooring_points; ++k) {
      element* cable = v->dock_cables[k];
      if (!cable || cable->attached_frame != b) continue;
      cable->cable_rest_length = length(b->get_position() - cable->position);
    }
  }
}
