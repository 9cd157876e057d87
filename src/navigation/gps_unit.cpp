// The GPS unit's fix and its commands on the world route.
#include "navigation/gps_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "navigation/nav_scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int mark_sound = 8;
constexpr int route_message = 13;
constexpr int all_players = 99;

void send_route() {
  scene_proxie& w = g_scene_proxie;
  if (w.send_game_message) w.send_game_message(route_message, all_players);
}

int world_route_count() { return std::clamp(g_scene_proxie.route_count, 0, scene_proxie::route_capacity); }

}  // namespace

bool gps_unit::fix_due(std::int32_t now) const {
  const std::int32_t elapsed = now - last_update;
  return elapsed > fix_interval_ms || elapsed < 0;
}

void gps_unit::write_track_point() {
  track[track_count] = {longitude, latitude, 0, track_color};
}

void gps_unit::update() {
  scene_proxie& w = g_scene_proxie;
  const nav_scene& ns = g_nav_scene;
  vehicle* v = ns.vehicle_now();
  camera* cam = ns.camera_now();

  // 1. The source: the vehicle's top node, else the scene's camera.
  vec3 p = position;
  if (v) {
    if (v->mass_frame) p = v->mass_frame->get_position();
    source_heading = v->heading;
    goto_index = v->wpt_index;
  } else {
    if (cam) p = cam->get_position();
    source_heading = w.camera_look_heading ? -*w.camera_look_heading : 0.0f;
  }

  // 2, 3. The movement and the simulated time since the last fix (none before the first, and
  // none from a clock that went back). A fix of another source than the last (another vehicle,
  // the camera instead of one) or after a jump starts a new leg: the step to it is no travel.
  const bool same_leg = source == v && jumps_seen == jumps;
  source = v;
  jumps_seen = jumps;
  const vec3 d = p - position;
  position = p;
  const float m = length(d);
  const bool fixed_before = last_update != 0;
  const std::int32_t now = w.now_ms;
  const std::int32_t dt_ms = fixed_before ? std::max(now - last_update, 0) : 0;
  last_update = now;
  const float dt = 0.001f * static_cast<float>(dt_ms) * w.sim_rate;

  // 4. A step of half an origin cell or more is the origin moving, not the unit.
  const float cell = cam ? cam->cell_size : 1000.0f;
  if (fixed_before && same_leg && m < 0.5f * cell) {
    heading = m > 0.1f ? std::atan2(d.x, d.z) : source_heading;
    track_distance += m;
    if (dt > 0) speed = 0.9f * speed + 0.1f * m / dt;
    trip += m;
  }

  // 5, 6. The position in degrees, and the live track point on it.
  w.world_to_geo(longitude, latitude, position.x, position.z);
  write_track_point();

  // 7. A fixed point each spacing, which widens with the speed; a full track drops its oldest.
  const float spacing = std::max(min_track_spacing, 0.1f * std::pow(std::max(speed, 0.0f), 1.5f));
  if (track_distance > spacing) {
    track_distance = 0;
    ++track_count;
    write_track_point();
    if (track_count > track_limit) {
      std::memmove(track, track + track_drop, sizeof(color_vertex) * (track_capacity - 1 - track_drop));
      track_count -= track_drop;
    }
  }

  // 8, 9, 10. The goto, its leg and the timers.
  const int count = world_route_count();
  if (count < goto_index) goto_index = 0;
  if (goto_index > 0) {
    float x = 0, z = 0;
    w.geo_to_world(w.route_east[goto_index - 1], w.route_north[goto_index - 1], x, z);
    const float dx = x - position.x, dz = z - position.z;
    goto_distance = std::sqrt(dx * dx + dz * dz);
    goto_bearing = std::atan2(dx, dz);
    leg_time += dt;
    total_time += dt;
    if (leg_index != goto_index) {
      leg_time = 0;
      leg_index = goto_index;
    }
    // In free camera the unit steps along the route itself once a waypoint falls behind; a
    // vehicle's own waypoint following does it otherwise.
    if (!v && goto_distance < goto_reached && goto_distance > last_goto_distance) {
      ++goto_index;
      w.play_scene_sound(mark_sound, 0);
      if (goto_index > count) goto_index = 0;
    }
    last_goto_distance = goto_distance;
  } else {
    leg_time = 0;
    if (running) total_time += dt;
  }
}

void gps_unit::refresh_route(vehicle* v) {
  scene_proxie& w = g_scene_proxie;
  if (v && w.load_route_from_vehicle) w.load_route_from_vehicle();
  if (w.update_waypoint_marks) w.update_waypoint_marks(0);
}

void gps_unit::select_goto() {
  scene_proxie& w = g_scene_proxie;
  vehicle* v = g_nav_scene.vehicle_now();
  // ENTER may come before the Goto page limited the cursor.
  cursor = std::clamp(cursor, 0, world_route_count());
  if (cursor > 0) {
    if (v) v->wpt_index = cursor;
    goto_index = cursor;
    return;
  }
  // Man overboard: astern of the course.
  float east = 0, north = 0;
  w.world_to_geo(east, north, position.x - man_overboard_astern * std::sin(heading),
                 position.z - man_overboard_astern * std::cos(heading));
  if (w.add_waypoint) w.add_waypoint(east, north, 0);
  if (v) {
    v->wpt_index = v->wpt_count;
    // The world route takes the vehicle's new point before it is counted and sent.
    if (w.load_route_from_vehicle) w.load_route_from_vehicle();
  }
  goto_index = world_route_count();
  send_route();
  refresh_route(v);
}

void gps_unit::mark_waypoint() {
  scene_proxie& w = g_scene_proxie;
  vehicle* v = g_nav_scene.vehicle_now();
  // At the map cursor; a full route takes nothing and is sent all the same.
  if (w.add_waypoint) w.add_waypoint(longitude + pan_east, latitude + pan_north, 0);
  if (v && w.load_route_from_vehicle) w.load_route_from_vehicle();
  send_route();
  refresh_route(v);
}

void gps_unit::run_menu_entry() {
  scene_proxie& w = g_scene_proxie;
  vehicle* v = g_nav_scene.vehicle_now();
  switch (cursor) {
    case 0:  // CLEAR GOTO
      goto_index = 0;
      if (v) v->wpt_index = 0;
      break;
    case 1:  // BACK TRACK
      if (w.reverse_route) w.reverse_route();
      break;
    case 2:  // DELETE WPT
      if (w.remove_last_waypoint) w.remove_last_waypoint(0);
      if (v) goto_index = v->wpt_index;
      send_route();
      break;
    case 3:  // ELAPSE RESET
      leg_time = total_time = 0;
      break;
    case 4:  // TRIP RESET
      trip = 0;
      break;
    case 5:  // CLEAR TRACK
      track_count = 0;
      if (w.clear_all_tracks) w.clear_all_tracks();
      break;
    case 6:  // CLEAR ALL
      trip = leg_time = total_time = 0;
      track_count = 0;
      if (w.clear_all_tracks) w.clear_all_tracks();
      w.route_count = 0;
      goto_index = 0;
      if (w.update_waypoint_marks) w.update_waypoint_marks(0);
      if (v) v->wpt_index = v->wpt_count = 0;
      break;
    default: break;
  }
  refresh_route(v);
}

void update_gps() {
  gps_unit& u = g_gps_unit;
  if (u.fix_due(g_scene_proxie.now_ms)) u.update();
}
