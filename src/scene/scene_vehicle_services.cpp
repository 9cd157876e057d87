// Services of the scene's vehicles that the vehicle code asks for through the world context:
// steering a car along the scenery's roads, pushing a newly placed vehicle clear of the others,
// the collision-course warning between vessels, the camera handed back when a vehicle goes,
// clearing every track, and the tests on the current vehicle.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

// Gives the vehicle code and the scripts access to the scene through callbacks that
// link_vehicle_services installs in the scene proxy and the script world. The callbacks work on
// state the scene shares between them: the vehicle table, the main camera, the current vehicle and
// the road frames. Loops over the vehicle table clamp vehicle_count first and skip empty slots, so
// a vehicle number stays valid only until the table changes.
constexpr float no_score = 1000000;
constexpr float road_reach = 500;   // m beyond a road line's radius
constexpr float min_road_point = 10;  // m: a nearer point is passed, never chosen

bool is_under(const frame* node, const frame* ancestor) {
  for (; node; node = node->parent)
    if (node == ancestor) return true;
  return false;
}

}  // namespace

// A negative or non-finite size becomes 0, so it cannot bring NaN into the distance tests.
float scene::vehicle_radius(const vehicle& v) { return std::isfinite(v.size) ? std::max(v.size, 0.0f) : 0.0f; }

// ---------------------------------------------------------------- roads

bool scene::follow_road(vehicle& v) {
  // Every road point in reach gets a score, the lowest wins, and the stick is set towards it. A
  // result of false leaves the controls as they were.
  if (!v.mass_frame || !roads) return false;
  const float sign = v.speed < 0 ? -1.0f : 1.0f;
  const vec3 dir = v.mass_frame->get_forward() * sign;
  const vec3 at = v.mass_frame->get_position();
  const float box = object_tile_size;
  float best = no_score;
  int found = 0;
  for (int g = 0; g < std::min<int>(roads->child_count, static_cast<int>(roads->children.size())); ++g) {
    frame* group = roads->children[static_cast<std::size_t>(g)];
    if (!group) continue;
    const vec3 gp = group->get_position();
    if (!(std::fabs(gp.x - at.x) < box && std::fabs(gp.z - at.z) < box)) continue;
    for (int l = 0; l < std::min<int>(group->child_count, static_cast<int>(group->children.size())); ++l) {
      frame* node = group->children[static_cast<std::size_t>(l)];
      if (!node || node->type != frame::type_visual) continue;
      const auto* line = static_cast<const visual*>(node);
      const vec3 lp = line->get_position();
      if (length(lp - at) >= line->radius + road_reach || line->points.empty()) continue;
      const std::size_t n = std::min(line->points.size(), static_cast<std::size_t>(std::max(line->point_count, 0)));
      for (std::size_t k = 0; k < n; ++k) {
        const vec3 o = lp + line->points[k] - at;
        const float t = length(o);
        const float u = dot(dir, o) / std::max(t, 1.0f);
        // The road's direction at a point comes from the segment before it, or the one after it
        // for the first point. A line of one point has none and takes the full alignment penalty.
        const vec3 w = k == 0 ? (n > 1 ? line->points[1] - line->points[0] : vec3{0, 0, 0})
                              : line->points[k] - line->points[k - 1];
        const float v_dot = dot(dir, w) / std::max(length(w), 1.0f);
        // Metres, plus up to 1000 for a point behind and up to 500 for a road running across. A
        // point 60 m straight ahead on an aligned road scores 60; one 20 m to the side scores 20 +
        // 500 = 520, so the farther one wins.
        const float score = t + road_reach * (1 - u) + road_reach * (1 - std::fabs(v_dot));
        if (t > min_road_point && score < best) {
          best = score;
          found = static_cast<int>(k) + 1;
          // Grows with the sideways angle to the point: 100 m away, a cross product of 10 gives
          // 0.1 and a stick of 0.5. A better point overwrites it.
          v.stick_x = 5 * sign * cross(dir, o).y / t;
          v.road_steering = 1;
        }
      }
    }
  }
  return found != 0;
}

// ---------------------------------------------------------------- placement and warnings

