// What a weapon's shot does to the world: the beam, the shell against the placed objects and the
// shell against the vehicles; the damage counts of the nodes, scenery weapons that break, vessels
// that turn on their attacker, the messages spoken, and the kills. Also the bow point that the
// sea's bow wave follows, and the vehicle list the scenery weapons search.
//
// A hit may be found while a group of the scene is being walked (a scenery weapon's shell steps
// inside "anchors"): the counts change at once, but everything a destruction does to the tree
// (a damaged model loaded, a broken weapon, a crash with its effects, an ejector) waits in
// hit_changes until the frame applies it.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/speech.h"
#include "effects/ground_weapon.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

constexpr float beam_share = 0.2f;         // of a beam's damage taken per hit
constexpr float indestructible_radius = 100;  // placed objects this big or bigger take no damage
constexpr float provoke_radii = 5;         // a shell this many radii away provokes a vessel
constexpr float hit_severity = 3;
constexpr std::int32_t horn_ms = 1000;
// Damage counts stay far from the integer's end whatever a file's [damage] says.
constexpr float damage_ceiling = 1e9f;
// An underwater burst throws a hull up by its damage over the hull's radius, but by no more than
// a burst under a keel can: a change of speed of 10 m/s lifts a hull 5 m out of the water. The
// damage is held to what a weapon file may give before it is divided.
constexpr float largest_burst_damage = 1e6f;
constexpr float largest_burst_lift = 10;  // m/s

// The upward change of speed an underwater burst of this damage gives a hull of this radius.
float burst_lift(float damage, float radius) {
  if (!(damage > 0) || !(radius > 0)) return 0;  // no damage, or a number that is none
  const float lift = std::min(damage, largest_burst_damage) / radius;
  return std::isfinite(lift) ? std::min(lift, largest_burst_lift) : largest_burst_lift;
}

// Adds to the node's damage count, computed in floating point and stored truncated.
void add_damage(frame& node, float amount) {
  if (!std::isfinite(amount)) return;
  const float total = std::clamp(static_cast<float>(node.damage) + amount, -damage_ceiling, damage_ceiling);
  node.damage = static_cast<std::int32_t>(total);
}

bool is_broken(const frame& node) { return static_cast<float>(node.damage) > node.radius; }

// The status line shows it and the voice says it.
void announce(const char* format, ...) __attribute__((format(printf, 1, 2)));
void announce(const char* format, ...) {
  char text[scene_proxie::message_width];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_scene_proxie.status_text = text;
  g_speech.speak(text);
}

// A file name without its folder and extension.
std::string title_of(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  std::string title = slash == std::string::npos ? name : name.substr(slash + 1);
  if (const std::size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
  return title;
}

bool is_armed_surface_type(int type) {
  return type == vehicle_type::land || type == vehicle_type::boat || type == vehicle_type::sub;
}

}  // namespace

int not_same_team(int a, int b) { return a != 0 && b != 0 && a == b ? 0 : 1; }

namespace {

// The vehicle whose weapons are being stepped; null for a scenery weapon's shot or nobody.
vehicle* shooter_of(scene& s) {
  const int i = g_scene_proxie.firing_vehicle;
  if (i < 0 || i >= std::clamp(s.vehicle_count, 0, scene::max_vehicles)) return nullptr;
  return s.vehicles[static_cast<std::size_t>(i)];
}

// A vessel shot at (or near) by another vehicle turns on it, or tells a friend to stop.
void provoke(vehicle& v, vehicle* shooter) {
  if (!shooter || &v == shooter || v.user_controlled || v.station_count < 1 || v.hostile != 0 ||
      !is_armed_surface_type(v.type))
    return;
  if (not_same_team(v.side, shooter->side)) {
    v.horn_until = g_scene_proxie.now_ms + horn_ms;
    v.horn_on = 1;
    v.hostile = shooter->vehicle_index + 1;
    v.station_selected = 0;  // the automatic fire picks a station that can reach it
    announce("%.60s declared war", v.name);
  } else {
    announce("%.60s stop shooting, we are on the same side !", shooter->name);
  }
}

// The nearest hit of a beam in the subtree; null when none.
frame* nearest_ray_hit(frame& root, const vec3& direction, const vec3& origin, float& distance) {
  graph_world& w = g_scene_proxie;
  const bool saved_mode = w.pick_nearest;
  w.pick_nearest = true;
  w.pick_distance = 1000000;
  frame* hit = nullptr;
  float value = 0;
  root.hit_ray(direction, origin, hit, value);
  w.pick_nearest = saved_mode;
  if (hit) distance = -w.pick_distance;
  return hit;
}

}  // namespace

// ---------------------------------------------------------------- beam

