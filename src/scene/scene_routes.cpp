// The world route and the vehicles' routes: waypoints added and removed, routes copied between
// the world and the vehicles and reversed, the waypoint a vehicle steers to, the blinking marks
// that show the route on the water, and the move to a geographic position that peers ask for.
#include <algorithm>
#include <cmath>
#include <span>

#include "app/d3d_app.h"
#include "navigation/gps_unit.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scenery/blinker.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

constexpr int route_size = std::min(vehicle::max_route, scene_proxie::route_capacity);
constexpr float mark_min_view_distance = 10;

int clamp_count(int count) { return std::clamp(count, 0, route_size); }

void copy_world_route_to(vehicle& v) {
  const scene_proxie& w = g_scene_proxie;
  v.wpt_count = clamp_count(w.route_count);
  std::copy_n(w.route_east, route_size, v.wpt_east);
  std::copy_n(w.route_north, route_size, v.wpt_north);
  std::copy_n(w.route_alt, route_size, v.wpt_alt);
}

// A vehicle route that is full refuses the waypoint.
void append_to(vehicle& v, float east, float north, float altitude) {
  const int n = clamp_count(v.wpt_count);
  if (n >= route_size) return;
  if (n == 0) v.wpt_index = 1;
  v.wpt_east[n] = east;
  v.wpt_north[n] = north;
  v.wpt_alt[n] = altitude;
  v.wpt_count = n + 1;
}

void drop_last_of(vehicle& v) {
  v.wpt_count = std::max(clamp_count(v.wpt_count) - 1, 0);
  v.wpt_index = std::min(v.wpt_index, v.wpt_count);
}

}  // namespace

// A 1-based vehicle number of the table, or null.
static vehicle* numbered(scene& s, int number) {
  if (number < 1 || number > std::clamp(s.vehicle_count, 0, scene::max_vehicles)) return nullptr;
  return s.vehicles[static_cast<std::size_t>(number - 1)];
}

void scene::add_waypoint(float east, float north, int vehicle_number) {
  scene_proxie& w = g_scene_proxie;
  vehicle* target = numbered(*this, vehicle_number);
  if (vehicle_number != 0 && !target) return;
  // On the globe, as every receiver of the route holds it: a map panned past a pole puts the
  // mark at the pole, one panned past the date line at the other side, and all copies keep the
  // same route.
  if (!std::isfinite(east) || !std::isfinite(north)) return;
  east = wrap_longitude(east);
  north = std::clamp(north, ranges::latitude.low, ranges::latitude.high);
  // The world route's count decides, also for a vehicle's own route.
  if (w.route_count < max_world_waypoints) {
    float x = 0, z = 0, ground = 0;
    w.geo_to_world(east, north, x, z);
    w.terrain_height(x, z, ground);
    const float h = ground + w.origin_y;
    const float altitude = h > w.water_level ? h : w.water_level;
    if (target) {
      append_to(*target, east, north, altitude);
    } else if (current_vehicle) {
      append_to(*current_vehicle, east, north, altitude);
    } else {
      for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
        if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) append_to(*v, east, north, altitude);
      const int n = clamp_count(w.route_count);
      w.route_east[n] = east;
      w.route_north[n] = north;
      w.route_alt[n] = altitude;
      w.route_count = n + 1;
    }
  }
  update_waypoint_marks(0);
}

void scene::remove_last_waypoint(int vehicle_number) {
  scene_proxie& w = g_scene_proxie;
  vehicle* target = numbered(*this, vehicle_number);
  if (vehicle_number != 0 && !target) return;
  if (target) {
    drop_last_of(*target);
  } else if (current_vehicle) {
    drop_last_of(*current_vehicle);
    w.route_count = current_vehicle->wpt_count;
  } else {
    for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) drop_last_of(*v);
    w.route_count = std::max(clamp_count(w.route_count) - 1, 0);
  }
  update_waypoint_marks(0);
}

void scene::load_route_from_vehicle() {
  scene_proxie& w = g_scene_proxie;
  if (const vehicle* v = current_vehicle) {
    w.route_count = clamp_count(v->wpt_count);
    std::copy_n(v->wpt_east, route_size, w.route_east);
    std::copy_n(v->wpt_north, route_size, w.route_north);
    std::copy_n(v->wpt_alt, route_size, w.route_alt);
  } else {
    w.route_count = 0;
    std::fill_n(w.route_east, route_size, 0.0f);
    std::fill_n(w.route_north, route_size, 0.0f);
    std::fill_n(w.route_alt, route_size, 0.0f);
  }
  update_waypoint_marks(0);
}