void scene::clear_vehicle_overlap(int n) {
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  if (n < 0 || n >= count) return;
  vehicle* me = vehicles[static_cast<std::size_t>(n)];
  if (!me || !me->mass_frame) return;
  vec3 p = me->mass_frame->get_position();
  const float r = vehicle_radius(*me);
  const vec3 back = main_camera.get_forward() * r;
  bool moved = true;
  int pass = 0;
  while (moved && pass < max_overlap_passes) {
    ++pass;
    moved = false;
    for (int i = 0; i < count; ++i) {
      const vehicle* other = vehicles[static_cast<std::size_t>(i)];
      if (i == n || !other || !other->mass_frame) continue;
      // Sizes count as diameters here: 10 and 6 give a limit of 8. p moves at once, so later
      // vehicles are tested against the new place and another pass checks the earlier ones.
      if (length(other->mass_frame->get_position() - p) < 0.5f * (vehicle_radius(*other) + r)) {
        p -= back;
        moved = true;
      }
    }
    // A step of nothing never clears it: a vehicle of no size inside another stays put.
    if (moved && length(back) <= 0) break;
  }
  // Still set when the last pass moved p, or after a step of zero. The new place is dropped then
  // and the vehicle keeps its position.
  if (moved) {
    g_app.log_message("Vehicle %.40s still overlaps another after %d passes; it stays where it was put",
                      me->name, pass);
    return;
  }
  me->mass_frame->set_position(p.x, p.y, p.z);
}

bool scene::on_collision_course(int n) const {
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  if (!g_app.collision_horn || n < 0 || n >= count) return false;
  const vehicle* me = vehicles[static_cast<std::size_t>(n)];
  if (!me || !me->mass_frame || !me->in_water) return false;
  const vec3 own = me->mass_frame->get_position();
  for (int i = 0; i < count; ++i) {
    const vehicle* b = vehicles[static_cast<std::size_t>(i)];
    if (i == n || !b || !b->mass_frame || !b->in_water) continue;
    const vec3 d = b->mass_frame->get_position() - own;
    const float dist = length(d);
    const vec3 rel = me->velocity - b->velocity;
    const float closing = length(rel);
    // The other vehicle must be nearer than 30 times the relative speed, and that speed above 5:
    // at 10 the reach is 300. The negated form also skips NaN.
    if (!(dist < 30 * closing && closing > 5)) continue;
    // Closing fast on a vehicle at the very same point: that is a collision already.
    if (dist <= 0) return true;
    const float angle = std::acos(std::clamp(dot(rel, d) / (dist * closing), -1.0f, 1.0f));
    // Warns when the relative motion points within the angle the other vehicle's size fills. A
    // size of 20 at a distance of 200 gives about 5.7 degrees, so a motion 3 degrees off the line
    // warns and one 10 degrees off does not.
    if (std::atan2(vehicle_radius(*b), dist) > angle) return true;
  }
  return false;
}

// ---------------------------------------------------------------- camera, tracks, tests

void scene::detach_camera_if_current(vehicle& v) {
  // With true the camera leaves the cockpit to chase the vehicle, which stays current; a camera
  // without a parent is not touched.
  if (main_camera.parent && current_vehicle == &v) detach_camera(true);
}

// With an ejected frame the camera chases that frame and current_vehicle is left alone; with null
// the user's control of v ends and the camera is freed.
void scene::ejection_camera(vehicle& v, frame* ejected) {
  camera& c = main_camera;
  if (ejected) {
    if (c.parent) {
      const vec3 p = c.get_position();
      c.parent->detach_child(&c);
      c.set_position(p.x, p.y, p.z);
    }
    v.cockpit_view = 0;
    c.fov = c.fov_value;
    c.target = ejected;
    c.chase_distance = 20;
    c.look_at_target = false;
    return;
  }
  if (vehicle_links.set_user_controlled) vehicle_links.set_user_controlled(v, false);
  if (current_vehicle == &v) current_vehicle = nullptr;
  // The free camera keeps looking where it looked.
  c.look_pitch = mouse.view_pitch = c.get_pitch();
  c.look_heading = mouse.view_heading = -c.get_heading();
  c.target = nullptr;
  c.look_at_target = false;
  c.upright = false;
  c.fov = c.fov_value;
  // Runs after current_vehicle is cleared, because with no current vehicle the panel binds to the
  // free camera's values.
  bind_instruments();
  load_route_from_vehicle();
}