bool scene::resolve_weapon_hit(const vec3& direction, const vec3& origin, float damage, float& distance,
                               bool& destroyed) {
  scene_proxie& w = g_scene_proxie;
  destroyed = false;
  w.hit_vehicle_frame = nullptr;
  const float len = length(direction);
  if (!std::isfinite(len) || len <= 0 || !std::isfinite(origin.x + origin.y + origin.z)) {
    w.last_hit_node = nullptr;
    return false;
  }
  const vec3 dir = direction / len;

  frame* hit = nullptr;
  for (frame* group : {objects, anchors, transps}) {
    if (group && (hit = nearest_ray_hit(*group, dir, origin, distance))) break;
  }
  if (hit) {
    for (frame* node = hit; node; node = node->parent) {
      if (node->type != frame::type_ground_weapon) continue;
      weapon* own = ground_weapons.weapon_of ? ground_weapons.weapon_of(*node) : nullptr;
      if (own && own == w.firing_weapon) return false;
      if (ground_weapons.is_destroyed && ground_weapons.is_destroyed(*node)) continue;
      const bool was_broken = is_broken(*node);
      add_damage(*node, beam_share * damage);
      if (!was_broken && is_broken(*node)) {
        hit_changes.push_back({hit_change::break_ground_weapon, node});
        destroyed = true;
      }
      w.last_hit_node = hit;
      return true;
    }
    add_damage(*hit, beam_share * damage);
    if (is_broken(*hit)) {
      hit->enabled = false;  // no longer drawn or hit
      destroyed = true;
    }
    w.last_hit_node = hit;
    return true;
  }

  vehicle* shooter = shooter_of(*this);
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || i == w.firing_vehicle || v->crashed || !v->body_frame || !v->mass_frame) continue;
    float d = 0;
    if (!nearest_ray_hit(*v->body_frame, dir, origin, d)) continue;
    distance = d;
    w.hit_vehicle_frame = v->body_frame;
    provoke(*v, shooter);
    const bool was_broken = is_broken(*v->mass_frame);
    add_damage(*v->mass_frame, beam_share * damage);
    if (!was_broken && is_broken(*v->mass_frame))
      hit_changes.push_back({hit_change::destroy_vehicle, nullptr, v, shooter, false});
    return true;
  }
  w.last_hit_node = nullptr;
  return false;
}

// ---------------------------------------------------------------- shell against the placed objects

bool scene::resolve_object_hit(const vec3& point, float damage) {
  scene_proxie& w = g_scene_proxie;
  if (!anchors || !std::isfinite(point.x + point.y + point.z)) return false;
  frame* hit = nullptr;
  if (!anchors->hit_point(point.x, point.y, point.z, hit) || !hit) return false;
  for (frame* node = hit; node; node = node->parent) {
    if (node->type != frame::type_ground_weapon) continue;
    weapon* own = ground_weapons.weapon_of ? ground_weapons.weapon_of(*node) : nullptr;
    if (own && own == w.firing_weapon) return false;
    if (ground_weapons.is_destroyed && ground_weapons.is_destroyed(*node)) return true;
    const bool was_broken = is_broken(*node);
    add_damage(*node, damage);
    if (!was_broken && is_broken(*node)) hit_changes.push_back({hit_change::break_ground_weapon, node});
    return true;
  }
  // Only things of some size break; the biggest (and those of no size) stand whatever hits them.
  if (!(hit->radius > 0 && hit->radius < indestructible_radius)) return true;
  add_damage(*hit, damage);
  if (is_broken(*hit)) {
    const bool queued = std::any_of(hit_changes.begin(), hit_changes.end(), [hit](const hit_change& c) {
      return c.kind == hit_change::break_object && c.node == hit;
    });
    if (!queued) hit_changes.push_back({hit_change::break_object, hit});
  }
  return true;
}

// ---------------------------------------------------------------- shell against the vehicles

bool scene::resolve_vehicle_hit(const vec3& point, vec3& direction, float damage) {
  scene_proxie& w = g_scene_proxie;
  if (!std::isfinite(point.x + point.y + point.z)) return false;
  vehicle* shooter = shooter_of(*this);
  vehicle* hit = nullptr;
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles) && !hit; ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || i == w.firing_vehicle || !v->mass_frame) continue;
    const vec3 centre = v->mass_frame->get_position();
    const float d = length(centre - point);
    const float r = v->mass_frame->radius;
    if (d < provoke_radii * r) provoke(*v, shooter);  // a near miss provokes as well
    if (!(d < r + w.hit_margin)) continue;
    const float len = length(direction);
    if (len > 0 && std::isfinite(len)) direction = direction / len;
    if (length(cross(centre - point, direction)) < r) hit = v;
  }
  if (!hit) return false;

  // An underwater burst lifts the hull.
  if (point.y < w.water_level - w.origin_y && hit->root_element)
    hit->root_element->velocity.y += burst_lift(damage, vehicle_radius(*hit));
  frame& mass = *hit->mass_frame;
  add_damage(mass, damage);
  const bool pending = std::any_of(hit_changes.begin(), hit_changes.end(), [hit](const hit_change& c) {
    return c.kind == hit_change::destroy_vehicle && c.target == hit;
  });
  // A wreck is not destroyed again: no second crash, message or kill.
  if (hit->crashed || pending) return true;
  if (is_broken(mass)) {
    hit_changes.push_back({hit_change::destroy_vehicle, nullptr, hit, shooter, !hit->ejector && !hit->user_controlled});
  } else if (damage > 1) {
    hit_changes.push_back({hit_change::shake_vehicle, nullptr, hit});
  }
  return true;
}

