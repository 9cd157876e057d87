// The scenery weapon: loading from an object name, the search of the world's vehicle list, the
// firing pace, and breaking.
#include "effects/ground_weapon.h"

#include <cmath>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "effects/effect_node.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie.h"

namespace {

// A guided weapon looks for a target at most this often.
constexpr std::int32_t guided_search_ms = 1000;

std::int32_t ms_of(float seconds) {
  const float ms = seconds * 1000;
  return ms > 0 && ms < 1e9f ? static_cast<std::int32_t>(ms) : 0;
}

}  // namespace

ground_weapon::ground_weapon() : weapon(new (std::nothrow)::weapon) {
  type = type_ground_weapon;
  set_name("ground_weapon");
}

ground_weapon::~ground_weapon() { ground_weapon::release_children(); }

void ground_weapon::release_children() {
  weapon.reset();
  frame::release_children();
}

std::string_view ground_weapon::weapon_name_of(std::string_view object_name) {
  return object_name.substr(0, object_name.find(".wpn"));
}

bool ground_weapon::load(std::string_view object_name) {
  set_name(std::string(object_name).c_str());
  if (!weapon) return false;
  weapon->name.assign(weapon_name_of(object_name));
  // The scenery's own weapons folder comes before the common one while the weapon loads.
  scene_proxie& w = g_scene_proxie;
  const std::string previous = w.vehicle_folder;
  w.vehicle_folder = w.scenery_name.empty() ? std::string() : "scenery\\" + w.scenery_name;
  const bool loaded = weapon->load(this);
  w.vehicle_folder = previous;
  if (!loaded) {
    weapon.reset();
    return false;
  }
  compute_radius();
  compute_box();
  return true;
}

void ground_weapon::set_broken() {
  if (!weapon || broken) return;
  broken = true;
  weapon->disable();
  frame* base = weapon->base.get();
  if (!base || base->parent != this) return;
  // Sought where the weapon loaded from: a scenery's own weapon breaks into its own wreck.
  std::string path = weapon->folder + "\\broken.x";
  if (!g_file_util.file_exists(path, ".xx")) return;
  mesh* wreck = nullptr;
  if (create_mesh(this, wreck) != gfx::ok || !wreck) return;
  if (!wreck->load(path)) {
    delete_frame(wreck);
    return;
  }
  wreck->scale(weapon->scale, weapon->scale, weapon->scale);
  wreck->owner = this;
  base->enabled = false;
}

frame* ground_weapon::find_target() {
  const scene_proxie& w = g_scene_proxie;
  frame* base = weapon->base.get();
  if (!base) return nullptr;
  const int count = std::min(w.vehicle_target_count, scene_proxie::vehicle_target_capacity);
  for (int i = 0; i < count; ++i) {
    const scene_proxie::vehicle_target& v = w.vehicle_targets[i];
    if (!v.body || v.crashed || !groups_differ(v.side, weapon->axis_allied)) continue;
    if (!(distance(v.body->get_position(), base->get_position()) < weapon->max_engage)) continue;
    if (weapon->target_in_arcs(v.body)) return v.body;
  }
  return nullptr;
}

void ground_weapon::frame_move() {
  // The children (the weapon's chain and sprays, a wreck) step once a frame.
  frame::frame_move();
  if (!enabled || !weapon || broken || weapon->empty) return;
  scene_proxie& w = g_scene_proxie;
  ::weapon& gun = *weapon;
  // A scenery weapon's shots are nobody's: they provoke no vessel and count no kill.
  w.firing_vehicle = -1;
  if (w.now_ms > next_search_ms && !gun.in_flight) {
    if (gun.target.get() && w.now_ms > next_fire_ms) {
      gun.fire();
      next_fire_ms = w.now_ms + ms_of(gun.reload_time);
    } else {
      gun.target.reset(nullptr);
      if (gun.weapon_guided) next_search_ms = w.now_ms + guided_search_ms;
      if (frame* t = find_target()) {
        gun.target.reset(t);
        gun.aim();
      }
    }
  }
  if (gun.target.get()) {
    gun.aim();
    gun.slew();
  }
  gun.update();
}

bool create_ground_weapon(frame* parent, ground_weapon*& out) { return create_owned_node(parent, out); }
bool create_ground_weapon_unattached(ground_weapon*& out) { return create_owned_node(nullptr, out); }