// Call it before the node or the frames below it are destroyed: is_under climbs from the camera's
// parent or target up to the node, so nested frames are found too.
void scene::forget_camera_target(frame* node) {
  if (!node) return;
  camera& c = main_camera;
  if (c.parent && is_under(c.parent, node)) {
    const vec3 p = c.get_position();
    c.parent->detach_child(&c);
    c.set_position(p.x, p.y, p.z);
  }
  if (c.target && is_under(c.target, node)) {
    c.target = nullptr;
    c.look_at_target = false;
  }
}

void scene::clear_all_tracks() {
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i) {
    vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v) continue;
    v->next_track_time = v->next_long_track_time = v->track_count = v->long_track_count = 0;
    v->replay_count = v->next_record_time = 0;
    if (v->track) std::fill_n(v->track.get(), vehicle::history_size, vec3{0, 0, 0});
    if (v->long_track) std::fill_n(v->long_track.get(), vehicle::history_size, vec3{0, 0, 0});
    if (v->replay) std::memset(static_cast<void*>(v->replay.get()), 0, sizeof(replay_record) * vehicle::history_size);
    v->replay_playing = v->replay_loaded = v->replay_loop = 0;
    v->replay_index = v->replay_clock = 0;
    v->sync_root_element();
  }
}

bool scene::current_vehicle_has_components() const {
  return current_vehicle && current_vehicle->component_count > 0;
}

bool scene::current_vehicle_has_elements() const { return current_vehicle && current_vehicle->element_count > 0; }

// The callbacks hold this scene's pointer, so the scene must outlive every use of them.
void scene::link_vehicle_services(scene_proxie& w) {
  w.clear_vehicle_overlap = [this](int n) { clear_vehicle_overlap(n); };
  w.on_collision_course = [this](int n) { return on_collision_course(n); };
  w.detach_camera_if_current = [this](vehicle& v) { detach_camera_if_current(v); };
  w.ejection_camera = [this](vehicle& v, frame* ejected) { ejection_camera(v, ejected); };
  w.forget_camera_target = [this](frame* node) { forget_camera_target(node); };
  w.follow_road = [this](vehicle& v) { return follow_road(v); };
  w.clear_all_tracks = [this] { clear_all_tracks(); };
  link_weapon_hits(w);
  link_deck_queries(w);
  link_mooring_services(w);
  link_route_operations(w);
  w.has_current_vehicle = [this] { return current_vehicle != nullptr; };
  w.current_vehicle_has_components = [this] { return current_vehicle_has_components(); };
  w.current_vehicle_has_elements = [this] { return current_vehicle_has_elements(); };
  // The scripts hunt among the scene's vehicles and land on its runways.
  g_script_world.vehicles = [this] {
    // Made anew on each call, so it follows vehicle_count. It views the table itself, and
    // remove_vehicle moves the last entry into the freed slot, so do not keep it across a removal.
    return std::span<vehicle* const>(vehicles.data(), static_cast<std::size_t>(std::clamp(vehicle_count, 0, max_vehicles)));
  };
  g_script_world.runways = [this] {
    return std::span<const script::runway>(runways_table.data(),
                                           static_cast<std::size_t>(std::clamp(runway_count, 0, runway_capacity)));
  };
  // And are moved only onto the scenery: over the cells of its elevation grid.
  g_script_world.inside_scenery = [this](float x, float z) {
    const scene_proxie& w = g_scene_proxie;
    if (!terrain.has_elevations() || !(terrain.cell_size > 0)) return true;
    const float gx = (x + w.origin_x) / terrain.cell_size, gz = (z + w.origin_z) / terrain.cell_size;
    // With 50 columns and a cell size of 100, gx may reach 48, which is x + origin_x = 4800. NaN
    // fails the tests and counts as outside.
    return gx >= 0 && gx <= static_cast<float>(terrain.cols - 2) && gz >= 0 && gz <= static_cast<float>(terrain.rows - 2);
  };
}

void scene::link_deck_queries(scene_proxie& w) {
  w.deck_query = [this](float x, float z, float& ground, std::uint8_t) { return find_deck_under(x, z, ground); };
  w.deck_velocity_query = [this](float x, float z) { return deck_velocity_at(x, z); };
}