// ---------------------------------------------------------------- the changes a destruction makes

void scene::apply_hit_changes() {
  // The list may grow while it is applied (nothing here resolves a hit, but stay safe).
  std::vector<hit_change> changes;
  changes.swap(hit_changes);
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  auto in_table = [&](const vehicle* v) {
    return v && std::find(vehicles.begin(), vehicles.begin() + count, v) != vehicles.begin() + count;
  };
  for (const hit_change& c : changes) {
    switch (c.kind) {
      case hit_change::break_ground_weapon:
        if (!c.node) break;
        if (ground_weapons.set_broken)
          ground_weapons.set_broken(*c.node);
        else
          c.node->enabled = false;
        announce("%.100s was hit", c.node->name.c_str());
        break;
      case hit_change::break_object: {
        frame& node = *c.node;
        bool reloaded = false;
        if (node.type == frame::type_mesh) {
          // The node's own name is lower-cased, and becomes the damaged model's when there is one.
          const bool found = g_file_util.find_broken_variant(node.name);
          if (auto* model = dynamic_cast<mesh*>(&node); found && model) {
            model->release_children();
            const std::string name = node.name;
            model->load(name);
            reloaded = true;
          }
        }
        if (!reloaded) node.enabled = false;
        announce("%.100s exploded", title_of(node.name).c_str());
        break;
      }
      case hit_change::destroy_vehicle:
        if (!in_table(c.target)) break;
        c.target->crash(hit_severity);
        announce("%.60s exploded", c.target->name);
        if (c.eject && !c.target->ejector) c.target->eject_pilot();
        if (in_table(c.shooter) && c.shooter->script_record) ++c.shooter->script_record->kills;
        break;
      case hit_change::shake_vehicle:
        if (!in_table(c.target)) break;
        c.target->crash_effects(hit_severity);
        announce("%.60s was hit", c.target->name);
        break;
    }
  }
}

// ---------------------------------------------------------------- bow point, vehicle list, links

void scene::keep_nearest_bow_point(const vec3& point, const vec3& velocity, float size, float wave_scale) {
  const float d = length(point - main_camera.get_position());
  if (!(d < terrain.bow_distance)) return;
  terrain.bow_distance = d;
  terrain.bow_valid_until = g_scene_proxie.now_ms + sea::bow_valid_ms;
  terrain.bow_wake_scale = wave_scale;
  terrain.bow_length = size;
  terrain.bow_position = point;
  terrain.bow_velocity = velocity;
}

void scene::fill_vehicle_targets() {
  scene_proxie& w = g_scene_proxie;
  int n = 0;
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles) && n < scene_proxie::vehicle_target_capacity; ++i) {
    const vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || !v->body_frame) continue;
    w.vehicle_targets[n++] = {v->body_frame, v->side, v->crashed != 0};
  }
  for (int i = n; i < w.vehicle_target_count; ++i) w.vehicle_targets[i] = {};
  w.vehicle_target_count = n;
}

void scene::link_weapon_hits(scene_proxie& w) {
  w.weapon_hit_resolver = [this](const vec3& direction, const vec3& origin, float damage, float& distance,
                                 bool& destroyed) {
    return resolve_weapon_hit(direction, origin, damage, distance, destroyed);
  };
  w.object_hit_resolver = [this](const vec3& point, const vec3&, float damage) {
    return resolve_object_hit(point, damage);
  };
  w.vehicle_hit_resolver = [this](const vec3& point, vec3& direction, float damage) {
    return resolve_vehicle_hit(point, direction, damage);
  };
  ground_weapons.weapon_of = [](frame& node) -> weapon* {
    auto* g = dynamic_cast<ground_weapon*>(&node);
    return g ? g->weapon.get() : nullptr;
  };
  ground_weapons.is_destroyed = [](frame& node) {
    auto* g = dynamic_cast<ground_weapon*>(&node);
    return g && g->broken;
  };
  ground_weapons.set_broken = [](frame& node) {
    if (auto* g = dynamic_cast<ground_weapon*>(&node)) g->set_broken();
  };
  w.keep_nearest_bow_point = [this](const vec3& point, const vec3& velocity, float size, float wave_scale, int) {
    keep_nearest_bow_point(point, velocity, size, wave_scale);
  };
}
