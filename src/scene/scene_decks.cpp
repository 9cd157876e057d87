// The decks of the scene's vehicles: which one lies under a point, its height there and how the
// deck point moves (the physics asks every sub-step, placing a vehicle and the camera once); and
// the moorings' ties to the vehicle table: the hook taking the found deck vehicle's cable.
#include <algorithm>
#include <cmath>
#include <span>

#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// A replayed vehicle moves as its record says while the replay plays, and stands while paused.
vec3 replay_velocity(const vehicle& v) { return v.replay_playing ? v.velocity : vec3{0, 0, 0}; }

}  // namespace

bool scene::find_deck_under(float x, float z, float& height) {
  scene_proxie& w = g_scene_proxie;
  w.deck_vehicle = 0;
  w.deck_velocity = {0, 0, 0};
  const int stepping = w.stepping_vehicle;
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v || !v->has_deck || i == stepping || !v->body_frame) continue;
    frame& body = *v->body_frame;
    // The cheap plan test first: most vehicles are far from the point.
    const float dx = x - body.get_x(), dz = z - body.get_z();
    if (!(std::sqrt(dx * dx + dz * dz) < body.radius)) continue;
    vec3 local{x, body.get_y(), z};
    body.world_to_local(local);
    // On the box edge is off the deck.
    if (!(body.box_min.x < local.x && local.x < body.box_max.x && body.box_min.z < local.z && local.z < body.box_max.z))
      continue;

    const vec3 deck{local.x, v->deck_alt, local.z};
    vec3 on_deck;
    body.local_to_world(on_deck, deck);
    height = std::max(height, on_deck.y);

    if (v->replay_loaded) {
      w.deck_velocity = replay_velocity(*v);
    } else if (const element* root = v->root_element) {
      // The turn of the body about the root, at the deck point, in world axes.
      const vec3 r = deck + body.local.position();
      w.deck_velocity = body.local_to_world_direction(cross(root->angular_velocity, r)) + root->velocity;
    } else {
      w.deck_velocity = v->velocity;  // no rigid body: the vehicle's own motion
    }
    w.deck_vehicle = i + 1;
    return true;
  }
  return false;
}

vec3 scene::deck_velocity_at(float x, float z) const {
  const int index = g_scene_proxie.deck_vehicle - 1;
  // The number outlives the search by design; a vehicle gone since then answers nothing.
  if (index < 0 || index >= std::clamp(vehicle_count, 0, max_vehicles)) return {0, 0, 0};
  const vehicle* v = vehicles[static_cast<std::size_t>(index)];
  if (!v || !v->mass_frame) return {0, 0, 0};
  if (v->replay_loaded) return replay_velocity(*v);
  const float a = x - v->mass_frame->get_x(), b = z - v->mass_frame->get_z();
  return v->velocity + v->turn_rate * vec3{b, 0, -a};
}

// ---------------------------------------------------------------- moorings

void scene::attach_hook_to_deck_vehicle(vehicle& v) {
  const int index = g_scene_proxie.deck_vehicle - 1;
  // The deck number outlives the search; a vehicle removed since then takes no hook.
  if (index < 0 || index >= std::clamp(vehicle_count, 0, max_vehicles)) return;
  if (vehicle* towing = vehicles[static_cast<std::size_t>(index)]) v.attach_hook(*towing);
}

void scene::link_mooring_services(scene_proxie& w) {
  w.vehicle_table = [this] {
    return std::span<vehicle* const>(vehicles.data(), static_cast<std::size_t>(std::clamp(vehicle_count, 0, max_vehicles)));
  };
  w.release_cable = [](vehicle& v, bool also_hook) { return v.release_cable(also_hook); };
  w.attach_hook = [this](vehicle& v) { attach_hook_to_deck_vehicle(v); };
}
