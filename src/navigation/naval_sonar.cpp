// The sounding position and the two echo searches of the echo sounder.
#include "navigation/naval_sonar.h"

#include <cmath>

#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "platform/random.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// Picks the point the echo sounder measures from and gathers the heights of what lies below it.
// Both searches read the source once at their start, so the heights of one call refer to one
// position. Hard echoes come from rays cast straight down, soft ones from a distance test against
// animals. Each search writes at most echo_capacity heights, for which the caller must have room.
sonar_source sonar_source_now() {
  sonar_source s;
  const nav_scene& ns = g_nav_scene;
  vec3 p{0, 0, 0};
  if (vehicle* v = ns.vehicle_now()) {
    // A vehicle without a mass_frame sounds from the origin, yet still gives its heading and
    // speed.
    if (v->mass_frame) p = v->mass_frame->get_position();
    s.heading = v->heading;
    s.speed = v->speed;
    s.ship = true;
  } else {
    if (const camera* c = ns.camera_now()) p = c->get_position();
    const float* look = g_scene_proxie.camera_look_heading;
    s.heading = look ? -*look : 0.0f;
  }
  s.x = p.x;
  s.y = p.y;
  s.z = p.z;
  return s;
}

float naval_sonar::source_x() { return sonar_source_now().x; }
float naval_sonar::source_y() { return sonar_source_now().y; }
float naval_sonar::source_z() { return sonar_source_now().z; }

// A null window gets the root instance.
naval_sonar& naval_sonar_of(const gui_window* w) { return w && w->parent ? g_naval_sonar_child : g_naval_sonar_root; }

void naval_sonar::find_hard_echoes(int& count, float* heights) {
  count = 0;
  const sonar_source s = sonar_source_now();
  const vec3 down{0, -1, 0}, from{s.x, s.y, s.z};
  // The capacity test stands before the ray, so a full list casts no more rays. From a source at
  // -20, a distance of -35 stores -55.
  auto sound = [&](frame* f) {
    frame* hit = nullptr;
    float distance = 0;
    // The distance comes back negative: the hit lies that far below.
    if (f && count < echo_capacity && f->hit_ray(down, from, hit, distance)) heights[count++] = s.y + distance;
  };
  sound(g_nav_scene.groups_now().anchors);
  const vehicle* own = g_nav_scene.vehicle_now();
  for (vehicle* v : g_scene_proxie.scene_vehicles())
    if (v && v != own) sound(v->body_frame);
}

void naval_sonar::find_soft_echoes(int& count, float* heights) {
  count = 0;
  const sonar_source s = sonar_source_now();
  const frame* objects = g_nav_scene.groups_now().objects;
  if (!objects) return;
  // Each animal below draws its jitter in the list's order; once the list is full a nearer one
  // takes the place of the farthest kept.
  float distances[echo_capacity] = {};
  for (int i = 0; i < objects->child_count; ++i) {
    const frame* a = objects->children[static_cast<std::size_t>(i)];
    if (!a || a->type != frame::type_animal) continue;
    const vec3 p = a->get_position();
    const float dx = p.x - s.x, dy = p.y - s.y, dz = p.z - s.z;
    const float across = std::sqrt(dx * dx + dz * dz);
    // The negated comparisons also drop positions that are NaN.
    if (!(dy < 0) || !(across < a->radius)) continue;
    // A draw of 0 gives +1 and one of max_value gives -1.
    const float jitter = 1 - 2 * static_cast<float>(rand15()) / static_cast<float>(random15::max_value);
    const float height = s.y + dy + jitter;
    const float d = std::sqrt(across * across + dy * dy);
    int slot = count;
    if (count == echo_capacity) {
      slot = 0;
      for (int k = 1; k < count; ++k)
        if (distances[k] > distances[slot]) slot = k;
      // With the farthest kept at 30, an animal at 12 takes its slot and another at 30 is dropped.
      if (!(d < distances[slot])) continue;
    } else {
      ++count;
    }
    heights[slot] = height;
    distances[slot] = d;
  }
}