void scene::reverse_route() {
  scene_proxie& w = g_scene_proxie;
  const int n = clamp_count(w.route_count);
  std::reverse(w.route_east, w.route_east + n);
  std::reverse(w.route_north, w.route_north + n);
  std::reverse(w.route_alt, w.route_alt + n);
  if (current_vehicle) copy_world_route_to(*current_vehicle);
}

void scene::set_goto_waypoint(int waypoint, int vehicle_number) {
  auto go = [waypoint](vehicle& v) { v.wpt_index = std::clamp(waypoint, 0, clamp_count(v.wpt_count)); };
  if (vehicle_number != 0) {
    if (vehicle* v = numbered(*this, vehicle_number)) go(*v);
    return;
  }
  for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
    if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) go(*v);
}

void scene::update_waypoint_marks(int peer) {
  scene_proxie& w = g_scene_proxie;
  if (peer != 0)
    for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]; v && v->net_peer == peer) copy_world_route_to(*v);
  if (!transps) return;

  const float water = w.water_level - w.origin_y;
  const int count = clamp_count(w.route_count);
  // On the water at the waypoint; a mark over dry land stays hidden.
  auto place = [&](frame& mark, int k) {
    float x = 0, z = 0, ground = 0;
    w.geo_to_world(w.route_east[k], w.route_north[k], x, z);
    mark.enabled = true;  // a hidden node keeps its old world place when moved
    mark.set_position(x, water, z);
    w.terrain_height(x, z, ground);
    mark.enabled = water > ground;
  };
  int k = 0;
  for (frame* child : std::span<frame* const>(transps->children.data(),
                                              static_cast<std::size_t>(std::max(transps->child_count, 0)))) {
    if (!child || child->type != frame::type_blinker) continue;
    if (!g_app.see_waypoints || k >= count)
      child->enabled = false;
    else
      place(*child, k);
    ++k;
  }
  for (; k < count && w.make_waypoint_mark; ++k) {
    frame* mark = w.make_waypoint_mark(*transps);
    if (!mark) break;
    place(*mark, k);
    mark->min_view_distance = mark_min_view_distance;
  }
}

void scene::go_to_geo_position(float east, float north, float altitude) {
  scene_proxie& w = g_scene_proxie;
  // The range a peer's position message is held to where it is decoded: what a peer sends is
  // never refused here, outside the log's gate.
  const value_range& height = ranges::altitude;
  if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(altitude) || std::fabs(east) > 180 ||
      std::fabs(north) > 90 || altitude < height.low || altitude > height.high) {
    g_app.log_message("A move to %g E %g N at %g m is refused: not a place on the globe", static_cast<double>(east),
                      static_cast<double>(north), static_cast<double>(altitude));
    return;
  }
  g_app.below_high_alt = altitude < w.high_alt;
  gps_unit::position_jumped();
  // The origin moves to the altitude in whole camera cells, toward zero.
  const float cell = main_camera.cell_size > 0 ? main_camera.cell_size : 1000.0f;
  const float origin_height = std::trunc(altitude / cell) * cell;
  w.move_origin(0, origin_height - w.origin_y, 0);
  float x = 0, z = 0;
  w.geo_to_world(east, north, x, z);
  const float y = altitude - w.origin_y;
  if (current_vehicle && current_vehicle->mass_frame) {
    current_vehicle->mass_frame->set_position(x, y, z);
    current_vehicle->sync_root_element();  // the physics goes along, or the next step puts it back
  } else if (!current_vehicle) {
    main_camera.set_position(x, y, z);
  }
  main_camera.update_placement(mouse.view_pitch, mouse.view_heading);
}

void scene::link_route_operations(scene_proxie& w) {
  w.add_waypoint = [this](float east, float north, int v) { add_waypoint(east, north, v); };
  w.remove_last_waypoint = [this](int v) { remove_last_waypoint(v); };
  w.load_route_from_vehicle = [this] { load_route_from_vehicle(); };
  w.reverse_route = [this] { reverse_route(); };
  w.set_goto_waypoint = [this](int waypoint, int v) { set_goto_waypoint(waypoint, v); };
  w.update_waypoint_marks = [this](int peer) { update_waypoint_marks(peer); };
  w.go_to_geo_position = [this](float east, float north, float altitude) { go_to_geo_position(east, north, altitude); };
  w.make_waypoint_mark = make_waypoint_mark;
}
