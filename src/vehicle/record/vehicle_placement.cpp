// Putting a vehicle where it is wanted: at rest on the terrain, the water, an object or another
// vessel's deck, or flying at a safe speed; the replay's start from a distance; and the bow point
// that a vehicle afloat offers to the scene's bow spray.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_saved_state.h"
#include "world/scene_proxie.h"

namespace {

constexpr float earth_radius = 6366707;  // m
// The air the minimum flying speeds are given for, and the thinnest air the correction takes.
constexpr float reference_density = 1.2f, thinnest_density = 0.0001f;
// The climb-out target above a start at rest.
constexpr float climb_out = 500;
// The speed set point of the surface types, m/s.
constexpr float surface_speed = 10;

}  // namespace

void vehicle::set_position(float new_heading, float new_pitch, float new_roll, bool airborne, physics_world& w) {
  if (!mass_frame) return;
  frame& body = *mass_frame;
  const vec3 start = body.get_position();
  if (!std::isfinite(start.x) || !std::isfinite(start.z) || (airborne && !std::isfinite(start.y))) {
    g_app.log_message("Vehicle %.40s: its position is not a number; it is not placed", name);
    return;
  }

  // 1, 2.
  if (!on_deck && g_scene_proxie.clear_vehicle_overlap) g_scene_proxie.clear_vehicle_overlap(vehicle_index);
  body.set_orientation(new_heading, new_pitch, new_roll);
  const float x = body.get_x(), z = body.get_z();

  const auto rotor_at_speed = [this] {
    if (main_rotor) main_rotor->rotor_speed = std::max(rotor_speed, rotor_radius > 0 ? 200 / rotor_radius : 0.0f);
  };

  if (!airborne) {
    // 3. At rest on the higher of the ground (objects and decks included) and the water.
    speed = 0;
    velocity = {0, 0, 0};
    float ground = w.terrain_height(x, z);
    const float water = w.water_height(x, z);
    w.object_height_at(x, z, ground, nullptr);
    // On a moving deck the vehicle starts with the deck.
    if (!has_deck && w.find_deck_under(x, z, ground, true)) {
      velocity = w.deck_velocity_at(x, z);
      speed = length(velocity);
    }
    const float offset = type == vehicle_type::boat ? hull_depth - boat_cgy : main_gear_y;
    body.set_position(body.get_local_x(), std::max(ground, water) - offset, body.get_local_z());
    if (ground <= water) {
      in_water = 1;
    } else {
      on_ground = 1;
      parking_brake = 0;
    }
    rotor_at_speed();
    if (has_engine) engine_on = 0;
    if (has_gear) gear_down = 1;
  } else {
    // 4. Flying at the minimum speed for the local air, never above the orbit speed.
    altitude = body.get_y() + w.origin_height();
    air_density = standard_atmosphere(altitude).density;
    if (type == vehicle_type::helicopter || type == vehicle_type::balloon) {
      speed = 0;
    } else {
      const float corrected = ref_speed * std::sqrt(reference_density / std::max(air_density, thinnest_density));
      speed = std::min(corrected, std::sqrt(9.81f * std::max(altitude + earth_radius, 0.0f)));
    }
    // Carried by the world's wind (its horizontal part, without the gusts of a point).
    const vec3 air = g_graph_world ? vec3{g_graph_world->wind_x, 0, g_graph_world->wind_z} : vec3{0, 0, 0};
    velocity = body.get_forward() * speed + air;
    rotor_at_speed();
    if (has_engine) engine_on = 1;
    if (has_gear) gear_down = 0;
  }

  forward_airspeed = speed;

  // 5. The tree on the new pose, moving with the vehicle.
  if (root_element) {
    root_element->velocity = velocity;
    root_element->local = body.local;
    root_element->update_world();
  }

  // 6. The pilot's set points.
  ap_speed = is_surface_type() ? surface_speed : body.get_y() + w.origin_height() + (airborne ? 0 : climb_out);
  ap_heading = new_heading;
  heading = new_heading;
}

bool vehicle::seek_replay_from_start(float distance) {
  const int count = std::clamp(replay_count, 0, history_size);
  if (count == 0) return false;
  const vec3 first = replay[0].position;
  for (int i = 0; i < count; ++i) {
    if (!(length(replay[static_cast<std::size_t>(i)].position - first) > distance)) continue;
    replay_index = i;
    replay_clock = replay[static_cast<std::size_t>(i)].time;
    return true;
  }
  return false;
}

void vehicle::report_bow_point() {
  if (!in_water || !mass_frame || !mass_frame->in_view || !model) return;
  const frame& axes = body_frame ? *body_frame : *mass_frame;
  float reach;
  if (water_speed < 0) {
    // Going astern the stern leads.
    reach = model->box_min.z;
  } else if (sprinkle1) {
    reach = sprinkle1->get_local_z() +
            (g_vehicle_effects.bow_spray_reach ? g_vehicle_effects.bow_spray_reach(*sprinkle1) : 0.0f);
  } else {
    // No bow spray: the bow end of the model.
    reach = model->box_max.z;
  }
  const vec3 point = model->get_position() + axes.get_forward() * reach;
  if (g_scene_proxie.keep_nearest_bow_point)
    g_scene_proxie.keep_nearest_bow_point(point, velocity, size, wave_scale, vehicle_index);
}

void vehicle::fill_operations(vehicle_operations& ops) {
  ops.crash = [](vehicle& v, float severity) { v.crash(severity); };
  ops.reset_physics = [](vehicle& v) { v.reset_physics(); };
  ops.key_action = [](vehicle& v, int action) { v.on_key_action(action); };
  ops.joystick_action = [](vehicle& v, int action) { v.on_joystick_action(action); };
  ops.bow_point = [](vehicle& v) { v.report_bow_point(); };
  ops.saved_state = fill_saved_state;
  // Kept on its height: an airborne start there; else set down on the surface.
  ops.set_attitude = [](vehicle& v, float heading, float pitch, float roll, bool keep_height) {
    if (g_physics_world) v.set_position(heading, pitch, roll, keep_height, *g_physics_world);
  };
}
